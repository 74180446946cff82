/*
 * QUIT: the statement loop stops after it.  It checks nothing and makes no
 * result.
 */
#ifndef MONADEX_TQL_TQL_QUIT_STATEMENT_H
#define MONADEX_TQL_TQL_QUIT_STATEMENT_H

#include "monadex/tql/tql_statement.h"

class QuitStatement : public Statement {
public:
  explicit QuitStatement(TQLExecEnv* env) : Statement(env) {}
  bool exec() override;
  eStatementAccess access() const override { return kStatementManages; }
};

#endif
