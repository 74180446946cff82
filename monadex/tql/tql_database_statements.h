/*
 * The statements of transactions: BEGIN, COMMIT and ABORT TRANSACTION.
 *
 * Each takes its step on the backend and reports whether the step
 * succeeded in a one-row table; a refused step (a second BEGIN, a COMMIT
 * without a transaction) is no failure of the statement.
 */
#ifndef MONADEX_TQL_TQL_DATABASE_STATEMENTS_H
#define MONADEX_TQL_TQL_DATABASE_STATEMENTS_H

#include "monadex/tql/tql_statement.h"

class OmfDB;

/* One transaction step and the caption of the table that reports it. */
class TransactionStatement : public Statement {
public:
  bool exec() override;

protected:
  TransactionStatement(TQLExecEnv* env, bool (OmfDB::*step)(), const char* caption)
      : Statement(env), m_step(step), m_caption(caption) {}

private:
  bool (OmfDB::*m_step)();
  const char* m_caption;
};

class BeginTransactionStatement : public TransactionStatement {
public:
  explicit BeginTransactionStatement(TQLExecEnv* env);
};

class CommitTransactionStatement : public TransactionStatement {
public:
  explicit CommitTransactionStatement(TQLExecEnv* env);
};

class AbortTransactionStatement : public TransactionStatement {
public:
  explicit AbortTransactionStatement(TQLExecEnv* env);
};

#endif
