/*
 * Aggregate functions: construction and ownership.
 */
#include "monadex/tql/tql_aggregate_feature.h"

#include <climits>
#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"

// The source name that MONADEX_THROW reports.
static const char SOURCE[] = "tql_helper_classes";

// COUNT(*): no feature and no comparison; any other function is refused, and the count starts at
// 0.
AggregateFeature::AggregateFeature(eAggregateFunction function)
    : m_function(function), m_result(0), m_objectTypeId(NIL), m_featureIndex(0) {
  if (function != kAFCOUNT_ALL) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "AggregateFeature(eAggregateFunction) called with illegal func = " +
                      long2string(function));
  }
}

// The name is owned at once so that it is freed on each throw. Start values: MIN at INT32_MAX and
// MAX at INT32_MIN, so the first object replaces them; with no objects at all those extremes are
// what is reported.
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
  // Released only after every check has passed, so the feature becomes the name's single owner.
  m_feature.reset(new Feature(name.release(), new std::string(), nullptr));
}

// Counts the objects whose feature passes the comparison; it needs kAFCOUNT_FEATURE_COMPARISON and
// a non-null comparison.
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

// Frees the chain in a loop: each step moves the next link into `rest`, which destroys the node
// before it with an empty m_next. A long chain therefore does not nest one destructor call per
// node.
AggregateFeature::~AggregateFeature() {
  std::unique_ptr<AggregateFeature> rest = std::move(m_next);
  while (rest) {
    rest = std::move(rest->m_next);
  }
}

// From the feature, else from the comparison, else empty (COUNT(*)).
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

/*
 * The passes and the accumulation.
 */

void AggregateFeature::weed(TQLExecEnv* env, bool& result) {
  // Walks the chain from this function; result is reset for each function and the walk stops at
  // the first one that fails.
  for (AggregateFeature* function = this; function; function = function->getNext()) {
    result = true;
    if (function->m_comparison) {
      function->m_comparison->weedFeatureConstraints(env, result, -1);
    }
    if (!result) {
      return;
    }
  }
}

// Returns false only when a check itself fails; a failed symbol check leaves result false and
// stops the walk. The object type is stored on each function before its checks, and the comparison
// is checked only if the feature passed.
bool AggregateFeature::symbol(TQLExecEnv* env, const std::string& object_type_name,
                              id_d_t object_type_id, bool& result) {
  for (AggregateFeature* function = this; function; function = function->getNext()) {
    result = true;
    function->setObjectType(object_type_name, object_type_id);
    if (function->m_feature && !function->m_feature->symbol(env, object_type_id, result)) {
      return false;
    }
    if (result && function->m_comparison &&
        !function->m_comparison->symbol(env, object_type_name, object_type_id, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

// Each feature read must be INTEGER once masked by FEATURE_TYPE_BASE_MASK; otherwise an error is
// appended and the walk stops with result false.
bool AggregateFeature::type(TQLExecEnv* env, bool& result) {
  for (AggregateFeature* function = this; function; function = function->getNext()) {
    result = true;
    Feature* feature = function->m_feature.get();
    if (feature) {
      if (!feature->lookupEnumerations(env, result)) {
        return false;
      }
      if (result &&
          (feature->getRetrievedType() & FEATURE_TYPE_BASE_MASK) != FEATURE_TYPE_INTEGER) {
        env->getError().appendError(
            "Error in aggregate function: feature with name " + feature->getFeatureName() +
            "\ndoes not have feature type INTEGER.\nThis is required by the aggregate "
            "function used.");
        result = false;
      }
    }
    if (result && function->m_comparison && !function->m_comparison->type(env, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

// Feeds one object to every function in the chain.
void AggregateFeature::exec(TQLExecEnv* env, const InstObject& object) {
  for (AggregateFeature* function = this; function; function = function->getNext()) {
    function->accumulate(env, object);
  }
}

// m_featureIndex must be set by the statement before the first call; COUNT(*) reads no feature.
void AggregateFeature::accumulate(TQLExecEnv* env, const InstObject& object) {
  switch (m_function) {
    case kAFMIN: {
      const int32_t value = object.getFeature(m_featureIndex)->getInt();
      if (value < m_result) {
        m_result = value;
      }
      break;
    }
    case kAFMAX: {
      const int32_t value = object.getFeature(m_featureIndex)->getInt();
      if (value > m_result) {
        m_result = value;
      }
      break;
    }
    // Added as unsigned so that overflow wraps instead of being undefined: for example 2147483647
    // plus 1 wraps to the bit pattern that reads back as -2147483648.
    case kAFSUM:
      m_result = static_cast<int32_t>(
          static_cast<uint32_t>(m_result) +
          static_cast<uint32_t>(object.getFeature(m_featureIndex)->getInt()));
      break;
    case kAFCOUNT_ALL:
      // Counting wraps the same way past INT32_MAX.
      m_result = static_cast<int32_t>(static_cast<uint32_t>(m_result) + 1u);
      break;
    case kAFCOUNT_FEATURE_COMPARISON:
      // The comparison is tested against the object's value at the function's feature index.
      if (m_comparison->compare(env, *object.getFeature(m_featureIndex), nullptr)) {
        m_result = static_cast<int32_t>(static_cast<uint32_t>(m_result) + 1u);
      }
      break;
  }
}
