/*
 * CREATE DATABASE that fails half-way, with system calls failing beneath
 * SQLite's unix layer: a file the statement made is removed with its
 * journal, so that the same name can be created at the next try; a file
 * that was there before is left as it was; no lock stays; a removal that
 * fails is said with the file's name.  What is checked is what a user
 * finds on disk afterwards, and what a second connection can do there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fault_answers.h"
#include "fault_injection.h"
#include "support_database_snapshot.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kKey[] = "k3y-7by";

bool exists(const std::string& path) {
  struct stat seen;
  return lstat(path.c_str(), &seen) == 0;
}

std::string createText(const std::string& path, bool keyed) {
  return "CREATE DATABASE '" + path + "'" +
         (keyed ? std::string(" WITH KEY '") + kKey + "'" : "") + " GO";
}

/* Whether any process holds a lock on any byte of the file, asked by a
 * process of its own: the system shows a process none of its own locks.
 * The library's locks are such locks, on a file of any content. */
bool noLockHeld(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock asked = {};
    asked.l_type = F_WRLCK;
    asked.l_whence = SEEK_SET;
    _exit(fd >= 0 && fcntl(fd, F_GETLK, &asked) == 0 && asked.l_type == F_UNLCK ? 0 : 1);
  }
  int status = 1;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

/* Whether another connection may write the database now. */
bool anotherMayWrite(const std::string& path, bool keyed) {
  SQLite3OmfConnection other(path, keyed ? kKey : "");
  other.setBusyTimeout(0);
  return other.execCommand("BEGIN IMMEDIATE") && other.execCommand("ROLLBACK");
}

bool integrityHolds(const std::string& path, bool keyed) {
  SQLite3OmfConnection checker(path, keyed ? kKey : "");
  return firstColumn(checker, "PRAGMA integrity_check") == std::vector<std::string>{"ok"};
}

/* What fails: the n-th call of its kind, once or from then on. */
struct Failing {
  const char* call;
  int error;
  bool onward;
  const char* said;
};

const Failing kFailing[] = {
    {"pwrite64", EIO, false, "disk I/O error"},
    {"pwrite64", ENOSPC, true, "database or disk is full"},
    {"fstat", EIO, false, "disk I/O error"},
};

/* Every point of each call in turn, plain and keyed: a CREATE DATABASE
 * that failed left neither file nor journal, said its cause once, and the
 * same statement then makes a database that stores and is whole. */
TEST(CreateDatabaseFailures, AFailedCreationLeavesNoFileAndTheNameFree) {
  for (const Failing& failing : kFailing) {
    for (bool keyed : {false, true}) {
      bool fired = true;
      for (long n = 1; fired && !HasFailure(); ++n) {
        SCOPED_TRACE(std::string(failing.call) + " " + failing.said + (keyed ? " keyed" : "") +
                     ", call " + std::to_string(n));
        TempFolder folder;
        const std::string path = folder.file("new.db");
        EngineOnDatabase engine(kOKConsole, "omf");
        TQLRun first;
        armSystemCallFault(failing.call, failing.error, n, failing.onward);
        first = engine.run(createText(path, keyed), false, true);
        fired = disarmFault();
        if (first.db_success) {
          continue;
        }
        EXPECT_FALSE(exists(path)) << first.err;
        EXPECT_FALSE(exists(path + "-journal")) << first.err;
        EXPECT_LE(occurrences(first.err, failing.said), 1u) << first.err;
        const TQLRun again = engine.run(
            createText(path, keyed) + " CREATE OBJECT TYPE [word gloss : STRING;] GO", false,
            true);
        EXPECT_TRUE(again.db_success && again.compiler_success) << again.err;
        EXPECT_TRUE(anotherMayWrite(path, keyed));
        EXPECT_TRUE(integrityHolds(path, keyed));
        SQLite3OmfConnection reader(path, keyed ? kKey : "");
        EXPECT_EQ(firstColumn(reader, "SELECT object_type_name FROM object_types"),
                  std::vector<std::string>{"word"});
      }
    }
  }
}

/* A file under the name before the statement is never removed nor
 * changed by a CREATE DATABASE that fails, and none holds a lock. */
TEST(CreateDatabaseFailures, AFileThatWasThereBeforeIsLeftAsItWas) {
  TempFolder folder;
  const std::string database = folder.file("made.db");
  {
    EngineOnDatabase maker(kOKConsole, "omf");
    const TQLRun made = maker.run(
        createText(database, false) + " CREATE OBJECT TYPE [word gloss : STRING;] GO", false,
        true);
    ASSERT_TRUE(made.db_success) << made.err;
  }
  const std::string text = folder.file("notes.db");
  writeWholeFile(text, "not a database, but the user's notes\n");
  const std::string empty = folder.file("empty.db");
  writeWholeFile(empty, "");

  const struct {
    const std::string& path;
    /* Whose writes fail, from the first on. */
    bool writesFail;
    const char* said;
  } cases[] = {
      {database, false, "Database was initialized already"},
      {text, false, "file is not a database"},
      {empty, true, "disk I/O error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = readWholeFile(c.path);
    EngineOnDatabase engine(kOKConsole, "omf");
    TQLRun run;
    if (c.writesFail) {
      armSystemCallFault("pwrite64", EIO, 1, true);
    }
    run = engine.run(createText(c.path, false), false, true);
    disarmFault();
    EXPECT_FALSE(run.db_success);
    EXPECT_EQ(occurrences(run.err, c.said), 1u) << run.err;
    ASSERT_TRUE(exists(c.path));
    EXPECT_EQ(readWholeFile(c.path), before);
    EXPECT_TRUE(noLockHeld(c.path));
  }
  /* An empty file is taken for a database not made yet, as it always was. */
  EngineOnDatabase engine(kOKConsole, "omf");
  const TQLRun made = engine.run(createText(empty, false), false, true);
  EXPECT_TRUE(made.db_success) << made.err;
  EXPECT_TRUE(integrityHolds(empty, false));
}

/* The unix layer's unlink, failing with EBUSY while set, in front of
 * whatever stands there (the failure injection's own). */
sqlite3_syscall_ptr g_unlinkBefore = nullptr;

int refusedUnlink(const char*) {
  errno = EBUSY;
  return -1;
}

class UnlinkRefused {
public:
  UnlinkRefused() : m_layer(sqlite3_vfs_find("unix")) {
    g_unlinkBefore = m_layer->xGetSystemCall(m_layer, "unlink");
    m_layer->xSetSystemCall(m_layer, "unlink",
                            reinterpret_cast<sqlite3_syscall_ptr>(refusedUnlink));
  }
  ~UnlinkRefused() { m_layer->xSetSystemCall(m_layer, "unlink", g_unlinkBefore); }
  UnlinkRefused(const UnlinkRefused&) = delete;
  UnlinkRefused& operator=(const UnlinkRefused&) = delete;

private:
  sqlite3_vfs* m_layer;
};

/* A file that cannot be removed is said by name, with the cause. */
TEST(CreateDatabaseFailures, AFileThatCannotBeRemovedIsSaidByName) {
  TempFolder folder;
  const std::string path = folder.file("new.db");
  EngineOnDatabase engine(kOKConsole, "omf");
  TQLRun run;
  {
    UnlinkRefused refused;
    armSystemCallFault("pwrite64", EIO, 1);
    run = engine.run(createText(path, false), false, true);
    EXPECT_TRUE(disarmFault());
  }
  EXPECT_FALSE(run.db_success);
  EXPECT_EQ(
      occurrences(run.err, "'" + path + "' could not be removed: Device or resource busy"), 1u)
      << run.err;
  EXPECT_TRUE(exists(path));
  EXPECT_TRUE(noLockHeld(path));
}

}  // namespace
