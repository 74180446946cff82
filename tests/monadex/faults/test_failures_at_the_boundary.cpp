/*
 * The failures this program makes happen reach the library as the
 * system's own: a system call failed beneath its unix layer is the call
 * the layer made, with the errno asked for, and the layer acts on it as it
 * does on the system's (its extended code follows the errno; an open
 * refused for writing is made again for reading); an allocation failed from the
 * first one counted is one the program or the library really makes,
 * including the C library's record of a thread-local object's destructor.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "fault_injection.h"
#include "support_temp_folder.h"

namespace {

/* A file with a table of a few pages, written with the journal mode and
 * sync level of the case. */
sqlite3* openFile(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  return db;
}

void makeFile(const std::string& path) {
  sqlite3* db = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n WHERE i < 200) INSERT INTO t SELECT "
                         "printf('%.*c', 100, 'x') FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

struct SystemCallCase {
  const char* call;
  int error;
  bool onward;
  /* Run on a connection to a file of 200 rows. */
  const char* sql;
  int extendedCode;
};

const SystemCallCase kSystemCallCases[] = {
    {"pread64", EIO, false, "SELECT count(*) FROM t", SQLITE_IOERR_CORRUPTFS},
    {"pread64", EACCES, false, "SELECT count(*) FROM t", SQLITE_IOERR_READ},
    {"pwrite64", ENOSPC, false, "PRAGMA journal_mode = TRUNCATE; UPDATE t SET x = 'y'",
     SQLITE_FULL},
    {"pwrite64", EIO, false, "PRAGMA journal_mode = TRUNCATE; UPDATE t SET x = 'y'",
     SQLITE_IOERR_WRITE},
    {"ftruncate", EIO, false, "PRAGMA journal_mode = TRUNCATE; UPDATE t SET x = 'y'",
     SQLITE_IOERR_TRUNCATE},
    {"unlink", EROFS, false, "PRAGMA journal_mode = DELETE; UPDATE t SET x = 'y'",
     SQLITE_IOERR_DELETE},
    {"fdatasync", EIO, false, "PRAGMA synchronous = FULL; UPDATE t SET x = 'y'",
     SQLITE_IOERR_FSYNC},
    {"open", EACCES, true, "UPDATE t SET x = 'y'", SQLITE_CANTOPEN},
};

TEST(FailuresAtTheBoundary, SystemCallsFailAsTheSystemFailsThem) {
  ASSERT_TRUE(faultInjectionReady());
  for (const SystemCallCase& c : kSystemCallCases) {
    SCOPED_TRACE(std::string(c.call) + " failing with " + std::strerror(c.error));
    TempFolder folder;
    const std::string path = folder.file("t.db");
    makeFile(path);
    /* The case's open is counted too: an open that fails from the first
     * leaves no handle. */
    armSystemCallFault(c.call, c.error, 1, c.onward);
    sqlite3* db = openFile(path, SQLITE_OPEN_READWRITE);
    const int rc = sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
    const int extended = sqlite3_extended_errcode(db);
    const long met = systemCallsMet(c.call);
    EXPECT_TRUE(disarmFault()) << "the call was never made";
    EXPECT_NE(rc, SQLITE_OK);
    EXPECT_EQ(extended, c.extendedCode) << sqlite3_errmsg(db);
    EXPECT_GE(met, 1);
    sqlite3_close(db);
  }
}

/* An open refused for writing once is made again for reading: the file
 * opens read-only, as it does when the system refuses it. */
TEST(FailuresAtTheBoundary, AnOpenRefusedOnceIsMadeAgainForReading) {
  ASSERT_TRUE(faultInjectionReady());
  TempFolder folder;
  const std::string path = folder.file("t.db");
  makeFile(path);
  armSystemCallFault("open", EACCES, 1);
  sqlite3* db = openFile(path, SQLITE_OPEN_READWRITE);
  const int rc = sqlite3_exec(db, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
  EXPECT_TRUE(disarmFault());
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(systemCallsMet("open"), 2);
  EXPECT_EQ(sqlite3_db_readonly(db, "main"), 1);
  sqlite3_close(db);
}

/* The first allocation counted is a real one: the library's first in a
 * new connection, the program's first in a new object. */
TEST(FailuresAtTheBoundary, AllocationsFailFromTheFirst) {
  ASSERT_TRUE(faultInjectionReady());
  TempFolder folder;
  const std::string path = folder.file("t.db");
  makeFile(path);

  armFault(kFaultLibraryAllocation, 1);
  sqlite3* db = openFile(path, SQLITE_OPEN_READWRITE);
  EXPECT_TRUE(disarmFault());
  EXPECT_EQ(sqlite3_errcode(db), SQLITE_NOMEM);
  sqlite3_close(db);

  armFault(kFaultAllocation, 1);
  EXPECT_THROW(delete new std::string(100, 'x'), std::bad_alloc);
  EXPECT_TRUE(disarmFault());
}

/* The C library's record of a thread-local object's destructor is an
 * allocation; when it fails, the process ends with the library's words. */
struct WithDestructor {
  int value = 1;
  ~WithDestructor() { value = 0; }
};

int firstUseOnANewThread() {
  static thread_local WithDestructor object;
  return object.value;
}

TEST(FailuresAtTheBoundary, AThreadLocalDestructorsRecordIsAnAllocation) {
  ASSERT_TRUE(faultInjectionReady());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::thread thread([] {
      armFault(kFaultAllocation, 1);
      _exit(firstUseOnANewThread());
    });
    thread.join();
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
}

}  // namespace
