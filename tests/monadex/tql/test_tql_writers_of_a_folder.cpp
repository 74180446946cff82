/*
 * Several users who may write one database, each in a process of its own,
 * one after the other: every user who may write the file and its folder
 * writes after any other, whatever journal the last writer left behind (an
 * emptied one of another user's, one that root made, a dead writer's that
 * must be played back first), and the journal is emptied in place after
 * each.  A user who still cannot write (who may only read, whose folder
 * does not let another user's journal be replaced, who finds another
 * user's journal to play back) is told which journal stopped the write and
 * why, and nothing of the write is stored; the others go on.  On a plain
 * file and on one kept under a key.
 *
 * The users are made by switching a forked child's ids, so the test runs
 * as root only.
 *
 * A writer whose file the system refuses to grow (here a limit on the
 * size of the files a process writes) fails with the library's text and
 * the one sentence that its writes were rolled back, in a statement of
 * its own and in a transaction of its caller's; nothing that follows in
 * that transaction is written on its own.
 */
#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/page_codec.h"
#include "monadex/storage/sqlite3conn.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"
#include "support_other_process.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kKey[] = "k3y-7by";

/* The group the writers share, and the users. */
const gid_t kShared = 3000;

struct User {
  const char* name;
  uid_t uid;
  std::vector<gid_t> groups; /* the first is the user's own */
};

const User kOwner{"the owner", 1001, {1001, kShared}};
const User kColleague{"a colleague", 1002, {1002, kShared}};
const User kOutsider{"an outsider", 1003, {1003}};
const User kRoot{"root", 0, {0}};

/* What one user does, and whether it must store its word.  Besides
 * writing: dying in a transaction with its journal written; closing the
 * journal to every other user (as a journal made under another umask, or
 * by a program that does not share it, stands); leaving a journal of its
 * own that is not empty but holds nothing to play back (its header
 * zeroed), closed to every other user. */
enum eDeed { kWrites, kDiesWriting, kClosesTheJournal, kLeavesAJournalOfData };

struct Step {
  const User* user;
  eDeed deed;
  bool stores;
  /* What the failure must say, when the step must fail. */
  const char* says;
};

struct FolderCase {
  std::string name;
  mode_t folderMode;
  std::vector<Step> steps;
  mode_t fileMode = 0664;
};

const char kReadOnly[] = "attempt to write a readonly database";
const char kJournalRefused[] = "-journal' cannot be written: Permission denied.";

const std::vector<FolderCase>& folderCases() {
  static const std::vector<FolderCase> all = {
      {"OneUser", 0775, {{&kOwner, kWrites, true, ""}, {&kOwner, kWrites, true, ""}}},
      {"TwoUsersOfAGroup",
       0775,
       {{&kOwner, kWrites, true, ""},
        {&kColleague, kWrites, true, ""},
        {&kOwner, kWrites, true, ""}}},
      {"TwoUsersOfAGroupInASetGroupIdFolder",
       02775,
       {{&kOwner, kWrites, true, ""},
        {&kColleague, kWrites, true, ""},
        {&kOwner, kWrites, true, ""}}},
      {"AJournalRootMade",
       0775,
       {{&kRoot, kWrites, true, ""},
        {&kColleague, kWrites, true, ""},
        {&kOwner, kWrites, true, ""}}},
      {"AUserWhoMayReadOnly",
       0775,
       {{&kOwner, kWrites, true, ""},
        {&kOutsider, kWrites, false, kReadOnly},
        {&kOwner, kWrites, true, ""}}},
      {"AFolderOnlyItsOwnerMayWrite",
       0755,
       {{&kOwner, kWrites, true, ""},
        {&kRoot, kClosesTheJournal, false, ""},
        {&kColleague, kWrites, false, kJournalRefused},
        {&kOwner, kWrites, true, ""},
        {&kColleague, kWrites, true, ""}}},
      {"AWriterDiedInItsTransaction",
       0775,
       {{&kOwner, kDiesWriting, false, ""},
        {&kRoot, kClosesTheJournal, false, ""},
        {&kColleague, kWrites, false, kJournalRefused},
        {&kOwner, kWrites, true, ""},
        {&kColleague, kWrites, true, ""}}},
      {"AWriterDiedAndAUserOfItsGroupPlaysItsJournalBack",
       01775,
       {{&kOwner, kDiesWriting, false, ""},
        {&kColleague, kWrites, true, ""},
        {&kOwner, kWrites, true, ""}}},
      {"AnotherUsersJournalThatIsNotEmptyIsKept",
       0775,
       {{&kOwner, kLeavesAJournalOfData, false, ""},
        {&kColleague, kWrites, false, kJournalRefused},
        {&kOwner, kWrites, true, ""},
        {&kColleague, kWrites, true, ""}}},
  };
  return all;
}

/* Every kind of shared folder and of shared file: the users who may write
 * the file and the folder take turns, whoever made the journal. */
std::vector<FolderCase> everyFolderKind() {
  std::vector<FolderCase> all;
  for (const mode_t folder : {0775, 02775, 01775, 03775, 01777, 0777}) {
    for (const mode_t file : {0660, 0664, 0666}) {
      FolderCase c;
      char name[64];
      std::snprintf(name, sizeof name, "Folder%04oFile%04o", folder, file);
      c.name = name;
      c.folderMode = folder;
      c.fileMode = file;
      c.steps = {{&kOwner, kWrites, true, ""},
                 {&kColleague, kWrites, true, ""},
                 {&kOwner, kWrites, true, ""},
                 {&kColleague, kWrites, true, ""}};
      if ((file & 0002) != 0 && (folder & 0002) != 0) {
        c.steps.push_back({&kOutsider, kWrites, true, ""});
        c.steps.push_back({&kOwner, kWrites, true, ""});
      }
      all.push_back(c);
    }
  }
  return all;
}

const std::vector<FolderCase>& allFolderCases() {
  static const std::vector<FolderCase> all = [] {
    std::vector<FolderCase> cases = folderCases();
    for (const FolderCase& c : everyFolderKind()) {
      cases.push_back(c);
    }
    return cases;
  }();
  return all;
}

/* Becomes the user, in a child process. */
bool become(const User& user) {
  return setgroups(user.groups.size(), user.groups.data()) == 0 &&
         setgid(user.groups[0]) == 0 && setuid(user.uid) == 0;
}

/* The word of step n. */
std::string wordOf(size_t n) {
  const std::string number = std::to_string(n + 1);
  return "CREATE OBJECT FROM MONADS = {" + number + "} WITH ID_D = " + number +
         " [word gloss := \"step " + number + "\";] GO";
}

/* The child's part: what went other than the step asks, or "". */
std::string runStep(const Step& step, size_t n, const std::string& path,
                    const std::string& key) {
  if (!become(*step.user)) {
    return "the child could not become " + std::string(step.user->name);
  }
  if (step.deed == kDiesWriting) {
    sqlite3* db = nullptr;
    if (codecOpenWithKey(path.c_str(), key.data(), static_cast<int>(key.size()), &db) !=
            SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA cache_size = 10; BEGIN; CREATE TABLE pad (x);"
                     "INSERT INTO pad VALUES (randomblob(400000));",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
      return "the dying writer did not write: " + std::string(sqlite3_errmsg(db));
    }
    _exit(0); /* no rollback, no close */
  }
  const std::string journal = path + "-journal";
  if (step.deed == kClosesTheJournal) {
    return chmod(journal.c_str(), 0644) == 0 ? "" : "the journal was not closed";
  }
  if (step.deed == kLeavesAJournalOfData) {
    unlink(journal.c_str());
    writeWholeFile(journal, std::string(512, '\0') + std::string(4096, 'd'));
    return chmod(journal.c_str(), 0644) == 0 ? "" : "the journal was not left";
  }
  struct stat before;
  const bool journal_before = stat(journal.c_str(), &before) == 0;
  EngineOnDatabase engine(kOKConsole, "omf");
  const TQLRun run = engine.run(
      "USE DATABASE '" + path + "'" + withKey(key) + " GO " + wordOf(n), false, true);
  const std::string said = engine.db().getLocalError() + run.err;
  if (run.db_success != step.stores) {
    return std::string(step.user->name) + (step.stores ? " did not store" : " stored") +
           " its word:\n" + said;
  }
  struct stat after;
  if (!step.stores && journal_before && before.st_size != 0 &&
      (stat(journal.c_str(), &after) != 0 || after.st_ino != before.st_ino ||
       after.st_size != before.st_size)) {
    return std::string(step.user->name) + " did not leave the journal it was refused by";
  }
  if (!step.stores && said.find(step.says) == std::string::npos) {
    return std::string(step.user->name) + " was not told \"" + step.says + "\":\n" + said;
  }
  for (const char* noise : {"disk I/O error", "no such savepoint", "cannot commit"}) {
    if (said.find(noise) != std::string::npos) {
      return std::string(step.user->name) + " was told \"" + noise + "\":\n" + said;
    }
  }
  return "";
}

/* A database at path with the object type word (gloss : STRING). */
bool makeDatabase(const std::string& path, const std::string& key) {
  EngineOnDatabase maker(kOKConsole, "omf");
  const TQLRun made = maker.run(
      "CREATE DATABASE '" + path + "'" + withKey(key) + " GO USE DATABASE '" + path + "'" +
          withKey(key) +
          " GO CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING;] GO",
      false, true);
  return made.db_success && made.compiler_success;
}

/* The folder, owned by the owner and the shared group, and in it the
 * database, which the owner and the group may write, and others read. */
std::string makeFolder(const FolderCase& c, const std::string& top, const std::string& key) {
  const std::string folder = top + "/shared";
  const std::string path = folder + "/t.db";
  if (chmod(top.c_str(), 0711) != 0 || mkdir(folder.c_str(), 0700) != 0) {
    return "";
  }
  if (!makeDatabase(path, key)) {
    return "";
  }
  /* What root's making left is no user's journal. */
  unlink((path + "-journal").c_str());
  if (chown(folder.c_str(), kOwner.uid, kShared) != 0 ||
      chmod(folder.c_str(), c.folderMode) != 0 ||
      chown(path.c_str(), kOwner.uid, kShared) != 0 || chmod(path.c_str(), c.fileMode) != 0) {
    return "";
  }
  return path;
}

/* The words the file holds, read by root once every step is done. */
std::string wordsStored(const std::string& path, const std::string& key,
                        const std::string& ids = "1, 2, 3, 4, 5, 6") {
  EngineOnDatabase reader(kOKConsole, path, key);
  const TQLRun run = reader.run(
      "GET FEATURES gloss FROM OBJECTS WITH ID_DS = " + ids + " [word] GO", false, true);
  std::string words;
  for (const std::string& row : reader.resultRows()) {
    words += row + "\n";
  }
  return words + run.err;
}

/* What the library's own check of the file answers, read by root. */
std::string integrityOf(const std::string& path, const std::string& key) {
  SQLite3OmfConnection check(path, key);
  std::string answer = "the file was not checked";
  if (check.connectionOk() && check.execSelect("PRAGMA integrity_check") &&
      check.hasMoreTuples()) {
    check.accessTuple(0, answer);
  }
  check.finalize();
  return answer;
}

class WritersOfAFolder : public ::testing::TestWithParam<size_t> {};

TEST_P(WritersOfAFolder, TakeTurnsWhateverJournalTheLastLeft) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "the users are made by switching ids, which takes root";
  }
  const FolderCase& c = allFolderCases()[GetParam()];
  for (const std::string key : {"", kKey}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "keyed file");
    TempFolder top;
    const std::string path = makeFolder(c, top.path(), key);
    ASSERT_NE(path, "") << "the folder and its database were not made";
    std::string expected;
    for (size_t n = 0; n < c.steps.size(); ++n) {
      const Step& step = c.steps[n];
      SCOPED_TRACE("step " + std::to_string(n + 1) + ", " + step.user->name);
      int fd = -1;
      const pid_t child = other_process_detail::startChild(
          [&]() -> std::string { return runStep(step, n, path, key); }, fd);
      ASSERT_GT(child, 0);
      EXPECT_EQ("", other_process_detail::awaitReport(fd, child));
      if (step.stores) {
        expected += std::to_string(n + 1) + "|step " + std::to_string(n + 1) + "\n";
      }
    }
    EXPECT_EQ(expected, wordsStored(path, key));
    EXPECT_EQ("ok", integrityOf(path, key));
    struct stat journal;
    if (stat((path + "-journal").c_str(), &journal) == 0) {
      EXPECT_EQ(journal.st_size, 0) << "the journal was emptied in place";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Users, WritersOfAFolder,
                         ::testing::Range<size_t>(0, allFolderCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& test) {
                           return allFolderCases()[test.param].name;
                         });

/* The statement of 64 words of 16 KiB, written through a page cache of
 * 64 KiB that spills into the file again and again. */
std::string bigWrite() {
  std::string text = "CREATE OBJECTS WITH OBJECT TYPE [word] ";
  for (int i = 1; i <= 64; ++i) {
    text += "CREATE OBJECT FROM MONADS = {" + std::to_string(i) + "} [gloss := \"" +
            std::string(16384, 'g') + "\";] ";
  }
  return text + "GO";
}

class SmallCacheDB : public SQLite3OmfDB {
public:
  SmallCacheDB(const std::string& path, const std::string& key) : SQLite3OmfDB(path, key) {
    connection().execCommand("PRAGMA cache_size = -64");
  }
};

/* In the child: the big write, alone or in a transaction, with the file
 * kept from growing past a few pages; what went other than it should. */
std::string writeTooMuch(const std::string& path, const std::string& key,
                         bool in_transaction) {
  Report report;
  SmallCacheDB db(path, key);
  std::ostringstream stream;
  OmfOutput out(kCSUTF8, &stream, kOKConsole, 3);
  TQLExecEnv env(&db, &out);
  auto run = [&](const std::string& text) {
    CapturedStandardStreams streams;
    bool compiler_success = false;
    const bool done = executeTQLText(&env, text, compiler_success, false, true, nullptr);
    return done && compiler_success;
  };
  struct stat file;
  struct rlimit limit;
  if (stat(path.c_str(), &file) != 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
      signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    return "the limit was not set";
  }
  const rlim_t unlimited = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(file.st_size) + 20000;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
      (in_transaction && !run("BEGIN TRANSACTION GO"))) {
    return "the limit was not set";
  }
  report.expect(!run(bigWrite()), "the big write failed");
  const std::string said = db.getLocalError();
  const char* sentence = in_transaction
                             ? "disk I/O error. SQLite3OmfConnection: The library rolled "
                               "the transaction back after that failure; end it before "
                               "going on."
                             : "disk I/O error. SQLite3OmfConnection: The library rolled "
                               "the statement's writes back after that failure.";
  report.expect(said.find(sentence) != std::string::npos,
                "it said its writes were rolled back", said);
  for (const char* noise : {"no such savepoint", "cannot commit"}) {
    report.expect(said.find(noise) == std::string::npos, std::string("no \"") + noise + "\"",
                  said);
  }
  limit.rlim_cur = unlimited;
  report.expect(setrlimit(RLIMIT_FSIZE, &limit) == 0, "the limit was lifted");
  if (in_transaction) {
    report.expect(!run(wordOf(99)), "a later write of the transaction was refused");
    report.expect(run("COMMIT TRANSACTION GO"), "the COMMIT ran");
  }
  report.expect(run(wordOf(200)), "the next statement wrote", db.getLocalError());
  return report.text;
}

TEST(WritersOfAFolder, AWriteTheFileSystemRefusesIsRolledBackAndSaidOnce) {
  for (const std::string key : {"", kKey}) {
    for (const bool in_transaction : {false, true}) {
      SCOPED_TRACE(std::string(in_transaction ? "in a transaction" : "alone") +
                   (key.empty() ? ", plain file" : ", keyed file"));
      TempFolder top;
      const std::string path = top.file("t.db");
      ASSERT_TRUE(makeDatabase(path, key));
      int fd = -1;
      const pid_t child = other_process_detail::startChild(
          [&]() -> std::string { return writeTooMuch(path, key, in_transaction); }, fd);
      ASSERT_GT(child, 0);
      EXPECT_EQ("", other_process_detail::awaitReport(fd, child));
      EXPECT_EQ("201|step 201\n", wordsStored(path, key, "1, 64, 100, 201"))
          << "the later word alone";
    }
  }
}

}  // namespace
