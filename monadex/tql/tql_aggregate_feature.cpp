/*
 * Aggregate functions: construction and ownership.
 */
#include "monadex/tql/tql_aggregate_feature.h"

#include <climits>
#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"

static const char SOURCE[] = "tql_helper_classes";

AggregateFeature::AggregateFeature(eAggregateFunction function)
    : m_function(function), m_result(0), m_objectTypeId(NIL), m_featureIndex(0) {
  if (function != kAFCOUNT_ALL) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "AggregateFeature(eAggregateFunction) called with illegal func = " +
                      long2string(function));
  }
}

AggregateFeature::AggregateFeature(eAggregateFunction function, std::string* feature_name)
    : m_function(function), m_result(0), m_objectTypeId(NIL), m_featureIndex(0) {
  std::unique_ptr<std::string> name(feature_name);
  if (!name) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "AggregateFeature(eAggregateFunction, std::string *) called with illegal "
                  "std::string * == 0");
  }
  switch (function) {
    case kAFMIN:
      m_result = INT32_MAX;
      break;
    case kAFMAX:
      m_result = INT32_MIN;
      break;
    case kAFSUM:
      m_result = 0;
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "AggregateFeature(eAggregateFunction, std::string *) called with illegal "
                    "func = " +
                        long2string(function));
  }
  m_feature.reset(new Feature(name.release(), new std::string(), nullptr));
}

AggregateFeature::~AggregateFeature() {
  std::unique_ptr<AggregateFeature> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

std::string AggregateFeature::getFeatureName() const {
  return m_feature ? m_feature->getFeatureName() : std::string();
}

void AggregateFeature::setObjectType(const std::string& object_type_name,
                                     id_d_t object_type_id) {
  m_objectTypeName = object_type_name;
  m_objectTypeId = object_type_id;
}
