/*
 * Tests the SQLite3 backend of the OmfDB layer through a probe wrapper, covering opening,
 * creating, dropping, ID sequences, SQL quoting, table-name shortening and when the all-monads
 * bounds are read again. Each test gets its own temporary folder from the fixture, and m_path
 * names a file inside it. The name "omf" serves as a database that opens no file. Tests that need
 * a ready database call created(), which leaves the backend standing on m_path with its error
 * stack cleared, so later checks of the exact error text start from nothing.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/storage/sqlite3conn.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"
#include "support_temp_folder.h"

namespace {

// Every test goes through this probe. Its helpers, such as selectText, run, fillCaches and
// cachesInUse, let a test look inside the backend's file and caches.
typedef OmfDBProbe<SQLite3OmfDB> Probe;

const char KEY[] = "k3y-7by";  // 7 bytes: a raw key
// Same length as KEY. Used to show that a keyed file refuses every key but its own.
const char OTHER_KEY[] = "0th3r-k";

// Must match the backend's message byte for byte. Most tests compare it as a prefix because more
// error lines can follow it.
const char CANNOT_OPEN[] =
    "SQLite3OmfDB::useDatabase: Either an error or occurred, or database does not exist.  "
    "If the latter, use CREATE DATABASE first.\n";

// If text is shorter than prefix, compare clamps to the text's length and the lengths differ, so
// the result is false rather than an out-of-range read.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// True for anything stat finds, file or folder. Tests use it to prove that a call did or did not
// leave a file on disk.
bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

/* Every table a new database has, with the CREATE text SQLite keeps, in the
 * order in which it was created. */
const std::vector<std::pair<std::string, std::string>> SCHEMA = {
    {"schema_version", "CREATE TABLE schema_version (\n"
                       "    dummy_id INTEGER PRIMARY KEY NOT NULL,\n"
                       "    schema_version INT NOT NULL\n"
                       ")"},
    {"sequence_0", "CREATE TABLE sequence_0 (\n   sequence_value INTEGER PRIMARY KEY\n)"},
    {"sequence_1", "CREATE TABLE sequence_1 (\n   sequence_value INTEGER PRIMARY KEY\n)"},
    {"sequence_2", "CREATE TABLE sequence_2 (\n   sequence_value INTEGER PRIMARY KEY\n)"},
    {"enumerations", "CREATE TABLE enumerations (\n"
                     "    enum_id INTEGER PRIMARY KEY NOT NULL,\n"
                     "    enum_name VARCHAR(512)  NOT NULL\n"
                     ")"},
    {"enumeration_constants", "CREATE TABLE enumeration_constants (\n"
                              "    enum_id INT NOT NULL,\n"
                              "    enum_value_name VARCHAR(512)  NOT NULL,\n"
                              "    value INT NOT NULL,\n"
                              "    is_default CHAR(1) NOT NULL,\n"
                              "    PRIMARY KEY (enum_id, enum_value_name)\n"
                              ")"},
    {"object_types", "CREATE TABLE object_types (\n"
                     "    object_type_id INTEGER PRIMARY KEY NOT NULL,\n"
                     "    object_type_name VARCHAR(512)  NOT NULL,\n"
                     "    object_type_flags INT NOT NULL DEFAULT 0,\n"
                     "    largest_object_length INT NOT NULL DEFAULT 0\n"
                     ")"},
    {"features", "CREATE TABLE features (\n"
                 "    object_type_id INT NOT NULL,\n"
                 "    feature_name VARCHAR(512)  NOT NULL,\n"
                 "    feature_type_id INT NOT NULL,\n"
                 "    default_value TEXT NOT NULL,\n"
                 "    computed CHAR(1) NOT NULL DEFAULT 'N',\n"
                 "    PRIMARY KEY (object_type_id, feature_name)\n"
                 ")"},
    {"max_m", "CREATE TABLE max_m (\n"
              "    dummy_id INTEGER PRIMARY KEY NOT NULL,\n"
              "    max_m    INT NOT NULL\n"
              ")"},
    {"min_m", "CREATE TABLE min_m (\n"
              "    dummy_id INTEGER PRIMARY KEY NOT NULL,\n"
              "    min_m    INT NOT NULL\n"
              ")"},
    {"monad_sets", "CREATE TABLE monad_sets (\n"
                   "   monad_set_id INTEGER PRIMARY KEY NOT NULL,\n"
                   "   monad_set_name VARCHAR(512)  NOT NULL\n"
                   ")"},
    {"monad_sets_monads", "CREATE TABLE monad_sets_monads (\n"
                          "   monad_set_id INT NOT NULL,\n"
                          "   mse_first INT NOT NULL,\n"
                          "   mse_last INT NOT NULL,\n"
                          "   PRIMARY KEY (monad_set_id, mse_first)\n"
                          ")"},
};

// The TempFolder member is built anew for each test, so no test sees another's files.
class SQLite3OmfDBTest : public ::testing::Test {
protected:
  void SetUp() override { m_path = m_folder.file("spanish.db"); }

  /* A backend on "omf" that has created (and stands on) m_path. */
  std::unique_ptr<Probe> created(const std::string& key = "") {
    // EXPECT rather than ASSERT, so a failed create still returns a backend, which is then not
    // standing on m_path. An empty key makes an unkeyed file.
    auto db = std::make_unique<Probe>("omf", "");
    EXPECT_TRUE(db->createDatabase(m_path, kCSUTF8, key)) << db->errorMessage();
    db->clearLocalError();
    return db;
  }

  // The -1 seed shows through if a failing call leaves id untouched, since real IDs start at 1.
  int32_t nextID(OmfDB& db, int sequence) {
    int32_t id = -1;
    EXPECT_TRUE(db.getNextID(sequence, id)) << db.errorMessage();
    return id;
  }

  TempFolder m_folder;
  std::string m_path;
};

}  // namespace

/*
 * Opening.
 */

TEST_F(SQLite3OmfDBTest, TheDefaultNameOpensNoFile) {
  Probe db("omf", "");
  EXPECT_TRUE(db.connectionOk());
  // An empty error stack reads back as a single newline.
  EXPECT_EQ(db.getLocalError(), "\n");
  EXPECT_EQ(db.getBackendKind(), kSQLite3);
  EXPECT_EQ(db.getMaxTableNameLength(), 1024);
  // This must agree with the schema_version row that createDatabase stores.
  EXPECT_EQ(db.schemaVersionField(), 12);
  EXPECT_TRUE(db.useDatabase("omf", "", false));
  // "omf" creates nothing, neither in the temporary folder nor in the working directory.
  EXPECT_FALSE(exists(m_folder.file("omf")));
  EXPECT_FALSE(exists("omf"));
}

TEST_F(SQLite3OmfDBTest, AMissingFileIsNotCreatedByOpening) {
  Probe db(m_path, "");
  EXPECT_FALSE(db.connectionOk());
  // Failing in the constructor stacks one more newline after the open message.
  EXPECT_EQ(db.getLocalError(), std::string(CANNOT_OPEN) + "\n");
  EXPECT_FALSE(exists(m_path));
  int32_t id = 0;
  EXPECT_FALSE(db.getNextID(0, id));
  db.clearLocalError();
  // This local bool hides the exists() helper for the rest of the test.
  bool exists = true;
  EXPECT_FALSE(db.tableExists("object_types", exists));
  // The check fails on the lost connection before looking at any table.
  EXPECT_EQ(db.getLocalError(), "OmfDB::tableExists: connectionOk() failed.\n\n");
}

TEST_F(SQLite3OmfDBTest, AFileThatCannotBeMadeIsReported) {
  // The parent folder does not exist, so SQLite cannot create the file.
  const std::string unreachable = m_folder.file("no/such/folder.db");
  Probe db("omf", "");
  EXPECT_FALSE(db.createDatabase(unreachable, kCSUTF8, ""));
  EXPECT_TRUE(startsWith(db.getLocalError(), CANNOT_OPEN));
  db.clearLocalError();
  EXPECT_FALSE(db.initializeDatabase(unreachable, ""));
  // initializeDatabase stacks its own line after the open failure it passed on.
  EXPECT_TRUE(startsWith(db.getLocalError(), std::string(CANNOT_OPEN) +
                                                 "OmfDB::initializeDatabase: useDatabase "
                                                 "failed.\n"));
}

TEST_F(SQLite3OmfDBTest, AFailedOpenLeavesThePreviousCaches) {
  auto db = created();
  db->fillCaches();
  EXPECT_FALSE(db->useDatabase(m_folder.file("missing.db"), "", false));
  // The count that fillCaches filled stays the same even though the open failed and the connection
  // was lost.
  EXPECT_EQ(db->cachesInUse(), 5);
  EXPECT_FALSE(db->connectionOk());
  EXPECT_TRUE(startsWith(db->getLocalError(), CANNOT_OPEN));
}

/*
 * Creating.
 */

TEST_F(SQLite3OmfDBTest, CreatingMakesTheFileWithEveryBookkeepingTable) {
  auto db = created();
  EXPECT_TRUE(exists(m_path));
  EXPECT_TRUE(db->connectionOk());

  std::vector<std::pair<std::string, std::string>> stored;
  // Ordering by rowid gives the creation order, so the comparison with SCHEMA checks both order
  // and the exact CREATE text, whitespace included.
  ASSERT_TRUE(db->conn().execSelect(
      "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
  while (db->conn().hasMoreTuples()) {
    std::string name, sql;
    db->conn().accessTuple(0, name);
    db->conn().accessTuple(1, sql);
    stored.emplace_back(name, sql);
    bool more = false;
    // accessTuple reads the current row, and getNextTuple moves on until hasMoreTuples turns
    // false.
    ASSERT_TRUE(db->conn().getNextTuple(more));
  }
  // Releases the statement before selectText runs further queries on the same connection.
  db->conn().finalize();
  EXPECT_EQ(stored, SCHEMA);

  EXPECT_EQ(db->selectText("SELECT dummy_id || ',' || schema_version FROM schema_version"),
            "0,12");
  EXPECT_EQ(db->selectText("SELECT count(*) FROM schema_version"), "1");
  // A new file has min_m above max_m. That is why getAll_m_1 below yields an empty set.
  EXPECT_EQ(db->selectText("SELECT dummy_id || ',' || min_m FROM min_m"), "0,2100000000");
  EXPECT_EQ(db->selectText("SELECT count(*) FROM min_m"), "1");
  EXPECT_EQ(db->selectText("SELECT dummy_id || ',' || max_m FROM max_m"), "0,0");
  EXPECT_EQ(db->selectText("SELECT count(*) FROM max_m"), "1");
  // Each sequence table holds the single value 0, so the first ID taken from it is 1.
  for (const char* table : {"sequence_0", "sequence_1", "sequence_2"}) {
    EXPECT_EQ(db->selectText(std::string("SELECT group_concat(sequence_value) FROM ") + table),
              "0");
  }
  // Starting from { 1-2 } shows that getAll_m_1 replaces the set rather than adding to it.
  SetOfMonads all(1, 2);
  EXPECT_TRUE(db->getAll_m_1(all));
  EXPECT_TRUE(all.isEmpty());
  bool initialized = false;
  EXPECT_TRUE(db->databaseIsInitialized(initialized));
  EXPECT_TRUE(initialized);
}

TEST_F(SQLite3OmfDBTest, CreatingTwiceFails) {
  auto db = created();
  EXPECT_FALSE(db->createDatabase(m_path, kCSUTF8, ""));
  EXPECT_TRUE(startsWith(db->getLocalError(),
                         "SQLite3OmfDB::createDatabase: Database was initialized already\n"));
  EXPECT_FALSE(db->createDatabaseWithDefaultCharset(m_path, ""));
  EXPECT_FALSE(db->initializeDatabase(m_path, ""));
  // Searched for, not matched as a prefix, because this line follows others already on the stack.
  EXPECT_NE(db->getLocalError().find("OmfDB::initializeDatabase: Database was initialized "
                                     "already\n"),
            std::string::npos);
}

TEST_F(SQLite3OmfDBTest, OnlyUTF8IsAccepted) {
  Probe db("omf", "");
  EXPECT_EQ(db.getDefaultCharset(), kCSUTF8);
  // Each charset is refused before any file is made. The error is cleared each time so the exact
  // text can be compared.
  for (eCharset charset : {kCSASCII, kCSISO_8859_1, kCSISO_8859_8, kCSISO_8859_15}) {
    db.clearLocalError();
    EXPECT_FALSE(db.canUseCharset(charset));
    EXPECT_FALSE(db.createDatabase(m_path, charset, ""));
    EXPECT_EQ(db.getLocalError(),
              "SQLite3OmfDB::createDatabase: Cannot use this charset with this backend.\n\n");
    EXPECT_FALSE(exists(m_path));
  }
  EXPECT_TRUE(db.canUseCharset(kCSUTF8));
  // After all the refusals, the same path still accepts a UTF-8 create.
  EXPECT_TRUE(db.createDatabaseWithDefaultCharset(m_path, ""));
}

TEST_F(SQLite3OmfDBTest, AFailedInitializationLeavesNoHalfSchema) {
  {
    // A raw connection with create set makes the file and a clashing features table, then closes
    // at the end of the block.
    SQLite3OmfConnection conn("omf", "");
    ASSERT_TRUE(conn.useDatabase(m_path, "", true));
    ASSERT_TRUE(conn.execCommand("CREATE TABLE features (a INT)"));
  }
  Probe db("omf", "");
  EXPECT_FALSE(db.createDatabase(m_path, kCSUTF8, ""));
  EXPECT_TRUE(startsWith(db.getLocalError(),
                         "OmfDB::initializeDatabase: Query '\nCREATE TABLE features (\n"));
  // Only the clashing table remains, so the tables created before features were rolled back with
  // the failed initialization.
  EXPECT_EQ(db.selectText("SELECT group_concat(name) FROM sqlite_master"), "features");
  // Succeeds only if the failed create left no transaction open.
  EXPECT_TRUE(db.beginTransaction());
}

TEST_F(SQLite3OmfDBTest, AnInitializedFileOpensPlain) {
  {
    auto db = created();
    // Takes ID 1 and closes the backend at the end of the block, so the next open must read the
    // stored sequence.
    EXPECT_EQ(nextID(*db, 1), 1);
  }
  Probe db(m_path, "");
  EXPECT_TRUE(db.connectionOk());
  EXPECT_EQ(db.getLocalError(), "\n");
  EXPECT_EQ(db.schemaVersionField(), 12);
  EXPECT_EQ(nextID(db, 1), 2);
  // SQLite reports synchronous OFF as 0, so plain opens run with it off.
  EXPECT_EQ(db.selectText("PRAGMA synchronous"), "0");
}

TEST_F(SQLite3OmfDBTest, AKeyedFileOpensOnlyUnderItsKey) {
  {
    auto db = created(KEY);
    EXPECT_EQ(nextID(*db, 0), 1);
  }
  {
    Probe db(m_path, KEY);
    EXPECT_TRUE(db.connectionOk()) << db.errorMessage();
    EXPECT_EQ(nextID(db, 0), 2);
  }
  // A snapshot of the keyed file, used later to prove that the refused opens wrote nothing.
  const std::string bytes = readWholeFile(m_path);
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(bytes[60], 1);
  // Both the empty key and the wrong key fail when the schema version is read, because the file
  // cannot be read without its own key.
  for (const char* key : {"", OTHER_KEY}) {
    SCOPED_TRACE(key);
    Probe db(m_path, key);
    EXPECT_FALSE(db.connectionOk());
    EXPECT_TRUE(startsWith(db.getLocalError(), "OmfDB::getSchemaVersion: "))
        << db.getLocalError();
    /* The file is let go: nothing can be written into it. */
    int32_t id = 0;
    EXPECT_FALSE(db.getNextID(0, id));
    EXPECT_FALSE(db.createSchemaVersionTable(12));
  }
  EXPECT_EQ(readWholeFile(m_path), bytes);
  Probe db(m_path, KEY);
  // The sequence goes on from 2, so the refused attempts changed nothing.
  EXPECT_EQ(nextID(db, 0), 3);
}

/* Creating over a keyed file under another key cannot read it: the create
 * fails and lets go of the file, so nothing can be written into it. */
TEST_F(SQLite3OmfDBTest, ACreateUnderAnotherKeyLetsGoOfTheFile) {
  // Makes the keyed file and closes it at once, with no ID taken.
  created(KEY).reset();
  const std::string bytes = readWholeFile(m_path);
  for (const char* key : {OTHER_KEY, ""}) {
    SCOPED_TRACE(key);
    Probe db("omf", "");
    // createDatabase has to open the existing file first. Under the wrong key that open fails, so
    // it never reaches initialization.
    EXPECT_FALSE(db.createDatabase(m_path, kCSUTF8, key));
    EXPECT_TRUE(startsWith(db.getLocalError(), CANNOT_OPEN)) << db.getLocalError();
    EXPECT_FALSE(db.connectionOk());
    EXPECT_FALSE(db.createStringSetTable("word", "surface"));
    EXPECT_FALSE(db.createSchemaVersionTable(12));
  }
  EXPECT_TRUE(readWholeFile(m_path) == bytes);
  Probe db(m_path, KEY);
  EXPECT_TRUE(db.connectionOk()) << db.errorMessage();
  EXPECT_EQ(db.selectText("PRAGMA integrity_check"), "ok");
  // Still 1, since no create or ID call ever got through to the file.
  EXPECT_EQ(nextID(db, 0), 1);
}

TEST_F(SQLite3OmfDBTest, AFileThatIsNoDatabaseOfOursIsLetGo) {
  const std::string notes = "these are notes, not a database\n";
  // A plain text file at the database path.
  writeWholeFile(m_path, notes);
  auto db = std::make_unique<Probe>("omf", "");
  EXPECT_FALSE(db->useDatabase(m_path, "", false));
  EXPECT_FALSE(db->connectionOk());
  EXPECT_FALSE(db->createSchemaVersionTable(12));
  db.reset();
  // The refused open left the text file unchanged.
  EXPECT_EQ(readWholeFile(m_path), notes);

  const std::string other = m_folder.file("other.db");
  {
    // A real SQLite file, but one without the backend's bookkeeping tables.
    SQLite3OmfConnection conn("omf", "");
    ASSERT_TRUE(conn.useDatabase(other, "", true));
    ASSERT_TRUE(conn.execCommand("CREATE TABLE contacts (name TEXT)"));
  }
  Probe db2(other, "");
  EXPECT_FALSE(db2.connectionOk());
  EXPECT_FALSE(db2.createMin_max_m_table());
  SQLite3OmfConnection conn(other, "");
  ASSERT_TRUE(conn.execSelect("SELECT count(*) FROM sqlite_master"));
  int32_t tables = 0;
  conn.accessTuple(0, tables);
  // Still exactly one table, so the refused open and createMin_max_m_table added none.
  EXPECT_EQ(tables, 1);
}

/*
 * Dropping.
 */

TEST_F(SQLite3OmfDBTest, DroppingRemovesFileAndJournalAndLeavesTheBackendOnOmf) {
  auto db = created();
  db->fillCaches();
  // A leftover journal beside the file, which dropping must remove as well.
  writeWholeFile(m_path + "-journal", "stale");
  EXPECT_TRUE(db->dropDatabase(m_path)) << db->errorMessage();
  EXPECT_FALSE(exists(m_path));
  EXPECT_FALSE(exists(m_path + "-journal"));
  // The backend is back on "omf". Its connection works, but that name has no sequence tables, so
  // getNextID fails.
  EXPECT_TRUE(db->connectionOk());
  EXPECT_EQ(db->cachesInUse(), 0);
  int32_t id = 0;
  EXPECT_FALSE(db->getNextID(0, id));
}

TEST_F(SQLite3OmfDBTest, DroppingAnotherDatabaseAlsoLeavesTheOpenOne) {
  auto db = created();
  const std::string other = m_folder.file("other.db");
  // createDatabase moves the backend onto other, and the next line moves it back.
  ASSERT_TRUE(db->createDatabase(other, kCSUTF8, ""));
  ASSERT_TRUE(db->useDatabase(m_path, "", false));
  EXPECT_TRUE(db->dropDatabase(other));
  EXPECT_FALSE(exists(other));
  EXPECT_TRUE(exists(m_path));
  int32_t id = 0;
  // Dropping another file still moved the backend off m_path, so the sequence can no longer be
  // read.
  EXPECT_FALSE(db->getNextID(0, id));
}

TEST_F(SQLite3OmfDBTest, DroppingAMissingFileSaysSoTwice) {
  Probe db("omf", "");
  EXPECT_FALSE(db.dropDatabase(m_path));
  // The path is quoted in the message exactly as given.
  EXPECT_EQ(db.getLocalError(), "SQLite3OmfDB::dropDatabase: database name did not exist.\n"
                                "Could not switch database context to '" +
                                    m_path + "'\n\n");
}

TEST_F(SQLite3OmfDBTest, AFileThatCannotBeRemovedIsReported) {
  const std::string folder = m_folder.file("folder");
  // A folder with a file in it cannot be removed as a single file, so the drop fails.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  writeWholeFile(folder + "/inside", "x");
  Probe db("omf", "");
  EXPECT_FALSE(db.dropDatabase(folder));
  EXPECT_EQ(db.getLocalError(), "Could not remove file '" + folder + "'.\n");
  EXPECT_TRUE(exists(folder));
}

TEST_F(SQLite3OmfDBTest, EveryPathIsAValidDatabaseName) {
  Probe db("omf", "");
  // Covers the empty name, a leading digit, a space, a relative path and an apostrophe.
  for (const char* name : {"", "2db", "my db", "../data/spanish.db", "a'b"}) {
    bool valid = false;
    db.isValidDatabaseName(name, valid);
    EXPECT_TRUE(valid) << name;
  }
  /* A zero byte would cut the path short: "x" is not the file named. */
  bool valid = true;
  // The explicit length keeps the zero byte inside: four bytes, "x", NUL, ".", "d".
  db.isValidDatabaseName(std::string("x\0.db", 4), valid);
  EXPECT_FALSE(valid);
}

/*
 * Sequences.
 */

TEST_F(SQLite3OmfDBTest, SequencesStartAtOneAndCountApart) {
  // The three sequences count independently of each other.
  auto db = created();
  EXPECT_EQ(nextID(*db, 0), 1);
  EXPECT_EQ(nextID(*db, 0), 2);
  EXPECT_EQ(nextID(*db, 1), 1);
  EXPECT_EQ(nextID(*db, 2), 1);
  EXPECT_EQ(nextID(*db, 0), 3);

  // created() uses m_path, so changing it gives a second, untouched file.
  m_path = m_folder.file("fresh.db");
  auto fresh = created();
  id_d_t id = 0;
  EXPECT_TRUE(fresh->getNextTypeID(id));
  // Type IDs come out as 65536 and then 131072, consecutive multiples of 65536, while object and
  // other IDs start at 1.
  EXPECT_EQ(id, 65536);
  EXPECT_TRUE(fresh->getNextTypeID(id));
  EXPECT_EQ(id, 131072);
  EXPECT_TRUE(fresh->getNextObjectID_D(id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(fresh->getNextOtherID(id));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(fresh->getLocalError(), "\n");
}

TEST_F(SQLite3OmfDBTest, TheObjectSequenceIsRaisedButNeverLowered) {
  auto db = created();
  db->run("UPDATE sequence_0 SET sequence_value = 3");
  // The stored value becomes 9, one below the requested ID, so the next ID handed out is 10.
  EXPECT_TRUE(db->setNextObjectID_DIfNotHigher(10));
  EXPECT_EQ(db->selectText("SELECT sequence_value FROM sequence_0"), "9");
  EXPECT_TRUE(db->setNextObjectID_DIfNotHigher(10));
  // Asking again for 10, or for a lower 4, leaves the stored 9 as it is.
  EXPECT_TRUE(db->setNextObjectID_DIfNotHigher(4));
  EXPECT_EQ(nextID(*db, 0), 10);
  // The lowest int32 value is written this way because the literal 2147483648 does not fit an int.
  // Even this lowest value does not lower the sequence.
  EXPECT_TRUE(db->setNextObjectID_DIfNotHigher(-2147483647 - 1));
  EXPECT_EQ(nextID(*db, 0), 11);
}

TEST_F(SQLite3OmfDBTest, ACallerTransactionDecidesForTheSequence) {
  auto db = created();
  ASSERT_TRUE(db->beginTransaction());
  // Inside the caller's transaction, both sequence calls join it rather than committing on their
  // own.
  EXPECT_EQ(nextID(*db, 0), 1);
  EXPECT_TRUE(db->setNextObjectID_DIfNotHigher(50));
  // Fails because the caller's transaction is still open.
  EXPECT_FALSE(db->beginTransaction());
  EXPECT_TRUE(db->abortTransaction());
  // Aborting undid both the taken ID and the raise, so the sequence gives 1 again.
  EXPECT_EQ(nextID(*db, 0), 1);
}

TEST_F(SQLite3OmfDBTest, SequenceFailuresNameTheirStep) {
  auto db = created();
  int32_t id = 0;
  // No sequence_7 table exists, so the UPDATE fails and its text is quoted in the error.
  EXPECT_FALSE(db->getNextID(7, id));
  EXPECT_TRUE(startsWith(db->getLocalError(),
                         "SQLite3OmfDB::getNextID: Query '\n"
                         "UPDATE sequence_7 SET sequence_value = sequence_value + 1;\n"
                         "' failed.\n\n"));
  // Succeeds only if the failure left no transaction open.
  EXPECT_TRUE(db->beginTransaction());
  EXPECT_TRUE(db->abortTransaction());

  db->clearLocalError();
  // With the rows gone, the UPDATE touches nothing and reading the value back finds no row. Both
  // failures stack up in call order.
  db->run("DELETE FROM sequence_1; DELETE FROM sequence_0");
  EXPECT_FALSE(db->getNextID(1, id));
  EXPECT_FALSE(db->setNextObjectID_DIfNotHigher(5));
  EXPECT_EQ(db->getLocalError(),
            "SQLite3OmfDB::getNextID: accessTuple() failed.\n"
            "SQLite3OmfDB::setNextObjectID_DIfNotHigher: there were no results.\n\n");

  db->clearLocalError();
  // A plain INT column holding NULL: NULL plus 1 stays NULL, so the value read back is NULL.
  db->run("DROP TABLE sequence_2; CREATE TABLE sequence_2 (sequence_value INT)");
  db->run("INSERT INTO sequence_2 VALUES (NULL)");
  id = 55;
  EXPECT_FALSE(db->getNextID(2, id));
  // id is left as it was when the value read is NULL.
  EXPECT_EQ(id, 55);
  EXPECT_EQ(db->getLocalError(), "SQLite3OmfDB::getNextID: NULL VALUE EXCEPTION.\n\n");
  EXPECT_TRUE(db->beginTransaction());
}

/* A deferred foreign key that the sequence update violates makes the COMMIT
 * fail with the transaction still open. */
TEST_F(SQLite3OmfDBTest, AFailedCommitOfTheSequenceIsReportedAndRolledBack) {
  auto db = created();
  // A deferred foreign key is checked only at COMMIT. The trigger adds an orphan child row on each
  // update of sequence_0, so only the commit fails.
  db->run("PRAGMA foreign_keys = ON");
  db->run("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
  db->run("CREATE TABLE child (parent_id INT REFERENCES parent(id) "
          "DEFERRABLE INITIALLY DEFERRED)");
  db->run("CREATE TRIGGER orphan AFTER UPDATE ON sequence_0 "
          "BEGIN INSERT INTO child VALUES (42); END");
  int32_t id = 0;
  EXPECT_FALSE(db->getNextID(0, id));
  EXPECT_TRUE(startsWith(db->getLocalError(),
                         "SQLite3OmfDB::getNextID: commitTransaction failed.\n\n"));
  // The backend rolled back its own update after the failed commit, so the value is still 0.
  EXPECT_EQ(db->selectText("SELECT sequence_value FROM sequence_0"), "0");
  // The open transaction was also ended, so a new one can begin.
  EXPECT_TRUE(db->beginTransaction());
}

TEST_F(SQLite3OmfDBTest, SequenceTablesAreNotMadeTwice) {
  auto db = created();
  // The step name in this error, including its number, must match exactly.
  EXPECT_FALSE(db->createSequenceTables());
  EXPECT_TRUE(
      startsWith(db->getLocalError(),
                 "SQLite3OmfDB::createSequenceTables118: Query '\n"
                 "CREATE TABLE sequence_0 (\n   sequence_value INTEGER PRIMARY KEY\n)\n"
                 "' failed.\n\n"));
  EXPECT_TRUE(db->beginTransaction());
}

TEST_F(SQLite3OmfDBTest, SequenceTablesOnTheirOwnCommit) {
  {
    SQLite3OmfConnection conn("omf", "");
    // Only makes an empty file, then closes it at the end of the block.
    ASSERT_TRUE(conn.useDatabase(m_path, "", true));
  }
  Probe db("omf", "");
  ASSERT_TRUE(db.useDatabase(m_path, "", true));
  EXPECT_TRUE(db.createSequenceTables());
  EXPECT_TRUE(db.beginTransaction());
  EXPECT_TRUE(db.abortTransaction());
  // Exactly the three sequence tables, committed without any caller transaction.
  EXPECT_EQ(db.selectText("SELECT count(*) FROM sqlite_master"), "3");
}

/*
 * Quoting and names.
 */

TEST_F(SQLite3OmfDBTest, LiteralsDoubleTheirApostrophesOnly) {
  Probe db("omf", "");
  // Only apostrophes are doubled. Backslash, newline and a NUL pass through unchanged, and
  // explicit lengths keep the NUL inside the strings.
  const std::pair<std::string, std::string> cases[] = {
      {"don't", "'don''t'"},
      {"", "''"},
      {"'", "''''"},
      {"a\\b\nc", "'a\\b\nc'"},
      {std::string("nul\0x", 5), std::string("'nul\0x'", 7)}};
  for (const auto& c : cases) {
    EXPECT_EQ(db.escapeStringForSQL(c.first), c.second);
  }
  EXPECT_EQ(db.getMaxStringSetJoins(), 0u);
}

TEST_F(SQLite3OmfDBTest, NamesAreCutOnlyAbove1024Bytes) {
  Probe db("omf", "");
  const std::string fits(1024, 'x');
  // A name of exactly 1024 bytes passes unchanged under either flag.
  EXPECT_EQ(db.normalizeTableName(fits, false), fits);
  EXPECT_EQ(db.normalizeTableName(fits, true), fits);
  const std::string long_name = fits + "y";
  const std::string shortened = db.normalizeTableName(long_name, false);
  ASSERT_EQ(shortened.size(), 1024u);
  // A 1025-byte name becomes 1024 bytes: the first 1015 kept, an underscore, then eight lowercase
  // hex digits.
  EXPECT_EQ(shortened.substr(0, 1015), fits.substr(0, 1015));
  EXPECT_EQ(shortened[1015], '_');
  EXPECT_EQ(shortened.find_first_not_of("0123456789abcdef", 1016), std::string::npos);
  // The flag makes no difference to the shortened result, and shortenNameIfTooLong gives the same
  // name.
  EXPECT_EQ(db.normalizeTableName(long_name, true), shortened);
  EXPECT_EQ(db.shortenNameIfTooLong(long_name), shortened);
}

/*
 * All monads, which every query reads.
 */

namespace {

/* Counts how often min_m is read. */
class MinReadsCounted : public Probe {
public:
  using Probe::Probe;

  // Counts the reads so a test can tell whether the bounds were fetched from the database again.
  int minReads = 0;

  // Counts the call, then does the probe's own read.
  bool getMin_m(monad_m& min_m) override {
    ++minReads;
    return Probe::getMin_m(min_m);
  }
};

/* The monads of the database as a query reads them, in a read group. */
std::string allMonads(OmfDB& db) {
  // Reads inside a ReadGroup on db, as a query would.
  ReadGroup group(db);
  SetOfMonads all;
  EXPECT_TRUE(db.getAll_m_1(all)) << db.errorMessage();
  return all.toString();
}

void setBounds(OmfDB& db, monad_m min_m, monad_m max_m) {
  // Because of &&, max_m is not set if setting min_m fails.
  EXPECT_TRUE(db.setMin_m(min_m, true) && db.setMax_m(max_m, true)) << db.errorMessage();
}

}  // namespace

/* min_m and max_m are read again only when the database may have changed
 * since, by whichever way it changed. */
TEST_F(SQLite3OmfDBTest, AllMonadsAreReadAgainOnlyAfterAChange) {
  const std::string other_path = m_folder.file("other.db");
  {
    Probe other("omf", "");
    ASSERT_TRUE(other.createDatabase(other_path, kCSUTF8, "")) << other.errorMessage();
    setBounds(other, 7, 9);
  }
  MinReadsCounted db("omf", "");
  ASSERT_TRUE(db.createDatabase(m_path, kCSUTF8, "")) << db.errorMessage();
  setBounds(db, 5, 30);
  EXPECT_EQ(allMonads(db), " { 5-30 } ");
  const int reads = db.minReads;
  EXPECT_EQ(allMonads(db), " { 5-30 } ");
  // The second read did not call getMin_m again.
  EXPECT_EQ(db.minReads, reads);

  sqlite3* writer = nullptr;
  // A separate raw handle on the same file, which changes it behind the backend's back.
  ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // Each change is made in turn and checked against the set a read must then give. The entries run
  // in order on the same backend.
  const struct {
    const char* change;
    std::function<void()> make;
    const char* after;
  } changes[] = {
      {"by this connection", [&] { setBounds(db, 5, 40); }, " { 5-40 } "},
      {"by another connection",
       [&] {
         EXPECT_EQ(sqlite3_exec(writer, "UPDATE max_m SET max_m = 50", nullptr, nullptr,
                                nullptr),
                   SQLITE_OK);
       },
       " { 5-50 } "},
      {"in the caller's transaction",
       [&] {
         // The transaction is begun and left open, so the read sees bounds changed inside it.
         EXPECT_TRUE(db.beginTransaction());
         setBounds(db, 3, 60);
       },
       " { 3-60 } "},
      {"in another file", [&] { EXPECT_TRUE(db.useDatabase(other_path, "", false)); },
       " { 7-9 } "},
  };
  for (const auto& c : changes) {
    c.make();
    EXPECT_EQ(allMonads(db), c.after) << c.change;
  }
  // Reading again after switching files still gives the other file's bounds.
  EXPECT_EQ(allMonads(db), " { 7-9 } ");
  sqlite3_close(writer);
}
