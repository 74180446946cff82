/*
 * The monad-set statements.
 */
#include "tql_monad_set_statements.h"

#include <list>
#include <memory>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"

// The source name carried by the exceptions thrown here.
static const char SOURCE[] = "tql_monads_statements";

// These headers come after any columns appended before them, and the rows from appendRanges must
// have the same cells in the same order.
void appendMonadSetHeaders(TQLResult* result) {
  result->appendHeader("mse_first", kTCMonad_m, "");
  result->appendHeader("mse_last", kTCMonad_m, "");
}

/* One row per range, after the cells given. */
static void appendRanges(TQLResult* result, const std::list<std::string>& before,
                         const SetOfMonads& monads) {
  // Each range gives its own row: a copy of the leading cells, then its first and last monad. The
  // set {1-3, 7} with leading cell "s" gives the rows s,1,3 and s,7,7.
  SOMConstIterator it = monads.constIterator();
  while (it.hasNext()) {
    const MonadSetElement& range = it.next();
    std::list<std::string> row = before;
    row.push_back(long2string(range.first()));
    row.push_back(long2string(range.last()));
    result->appendRow(row);
  }
}

bool symbolMonadSetIsNew(TQLExecEnv* env, const std::string& monad_set_name, bool& result) {
  bool exists = false;
  SetOfMonads unused;
  // The stored set is read into a local that is thrown away; only its existence matters here.
  if (!env->getDB()->monadSetExists(monad_set_name, exists, unused)) {
    env->getError().appendError("DB error checking existence of monad set with name '" +
                                monad_set_name + "'.\n");
    return false;
  }
  // A name that is already taken sets the flag false but returns true; false is kept for a failed
  // lookup.
  result = !exists;
  if (exists) {
    env->getError().appendError("monad set with name '" + monad_set_name +
                                "' exists already.\nCannot create.\n");
  }
  return true;
}

/*
 * MonadSetStatement
 */

MonadSetStatement::MonadSetStatement(TQLExecEnv* env, std::string* monad_set_name,
                                     bool must_exist)
    : Statement(env), m_monadSetName(monad_set_name), m_mustExist(must_exist) {}

MonadSetStatement::~MonadSetStatement() {}

bool MonadSetStatement::symbolMonadSetExists(const std::string& name, bool& result,
                                             SetOfMonads& monads) {
  TQLExecEnv* env = getExecEnv();
  bool exists = false;
  // The set is read into monads, and the same path serves both the statement's own set and
  // UPDATE's other set.
  if (!env->getDB()->monadSetExists(name, exists, monads)) {
    env->getError().appendError("DB error checking existence of monad set with name '" + name +
                                "'.\n");
    return false;
  }
  result = exists;
  if (!exists) {
    env->getError().appendError("monad set with name '" + name + "' does not exist.\n");
  }
  return true;
}

bool MonadSetStatement::symbol(bool& result) {
  result = true;
  // Without must-exist the flag stays true and the database is not touched.
  if (!m_mustExist) {
    return true;
  }
  return symbolMonadSetExists(getMonadSetName(), result, m_storedSet);
}

/*
 * CREATE and UPDATE MONAD SET
 */

CreateOrUpdateMonadSetStatement::CreateOrUpdateMonadSetStatement(TQLExecEnv* env,
                                                                 std::string* monad_set_name,
                                                                 TQLMonadSetElement* elements,
                                                                 std::string* other_name,
                                                                 bool must_exist)
    : MonadSetStatement(env, monad_set_name, must_exist),
      m_otherMonadSetName(other_name),
      m_elements(elements) {}

CreateOrUpdateMonadSetStatement::~CreateOrUpdateMonadSetStatement() {}

void CreateOrUpdateMonadSetStatement::checkOneOperand() const {
  // The constructors pass null for one of the two, so this throws only when both were given.
  if (m_elements && m_otherMonadSetName) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "We cannot have both an other monad set name and an other monad set");
  }
}

void CreateOrUpdateMonadSetStatement::weed(bool& result) {
  result = true;
  if (m_elements) {
    // Only a literal is weeded; a set named by another name is checked in symbol.
    m_elements->weed(getExecEnv(), true, result);
  }
}

bool CreateOrUpdateMonadSetStatement::monads(bool& result) {
  // A literal builds the new set here. For another set's name, m_newSet was already filled by
  // UpdateMonadSetStatement::symbol.
  if (m_elements) {
    checkOneOperand();
    m_elements->fillSetOfMonads(m_newSet);
  }
  result = true;
  return true;
}

CreateMonadSetStatement::CreateMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name,
                                                 TQLMonadSetElement* elements)
    : CreateOrUpdateMonadSetStatement(env, monad_set_name, elements, nullptr, false) {}

CreateMonadSetStatement::~CreateMonadSetStatement() {}

bool CreateMonadSetStatement::symbol(bool& result) {
  // Replaces the must-exist check completely: the name must not be taken yet.
  return symbolMonadSetIsNew(getExecEnv(), getMonadSetName(), result);
}

bool CreateMonadSetStatement::exec() {
  // Stores the set that monads() built from the literal.
  if (!getExecEnv()->getDB()->createMonadSet(getMonadSetName(), getNewSet())) {
    getExecEnv()->getError().appendError("DB error creating monad set with name '" +
                                         getMonadSetName() + "'\n");
    return false;
  }
  return true;
}

UpdateMonadSetStatement::UpdateMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name,
                                                 int32_t operation, std::string* other_name)
    : CreateOrUpdateMonadSetStatement(env, monad_set_name, nullptr, other_name, true),
      m_operation(operation) {}

UpdateMonadSetStatement::UpdateMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name,
                                                 int32_t operation,
                                                 TQLMonadSetElement* elements)
    : CreateOrUpdateMonadSetStatement(env, monad_set_name, elements, nullptr, true),
      m_operation(operation) {}

UpdateMonadSetStatement::~UpdateMonadSetStatement() {}

bool UpdateMonadSetStatement::symbol(bool& result) {
  if (!MonadSetStatement::symbol(result)) {
    return false;
  }
  // A missing target stops here before the other name is looked up, so only one message is
  // written.
  if (!result || !hasOtherMonadSetName()) {
    return true;
  }
  checkOneOperand();
  // The other set's contents go straight into the new set, which exec then combines with the
  // stored one.
  return symbolMonadSetExists(getOtherMonadSetName(), result, getNewSet());
}

bool UpdateMonadSetStatement::exec() {
  // Works on a copy of the stored set. With stored {1-5} and new {4-8}: union gives {1-8},
  // intersect {4-5}, difference {1-3}, replace {4-8}.
  SetOfMonads combined = getStoredSet();
  switch (m_operation) {
    case kSOUnion:
      combined.unionWith(getNewSet());
      break;
    case kSOIntersect:
      combined = SetOfMonads::intersect(combined, getNewSet());
      break;
    case kSODifference:
      combined.difference(getNewSet());
      break;
    case kSOReplace:
      combined = getNewSet();
      break;
    case kSONone:
      MONADEX_THROW(MonadexException, SOURCE, "KSONone found");
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown kind");
  }

  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  // The drop and the re-create both run inside this transaction, and commit is reached only when
  // both succeed.
  OwnTransaction transaction(*db);
  if (!db->dropMonadSet(getMonadSetName())) {
    env->getError().appendError("Could not drop monad set with name '" + getMonadSetName() +
                                "'\n");
    return false;
  }
  if (!db->createMonadSet(getMonadSetName(), combined)) {
    env->getError().appendError("Could not recreate monad set with name '" +
                                getMonadSetName() + "'\n");
    return false;
  }
  if (!transaction.commit()) {
    env->getError().appendError(
        "UpdateMonadSetStatement::exec: Could not commit transaction.");
    return false;
  }
  return true;
}

/*
 * DROP MONAD SET
 */

DropMonadSetStatement::DropMonadSetStatement(TQLExecEnv* env, std::string* monad_set_name)
    : MonadSetStatement(env, monad_set_name, true) {}

DropMonadSetStatement::~DropMonadSetStatement() {}

bool DropMonadSetStatement::exec() {
  return getExecEnv()->getDB()->dropMonadSet(getMonadSetName());
}

/*
 * GET MONAD SETS and SELECT MONAD SETS
 */

GetMonadSetsStatement::GetMonadSetsStatement(TQLExecEnv* env,
                                             ParserListNode<std::string>* names, bool all)
    : Statement(env), m_names(names), m_all(all) {}

GetMonadSetsStatement::~GetMonadSetsStatement() {}

bool GetMonadSetsStatement::symbol(bool& result) {
  TQLExecEnv* env = getExecEnv();
  OmfDB* db = env->getDB();
  std::list<std::string> names;
  // With ALL every stored name is listed; otherwise the names written in the statement.
  if (m_all) {
    if (!db->selectMonadSets(names)) {
      env->getError().appendError("Could not get monad set names.\n");
      return false;
    }
  } else {
    names = StringList(m_names.get()).values();
  }

  result = true;
  for (const std::string& name : names) {
    bool exists = false;
    SetOfMonads monads;
    // Each set is read here in symbol, so exec builds the table without touching the database. The
    // first missing name returns true with the flag false and stops the loop.
    if (!db->monadSetExists(name, exists, monads)) {
      env->getError().appendError("DB error getting monad set with name '" + name + "'.\n");
      return false;
    }
    if (!exists) {
      env->getError().appendError("monad set with name '" + name + "' does not exist.\n");
      result = false;
      return true;
    }
    // The two vectors are parallel: a name and its set share one index.
    m_namesToReport.push_back(name);
    m_sets.push_back(monads);
  }
  return true;
}

bool GetMonadSetsStatement::exec() {
  // The table is held by the unique_ptr until setResult takes it.
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("monad_set_name", kTCString, "");
  appendMonadSetHeaders(result);
  for (size_t i = 0; i < m_namesToReport.size(); ++i) {
    // The set's name is the leading cell of each of its range rows.
    appendRanges(result, {m_namesToReport[i]}, m_sets[i]);
  }
  setResult(owned.release());
  return true;
}

bool SelectMonadSetsStatement::exec() {
  std::list<std::string> names;
  if (!getExecEnv()->getDB()->selectMonadSets(names)) {
    getExecEnv()->getError().appendError("Could not get monad set names.\n");
    return false;
  }
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("monad_set_name", kTCString, "");
  for (const std::string& name : names) {
    // One single-cell row per stored set name.
    result->appendRow({name});
  }
  setResult(owned.release());
  return true;
}

/*
 * MONAD SET CALCULATION
 */

MonadSetCalculationStatement::MonadSetCalculationStatement(TQLExecEnv* env,
                                                           MonadSetChainElement* steps)
    : Statement(env), m_steps(steps) {}

MonadSetCalculationStatement::~MonadSetCalculationStatement() {}

void MonadSetCalculationStatement::weed(bool& result) {
  result = true;
  // Weeds the whole chain, from the head.
  m_steps->weed(getExecEnv(), result);
}

bool MonadSetCalculationStatement::exec() {
  SetOfMonads monads;
  // The chain throws MonadexException when an operand is missing or an operator is none or
  // unknown.
  m_steps->exec(monads);
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  appendMonadSetHeaders(result);
  // No leading cells, so each row is just first and last.
  appendRanges(result, {}, monads);
  setResult(owned.release());
  return true;
}

/*
 * SELECT MIN_M and SELECT MAX_M
 */

bool SelectMinMaxMStatement::exec() {
  monad_m monad = 0;
  // Calls the member function chosen by the subclass; a failure returns false with no message
  // added.
  if (!(getExecEnv()->getDB()->*m_getter)(monad)) {
    return false;
  }
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader(m_caption, kTCMonad_m, "");
  result->appendRow({long2string(monad)});
  setResult(owned.release());
  return true;
}

// Smallest monad in use, under the caption min_m.
SelectMinMStatement::SelectMinMStatement(TQLExecEnv* env)
    : SelectMinMaxMStatement(env, &OmfDB::getMin_m, "min_m") {}

// Largest monad in use, under the caption max_m.
SelectMaxMStatement::SelectMaxMStatement(TQLExecEnv* env)
    : SelectMinMaxMStatement(env, &OmfDB::getMax_m, "max_m") {}

/*
 * GET MONADS FROM OBJECTS
 */

GetMonadsStatement::GetMonadsStatement(TQLExecEnv* env, ID_D* id_ds,
                                       std::string* object_type_name)
    : ObjectTypeStatement(env, object_type_name), m_id_ds(id_ds) {}

GetMonadsStatement::~GetMonadsStatement() {}

// Only the object type is checked here; the id_ds are not looked up.
bool GetMonadsStatement::symbol(bool& result) { return symbolObjectTypeExists(result); }

bool GetMonadsStatement::exec() {
  SetOfMonads id_ds;
  // Each id_d becomes one single-monad element of a set.
  m_id_ds->addToSetOfMonads(id_ds);
  std::unique_ptr<TQLResult> owned(new TQLResult());
  TQLResult* result = owned.get();
  result->appendHeader("object_id_d", kTCID_D, "");
  appendMonadSetHeaders(result);
  // The table is passed to setResult first, and getMonadsFromID_Ds then appends its rows through
  // the same pointer; that call's outcome is the statement's outcome.
  setResult(owned.release());
  return getExecEnv()->getDB()->getMonadsFromID_Ds(id_ds, getObjectTypeName(),
                                                   getObjectRangeType(), *result);
}

/*
 * INSERT MONADS and DELETE MONADS
 */

MonadsStatement::MonadsStatement(TQLExecEnv* env, TQLMonadSetElement* elements)
    : Statement(env), m_elements(elements) {}

MonadsStatement::~MonadsStatement() {}

void MonadsStatement::weed(bool& result) {
  getExecEnv()->getError().appendError("Not implemented yet.\n");
  result = false;
}

bool MonadsStatement::symbol(bool& result) {
  getExecEnv()->getError().appendError("Not implemented yet.\n");
  result = false;
  return false;
}

bool MonadsStatement::exec() {
  getExecEnv()->getError().appendError("Not implemented yet.\n");
  return false;
}
