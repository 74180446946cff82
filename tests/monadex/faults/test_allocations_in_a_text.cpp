/*
 * Allocations that fail as a text is run the way the program runs it,
 * results printed.
 *
 * The n-th allocation of the program from the run's start fails (in a statement,
 * while the text is cut into statements, while a statement's answer is
 * written), for every n until the run meets no n-th allocation, in a
 * caller's transaction of one update; after each:
 *   - no std::bad_alloc reaches the caller;
 *   - an update said to have failed is not stored, and one stored was not
 *     said to have failed, once the environment has ended (which commits
 *     a transaction still open, as the connection's end does);
 *   - a transaction left open, holding its lock, was said to be open, and
 *     one whose text stopped short (its COMMIT not run) was rolled back;
 *   - a run that answered success stored all of its text.
 * (What a failed grammar rule had not handed on is not freed, by design;
 * the runs are not counted for leaks.)
 *
 * The library finding no memory for the handle of a file that USE opens
 * says so.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <new>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "support_caught_streams.h"
#include "support_database_snapshot.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"
#include "support_uncounted_leaks.h"

namespace {

const char kSetup[] = "CREATE OBJECT TYPE [word gloss : STRING;] GO "
                      "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := 'a';] GO";

const char kText[] =
    "BEGIN TRANSACTION GO UPDATE OBJECTS BY ID_DS = 1 [word gloss := 'one';] GO "
    "COMMIT TRANSACTION GO";

/* A report that the update failed quotes it: nothing else the program
 * writes does. */
const char kUpdateSaidToFail[] = "UPDATE OBJECTS BY ID_DS = 1";

std::string glossOf(const std::string& path) {
  SQLite3OmfConnection reader(path, "");
  const std::vector<std::string> glosses =
      firstColumn(reader, "SELECT ftr_gloss FROM word_objects");
  return glosses.empty() ? "" : glosses[0];
}

bool lockHeld(const std::string& path) {
  SQLite3OmfConnection other(path, "");
  other.setBusyTimeout(0);
  return !(other.execCommand("BEGIN IMMEDIATE") && other.execCommand("ROLLBACK"));
}

struct RunAnswer {
  bool success = false;
  bool threw = false;
  bool fired = false;
  std::string err;
};

/* Runs the text on the file with the n-th allocation failing; the
 * environment ends before the file is read. */
RunAnswer runWithFailure(const std::string& path, long n, bool& held) {
  std::unique_ptr<EngineOnDatabase> engine(new EngineOnDatabase(kOKConsole, path));
  const std::string text = kText;
  RunAnswer run;
  {
    CaughtStreams streams;
    streams.catchThem();
    bool compiled = false;
    UNCOUNTED_LEAKS_BEGIN();
    armFault(kFaultAllocation, n);
    try {
      run.success = engine->env().executeString(text, compiled, true, true) && compiled;
    } catch (const std::bad_alloc&) {
      run.threw = true;
    }
    run.fired = disarmFault();
    UNCOUNTED_LEAKS_END();
    streams.release();
    run.err = streams.text();
  }
  held = lockHeld(path);
  engine.reset();
  return run;
}

TEST(FailingAllocations, InATextLeaveEveryAnswerTrueOfWhatIsStored) {
  TempFolder folder;
  const std::string original = folder.file("original.db");
  {
    EngineOnDatabase maker(kOKConsole, "omf");
    const TQLRun made = maker.run(
        "CREATE DATABASE '" + original + "' GO USE DATABASE '" + original + "' GO " + kSetup,
        false, true);
    ASSERT_TRUE(made.db_success && made.compiler_success) << made.err;
  }
  const std::string bytes = readWholeFile(original);
  const std::string path = folder.file("run.db");
  long n = 1;
  for (bool fired = true; fired && !HasFailure(); ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    writeWholeFile(path, bytes);
    bool held = false;
    const RunAnswer run = runWithFailure(path, n, held);
    fired = run.fired;
    SCOPED_TRACE("said:\n" + run.err);
    EXPECT_FALSE(run.threw) << "std::bad_alloc reached the caller";
    EXPECT_TRUE(run.fired || run.success) << "the run failed with nothing failing";
    if (held) {
      EXPECT_NE(run.err.find("is still open"), std::string::npos)
          << "a transaction holds its lock unsaid";
    }
    /* Its COMMIT among what was not run, the transaction is rolled back
     * rather than left holding its lock for the environment's life. */
    if (run.err.find("not run") != std::string::npos) {
      EXPECT_FALSE(held) << "a text stopped short left its transaction open";
    }
    const bool stored = glossOf(path) == "one";
    const bool said_to_fail = run.err.find(kUpdateSaidToFail) != std::string::npos;
    EXPECT_FALSE(stored && said_to_fail) << "an update said to have failed is stored";
    EXPECT_TRUE(stored || said_to_fail || run.err.find("not run") != std::string::npos)
        << "an update was dropped unsaid";
    EXPECT_TRUE(!run.success || stored) << "a run that answered success stored nothing";
  }
  std::printf("%ld allocations failed in turn\n", n - 2);
}

/* USE of a file whose open finds no memory for the library's handle says
 * that, beside the sentence that the file may not exist; the next USE
 * opens it. */
TEST(FailingAllocations, AUseWhoseOpenFindsNoMemorySaysSo) {
  EngineOnNewDatabase made(kOKConsole);
  EngineOnDatabase engine(kOKConsole, "omf");
  const std::string use = "USE DATABASE '" + made.path() + "' GO";
  sqlite3_initialize();
  const sqlite3_int64 soft_limit = sqlite3_soft_heap_limit64(-1);
  sqlite3_hard_heap_limit64(1);
  const TQLRun refused = engine.run(use, false, true);
  sqlite3_hard_heap_limit64(0);
  sqlite3_soft_heap_limit64(soft_limit);
  EXPECT_FALSE(refused.db_success);
  EXPECT_NE(refused.err.find("out of memory"), std::string::npos) << refused.err;
  const TQLRun used = engine.run(use, false, true);
  EXPECT_TRUE(used.db_success && used.compiler_success) << used.err;
}

}  // namespace
