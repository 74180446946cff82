/*
 * The query tree.
 */
#include "monadex/query/tql_query.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_feature.h"

const char SOURCE[] = "tql_query";

const char kPowMObjectTypeName[] = "pow_m";

ObjectBlockBase::ObjectBlockBase(std::string* object_type_name, std::string* marks,
                                 eRetrieval retrieval, Feature* get_list, bool not_exist)
    : QueryNode(kQNKObjectBlock),
      m_retrieval(retrieval),
      m_object_type_name(object_type_name),
      m_noOfFeatures(0),
      m_object_type_id(0),
      m_range_type(kORTMultipleRange),
      m_uniqueness(kMUTWithoutUniqueMonads),
      m_notExist(not_exist),
      m_marks(marks) {
  makeLowercase(*m_object_type_name);
  addFeaturesToRetrieve(get_list);
  m_noOfFeatures = getNoOfFeatureRetrievalFeatures();
}

ObjectBlockBase::ObjectBlockBase(const ObjectBlockBase& other)
    : QueryNode(kQNKObjectBlock),
      m_retrieval(other.m_retrieval),
      m_object_type_name(new std::string(*other.m_object_type_name)),
      m_noOfFeatures(other.m_noOfFeatures),
      m_object_type_id(other.m_object_type_id),
      m_range_type(other.m_range_type),
      m_uniqueness(other.m_uniqueness),
      m_notExist(other.m_notExist),
      m_marks(other.m_marks ? new std::string(*other.m_marks) : nullptr) {
  m_features.reserve(other.m_features.size());
  for (const std::unique_ptr<Feature>& feature : other.m_features) {
    m_features.emplace_back(new Feature(*feature));
  }
}

ObjectBlockBase::~ObjectBlockBase() {}

void ObjectBlockBase::setObjectTypeInfo(id_d_t object_type_id, eObjectRangeType range_type,
                                        eMonadUniquenessType uniqueness) {
  m_object_type_id = object_type_id;
  m_range_type = range_type;
  m_uniqueness = uniqueness;
}

const Feature* ObjectBlockBase::getFeatureRetrievalFeature(int32_t index) const {
  if (static_cast<uint32_t>(index) >= m_features.size()) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "ObjectBlockBase::getFeatureRetrievalFeature(): index " +
                      long2string(index) + " out of range, should be within 0-" +
                      long2string(getNoOfFeatureRetrievalFeatures() - 1));
  }
  return m_features[index].get();
}

Feature* ObjectBlockBase::getFeatureRetrievalFeature(int32_t index) {
  return const_cast<Feature*>(
      static_cast<const ObjectBlockBase*>(this)->getFeatureRetrievalFeature(index));
}

void ObjectBlockBase::addFeaturesToRetrieve(Feature* get_list) {
  m_features.clear();
  std::unique_ptr<Feature> node(get_list);
  while (node) {
    std::unique_ptr<Feature> rest(node->releaseNext());
    FeatureInfo info(node->getFeatureName(), node->getParameter1(), FEATURE_TYPE_INTEGER, "0");
    m_features.emplace_back(new Feature(new std::string(info.getName()),
                                        new std::string(info.getParameter1()), nullptr));
    node = std::move(rest);
  }
}
