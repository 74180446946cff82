/*
 * Assignments, object specifications and id_d lists: construction and
 * ownership.
 */
#include "monadex/tql/tql_object_specs.h"

#include <utility>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "monadex/tql/tql_chain.h"
#include "monadex/tql/tql_feature_env.h"

/*
 * FeatureAssignment
 */

FeatureAssignment::FeatureAssignment(std::string* feature_name, Expression* value,
                                     FeatureAssignment* next)
    : m_next(next),
      m_featureName(feature_name),
      m_featureIndex(-1),
      m_value(value),
      m_isComputed(false) {
  makeLowercase(*m_featureName);
}

FeatureAssignment::~FeatureAssignment() {
  std::unique_ptr<FeatureAssignment> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

bool FeatureAssignment::hasFeature(const std::string& feature_name) const {
  for (const FeatureAssignment* assignment = this; assignment;
       assignment = assignment->m_next.get()) {
    if (*assignment->m_featureName == feature_name) {
      return true;
    }
  }
  return false;
}

void FeatureAssignment::resolveIndices(const FeatureEnv& features) {
  for (FeatureAssignment* assignment :
       chainInTextOrder(this, [](FeatureAssignment* a) { return a->getNext(); })) {
    assignment->m_featureIndex =
        features.findFeatureIndexOrMinusOne(*assignment->m_featureName);
  }
}

/*
 * Object specifications
 */

ObjectSpecBase::ObjectSpecBase(FeatureAssignment* assignments) : m_assignments(assignments) {}

ObjectSpecBase::~ObjectSpecBase() {}

void ObjectSpecBase::resolveFeatureIndices(const FeatureEnv& features) {
  if (m_assignments) {
    m_assignments->resolveIndices(features);
  }
}

void ObjectSpecBase::prependAssignment(FeatureAssignment* assignment) {
  assignment->setNext(m_assignments.release());
  m_assignments.reset(assignment);
}

ObjectSpec::ObjectSpec(std::string* object_type_name, FeatureAssignment* assignments)
    : ObjectSpecBase(assignments),
      m_objectTypeName(object_type_name),
      m_objectTypeId(NIL),
      m_rangeType(kORTMultipleRange),
      m_uniqueness(kMUTWithoutUniqueMonads) {}

ObjectSpec::~ObjectSpec() {}

void ObjectSpec::setObjectTypeInfo(id_d_t object_type_id, eObjectRangeType range_type,
                                   eMonadUniquenessType uniqueness) {
  m_objectTypeId = object_type_id;
  m_rangeType = range_type;
  m_uniqueness = uniqueness;
}

ObjectSpecNoOT::ObjectSpecNoOT(TQLMonadSetElement* elements, id_d_t id_d,
                               FeatureAssignment* assignments, ObjectSpecNoOT* earlier)
    : ObjectSpecBase(assignments),
      ByMonads(elements),
      m_id_d(id_d),
      m_earlier(earlier),
      m_later(nullptr) {}

ObjectSpecNoOT::~ObjectSpecNoOT() {}

void ObjectSpecNoOT::resolveFeatureIndices(const FeatureEnv& features) {
  for (ObjectSpecNoOT* spec :
       chainInTextOrder(this, [](ObjectSpecNoOT* s) { return s->getEarlier(); })) {
    spec->ObjectSpecBase::resolveFeatureIndices(features);
  }
}

void ObjectSpecNoOT::deleteChain(ObjectSpecNoOT*& head) {
  while (head) {
    ObjectSpecNoOT* earlier = head->m_earlier;
    delete head;
    head = earlier;
  }
}

/*
 * ID_D
 */

ID_D::ID_D(id_d_t id_d, ID_D* next) : m_next(next), m_id_d(id_d), m_objectTypeId(NIL) {}

ID_D::~ID_D() {
  std::unique_ptr<ID_D> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

void ID_D::addToSetOfMonads(SetOfMonads& id_ds) const {
  std::vector<MonadSetElement> monads;
  for (const ID_D* element = this; element; element = element->getNext()) {
    monads.push_back(MonadSetElement(element->m_id_d));
  }
  id_ds.addRanges(std::move(monads));
}
