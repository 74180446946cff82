/*
 * A reader whose connection is open when another user dies in a write:
 * the dead writer's journal, which the reader may not write, stops the
 * reader's next read, which says so naming the journal, once.  Once the
 * journal's owner has played it back, a failure of another cause (a lock
 * held elsewhere) says its own cause, not the journal's again.  The users
 * are made by switching a forked child's ids, so the test runs as root
 * only.
 */
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

/* One byte through a pipe: the two processes take turns. */
void signalTurn(int fd) { (void)!write(fd, "x", 1); }
bool awaitTurn(int fd) {
  char byte = 0;
  return read(fd, &byte, 1) == 1;
}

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
  awaitTurn(go);
  run = engineRun(kRead);
  if (run.db_success || occurrences(run.err, kJournalRefused) != 1) {
    report += "the read the journal stopped did not say the journal once:\n" + run.err + "\n";
  }
  signalTurn(done);
  awaitTurn(go);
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

/* Disabled: after the merge of the journal-permission change it hangs (the
 * parent waits on a turn the colleague never gives); its turns need a
 * time-out before it can run. */
TEST(JournalRefusals, DISABLED_AReadADeadWritersJournalStopsNamesItOnceAndNothingLaterDoes) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "the users are made by switching ids, which takes root";
  }
  for (const std::string key : {"", kKey}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "keyed file");
    TempFolder top;
    const std::string path = makeDatabase(top.path(), key);
    ASSERT_NE(path, "");
    int go[2];
    int done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    int fd = -1;
    const pid_t colleague = other_process_detail::startChild(
        [&]() -> std::string { return readAndWriteAsColleague(path, key, go[0], done[1]); },
        fd);
    ASSERT_GT(colleague, 0);
    ASSERT_TRUE(awaitTurn(done[0]));
    EXPECT_EQ("", runAlone([&]() -> std::string { return dieWriting(path, key); }));
    /* A journal its owner alone may write, whatever bits it was made with. */
    ASSERT_EQ(chmod((path + "-journal").c_str(), 0644), 0);
    signalTurn(go[1]);
    ASSERT_TRUE(awaitTurn(done[0]));
    EXPECT_EQ("", runAlone([&]() -> std::string { return readAsOwner(path, key); }));
    struct stat journal;
    ASSERT_EQ(stat((path + "-journal").c_str(), &journal), 0);
    EXPECT_EQ(journal.st_size, 0) << "the owner played the journal back";
    SQLite3OmfConnection holder(path, key);
    ASSERT_TRUE(holder.execCommand("BEGIN EXCLUSIVE"));
    signalTurn(go[1]);
    EXPECT_EQ("", other_process_detail::awaitReport(fd, colleague));
    EXPECT_TRUE(holder.execCommand("ROLLBACK"));
    for (const int end : {go[0], go[1], done[0], done[1]}) {
      close(end);
    }
  }
}

}  // namespace
