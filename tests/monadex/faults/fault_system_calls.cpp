/*
 * The system calls beneath SQLite's unix layer, wrapped so that a test can
 * make them fail.  The layer takes most of its calls from a table that it
 * lets a program replace by name (xSetSystemCall); each call named there
 * that can fail with an errno is replaced by a wrapper that asks
 * faultCallFails first and else calls what the table held.  The sync
 * calls are not in the table: the layer and the page codec call them
 * directly, so this program's own fdatasync and fsync stand in front of
 * the C library's for the whole process and make the system call
 * themselves.
 *
 * A call made to fail returns what the system returns on failure (-1, or
 * a null pointer for getcwd) with errno set, and has done nothing.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>

#include "fault_counting.h"

namespace {

enum eCall {
  kOpen,
  kClose,
  kAccess,
  kGetcwd,
  kStat,
  kFstat,
  kFtruncate,
  kFcntl,
  kRead,
  kPread,
  kPread64,
  kWrite,
  kPwrite,
  kPwrite64,
  kFchmod,
  kUnlink,
  kMkdir,
  kRmdir,
  kFchown,
  kReadlink,
  kLstat,
  kFdatasync,
  kFsync,
  kCalls
};

/* What each name of the layer's table held before it was replaced. */
sqlite3_syscall_ptr g_real[kCalls];

template <typename F>
F real(eCall call) {
  return reinterpret_cast<F>(g_real[call]);
}

bool fails(eCall call) { return faultCallFails(kFaultSystemCall, call); }

int failingOpen(const char* name, int flags, int mode) {
  return fails(kOpen) ? -1 : real<int (*)(const char*, int, int)>(kOpen)(name, flags, mode);
}

int failingClose(int fd) { return fails(kClose) ? -1 : real<int (*)(int)>(kClose)(fd); }

int failingAccess(const char* name, int mode) {
  return fails(kAccess) ? -1 : real<int (*)(const char*, int)>(kAccess)(name, mode);
}

char* failingGetcwd(char* buffer, size_t size) {
  return fails(kGetcwd) ? nullptr : real<char* (*)(char*, size_t)>(kGetcwd)(buffer, size);
}

int failingStat(const char* name, struct stat* seen) {
  return fails(kStat) ? -1 : real<int (*)(const char*, struct stat*)>(kStat)(name, seen);
}

int failingFstat(int fd, struct stat* seen) {
  return fails(kFstat) ? -1 : real<int (*)(int, struct stat*)>(kFstat)(fd, seen);
}

int failingFtruncate(int fd, off_t size) {
  return fails(kFtruncate) ? -1 : real<int (*)(int, off_t)>(kFtruncate)(fd, size);
}

/* The layer passes fcntl an int or a pointer; either goes on in the
 * argument register it came in. */
int failingFcntl(int fd, int op, ...) {
  va_list arguments;
  va_start(arguments, op);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return fails(kFcntl) ? -1 : real<int (*)(int, int, ...)>(kFcntl)(fd, op, argument);
}

ssize_t failingRead(int fd, void* buffer, size_t size) {
  return fails(kRead) ? -1 : real<ssize_t (*)(int, void*, size_t)>(kRead)(fd, buffer, size);
}

ssize_t failingPread(int fd, void* buffer, size_t size, off_t offset) {
  return fails(kPread)
             ? -1
             : real<ssize_t (*)(int, void*, size_t, off_t)>(kPread)(fd, buffer, size, offset);
}

ssize_t failingPread64(int fd, void* buffer, size_t size, off_t offset) {
  return fails(kPread64) ? -1
                         : real<ssize_t (*)(int, void*, size_t, off_t)>(kPread64)(
                               fd, buffer, size, offset);
}

ssize_t failingWrite(int fd, const void* buffer, size_t size) {
  return fails(kWrite) ? -1
                       : real<ssize_t (*)(int, const void*, size_t)>(kWrite)(fd, buffer, size);
}

ssize_t failingPwrite(int fd, const void* buffer, size_t size, off_t offset) {
  return fails(kPwrite) ? -1
                        : real<ssize_t (*)(int, const void*, size_t, off_t)>(kPwrite)(
                              fd, buffer, size, offset);
}

ssize_t failingPwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  return fails(kPwrite64) ? -1
                          : real<ssize_t (*)(int, const void*, size_t, off_t)>(kPwrite64)(
                                fd, buffer, size, offset);
}

int failingFchmod(int fd, mode_t mode) {
  return fails(kFchmod) ? -1 : real<int (*)(int, mode_t)>(kFchmod)(fd, mode);
}

int failingUnlink(const char* name) {
  return fails(kUnlink) ? -1 : real<int (*)(const char*)>(kUnlink)(name);
}

int failingMkdir(const char* name, mode_t mode) {
  return fails(kMkdir) ? -1 : real<int (*)(const char*, mode_t)>(kMkdir)(name, mode);
}

int failingRmdir(const char* name) {
  return fails(kRmdir) ? -1 : real<int (*)(const char*)>(kRmdir)(name);
}

int failingFchown(int fd, uid_t owner, gid_t group) {
  return fails(kFchown) ? -1 : real<int (*)(int, uid_t, gid_t)>(kFchown)(fd, owner, group);
}

ssize_t failingReadlink(const char* name, char* buffer, size_t size) {
  return fails(kReadlink)
             ? -1
             : real<ssize_t (*)(const char*, char*, size_t)>(kReadlink)(name, buffer, size);
}

int failingLstat(const char* name, struct stat* seen) {
  return fails(kLstat) ? -1 : real<int (*)(const char*, struct stat*)>(kLstat)(name, seen);
}

struct Wrapper {
  const char* name;
  sqlite3_syscall_ptr wrapper;
};

/* By eCall; the sync calls have no entry in the table. */
const Wrapper kWrappers[kCalls] = {
    {"open", reinterpret_cast<sqlite3_syscall_ptr>(failingOpen)},
    {"close", reinterpret_cast<sqlite3_syscall_ptr>(failingClose)},
    {"access", reinterpret_cast<sqlite3_syscall_ptr>(failingAccess)},
    {"getcwd", reinterpret_cast<sqlite3_syscall_ptr>(failingGetcwd)},
    {"stat", reinterpret_cast<sqlite3_syscall_ptr>(failingStat)},
    {"fstat", reinterpret_cast<sqlite3_syscall_ptr>(failingFstat)},
    {"ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(failingFtruncate)},
    {"fcntl", reinterpret_cast<sqlite3_syscall_ptr>(failingFcntl)},
    {"read", reinterpret_cast<sqlite3_syscall_ptr>(failingRead)},
    {"pread", reinterpret_cast<sqlite3_syscall_ptr>(failingPread)},
    {"pread64", reinterpret_cast<sqlite3_syscall_ptr>(failingPread64)},
    {"write", reinterpret_cast<sqlite3_syscall_ptr>(failingWrite)},
    {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(failingPwrite)},
    {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(failingPwrite64)},
    {"fchmod", reinterpret_cast<sqlite3_syscall_ptr>(failingFchmod)},
    {"unlink", reinterpret_cast<sqlite3_syscall_ptr>(failingUnlink)},
    {"mkdir", reinterpret_cast<sqlite3_syscall_ptr>(failingMkdir)},
    {"rmdir", reinterpret_cast<sqlite3_syscall_ptr>(failingRmdir)},
    {"fchown", reinterpret_cast<sqlite3_syscall_ptr>(failingFchown)},
    {"readlink", reinterpret_cast<sqlite3_syscall_ptr>(failingReadlink)},
    {"lstat", reinterpret_cast<sqlite3_syscall_ptr>(failingLstat)},
    {"fdatasync", nullptr},
    {"fsync", nullptr},
};

}  // namespace

/* In front of the C library's, for every caller in the process. */
extern "C" int fdatasync(int fd) {
  return fails(kFdatasync) ? -1 : static_cast<int>(syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
  return fails(kFsync) ? -1 : static_cast<int>(syscall(SYS_fsync, fd));
}

/* Made at the first call (the wrappers are installed before this file's
 * own objects are made). */
const std::vector<std::string>& faultSystemCallNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Wrapper& w : kWrappers) {
      all.push_back(w.name);
    }
    return all;
  }();
  return names;
}

/* A name the layer's table lacks (its build makes no such call) keeps its
 * place and is never met. */
bool installSystemCallWrappers() {
  static_assert(kCalls <= kMostSystemCalls, "every call is counted under its name");
  sqlite3_vfs* layer = sqlite3_vfs_find("unix");
  if (layer == nullptr || layer->iVersion < 3 || layer->xSetSystemCall == nullptr) {
    return false;
  }
  for (int call = 0; call < kCalls; ++call) {
    if (kWrappers[call].wrapper == nullptr) {
      continue;
    }
    g_real[call] = layer->xGetSystemCall(layer, kWrappers[call].name);
    if (g_real[call] != nullptr &&
        layer->xSetSystemCall(layer, kWrappers[call].name, kWrappers[call].wrapper) !=
            SQLITE_OK) {
      return false;
    }
  }
  return true;
}
