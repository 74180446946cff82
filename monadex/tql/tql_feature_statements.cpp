/*
 * The feature statements.
 */
#include "tql_feature_statements.h"

#include <list>
#include <memory>

#include "monadex/foundation/omf_output.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"

/* The flag is whether the type exists; a missing one is reported. */
static void reportMissingObjectType(TQLExecEnv* env, const std::string& object_type_name,
                                    bool exists, bool& result) {
  // result only mirrors existence; the caller's own return value still tells whether the database
  // answered.
  result = exists;
  if (!exists) {
    env->getError().appendError("Object type name '" + object_type_name +
                                "' does not exist.\n");
  }
}

/*
 * SELECT FEATURES
 */

SelectFeaturesStatement::SelectFeaturesStatement(TQLExecEnv* env,
                                                 std::string* object_type_name)
    : ObjectTypeStatement(env, object_type_name) {}

SelectFeaturesStatement::~SelectFeaturesStatement() {}

// Returns false only when the database could not be asked; a missing type gives result false and a
// true return.
bool SelectFeaturesStatement::symbol(bool& result) {
  bool exists = false;
  if (!symbolObjectTypeExists(exists)) {
    return false;
  }
  reportMissingObjectType(getExecEnv(), getObjectTypeName(), exists, result);
  return true;
}

bool SelectFeaturesStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  std::list<FeatureInfo> features;
  if (!db->getFeaturesForObjectType(getObjectTypeId(), features)) {
    return false;
  }
  /* In the order of their type codes, as the database answers when it
   * reads them anew; features it has cached come in the order they were
   * stored. */
  features.sort(
      [](const FeatureInfo& a, const FeatureInfo& b) { return a.getType() < b.getType(); });
  // The result is handed over before rows are added and is filled through the kept pointer, so
  // rows added before a failure stay in it.
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("feature name", kTCString, "");
  result->appendHeader("type", kTCString, "");
  result->appendHeader("default", kTCString, "");
  result->appendHeader("computed", kTCBool, "");
  setResult(owned.release());

  /* XML and JSON show the default as it is; the console marks where it
   * begins and ends. */
  const bool quote_default = env->getOutput()->getOutputKind() == kOKConsole;
  for (const FeatureInfo& feature : features) {
    std::string type_name;
    const bool named = db->featureTypeToString(feature.getType(), type_name);
    const std::string& default_value = feature.getDefaultValue();
    result->appendRow({feature.getHumanReadableFeatureName(), type_name,
                       quote_default ? "'" + default_value + "'" : default_value,
                       bool2TrueFalse(feature.getIsComputed())});
    // The row is appended before this check, so a feature whose type could not be named still
    // shows, and then exec stops with false.
    if (!named) {
      return false;
    }
  }
  return true;
}

/*
 * GET FEATURES
 */

GetFeaturesStatement::GetFeaturesStatement(TQLExecEnv* env, const GetFeatureList* features,
                                           ID_D* id_ds, std::string* object_type_name)
    : Statement(env),
      m_id_ds(id_ds),
      m_features(makeFeatureList(features)),
      m_objectTypeName(object_type_name),
      m_objectTypeId(NIL),
      m_rangeType(kORTMultipleRange) {}

GetFeaturesStatement::~GetFeaturesStatement() {}

void GetFeaturesStatement::weed(bool& result) { m_features->weed(getExecEnv(), result); }

// Besides existence, the lookup fills m_objectTypeId and m_rangeType, which the feature check here
// and exec both use, so symbol must run first. The uniqueness it reports is not kept.
bool GetFeaturesStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  bool exists = false;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  if (!env->getDB()->objectTypeExists(*m_objectTypeName, exists, m_objectTypeId, m_rangeType,
                                      uniqueness)) {
    return false;
  }
  reportMissingObjectType(env, *m_objectTypeName, exists, result);
  // The feature names are checked only against a type that exists, since otherwise m_objectTypeId
  // was never filled.
  if (!result) {
    return true;
  }
  return m_features->symbol(env, m_objectTypeId, result);
}

bool GetFeaturesStatement::type(bool& result) {
  return m_features->lookupEnumerations(getExecEnv(), result);
}

// The id_d column comes first; the feature list then adds one header per feature, in the same
// order as the infos it passes to the database.
bool GetFeaturesStatement::exec() {
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("id_d", kTCID_D, "");
  m_features->appendTableHeaders(*result);
  setResult(owned.release());

  std::list<FeatureInfo> infos;
  m_features->appendFeatureInfos(infos);
  // The id_ds are gathered into a set of monads before the database is asked.
  SetOfMonads id_ds;
  m_id_ds->addToSetOfMonads(id_ds);
  std::list<std::list<std::string>> rows;
  if (!getExecEnv()->getDB()->getFeatures(*m_objectTypeName, m_objectTypeId, m_rangeType,
                                          infos, id_ds, rows)) {
    return false;
  }
  // Rows are added exactly as the database layer returned them.
  for (const std::list<std::string>& row : rows) {
    result->appendRow(row);
  }
  return true;
}

/*
 * GET SET FROM FEATURE
 */

GetSetFromFeatureStatement::GetSetFromFeatureStatement(TQLExecEnv* env,
                                                       std::string* object_type_name,
                                                       std::string* feature_name)
    : ObjectTypeStatement(env, object_type_name),
      m_featureName(feature_name),
      m_featureType(FEATURE_TYPE_INTEGER) {}

GetSetFromFeatureStatement::~GetSetFromFeatureStatement() {}

// The feature is looked up only when the object type exists, because the lookup needs the type's
// id.
bool GetSetFromFeatureStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  bool exists = false;
  if (!symbolObjectTypeExists(exists)) {
    return false;
  }
  reportMissingObjectType(env, getObjectTypeName(), exists, result);
  if (!result) {
    return true;
  }
  std::string default_value;
  bool is_computed = false;
  // This fills m_featureType, which type() reads; the default and computed flag are not kept.
  if (!env->getDB()->featureExists(*m_featureName, getObjectTypeId(), exists, m_featureType,
                                   default_value, is_computed)) {
    return false;
  }
  result = exists;
  if (!exists) {
    env->getError().appendError("The feature name '" + *m_featureName +
                                "' does not exist on object type '" + getObjectTypeName() +
                                "'.\n");
  }
  return true;
}

bool GetSetFromFeatureStatement::type(bool& result) {
  // Only the base part of the type code is compared, and the FROM SET flag must also be set. For
  // example, a string feature without FROM SET fails, and so does an integer feature with the
  // flag.
  const FEATURE_TYPE base = m_featureType & FEATURE_TYPE_BASE_MASK;
  result = (base == FEATURE_TYPE_STRING || base == FEATURE_TYPE_ASCII) &&
           (m_featureType & FEATURE_TYPE_FROM_SET) != 0;
  if (!result) {
    getExecEnv()->getError().appendError(
        "The feature name '" + *m_featureName + "' on object type '" + getObjectTypeName() +
        "' was not declared FROM SET.  Thus you cannot get any set from it.\n");
  }
  // A wrong feature type is a compile error in result, not a failure, so this always returns true.
  return true;
}

bool GetSetFromFeatureStatement::exec() {
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("value", kTCString, "");
  setResult(owned.release());
  if (!getExecEnv()->getDB()->getStringSetStrings(getObjectTypeName(), getObjectTypeId(),
                                                  *m_featureName, *result)) {
    // On failure the rows already added are removed, so no partial set is left in the result.
    result->clear();
    return false;
  }
  return true;
}
