/*
 * CREATE, UPDATE and DROP OBJECT TYPE, and the bases for statements on one
 * or all object types.
 */
#include "tql_object_type_statements.h"

#include <utility>

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"

/*
 * ObjectTypeStatement
 */

ObjectTypeStatement::ObjectTypeStatement(TQLExecEnv* env, std::string* object_type_name)
    : Statement(env),
      m_objectTypeName(object_type_name),
      m_objectTypeId(NIL),
      m_rangeType(kORTMultipleRange),
      m_uniqueness(kMUTWithoutUniqueMonads) {}

ObjectTypeStatement::~ObjectTypeStatement() {}

// Asks the database for the named type and stores its id, range type and monad uniqueness in this
// statement's fields, which the later passes read through the getters. The return value is whether
// the lookup ran, not whether the type exists; that answer comes back in exists.
bool ObjectTypeStatement::symbolObjectTypeExists(bool& exists) {
  return getExecEnv()->getDB()->objectTypeExists(*m_objectTypeName, exists, m_objectTypeId,
                                                 m_rangeType, m_uniqueness);
}

// Reports a user error rather than a failure: callers still return true, and only the result flag
// says that the statement cannot go on.
void ObjectTypeStatement::reportMissingType(const std::string& name, bool& result) {
  getExecEnv()->getError().appendError("Object type " + name + " does not exist.\n");
  result = false;
}

/*
 * CREATE OBJECT TYPE
 */

CreateObjectTypeStatement::CreateObjectTypeStatement(
    TQLExecEnv* env, std::string* object_type_name, eObjectRangeType range_type,
    eMonadUniquenessType uniqueness, FeatureDeclaration* declarations, bool if_not_exists)
    : ObjectTypeStatement(env, object_type_name),
      m_declarations(declarations),
      m_declaredRangeType(range_type),
      m_declaredUniqueness(uniqueness),
      m_ifNotExists(if_not_exists),
      m_exists(false) {}

CreateObjectTypeStatement::~CreateObjectTypeStatement() {}

void CreateObjectTypeStatement::weed(bool& result) {
  if (m_declarations) {
    m_declarations->weed(getExecEnv(), result);
  }
}

// Returns false only when the database lookup fails; user errors set result to false and return
// true. With IF NOT EXISTS and an existing type, result stays as it was, and exec later does
// nothing.
bool CreateObjectTypeStatement::symbol(bool& result) {
  if (!symbolObjectTypeExists(m_exists)) {
    return false;
  }
  // Without IF NOT EXISTS an existing type is an error. With it, the declarations are still
  // checked below, even though exec will skip them.
  if (m_exists && !m_ifNotExists) {
    getExecEnv()->getError().appendError("Object type " + getObjectTypeName() +
                                         " exists already.\n");
    result = false;
    return true;
  }
  if (m_declarations) {
    if (!m_declarations->symbolEnumerationExists(getExecEnv(), result)) {
      return false;
    }
    // Defaults are checked only when every enumeration named in the declarations was found,
    // because a default may be a constant of one of those enumerations.
    if (result && !m_declarations->symbolDefaultConstantExists(getExecEnv(), result)) {
      return false;
    }
  }
  return true;
}

// With no declarations there is nothing to type. Otherwise feature types are assigned first, and
// then the default values are checked against those types.
bool CreateObjectTypeStatement::type(bool& result) {
  if (!m_declarations) {
    return true;
  }
  TQLExecEnv* env = getExecEnv();
  if (!m_declarations->typeFeatureTypes(env, result)) {
    env->getError().appendError("Could not assign type id\n");
    return false;
  }
  if (!m_declarations->typeDefaultValues(env, result)) {
    env->getError().appendError("Checking type-compatibility failed.\n");
    return false;
  }
  return true;
}

/* The features go to the database from the last declared to the first, as
 * the chain holds them. */
bool CreateObjectTypeStatement::exec() {
  // The type existed when the symbol pass ran and IF NOT EXISTS was given, so the statement
  // succeeds without touching the database.
  if (m_ifNotExists && m_exists) {
    return true;
  }
  std::list<FeatureInfo> features;
  for (const FeatureDeclaration* declaration = m_declarations.get(); declaration;
       declaration = declaration->getNext()) {
    // The first declaration that cannot be turned into a FeatureInfo stops the statement before
    // anything is written.
    std::unique_ptr<FeatureInfo> info;
    if (!declaration->makeFeatureInfo(getExecEnv(), info)) {
      return false;
    }
    // Copies the info into the list; the unique_ptr frees its own copy at the end of each pass
    // through the loop.
    features.push_back(*info);
  }
  // Receives the new type's id from the database, but nothing here keeps it.
  id_d_t object_type_id = NIL;
  return getExecEnv()->getDB()->createObjectType(getObjectTypeName(), features,
                                                 m_declaredRangeType, m_declaredUniqueness,
                                                 object_type_id);
}

/*
 * UPDATE OBJECT TYPE
 */

UpdateObjectTypeStatement::UpdateObjectTypeStatement(TQLExecEnv* env,
                                                     std::string* object_type_name,
                                                     FeatureUpdate* updates)
    : ObjectTypeStatement(env, object_type_name), m_updates(updates) {}

UpdateObjectTypeStatement::~UpdateObjectTypeStatement() {}

void UpdateObjectTypeStatement::weed(bool& result) { m_updates->weed(getExecEnv(), result); }

// The type id found here is what the existence check of the updated features uses.
bool UpdateObjectTypeStatement::symbol(bool& result) {
  bool exists = false;
  if (!symbolObjectTypeExists(exists)) {
    return false;
  }
  if (!exists) {
    reportMissingType(getObjectTypeName(), result);
    return true;
  }
  if (!m_updates->symbolExistence(getExecEnv(), getObjectTypeId(), result)) {
    return false;
  }
  // The enumerations are looked up only if every named feature passed the existence check; a false
  // result still returns true, because it is a user error and not a failure.
  return !result || m_updates->symbolEnumerations(getExecEnv(), result);
}

bool UpdateObjectTypeStatement::type(bool& result) {
  if (!m_updates->typeFeatureTypes(getExecEnv(), result)) {
    return false;
  }
  // Default values are checked only after all feature types were assigned without error.
  return !result || m_updates->typeDefaultValues(getExecEnv(), result);
}

bool UpdateObjectTypeStatement::exec() {
  OmfDB* db = getExecEnv()->getDB();
  // All feature updates go through this one transaction, and commit is reached only if every
  // update succeeded.
  OwnTransaction transaction(*db);
  if (!m_updates->exec(getExecEnv(), getObjectTypeName(), getObjectTypeId())) {
    return false;
  }
  if (!transaction.commit()) {
    getExecEnv()->getError().appendError(
        "UpdateObjectTypeStatement::exec: Could not commit transaction.");
    return false;
  }
  return true;
}

/*
 * DROP OBJECT TYPE
 */

DropObjectTypeStatement::DropObjectTypeStatement(TQLExecEnv* env,
                                                 std::string* object_type_name)
    : ObjectTypeStatement(env, object_type_name) {}

DropObjectTypeStatement::~DropObjectTypeStatement() {}

// A missing type sets result to false and still returns true; exec then uses the id stored by
// symbolObjectTypeExists.
bool DropObjectTypeStatement::symbol(bool& result) {
  bool exists = false;
  if (!symbolObjectTypeExists(exists)) {
    return false;
  }
  if (!exists) {
    reportMissingType(getObjectTypeName(), result);
  }
  return true;
}

bool DropObjectTypeStatement::exec() {
  return getExecEnv()->getDB()->dropObjectType(getObjectTypeName(), getObjectTypeId());
}

/*
 * ObjectTypesStatement
 */

ObjectTypesStatement::ObjectTypesStatement(TQLExecEnv* env,
                                           const std::string& object_type_name)
    : Statement(env), m_objectTypeName(object_type_name) {}

ObjectTypesStatement::~ObjectTypesStatement() {}

bool ObjectTypesStatement::symbolObjectTypeExists(const std::string& object_type_name,
                                                  bool& exists) {
  // These starting values are overwritten by the lookup; the uniqueness it finds is not kept.
  id_d_t object_type_id = NIL;
  eObjectRangeType range_type = kORTMultipleRange;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  if (!getExecEnv()->getDB()->objectTypeExists(object_type_name, exists, object_type_id,
                                               range_type, uniqueness)) {
    return false;
  }
  if (exists) {
    // Only the types that exist are added, in the order they were asked about, and execOneType
    // later works them in that order.
    m_objectTypes.emplace_back(object_type_name, object_type_id, range_type);
  }
  return true;
}

bool ObjectTypesStatement::symbol(bool& result) {
  std::list<std::string> names;
  // Any mix of upper and lower case, such as "ALL" or "All", selects every object type the
  // database lists, so a single type named all cannot be addressed by name.
  if (strcmpNocase(m_objectTypeName, "all") == 0) {
    if (!getExecEnv()->getDB()->getObjectTypes(names)) {
      return false;
    }
  } else {
    names.push_back(m_objectTypeName);
  }
  // Stops at the first missing type, with result false and true returned. If "all" finds no types,
  // the loop does nothing and result is true.
  for (const std::string& name : names) {
    if (!symbolObjectTypeExists(name, result)) {
      return false;
    }
    if (!result) {
      getExecEnv()->getError().appendError("Object type " + name + " does not exist.\n");
      return true;
    }
  }
  result = true;
  return true;
}

/* All types or none: a failure on the last type takes back the others. */
bool ObjectTypesStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  OwnTransaction transaction(*env->getDB());
  for (const ObjectTypeInfo& object_type : m_objectTypes) {
    if (!execOneType(object_type)) {
      return false;
    }
  }
  // Runs after every type has been worked and before the commit, so a failure here leaves nothing
  // committed.
  if (!env->getAll_m_1()) {
    env->getError().appendError("Could not update all_m_1a.");
    return false;
  }
  return transaction.commit();
}
