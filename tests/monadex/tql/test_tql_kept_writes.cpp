/*
 * Writing statements that the connection keeps prepared: an object's
 * update and the insert of a new FROM SET string are each one statement,
 * prepared once, reset and bound again at every use.  These tests run such
 * statements across everything that could leave a kept statement stale or
 * holding something: schema changes made here and by another connection
 * (a new type, a new feature, a type dropped and made again with its
 * columns in another order), a statement that fails half-way, and a
 * transaction lost to another connection's lock.  After each step the
 * file, read by a connection of its own, must hold exactly what the
 * answers said.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3conn.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kWordType[] =
    "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word surface : STRING; "
    "gloss : STRING FROM SET;] GO";
const char kThreeWords[] =
    "CREATE OBJECTS WITH OBJECT TYPE [word]"
    " CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [surface := \"s1\";]"
    " CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [surface := \"s2\";]"
    " CREATE OBJECT FROM MONADS = {3} WITH ID_D = 3 [surface := \"s3\";]"
    " GO";

/* A backend that waits only a moment for another connection's lock. */
class BriefWaitDB : public SQLite3OmfDB {
public:
  explicit BriefWaitDB(const std::string& path) : SQLite3OmfDB("omf", "") {
    connection().setBusyTimeout(50);
    EXPECT_TRUE(useDatabase(path, "", false)) << errorMessage();
  }
};

/* The engine on a new file, as the program runs a text. */
struct Engine {
  TempFolder folder;
  std::string path = folder.file("kept.db");
  bool made = SQLite3OmfDB("omf", "").createDatabase(path, kCSUTF8, "");
  BriefWaitDB db{path};
  std::ostringstream stream;
  OmfOutput out{kCSUTF8, &stream, kOKConsole, 3};
  TQLExecEnv env{&db, &out};

  /* Whether the text ran; its error stream in err. */
  bool run(const std::string& text, std::string& err) {
    CapturedStandardStreams streams;
    bool compiler_success = false;
    const bool db_success = executeTQLText(&env, text, compiler_success, false, true, nullptr);
    err = streams.err();
    return db_success && compiler_success;
  }
  bool run(const std::string& text) {
    std::string err;
    const bool ran = run(text, err);
    EXPECT_TRUE(ran) << text << "\n" << err;
    return ran;
  }
};

/* The rows of a query, read from the file by a connection of its own:
 * each row's columns joined by '|', a line each. */
std::string rowsIn(const std::string& path, const std::string& sql, int columns) {
  SQLite3OmfConnection reader(path, "");
  std::string rows;
  EXPECT_TRUE(reader.execSelect(sql)) << reader.getLocalError();
  bool more = reader.hasMoreTuples();
  while (more) {
    for (int column = 0; column < columns; ++column) {
      std::string value;
      EXPECT_TRUE(reader.accessTuple(column, value));
      rows += (column == 0 ? "" : "|") + value;
    }
    rows += "\n";
    EXPECT_TRUE(reader.getNextTuple(more));
  }
  return rows;
}

/* Every word as the file holds it, "id_d|surface|gloss", its gloss read
 * through the set (NULL when the set has no such id_d). */
std::string wordsIn(const std::string& path) {
  return rowsIn(path,
                "SELECT w.object_id_d, w.ftr_surface, coalesce(s.string_value, 'NULL')"
                " FROM word_objects w LEFT JOIN word_ftr_gloss_set s ON s.id_d = w.ftr_gloss"
                " ORDER BY 1",
                3);
}

/* The strings of the gloss set, in the order of their id_ds. */
std::string glossSet(const std::string& path) {
  return rowsIn(path, "SELECT string_value FROM word_ftr_gloss_set ORDER BY id_d", 1);
}

std::string update(int id_d, const std::string& surface, const std::string& gloss) {
  return "UPDATE OBJECTS BY ID_DS = " + std::to_string(id_d) + " [word surface := \"" +
         surface + "\"; gloss := \"" + gloss + "\";] GO";
}

/* The word type and three words, the first updated once: its statements
 * are kept from then on. */
class KeptWrites : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(engine.made);
    ASSERT_TRUE(engine.run(kWordType) && engine.run(kThreeWords) &&
                engine.run(update(1, "a", "x")));
    ASSERT_EQ(wordsIn(engine.path), "1|a|x\n2|s2|\n3|s3|\n");
  }

  Engine engine;
};

}  // namespace

/* The same two kept statements (the update of surface and gloss, the
 * insert of a gloss) run after each schema change, the last ones made by
 * another connection, which this one learns only when a statement starts;
 * a type made again with its columns in another order takes the values in
 * the right columns. */
TEST_F(KeptWrites, AKeptUpdateFollowsEverySchemaChange) {
  struct Step {
    const char* change;
    int id_d;
    const char* surface;
    const char* gloss;
    const char* words;
  };
  const Step steps[] = {
      {"CREATE OBJECT TYPE [phrase kind : INTEGER;] GO", 2, "b", "y", "1|a|x\n2|b|y\n3|s3|\n"},
      {"UPDATE OBJECT TYPE [word ADD lemma : INTEGER;] GO", 3, "c", "x",
       "1|a|x\n2|b|y\n3|c|x\n"},
      {"DROP OBJECT TYPE [word] GO CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word"
       " gloss : STRING FROM SET; n : INTEGER; surface : STRING;] GO",
       0, "", "", ""},
      {kThreeWords, 1, "d", "z", "1|d|z\n2|s2|\n3|s3|\n"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(engine.run(step.change)) << step.change;
    if (step.id_d != 0) {
      ASSERT_TRUE(engine.run(update(step.id_d, step.surface, step.gloss)));
      EXPECT_EQ(wordsIn(engine.path), step.words) << step.change;
    }
  }
  EXPECT_EQ(glossSet(engine.path), "\nz\n");

  /* Another connection changes the schema: a new column of the words,
   * then the set's table made again with its ids moved on. */
  {
    SQLite3OmfConnection other(engine.path, "");
    ASSERT_TRUE(other.execCommand("ALTER TABLE word_objects ADD COLUMN ftr_extra INTEGER"));
    ASSERT_TRUE(other.execCommand(
        "CREATE TABLE moved AS SELECT id_d + 10 AS id_d, string_value FROM word_ftr_gloss_set;"
        "UPDATE word_objects SET ftr_gloss = ftr_gloss + 10;"
        "DROP TABLE word_ftr_gloss_set;"
        "CREATE TABLE word_ftr_gloss_set (id_d INTEGER PRIMARY KEY, string_value TEXT);"
        "INSERT INTO word_ftr_gloss_set SELECT * FROM moved; DROP TABLE moved;"))
        << other.getLocalError();
  }
  ASSERT_TRUE(engine.run(update(2, "e", "w")));
  EXPECT_EQ(wordsIn(engine.path), "1|d|z\n2|e|w\n3|s3|\n");
  ASSERT_TRUE(engine.run(update(3, "f", "z")));
  EXPECT_EQ(wordsIn(engine.path), "1|d|z\n2|e|w\n3|f|z\n");
}

/* A kept update that fails half-way (a trigger of another connection's
 * refuses it after its gloss went into the set) takes back all it wrote,
 * the gloss too, alone and inside a transaction of the caller's, which
 * goes on; the same statements then store again. */
TEST_F(KeptWrites, AKeptUpdateThatFailsTakesBackAllItWrote) {
  {
    SQLite3OmfConnection other(engine.path, "");
    ASSERT_TRUE(other.execCommand("CREATE TRIGGER refuse BEFORE UPDATE ON word_objects"
                                  " WHEN NEW.ftr_surface = 'bad'"
                                  " BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END"));
  }
  std::string err;
  EXPECT_FALSE(engine.run(update(2, "bad", "lone"), err));
  EXPECT_NE(err.find("refused by a trigger"), std::string::npos) << err;
  ASSERT_TRUE(engine.run(update(3, "c", "three")));

  ASSERT_TRUE(engine.run("BEGIN TRANSACTION GO"));
  ASSERT_TRUE(engine.run(update(1, "d", "four")));
  EXPECT_FALSE(engine.run(update(2, "bad", "held"), err));
  EXPECT_NE(err.find("refused by a trigger"), std::string::npos) << err;
  ASSERT_TRUE(engine.run(update(2, "e", "five")));
  ASSERT_TRUE(engine.run("COMMIT TRANSACTION GO"));
  EXPECT_EQ(wordsIn(engine.path), "1|d|four\n2|e|five\n3|c|three\n");
  EXPECT_EQ(glossSet(engine.path), "\nx\nthree\nfour\nfive\n");

  /* The glosses the failed statements took back are new again. */
  ASSERT_TRUE(engine.run(update(1, "g", "lone")));
  ASSERT_TRUE(engine.run(update(2, "h", "held")));
  EXPECT_EQ(wordsIn(engine.path), "1|g|lone\n2|h|held\n3|c|three\n");
  EXPECT_EQ(glossSet(engine.path), "\nx\nthree\nfour\nfive\nlone\nheld\n");
}

/* A caller's transaction lost to another connection's lock leaves its
 * kept statements reset: nothing of it is stored, and once it has been
 * ended the same statements store again, alone and in a new
 * transaction. */
TEST_F(KeptWrites, KeptUpdatesStoreAgainAfterALostTransaction) {
  const std::string before = wordsIn(engine.path);
  const std::string set_before = glossSet(engine.path);

  SQLite3OmfConnection other(engine.path, "");
  ASSERT_TRUE(engine.run("BEGIN TRANSACTION GO"));
  ASSERT_TRUE(other.execCommand("BEGIN IMMEDIATE"));
  std::string err;
  EXPECT_FALSE(engine.run(update(2, "b", "lost"), err));
  EXPECT_NE(err.find("database is locked"), std::string::npos) << err;
  ASSERT_TRUE(other.execCommand("COMMIT"));
  EXPECT_FALSE(engine.run(update(3, "c", "lost too"), err));
  EXPECT_NE(err.find("the transaction was rolled back"), std::string::npos) << err;
  /* Ended; what its COMMIT answers is not the point here. */
  engine.run("COMMIT TRANSACTION GO", err);
  EXPECT_EQ(wordsIn(engine.path), before);
  EXPECT_EQ(glossSet(engine.path), set_before);

  ASSERT_TRUE(engine.run(update(2, "b", "lost")));
  ASSERT_TRUE(engine.run("BEGIN TRANSACTION GO"));
  ASSERT_TRUE(engine.run(update(3, "c", "lost too")));
  ASSERT_TRUE(engine.run("COMMIT TRANSACTION GO"));
  EXPECT_EQ(wordsIn(engine.path), "1|a|x\n2|b|lost\n3|c|lost too\n");
  EXPECT_EQ(glossSet(engine.path), set_before + "lost\nlost too\n");
}
