/*
 * Tests of the TQL driver and the Monadex environment around it. ScriptedStatement stands in for a
 * parsed statement, so that runPasses, the status printing and the error banner can be driven with
 * chosen verdicts without any parsing. Driver puts such a statement into an environment on a
 * database with no file. ImpatientDriver pairs an environment on a real file with a second raw
 * SQLite connection, so a test can take locks through hold and then read what run wrote to the
 * standard error stream.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/page_codec.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"
#include "support_exception.h"
#include "support_sheaves.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

/* A statement whose passes answer as told: which pass fails, and whether
 * by a database failure or by the user's error. */
class ScriptedStatement : public Statement {
public:
  // kNone fails nothing, kDatabase makes the chosen pass return false, and kCompiler makes it
  // clear its valid flag.
  enum Failure { kNone, kDatabase, kCompiler };

  // With kNone the stage never matters; kStageExec with kNone is how the tests script the success
  // case.
  ScriptedStatement(TQLExecEnv* env, eCompilerStage failing_stage, Failure failure)
      : Statement(env), m_stage(failing_stage), m_failure(failure) {}

  // weed returns nothing, so only a compiler failure can be scripted for it; kDatabase at
  // kStageWeed fails nothing.
  void weed(bool& valid) override { valid = !fails(kStageWeed, kCompiler); }
  bool symbol(bool& valid) override { return pass(kStageSymbol, valid); }
  bool type(bool& valid) override { return pass(kStageType, valid); }
  bool monads(bool& valid) override { return pass(kStageMonads, valid); }
  // Counted so a test can check that exec runs only when every earlier pass got through; exec can
  // fail only as a database failure, so kCompiler at kStageExec fails nothing.
  bool exec() override {
    ++execs;
    if (fails(kStageExec, kDatabase)) {
      return false;
    }
    // With no maker set, the result is left null.
    setResult(m_makeResult ? m_makeResult() : nullptr);
    return true;
  }

  /* What exec leaves as its result. */
  void makesResult(std::function<TQLResult*()> make) { m_makeResult = std::move(make); }

  int execs = 0;

private:
  // True only when both the stage and the kind of failure match the script.
  bool fails(eCompilerStage stage, Failure failure) const {
    return m_stage == stage && m_failure == failure;
  }
  // The flag and the return value are separate: kStageType with kDatabase leaves valid true and
  // returns false, while kCompiler returns true with valid false.
  bool pass(eCompilerStage stage, bool& valid) {
    valid = !fails(stage, kCompiler);
    return !fails(stage, kDatabase);
  }

  eCompilerStage m_stage;
  Failure m_failure;
  std::function<TQLResult*()> m_makeResult;
};

// Handed to setStatement as the deleter, which lets the environment own and free the statement.
void deleteStatement(Statement* statement) { delete statement; }

/* A new database file of its own, under key when one is given; false when
 * it could not be made. */
bool createDatabaseFile(const std::string& path, const std::string& key = "") {
  SQLite3OmfDB creator("omf", "");
  const bool created = creator.createDatabase(path, kCSUTF8, key);
  // The failure is reported here, but the flag is still returned, so the constructor can record it
  // in ready.
  EXPECT_TRUE(created) << creator.errorMessage();
  return created;
}

/* An execution environment on a new database file (kept under key when
 * one is given) with the object type word, which does not wait for a lock
 * another connection holds; run() answers what the statements wrote to
 * the standard error stream.  The holder is another connection on the
 * file, to take locks with (hold). */
struct ImpatientDriver {
  // Members are built in declaration order: path needs folder, and ready is declared before db, so
  // the file is created before db opens it.
  TempFolder folder;
  std::string path = folder.file("locked.db");
  bool ready;
  ImpatientDB db;
  std::ostringstream stream;
  OmfOutput out{kCSUTF8, &stream, kOKConsole, 3};
  TQLExecEnv env{&db, &out};
  // A raw connection on the same file, set only once the environment has made the word type.
  sqlite3* holder = nullptr;

  // ready ends true only when the file was made, CREATE OBJECT TYPE succeeded, and the holder
  // opened the file under the same key.
  explicit ImpatientDriver(const std::string& key = "")
      : ready(createDatabaseFile(path, key)), db(path, key) {
    bool made = false;
    run("CREATE OBJECT TYPE [word] GO", made);
    ready = ready && made &&
            codecOpenWithKey(path.c_str(), key.data(), static_cast<int>(key.size()),
                             &holder) == SQLITE_OK;
  }
  // sqlite3_close accepts a null handle, so a holder that never opened is fine here.
  ~ImpatientDriver() { sqlite3_close(holder); }
  // Copying is barred: the environment points at this object's db and out, and holder is a raw
  // handle closed once.
  ImpatientDriver(const ImpatientDriver&) = delete;
  ImpatientDriver& operator=(const ImpatientDriver&) = delete;

  /* Runs sql on the holder. */
  bool hold(const char* sql) {
    // sqlite3_exec runs every statement in sql, so "COMMIT; BEGIN EXCLUSIVE" ends one transaction
    // and opens the next; a transaction begun here stays open until a later hold ends it.
    return sqlite3_exec(holder, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // Every text here must compile, so any failure a test sees is a database failure; the captured
  // standard error is returned.
  std::string run(const std::string& text, bool& db_success) {
    CapturedStandardStreams streams;
    bool compiler_success = false;
    db_success = executeTQLText(&env, text, compiler_success, false, true, nullptr);
    EXPECT_TRUE(compiler_success) << text;
    return streams.err();
  }
};

const char kCreateWord1[] = "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word] GO";
const char kFindWord1[] = "SELECT OBJECTS AT MONAD = 1 [word] GO";

/* The write of word 1 failed: nothing of it is found, and it goes through
 * now that no lock is in its way. */
void expectTheFailedWriteStoredNothing(ImpatientDriver& driver) {
  bool db_success = false;
  EXPECT_EQ(driver.run(kFindWord1, db_success), "");
  // Needs the find to have left a result; an empty iterator means word 1 was never stored.
  EXPECT_FALSE(driver.env.getStatement()->getResult()->iterator().hasNext())
      << "the failed write stored nothing";
  // The same create now succeeds silently, proving that the lock alone stopped it before.
  EXPECT_EQ(driver.run(kCreateWord1, db_success), "");
  EXPECT_TRUE(db_success);
}

/* An execution environment on a database with no file, writing to a
 * string. */
struct Driver {
  SQLite3OmfDB db{"omf", ""};
  std::ostringstream stream;
  OmfOutput out;
  TQLExecEnv env;
  explicit Driver(eOutputKind kind) : out(kCSUTF8, &stream, kind, 3), env(&db, &out) {}

  // The environment owns the statement; the returned pointer is for reading execs while it stays
  // set.
  ScriptedStatement* script(eCompilerStage stage, ScriptedStatement::Failure failure) {
    ScriptedStatement* statement = new ScriptedStatement(&env, stage, failure);
    env.setStatement(statement, deleteStatement);
    return statement;
  }
};

}  // namespace

// Each case uses a fresh Driver, so no error text or stage leaks between cases.
TEST(Driver, PassesInOrderWithTheirVerdicts) {
  const struct {
    eCompilerStage stage;
    ScriptedStatement::Failure failure;
    bool db_success, compiler_success;
    const char* verdict;
  } cases[] = {
      {kStageExec, ScriptedStatement::kNone, true, true, ""},
      {kStageWeed, ScriptedStatement::kCompiler, true, false,
       "Weeding failed with compiler error\n"},
      {kStageSymbol, ScriptedStatement::kDatabase, false, true,
       "Symbolchecking failed with database error\n"},
      {kStageSymbol, ScriptedStatement::kCompiler, true, false,
       "Symbolchecking failed with compiler error\n"},
      {kStageType, ScriptedStatement::kDatabase, false, true,
       "Typechecking failed with database error\n"},
      {kStageType, ScriptedStatement::kCompiler, true, false,
       "Typechecking failed with compiler error\n"},
      {kStageMonads, ScriptedStatement::kDatabase, false, true,
       "Monads-checking failed with database error\n"},
      {kStageMonads, ScriptedStatement::kCompiler, true, false,
       "Monads-checking failed with compiler error\n"},
      {kStageExec, ScriptedStatement::kDatabase, false, true,
       "Executing failed with database error\n"},
  };
  for (const auto& c : cases) {
    Driver driver(kOKConsole);
    ScriptedStatement* statement = driver.script(c.stage, c.failure);
    // Appended before the passes run, to show that the verdict line is put in front of what the
    // pass itself reported.
    driver.env.getError().appendError("the pass's own message\n");
    bool compiler_success = false;
    EXPECT_EQ(runPasses(&driver.env, compiler_success), c.db_success) << c.verdict;
    EXPECT_EQ(compiler_success, c.compiler_success) << c.verdict;
    // The stage stays at the pass that failed; a full success ends at kStageExec.
    EXPECT_EQ(driver.env.getCompilerStage(), c.stage) << c.verdict;
    EXPECT_EQ(driver.env.getError().getError(),
              std::string(c.verdict) + "the pass's own message\n");
    EXPECT_EQ(statement->execs, c.stage == kStageExec ? 1 : 0) << c.verdict;
  }

  // With no statement set, runPasses throws instead of answering.
  Driver empty(kOKConsole);
  bool compiler_success = false;
  EXPECT_EQ(thrownMessage("tql_execute", [&] { runPasses(&empty.env, compiler_success); }),
            "pStatement was 0");
}

/* The progress element is written for the XML kinds, printing or not. */
TEST(Driver, ProgressElementsWithoutPrinting) {
  EngineOnNewDatabase engine(kOKXML);
  const TQLRun run =
      engine.run("BEGIN TRANSACTION GO SELECT GO COMMIT TRANSACTION GO", false, true);
  // Three statements yield two progress elements, and the run as a whole reports a compiler
  // failure while the database side succeeds.
  EXPECT_EQ(run.out,
            "\n<tql_progress>\n   </tql_progress>\n<tql_progress>\n   </tql_progress>");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.db_success);
  EXPECT_FALSE(run.compiler_success);
}

TEST(Driver, DatabaseFailuresInTheDocumentAndTheBanner) {
  const struct {
    eOutputKind kind;
    const char* document;
  } cases[] = {
      {kOKCompactXML,
       "<status success=\"false\"/><error><error_source source=\"db\"/>"
       "<error_stage stage=\"exec\"/><error_message_db>Remote error message:\n"
       "---------------------\nLocal error message:\nOmfDB::x: &lt;failed&gt;.\n\n\n"
       "---------------------\n</error_message_db><error_message_compiler>"
       "Executing failed with database error\nno table\n</error_message_compiler></error>"},
      {kOKCompactJSON,
       "\"status_success\":false,\"error\":{\"error_source\":\"db\",\"error_stage\":\"exec\","
       "\"error_message_db\":\"Remote error message:\\n---------------------\\n"
       "Local error message:\\nOmfDB::x: <failed>.\\n\\n\\n---------------------\\n\","
       "\"error_message_compiler\":\"Executing failed with database error\\nno table\\n\"}"},
  };
  for (const auto& c : cases) {
    Driver driver(c.kind);
    // The database's local error and the compiler's error are filled directly, so
    // printStatementStatus is tested apart from any real failure.
    driver.db.appendLocalError("OmfDB::x: <failed>.\n");
    driver.env.getError().appendError("Executing failed with database error\nno table\n");
    driver.env.setCompilerStage(kStageExec);
    printStatementStatus(&driver.env, false, true);
    // XML escapes the angle brackets as entities, while JSON keeps them and writes each line feed
    // as \n; the remote section is empty in both.
    EXPECT_EQ(driver.stream.str(), c.document);
  }

  Driver driver(kOKConsole);
  driver.db.appendLocalError("OmfDB::x: failed.\n");
  driver.env.getError().appendError("Executing failed with database error\n");
  CapturedStandardStreams streams;
  // The banner repeats the statement text with its key masked, going through the same masking as
  // maskKeys.
  reportStatementError(&driver.env, "USE x WITH KEY 'k' GO", false);
  EXPECT_EQ(streams.err(),
            "ERROR: Database error while executing query:\n"
            "--------------------------------------------\n"
            "USE x WITH KEY '***' GO\n"
            "--------------------------------------------\n"
            "Remote error message:\n---------------------\nLocal error message:\n"
            "OmfDB::x: failed.\n\n\n---------------------\n\n"
            "Executing failed with database error\n\n");

  Driver xml(kOKCompactXML);
  // Seven is cast in only to reach the branch for a stage the printer does not know.
  xml.env.setCompilerStage(static_cast<eCompilerStage>(7));
  EXPECT_EQ(thrownMessage("tql_execute", [&] { printStatementStatus(&xml.env, true, false); }),
            "Unknown compiler stage");
}

TEST(Driver, TheCallbackDecidesWhetherResultsArePrinted) {
  class Silent : public TQLExecCallback {
  public:
    int asked = 0;
    bool startRetrieval(bool&) override { return true; }
    void endRetrieval(bool) override {}
    bool addStraw(const ListOfStraws*) override { return true; }
    // Asked once per statement; refusing means only each statement's status is written.
    bool mayPrintResult() override {
      ++asked;
      return false;
    }
    void reset() override {}
  } callback;
  Driver driver(kOKCompactJSON);
  bool compiler_success = false;
  EXPECT_TRUE(executeTQLText(&driver.env, "BEGIN TRANSACTION GO QUIT GO", compiler_success,
                             true, false, &callback));
  EXPECT_EQ(driver.stream.str(),
            "{\"tql_results\":[{\"status_success\":true},{\"status_success\":true}]}\n");
  EXPECT_EQ(callback.asked, 2);
  // The environment drops the callback once executeTQLText returns.
  EXPECT_EQ(driver.env.getCallback(), nullptr);
}

/* NUL bytes end the scanner's text early; they never stop the loop. */
TEST(Driver, NulBytesAndLongStrings) {
  EngineOnNewDatabase engine(kOKConsole);
  // The length is given because the literal holds a NUL; the scanner stops at it, so GO is never
  // seen and parsing fails there.
  TQLRun run = engine.run(std::string("BEGIN TRANSACTION\0 GO", 21), false, false);
  EXPECT_TRUE(run.db_success);
  EXPECT_FALSE(run.compiler_success);
  EXPECT_EQ(engine.env().getExecEnv()->getError().getError(),
            "Parsing failed\nsyntax error near the character 0x00\n");
  // A NUL after BEGIN ends that statement's text, yet the loop still goes on to run the commit
  // after it.
  run = engine.run(std::string("BEGIN\0 GO COMMIT TRANSACTION GO", 31), true, false);
  EXPECT_NE(run.out.find("transaction_committed"), std::string::npos);

  // A mebibyte of NULs must end, failing to compile rather than looping.
  run = engine.run(std::string(1 << 20, '\0'), false, false);
  EXPECT_FALSE(run.compiler_success);

  const std::string text(400000, 'k');
  // A 400000-character key fails to parse near "with", but the banner must still hide the key: it
  // shows '***', with a doubled space before GO.
  run = engine.run("ABORT TRANSACTION WITH KEY '" + text + "' GO", true, true);
  EXPECT_FALSE(run.compiler_success);
  EXPECT_EQ(engine.env().getExecEnv()->getError().getError(),
            "Parsing failed\nsyntax error near the token with\n");
  EXPECT_EQ(run.err.find(text), std::string::npos);
  EXPECT_NE(run.err.find("ABORT TRANSACTION WITH KEY '***'  GO"), std::string::npos);
}

/* Whatever bytes a message holds, the JSON document stays valid. */
TEST(Driver, JSONDocumentsAreValidForAnyMessage) {
  for (eOutputKind kind : {kOKJSON, kOKCompactJSON}) {
    EngineOnNewDatabase engine(kind);
    // Six bytes: control characters, a tab, a quote, a slash and a backslash, each of which JSON
    // must escape or may escape.
    const std::string value("\x01\t\"/\\\x1f", 6);
    const TQLRun run = engine.run("BEGIN '" + value + "' GO BEGIN TRANSACTION GO", true, true);
    ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    // The parser's message carries the raw bytes back, and they survive the round trip through the
    // document.
    EXPECT_EQ(document["tql_results"][0]["error"]["error_message_compiler"].get<std::string>(),
              "Parsing failed\nsyntax error near the string '" + value + "'\n");
    EXPECT_EQ(document["tql_results"][1]["status_success"].get<bool>(), true);
  }
}

TEST(Driver, MaskingKeys) {
  const struct {
    std::string text;
    std::string masked;
  } cases[] = {
      {"USE x WITH KEY 'k' GO", "USE x WITH KEY '***' GO"},
      {"use x with\nkey \"a\\\"b\" GO", "use x with\nkey '***' GO"},
      {"CREATE DATABASE 'with' WITH KEY '' USING ENCODING 'utf-8' GO",
       "CREATE DATABASE 'with' WITH KEY '***' USING ENCODING 'utf-8' GO"},
      {"WITH KEY x GO", "WITH KEY x GO"},
      {"KEY 'k' WITH 'k' GO", "KEY 'k' WITH 'k' GO"},
      {"WITH KEY 'a' WITH KEY 'b'", "WITH KEY '***' WITH KEY '***'"},
      {std::string("x\0 WITH KEY 'k' #", 17), std::string("x\0 WITH KEY '***' #", 19)},
      {"WITH KEY 'open GO", "WITH KEY '***'"},
      {"", ""},
  };
  // A double-quoted key with an escaped quote is masked as '***'; a bare word, or KEY before WITH,
  // is left alone; each of several keys is masked; masking passes NUL bytes; a string left open is
  // masked to the end, dropping the GO after it.
  for (const auto& c : cases) {
    EXPECT_EQ(maskKeys(c.text), c.masked) << c.text;
  }
}

TEST(MonadexEnv, RefusedBackendKinds) {
  const struct {
    int kind;
    const char* text;
  } cases[] = {
      {1, "PostgreSQL support not compiled in. Cannot make a PostgreSQL connection."},
      {2, "MySQL support not compiled in. Cannot make a MySQL connection."},
      {3, "SQLite 2.X.X is no longer supported."},
  };
  // The casts reach the kinds that are refused with a text of their own, each thrown as a
  // MonadexException.
  for (const auto& c : cases) {
    try {
      MonadexEnv env(kOKConsole, kCSUTF8, "", "", "", "omf",
                     static_cast<eBackendKind>(c.kind));
      ADD_FAILURE() << c.kind;
    } catch (const MonadexException& e) {
      EXPECT_EQ(e.text(), c.text);
    }
  }
  // Zero and seven fall through to the unknown-backend branch.
  for (int kind : {0, 7}) {
    EXPECT_EQ(thrownMessage("monadex_environment",
                            [&] {
                              MonadexEnv env(kOKConsole, kCSUTF8, "", "", "", "omf",
                                             static_cast<eBackendKind>(kind));
                            }),
              "Unknown backend");
  }
  // kArbor2 builds an environment without throwing, but with no working connection.
  MonadexEnv arbor(kOKConsole, kCSUTF8, "", "", "", "omf", kArbor2);
  EXPECT_FALSE(arbor.connectionOk());
}

TEST(MonadexEnv, TakingOverTheLastSheaf) {
  EngineOnNewDatabase engine(kOKConsole);
  MonadexEnv& env = engine.env();
  EXPECT_EQ(env.takeOverSheaf(), nullptr);  // no statement yet

  // A CREATE DATABASE leaves no result to take over, and asking twice stays null.
  const TQLRun created = engine.run("CREATE DATABASE '" + engine.folder() + "/y.db' GO", false,
                                    false);  // no result
  ASSERT_TRUE(created.db_success && created.compiler_success);
  EXPECT_EQ(env.takeOverSheaf(), nullptr);
  EXPECT_EQ(env.takeOverSheaf(), nullptr);
  engine.run("BEGIN TRANSACTION GO", false, false);  // a table
  EXPECT_EQ(env.takeOverSheaf(), nullptr);
  engine.run("BEGIN 1 GO", false, false);  // a failed parse
  EXPECT_EQ(env.takeOverSheaf(), nullptr);

  TQLExecEnv* exec_env = env.getExecEnv();
  // The object block is made first, because the sheaf's copies and the matched object both refer
  // to it.
  ObjectBlockBase* word = makeBlock("word", 10, kRetrieve);
  ScriptedStatement* statement =
      new ScriptedStatement(exec_env, kStageNone, ScriptedStatement::kNone);
  statement->makesResult([&] {
    // Set before the result is built, so the sheaf taken over carries the block copies with it.
    exec_env->setObjectBlockCopies(blockCopies({word}));
    return new TQLResult(
        makeSheaf({makeStraw({new MatchedObject(5, monads({{1, 1}}), nullptr, word)})}),
        exec_env);
  });
  exec_env->setStatement(statement, deleteStatement);
  statement->exec();
  // Taking over hands the sheaf to the caller and removes the statement, so a second call finds
  // nothing.
  std::unique_ptr<Sheaf> sheaf(env.takeOverSheaf());
  ASSERT_NE(sheaf, nullptr);
  EXPECT_EQ(env.takeOverSheaf(), nullptr);  // the statement went with it
  // Cleaning the environment after the hand-over shows the sheaf no longer depends on it: its
  // copies and object type name are still readable.
  exec_env->clean();
  EXPECT_EQ(sheaf->getObjectBlockCopies()->size(), 1u);
  EXPECT_EQ(sheaf->constIterator().next()->constIterator().next()->getObjectTypeName(),
            "word");

  /* A flat sheaf is not taken over; it goes with its result. */
  statement = new ScriptedStatement(exec_env, kStageNone, ScriptedStatement::kNone);
  // A FlatSheaf result is left with its statement, and takeOverSheaf answers null.
  statement->makesResult([&] { return new TQLResult(new FlatSheaf(), exec_env); });
  exec_env->setStatement(statement, deleteStatement);
  statement->exec();
  EXPECT_EQ(env.takeOverSheaf(), nullptr);
}

TEST(MonadexEnv, EnumerationConstantNamesAsTheDatabaseHasThem) {
  TempFolder folder;
  const std::string path = folder.file("enum.db");
  {
    SQLite3OmfDB db("omf", "");
    ASSERT_TRUE(db.createDatabase(path, kCSUTF8, ""));
    id_d_t id = 0;
    ASSERT_TRUE(db.createEnum("psp", id));
    ASSERT_TRUE(db.createEnumConst(id, "psp", EnumConstInfo("verb", 2, true)));
  }
  MonadexEnv env(kOKConsole, kCSUTF8, "", "", "", path, kSQLite3);
  SQLite3OmfDB db(path, "");
  // Value 2 names a constant and 9 names none; in both cases the environment must answer exactly
  // as the database does, success flag included.
  for (int32_t value : {2, 9}) {
    bool db_success = false;
    const std::string name = env.getEnumConstNameFromValue(value, "psp", db_success);
    std::string expected;
    EXPECT_EQ(db_success, db.getEnumConstNameFromValue(value, "psp", expected));
    EXPECT_EQ(name, expected);
  }
  bool db_success = false;
  EXPECT_EQ(env.getEnumConstNameFromValue(2, "psp", db_success), "verb");
  EXPECT_TRUE(db_success);
}

/* A statement takes its lock before it reads anything: a write waits for
 * another connection's write lock, a read for an exclusive lock, and one
 * that cannot have it within the busy time-out (none here) fails at its
 * start with the library's text, having read and stored nothing. */
TEST(Driver, AStatementThatCannotHaveItsLockFailsAtItsStart) {
  ImpatientDriver driver;
  ASSERT_TRUE(driver.ready);
  const char locked[] = "\ndatabase is locked\n";
  const char at_start[] = "\nSymbolchecking failed with database error\n";
  const std::string create = kCreateWord1;
  const std::string find = kFindWord1;
  bool db_success = false;

  // BEGIN IMMEDIATE takes SQLite's reserved lock: other connections may still read, but not begin
  // a write.
  ASSERT_TRUE(driver.hold("BEGIN IMMEDIATE"));
  // The create asks for its write lock during symbol checking and fails there, before it has read
  // anything.
  std::string err = driver.run(create, db_success);
  EXPECT_FALSE(db_success);
  EXPECT_NE(err.find(locked), std::string::npos) << err;
  EXPECT_NE(err.find(at_start), std::string::npos) << err;
  EXPECT_EQ(driver.run(find, db_success), "") << "reads go on beside a writer";
  EXPECT_TRUE(db_success);

  // An exclusive lock also stops readers, so the find now fails at its start in the same way.
  ASSERT_TRUE(driver.hold("COMMIT; BEGIN EXCLUSIVE"));
  err = driver.run(find, db_success);
  EXPECT_FALSE(db_success);
  EXPECT_NE(err.find(locked), std::string::npos) << err;
  EXPECT_NE(err.find(at_start), std::string::npos) << err;
  ASSERT_TRUE(driver.hold("COMMIT"));
  expectTheFailedWriteStoredNothing(driver);
}

/* A write whose commit cannot get past another connection's reader within
 * the busy time-out (none here) stores nothing, and says so with the
 * failure itself; the file is then free for the next write.  On a plain
 * file and on one kept under a key. */
TEST(Driver, AWriteWhoseCommitMeetsAReaderSaysItsWritesWereRolledBack) {
  // Each key opens both the environment's connection and the holder, so the encrypted file meets
  // the same locks.
  for (const std::string key : {"", "k3y-7by"}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "file under a key");
    ImpatientDriver driver(key);
    ASSERT_TRUE(driver.ready);
    bool db_success = true;

    // Reading inside an open transaction keeps a shared lock, which the writer's commit cannot get
    // past.
    ASSERT_TRUE(driver.hold("BEGIN; SELECT count(*) FROM sqlite_master;"));
    const std::string err = driver.run(kCreateWord1, db_success);
    EXPECT_FALSE(db_success);
    EXPECT_NE(err.find("\nExecuting failed with database error\n"), std::string::npos) << err;
    // The connection appends its own sentence to the library's text, saying that the writes were
    // rolled back.
    EXPECT_NE(err.find("database is locked. "
                       "SQLite3OmfConnection: The database stayed locked, so the statement's "
                       "writes were rolled back."),
              std::string::npos)
        << err;
    ASSERT_TRUE(driver.hold("COMMIT"));
    expectTheFailedWriteStoredNothing(driver);
  }
}

/* A USE that meets another connection's exclusive lock fails and says so.
 * It has closed the database that was open: the statements after it say
 * that none is open, until a USE opens one again. */
TEST(Driver, StatementsAfterAFailedUseSayWhy) {
  ImpatientDriver driver;
  ASSERT_TRUE(driver.ready);
  const std::string use = "USE DATABASE '" + driver.path + "' GO";
  bool db_success = false;

  ASSERT_TRUE(driver.hold("BEGIN EXCLUSIVE"));
  // The failed USE closes the database that had been open, not just the one it tried.
  EXPECT_NE(driver.run(use, db_success).find("\ndatabase is locked\n"), std::string::npos);
  EXPECT_FALSE(db_success);
  // Reads, listings, writes and MIN_M all get the same "No database is open." answer.
  for (const char* text : {"SELECT ALL OBJECTS WHERE [word] GO", "SELECT OBJECT TYPES GO",
                           "CREATE OBJECT TYPE [phrase] GO", "SELECT MIN_M GO"}) {
    const std::string err = driver.run(text, db_success);
    EXPECT_FALSE(db_success) << text;
    EXPECT_NE(err.find("\nNo database is open.\n"), std::string::npos) << text << "\n" << err;
  }

  ASSERT_TRUE(driver.hold("COMMIT"));
  // Once the holder commits, the same USE opens the file again and the select succeeds without
  // output.
  EXPECT_EQ(driver.run(use, db_success), "");
  EXPECT_TRUE(db_success);
  EXPECT_EQ(driver.run("SELECT ALL OBJECTS WHERE [word] GO", db_success), "");
  EXPECT_TRUE(db_success);
}
