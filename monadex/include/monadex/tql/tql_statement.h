/*
 * Statement: the base of every TQL statement.
 *
 * The parser builds a statement object from the text; the driver hands it
 * to the execution environment and runs its five passes in order: weed,
 * symbol, type and monads check it, exec runs it.  A checking pass reports
 * a user's error by setting its validity flag false (with a message in the
 * environment's error text) and a database failure by returning false.  A
 * statement that yields something leaves a TQLResult, which it owns and
 * deletes unless told otherwise.  The defaults accept and do nothing.
 *
 * A statement says what it does with the database (access): the driver
 * holds for it, from its first pass that may read to its end, what that
 * asks for (StatementLock, omfdb.h).  By default a statement may write.
 */
#ifndef MONADEX_TQL_TQL_STATEMENT_H
#define MONADEX_TQL_TQL_STATEMENT_H

#include <memory>

#include "monadex/foundation/kept_blocks.h"
#include "monadex/omfdb/omf_types.h"

class TQLExecEnv;
class TQLResult;

class Statement : public KeptBlock {
public:
  explicit Statement(TQLExecEnv* env);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  /* Deletes the result while the statement still owns it. */
  virtual ~Statement();

  virtual void weed(bool& valid);
  virtual bool symbol(bool& valid);
  virtual bool type(bool& valid);
  virtual bool monads(bool& valid);
  virtual bool exec();
  virtual eStatementAccess access() const { return kStatementWrites; }
  /* Whether the statement ran and answered, in its result, that the
   * database refused the step it asked for: the driver then says the
   * database's cause as it says a failed statement's. */
  virtual bool refusedByTheDatabase() const { return false; }

  TQLResult* getResult() const { return m_result; }
  /* Whether the statement deletes its result with itself. */
  void setDeleteResult(bool delete_result) { m_bDeleteResult = delete_result; }

  /* Gives the statement to the environment, which deletes whatever it held
   * before and this one in turn. */
  static void handOver(TQLExecEnv* env, Statement* statement);

protected:
  /* Takes the result; one made before is deleted. */
  void setResult(TQLResult* result);
  TQLExecEnv* getExecEnv() const { return m_pEE; }

private:
  bool m_bDeleteResult;
  TQLResult* m_result;
  TQLExecEnv* m_pEE; /* not owned */
};

#endif
