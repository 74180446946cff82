/*
 * Parsing one TQL statement the way the driver does, into the statement
 * slot of an execution environment, for tests of the grammar and of the
 * checking passes.
 */
#ifndef SUPPORT_TQL_PARSE_H
#define SUPPORT_TQL_PARSE_H

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_scanner.h"
#include "monadex/tql/tql_select_statement.h"

/* The environment is cleaned first; the statement stays in it. */
inline eParseOutcome parseStatement(TQLExecEnv& env, const std::string& text) {
  env.clean();
  env.getError().clearError();
  TQLScanner::handOver(&env, new TQLScanner(text));
  return parseTQL(&env);
}

/* The SELECT statement the last parse left, or null. */
inline SelectStatement* parsedSelect(TQLExecEnv& env) {
  return dynamic_cast<SelectStatement*>(env.getStatement());
}

#endif
