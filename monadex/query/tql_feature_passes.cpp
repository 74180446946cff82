/*
 * The checking of GET-list Feature nodes.
 */
#include "monadex/query/tql_feature_passes.h"

#include <list>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"

bool symbolFeatureNode(TQLExecEnv* env, Feature& feature, id_d_t object_type_id,
                       bool& result) {
  OmfDB* db = env->getDB();
  // Only serves to derive the retrieved feature name. Its integer type and "0" default are
  // placeholders, replaced by the stored values below.
  const FeatureInfo asked(feature.getFeatureName(), feature.getParameter1(),
                          FEATURE_TYPE_INTEGER, "0");
  bool exists = false;
  FEATURE_TYPE stored_type = FEATURE_TYPE_INTEGER;
  std::string default_value;
  bool is_computed = false;
  // A false return means the DB call itself failed. That is reported as a DB error, and result is
  // left untouched.
  if (!db->featureExists(asked.getRetrievedFeatureName(), object_type_id, exists, stored_type,
                         default_value, is_computed)) {
    env->getError().appendError("Feature '" + feature.getFeatureName() +
                                "' caused\na DB error during symbol checking.\n");
    return false;
  }
  // A missing feature is a user error: result is false, but the pass returns true because the
  // database worked.
  if (!exists) {
    env->getError().appendError("Feature '" + feature.getFeatureName() +
                                "' does not exist for the given object type.\n");
    result = false;
    return true;
  }
  feature.setFeatureInfo(FeatureInfo(feature.getFeatureName(), feature.getParameter1(),
                                     stored_type, default_value),
                         stored_type);
  // Only the base type bits decide, so both ENUM and LIST OF ENUM features load their constants,
  // each added to the feature by value and name.
  const FEATURE_TYPE base = stored_type & FEATURE_TYPE_BASE_MASK;
  if (base == FEATURE_TYPE_ENUM || base == FEATURE_TYPE_LIST_OF_ENUM) {
    std::list<EnumConstInfo> constants;
    if (!db->getEnumConstants(stored_type, constants)) {
      env->getError().appendError("Could not get enumeration constants from feature.\n");
      return false;
    }
    for (const EnumConstInfo& constant : constants) {
      feature.addEnumConst(constant.getValue(), constant.getName());
    }
  }
  result = true;
  return true;
}

bool lookupFeatureNodeEnumeration(TQLExecEnv* env, Feature& feature, bool& result) {
  TableColumnType column_type = kTCString;
  std::string enum_name;
  // Maps the feature's retrieved type to a table column type and enum name. On failure it returns
  // false and leaves result unchanged.
  if (!env->getDB()->featureTypeToTableColumnType(feature.getRetrievedType(), column_type,
                                                  enum_name)) {
    return false;
  }
  feature.setColumnType(column_type, enum_name);
  result = true;
  return true;
}
