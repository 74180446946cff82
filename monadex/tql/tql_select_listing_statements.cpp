/*
 * SELECT ENUMERATIONS, SELECT OBJECT TYPES, SELECT OBJECTS AT and SELECT
 * OBJECTS HAVING MONADS IN.
 */
#include "tql_select_listing_statements.h"

#include <list>
#include <memory>

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"

/* A result of one string column, one row per name. */
static TQLResult* nameListResult(const std::string& caption,
                                 const std::list<std::string>& names) {
  // The result stays owned until it is returned, so it is freed if appendHeader or appendRow
  // throws.
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader(caption, kTCString, "");
  for (const std::string& name : names) {
    // One row per name, in list order; an empty list gives a table that has its caption and no
    // rows.
    result->appendRow({name});
  }
  return owned.release();
}

/*
 * SELECT ENUMERATIONS and SELECT OBJECT TYPES
 */

bool SelectEnumerationsStatement::exec() {
  std::list<std::string> names;
  // On a database failure the result is never set.
  if (!getExecEnv()->getDB()->getEnumerations(names)) {
    return false;
  }
  setResult(nameListResult("enum name", names));
  return true;
}

bool SelectObjectTypesStatement::exec() {
  std::list<std::string> names;
  if (!getExecEnv()->getDB()->getObjectTypes(names)) {
    return false;
  }
  setResult(nameListResult("object type", names));
  return true;
}

/*
 * SELECT OBJECTS AT
 */

SelectObjectsAtStatement::SelectObjectsAtStatement(TQLExecEnv* env, monad_m monad,
                                                   std::string* object_type_name)
    : Statement(env),
      m_monad(monad),
      m_objectTypeName(object_type_name),
      m_objectTypeId(NIL) {}

SelectObjectsAtStatement::~SelectObjectsAtStatement() {}

bool SelectObjectsAtStatement::symbol(bool& result) {
  // These are only out-parameters for objectTypeExists; of what it reports, only the id is kept.
  eObjectRangeType range_type = kORTMultipleRange;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  if (!getExecEnv()->getDB()->objectTypeExists(*m_objectTypeName, result, m_objectTypeId,
                                               range_type, uniqueness)) {
    return false;
  }
  // objectTypeExists sets result to false for an unknown name; the pass still returns true,
  // because it ran, while the statement itself is marked invalid.
  if (!result) {
    getExecEnv()->getError().appendError("Object type name '" + *m_objectTypeName +
                                         "' does not exist.\n");
  }
  return true;
}

bool SelectObjectsAtStatement::exec() {
  std::list<id_d_t> id_ds;
  // Returns false before any table is made, so a failure leaves no result.
  if (!getExecEnv()->getDB()->getObjectsStartingAtSm(*m_objectTypeName, m_monad, id_ds)) {
    return false;
  }
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("id_d", kTCID_D, "");
  for (id_d_t id_d : id_ds) {
    // Each id_d is turned into its string form to fill the one column.
    result->appendRow({id_d2string(id_d)});
  }
  setResult(owned.release());
  return true;
}

/*
 * SELECT OBJECTS HAVING MONADS IN
 */

SelectObjectsHavingMonadsInStatement::SelectObjectsHavingMonadsInStatement(
    TQLExecEnv* env, TQLMonadSetElement* literal, const std::string& object_type_name)
    : ObjectTypesStatement(env, object_type_name), m_literal(literal) {}

SelectObjectsHavingMonadsInStatement::~SelectObjectsHavingMonadsInStatement() {}

void SelectObjectsHavingMonadsInStatement::weed(bool& result) {
  m_literal->weed(getExecEnv(), true, result);
}

bool SelectObjectsHavingMonadsInStatement::monads(bool& result) {
  // Turns the weeded literal into the set that every object type is searched in; this pass cannot
  // fail.
  m_literal->fillSetOfMonads(m_monads);
  result = true;
  return true;
}

/* The table is made before the types are visited, so that a failure
 * leaves its captions. */
bool SelectObjectsHavingMonadsInStatement::exec() {
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("object_type_name", kTCString, "");
  result->appendHeader("monad_m", kTCMonad_m, "");
  result->appendHeader("id_d", kTCID_D, "");
  // The result is set before the base exec runs, so that execOneType can append into getResult().
  setResult(owned.release());
  return ObjectTypesStatement::exec();
}

bool SelectObjectsHavingMonadsInStatement::execOneType(const ObjectTypeInfo& object_type) {
  // Every type visited appends its rows to the same table, along with its name, its monad_m and
  // its id_d.
  if (!getExecEnv()->getDB()->getObjectsHavingMonadsInMonadSetBatched(
          object_type.getObjectTypeName(), m_monads, object_type.getObjectRangeType(),
          *getResult())) {
    // On failure the table is cleared and false stops the statement.
    getResult()->clear();
    return false;
  }
  return true;
}
