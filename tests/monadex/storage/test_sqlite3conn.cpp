#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/storage/sqlite3conn.h"
#include "support_temp_folder.h"

namespace {

const char NULL_VALUE_TEXT[] =
    "A OmfNULLValueException occurred: A NULL value was received from the backend.";
const char STATEMENT_LOST[] =
    "SQLite3OmfConnection: The database stayed locked, so the statement's writes were "
    "rolled back.";
const char FILE_MOVED[] =
    "SQLite3OmfConnection: The database file was replaced or removed after it was opened; "
    "open the database again.";

/* A connection on a fresh file in its own folder. */
class ConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_path = m_folder.file("test.db");
    m_conn = std::make_unique<SQLite3OmfConnection>("omf", "");
    ASSERT_TRUE(m_conn->useDatabase(m_path, "", true));
  }

  SQLite3OmfConnection& conn() { return *m_conn; }

  /* Reopens the file in a new connection, as the next user would. */
  void reopen() {
    m_conn.reset();
    m_conn = std::make_unique<SQLite3OmfConnection>(m_path, "");
    ASSERT_TRUE(m_conn->connectionOk());
  }

  int32_t countRows(const std::string& table) {
    int32_t count = -1;
    EXPECT_TRUE(conn().execSelect("SELECT count(*) FROM " + table));
    EXPECT_TRUE(conn().accessTuple(0, count));
    conn().finalize();
    return count;
  }

  TempFolder m_folder;
  std::string m_path;
  std::unique_ptr<SQLite3OmfConnection> m_conn;
};

/* Gives a test the step results that no query produces. */
class StepResultProbe : public SQLite3OmfConnection {
public:
  StepResultProbe() : SQLite3OmfConnection("omf", "") {}
  using SQLite3OmfConnection::takeStepResult;
};

}  // namespace

TEST(ConnectionWithoutFile, DefaultNameOpensNothingAndEveryOperationFailsQuietly) {
  for (const char* name : {"", "omf"}) {
    SCOPED_TRACE(name);
    SQLite3OmfConnection conn(name, "");
    EXPECT_TRUE(conn.connectionOk());
    EXPECT_FALSE(conn.execCommand("CREATE TABLE t (a INTEGER)"));
    EXPECT_FALSE(conn.execSelect("SELECT 1"));
    EXPECT_FALSE(conn.beginTransaction());
    EXPECT_FALSE(conn.commitTransaction());
    EXPECT_FALSE(conn.abortTransaction());
    EXPECT_FALSE(conn.vacuum(true));
    EXPECT_EQ(conn.getTupleCount(), -1);
    bool more = true;
    EXPECT_FALSE(conn.getNextTuple(more));
    EXPECT_FALSE(more);
    EXPECT_FALSE(conn.hasMoreTuples());
    int32_t value = 7;
    EXPECT_FALSE(conn.accessTuple(0, value));
    EXPECT_EQ(value, 7);
    std::string remote = "untouched";
    EXPECT_FALSE(conn.errorMessage(remote));
    EXPECT_EQ(remote, "untouched");
    EXPECT_FALSE(conn.defaultFalseHook(1, 2));
    EXPECT_EQ(conn.getLocalError(), "");
  }
}

TEST(ConnectionOpening, MissingFileIsCreatedOnlyWhenAsked) {
  TempFolder folder;
  const std::string path = folder.file("missing.db");

  SQLite3OmfConnection conn(path, "");
  EXPECT_FALSE(conn.connectionOk());
  EXPECT_EQ(conn.getLocalError(), "");
  EXPECT_FALSE(conn.execCommand("CREATE TABLE t (a INTEGER)"));
  EXPECT_EQ(access(path.c_str(), F_OK), -1);

  ASSERT_TRUE(conn.useDatabase(path, "", true));
  EXPECT_TRUE(conn.connectionOk());
  ASSERT_TRUE(conn.execCommand("CREATE TABLE t (a INTEGER)"));
  EXPECT_TRUE(fileExists(path.c_str()));
  EXPECT_FALSE(fileExists(folder.file("other.db").c_str()));

  /* Switching back to the default name closes the file. */
  EXPECT_TRUE(conn.useDatabase("omf", "", false));
  EXPECT_TRUE(conn.connectionOk());
  EXPECT_FALSE(conn.execSelect("SELECT a FROM t"));

  SQLite3OmfConnection again(path, "");
  EXPECT_TRUE(again.connectionOk());
  EXPECT_TRUE(again.execSelect("SELECT a FROM t"));
}

TEST(ConnectionOpening, FailedOpenKeepsNoHandle) {
  TempFolder folder;
  const std::string path = folder.file("no-such-folder/x.db");
  for (const char* key : {"", "\x01\x02\x03\x04\x05\x06\x07"}) {
    SCOPED_TRACE(key[0] ? "keyed" : "plain");
    SQLite3OmfConnection conn("omf", "");
    EXPECT_FALSE(conn.useDatabase(path, key, true));
    EXPECT_EQ(conn.getLocalError(), "unable to open database file");
    EXPECT_FALSE(conn.connectionOk());
    EXPECT_FALSE(conn.execCommand("CREATE TABLE t (a INTEGER)"));
    EXPECT_FALSE(conn.beginTransaction());
    EXPECT_EQ(conn.getTupleCount(), -1);
    EXPECT_EQ(conn.getLocalError(), "unable to open database file");
  }
}

TEST(ConnectionOpening, KeyThatDoesNotParseOpensNothing) {
  TempFolder folder;
  const std::string path = folder.file("k.db");
  SQLite3OmfConnection conn("omf", "");
  EXPECT_FALSE(conn.useDatabase(path, "12345678", true));
  EXPECT_EQ(conn.getLocalError(),
            "SQLite3OmfConnection::useDatabase: The key could not be parsed.");
  EXPECT_FALSE(conn.connectionOk());
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

TEST(ConnectionOpening, OutOfMemoryAtOpenLeavesNoHandle) {
  TempFolder folder;
  const std::string path = folder.file("m.db");
  sqlite3_initialize();
  const sqlite3_int64 soft_limit = sqlite3_soft_heap_limit64(-1);
  sqlite3_hard_heap_limit64(1);
  SQLite3OmfConnection conn(path, "");
  const bool opened = conn.useDatabase(path, "", true);
  sqlite3_hard_heap_limit64(0);
  sqlite3_soft_heap_limit64(soft_limit);

  EXPECT_FALSE(opened);
  EXPECT_EQ(conn.getLocalError(),
            "SQLite3OmfConnection::useDatabase: m_pDB was NULL. out of memory");
  EXPECT_FALSE(conn.connectionOk());
}

TEST(ConnectionOpening, UriLookingNameIsAPlainPath) {
  TempFolder folder;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  {
    SQLite3OmfConnection conn("omf", "");
    EXPECT_TRUE(conn.useDatabase("file:u.db?mode=memory", "", true));
    EXPECT_TRUE(conn.execCommand("CREATE TABLE t (a INTEGER)"));
  }
  const bool literal_file = fileExists("file:u.db?mode=memory");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(literal_file);
}

TEST_F(ConnectionTest, TemporaryStorageIsInMemory) {
  int32_t store = -1;
  ASSERT_TRUE(conn().execSelect("PRAGMA temp_store"));
  ASSERT_TRUE(conn().accessTuple(0, store));
  EXPECT_EQ(store, 2);
}

TEST_F(ConnectionTest, StepsThroughRowsAndReportsTheEnd) {
  ASSERT_TRUE(conn().execCommand(
      "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"));

  ASSERT_TRUE(conn().execSelect("SELECT a FROM t WHERE a > 5"));
  EXPECT_FALSE(conn().hasMoreTuples());
  int32_t value = 99;
  std::string text = "untouched";
  bool flag = true;
  EXPECT_FALSE(conn().accessTuple(0, value));
  EXPECT_FALSE(conn().accessTuple(0, text));
  EXPECT_FALSE(conn().accessTuple(0, flag));
  EXPECT_EQ(value, 99);
  EXPECT_EQ(text, "untouched");

  ASSERT_TRUE(conn().execSelect("SELECT a FROM t ORDER BY a"));
  bool more = false;
  for (int32_t expected : {1, 2}) {
    ASSERT_TRUE(conn().hasMoreTuples());
    ASSERT_TRUE(conn().accessTuple(0, value));
    EXPECT_EQ(value, expected);
    ASSERT_TRUE(conn().getNextTuple(more));
  }
  EXPECT_FALSE(more);
  EXPECT_FALSE(conn().hasMoreTuples());
  EXPECT_EQ(conn().getTupleCount(), 0);

  /* After finalize no statement is left to read from. */
  ASSERT_TRUE(conn().execSelect("SELECT a FROM t"));
  conn().finalize();
  EXPECT_FALSE(conn().accessTuple(0, value));
  EXPECT_FALSE(conn().getNextTuple(more));
  EXPECT_FALSE(more);
  EXPECT_EQ(conn().getLocalError(), "");
}

TEST_F(ConnectionTest, ColumnReadsByKind) {
  ASSERT_TRUE(
      conn().execSelect("SELECT 0, NULL, '', x'610062', 'a' || char(0) || 'b', 42, 1.5, "
                        "'Y', 'Yes', 'N', 'y', 'x'"));
  ASSERT_TRUE(conn().hasMoreTuples());

  int32_t number = -1;
  EXPECT_TRUE(conn().accessTuple(0, number));
  EXPECT_EQ(number, 0);
  EXPECT_TRUE(conn().accessTuple(5, number));
  EXPECT_EQ(number, 42);

  struct TextCase {
    int column;
    std::string expected;
  };
  const TextCase texts[] = {
      {2, ""}, {3, std::string("a\0b", 3)}, {4, "a"}, {5, "42"}, {6, "1.5"}, {8, "Yes"}};
  for (const TextCase& c : texts) {
    std::string value = "untouched";
    EXPECT_TRUE(conn().accessTuple(c.column, value));
    EXPECT_EQ(value, c.expected) << "column " << c.column;
  }

  struct FlagCase {
    int column;
    bool expected;
  };
  const FlagCase flags[] = {{7, true}, {8, true}, {9, false}, {10, false}, {11, false}};
  for (const FlagCase& c : flags) {
    bool value = !c.expected;
    EXPECT_TRUE(conn().accessTuple(c.column, value));
    EXPECT_EQ(value, c.expected) << "column " << c.column;
  }

  /* NULL raises in every form, and so does the empty text read as a flag. */
  std::string text;
  bool flag = false;
  EXPECT_THROW(conn().accessTuple(1, number), OmfNULLValueException);
  EXPECT_THROW(conn().accessTuple(1, text), OmfNULLValueException);
  EXPECT_THROW(conn().accessTuple(1, flag), OmfNULLValueException);
  EXPECT_THROW(conn().accessTuple(2, flag), OmfNULLValueException);
  try {
    conn().accessTuple(1, number);
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text(), NULL_VALUE_TEXT);
  }
}

TEST_F(ConnectionTest, LibraryErrorsGoToTheLocalErrorText) {
  EXPECT_FALSE(conn().execSelect("SELEC 1"));
  EXPECT_EQ(conn().getLocalError(), "near \"SELEC\": syntax error");

  EXPECT_FALSE(conn().execCommand("INSERT INTO nowhere VALUES (1)"));
  EXPECT_EQ(conn().getLocalError(), "near \"SELEC\": syntax error. no such table: nowhere");

  /* A step that fails says the library's cause, once. */
  conn().clearLocalError();
  EXPECT_FALSE(conn().execSelect("SELECT abs(-9223372036854775808)"));
  EXPECT_FALSE(conn().hasMoreTuples());
  EXPECT_EQ(conn().getLocalError(), "integer overflow");
}

TEST(ConnectionStepResults, MisuseAndUnknownResults) {
  StepResultProbe conn;
  bool more = true;
  EXPECT_FALSE(conn.takeStepResult(SQLITE_MISUSE, more));
  EXPECT_FALSE(more);
  EXPECT_FALSE(conn.hasMoreTuples());
  EXPECT_EQ(conn.getLocalError(), "GetNetxTuple: result == SQLITE_MISUSE.");

  EXPECT_TRUE(conn.takeStepResult(SQLITE_ROW, more));
  EXPECT_TRUE(more);
  try {
    conn.takeStepResult(SQLITE_CORRUPT, more);
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    const std::string prefix = "MonadexException:sqlite3conn:";
    const std::string message = ":We should not get any other return values than the above";
    EXPECT_EQ(e.text().compare(0, prefix.size(), prefix), 0) << e.text();
    ASSERT_GT(e.text().size(), prefix.size() + message.size());
    EXPECT_EQ(e.text().substr(e.text().size() - message.size()), message);
  }
  EXPECT_TRUE(more);
  EXPECT_TRUE(conn.hasMoreTuples());
}

TEST_F(ConnectionTest, TransactionsCommitAbortAndDoNotNest) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));

  EXPECT_FALSE(conn().commitTransaction());
  EXPECT_EQ(conn().getLocalError(), "commitTransaction: No transaction in progress.");
  conn().clearLocalError();
  EXPECT_FALSE(conn().abortTransaction());
  EXPECT_EQ(conn().getLocalError(), "abortTransaction: No transaction in progress.");
  conn().clearLocalError();

  ASSERT_TRUE(conn().beginTransaction());
  EXPECT_FALSE(conn().beginTransaction());
  EXPECT_EQ(conn().getLocalError(), "");
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(conn().commitTransaction());

  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (2)"));
  ASSERT_TRUE(conn().abortTransaction());
  EXPECT_EQ(countRows("t"), 1);
}

TEST_F(ConnectionTest, FailedBeginStartsNoTransaction) {
  ASSERT_TRUE(conn().execCommand("BEGIN"));
  EXPECT_FALSE(conn().beginTransaction());
  EXPECT_EQ(conn().getLocalError(), "cannot start a transaction within a transaction");
  conn().clearLocalError();
  EXPECT_FALSE(conn().commitTransaction());
  EXPECT_EQ(conn().getLocalError(), "commitTransaction: No transaction in progress.");
}

TEST_F(ConnectionTest, FailedCommitFollowsTheLibrarysTransactionState) {
  ASSERT_TRUE(conn().execCommand(
      "PRAGMA foreign_keys = ON;"
      "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
      "CREATE TABLE child (p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"));

  /* A deferred constraint keeps the transaction open. */
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO child VALUES (7)"));
  EXPECT_FALSE(conn().commitTransaction());
  EXPECT_EQ(conn().getLocalError(), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(conn().abortTransaction());
  EXPECT_EQ(countRows("child"), 0);

  /* A transaction that the library has already ended stays ended. */
  conn().clearLocalError();
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("COMMIT"));
  EXPECT_FALSE(conn().commitTransaction());
  EXPECT_EQ(conn().getLocalError(), "cannot commit - no transaction is active");
  EXPECT_TRUE(conn().beginTransaction());
  EXPECT_TRUE(conn().commitTransaction());
}

TEST_F(ConnectionTest, OpenTransactionIsCommittedOnCloseAndOnSwitch) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (1)"));
  reopen();
  EXPECT_EQ(countRows("t"), 1);

  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (2)"));
  ASSERT_TRUE(conn().useDatabase(m_folder.file("other.db"), "", true));
  EXPECT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().useDatabase(m_path, "", false));
  EXPECT_EQ(countRows("t"), 2);
}

TEST_F(ConnectionTest, BusyDatabaseIsWaitedFor) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  ASSERT_TRUE(conn().execCommand("BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);"));

  std::atomic<bool> started(false);
  std::atomic<bool> done(false);
  bool inserted = false;
  std::thread writer([&] {
    started = true;
    SQLite3OmfConnection other(m_path, "");
    inserted = other.execCommand("INSERT INTO t VALUES (2)");
    done = true;
  });
  while (!started) {
    std::this_thread::yield();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done); /* it cannot get past the exclusive lock */
  ASSERT_TRUE(conn().execCommand("COMMIT"));
  writer.join();
  EXPECT_TRUE(inserted);
  EXPECT_EQ(countRows("t"), 2);
}

/* A text of several statements that meets a lock waits at the statement
 * that met it and goes on from there: the statements before it run once. */
TEST_F(ConnectionTest, ABusyTextGoesOnFromTheStatementThatWaited) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  SQLite3OmfConnection other(m_path, "");
  ASSERT_TRUE(other.execCommand("CREATE TEMP TABLE log (a INTEGER); SELECT count(*) FROM t;"));
  ASSERT_TRUE(conn().execCommand("BEGIN EXCLUSIVE"));

  bool ran = false;
  std::thread writer([&] {
    ran = other.execCommand("INSERT INTO log VALUES (1); INSERT INTO t VALUES (2);");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(conn().execCommand("COMMIT"));
  writer.join();
  EXPECT_TRUE(ran) << other.getLocalError();
  EXPECT_EQ(countRows("t"), 1);
  int32_t logged = -1;
  ASSERT_TRUE(other.execSelect("SELECT count(*) FROM log"));
  ASSERT_TRUE(other.accessTuple(0, logged));
  EXPECT_EQ(logged, 1);
}

/* Past the busy time-out every kind of statement fails with the library's
 * text; inside a transaction the whole transaction goes, and nothing meant
 * for it lands until the caller has ended it. */
TEST_F(ConnectionTest, ALockHeldPastTheTimeOutFailsTheStatementAndItsTransaction) {
  const char locked[] = "database is locked";
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);"));
  SQLite3OmfConnection other(m_path, "");
  EXPECT_EQ(other.busyTimeout(), SQLite3OmfConnection::DEFAULT_BUSY_TIMEOUT_MS);
  other.setBusyTimeout(20);
  ASSERT_TRUE(conn().execCommand("BEGIN EXCLUSIVE"));

  struct Case {
    const char* what;
    std::function<bool()> run;
    std::string text;
  };
  const Case cases[] = {
      {"execCommand", [&] { return other.execCommand("INSERT INTO t VALUES (2)"); }, locked},
      {"execSelect", [&] { return other.execSelect("SELECT count(*) FROM t"); }, locked},
      {"execOneStatement", [&] { return other.execOneStatement("DELETE FROM t"); }, locked},
      {"execRepeated",
       [&] {
         return other.execRepeated("INSERT INTO t VALUES (?)", {{false, 2, ""}});
       },
       locked},
      {"vacuum", [&] { return other.vacuum(false); },
       std::string("SQLite3OmfConnection::vacuum: VACUUM failed.\n") + locked},
  };
  for (const Case& c : cases) {
    other.clearLocalError();
    EXPECT_FALSE(c.run()) << c.what;
    EXPECT_EQ(other.getLocalError(), c.text) << c.what;
  }

  other.clearLocalError();
  ASSERT_TRUE(other.beginTransaction());
  EXPECT_FALSE(other.execCommand("INSERT INTO t VALUES (3)"));
  EXPECT_EQ(other.getLocalError(), locked);
  ASSERT_TRUE(conn().execCommand("COMMIT"));
  /* The lock is free now, but the transaction is gone: nothing meant for
   * it runs on its own. */
  const std::string lost =
      "SQLite3OmfConnection: The database stayed locked, so the transaction was rolled back; "
      "end it before going on.";
  for (const Case& c : cases) {
    other.clearLocalError();
    EXPECT_FALSE(c.run()) << c.what;
    EXPECT_EQ(other.getLocalError(), lost) << c.what;
  }
  EXPECT_FALSE(other.beginTransaction());
  other.clearLocalError();
  EXPECT_FALSE(other.commitTransaction());
  EXPECT_EQ(other.getLocalError(), lost);

  /* Ended, by commit or by abort, the connection works again. */
  ASSERT_TRUE(other.execCommand("INSERT INTO t VALUES (4)"));
  ASSERT_TRUE(conn().execCommand("BEGIN EXCLUSIVE"));
  ASSERT_TRUE(other.beginTransaction());
  EXPECT_FALSE(other.execCommand("INSERT INTO t VALUES (5)"));
  ASSERT_TRUE(conn().execCommand("COMMIT"));
  EXPECT_TRUE(other.abortTransaction());
  ASSERT_TRUE(other.beginTransaction());
  ASSERT_TRUE(other.execCommand("INSERT INTO t VALUES (6)"));
  ASSERT_TRUE(other.commitTransaction());

  /* A commit that cannot get past a reader loses its transaction too. */
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_EQ(countRows("t"), 3);
  ASSERT_TRUE(other.beginTransaction());
  ASSERT_TRUE(other.execCommand("INSERT INTO t VALUES (7)"));
  other.clearLocalError();
  EXPECT_FALSE(other.commitTransaction());
  EXPECT_EQ(other.getLocalError(), locked);
  EXPECT_TRUE(other.abortTransaction());
  ASSERT_TRUE(conn().commitTransaction());

  ASSERT_TRUE(conn().execSelect("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)"));
  std::string rows;
  ASSERT_TRUE(conn().accessTuple(0, rows));
  EXPECT_EQ(rows, "1,4,6");
}

namespace {

/* One side of two writers on one file.  A reads in its transaction and
 * then wants to write; B has written meanwhile and wants to commit: each
 * waits for the other's lock.  The step functions do one side's work
 * between the hand-overs; each answers whether its side saw what it must:
 * B commits, A's write fails with the library's text and costs A its
 * whole transaction, so that nothing of A's lands in the file. */
bool writerARead(SQLite3OmfConnection& a) {
  int32_t rows = -1;
  bool ok = a.beginTransaction() && a.execSelect("SELECT count(*) FROM t") &&
            a.accessTuple(0, rows) && rows == 1;
  a.finalize();
  return ok;
}

bool writerAWrites(SQLite3OmfConnection& a) {
  const bool wrote = a.execCommand("INSERT INTO t VALUES ('A')");
  const std::string text = a.getLocalError();
  /* Whatever a caller does next, nothing of the transaction survives. */
  const bool wrote_again = a.execCommand("INSERT INTO t VALUES ('A again')");
  const bool committed = a.commitTransaction();
  return !wrote && text.compare(0, 18, "database is locked") == 0 && !wrote_again &&
         !committed;
}

bool writerBWrites(SQLite3OmfConnection& b) {
  return b.beginTransaction() && b.execCommand("INSERT INTO t VALUES ('B')");
}

bool writerBCommits(SQLite3OmfConnection& b) { return b.commitTransaction(); }

/* The file the two writers leave: "ok" and exactly the rows committed. */
void expectOnlyWriterBsRow(const std::string& path) {
  SQLite3OmfConnection conn(path, "");
  std::string check;
  ASSERT_TRUE(conn.execSelect("PRAGMA integrity_check"));
  ASSERT_TRUE(conn.accessTuple(0, check));
  EXPECT_EQ(check, "ok");
  std::string rows;
  ASSERT_TRUE(conn.execSelect(
      "SELECT group_concat(who, ',') FROM (SELECT who FROM t ORDER BY rowid)"));
  ASSERT_TRUE(conn.accessTuple(0, rows));
  EXPECT_EQ(rows, "first,B");
}

void makeWritersFile(const std::string& path) {
  SQLite3OmfConnection conn("omf", "");
  ASSERT_TRUE(conn.useDatabase(path, "", true));
  ASSERT_TRUE(conn.execCommand("CREATE TABLE t (who TEXT); INSERT INTO t VALUES ('first');"));
}

void signal(int fd) {
  const char go = 1;
  ASSERT_EQ(write(fd, &go, 1), 1);
}

bool awaitSignal(int fd) {
  char go = 0;
  return read(fd, &go, 1) == 1;
}

/* Waits for the children to end by themselves; kills them when they have
 * not after a minute, which only a wait that never ends takes. */
void expectChildrenEndAlive(const std::vector<pid_t>& children) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (pid_t child : children) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "a writer waited without end";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "child " << child << " saw the wrong outcome";
  }
}

}  // namespace

TEST(ConnectionBusy, TwoWritingProcessesEndAndLeaveTheFileWhole) {
  TempFolder folder;
  const std::string path = folder.file("shared.db");
  makeWritersFile(path);

  int a_to_b[2];
  int b_to_a[2];
  ASSERT_EQ(pipe(a_to_b), 0);
  ASSERT_EQ(pipe(b_to_a), 0);
  const pid_t a = fork();
  ASSERT_GE(a, 0);
  if (a == 0) {
    SQLite3OmfConnection conn(path, "");
    bool ok = writerARead(conn);
    signal(a_to_b[1]);
    ok = awaitSignal(b_to_a[0]) && ok && writerAWrites(conn);
    _exit(ok ? 0 : 1);
  }
  const pid_t b = fork();
  ASSERT_GE(b, 0);
  if (b == 0) {
    SQLite3OmfConnection conn(path, "");
    bool ok = awaitSignal(a_to_b[0]) && writerBWrites(conn);
    signal(b_to_a[1]);
    ok = ok && writerBCommits(conn);
    _exit(ok ? 0 : 1);
  }
  for (int fd : {a_to_b[0], a_to_b[1], b_to_a[0], b_to_a[1]}) {
    close(fd);
  }
  expectChildrenEndAlive({a, b});
  expectOnlyWriterBsRow(path);
}

TEST(ConnectionBusy, TwoWritingConnectionsOfOneProcessEndAndLeaveTheFileWhole) {
  TempFolder folder;
  const std::string path = folder.file("shared.db");
  makeWritersFile(path);
  SQLite3OmfConnection a(path, "");
  SQLite3OmfConnection b(path, "");

  std::atomic<bool> b_wrote(false);
  bool b_ok = false;
  ASSERT_TRUE(writerARead(a));
  std::thread writer_b([&] {
    b_ok = writerBWrites(b);
    b_wrote = true;
    b_ok = writerBCommits(b) && b_ok;
  });
  while (!b_wrote) {
    std::this_thread::yield();
  }
  const bool a_ok = writerAWrites(a);
  writer_b.join();
  EXPECT_TRUE(a_ok) << a.getLocalError();
  EXPECT_TRUE(b_ok) << b.getLocalError();
  expectOnlyWriterBsRow(path);
}

TEST_F(ConnectionTest, LastInsertRowIdKeepsItsLow32Bits) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)"));
  struct Case {
    const char* rowid;
    int32_t expected;
  };
  const Case cases[] = {{"5", 5}, {"4294967303", 7}, {"4294967295", -1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(
        conn().execCommand(std::string("INSERT INTO t VALUES (") + c.rowid + ", 'x')"));
    int32_t id = 0;
    conn().getLastInsertRowID(id);
    EXPECT_EQ(id, c.expected) << c.rowid;
  }
}

TEST_F(ConnectionTest, VacuumAndAnalyze) {
  ASSERT_TRUE(
      conn().execCommand("CREATE TABLE t (a INTEGER, b TEXT); CREATE INDEX t_a ON t (a);"
                         "INSERT INTO t VALUES (1, 'one'); INSERT INTO t VALUES (2, 'two');"));
  ASSERT_TRUE(conn().vacuum(false));
  EXPECT_EQ(countRows("sqlite_master WHERE name = 'sqlite_stat1'"), 0);
  ASSERT_TRUE(conn().vacuum(true));
  EXPECT_EQ(countRows("sqlite_master WHERE name = 'sqlite_stat1'"), 1);
  EXPECT_EQ(conn().getLocalError(), "");

  ASSERT_TRUE(conn().beginTransaction());
  EXPECT_FALSE(conn().vacuum(true));
  EXPECT_EQ(conn().getLocalError(), "SQLite3OmfConnection::vacuum: VACUUM failed.\n"
                                    "cannot VACUUM from within a transaction");
  ASSERT_TRUE(conn().abortTransaction());

  /* A statistics table of the wrong shape passes VACUUM but not ANALYZE. */
  conn().clearLocalError();
  ASSERT_TRUE(conn().execCommand("DROP TABLE sqlite_stat1; PRAGMA writable_schema = ON;"
                                 "CREATE TABLE sqlite_stat1 (x);"
                                 "PRAGMA writable_schema = OFF;"));
  EXPECT_FALSE(conn().vacuum(true));
  EXPECT_EQ(conn().getLocalError(), "SQLite3OmfConnection::vacuum: ANALYZE failed.\n"
                                    "SQL logic error");
}

TEST_F(ConnectionTest, RepeatedStatementsBindTheirValuesAndStayPrepared) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER, b TEXT)"));
  const std::string insert = "INSERT INTO t VALUES (?, ?)";
  const std::string hostile = "'); DROP TABLE t; --\xc3\xb1\\";
  ASSERT_TRUE(conn().execRepeated(insert, {{false, 7, ""}, {true, 0, hostile}}));
  ASSERT_TRUE(conn().execRepeated(insert, {{false, -3, ""}, {true, 0, ""}}));
  /* Another text is prepared in place of the first. */
  ASSERT_TRUE(conn().execRepeated("UPDATE t SET a = a + ? WHERE a = ?",
                                  {{false, 10, ""}, {false, 7, ""}}));
  ASSERT_TRUE(conn().execSelect("SELECT a, b, typeof(a) FROM t ORDER BY a"));
  std::string text;
  int32_t number = 0;
  ASSERT_TRUE(conn().accessTuple(0, number));
  EXPECT_EQ(number, -3);
  ASSERT_TRUE(conn().accessTuple(1, text));
  EXPECT_EQ(text, "");
  bool more = false;
  ASSERT_TRUE(conn().getNextTuple(more));
  ASSERT_TRUE(conn().accessTuple(0, number));
  EXPECT_EQ(number, 17);
  ASSERT_TRUE(conn().accessTuple(1, text));
  EXPECT_EQ(text, hostile);
  ASSERT_TRUE(conn().accessTuple(2, text));
  EXPECT_EQ(text, "integer");
  conn().finalize();
  EXPECT_EQ(conn().getLocalError(), "");
}

/* A statement left prepared stands in the way of nothing: transactions,
 * schema changes, VACUUM and closing the file. */
TEST_F(ConnectionTest, APreparedRepeatedStatementBlocksNothing) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER); CREATE TABLE u (a INTEGER)"));
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 1, ""}}));
  ASSERT_TRUE(conn().abortTransaction());
  EXPECT_EQ(countRows("t"), 0);
  ASSERT_TRUE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 2, ""}}));
  ASSERT_TRUE(conn().execCommand("DROP TABLE u"));
  ASSERT_TRUE(conn().vacuum(false));
  ASSERT_TRUE(conn().execCommand("DROP TABLE t"));
  EXPECT_FALSE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 3, ""}}));
  EXPECT_EQ(conn().getLocalError(), "no such table: t");

  conn().clearLocalError();
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  ASSERT_TRUE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 4, ""}}));
  /* The file is really closed: it can be removed and made again. */
  ASSERT_TRUE(conn().useDatabase(m_folder.file("other.db"), "", true));
  ASSERT_EQ(unlink(m_path.c_str()), 0);
  ASSERT_TRUE(conn().useDatabase(m_path, "", true));
  EXPECT_EQ(countRows("sqlite_master"), 0);
}

TEST_F(ConnectionTest, ARefusedRepeatedStatementReportsTheLibrarysText) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER NOT NULL UNIQUE)"));
  EXPECT_FALSE(conn().execRepeated("INSERT INTO t VALUES (?", {{false, 1, ""}}));
  EXPECT_EQ(conn().getLocalError(), "incomplete input");
  conn().clearLocalError();
  ASSERT_TRUE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 1, ""}}));
  EXPECT_FALSE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 1, ""}}));
  EXPECT_EQ(conn().getLocalError(), "UNIQUE constraint failed: t.a");
  /* Too many values for the statement. */
  conn().clearLocalError();
  EXPECT_FALSE(
      conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 2, ""}, {false, 3, ""}}));
  EXPECT_EQ(conn().getLocalError(), "column index out of range");
  ASSERT_TRUE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, 2, ""}}));
  EXPECT_EQ(countRows("t"), 2);
}

/*
 * Kept statements, bound queries and read groups.
 */

namespace {

/* Column 0 of every row of the query just run, as text; then the query
 * is finalized. */
std::vector<std::string> rowsOfColumn0(SQLite3OmfConnection& conn) {
  std::vector<std::string> values;
  bool more = conn.hasMoreTuples();
  while (more) {
    std::string value;
    EXPECT_TRUE(conn.accessTuple(0, value));
    values.push_back(value);
    EXPECT_TRUE(conn.getNextTuple(more));
  }
  conn.finalize();
  return values;
}

/* Column 0 of every row of a query, as text. */
std::vector<std::string> column0(SQLite3OmfConnection& conn, const std::string& sql) {
  EXPECT_TRUE(conn.execSelect(sql)) << conn.getLocalError();
  return rowsOfColumn0(conn);
}

/* Column 0 of every row of a bound query, as text. */
std::vector<std::string> boundColumn0(SQLite3OmfConnection& conn, const std::string& literal,
                                      const std::string& shape,
                                      const std::vector<int32_t>& numbers) {
  EXPECT_TRUE(conn.execSelectBound(literal, shape, numbers)) << conn.getLocalError();
  return rowsOfColumn0(conn);
}

typedef std::vector<std::string> Texts;

}  // namespace

/* A kept statement never runs against a schema it was not made for,
 * whether this connection or another one changed the schema, and the
 * failure that SQLite reports for a stale legacy statement never reaches
 * the caller. */
TEST_F(ConnectionTest, AKeptQueryFollowsEverySchemaChange) {
  const std::string query = "SELECT * FROM t ORDER BY 1";
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x')"));
  EXPECT_EQ(column0(conn(), query), Texts({"x"}));

  /* Changed here: a new first column. */
  ASSERT_TRUE(conn().execCommand("DROP TABLE t; CREATE TABLE t (b INTEGER, a TEXT);"
                                 "INSERT INTO t VALUES (2, 'y'), (1, 'z')"));
  EXPECT_EQ(column0(conn(), query), Texts({"1", "2"}));

  /* Changed by another connection, which this one learns only when its
   * kept statement starts. */
  {
    SQLite3OmfConnection other(m_path, "");
    ASSERT_TRUE(other.execCommand("DROP TABLE t; CREATE TABLE t (c TEXT);"
                                  "INSERT INTO t VALUES ('w')"));
  }
  EXPECT_EQ(column0(conn(), query), Texts({"w"}));

  /* Dropped by another connection: the text fails as a new one would. */
  {
    SQLite3OmfConnection other(m_path, "");
    ASSERT_TRUE(other.execCommand("DROP TABLE t"));
  }
  EXPECT_FALSE(conn().execSelect(query));
  EXPECT_EQ(conn().getLocalError(), "no such table: t");
  EXPECT_FALSE(conn().hasMoreTuples());
  conn().clearLocalError();
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (d TEXT); INSERT INTO t VALUES ('v')"));
  EXPECT_EQ(column0(conn(), query), Texts({"v"}));
  EXPECT_EQ(conn().getLocalError(), "");
}

/* A bound query gives the rows of its literal text, for every set of
 * numbers; a query of no statement still fails as before. */
TEST_F(ConnectionTest, ABoundQueryGivesTheRowsOfItsLiteralText) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(conn().execRepeated("INSERT INTO t VALUES (?)", {{false, i, ""}}));
  }
  const std::string shape = "SELECT a FROM t WHERE a >= ? AND a <= ? ORDER BY a";
  const std::pair<int32_t, int32_t> windows[] = {{3, 5}, {19, 40}, {7, 6}, {-4, 1}};
  for (const auto& window : windows) {
    const std::string literal = "SELECT a FROM t WHERE a >= " + std::to_string(window.first) +
                                " AND a <= " + std::to_string(window.second) + " ORDER BY a";
    const Texts expected = column0(conn(), literal);
    EXPECT_EQ(boundColumn0(conn(), literal, shape, {window.first, window.second}), expected);
  }
  /* A shape that does not take its numbers is a fault of its maker. */
  EXPECT_THROW(
      conn().execSelectBound("SELECT a FROM t WHERE a = 1", "SELECT a FROM t WHERE a = ?", {}),
      MonadexException);
  conn().finalize();
  EXPECT_FALSE(conn().execSelect("  "));
  EXPECT_EQ(conn().getLocalError(), "");
}

namespace {

/* Column 0 of every row of a query run as it is, through a plain handle. */
std::vector<std::string> plainColumn0(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> values;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db) << "\n"
      << sql;
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    values.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return values;
}

}  // namespace

/* Queries that differ only in their string literals share one statement,
 * each literal bound as a parameter; every such query gives the rows of
 * its text as it is, whatever its literals hold and whatever stands around
 * them (quoted names, blobs, comments, numbers bound beside them), and a
 * text whose literals cannot be told apart runs as it is. */
TEST_F(ConnectionTest, QueriesThatDifferInTheirStringsGiveTheRowsOfTheirText) {
  ASSERT_TRUE(conn().execCommand(
      "CREATE TABLE t (a TEXT, \"it's\" INTEGER, n INTEGER);"
      "INSERT INTO t VALUES ('x', 1, 1), ('it''s', 2, 2), ('', 3, 3), ('a?b', 4, 4),"
      " ('c;d', 5, 5), ('--e', 6, 6), ('A', 7, 7), ('ñu', 8, 8), ('x''', 9, 9)"));
  const char* const queries[] = {
      "SELECT n FROM t WHERE a = 'x'",
      "SELECT n FROM t WHERE a = 'it''s'",
      "SELECT n FROM t WHERE a = ''",
      "SELECT n FROM t WHERE a = 'a?b'",
      "SELECT n FROM t WHERE a = 'c;d'",
      "SELECT n FROM t WHERE a = '--e' -- a comment with ' in it\n ORDER BY n",
      "SELECT n FROM t WHERE a = 'x''' /* ' */",
      "SELECT n FROM t WHERE a IN ('x', 'A', 'ñu') ORDER BY n",
      "SELECT \"it's\" FROM t WHERE a = 'A'",
      "SELECT [it's] FROM t WHERE `a` = 'ñu'",
      "SELECT n FROM t WHERE CAST(a AS BLOB) = X'41'",
      "  select 'lit' || a FROM t WHERE n = 3",
      "WITH w AS (SELECT a FROM t WHERE n < 3) SELECT a FROM w WHERE a <> 'x'",
      "SELECT n FROM t WHERE a = 'x'; SELECT 'other'",
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* query : queries) {
      EXPECT_EQ(column0(conn(), query), plainColumn0(m_path, query)) << query;
    }
  }
  /* A pattern reaches the connection's REGEXP as it would as a literal. */
  EXPECT_EQ(column0(conn(), "SELECT n FROM t WHERE a REGEXP '^[xA]' ORDER BY n"),
            Texts({"1", "7", "9"}));
  EXPECT_EQ(column0(conn(), "SELECT n FROM t WHERE a REGEXP '''$' ORDER BY n"), Texts({"9"}));
  /* A bound query's numbers and its string literals are parameters in the
   * order of the text. */
  const std::string shape = "SELECT a FROM t WHERE n >= ? AND a <> 'x' AND n <= ? ORDER BY n";
  for (const auto& window : {std::make_pair(1, 3), std::make_pair(2, 9)}) {
    const std::string literal = "SELECT a FROM t WHERE n >= " + std::to_string(window.first) +
                                " AND a <> 'x' AND n <= " + std::to_string(window.second) +
                                " ORDER BY n";
    EXPECT_EQ(boundColumn0(conn(), literal, shape, {window.first, window.second}),
              plainColumn0(m_path, literal))
        << literal;
  }
  /* A literal left open fails as the text does. */
  EXPECT_FALSE(conn().execSelect("SELECT n FROM t WHERE a = 'x"));
  EXPECT_EQ(conn().getLocalError(), "unrecognized token: \"'x\"");
}

namespace {

/* The handle of the connection opened last while catchHandles is on:
 * SQLite hands every new handle to its automatic extensions. */
sqlite3* g_caughtHandle = nullptr;

int catchHandle(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
  g_caughtHandle = db;
  return SQLITE_OK;
}

void catchHandles(bool on) {
  typedef void (*EntryPoint)(void);
  const EntryPoint entry = reinterpret_cast<EntryPoint>(catchHandle);
  if (on) {
    sqlite3_auto_extension(entry);
  } else {
    sqlite3_cancel_auto_extension(entry);
  }
}

/* The number of "?" of each statement prepared on a handle now, in order. */
std::vector<int> parametersOfPrepared(sqlite3* db) {
  std::vector<int> counts;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr;
       s = sqlite3_next_stmt(db, s)) {
    counts.push_back(sqlite3_bind_parameter_count(s));
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

}  // namespace

/* SQLite reads a single-quoted text as a name where only a name can stand
 * (an alias, a table, a type, a collation, an index, a window); such a
 * query gives the rows of its text as SQLite runs it, and a faulty one the
 * library's text for it.  String literals that are values still become
 * parameters of one kept statement. */
TEST_F(ConnectionTest, SingleQuotedNamesRunAsTheTextSaysAndValuesStayParameters) {
  ASSERT_TRUE(conn().execCommand(
      "CREATE TABLE t (n INTEGER, a TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y');"
      "CREATE INDEX i ON t (a); CREATE TABLE k (n INTEGER); INSERT INTO k VALUES (2)"));
  const char* const queries[] = {
      "SELECT n AS 'alias' FROM t ORDER BY n",
      "SELECT n 'alias' FROM t ORDER BY n",
      "SELECT n FROM 't' ORDER BY n",
      "SELECT u.n FROM t AS 'u' ORDER BY 1",
      "SELECT 't'.n FROM t ORDER BY 1",
      "SELECT n FROM 'main'.'t' WHERE a = 'y'",
      "SELECT CAST(n AS 'TEXT') || a FROM t ORDER BY n",
      "SELECT a FROM t ORDER BY a COLLATE 'nocase'",
      "SELECT n FROM t INDEXED BY 'i' WHERE a = 'x'",
      "SELECT v.n FROM t JOIN t AS v USING ('n') WHERE v.a = 'y'",
      "WITH 'w' AS (SELECT n FROM t) SELECT n FROM 'w' ORDER BY n",
      "SELECT n FROM t WHERE n IN 'k'",
      "SELECT sum(n) OVER 'o' FROM t WINDOW 'o' AS (ORDER BY n) ORDER BY n",
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* query : queries) {
      const Texts expected = plainColumn0(m_path, query);
      EXPECT_FALSE(expected.empty()) << query;
      EXPECT_EQ(column0(conn(), query), expected) << query;
      EXPECT_EQ(conn().getLocalError(), "") << query;
      conn().clearLocalError();
    }
  }
  EXPECT_FALSE(conn().execSelect("SELECT n AS 'alias' FROM nowhere"));
  EXPECT_EQ(conn().getLocalError(), "no such table: nowhere");
  conn().clearLocalError();

  /* On a connection of its own: three queries that differ in their value
   * alone are one statement of one parameter, beside the statement of a
   * query of names, which has none. */
  catchHandles(true);
  g_caughtHandle = nullptr;
  SQLite3OmfConnection own(m_path, "");
  catchHandles(false);
  ASSERT_TRUE(own.connectionOk());
  ASSERT_NE(g_caughtHandle, nullptr);
  EXPECT_EQ(column0(own, "SELECT n FROM t WHERE a = 'x'"), Texts({"1"}));
  EXPECT_EQ(column0(own, "SELECT n FROM t WHERE a = 'y'"), Texts({"2"}));
  EXPECT_EQ(column0(own, "SELECT n FROM t WHERE a = 'z'"), Texts());
  EXPECT_EQ(parametersOfPrepared(g_caughtHandle), std::vector<int>({1}));
  EXPECT_EQ(column0(own, "SELECT n AS 'alias' FROM t ORDER BY n"), Texts({"1", "2"}));
  EXPECT_EQ(column0(own, "SELECT n FROM t WHERE a = 'x'"), Texts({"1"}));
  EXPECT_EQ(parametersOfPrepared(g_caughtHandle), std::vector<int>({0, 1}));
}

/* The queries of a group share one read transaction: a writer on another
 * connection waits for the group's end.  Anything but a query ends the
 * group's transaction first, so that writes, transactions and their
 * rollbacks inside a group are what they are without it. */
TEST_F(ConnectionTest, AReadGroupSharesOneReadTransactionAndHoldsNoWrite) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)"));
  SQLite3OmfConnection writer(m_path, "");
  writer.setBusyTimeout(0);

  conn().beginReadGroup();
  conn().beginReadGroup(); /* groups nest */
  EXPECT_EQ(countRows("t"), 1);
  EXPECT_FALSE(writer.execCommand("INSERT INTO t VALUES (2)"));
  EXPECT_EQ(writer.getLocalError(), "database is locked");
  writer.clearLocalError();
  conn().endReadGroup();
  EXPECT_FALSE(writer.execCommand("INSERT INTO t VALUES (2)"));
  writer.clearLocalError();

  /* A write inside the group is committed at once... */
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (3)"));
  EXPECT_EQ(countRows("t"), 2);
  {
    SQLite3OmfConnection reader(m_path, "");
    reader.setBusyTimeout(0);
    EXPECT_EQ(column0(reader, "SELECT count(*) FROM t"), Texts({"2"}));
  }
  /* ...and a transaction begun in it is the caller's. */
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (4)"));
  EXPECT_EQ(countRows("t"), 3);
  ASSERT_TRUE(conn().abortTransaction());
  EXPECT_EQ(countRows("t"), 2);
  conn().endReadGroup();

  ASSERT_TRUE(writer.execCommand("INSERT INTO t VALUES (5)"));
  EXPECT_EQ(countRows("t"), 3);
  EXPECT_EQ(conn().getLocalError(), "");

  /* A group inside a transaction leaves it to its owner. */
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (6)"));
  conn().beginReadGroup();
  EXPECT_EQ(countRows("t"), 4);
  conn().endReadGroup();
  ASSERT_TRUE(conn().abortTransaction());
  EXPECT_EQ(countRows("t"), 3);
}

/* What the database layer keeps its caches by: the external version
 * changes with the commits of another connection, to rows or schema, and
 * with every file opened, never with the connection's own; in a group it
 * is read in the group's read transaction.  The file's data version
 * (readVersion, in a group) changes with every commit.  Both on a plain
 * file and through the page codec. */
class ConnectionVersions : public ::testing::TestWithParam<std::string> {};

namespace {

/* A new database at path, under key, with the table t (a INTEGER). */
void makeTable(const std::string& path, const std::string& key) {
  SQLite3OmfConnection made("omf", "");
  ASSERT_TRUE(made.useDatabase(path, key, true)) << path;
  ASSERT_TRUE(made.execCommand("CREATE TABLE t (a INTEGER)")) << made.getLocalError();
}

}  // namespace

TEST_P(ConnectionVersions, TheExternalVersionChangesWithAnotherConnectionsCommitsAlone) {
  TempFolder folder;
  const std::string path = folder.file("versions.db");
  const std::string key = GetParam();
  SQLite3OmfConnection own("omf", "");
  uint64_t before = 0;
  uint64_t now = 0;
  EXPECT_FALSE(own.externalVersion(now)) << "no file";
  ASSERT_TRUE(own.useDatabase(path, key, true));
  ASSERT_TRUE(own.execCommand("CREATE TABLE t (a INTEGER)"));
  SQLite3OmfConnection other(path, key);
  ASSERT_TRUE(other.connectionOk());

  ASSERT_TRUE(own.externalVersion(before));
  ASSERT_TRUE(own.execCommand("INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_EQ(now, before) << "after a commit of its own";
  ASSERT_TRUE(own.beginTransaction());
  ASSERT_TRUE(own.execCommand("INSERT INTO t VALUES (2)"));
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_EQ(now, before) << "in a transaction of its own";
  ASSERT_TRUE(own.commitTransaction());
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_EQ(now, before) << "after its transaction";

  ASSERT_TRUE(other.execCommand("INSERT INTO t VALUES (3)"));
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_NE(now, before) << "after another connection's row";
  before = now;
  ASSERT_TRUE(other.execCommand("CREATE TABLE u (b INTEGER)"));
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_NE(now, before) << "after another connection's table";
  before = now;

  /* In a group the version is read under the group's read lock, which a
   * writer then waits for. */
  uint64_t file_before = 0;
  uint64_t file_now = 0;
  own.beginReadGroup();
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_EQ(now, before) << "in a group";
  ASSERT_TRUE(own.readVersion(file_before));
  other.setBusyTimeout(0);
  EXPECT_FALSE(other.execCommand("INSERT INTO t VALUES (4)"));
  other.clearLocalError();
  own.endReadGroup();
  ASSERT_TRUE(other.execCommand("INSERT INTO t VALUES (4)"));
  own.beginReadGroup();
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_NE(now, before) << "in a group after another connection's row";
  ASSERT_TRUE(own.readVersion(file_now));
  EXPECT_NE(file_now, file_before) << "the file's version after another connection's row";
  own.endReadGroup();
  file_before = file_now;
  ASSERT_TRUE(own.execCommand("INSERT INTO t VALUES (5)"));
  own.beginReadGroup();
  ASSERT_TRUE(own.readVersion(file_now));
  EXPECT_NE(file_now, file_before) << "the file's version after a row of its own";
  own.endReadGroup();

  before = now;
  ASSERT_TRUE(own.useDatabase(path, key, false));
  ASSERT_TRUE(own.externalVersion(now));
  EXPECT_NE(now, before) << "the file opened again";
}

/* A file is replaced or removed under an open connection: the name as it
 * was given leads to another file or to none, through the page codec as on
 * a plain file.  A database in memory, or a temporary one, has no name to
 * lose. */
TEST_P(ConnectionVersions, AFileReplacedOrRemovedIsNoticed) {
  TempFolder folder;
  const std::string path = folder.file("moved.db");
  const std::string other_path = folder.file("other.db");
  const std::string key = GetParam();
  SQLite3OmfConnection own("omf", "");
  EXPECT_FALSE(own.databaseFileMoved()) << "no file";
  ASSERT_TRUE(own.useDatabase(path, key, true));
  ASSERT_TRUE(own.execCommand("CREATE TABLE t (a INTEGER)"));
  EXPECT_FALSE(own.databaseFileMoved());
  ASSERT_NO_FATAL_FAILURE(makeTable(other_path, key));
  ASSERT_EQ(std::rename(other_path.c_str(), path.c_str()), 0);
  EXPECT_TRUE(own.databaseFileMoved()) << "another file moved over it";
  ASSERT_TRUE(own.useDatabase(path, key, false));
  EXPECT_FALSE(own.databaseFileMoved()) << "opened again";
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_TRUE(own.databaseFileMoved()) << "removed";

  for (const char* name : {":memory:", ""}) {
    ASSERT_TRUE(own.useDatabase(name, key, true)) << name;
    ASSERT_TRUE(own.execCommand("CREATE TABLE t (a INTEGER)")) << name;
    EXPECT_FALSE(own.databaseFileMoved()) << "in memory or temporary: " << name;
  }
}

/* A link on the path, to the file or to a folder of it, pointed elsewhere:
 * the file the link led to is still there, but the name leads to another.
 * A transaction open on it is rolled back as soon as that is noticed (its
 * journal is gone then), and its commit fails; the file is used no more,
 * also when the link is pointed back, until it is opened again. */
TEST_P(ConnectionVersions, ALinkOnThePathPointedElsewhereIsNoticed) {
  const struct {
    const char* what;
    const char* link;
    const char* first;
    const char* second;
    const char* below;
  } cases[] = {
      {"a link to the file", "t.db", "real.db", "new.db", ""},
      {"a link to a folder of its path", "current", "release-1", "release-2", "/t.db"},
  };
  const std::string key = GetParam();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string first = folder.file(c.first) + c.below;
    const std::string second = folder.file(c.second) + c.below;
    const std::string link = folder.file(c.link);
    if (c.below[0] != '\0') {
      ASSERT_EQ(mkdir(folder.file(c.first).c_str(), 0700), 0);
      ASSERT_EQ(mkdir(folder.file(c.second).c_str(), 0700), 0);
    }
    ASSERT_NO_FATAL_FAILURE(makeTable(first, key));
    ASSERT_NO_FATAL_FAILURE(makeTable(second, key));
    ASSERT_TRUE(pointLink(link, c.first));

    SQLite3OmfConnection own("omf", "");
    ASSERT_TRUE(own.useDatabase(link + c.below, key, false));
    ASSERT_TRUE(own.beginTransaction());
    ASSERT_TRUE(own.execCommand("INSERT INTO t VALUES (1)"));
    EXPECT_FALSE(own.databaseFileMoved());
    ASSERT_TRUE(fileExists((first + "-journal").c_str()));

    ASSERT_TRUE(pointLink(link, c.second));
    EXPECT_TRUE(own.databaseFileMoved()) << "the link pointed elsewhere";
    EXPECT_FALSE(fileExists((first + "-journal").c_str())) << "rolled back at once";
    ASSERT_TRUE(pointLink(link, c.first));
    EXPECT_TRUE(own.databaseFileMoved()) << "the link pointed back";
    EXPECT_FALSE(own.commitTransaction());
    EXPECT_EQ(own.getLocalError(), FILE_MOVED);
    SQLite3OmfConnection fresh(first, key);
    EXPECT_EQ(column0(fresh, "SELECT count(*) FROM t"), Texts({"0"}));

    ASSERT_TRUE(own.useDatabase(link + c.below, key, false));
    EXPECT_FALSE(own.databaseFileMoved()) << "opened again";
  }
}

/* A transaction still open when its file is closed (the connection goes,
 * or opens another file) is committed only where the name still leads to
 * that file: after a link was pointed elsewhere, or the file was moved
 * aside and another put in its place, it is rolled back, and neither file
 * holds anything of it. */
TEST_P(ConnectionVersions, ATransactionOpenAtCloseIsCommittedOnlyToTheNamedFile) {
  const struct {
    const char* what;
    bool byLink;
    bool byUse; /* closed by opening another file, else by going */
  } cases[] = {
      {"a link pointed elsewhere, the connection gone", true, false},
      {"a link pointed elsewhere, another file opened", true, true},
      {"the file moved aside, the connection gone", false, false},
      {"the file moved aside, another file opened", false, true},
  };
  const std::string key = GetParam();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string old_file = folder.file("real.db"), new_file = folder.file("new.db");
    const std::string name = c.byLink ? folder.file("t.db") : old_file;
    const std::string moved_aside = folder.file("aside.db");
    ASSERT_NO_FATAL_FAILURE(makeTable(old_file, key));
    ASSERT_NO_FATAL_FAILURE(makeTable(new_file, key));
    if (c.byLink) {
      ASSERT_TRUE(pointLink(name, "real.db"));
    }
    {
      SQLite3OmfConnection own("omf", "");
      ASSERT_TRUE(own.useDatabase(name, key, false));
      ASSERT_TRUE(own.beginTransaction());
      ASSERT_TRUE(own.execCommand("INSERT INTO t VALUES (1)"));
      if (c.byLink) {
        ASSERT_TRUE(pointLink(name, "new.db"));
      } else {
        ASSERT_EQ(std::rename(old_file.c_str(), moved_aside.c_str()), 0);
        ASSERT_EQ(std::rename(new_file.c_str(), old_file.c_str()), 0);
      }
      if (c.byUse) {
        ASSERT_TRUE(own.useDatabase(folder.file("other.db"), key, true));
      }
    }
    for (const std::string& file : {c.byLink ? old_file : moved_aside, name}) {
      SQLite3OmfConnection fresh(file, key);
      EXPECT_EQ(column0(fresh, "SELECT count(*) FROM t"), Texts({"0"})) << file;
    }
  }
}

/* A writing statement's COMMIT that fails otherwise than by a lock (here a
 * deferred foreign key) rolls the statement back and says so, without
 * claiming a lock: the next statement's writes are committed when it says
 * so, and the file is not left locked for others. */
TEST_P(ConnectionVersions, AStatementWhoseCommitFailsIsRolledBack) {
  TempFolder folder;
  const std::string path = folder.file("constrained.db");
  const std::string key = GetParam();
  SQLite3OmfConnection own("omf", "");
  ASSERT_TRUE(own.useDatabase(path, key, true));
  ASSERT_TRUE(own.execCommand(
      "PRAGMA foreign_keys = ON;"
      "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
      "CREATE TABLE child (p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"));
  SQLite3OmfConnection other(path, key);
  other.setBusyTimeout(0);

  ASSERT_TRUE(own.beginStatementWrite());
  ASSERT_TRUE(own.execCommand("INSERT INTO child VALUES (7)"));
  EXPECT_FALSE(own.endStatementWrite());
  EXPECT_EQ(own.getLocalError(),
            "FOREIGN KEY constraint failed. "
            "SQLite3OmfConnection: The statement's writes could not be committed, so they "
            "were rolled back.");

  own.clearLocalError();
  ASSERT_TRUE(own.beginStatementWrite());
  ASSERT_TRUE(own.execCommand("INSERT INTO parent VALUES (1)"));
  EXPECT_TRUE(own.endStatementWrite());
  EXPECT_EQ(own.getLocalError(), "");
  EXPECT_EQ(column0(other, "SELECT count(*) FROM parent"), Texts({"1"}))
      << "the next statement's write is stored";
  EXPECT_EQ(column0(other, "SELECT count(*) FROM child"), Texts({"0"}));
  EXPECT_TRUE(other.execCommand("INSERT INTO parent VALUES (2)"))
      << "the file is free for others: " << other.getLocalError();
}

namespace {

/* The error the look at a path fails with while a FailingLook lives. */
int g_lookError = 0;

int failLook(const char*, struct stat*) {
  errno = g_lookError;
  return -1;
}

/* Every look at a file's paths fails with error while it lives. */
class FailingLook {
public:
  explicit FailingLook(int error) {
    g_lookError = error;
    setDatabaseFileLook(failLook);
  }
  ~FailingLook() { setDatabaseFileLook(nullptr); }
  FailingLook(const FailingLook&) = delete;
  FailingLook& operator=(const FailingLook&) = delete;
};

}  // namespace

/* A look at the file that fails tells that the file was replaced only when
 * the name leads to nothing (no such file, a part of the path that is no
 * folder).  Any other failure refuses the calls until the next look, saying
 * the cause once, and keeps the transaction: once the file can be looked
 * at again, it goes on and commits. */
TEST_P(ConnectionVersions, OnlyANameThatLeadsToNothingIsTakenForAMove) {
  const struct {
    int error;
    bool moved;
  } cases[] = {
      {ENOENT, true},        {ENOTDIR, true}, {EACCES, false},
      {ELOOP, false},        {EIO, false},    {ESTALE, false},
      {ENAMETOOLONG, false}, {ENOMEM, false}, {EOVERFLOW, false},
  };
  const std::string key = GetParam();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    TempFolder folder;
    const std::string path = folder.file("looked.db");
    ASSERT_NO_FATAL_FAILURE(makeTable(path, key));
    SQLite3OmfConnection own(path, key);
    ASSERT_TRUE(own.beginTransaction());
    ASSERT_TRUE(own.execCommand("INSERT INTO t VALUES (1)"));
    eDatabaseFileLook found = kFileIsTheDatabase;
    std::string error;
    {
      FailingLook failing(c.error);
      found = own.lookAtDatabaseFile();
      EXPECT_FALSE(own.execCommand("INSERT INTO t VALUES (2)"));
      EXPECT_FALSE(own.commitTransaction());
      error = own.getLocalError();
    }
    if (c.moved) {
      EXPECT_EQ(found, kFileReplaced);
      EXPECT_EQ(own.lookAtDatabaseFile(), kFileReplaced) << "until opened again";
      SQLite3OmfConnection fresh(path, key);
      EXPECT_EQ(column0(fresh, "SELECT count(*) FROM t"), Texts({"0"})) << "rolled back";
      continue;
    }
    EXPECT_EQ(found, kFileNotLookedAt);
    EXPECT_EQ(error,
              std::string("SQLite3OmfConnection: The database file cannot be looked at: ") +
                  std::strerror(c.error) + "; the statement was not run.");
    EXPECT_EQ(own.lookAtDatabaseFile(), kFileIsTheDatabase) << "looked at again";
    EXPECT_TRUE(own.execCommand("INSERT INTO t VALUES (3)")) << own.getLocalError();
    EXPECT_TRUE(own.commitTransaction()) << own.getLocalError();
    SQLite3OmfConnection fresh(path, key);
    EXPECT_EQ(column0(fresh, "SELECT group_concat(a) FROM t"), Texts({"1,3"}));
  }
}

/* Every way a transaction ends leaves no journal that could be played
 * back, wherever the journal stands by then: here its folder was moved
 * with the file while the transaction was open, so that the path the
 * library keeps leads nowhere.  A COMMIT stays committed (a journal left
 * whole beside the file would undo it at the next open), and a rollback,
 * on request, on a lock, or at close, leaves the file as it was. */
TEST_P(ConnectionVersions, EveryEndOfATransactionLeavesNoJournalToPlayBack) {
  enum eEnd { kCommit, kRollback, kRollbackOnALock, kRollbackAtClose };
  const struct {
    const char* what;
    eEnd end;
  } cases[] = {
      {"a commit", kCommit},
      {"a rollback", kRollback},
      {"a rollback when the commit meets a reader", kRollbackOnALock},
      {"a rollback as the file is closed", kRollbackAtClose},
  };
  const std::string key = GetParam();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.file("p").c_str(), 0700), 0);
    const std::string path = folder.file("p/t.db");
    const std::string moved = folder.file("p2/t.db");
    ASSERT_NO_FATAL_FAILURE(makeTable(path, key));
    auto own = std::make_unique<SQLite3OmfConnection>(path, key);
    SQLite3OmfConnection reader(path, key);
    own->setBusyTimeout(0);
    if (c.end == kRollbackOnALock) {
      ASSERT_TRUE(own->beginStatementWrite());
    } else {
      ASSERT_TRUE(own->beginTransaction());
    }
    ASSERT_TRUE(own->execCommand("INSERT INTO t VALUES (1)"));
    if (c.end == kRollbackOnALock) {
      ASSERT_TRUE(reader.beginTransaction());
      ASSERT_EQ(column0(reader, "SELECT count(*) FROM t"), Texts({"0"}));
    }
    ASSERT_EQ(std::rename(folder.file("p").c_str(), folder.file("p2").c_str()), 0);
    switch (c.end) {
      case kCommit:
        EXPECT_TRUE(own->commitTransaction()) << own->getLocalError();
        break;
      case kRollback:
        EXPECT_TRUE(own->abortTransaction()) << own->getLocalError();
        break;
      case kRollbackOnALock:
        EXPECT_FALSE(own->endStatementWrite());
        EXPECT_TRUE(reader.commitTransaction());
        break;
      case kRollbackAtClose:
        own.reset();
        break;
    }
    own.reset();
    struct stat journal;
    EXPECT_TRUE(stat((moved + "-journal").c_str(), &journal) != 0 || journal.st_size == 0)
        << "a journal of " << journal.st_size << " bytes stands beside the file";
    SQLite3OmfConnection fresh(moved, key);
    EXPECT_EQ(column0(fresh, "SELECT count(*) FROM t"), Texts({c.end == kCommit ? "1" : "0"}));
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndKeyed, ConnectionVersions,
                         ::testing::Values(std::string(), std::string("k3y-7by")),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return std::string(param.param.empty() ? "Plain" : "Keyed");
                         });

/* A writing statement's transaction holds the write lock from its start
 * to its end: another writer is kept out also between its operations.  An
 * operation's own transaction inside it is all or nothing as without it,
 * and its end leaves the lock in place.  In a transaction of the caller's
 * it does nothing. */
TEST_F(ConnectionTest, AWritingStatementHoldsTheWriteLockToItsEnd) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  SQLite3OmfConnection other(m_path, "");
  other.setBusyTimeout(0);
  const auto otherWrites = [&] {
    const bool wrote = other.execCommand("INSERT INTO t VALUES (9)");
    other.clearLocalError();
    return wrote;
  };

  ASSERT_TRUE(conn().beginStatementWrite());
  EXPECT_FALSE(otherWrites()) << "before the statement has written";
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(conn().beginTransaction());
  EXPECT_FALSE(conn().beginTransaction()) << "own transactions do not nest";
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (2)"));
  ASSERT_TRUE(conn().commitTransaction());
  EXPECT_FALSE(otherWrites()) << "after an operation's own commit";
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (3)"));
  ASSERT_TRUE(conn().abortTransaction());
  EXPECT_FALSE(otherWrites()) << "after an operation's own rollback";
  EXPECT_FALSE(conn().commitTransaction()) << "none in progress";
  conn().clearLocalError();
  EXPECT_TRUE(conn().endStatementWrite());
  EXPECT_EQ(column0(other, "SELECT group_concat(a) FROM t"), Texts({"1,2"}));
  EXPECT_TRUE(otherWrites()) << "after the statement";

  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().beginStatementWrite());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (4)"));
  EXPECT_TRUE(conn().endStatementWrite());
  EXPECT_FALSE(conn().beginTransaction()) << "the caller's transaction goes on";
  ASSERT_TRUE(conn().abortTransaction());
  EXPECT_EQ(countRows("t"), 3);
  EXPECT_EQ(conn().getLocalError(), "");
}

/* A writing statement that cannot have the lock fails with the library's
 * text and stores nothing; one whose commit meets a reader past the busy
 * time-out loses all it wrote, also what its operations committed, and
 * says so with the failure. */
TEST_F(ConnectionTest, AWritingStatementThatCannotHaveTheLockStoresNothing) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  conn().setBusyTimeout(20);
  SQLite3OmfConnection other(m_path, "");
  ASSERT_TRUE(other.execCommand("BEGIN IMMEDIATE"));
  EXPECT_FALSE(conn().beginStatementWrite());
  EXPECT_EQ(conn().getLocalError(), "database is locked");
  EXPECT_TRUE(conn().endStatementWrite()) << "nothing was begun";
  ASSERT_TRUE(other.execCommand("COMMIT"));

  conn().clearLocalError();
  ASSERT_TRUE(conn().beginStatementWrite());
  ASSERT_TRUE(conn().beginTransaction());
  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(conn().commitTransaction());
  ASSERT_TRUE(other.beginTransaction());
  EXPECT_EQ(column0(other, "SELECT count(*) FROM t"), Texts({"0"}));
  EXPECT_FALSE(conn().endStatementWrite());
  EXPECT_EQ(conn().getLocalError(), std::string("database is locked. ") + STATEMENT_LOST);
  ASSERT_TRUE(other.commitTransaction());
  EXPECT_EQ(countRows("t"), 0);

  ASSERT_TRUE(conn().execCommand("INSERT INTO t VALUES (2)"));
  EXPECT_EQ(countRows("t"), 1) << "the connection works again";
}

/* A reading statement takes its read lock at its start: a writer waits
 * for its end, and a lock held past the busy time-out fails it there. */
TEST_F(ConnectionTest, AReadingStatementTakesItsReadLockAtItsStart) {
  ASSERT_TRUE(conn().execCommand("CREATE TABLE t (a INTEGER)"));
  conn().setBusyTimeout(20);
  SQLite3OmfConnection other(m_path, "");
  other.setBusyTimeout(0);
  conn().beginReadGroup();
  ASSERT_TRUE(conn().lockReadGroup());
  EXPECT_FALSE(other.execCommand("INSERT INTO t VALUES (1)"));
  other.clearLocalError();
  conn().endReadGroup();
  ASSERT_TRUE(other.execCommand("INSERT INTO t VALUES (1)"));

  ASSERT_TRUE(other.execCommand("BEGIN EXCLUSIVE"));
  conn().beginReadGroup();
  EXPECT_FALSE(conn().lockReadGroup());
  EXPECT_EQ(conn().getLocalError(), "database is locked");
  conn().endReadGroup();
  ASSERT_TRUE(other.execCommand("COMMIT"));
  EXPECT_EQ(countRows("t"), 1);
}
