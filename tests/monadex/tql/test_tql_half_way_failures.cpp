/*
 * A schema, monad-set or object statement changes the database all or
 * nothing.  Each case makes the statement's last step fail with a hook put
 * into the file beside the engine (an index or table whose name the step
 * needs, a trigger that refuses the step's row, a table the step reads
 * moved away): the
 * statement fails and the file is exactly as it was.  Without the hook the
 * same statement succeeds and changes the file.  The engine opens the file
 * again after each hook (USE), so that it reads the changed schema.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/query/tql_execution_environment.h"
#include "support_database_snapshot.h"
#include "support_tql_run.h"

namespace {

struct HalfWay {
  const char* name;   /* the statement, and the step that fails */
  const char* setup;  /* TQL run first */
  const char* hook;   /* SQL that makes the last step fail */
  const char* unhook; /* SQL that takes the hook away */
  const char* statement;
};

const char kThreeWords[] =
    "CREATE OBJECT TYPE [word surface : STRING FROM SET;] GO CREATE OBJECT TYPE [phrase] GO "
    "CREATE OBJECTS WITH OBJECT TYPE [word] CREATE OBJECT FROM MONADS = {1} [surface := \"a\";] "
    "CREATE OBJECT FROM MONADS = {2} [] CREATE OBJECT FROM MONADS = {3-5} [] GO "
    "CREATE OBJECT FROM MONADS = {1-5} [phrase] GO";

const HalfWay kCases[] = {
    {"CreateObjectType_StandardIndex", "",
     "CREATE TABLE clash (x INT); CREATE INDEX wordo_fm_i ON clash (x)", "DROP TABLE clash",
     "CREATE OBJECT TYPE [Word surface : STRING FROM SET; lemma : INTEGER WITH INDEX; "
     "place : SET OF MONADS;]"},
    {"UpdateObjectType_LastFeaturesRow",
     "CREATE OBJECT TYPE [word lemma : INTEGER; gloss : STRING FROM SET;] GO",
     "CREATE TRIGGER hook BEFORE INSERT ON features WHEN NEW.feature_name = 'ftr_z' "
     "BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook",
     "UPDATE OBJECT TYPE [word ADD a : STRING FROM SET DEFAULT \"x\"; REMOVE lemma; "
     "REMOVE gloss; ADD place : SET OF MONADS; ADD z : INTEGER;]"},
    {"DropObjectType_TheTypesRow",
     "CREATE OBJECT TYPE [word gloss : STRING FROM SET; lemma : INTEGER WITH INDEX;] GO",
     "CREATE TRIGGER hook BEFORE DELETE ON object_types BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook", "DROP OBJECT TYPE [word]"},
    {"CreateSegment_ItsRange", "",
     "CREATE TRIGGER hook BEFORE INSERT ON monad_sets_monads "
     "BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook", "CREATE SEGMENT chapter RANGE = 1-100"},
    {"CreateEnumeration_LastConstant", "",
     "CREATE TRIGGER hook BEFORE INSERT ON enumeration_constants "
     "WHEN NEW.enum_value_name = 'c' BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook", "CREATE ENUMERATION pos = { a, DEFAULT b = 5, c }"},
    {"UpdateEnumeration_TheNewDefault", "CREATE ENUM pos = { a, b, c } GO",
     "CREATE TRIGGER hook BEFORE UPDATE ON enumeration_constants "
     "WHEN NEW.enum_value_name = 'd' BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook",
     "UPDATE ENUMERATION pos = { REMOVE a, UPDATE b = 20, DEFAULT d = 4 }"},
    {"UpdateMonadSet_TheNewSet", "CREATE MONAD SET verse WITH MONADS = { 1-5, 9 } GO",
     "CREATE TRIGGER hook BEFORE INSERT ON monad_sets_monads "
     "BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook", "UPDATE MONAD SET verse UNION { 7 }"},
    {"CreateIndexes_ReadingTheMonads",
     "CREATE OBJECT TYPE [word] GO CREATE OBJECT TYPE [phrase] GO "
     "DROP INDEXES ON OBJECT TYPES [ALL] GO",
     "ALTER TABLE max_m RENAME TO away", "ALTER TABLE away RENAME TO max_m",
     "CREATE INDEXES ON OBJECT TYPES [ALL]"},
    {"DropIndexes_ReadingTheMonads",
     "CREATE OBJECT TYPE [word] GO CREATE OBJECT TYPE [phrase] GO",
     "ALTER TABLE max_m RENAME TO away", "ALTER TABLE away RENAME TO max_m",
     "DROP INDEXES ON OBJECT TYPES [all]"},
    /* Objects: the string-set entries and the monad bookkeeping go with
     * the objects. */
    {"CreateObject_TheObjectsRow",
     "CREATE OBJECT TYPE [word surface : STRING FROM SET;] GO "
     "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 10 [word surface := \"old\";] GO",
     "CREATE TRIGGER hook BEFORE INSERT ON word_objects BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook",
     "CREATE OBJECT FROM MONADS = {5-7} WITH ID_D = 5 [word surface := \"new\";]"},
    {"CreateObjects_TheLastObject", "CREATE OBJECT TYPE [word surface : STRING FROM SET;] GO",
     "CREATE TRIGGER hook BEFORE INSERT ON word_objects WHEN NEW.first_monad = 9 "
     "BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook",
     "CREATE OBJECTS WITH OBJECT TYPE [word] "
     "CREATE OBJECT FROM MONADS = {1-3} [surface := \"a\";] "
     "CREATE OBJECT FROM MONADS = {4, 8} [surface := \"b\";] "
     "CREATE OBJECT FROM MONADS = {9} [surface := \"c\";]"},
    {"CreateObjects_TheMonadBookkeeping",
     "CREATE OBJECT TYPE [word surface : STRING FROM SET;] GO",
     "CREATE TRIGGER hook BEFORE UPDATE ON max_m BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook",
     "CREATE OBJECTS WITH OBJECT TYPE [word] "
     "CREATE OBJECT FROM MONADS = {1-3} [surface := \"a\";] "
     "CREATE OBJECT FROM MONADS = {40} WITH ID_D = 70 [surface := \"b\";]"},
    {"DeleteObjectsByID_Ds_TheLastObject", kThreeWords,
     "CREATE TRIGGER hook BEFORE DELETE ON word_objects WHEN OLD.object_id_d = 3 "
     "BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook", "DELETE OBJECTS BY ID_DS = 1, 2, 3 [word]"},
    {"DeleteObjectsByMonads_TheLastType", kThreeWords,
     "CREATE TRIGGER hook BEFORE DELETE ON phrase_objects "
     "BEGIN SELECT RAISE(ABORT, 'hook'); END",
     "DROP TRIGGER hook", "DELETE OBJECTS BY MONADS = {1-9} [all]"},
};

class HalfWayFailures : public ::testing::TestWithParam<HalfWay> {};

void hook(EngineOnNewDatabase& engine, const std::string& sql) {
  runOnFile(engine.path(), sql);
  const TQLRun use = engine.run("USE '" + engine.path() + "' GO", false, false);
  ASSERT_TRUE(use.db_success && use.compiler_success);
}

}  // namespace

TEST_P(HalfWayFailures, LeaveTheDatabaseAsItWas) {
  const HalfWay& c = GetParam();
  EngineOnNewDatabase engine(kOKConsole);
  const TQLRun setup = engine.run(c.setup, false, false);
  ASSERT_TRUE(setup.db_success && setup.compiler_success) << setup.err;

  hook(engine, c.hook);
  const std::string before = databaseSnapshot(engine.path());
  const TQLRun failed = engine.run(std::string(c.statement) + " GO", false, false);
  EXPECT_FALSE(failed.db_success);
  EXPECT_TRUE(failed.compiler_success);
  EXPECT_EQ(engine.env().getExecEnv()->getError().getError().rfind(
                "Executing failed with database error\n", 0),
            0u);
  EXPECT_EQ(databaseSnapshot(engine.path()), before);

  hook(engine, c.unhook);
  const std::string unhooked = databaseSnapshot(engine.path());
  const TQLRun done = engine.run(std::string(c.statement) + " GO", false, false);
  EXPECT_TRUE(done.db_success && done.compiler_success)
      << engine.env().getExecEnv()->getError().getError();
  EXPECT_NE(databaseSnapshot(engine.path()), unhooked);
}

namespace {

/* Statements that succeed around the failing one in a caller's
 * transaction; each takes an id from the sequence the failing statements
 * take theirs from, so an id the failed one kept would show. */
const char kBeforeIt[] = "CREATE ENUMERATION marker_before = { m1 } GO";
const char kAfterIt[] = "CREATE ENUMERATION marker_after = { m2 } GO";

/* Runs text, which must succeed with the transaction statement's answer
 * "true". */
void runTransactionStatement(EngineOnDatabase& engine, const std::string& text) {
  const TQLRun run = engine.run(text, false, true);
  ASSERT_TRUE(run.db_success && run.compiler_success) << text << "\n" << run.err;
  ASSERT_EQ(engine.resultRows(), std::vector<std::string>{"true"}) << text;
}

/* The file after BEGIN, the statements (which must succeed) and COMMIT,
 * on a new database given the setup and the hook. */
std::string committed(const char* setup, const char* sql,
                      const std::vector<std::string>& statements) {
  EngineOnNewDatabase engine(kOKConsole);
  EXPECT_TRUE(engine.run(setup, false, false).db_success);
  hook(engine, sql);
  runTransactionStatement(engine, "BEGIN TRANSACTION GO");
  for (const std::string& statement : statements) {
    const TQLRun run = engine.run(statement, false, true);
    EXPECT_TRUE(run.db_success && run.compiler_success) << statement << "\n" << run.err;
  }
  runTransactionStatement(engine, "COMMIT TRANSACTION GO");
  return databaseSnapshot(engine.path());
}

}  // namespace

/* Inside a transaction of the caller's, between two statements that
 * succeed: the failed statement fails alone, the transaction goes on, and
 * its commit stores exactly what it stores without the failed statement. */
TEST_P(HalfWayFailures, InACallersTransactionLeaveNothingOfThemselves) {
  const HalfWay& c = GetParam();
  const std::string expected = committed(c.setup, c.hook, {kBeforeIt, kAfterIt});
  EngineOnNewDatabase engine(kOKConsole);
  const TQLRun setup = engine.run(c.setup, false, false);
  ASSERT_TRUE(setup.db_success && setup.compiler_success) << setup.err;
  hook(engine, c.hook);

  runTransactionStatement(engine, "BEGIN TRANSACTION GO");
  const TQLRun before = engine.run(kBeforeIt, false, true);
  EXPECT_TRUE(before.db_success) << before.err;
  const TQLRun failed = engine.run(std::string(c.statement) + " GO", false, true);
  EXPECT_FALSE(failed.db_success);
  EXPECT_TRUE(failed.compiler_success);
  EXPECT_EQ(failed.err.find("rolled back"), std::string::npos)
      << "the transaction goes on:\n" << failed.err;
  const TQLRun after = engine.run(kAfterIt, false, true);
  EXPECT_TRUE(after.db_success) << after.err;
  runTransactionStatement(engine, "COMMIT TRANSACTION GO");
  EXPECT_EQ(databaseSnapshot(engine.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(SchemaStatements, HalfWayFailures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HalfWay>& param) {
                           return std::string(param.param.name);
                         });

/* Creating the schema in a file: the file is left with what it had. */
TEST(HalfWayFailures, CreatingTheSchemaOfADatabase) {
  for (const char* statement : {"CREATE DATABASE", "INITIALIZE DATABASE"}) {
    EngineOnNewDatabase engine(kOKConsole);
    const std::string path = engine.folder() + "/other.db";
    runOnFile(path, "CREATE TABLE monad_sets_monads (x INT)");
    const std::string before = databaseSnapshot(path);
    const std::string text = std::string(statement) + " '" + path + "' GO";
    const TQLRun failed = engine.run(text, false, false);
    EXPECT_FALSE(failed.db_success) << statement;
    EXPECT_EQ(databaseSnapshot(path), before) << statement;

    runOnFile(path, "DROP TABLE monad_sets_monads");
    const TQLRun done = engine.run(text, false, false);
    EXPECT_TRUE(done.db_success && done.compiler_success) << statement;
    EXPECT_NE(databaseSnapshot(path).find("table object_types"), std::string::npos);
  }
}

/* What a failed statement put into the engine's caches goes with its
 * writes: in the same transaction the type it failed to make is made
 * again, with other features, and an object of it is made. */
TEST(HalfWayFailures, InACallersTransactionTheCachesForgetTheFailedStatement) {
  const char kHook[] =
      "CREATE TRIGGER hook BEFORE INSERT ON features WHEN NEW.feature_name = 'ftr_z' "
      "BEGIN SELECT RAISE(ABORT, 'hook'); END";
  const std::vector<std::string> kSucceeding = {
      "CREATE OBJECT TYPE [phrase y : INTEGER;] GO",
      "CREATE OBJECT FROM MONADS = {1-2} [phrase y := 3;] GO"};
  const std::string expected = committed("", kHook, kSucceeding);

  EngineOnNewDatabase engine(kOKConsole);
  hook(engine, kHook);
  runTransactionStatement(engine, "BEGIN TRANSACTION GO");
  const TQLRun failed =
      engine.run("CREATE OBJECT TYPE [phrase x : STRING; z : INTEGER;] GO", false, true);
  EXPECT_FALSE(failed.db_success);
  for (const std::string& statement : kSucceeding) {
    const TQLRun run = engine.run(statement, false, true);
    EXPECT_TRUE(run.db_success && run.compiler_success) << statement << "\n" << run.err;
  }
  runTransactionStatement(engine, "COMMIT TRANSACTION GO");
  EXPECT_EQ(databaseSnapshot(engine.path()), expected);
}
