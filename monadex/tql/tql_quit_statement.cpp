/*
 * QUIT.
 */
#include "tql_quit_statement.h"

#include "monadex/query/tql_execution_environment.h"

// Only raises the quit flag, so QUIT itself never fails.
bool QuitStatement::exec() {
  getExecEnv()->setQuit(true);
  return true;
}
