/*
 * GET OBJECTS HAVING MONADS IN.
 */
#include "tql_get_objects_statement.h"

#include <list>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_get_feature_list.h"
#include "monadex/query/tql_query.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/tql/tql_result.h"

// The name "monads" is accepted without asking the database.
bool checkMonadFeature(TQLExecEnv* env, const std::string& monad_feature_name,
                       const std::string& object_type_name, id_d_t object_type_id) {
  if (monad_feature_name == "monads") {
    return true;
  }
  bool exists = false;
  FEATURE_TYPE feature_type = FEATURE_TYPE_INTEGER;
  std::string default_value;
  bool is_computed = false;
  if (!env->getDB()->featureExists(monad_feature_name, object_type_id, exists, feature_type,
                                   default_value, is_computed)) {
    return false;
  }
  if (!exists) {
    env->getError().appendError("Monad feature " + monad_feature_name +
                                " does not exist on object type " + object_type_name);
    return false;
  }
  // The flags above the base mask are ignored, so any set-of-monads feature passes.
  if ((feature_type & FEATURE_TYPE_BASE_MASK) != FEATURE_TYPE_SET_OF_MONADS) {
    env->getError().appendError("Feature " + monad_feature_name + " on object type " +
                                object_type_name + " is not of type set of monads.");
    return false;
  }
  return true;
}

GetObjectsHavingMonadsInStatement::GetObjectsHavingMonadsInStatement(
    TQLExecEnv* env, TQLMonadSetElement* literal, std::string* object_type_name,
    std::string* monad_feature_name)
    : ObjectTypeStatement(env, object_type_name),
      m_literal(literal),
      m_allFeatures(false),
      m_objectBlockCopy(nullptr),
      m_monadFeatureName(monad_feature_name) {}

// Delegates to the plain constructor, then marks GET ALL; symbolFeatures builds the list later
// from the database.
GetObjectsHavingMonadsInStatement::GetObjectsHavingMonadsInStatement(
    TQLExecEnv* env, TQLMonadSetElement* literal, std::string* object_type_name,
    std::string* monad_feature_name, bool all_features)
    : GetObjectsHavingMonadsInStatement(env, literal, object_type_name, monad_feature_name) {
  m_allFeatures = all_features;
}

GetObjectsHavingMonadsInStatement::GetObjectsHavingMonadsInStatement(
    TQLExecEnv* env, TQLMonadSetElement* literal, std::string* object_type_name,
    std::string* monad_feature_name, const GetFeatureList* get_list)
    : GetObjectsHavingMonadsInStatement(env, literal, object_type_name, monad_feature_name) {
  // The statement builds its own Feature list from get_list and keeps it.
  m_features.reset(makeFeatureList(get_list));
}

GetObjectsHavingMonadsInStatement::~GetObjectsHavingMonadsInStatement() {}

// The features are weeded only if the literal passed.
void GetObjectsHavingMonadsInStatement::weed(bool& result) {
  m_literal->weed(getExecEnv(), true, result);
  if (result && m_features) {
    m_features->weed(getExecEnv(), result);
  }
}

// The steps run in a fixed order. The object type comes first, because the later steps use its id,
// and the features come before the object block, because the block copies m_features.
bool GetObjectsHavingMonadsInStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  const std::string& name = getObjectTypeName();
  bool exists = false;
  if (!symbolObjectTypeExists(exists)) {
    env->getError().appendError("Database error checking existence of object type '" + name +
                                "'.\n");
    return false;
  }
  // A missing type is a compile error: result is false while the return value is true.
  if (!exists) {
    env->getError().appendError("Compiler error checking existence of object type '" + name +
                                "'.\n");
    result = false;
    return true;
  }
  if (!symbolFeatures(result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  if (!symbolObjectBlock(result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  // A bad monad feature leaves result true but returns false, so it stops the statement as a
  // failure rather than as a compile error.
  result = true;
  return checkMonadFeature(env, *m_monadFeatureName, name, getObjectTypeId());
}

/* GET ALL puts each feature in front of the list, so that the list ends
 * up in the reverse of the database's order. */
bool GetObjectsHavingMonadsInStatement::symbolFeatures(bool& result) {
  TQLExecEnv* env = getExecEnv();
  const std::string& name = getObjectTypeName();
  // For example, if the database order is a, b, c, the loop builds the list c, b, a.
  if (m_allFeatures) {
    std::list<FeatureInfo> infos;
    if (!env->getDB()->getFeaturesForObjectType(getObjectTypeId(), infos)) {
      env->getError().appendError("Database error getting features for object type '" + name +
                                  "'.\n");
      return false;
    }
    for (const FeatureInfo& info : infos) {
      // The old head is released into the new Feature as its successor, so the list keeps every
      // feature already added.
      m_features.reset(new Feature(new std::string(info.getRetrievedFeatureName()),
                                   new std::string(info.getParameter1()),
                                   m_features.release()));
    }
  }
  if (!m_features) {
    return true;
  }
  m_features->assignValueIndices(0);
  if (!m_features->symbol(env, getObjectTypeId(), result)) {
    env->getError().appendError(
        "Database error checking existence of features\non object type '" + name + "'.\n");
    return false;
  }
  // The list's own check sets result; only the message is added here.
  if (!result) {
    env->getError().appendError(
        "Compiler error checking existence of features\non object type '" + name + "'.\n");
  }
  return true;
}

/* The copy is the environment's only block copy; the result takes it. */
bool GetObjectsHavingMonadsInStatement::symbolObjectBlock(bool& result) {
  TQLExecEnv* env = getExecEnv();
  const std::string& name = getObjectTypeName();
  // The block gets its own copy of the feature list, or none when m_features is null. The raw
  // pointer is kept for exec, which hands it to the straw.
  m_objectBlockCopy =
      new ObjectBlockBase(new std::string(name), new std::string(), kRetrieve,
                          m_features ? new Feature(*m_features) : nullptr, false);
  std::unique_ptr<ObjectBlockCopies> copies(new ObjectBlockCopies());
  copies->emplace_back(m_objectBlockCopy);
  env->setObjectBlockCopies(std::move(copies));
  if (!m_objectBlockCopy->symbolObjectType(env, result)) {
    env->getError().appendError("Database error symbol checking object block base for [" +
                                name + "].\n");
    return false;
  }
  if (!result) {
    env->getError().appendError("Compiler error symbol checking object block base for [" +
                                name + "].\n");
  }
  return true;
}

bool GetObjectsHavingMonadsInStatement::type(bool& result) {
  if (m_features) {
    if (!m_features->lookupEnumerations(getExecEnv(), result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  result = true;
  return true;
}

// The set comes straight from the literal, and this step always succeeds.
bool GetObjectsHavingMonadsInStatement::monads(bool& result) {
  m_literal->fillSetOfMonads(m_monads);
  result = true;
  return true;
}

bool GetObjectsHavingMonadsInStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  const std::string& name = getObjectTypeName();
  // This one-entry type list is used to flatten the result on every path out of exec.
  const FlatSheafObjectTypes object_types = {{getObjectTypeId(), name}};
  std::vector<std::string> names;
  std::list<FeatureInfo> infos;
  // Without features, names and infos stay empty, so the instance set carries no feature values.
  if (m_features) {
    m_features->appendHumanReadableNames(names);
    m_features->appendFeatureInfos(infos);
  }
  std::unique_ptr<Inst> inst(new Inst(names));
  try {
    // A BadMonadsException here does not fail the statement: it gives a result flattened from a
    // Sheaf built with false, and exec returns true.
    if (!env->getAll_m_1()) {
      return false;
    }
  } catch (const BadMonadsException&) {
    TQLResult* result = new TQLResult(new Sheaf(false), env);
    result->flatten(object_types);
    setResult(result);
    return true;
  }
  if (!env->getDB()->getObjectsHavingMonadsIn(name, getObjectTypeId(), getObjectRangeType(),
                                              m_monads, env->getAll_m_1_set(), "", nullptr,
                                              infos, *m_monadFeatureName, inst.get())) {
    // On a database failure a result is still set, from a Sheaf built with true, before exec
    // returns false.
    TQLResult* result = new TQLResult(new Sheaf(true), env);
    result->flatten(object_types);
    setResult(result);
    return false;
  }
  // The instance set is released into the straw together with the block copy, and the flat sheaf
  // goes into the result.
  FlatSheaf* flat_sheaf = new FlatSheaf(object_types);
  flat_sheaf->setFlatStraw(getObjectTypeId(),
                           new FlatStraw(name, inst.release(), m_objectBlockCopy));
  setResult(new TQLResult(flat_sheaf, env));
  return true;
}
