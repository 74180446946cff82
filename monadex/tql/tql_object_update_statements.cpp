/*
 * UPDATE OBJECTS and DELETE OBJECTS, BY ID_DS and BY MONADS.
 */
#include "tql_object_update_statements.h"

#include <iostream>
#include <memory>

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"
#include "tql_object_statements.h"

/* A result with the one column "id_d". */
static TQLResult* newID_DResult() {
  // The unique_ptr holds the result only until the header is added; the caller then owns the raw
  // pointer.
  std::unique_ptr<TQLResult> result(new TQLResult());
  result->appendHeader("id_d", kTCID_D, "");
  return result.release();
}

// Each row holds one id_d, written as a string, in the single id_d column.
static void appendID_DRow(TQLResult* result, id_d_t id_d) {
  result->startNewRow();
  result->append(id_d2string(id_d));
}

/*
 * UPDATE OBJECTS
 */

UpdateObjectsStatement::UpdateObjectsStatement(TQLExecEnv* env, ObjectSpec* spec)
    : Statement(env), m_spec(spec) {}

UpdateObjectsStatement::~UpdateObjectsStatement() {}

// Each step runs only if the steps before it left result true: first the spec itself, then the
// check on special object types, then how the objects are named.
void UpdateObjectsStatement::weed(bool& result) {
  m_spec->weed(getExecEnv(), result);
  if (result) {
    ObjectSpecBase::weedSpecialObjectTypes(getExecEnv(), m_spec->getObjectTypeName(), result);
  }
  if (result) {
    weedObjects(result);
  }
}

/* Only the assigned features change: no defaults are added. */
bool UpdateObjectsStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  if (!m_spec->symbolObjectTypeExists(env, result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  // Loads every feature of the type, then builds the environment of the assigned features from it.
  // Either step failing is a failure, not a user error.
  if (!env->getDB()->getFeaturesForObjectType(m_spec->getObjectTypeId(), m_typeFeatures) ||
      !fillFeatureEnv(env, m_typeFeatures, m_features, *m_spec)) {
    return false;
  }
  // The check on computed features runs only after every assigned feature was found.
  m_spec->symbolFeaturesExist(env, m_spec->getObjectTypeName(), m_features, result);
  if (result) {
    m_spec->checkNotComputed(env, result);
  }
  // The object check runs only while result is still true; the base version accepts anything.
  return !result || symbolObjects(result);
}

// The default used by BY MONADS, which has nothing to look up at this stage.
bool UpdateObjectsStatement::symbolObjects(bool&) { return true; }

bool UpdateObjectsStatement::type(bool& result) {
  if (!m_spec->type(getExecEnv(), m_features, result)) {
    return false;
  }
  if (result) {
    typeObjects(result);
  }
  return true;
}

void UpdateObjectsStatement::typeObjects(bool&) {}

// The id_ds are collected and the feature infos built once, before any object changes, and the
// same infos are applied to every object.
bool UpdateObjectsStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  std::list<id_d_t> id_ds;
  if (!getID_Ds(id_ds)) {
    return false;
  }
  std::list<FeatureInfo> infos;
  if (!m_spec->makeFeatureInfos(env, m_features, infos)) {
    return false;
  }
  // The table is attached before the loop, so an empty id_d list still yields a header with no
  // rows.
  TQLResult* result = newID_DResult();
  setResult(result);
  /* All the objects or none: a failure at one takes back the others. */
  OwnTransaction transaction(*env->getDB());
  for (id_d_t id_d : id_ds) {
    if (!env->getDB()->updateObject(id_d, m_spec->getObjectTypeName(),
                                    m_spec->getObjectTypeId(), infos)) {
      // The table is emptied so that it lists no object whose update was taken back.
      transaction.abort();
      result->clear();
      return false;
    }
    appendID_DRow(result, id_d);
  }
  if (!transaction.commit()) {
    env->getError().appendError("UpdateObjectsStatement::exec: Could not commit transaction.");
    result->clear();
    return false;
  }
  return true;
}

UpdateObjectsByID_DsStatement::UpdateObjectsByID_DsStatement(TQLExecEnv* env, ID_D* id_ds,
                                                             ObjectSpec* spec)
    : UpdateObjectsStatement(env, spec), m_id_ds(id_ds) {}

UpdateObjectsByID_DsStatement::~UpdateObjectsByID_DsStatement() {}

void UpdateObjectsByID_DsStatement::weedObjects(bool& result) {
  m_id_ds->weed(getExecEnv(), result);
}

// Every id_d written must belong to the object type named in the spec.
bool UpdateObjectsByID_DsStatement::symbolObjects(bool& result) {
  return m_id_ds->symbolExistInType(getExecEnv(), getSpec().getObjectTypeName(),
                                    getSpec().getObjectTypeId(), result);
}

void UpdateObjectsByID_DsStatement::typeObjects(bool& result) {
  m_id_ds->typeSameObjectType(getExecEnv(), getSpec().getObjectTypeId(), result);
}

// The id_ds keep the order they were written in, and that is the order of the updates and of the
// table rows.
bool UpdateObjectsByID_DsStatement::getID_Ds(std::list<id_d_t>& id_ds) {
  m_id_ds->appendToList(id_ds);
  return true;
}

UpdateObjectsByMonadsStatement::UpdateObjectsByMonadsStatement(TQLExecEnv* env,
                                                               TQLMonadSetElement* elements,
                                                               ObjectSpec* spec)
    : UpdateObjectsStatement(env, spec), ByMonads(elements) {}

UpdateObjectsByMonadsStatement::~UpdateObjectsByMonadsStatement() {}

void UpdateObjectsByMonadsStatement::weedObjects(bool& result) {
  ByMonads::weed(getExecEnv(), result);
}

bool UpdateObjectsByMonadsStatement::monads(bool& result) {
  return ByMonads::monads(getExecEnv(), result);
}

// The type's range type is passed to the search along with the type name.
bool UpdateObjectsByMonadsStatement::getID_Ds(std::list<id_d_t>& id_ds) {
  return getObjectsHavingMonadsIn(getExecEnv(), getSpec().getObjectTypeName(),
                                  getSpec().getObjectRangeType(), id_ds);
}

/*
 * DELETE OBJECTS
 */

DeleteObjectsStatement::DeleteObjectsStatement(TQLExecEnv* env,
                                               const std::string& object_type_name)
    : ObjectTypesStatement(env, object_type_name) {}

DeleteObjectsStatement::~DeleteObjectsStatement() {}

// The table is created only if none is attached yet. It is filled by execOneType for each type
// found in the symbol pass.
bool DeleteObjectsStatement::exec() {
  TQLExecEnv* env = getExecEnv();
  OwnTransaction transaction(*env->getDB());
  if (!getResult()) {
    setResult(newID_DResult());
  }
  // The base exec works every type and refreshes all_m_1 inside its own OwnTransaction. On failure
  // the rows are dropped along with the changes.
  if (!ObjectTypesStatement::exec()) {
    transaction.abort();
    getResult()->clear();
    return false;
  }
  if (!transaction.commit()) {
    env->getError().appendError(getCommitFailure());
    return false;
  }
  return true;
}

DeleteObjectsByID_DsStatement::DeleteObjectsByID_DsStatement(
    TQLExecEnv* env, ID_D* id_ds, const std::string& object_type_name)
    : DeleteObjectsStatement(env, object_type_name), m_id_dsWritten(id_ds) {}

DeleteObjectsByID_DsStatement::~DeleteObjectsByID_DsStatement() {}

// BY ID_DS needs a single type that the id_ds belong to, so "all" is rejected before the id_ds are
// checked.
void DeleteObjectsByID_DsStatement::weed(bool& result) {
  if (strcmpNocase(getObjectTypeName(), "all") == 0) {
    getExecEnv()->getError().appendError(
        "Cannot use 'all' as object type in DELETE OBJECTS BY ID_DS statement.\n");
    result = false;
    return;
  }
  m_id_dsWritten->weed(getExecEnv(), result);
}

bool DeleteObjectsByID_DsStatement::symbol(bool& result) {
  if (!ObjectTypesStatement::symbol(result)) {
    return false;
  }
  if (!result) {
    return true;
  }
  // front() is always safe here: weed rejected "all", and a true result means the one named type
  // was found and added to the list.
  const ObjectTypeInfo& object_type = getObjectTypes().front();
  return m_id_dsWritten->symbolExistInType(getExecEnv(), object_type.getObjectTypeName(),
                                           object_type.getObjectTypeId(), result);
}

bool DeleteObjectsByID_DsStatement::exec() {
  // Clearing first keeps a second exec from deleting and listing the same id_ds twice.
  getID_Ds().clear();
  m_id_dsWritten->appendToList(getID_Ds());
  return DeleteObjectsStatement::exec();
}

bool DeleteObjectsByID_DsStatement::execOneType(const ObjectTypeInfo& object_type) {
  OmfDB* db = getExecEnv()->getDB();
  // Stops at the first drop that fails, and a row is added only after its drop succeeds. For id_ds
  // 10, 11 and 12 where 11 fails, the table holds only 10 until exec clears it.
  for (id_d_t id_d : getID_Ds()) {
    if (!db->dropObject(id_d, object_type.getObjectTypeId(), object_type.getObjectTypeName(),
                        object_type.getObjectRangeType())) {
      return false;
    }
    appendID_DRow(getResult(), id_d);
  }
  return true;
}

const char* DeleteObjectsByID_DsStatement::getCommitFailure() const {
  return "DeleteObjectsByID_DsStatement::exec: Could not commit transaction.";
}

DeleteObjectsByMonadsStatement::DeleteObjectsByMonadsStatement(
    TQLExecEnv* env, TQLMonadSetElement* elements, const std::string& object_type_name)
    : DeleteObjectsStatement(env, object_type_name), ByMonads(elements) {}

DeleteObjectsByMonadsStatement::~DeleteObjectsByMonadsStatement() {}

void DeleteObjectsByMonadsStatement::weed(bool& result) {
  ByMonads::weed(getExecEnv(), result);
}

bool DeleteObjectsByMonadsStatement::monads(bool& result) {
  return ByMonads::monads(getExecEnv(), result);
}

bool DeleteObjectsByMonadsStatement::execOneType(const ObjectTypeInfo& object_type) {
  std::list<id_d_t>& id_ds = getID_Ds();
  // Cleared for each type, so that the list holds only what this type's drop returned. With "all",
  // the table lists the types' objects one type after another.
  id_ds.clear();
  if (!getExecEnv()->getDB()->dropObjectsInMonads(getSOM(), object_type.getObjectTypeName(),
                                                  object_type.getObjectTypeId(),
                                                  object_type.getObjectRangeType(), id_ds)) {
    return false;
  }
  for (id_d_t id_d : id_ds) {
    appendID_DRow(getResult(), id_d);
  }
  std::cerr << "Done!" << std::endl;
  return true;
}

const char* DeleteObjectsByMonadsStatement::getCommitFailure() const {
  return "DeleteObjectsByMonadsStatement::exec: Could not commit transaction.";
}
