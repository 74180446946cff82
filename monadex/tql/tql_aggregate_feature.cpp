/*
 * Aggregate functions: construction and ownership.
 */
#include "monadex/tql/tql_aggregate_feature.h"

#include <climits>
#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/query/tql_feature_constraints.h"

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

AggregateFeature::AggregateFeature(eAggregateFunction function, FeatureComparison* comparison)
    : m_function(function),
      m_result(0),
      m_comparison(comparison),
      m_objectTypeId(NIL),
      m_featureIndex(0) {
  if (function != kAFCOUNT_FEATURE_COMPARISON) {
    MONADEX_THROW(
        MonadexException, SOURCE,
        "AggregateFeature(eAggregateFunction, FeatureComparison *) called with illegal "
        "func = " +
            long2string(function));
  }
  if (!m_comparison) {
    MONADEX_THROW(
        MonadexException, SOURCE,
        "AggregateFeature(eAggregateFunction, FeatureComparison *) called with illegal "
        "FeatureComparison * == 0");
  }
}

AggregateFeature::~AggregateFeature() {
  std::unique_ptr<AggregateFeature> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

std::string AggregateFeature::getFeatureName() const {
  if (m_feature) {
    return m_feature->getFeatureName();
  }
  return m_comparison ? m_comparison->getFeatureName() : std::string();
}

void AggregateFeature::setObjectType(const std::string& object_type_name,
                                     id_d_t object_type_id) {
  m_objectTypeName = object_type_name;
  m_objectTypeId = object_type_id;
}
