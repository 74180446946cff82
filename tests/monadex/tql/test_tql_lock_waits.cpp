/*
 * How long a statement waits for the locks another connection holds: one
 * busy time-out in all, wherever the library waits (the write lock at the
 * statement's BEGIN, the shared lock of a read, the exclusive lock of every
 * spill of the page cache and of the final COMMIT, the exclusive lock that
 * plays back a hot journal, here met by opening the file).  Then the statement fails with the lock's
 * error, stores nothing, and has not waited for the other connection to
 * end.  The statements run through the engine on a backend with a short
 * time-out and a small page cache, so that a write of a few hundred KiB
 * spills the cache many times; on a plain file and on one kept under a
 * key.
 *
 * A process that dies inside a transaction leaves its journal whole; the
 * next user plays it back into the file beside it, also after the two
 * were moved to another folder together.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/page_codec.h"
#include "monadex/storage/sqlite3conn.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kKey[] = "k3y-7by";

/* The statement's busy time-out, and how long the other connection holds
 * its lock unless it is let go: far longer than any statement here may
 * wait. */
const int kWaitMs = 300;
const std::chrono::seconds kHeld(10);

const char kLocked[] =
    "database is locked. SQLite3OmfConnection: The database stayed locked, so the statement's "
    "writes were rolled back.";

/* A backend whose statements wait kWaitMs in all for locks, with a page
 * cache of cache_kib KiB (0: as it is). */
class PatientForAMomentDB : public SQLite3OmfDB {
public:
  PatientForAMomentDB(const std::string& path, const std::string& key, int cache_kib)
      : SQLite3OmfDB("omf", "") {
    connection().setBusyTimeout(kWaitMs);
    if (useDatabase(path, key, false) && cache_kib != 0) {
      EXPECT_TRUE(connection().execCommand("PRAGMA cache_size = -" + std::to_string(cache_kib)));
    }
  }
};

/* The engine on the file at path. */
struct EngineOn {
  PatientForAMomentDB db;
  std::ostringstream stream;
  OmfOutput out{kCSUTF8, &stream, kOKConsole, 3};
  TQLExecEnv env{&db, &out};

  EngineOn(const std::string& path, const std::string& key, int cache_kib)
      : db(path, key, cache_kib) {}

  /* What the statements wrote to the standard error stream. */
  std::string run(const std::string& text, bool& db_success) {
    CapturedStandardStreams streams;
    bool compiler_success = false;
    db_success = executeTQLText(&env, text, compiler_success, false, true, nullptr);
    EXPECT_TRUE(compiler_success) << text;
    return streams.err();
  }

};

/* How many words the file holds, read by a connection of its own. */
int32_t wordsIn(const std::string& path, const std::string& key) {
  SQLite3OmfConnection reader(path, key);
  int32_t count = -1;
  EXPECT_TRUE(reader.execSelect("SELECT count(*) FROM word_objects")) << reader.getLocalError();
  EXPECT_TRUE(reader.accessTuple(0, count));
  return count;
}

/* The engine, with a page cache of 64 KiB, on a new file (under key when
 * one is given) with the object type word (gloss : STRING). */
struct Engine {
  TempFolder folder;
  std::string path = folder.file("waits.db");
  bool made;
  EngineOn on;

  explicit Engine(const std::string& key) : made(newFile(path, key)), on(path, key, 64) {
    bool done = false;
    on.run("CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING;] GO", done);
    made = made && done;
  }

  static bool newFile(const std::string& path, const std::string& key) {
    SQLite3OmfDB creator("omf", "");
    return creator.createDatabase(path, kCSUTF8, key);
  }
};

/* count words of one gloss of `bytes` letters each. */
std::string createWords(int count, size_t bytes) {
  std::string text = "CREATE OBJECTS WITH OBJECT TYPE [word] ";
  const std::string gloss(bytes, 'g');
  for (int i = 1; i <= count; ++i) {
    text += "CREATE OBJECT FROM MONADS = {" + std::to_string(i) + "} [gloss := \"" + gloss +
            "\";] ";
  }
  return text + "GO";
}

/* Another connection, in a thread of its own, that runs its text at once
 * and then holds what it took until let go (its transaction rolled back)
 * or until kHeld has passed. */
class OtherConnection {
public:
  OtherConnection(const std::string& path, const std::string& key, const std::string& sql)
      : m_released(m_release.get_future()),
        m_thread([this, path, key, sql] { hold(path, key, sql); }) {
    m_holding = m_started.get_future().get();
  }
  ~OtherConnection() { letGo(); }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  bool holding() const { return m_holding; }
  bool ended() const { return m_ended; }
  void letGo() {
    if (m_thread.joinable()) {
      m_release.set_value();
      m_thread.join();
    }
  }

private:
  void hold(const std::string& path, const std::string& key, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool held =
        codecOpenWithKey(path.c_str(), key.data(), static_cast<int>(key.size()), &db) ==
            SQLITE_OK &&
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    m_started.set_value(held);
    m_released.wait_for(kHeld);
    m_ended = true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  std::promise<bool> m_started;
  std::promise<void> m_release;
  std::future<void> m_released;
  std::atomic<bool> m_ended{false};
  bool m_holding = false;
  std::thread m_thread;
};

/* What the other connection runs to hold each kind of lock. */
const char kReads[] = "BEGIN; SELECT count(*) FROM sqlite_master;";
const char kHoldsTheWriteLock[] = "BEGIN IMMEDIATE;";
/* Its cache of 10 pages spills the blob's: it holds the exclusive lock. */
const char kWritesPages[] =
    "PRAGMA cache_size = 10; BEGIN; CREATE TABLE pad (x);"
    "INSERT INTO pad VALUES (randomblob(400000));";

struct WaitCase {
  const char* where;
  const char* other;
  std::string statement;
  const char* error;
};

/* The engine's report of a failed statement, without the statement's
 * text. */
std::string localError(const std::string& err) {
  const size_t local = err.find("Local error message:");
  return local == std::string::npos ? err : err.substr(local);
}

}  // namespace

/* Each place the library waits, met by one statement: it fails with the
 * lock's error once the time-out has passed, not when the other connection
 * ends, and a write stores nothing.  A write of 1 MiB against a reader
 * meets the lock at every spill of its 64 KiB cache: it too waits one
 * time-out in all. */
TEST(LockWaits, AStatementWaitsOneTimeOutInAllWhereverItMeetsALock) {
  const WaitCase cases[] = {
      {"the write lock at a write's start", kHoldsTheWriteLock, createWords(1, 10),
       "Locking the database failed.\n\ndatabase is locked\n"},
      {"the shared lock of a read", kWritesPages, "SELECT ALL OBJECTS WHERE [word] GO",
       "\ndatabase is locked\n"},
      {"the exclusive lock of the final COMMIT", kReads, createWords(1, 10), kLocked},
      {"the exclusive lock of every spill of the cache", kReads, createWords(64, 16384),
       kLocked},
  };
  for (const std::string key : {"", kKey}) {
    for (const WaitCase& c : cases) {
      SCOPED_TRACE(std::string(c.where) + (key.empty() ? ", plain file" : ", keyed file"));
      Engine engine(key);
      ASSERT_TRUE(engine.made);
      OtherConnection other(engine.path, key, c.other);
      ASSERT_TRUE(other.holding());

      const auto start = std::chrono::steady_clock::now();
      bool db_success = true;
      const std::string err = engine.on.run(c.statement, db_success);
      const auto waited = std::chrono::steady_clock::now() - start;
      EXPECT_FALSE(other.ended()) << "the statement waited for the other connection to end";
      EXPECT_FALSE(db_success);
      EXPECT_NE(err.find(c.error), std::string::npos) << localError(err);
      EXPECT_GE(waited, std::chrono::milliseconds(kWaitMs / 2)) << "it did not wait";
      other.letGo();
      EXPECT_EQ(wordsIn(engine.path, key), 0) << "nothing of the write is stored";
    }
  }
}

namespace {

/* Runs work in a child process: true when it ran and ended with 0. */
bool inChild(const std::function<int()>& work) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    _exit(work());
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

/* A writer that dies in its transaction once its cache has spilled into
 * the file: it leaves the file half written and its journal whole. */
int dieWriting(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  if (codecOpenWithKey(path.c_str(), key.data(), static_cast<int>(key.size()), &db) !=
          SQLITE_OK ||
      sqlite3_exec(db, kWritesPages, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return 1;
  }
  _exit(0); /* no rollback, no close */
}

/* The size of the file's journal; 0 when there is none. */
off_t journalSize(const std::string& path) {
  struct stat journal;
  return stat((path + "-journal").c_str(), &journal) == 0 ? journal.st_size : 0;
}

/* The shared lock's bytes of a file, held with a read lock of this
 * process's own, so that the holder never looks for a hot journal. */
bool holdSharedBytes(int fd) {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0x40000000 + 2;
  lock.l_len = 510;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

}  // namespace

/* A process killed inside a transaction leaves the file half written and
 * a hot journal beside it.  Opening the file, which reads it and must play
 * the journal back first, waits for the exclusive lock while another
 * process holds a shared lock taken before the journal was found: one
 * time-out, then the lock's error.  Once that
 * process is gone the journal plays back, into the file beside it, also
 * after both were moved to another folder: the words are those committed
 * before, and the journal is ended in place. */
TEST(LockWaits, AHotJournalIsPlayedBackIntoTheFileBesideItAfterOneTimeOut) {
  for (const std::string key : {"", kKey}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "keyed file");
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.file("p").c_str(), 0700), 0);
    const std::string path = folder.file("p/t.db");
    const std::string moved = folder.file("p2/t.db");
    {
      Engine engine(key);
      ASSERT_TRUE(engine.made);
      bool done = false;
      engine.on.run(createWords(2, 10), done);
      ASSERT_TRUE(done);
      ASSERT_EQ(std::rename(engine.path.c_str(), path.c_str()), 0);
    }
    ASSERT_TRUE(inChild([&] { return dieWriting(path, key); }));
    ASSERT_GT(journalSize(path), 0) << "the journal is hot";
    ASSERT_EQ(std::rename(folder.file("p").c_str(), folder.file("p2").c_str()), 0);

    int ready[2];
    int stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
      close(stop[1]);
      const int fd = open(moved.c_str(), O_RDWR);
      const char held = fd >= 0 && holdSharedBytes(fd) ? 'y' : 'n';
      char ignored;
      _exit(write(ready[1], &held, 1) == 1 && read(stop[0], &ignored, 1) >= 0 ? 0 : 1);
    }
    ASSERT_GT(holder, 0);
    close(stop[0]);
    char held = 'n';
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    /* Opening the database reads it: the journal is met there. */
    const auto start = std::chrono::steady_clock::now();
    {
      PatientForAMomentDB refused(moved, key, 0);
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWaitMs / 2));
      EXPECT_FALSE(refused.connectionOk());
      EXPECT_NE(refused.getLocalError().find("database is locked"), std::string::npos)
          << refused.getLocalError();
    }

    close(stop[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(wordsIn(moved, key), 2) << "the words committed before";
    EXPECT_EQ(journalSize(moved), 0) << "the journal was played back";
    SQLite3OmfConnection check(moved, key);
    ASSERT_TRUE(check.execSelect("SELECT count(*) FROM sqlite_master WHERE name = 'pad'"));
    int32_t pads = -1;
    ASSERT_TRUE(check.accessTuple(0, pads));
    EXPECT_EQ(pads, 0) << "the dead writer's table is gone";
    check.finalize();
    ASSERT_TRUE(check.execSelect("PRAGMA integrity_check"));
    std::string integrity;
    ASSERT_TRUE(check.accessTuple(0, integrity));
    EXPECT_EQ(integrity, "ok");
  }
}
