/*
 * A C++ allocation that fails anywhere in a statement fails that statement
 * alone.  Each case runs one statement with its first, second, third ...
 * allocation failing, until a run meets no failure:
 *
 * - the parse of every kind of statement either ends or throws
 *   std::bad_alloc without touching a freed value (the program runs under
 *   AddressSanitizer), and the same text parses whole right after, freeing
 *   all it built (LeakSanitizer).  What the rule whose action failed had
 *   not handed on yet is lost, by design, and not counted as a leak;
 * - a statement on a database (plain and keyed) that builds long SQL
 *   either answers success and stores all it says, or fails saying the
 *   engine ran out of memory, and the file holds exactly what it held
 *   before; the run after the last failure stores the statement whole.
 *   (What a statement that threw held through plain pointers is not
 *   freed; such runs are not counted for leaks.)
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_scanner.h"
#include "support_database_snapshot.h"
#include "support_failing_new.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"
#include "support_uncounted_leaks.h"

namespace {

/* One statement of each kind the grammar knows, with its larger pieces. */
const char* const kParsed[] = {
    "CREATE DATABASE 'x' WITH KEY 'k' USING ENCODING 'utf-8' GO",
    "USE DATABASE x WITH KEY 'k' GO",
    "BEGIN TRANSACTION GO",
    "CREATE OBJECT TYPE IF NOT EXISTS WITH SINGLE RANGE OBJECTS HAVING UNIQUE FIRST AND LAST "
    "MONADS [word surface : STRING(20) FROM SET WITH INDEX DEFAULT \"x\"; lemma : LIST OF psp; "
    "n : INTEGER DEFAULT -3; s : SINGLE MONAD SET OF MONADS DEFAULT {1, 3-4, 7-}; "
    "a : ASCII(3) DEFAULT (1, 2); c : INTEGER DEFAULT (); i : ID_D WITH INDEX DEFAULT NIL;] GO",
    "UPDATE OBJECT TYPE [word ADD x : INTEGER DEFAULT 4; REMOVE y; z : LIST OF e;] GO",
    "CREATE ENUMERATION e = {a, DEFAULT b = 5, c = -1} GO",
    "UPDATE ENUM e = {ADD d = 3, UPDATE DEFAULT b = 4, REMOVE a} GO",
    "CREATE OBJECT FROM MONADS = {1-3, 7} WITH ID_D = 5 [word surface := \"x\"; n := 2; "
    "lemma := (a, b);] GO",
    "CREATE OBJECTS WITH OBJECT TYPE [word] CREATE OBJECT FROM MONADS = {1} [surface := \"a\";] "
    "CREATE OBJECT FROM MONADS = {2-3} WITH ID_D = 4 [] GO",
    "CREATE OBJECT FROM ID_DS = 500, 501 [phrase] GO",
    "UPDATE OBJECTS BY ID_DS = 1, 2 [word surface := \"b\"; n := 3;] GO",
    "UPDATE OBJECTS BY MONADS = {1-4} [word surface := \"c\";] GO",
    "DELETE OBJECTS BY ID_DS = 1 [word] GO",
    "GET FEATURES surface, n FROM OBJECTS WITH ID_DS = 1, 2 [word] GO",
    "MONAD SET CALCULATION {1-3} UNION {5} DIFFERENCE {2} INTERSECT {1-} GO",
    "SELECT ALL OBJECTS IN {1-100} WHERE [phrase AS p [word surface = \"a\" OR n > 2 "
    "GET surface] .. [word NOTEXIST [word lemma HAS a]]] GO",
    "SELECT FOCUS OBJECTS WHERE [word FOCUS surface ~ \"^a\" AND NOT (n IN (1, 2))]"
    "![word] GO",
    "QUIT GO",
};

}  // namespace

TEST(FailingAllocations, EveryAllocationOfAParseFailingInTurnLeavesTheParserWhole) {
  TQLExecEnv env(nullptr, nullptr);
  for (const char* statement : kParsed) {
    SCOPED_TRACE(statement);
    if (parseOnly(env, statement) != kParseSuccess) {
      ADD_FAILURE() << env.getError().getError();
      continue;
    }
    bool threw = false;
    const long failures = failing_new::everyAllocationFailing(
        [&] {
          threw = false;
          UNCOUNTED_LEAKS_BEGIN();
          try {
            parseOnly(env, statement);
          } catch (const std::bad_alloc&) {
            threw = true;
          }
          UNCOUNTED_LEAKS_END();
        },
        [&](long n) {
          failing_new::disarm();
          EXPECT_EQ(parseOnly(env, statement), kParseSuccess)
              << "after allocation " << n << (threw ? " threw" : " was taken");
        });
    EXPECT_GT(failures, 0);
  }
  env.clean();
}

namespace {

struct BuiltSQL {
  const char* name;
  std::string statement;
};

const std::string kLong(473, 'g');

/* Statements whose SQL is built long, as text, before it runs. */
const BuiltSQL kBuilt[] = {
    {"UpdateObject", "UPDATE OBJECTS BY ID_DS = 1 [word gloss := \"" + kLong + "\";] GO"},
    {"CreateObject",
     "CREATE OBJECT FROM MONADS = {7-9} WITH ID_D = 50 [word gloss := \"" + kLong +
         "\"; n := 7;] GO"},
    {"CreateObjectType",
     "CREATE OBJECT TYPE WITH MULTIPLE RANGE OBJECTS [phrase_of_a_rather_long_name "
     "first_feature_of_a_long_name : STRING DEFAULT \"" +
         kLong + "\"; second_feature_of_a_long_name : INTEGER DEFAULT 3; "
                 "third_feature_of_a_long_name : SET OF MONADS;] GO"},
    {"AddFeature", "UPDATE OBJECT TYPE [word ADD lemma_of_a_long_name : STRING DEFAULT \"" +
                       kLong + "\";] GO"},
    {"RemoveFeature", "UPDATE OBJECT TYPE [word REMOVE n;] GO"},
};

const char kSetup[] =
    "CREATE OBJECT TYPE WITH SINGLE RANGE OBJECTS [word gloss : STRING; n : INTEGER; "
    "place : SET OF MONADS;] GO "
    "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"a\";] GO "
    "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [word gloss := \"b\";] GO";

const char kOutOfMemory[] = "out of memory";

}  // namespace

class FailingAllocationsWhileSQLIsBuilt
    : public ::testing::TestWithParam<std::tuple<BuiltSQL, const char*>> {};

TEST_P(FailingAllocationsWhileSQLIsBuilt, FailTheStatementAndStoreNothing) {
  const BuiltSQL& built = std::get<0>(GetParam());
  const std::string key = std::get<1>(GetParam());
  TempFolder folder;
  const std::string path = folder.file("t.db");
  const std::string pristine = folder.file("pristine.db");
  {
    SQLite3OmfDB creator("omf", "");
    ASSERT_TRUE(creator.createDatabase(pristine, kCSUTF8, key)) << creator.errorMessage();
    EngineOnDatabase engine(kOKConsole, pristine, key);
    ASSERT_TRUE(engine.run(kSetup, false, false).db_success);
  }
  writeWholeFile(path, readWholeFile(pristine));
  const std::string before = databaseSnapshot(path, key);
  std::string after;
  {
    EngineOnDatabase engine(kOKConsole, path, key);
    const TQLRun run = engine.run(built.statement, false, true);
    ASSERT_TRUE(run.db_success && run.compiler_success) << run.err;
    after = databaseSnapshot(path, key);
    ASSERT_NE(after, before);
  }
  writeWholeFile(path, readWholeFile(pristine));

  std::unique_ptr<EngineOnDatabase> engine(new EngineOnDatabase(kOKConsole, path, key));
  /* Only the statement's own allocations fail: what it says is read from
   * the engine, not from a stream. */
  bool done = false;
  std::string said;
  auto run = [&] {
    bool compiled = false;
    UNCOUNTED_LEAKS_BEGIN();
    const bool stored = engine->env().executeString(built.statement, compiled, false, false);
    UNCOUNTED_LEAKS_END();
    done = stored && compiled;
  };
  auto saying = [&] {
    return engine->db().getLocalError() +
           engine->env().getExecEnv()->getError().getError();
  };
  const long failures = failing_new::everyAllocationFailing(run, [&](long n) {
    said = saying();
    const std::string now = databaseSnapshot(path, key);
    if (done) {
      /* A failure the statement could go on from: all of it stored. */
      ASSERT_EQ(now, after) << "allocation " << n;
      engine.reset();
      writeWholeFile(path, readWholeFile(pristine));
      engine.reset(new EngineOnDatabase(kOKConsole, path, key));
      return;
    }
    ASSERT_EQ(now, before) << "allocation " << n << "\n" << said;
    ASSERT_NE(said.find(kOutOfMemory), std::string::npos) << "allocation " << n << "\n"
                                                           << said;
  });
  EXPECT_TRUE(done) << saying();
  EXPECT_EQ(databaseSnapshot(path, key), after);
  EXPECT_GT(failures, 0);
  std::cout << built.name << (key.empty() ? " plain" : " keyed") << ": " << failures
            << " allocations failed in turn\n";
}

INSTANTIATE_TEST_SUITE_P(
    Statements, FailingAllocationsWhileSQLIsBuilt,
    ::testing::Combine(::testing::ValuesIn(kBuilt), ::testing::Values("", "k3y-7by")),
    [](const ::testing::TestParamInfo<std::tuple<BuiltSQL, const char*>>& test) {
      return std::string(std::get<0>(test.param).name) +
             (std::string(std::get<1>(test.param)).empty() ? "_Plain" : "_Keyed");
    });
