/*
 * A sweep of failure points over one kind of statements: the kind's text
 * run as the program runs it (MonadexEnv::executeString, results printed,
 * errors reported, the text cut into statements by the engine) with one
 * call failing, for every call the kind makes.
 *
 * Every call a fresh process makes is a point.  A process's first run
 * makes calls that no later run makes (a thread's first use of what it
 * keeps, a cache's first fill), and a later run may make calls the first
 * does not; the two runs are compared call by call (by the stack each
 * call comes from).  A point that a later run meets too is run in this
 * process, warmed by a run with nothing failing, at that run's number of
 * the call, so thousands of points cost little; a point that only a first
 * run meets is run in a process forked for it before this one uses the
 * engine, counted from the engine's first call; and a call that only a
 * later run makes is a point of this process as well.  A fresh process is
 * made from one that has not used the engine, so the fresh points are run
 * first.
 *
 * After each point, with nothing failing:
 *   - the process lives, and no exception reached the caller;
 *   - each statement's answer (its error report, or none) says its cause
 *     once, and a statement failed only if a call did;
 *   - the file holds what the statements that answered success stored (a
 *     transaction of the caller's: all of them when its COMMIT answered
 *     true, none otherwise), and passes the library's integrity check;
 *   - no lock is held: another connection may write at once;
 *   - the same environment stores the next statement;
 *   - nothing leaked, but the values of a grammar rule whose action failed
 *     (which the parser cannot tell whether the action took): what the
 *     parse of such a point allocated until the rule failed is not
 *     reported.  This process is checked for leaks every few points and
 *     at the end of a column, a fresh one after its point.
 *
 * The files live in a folder of the sweep's own on a memory file system
 * when there is one: each point starts from a copy of one file, and what
 * each set of statements stores when nothing fails is made once and kept
 * there.
 */
#ifndef FAULT_SWEEP_H
#define FAULT_SWEEP_H

#include <string>
#include <vector>

#include "fault_injection.h"

/* Where a kind's environment starts: opened on the database file before
 * the fault is armed, or made on no file with the fault armed (the kinds
 * that open or make a file, whose points count from the environment's
 * first call). */
enum eKindStart { kStartOnFile, kStartOnNothing };

/* What a kind's statements leave to check: the database file, or a new
 * file the kind makes. */
enum eKindFile { kChecksFile, kChecksNewFile };

struct StatementKind {
  const char* name;
  eKindStart start;
  eKindFile checks;
  /* One after the other, each ending in GO; in each, $FILE stands for the
   * database file, $NEW for a file not made yet and $KEY for the key
   * clause (" WITH KEY '...'" on a keyed file, else nothing).  A kind
   * whose first statement begins a transaction is a transaction of the
   * caller's, ended by its last. */
  std::vector<std::string> statements;
  /* Run after the point, with nothing failing, whatever the kind's
   * statements answered: it must store. */
  std::string next;
  /* Run before next, whatever the kind's statements answered (to open or
   * make the file again when they failed to). */
  std::string again;
};

/* One column of a sweep: what fails. */
struct FaultColumn {
  eFaultKind kind;
  std::string call;
  int error;
  bool onward;

  std::string name() const;
};

/* One point of a column: the n-th call of the column fails, in a fresh
 * process or in this one (warmed). */
struct SweepPoint {
  bool fresh;
  long n;
  /* The site of the call that is to fail. */
  uint64_t site;
};

/* What one point came to. */
struct PointOutcome {
  /* The call made to fail was made. */
  bool met = false;
  /* What did not hold, with what the program said; empty when all held. */
  std::string faults;
};

/* The calls a run of the kind makes with nothing failing, in order. */
struct KindRun {
  std::vector<FaultCall> calls;
};

class FaultSweep {
public:
  FaultSweep(const StatementKind& kind, bool keyed);
  ~FaultSweep();
  FaultSweep(const FaultSweep&) = delete;
  FaultSweep& operator=(const FaultSweep&) = delete;

  /* What kept the sweep from starting, or empty. */
  const std::string& setupFaults() const { return m_setupFaults; }

  /* The names of the system calls the kind makes. */
  std::vector<std::string> systemCallsMade() const;

  /* The column's points; how many calls of it a fresh run makes. */
  std::vector<SweepPoint> pointsOf(const FaultColumn& column, long* freshCalls) const;

  /* A run of the kind with nothing failing in this process, after which
   * its points run here. */
  std::string warmUp();

  PointOutcome runPoint(const FaultColumn& column, const SweepPoint& point);

  /* Whether this process leaked since it last looked (what leaked is
   * reported above). */
  bool leakedHere();

  std::string pointName(const FaultColumn& column, const SweepPoint& point) const;

private:
  const StatementKind& m_kind;
  bool m_keyed;
  std::string m_folder;
  /* The bytes of the file every point starts from. */
  std::string m_start;
  KindRun m_fresh;
  KindRun m_warm;
  std::string m_setupFaults;
  void* m_shared;
  bool m_leakReported;
};

#endif
