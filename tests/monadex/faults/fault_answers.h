/*
 * What the program said to a text of statements, read as a user of its
 * console reads it: the result each statement printed (a table, a sheaf)
 * or the error report that names it, in the order they came.  A statement
 * neither named by a report nor followed by another's answer, with no
 * report left over that names no statement, was not said to fail: the
 * user takes it to have run.
 *
 * The fault sweep (fault_sweep.h) catches its points' answers
 * (support_caught_streams.h) and reads them here: which statements
 * answered success, and whether each report says its cause once.
 */
#ifndef FAULT_ANSWERS_H
#define FAULT_ANSWERS_H

#include <string>
#include <vector>

#include "support_caught_streams.h"

struct FaultColumn;

/* How many times part stands in text. */
size_t occurrences(const std::string& text, const std::string& part);

struct StatementAnswer {
  bool failed = false;
  /* The error report that names it. */
  std::string report;
  /* The first row of the table it printed (a transaction statement's
   * "true" or "false"). */
  std::string row;
  /* It ran, but its answer was cut short: its row may be missing. */
  bool answerCut = false;
};

class Answers {
public:
  Answers(const std::string& said, const std::vector<std::string>& statements);

  /* Which statements stored what they did, bit i for statement i: those
   * that answered success, or in a transaction of the caller's those
   * that did when its COMMIT answered true and none otherwise. */
  unsigned storedMask() const;
  /* A transaction was begun and its end said that it failed, or the
   * program said one is still open. */
  bool transactionLeftToAbort() const;
  /* The indexes of WITH INDEX features that the program said it left
   * out while their statement stored the rest. */
  const std::vector<std::string>& indexesLeftOut() const { return m_indexesLeftOut; }
  bool anyFailed() const;
  /* For each failed statement: no cause said, or a cause said twice. */
  std::string faultsOfCauses(const FaultColumn* column, bool fired) const;

private:
  bool isTransaction() const;
  bool began() const;
  bool answeredTrue(size_t i) const;
  void stoppedAt(size_t i);

  std::vector<std::string> m_statements;
  std::vector<StatementAnswer> m_answers;
  /* Reports said that name no statement. */
  std::string m_unnamed;
  std::vector<std::string> m_indexesLeftOut;
  /* How many times a COMMIT that stored its writes said it could not let
   * go of the lock. */
  int m_locksKept = 0;
  /* The text stopped short after a statement that ran. */
  bool m_stoppedAfterRunning = false;
  /* What the program said became of a transaction of the caller's left
   * open by a text stopped short, or by a statement's failure. */
  bool m_transactionRolledBack = false;
  bool m_transactionStillOpen = false;
};

#endif
