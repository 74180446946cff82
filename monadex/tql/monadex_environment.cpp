/*
 * The engine environment.
 */
#include "monadex/tql/monadex_environment.h"

#include <iostream>

#include "arbor2omfdb.h"
#include "arboromfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"
#include "monadex_exception.h"
#include "sqlite3omfdb.h"

const char SOURCE[] = "monadex_environment";

/* The indentation of the result documents. */
static const int32_t kIndentWidth = 3;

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
  MONADEX_THROW(MonadexException, SOURCE, "Unknown backend");
}

MonadexEnv::MonadexEnv(eOutputKind outputKind, eCharset charset,
                       const std::string& /* hostname */, const std::string& /* user */,
                       const std::string& password, const std::string& initialDB,
                       eBackendKind backendKind)
    : m_pDB(makeBackend(backendKind, initialDB, password)),
      m_pOut(new OmfOutput(charset, &std::cout, outputKind, kIndentWidth)),
      m_pEE(new TQLExecEnv(m_pDB.get(), m_pOut.get())) {}

/* The writer first, then the backend, then the execution environment.  The
 * last statement goes first, so that nothing it owns outlives the backend. */
MonadexEnv::~MonadexEnv() {
  m_pEE->clean();
  m_pOut->flush();
  m_pOut.reset();
  m_pDB.reset();
  m_pEE.reset();
}

bool MonadexEnv::connectionOk() { return m_pDB->connectionOk(); }

bool MonadexEnv::executeString(const std::string& text, bool& bCompilerResult,
                               bool bPrintResult, bool bReportError) {
  return executeTQLText(m_pEE.get(), text, bCompilerResult, bPrintResult, bReportError,
                        nullptr);
}

Sheaf* MonadexEnv::takeOverSheaf() {
  std::unique_ptr<Statement> statement(m_pEE->takeStatement());
  if (!statement) {
    return nullptr;
  }
  std::unique_ptr<TQLResult> result(statement->getResult());
  statement->setDeleteResult(false);
  statement.reset();
  if (!result || !result->isSheaf()) {
    return nullptr;
  }
  result->setDeleteSheaf(false);
  return result->getSheaf();
}

std::string MonadexEnv::getEnumConstNameFromValue(int32_t value, const std::string& enumName,
                                                  bool& bDBResult) {
  std::string name;
  bDBResult = m_pDB->getEnumConstNameFromValue(value, enumName, name);
  return name;
}
