/*
 * A reader whose connection is open when another user dies in a write:
 * the dead writer's journal, which the reader may not write, stops the
 * reader's next read, which says so naming the journal, once.  Once the
 * journal's owner has played it back, a failure of another cause (a lock
 * held elsewhere) says its own cause, not the journal's again.  The users
 * are made by switching a forked child's ids, so the test runs as root
 * only.  The parent and the colleague take turns through two pipes, each
 * side holding only its own ends, and every wait for a turn has a time-out:
 * a side that dies or stops ends the other's wait at once, a side that
 * hangs ends it after the time-out, and the colleague is ended with the
 * test whatever fails.
 */
#include <grp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <string>

#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/page_codec.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"
#include "support_other_process.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kKey[] = "k3y-7by";
const gid_t kShared = 3000;
const uid_t kOwner = 1001;
const uid_t kColleague = 1002;
const char kJournalRefused[] = "-journal' cannot be written: Permission denied.";
const char kRead[] = "GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1 [word] GO";

bool become(uid_t user) {
  const gid_t groups[] = {static_cast<gid_t>(user), kShared};
  return setgroups(2, groups) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

/* One byte through a pipe: the two processes take turns.  A wait ends
 * without the turn when the other side closed its end (it ended) or let
 * kOtherProcessSeconds pass. */
void signalTurn(int fd) { (void)!write(fd, "x", 1); }
bool awaitTurn(int fd) {
  pollfd readable{fd, POLLIN, 0};
  if (poll(&readable, 1, kOtherProcessSeconds * 1000) != 1) {
    return false;
  }
  char byte = 0;
  return read(fd, &byte, 1) == 1;
}

/* The colleague's child and the pipes of the turns.  The parent gives
 * turns through go and takes them through done; the child the other way.
 * Ending it (also when an assertion leaves the test early) closes the
 * parent's ends, so the child's next wait ends at once, and waits for the
 * child's report, killing it past the time-out. */
class Colleague {
public:
  explicit Colleague(const std::function<std::string(int go, int done)>& work) {
    int go[2];
    int done[2];
    if (pipe(go) != 0) {
      return;
    }
    if (pipe(done) != 0) {
      close(go[0]);
      close(go[1]);
      return;
    }
    m_child = other_process_detail::startChild(
        [&]() -> std::string {
          close(go[1]);
          close(done[0]);
          return work(go[0], done[1]);
        },
        m_reports);
    close(go[0]);
    close(done[1]);
    m_go = go[1];
    m_done = done[0];
  }
  ~Colleague() { end(); }
  Colleague(const Colleague&) = delete;
  Colleague& operator=(const Colleague&) = delete;

  bool started() const { return m_child > 0; }
  void giveTurn() { signalTurn(m_go); }
  bool awaitTurn() { return ::awaitTurn(m_done); }
  /* The child's report, "" when every check in it held. */
  std::string end() {
    for (int* fd : {&m_go, &m_done}) {
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
    }
    std::string report;
    if (m_child > 0) {
      report = other_process_detail::awaitReport(m_reports, m_child);
      m_child = -1;
    }
    return report;
  }

private:
  pid_t m_child = -1;
  int m_reports = -1;
  int m_go = -1;
  int m_done = -1;
};

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

/* In a child, as the owner: a write that dies in its transaction, after
 * it has spilled pages into the file. */
std::string dieWriting(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  if (!become(kOwner) ||
      codecOpenWithKey(path.c_str(), key.data(), static_cast<int>(key.size()), &db) !=
          SQLITE_OK ||
      sqlite3_exec(db,
                   "PRAGMA cache_size = 10; BEGIN; CREATE TABLE pad (x);"
                   "INSERT INTO pad VALUES (randomblob(400000));",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    return "the dying writer did not write";
  }
  _exit(0); /* no rollback, no close */
}

/* In a child, as the owner: a read, which plays the journal back. */
std::string readAsOwner(const std::string& path, const std::string& key) {
  if (!become(kOwner)) {
    return "the child could not become the owner";
  }
  EngineOnDatabase engine(kOKConsole, path, key);
  const TQLRun run = engine.run(kRead, false, true);
  return run.db_success ? "" : "the owner could not read:\n" + run.err;
}

/* In a child, as the colleague, taking turns with the parent through
 * go and done: a read, a read after the owner died writing, a write
 * while a lock is held elsewhere. */
std::string readAndWriteAsColleague(const std::string& path, const std::string& key, int go,
                                    int done) {
  if (!become(kColleague)) {
    return "the child could not become the colleague";
  }
  std::string report;
  ImpatientDB db(path, key);
  std::ostringstream stream;
  OmfOutput out(kCSUTF8, &stream, kOKConsole, 3);
  TQLExecEnv env(&db, &out);
  auto engineRun = [&](const std::string& text) {
    CapturedStandardStreams streams;
    TQLRun run;
    run.db_success = executeTQLText(&env, text, run.compiler_success, false, true, nullptr);
    run.err = streams.err();
    return run;
  };
  TQLRun run = engineRun(kRead);
  if (!run.db_success) {
    report += "the first read failed:\n" + run.err + "\n";
  }
  signalTurn(done);
  if (!awaitTurn(go)) {
    return report + "the turn to read after the owner died was not given\n";
  }
  run = engineRun(kRead);
  if (run.db_success || occurrences(run.err, kJournalRefused) != 1) {
    report += "the read the journal stopped did not say the journal once:\n" + run.err + "\n";
  }
  signalTurn(done);
  if (!awaitTurn(go)) {
    return report + "the turn to write while a lock is held was not given\n";
  }
  run = engineRun("CREATE OBJECT FROM MONADS = {7} [word gloss := \"late\";] GO");
  if (run.db_success || run.err.find("database is locked") == std::string::npos ||
      run.err.find("cannot be written") != std::string::npos) {
    report += "the write a lock stopped did not say its own cause alone:\n" + run.err + "\n";
  }
  return report;
}

std::string makeDatabase(const std::string& top, const std::string& key) {
  const std::string folder = top + "/shared";
  const std::string path = folder + "/t.db";
  if (chmod(top.c_str(), 0711) != 0 || mkdir(folder.c_str(), 0700) != 0) {
    return "";
  }
  {
    EngineOnDatabase maker(kOKConsole, "omf");
    const TQLRun made = maker.run(
        "CREATE DATABASE '" + path + "'" + withKey(key) + " GO USE DATABASE '" + path + "'" +
            withKey(key) +
            " GO CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING;] GO "
            "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"one\";] GO",
        false, true);
    if (!made.db_success) {
      return "";
    }
  }
  unlink((path + "-journal").c_str());
  if (chown(folder.c_str(), kOwner, kShared) != 0 || chmod(folder.c_str(), 0775) != 0 ||
      chown(path.c_str(), kOwner, kShared) != 0 || chmod(path.c_str(), 0664) != 0) {
    return "";
  }
  return path;
}

std::string runAlone(const std::function<std::string()>& work) {
  int fd = -1;
  const pid_t child = other_process_detail::startChild(work, fd);
  return child > 0 ? other_process_detail::awaitReport(fd, child) : "no child started";
}

TEST(JournalRefusals, AReadADeadWritersJournalStopsNamesItOnceAndNothingLaterDoes) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "the users are made by switching ids, which takes root";
  }
  for (const std::string key : {"", kKey}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "keyed file");
    TempFolder top;
    const std::string path = makeDatabase(top.path(), key);
    ASSERT_NE(path, "");
    Colleague colleague([&](int go, int done) -> std::string {
      return readAndWriteAsColleague(path, key, go, done);
    });
    ASSERT_TRUE(colleague.started());
    ASSERT_TRUE(colleague.awaitTurn()) << colleague.end();
    EXPECT_EQ("", runAlone([&]() -> std::string { return dieWriting(path, key); }));
    /* A journal its owner alone may write, whatever bits it was made with. */
    ASSERT_EQ(chmod((path + "-journal").c_str(), 0644), 0);
    colleague.giveTurn();
    ASSERT_TRUE(colleague.awaitTurn()) << colleague.end();
    EXPECT_EQ("", runAlone([&]() -> std::string { return readAsOwner(path, key); }));
    /* Played back: the journal is gone, or cut to nothing where it
     * stands. */
    struct stat journal;
    if (stat((path + "-journal").c_str(), &journal) == 0) {
      EXPECT_EQ(journal.st_size, 0) << "the owner played the journal back";
    } else {
      EXPECT_EQ(errno, ENOENT);
    }
    SQLite3OmfConnection holder(path, key);
    ASSERT_TRUE(holder.execCommand("BEGIN EXCLUSIVE"));
    colleague.giveTurn();
    EXPECT_EQ("", colleague.end());
    EXPECT_TRUE(holder.execCommand("ROLLBACK"));
  }
}

}  // namespace
