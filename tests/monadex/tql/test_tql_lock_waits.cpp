/*
 * How long a statement waits for the locks another connection holds: one
 * busy time-out in all, wherever the library waits (the write lock at the
 * statement's BEGIN, the shared lock of a read, the exclusive lock of every
 * spill of the page cache and of the final COMMIT, the exclusive lock that
 * plays back a hot journal, here met by opening the file).  Then the statement fails with the
 * lock's error, stores nothing, and has not waited for the other connection to end.  The
 * statements run through the engine on a backend with a short time-out and a small page cache,
 * so that a write of a few hundred KiB spills the cache many times; on a plain file and on one
 * kept under a key.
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
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
  PatientForAMomentDB(const std::string& path, const std::string& key, int cache_kib,
                      int wait_ms = kWaitMs)
      : SQLite3OmfDB("omf", "") {
    connection().setBusyTimeout(wait_ms);
    if (useDatabase(path, key, false) && cache_kib != 0) {
      EXPECT_TRUE(
          connection().execCommand("PRAGMA cache_size = -" + std::to_string(cache_kib)));
    }
  }
  void setLockWaitHook(std::function<void(int64_t, bool)> hook) {
    connection().setLockWaitHook(std::move(hook));
  }
};

/* The engine on the file at path. */
struct EngineOn {
  PatientForAMomentDB db;
  std::ostringstream stream;
  OmfOutput out{kCSUTF8, &stream, kOKConsole, 3};
  TQLExecEnv env{&db, &out};

  EngineOn(const std::string& path, const std::string& key, int cache_kib,
           int wait_ms = kWaitMs)
      : db(path, key, cache_kib, wait_ms) {}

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
  EXPECT_TRUE(reader.execSelect("SELECT count(*) FROM word_objects"))
      << reader.getLocalError();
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

  explicit Engine(const std::string& key, int wait_ms = kWaitMs)
      : made(newFile(path, key)), on(path, key, 64, wait_ms) {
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
 * or until `held` has passed. */
class OtherConnection {
public:
  OtherConnection(const std::string& path, const std::string& key, const std::string& sql,
                  std::chrono::milliseconds held = kHeld)
      : m_released(m_release.get_future()),
        m_thread([this, path, key, sql, held] { hold(path, key, sql, held); }) {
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
  void hold(const std::string& path, const std::string& key, const std::string& sql,
            std::chrono::milliseconds held_for) {
    sqlite3* db = nullptr;
    const bool held = codecOpenWithKey(path.c_str(), key.data(), static_cast<int>(key.size()),
                                       &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    m_started.set_value(held);
    m_released.wait_for(held_for);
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

/* Lets other connections go at points of a statement's waits, not after
 * times of their own, which a loaded machine stretches past the
 * statement's time-out: a holder goes once the statement has waited
 * `wait` (as its connection counts it) since the first wait after the
 * holder was handed over, before the pause after which the statement
 * tries for the lock again.  A refused wait lets no one go.  Installed as
 * the connection's lock-wait hook; the holders are forgotten before they
 * end. */
class LetGoWhileWaiting {
public:
  void after(OtherConnection& holder, std::chrono::milliseconds wait) {
    m_holders.push_back({&holder, int64_t(wait.count()) * 1000, -1});
  }
  void forget() { m_holders.clear(); }
  bool refused() const { return m_refused; }
  std::function<void(int64_t, bool)> hook() {
    return [this](int64_t waited, bool refused) { onWait(waited, refused); };
  }

private:
  struct Held {
    OtherConnection* holder;
    int64_t wait;
    int64_t from;
  };

  void onWait(int64_t waited, bool refused) {
    m_refused = m_refused || refused;
    for (Held& held : m_holders) {
      if (held.from < 0) {
        held.from = waited;
      }
      if (!refused && waited - held.from >= held.wait) {
        held.holder->letGo();
      }
    }
  }

  std::vector<Held> m_holders;
  bool m_refused = false;
};

/* What the other connection runs to hold each kind of lock. */
const char kReads[] = "BEGIN; SELECT count(*) FROM sqlite_master;";
const char kHoldsTheWriteLock[] = "BEGIN IMMEDIATE;";
/* Its cache of 10 pages spills the blob's: it holds the exclusive lock. */
const char kWritesPages[] = "PRAGMA cache_size = 10; BEGIN; CREATE TABLE pad (x);"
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

/* A reader in a process of its own, holding the shared lock's bytes of the
 * file until told to leave. */
class ReaderInAProcess {
public:
  explicit ReaderInAProcess(const std::string& path) {
    int ready[2];
    int stop[2];
    if (pipe(ready) != 0) {
      return;
    }
    if (pipe(stop) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    std::fflush(nullptr);
    m_child = fork();
    if (m_child == 0) {
      close(ready[0]);
      close(stop[1]);
      const int fd = open(path.c_str(), O_RDWR);
      const char held = fd >= 0 && holdSharedBytes(fd) ? 'y' : 'n';
      char ignored;
      _exit(write(ready[1], &held, 1) == 1 && read(stop[0], &ignored, 1) >= 0 ? 0 : 1);
    }
    close(ready[1]);
    close(stop[0]);
    m_stop = stop[1];
    char held = 'n';
    m_holding = m_child > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
  }
  ~ReaderInAProcess() { leave(); }
  ReaderInAProcess(const ReaderInAProcess&) = delete;
  ReaderInAProcess& operator=(const ReaderInAProcess&) = delete;

  bool holding() const { return m_holding; }
  /* Returns once the reader is gone, and its lock with it. */
  void leave() {
    if (m_stop >= 0) {
      close(m_stop);
      m_stop = -1;
    }
    if (m_child > 0) {
      int status = 0;
      waitpid(m_child, &status, 0);
      m_child = -1;
    }
  }

private:
  pid_t m_child = -1;
  int m_stop = -1;
  bool m_holding = false;
};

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

    ReaderInAProcess holder(moved);
    ASSERT_TRUE(holder.holding());

    /* Opening the database reads it: the journal is met there. */
    const auto start = std::chrono::steady_clock::now();
    {
      PatientForAMomentDB refused(moved, key, 0);
      EXPECT_GE(std::chrono::steady_clock::now() - start,
                std::chrono::milliseconds(kWaitMs / 2));
      EXPECT_FALSE(refused.connectionOk());
      EXPECT_NE(refused.getLocalError().find("database is locked"), std::string::npos)
          << refused.getLocalError();
    }

    holder.leave();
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

namespace {

/* The time-out of the tests below.  Their other connections let go at
 * points of the statement's own count of its waits, far short of the
 * time-out or past it: what a loaded machine may still stretch is the
 * pause that crosses such a point and the one after the holder went (at
 * most 100 ms asked each), by up to 750 ms in all. */
const int kBudgetMs = 2000;

using std::chrono::milliseconds;

/* What a fresh engine on the file prints of word 1's gloss. */
std::string glossOfWordOne(const std::string& path, const std::string& key) {
  EngineOn fresh(path, key, 0);
  CapturedStandardStreams streams;
  bool compiler_success = false;
  EXPECT_TRUE(executeTQLText(&fresh.env,
                             "GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1 [word] GO",
                             compiler_success, true, true, nullptr));
  return fresh.stream.str();
}

/* What the other connections do while one writing statement runs: hold
 * the write lock from before the statement begins, until the statement
 * has waited writeLockWaited; then, from the moment the statement has it
 * (the version-checked hook), hold a read lock that its COMMIT must wait
 * for, until the statement has waited readLockWaited there (0: past its
 * refusal); and how long the statement's own work takes between the
 * two. */
struct WaitsOfAStatement {
  const char* name;
  milliseconds writeLockWaited;
  milliseconds ownWork;
  milliseconds readLockWaited;
  bool stored;
};

}  // namespace

/* The time-out is spent only by waiting: a statement whose own work takes
 * longer than the time-out still waits at its COMMIT for what its wait at
 * BEGIN left, and commits; two waits that add up past the time-out fail
 * the statement at the second, however short each is, with nothing
 * stored. */
TEST(LockWaits, AStatementSpendsItsTimeOutOnlyWaiting) {
  const WaitsOfAStatement cases[] = {
      {"a short wait at BEGIN, work past the time-out, a short wait at COMMIT",
       milliseconds(200), milliseconds(2500), milliseconds(200), true},
      {"waits at BEGIN and at COMMIT that add up past the time-out", milliseconds(1000),
       milliseconds(0), milliseconds(0), false},
  };
  for (const std::string key : {"", kKey}) {
    for (const WaitsOfAStatement& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (key.empty() ? ", plain file" : ", keyed file"));
      Engine engine(key, kBudgetMs);
      ASSERT_TRUE(engine.made);
      bool done = false;
      engine.on.run(
          "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"before\";] GO",
          done);
      ASSERT_TRUE(done);

      OtherConnection writer(engine.path, key, kHoldsTheWriteLock);
      ASSERT_TRUE(writer.holding());
      LetGoWhileWaiting lets;
      lets.after(writer, c.writeLockWaited);
      engine.on.db.setLockWaitHook(lets.hook());
      std::unique_ptr<OtherConnection> reader;
      engine.on.db.setVersionCheckedHook([&] {
        if (!reader) {
          reader.reset(new OtherConnection(engine.path, key, kReads));
          if (c.readLockWaited.count() > 0) {
            lets.after(*reader, c.readLockWaited);
          }
          std::this_thread::sleep_for(c.ownWork);
        }
      });
      bool db_success = false;
      const std::string err = engine.on.run(
          "UPDATE OBJECTS BY ID_DS = 1 [word gloss := \"after\";] GO", db_success);
      engine.on.db.setVersionCheckedHook(nullptr);
      engine.on.db.setLockWaitHook(nullptr);
      lets.forget();
      ASSERT_TRUE(reader && reader->holding()) << "the read lock was taken";
      EXPECT_EQ(db_success, c.stored) << localError(err);
      EXPECT_EQ(lets.refused(), !c.stored) << "a wait was refused";
      if (!c.stored) {
        EXPECT_NE(err.find(kLocked), std::string::npos) << localError(err);
        EXPECT_FALSE(reader->ended()) << "it waited for the reader to end";
      }
      reader.reset();
      const std::string gloss = glossOfWordOne(engine.path, key);
      EXPECT_NE(gloss.find(c.stored ? "after" : "before"), std::string::npos) << gloss;
    }
  }
}

/* A statement inside another shares the outer one's time-out: here two
 * writing statements inside a managing one, which waits for nothing
 * itself.  The first waits half the time-out; the second may wait only
 * what is left, though another writer lets go within a whole time-out. */
TEST(LockWaits, AStatementInsideAnotherWaitsOnlyWhatTheOuterOneLeft) {
  for (const std::string key : {"", kKey}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "keyed file");
    LetGoWhileWaiting lets;
    Engine engine(key, kBudgetMs);
    ASSERT_TRUE(engine.made);
    engine.on.db.setLockWaitHook(lets.hook());
    StatementLock outer(engine.on.db, kStatementManages);
    ASSERT_TRUE(outer.held());
    {
      OtherConnection writer(engine.path, key, kHoldsTheWriteLock);
      lets.after(writer, milliseconds(1000));
      StatementLock first(engine.on.db, kStatementWrites);
      EXPECT_TRUE(first.held()) << engine.on.db.getLocalError();
      lets.forget();
    }
    OtherConnection writer(engine.path, key, kHoldsTheWriteLock);
    lets.after(writer, milliseconds(1500));
    StatementLock second(engine.on.db, kStatementWrites);
    lets.forget();
    engine.on.db.setLockWaitHook(nullptr);
    EXPECT_FALSE(second.held()) << "it waited a time-out of its own";
    EXPECT_TRUE(lets.refused()) << "a wait was refused";
    EXPECT_FALSE(writer.ended()) << "it waited for the other writer to end";
    EXPECT_NE(engine.on.db.getLocalError().find("database is locked"), std::string::npos)
        << engine.on.db.getLocalError();
  }
}

/* A spill of the page cache whose lock was refused is no failure to the
 * library, which goes on holding the pages in memory; the statement fails
 * there all the same, so a reader that leaves after the refusal, before
 * the statement's COMMIT, does not let the rest of the write through. */
TEST(LockWaits, ASpillRefusedFailsTheStatementThoughTheReaderLeavesBeforeItsCommit) {
  for (const std::string key : {"", kKey}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "keyed file");
    Engine engine(key);
    ASSERT_TRUE(engine.made);
    ReaderInAProcess reader(engine.path);
    ASSERT_TRUE(reader.holding());
    /* The reader is gone at the first refusal, before the statement tries
     * for the lock again: the next spill or the COMMIT would have it. */
    bool refused = false;
    engine.on.db.setLockWaitHook([&](int64_t, bool refusal) {
      if (refusal && !refused) {
        refused = true;
        reader.leave();
      }
    });
    bool db_success = true;
    const std::string err = engine.on.run(createWords(64, 16384), db_success);
    engine.on.db.setLockWaitHook(nullptr);
    EXPECT_TRUE(refused) << "the spill's lock was refused";
    EXPECT_FALSE(db_success);
    EXPECT_NE(err.find(kLocked), std::string::npos) << localError(err);
    EXPECT_EQ(wordsIn(engine.path, key), 0) << "nothing of the write is stored";
  }
}

namespace {

/* Where a statement's start throws: after each of its steps, in the
 * version-checked hook, or in the statement itself. */
enum eThrowAt {
  kNowhere,
  kAfterTheLook,
  kAfterTheLock,
  kAfterTheVersion,
  kInTheHook,
  kInTheStatement
};

struct StartThrow : std::runtime_error {
  StartThrow() : std::runtime_error("thrown as the statement starts") {}
};

class ThrowingConnection : public SQLite3OmfConnection {
public:
  ThrowingConnection() : SQLite3OmfConnection("omf", "") {}
  eThrowAt armed = kNowhere;
  /* Statements entered and not left: the time-out is shared by all of
   * them, so none may stay entered after its start threw. */
  int entered = 0;

  void enterStatement() override {
    ++entered;
    SQLite3OmfConnection::enterStatement();
  }
  void leaveStatement() override {
    --entered;
    SQLite3OmfConnection::leaveStatement();
  }

  eDatabaseFileLook lookAtDatabaseFile() override {
    const eDatabaseFileLook look = SQLite3OmfConnection::lookAtDatabaseFile();
    throwAt(kAfterTheLook);
    return look;
  }
  bool lockReadGroup() override {
    return throwAfter(kAfterTheLock, SQLite3OmfConnection::lockReadGroup());
  }
  bool beginStatementWrite() override {
    return throwAfter(kAfterTheLock, SQLite3OmfConnection::beginStatementWrite());
  }
  bool externalVersion(uint64_t& version) override {
    return throwAfter(kAfterTheVersion, SQLite3OmfConnection::externalVersion(version));
  }

  void throwAt(eThrowAt point) const {
    if (armed == point) {
      throw StartThrow();
    }
  }

private:
  bool throwAfter(eThrowAt point, bool result) const {
    throwAt(point);
    return result;
  }
};

/* The time-out of the statements after a throw, and how long each waits
 * before the other connection lets go of the write lock: more than half
 * the time-out, so that two statements sharing one time-out could not
 * both have their lock, and far enough below it that the pauses around
 * the holder's going may run over by 750 ms on a loaded machine. */
const int kFreshWaitMs = 2000;
const int kWaitedForEachMs = 1050;

class ThrowingDB : public SQLite3OmfDB {
public:
  ThrowingDB(const std::string& path, const std::string& key) : SQLite3OmfDB("omf", "") {
    m_pConnection.reset(new ThrowingConnection());
    connection().setBusyTimeout(kFreshWaitMs);
    EXPECT_TRUE(useDatabase(path, key, false)) << getLocalError();
  }
  ThrowingConnection& throwing() { return static_cast<ThrowingConnection&>(connection()); }
};

/* Whether another connection can write the file at once, without waiting
 * for any lock. */
bool writableAtOnce(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  const bool written = codecOpenWithKey(path.c_str(), key.data(), static_cast<int>(key.size()),
                                        &db) == SQLITE_OK &&
                       sqlite3_exec(db, "BEGIN IMMEDIATE; PRAGMA user_version = 7; COMMIT;",
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return written;
}

}  // namespace

/* A statement whose start throws half-way, wherever, is ended all the
 * same: it holds no lock and no read group afterwards, so another
 * connection writes at once; and the connection is outside any statement,
 * so each later statement has a time-out of its own again (two that each
 * wait more than half of it both get their lock). */
TEST(LockWaits, AStatementThatThrowsAsItStartsLeavesNothingOpen) {
  const struct {
    const char* name;
    eThrowAt at;
  } points[] = {
      {"after the look", kAfterTheLook},       {"after the lock", kAfterTheLock},
      {"after the version", kAfterTheVersion}, {"in the version-checked hook", kInTheHook},
      {"in the statement", kInTheStatement},
  };
  for (const std::string key : {"", kKey}) {
    for (const eStatementAccess access : {kStatementReads, kStatementWrites}) {
      for (const auto& point : points) {
        SCOPED_TRACE(std::string(point.name) +
                     (access == kStatementReads ? ", reading" : ", writing") +
                     (key.empty() ? ", plain file" : ", keyed file"));
        LetGoWhileWaiting lets;
        Engine engine(key);
        ASSERT_TRUE(engine.made);
        ThrowingDB db(engine.path, key);
        db.throwing().armed = point.at;
        db.setVersionCheckedHook([&] { db.throwing().throwAt(kInTheHook); });
        EXPECT_THROW(
            {
              StatementLock lock(db, access);
              db.throwing().throwAt(kInTheStatement);
            },
            StartThrow);
        db.throwing().armed = kNowhere;
        db.setVersionCheckedHook(nullptr);

        EXPECT_EQ(db.throwing().entered, 0) << "the statement is still entered";
        EXPECT_TRUE(writableAtOnce(engine.path, key)) << "a lock of the statement is held";
        db.throwing().setLockWaitHook(lets.hook());
        for (int i = 0; i < 2; ++i) {
          OtherConnection writer(engine.path, key, kHoldsTheWriteLock);
          ASSERT_TRUE(writer.holding());
          lets.after(writer, milliseconds(kWaitedForEachMs));
          StatementLock lock(db, kStatementWrites);
          lets.forget();
          EXPECT_TRUE(lock.held()) << "statement " << i << ": " << db.getLocalError();
        }
        db.throwing().setLockWaitHook(nullptr);
      }
    }
  }
}
