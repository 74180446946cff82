/*
 * The engine environment.
 */
#include "monadex/tql/monadex_environment.h"

#include <iostream>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/arbor2omfdb.h"
#include "monadex/storage/arboromfdb.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"

const char SOURCE[] = "monadex_environment";

/* The indentation of the result documents. */
static const int32_t kIndentWidth = 3;

// Returns a new backend that the caller owns, with the key as its password; each kind without
// support throws with a message instead.
static OmfDB* makeBackend(eBackendKind kind, const std::string& db, const std::string& key) {
  switch (kind) {
    case kPostgreSQL:
      throw MonadexException(
          "PostgreSQL support not compiled in. Cannot make a PostgreSQL connection.");
    case kMySQL:
      throw MonadexException("MySQL support not compiled in. Cannot make a MySQL connection.");
    case kSQLite2:
      throw MonadexException("SQLite 2.X.X is no longer supported.");
    case kSQLite3:
      return new SQLite3OmfDB(db, key);
    case kArbor:
      return new ArborOmfDB(db, key);
    case kArbor2:
      return new Arbor2OmfDB(db, key);
  }
  // Reached only by a value outside the listed kinds, since every case returns or throws.
  MONADEX_THROW(MonadexException, SOURCE, "Unknown backend");
}

// Hostname and user are ignored. Members are initialized in declaration order, and m_pEE gets raw
// pointers from m_pDB and m_pOut, so both must be declared before it.
MonadexEnv::MonadexEnv(eOutputKind output_kind, eCharset charset,
                       const std::string& /* hostname */, const std::string& /* user */,
                       const std::string& password, const std::string& initial_db,
                       eBackendKind backend_kind)
    : m_pDB(makeBackend(backend_kind, initial_db, password)),
      m_pOut(new OmfOutput(charset, &std::cout, output_kind, kIndentWidth)),
      m_pEE(new TQLExecEnv(m_pDB.get(), m_pOut.get())) {}

/* The writer first, then the backend, then the execution environment.  The
 * last statement goes first, so that nothing it owns outlives the backend. */
MonadexEnv::~MonadexEnv() {
  // The execution environment lets go of its statement while the writer and backend it points to
  // still exist.
  m_pEE->clean();
  // Buffered output reaches std::cout before the writer is destroyed.
  m_pOut->flush();
  m_pOut.reset();
  m_pDB.reset();
  m_pEE.reset();
}

bool MonadexEnv::connectionOk() { return m_pDB->connectionOk(); }

bool MonadexEnv::executeString(const std::string& text, bool& compiler_success,
                               bool print_result, bool report_error) {
  return executeTQLText(m_pEE.get(), text, compiler_success, print_result, report_error,
                        nullptr);
}

// Hands the caller the sheaf of the last statement, or null when there is no statement, no result,
// or a result that is not a sheaf. The statement is told not to delete its result and the result
// not to delete its sheaf, so only the result object itself is freed here.
Sheaf* MonadexEnv::takeOverSheaf() {
  std::unique_ptr<Statement> statement(m_pEE->takeStatement());
  if (!statement) {
    return nullptr;
  }
  std::unique_ptr<TQLResult> result(statement->getResult());
  // Must come before statement.reset(); otherwise the statement's destructor would delete the
  // result that `result` also owns.
  statement->setDeleteResult(false);
  statement.reset();
  if (!result || !result->isSheaf()) {
    return nullptr;
  }
  result->setDeleteSheaf(false);
  return result->getSheaf();
}

std::string MonadexEnv::getEnumConstNameFromValue(int32_t value, const std::string& enum_name,
                                                  bool& db_success) {
  std::string name;
  // A read lock for the lookup; when it is not held the lookup is skipped, db_success is false and
  // the name stays empty.
  StatementLock lock(*m_pDB, kStatementReads);
  db_success = lock.held() && m_pDB->getEnumConstNameFromValue(value, enum_name, name);
  return name;
}
