/*
 * The transaction statements.
 */
#include "tql_database_statements.h"

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"

bool TransactionStatement::exec() {
  const bool stepped = (getExecEnv()->getDB()->*m_step)();
  TQLResult* result = new TQLResult();
  result->appendHeader(m_caption, kTCBool, "");
  result->startNewRow();
  result->append(bool2TrueFalse(stepped));
  setResult(result);
  return true;
}

BeginTransactionStatement::BeginTransactionStatement(TQLExecEnv* env)
    : TransactionStatement(env, &OmfDB::beginTransaction, "transaction_started") {}

CommitTransactionStatement::CommitTransactionStatement(TQLExecEnv* env)
    : TransactionStatement(env, &OmfDB::commitTransaction, "transaction_committed") {}

AbortTransactionStatement::AbortTransactionStatement(TQLExecEnv* env)
    : TransactionStatement(env, &OmfDB::abortTransaction, "transaction_aborted") {}
