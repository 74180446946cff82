/*
 * The database, transaction and index statements.
 */
#include "tql_database_statements.h"

#include <memory>
#include <string>

#include "monadex/foundation/charset.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"

/*
 * CREATE, INITIALIZE, USE, DROP and VACUUM DATABASE
 */

DatabaseStatement::DatabaseStatement(TQLExecEnv* env, std::string* database_name)
    : Statement(env), m_databaseName(database_name) {}

DatabaseStatement::~DatabaseStatement() {}

// The backend judges the name; an invalid one sets result false with a message, and the method
// still returns true.
bool DatabaseStatement::symbol(bool& result) {
  getExecEnv()->getDB()->isValidDatabaseName(*m_databaseName, result);
  if (!result) {
    getExecEnv()->getError().appendError("The database name is not a valid database name.\n");
  }
  return true;
}

WithKeyDatabaseStatement::WithKeyDatabaseStatement(TQLExecEnv* env, std::string* database_name,
                                                   std::string* key)
    : DatabaseStatement(env, database_name), m_key(key) {}

WithKeyDatabaseStatement::~WithKeyDatabaseStatement() {}

CreateDatabaseStatement::CreateDatabaseStatement(TQLExecEnv* env, std::string* database_name,
                                                 std::string* key, std::string* encoding)
    : WithKeyDatabaseStatement(env, database_name, key), m_encoding(encoding) {}

CreateDatabaseStatement::~CreateDatabaseStatement() {}

// Without an encoding the backend's default charset is used. A named encoding must be known and
// usable with this backend; otherwise an error is appended and the statement fails.
bool CreateDatabaseStatement::exec() {
  OmfDB* db = getExecEnv()->getDB();
  eCharset charset = db->getDefaultCharset();
  if (!m_encoding->empty()) {
    if (!string2Charset(*m_encoding, charset)) {
      getExecEnv()->getError().appendError("The encoding name '" + *m_encoding +
                                           "' is unknown.\n");
      return false;
    }
    if (!db->canUseCharset(charset)) {
      getExecEnv()->getError().appendError("The encoding name '" + *m_encoding +
                                           "' cannot be used with this backend.\n");
      return false;
    }
  }
  // The key comes from the WithKeyDatabaseStatement base.
  return db->createDatabase(getDatabaseName(), charset, getKey());
}

bool InitializeDatabaseStatement::exec() {
  return getExecEnv()->getDB()->initializeDatabase(getDatabaseName(), getKey());
}

bool UseStatement::exec() {
  return getExecEnv()->getDB()->useDatabaseNoCreate(getDatabaseName(), getKey());
}

bool DropDatabaseStatement::exec() {
  return getExecEnv()->getDB()->dropDatabase(getDatabaseName());
}

// The flag is passed on to the backend's vacuum.
VacuumDatabaseStatement::VacuumDatabaseStatement(TQLExecEnv* env, bool analyze)
    : Statement(env), m_analyze(analyze) {}

bool VacuumDatabaseStatement::exec() { return getExecEnv()->getDB()->vacuum(m_analyze); }

/*
 * Transactions
 */

/* Both answers are made before the step: once a transaction has begun or
 * ended, a failed allocation must not answer as if it had not. */
static TQLResult* newStepResult(const std::string& caption, bool stepped) {
  // A single boolean column holding one row.
  std::unique_ptr<TQLResult> result(new TQLResult());
  result->appendHeader(caption, kTCBool, "");
  result->startNewRow();
  result->append(bool2TrueFalse(stepped));
  return result.release();
}

/* A step asked out of turn (BEGIN inside a transaction, COMMIT or ABORT
 * outside one) is refused in the table alone; one asked in turn and
 * refused met a failure of the database, whose cause the driver says. */
bool TransactionStatement::exec() {
  std::unique_ptr<TQLResult> stepped(newStepResult(m_caption, true));
  std::unique_ptr<TQLResult> refused(newStepResult(m_caption, false));
  OmfDB* db = getExecEnv()->getDB();
  // BEGIN is in turn when no transaction runs, COMMIT and ABORT when one does. Inside a
  // transaction: for BEGIN, true != true gives false (out of turn); for COMMIT, true != false
  // gives true.
  const bool in_turn = db->transactionInProgress() != (m_step == &OmfDB::beginTransaction);
  // Calls the step that the subclass bound.
  if ((db->*m_step)()) {
    setResult(stepped.release());
  } else {
    setResult(refused.release());
    // Only a refusal in turn is marked; the method still returns true so that the table is shown.
    m_refused = in_turn;
  }
  return true;
}

// Each subclass binds its step and its result caption.
BeginTransactionStatement::BeginTransactionStatement(TQLExecEnv* env)
    : TransactionStatement(env, &OmfDB::beginTransaction, "transaction_started") {}

CommitTransactionStatement::CommitTransactionStatement(TQLExecEnv* env)
    : TransactionStatement(env, &OmfDB::commitTransaction, "transaction_committed") {}

AbortTransactionStatement::AbortTransactionStatement(TQLExecEnv* env)
    : TransactionStatement(env, &OmfDB::abortTransaction, "transaction_aborted") {}

/*
 * CREATE and DROP INDEXES
 */

bool CreateIndexesStatement::execOneType(const ObjectTypeInfo& object_type) {
  // Indexes are built for one object type at a time, by name.
  return getExecEnv()->getDB()->createIndicesOnObjectType(object_type.getObjectTypeName());
}

bool DropIndexesStatement::execOneType(const ObjectTypeInfo& object_type) {
  return getExecEnv()->getDB()->dropIndicesOnObjectType(object_type.getObjectTypeName());
}
