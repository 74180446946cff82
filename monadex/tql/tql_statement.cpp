/*
 * The statement base and its default passes.
 */
#include "monadex/tql/tql_statement.h"

#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"

// A new statement owns its result, which setResult supplies later.
Statement::Statement(TQLExecEnv* env) : m_bDeleteResult(true), m_result(nullptr), m_pEE(env) {}

Statement::~Statement() {
  if (m_bDeleteResult) {
    delete m_result;
  }
}

void Statement::weed(bool& valid) { valid = true; }

// Like weed, the symbol, type and monads passes mark the statement valid and succeed unless a
// statement type overrides them.
bool Statement::symbol(bool& valid) {
  valid = true;
  return true;
}

bool Statement::type(bool& valid) {
  valid = true;
  return true;
}

bool Statement::monads(bool& valid) {
  valid = true;
  return true;
}

bool Statement::exec() { return true; }

void Statement::setResult(TQLResult* result) {
  // The pointer comparison keeps a call with the current result from deleting the object it then
  // keeps.
  if (m_bDeleteResult && m_result != result) {
    delete m_result;
  }
  m_result = result;
}

static void deleteStatement(Statement* statement) { delete statement; }

void Statement::handOver(TQLExecEnv* env, Statement* statement) {
  env->setStatement(statement, deleteStatement);
}
