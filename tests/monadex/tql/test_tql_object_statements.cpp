/*
 * What the object statements store, read back from the file: values
 * assigned and stored defaults for every feature type, the id_d sequence
 * after an id_d was written, the value written last for a feature assigned
 * twice, the count CREATE OBJECTS reports when its write fails inside its
 * own transaction and inside the user's, and the empty table of a failed
 * delete.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"
#include "support_database_snapshot.h"
#include "support_tql_run.h"

namespace {

/* The rows of one table as the snapshot shows them. */
std::string rowsOf(const std::string& path, const std::string& table) {
  const std::string snapshot = databaseSnapshot(path);
  const std::string head = "\n" + table + ":\n";
  const size_t start = snapshot.find(head);
  if (start == std::string::npos) {
    return "no table " + table;
  }
  std::string rows;
  size_t line = start + head.size();
  while (line < snapshot.size() && snapshot.compare(line, 2, "  ") == 0) {
    const size_t end = snapshot.find('\n', line);
    rows += snapshot.substr(line + 2, end - line - 2) + "\n";
    line = end + 1;
  }
  return rows;
}

/* The one cell of the last statement's result. */
std::string lastResultCell(EngineOnNewDatabase& engine) {
  const Statement* statement = engine.env().getExecEnv()->getStatement();
  if (statement == nullptr || statement->getResult() == nullptr) {
    return "no result";
  }
  TableIterator row = statement->getResult()->iterator();
  return row.hasNext() ? row.next().getColumn(1) : "no row";
}

void runOk(EngineOnNewDatabase& engine, const std::string& text) {
  const TQLRun run = engine.run(text, false, false);
  ASSERT_TRUE(run.db_success && run.compiler_success)
      << text << "\n"
      << engine.env().getExecEnv()->getError().getError() << engine.db().errorMessage();
}

const char kWordType[] =
    "CREATE OBJECT TYPE [word surface : STRING FROM SET; gloss : ASCII; n : INTEGER DEFAULT 7;"
    " place : SET OF MONADS DEFAULT {2-3}; parts : LIST OF INTEGER; who : ID_D;"
    " refs : LIST OF ID_D;] GO ";

}  // namespace

/* Columns: id_d, first and last monad, monads, then the features from the
 * one declared last (refs, who, parts, place and its first monad, n, gloss,
 * and surface as the id of its string). */
TEST(ObjectStatements, StoreAssignedValuesAndStoredDefaults) {
  EngineOnNewDatabase engine(kOKConsole);
  runOk(engine, kWordType);
  runOk(engine, "CREATE OBJECT FROM MONADS = {1-2, 4} [word] GO");
  runOk(engine,
        "CREATE OBJECT FROM MONADS = {5} WITH ID_D = 500 [word surface := \"it's\";"
        " gloss := \"a b\"; n := -3; place := {9, 11-12}; parts := (1, 2, 3); who := 1;"
        " refs := (1);] GO");
  runOk(engine,
        "CREATE OBJECT FROM MONADS = {6} [word surface := \"it's\"; n := 1; n := 2;] GO");
  runOk(engine, "CREATE OBJECTS WITH OBJECT TYPE [word]"
                " CREATE OBJECT FROM MONADS = {7-8} [surface := \"casa\"; parts := (4);]"
                " CREATE OBJECT FROM MONADS = {9, 11} WITH ID_D = 9 [] GO");
  const std::string rows = rowsOf(engine.path(), "word_objects");
  EXPECT_EQ(rows, "|1|1|4|'1z1y2'|''|0|''|'2z1'|2|7|''|1\n"
                  "|500|5|5|'5'|' 1 '|1|' 1 2 3 '|'9y2z1'|9|-3|'a b'|2\n"
                  "|501|6|6|'6'|''|0|''|'2z1'|2|2|''|2\n"
                  "|502|7|8|'7z1'|''|0|' 4 '|'2z1'|2|7|''|3\n"
                  "|9|9|11|'9y2'|''|0|''|'2z1'|2|7|''|1\n")
      << databaseSnapshot(engine.path());
  EXPECT_EQ(rowsOf(engine.path(), "word_ftr_surface_set"), "|1|''\n|2|'it''s'\n|3|'casa'\n");

  /* The value written last counts, in updates too. */
  runOk(engine, "UPDATE OBJECTS BY ID_DS = 9 [word n := 5; surface := \"casa\"; n := 6;] GO");
  EXPECT_NE(
      rowsOf(engine.path(), "word_objects").find("|9|9|11|'9y2'|''|0|''|'2z1'|2|6|''|3\n"),
      std::string::npos);

  /* A written id_d keeps the sequence above it. */
  runOk(engine, "CREATE OBJECT FROM MONADS = {20} [word] GO");
  EXPECT_EQ(lastResultCell(engine), "503");
}

TEST(ObjectStatements, CreateObjectsReportsTheCountOfItsTransaction) {
  EngineOnNewDatabase engine(kOKConsole);
  runOk(engine, "CREATE OBJECT TYPE [phrase] GO");
  const char kClash[] = "CREATE OBJECTS WITH OBJECT TYPE [phrase]"
                        " CREATE OBJECT FROM MONADS = {1} WITH ID_D = 60 []"
                        " CREATE OBJECT FROM MONADS = {2} WITH ID_D = 61 []"
                        " CREATE OBJECT FROM MONADS = {3} WITH ID_D = 60 [] GO";

  EXPECT_FALSE(engine.run(kClash, false, false).db_success);
  EXPECT_EQ(lastResultCell(engine), "0");
  EXPECT_EQ(rowsOf(engine.path(), "phrase_objects"), "");

  /* In the user's transaction the failed statement is rolled back alone:
   * it counts nothing, and the commit stores the rest. */
  runOk(engine, "BEGIN TRANSACTION GO");
  EXPECT_FALSE(engine.run(kClash, false, false).db_success);
  EXPECT_EQ(lastResultCell(engine), "0");
  runOk(engine, "CREATE OBJECT FROM MONADS = {7} WITH ID_D = 70 [phrase] GO");
  runOk(engine, "COMMIT TRANSACTION GO");
  EXPECT_EQ(rowsOf(engine.path(), "phrase_objects"), "|70|7|7|'7'\n");
}

/* A delete that fails is rolled back, and its table lists no object. */
TEST(ObjectStatements, AFailedDeleteListsNoObject) {
  EngineOnNewDatabase engine(kOKConsole);
  runOk(engine, "CREATE OBJECT TYPE [word] GO CREATE OBJECTS WITH OBJECT TYPE [word]"
                " CREATE OBJECT FROM MONADS = {1} [] CREATE OBJECT FROM MONADS = {2} [] GO");
  runOnFile(engine.path(),
            "CREATE TRIGGER hook BEFORE DELETE ON word_objects WHEN OLD.first_monad = 2 "
            "BEGIN SELECT RAISE(ABORT, 'hook'); END");
  runOk(engine, "USE '" + engine.path() + "' GO");

  EXPECT_FALSE(
      engine.run("DELETE OBJECTS BY ID_DS = 1, 2 [word] GO", false, false).db_success);
  EXPECT_EQ(lastResultCell(engine), "no row");
  EXPECT_EQ(rowsOf(engine.path(), "word_objects"), "|1|1|1|'1'\n|2|2|2|'2'\n");
}
