/*
 * The wrappers of support_failing_system_call.h, one for each call's own
 * signature, and the one count they share.
 */
#include "support_failing_system_call.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// State shared by the constructor, every wrapper and the destructor; a non-null name means a
// wrapper is in place, and real keeps the call it replaced.
struct Armed {
  const char* name = nullptr;
  long failAt = 0;
  long met = 0;
  int error = 0;
  bool fromThenOn = false;
  bool fired = false;
  sqlite3_syscall_ptr real = nullptr;
};

Armed g_armed;

sqlite3_vfs* unixLayer() { return sqlite3_vfs_find("unix"); }

/* Counts the call; whether it fails (errno set). */
bool failsNow() {
  ++g_armed.met;
  // With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 and later pass again unless
  // fromThenOn is set.
  if (g_armed.met < g_armed.failAt || (g_armed.met > g_armed.failAt && !g_armed.fromThenOn)) {
    return false;
  }
  g_armed.fired = true;
  errno = g_armed.error;
  return true;
}

template <typename Call>
Call realCall() {
  // Casts the saved table entry back to the real call's own signature, which must match the
  // wrapper's.
  return reinterpret_cast<Call>(g_armed.real);
}

int failingOpen(const char* path, int flags, int mode) {
  return failsNow() ? -1 : realCall<int (*)(const char*, int, int)>()(path, flags, mode);
}

ssize_t failingPread(int fd, void* buffer, size_t count, off_t offset) {
  return failsNow()
             ? -1
             : realCall<ssize_t (*)(int, void*, size_t, off_t)>()(fd, buffer, count, offset);
}

ssize_t failingPwrite(int fd, const void* buffer, size_t count, off_t offset) {
  return failsNow() ? -1
                    : realCall<ssize_t (*)(int, const void*, size_t, off_t)>()(fd, buffer,
                                                                               count, offset);
}

int failingFstat(int fd, struct stat* found) {
  return failsNow() ? -1 : realCall<int (*)(int, struct stat*)>()(fd, found);
}

int failingFtruncate(int fd, off_t length) {
  return failsNow() ? -1 : realCall<int (*)(int, off_t)>()(fd, length);
}

int failingUnlink(const char* path) {
  return failsNow() ? -1 : realCall<int (*)(const char*)>()(path);
}

sqlite3_syscall_ptr wrapperOf(const char* name) {
  struct Wrapper {
    const char* name;
    sqlite3_syscall_ptr call;
  };
  // Names as the unix layer's system-call table spells them; any other name throws below.
  static const Wrapper wrappers[] = {
      {"open", reinterpret_cast<sqlite3_syscall_ptr>(failingOpen)},
      {"pread64", reinterpret_cast<sqlite3_syscall_ptr>(failingPread)},
      {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(failingPwrite)},
      {"fstat", reinterpret_cast<sqlite3_syscall_ptr>(failingFstat)},
      {"ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(failingFtruncate)},
      {"unlink", reinterpret_cast<sqlite3_syscall_ptr>(failingUnlink)},
  };
  for (const Wrapper& wrapper : wrappers) {
    if (std::strcmp(wrapper.name, name) == 0) {
      return wrapper.call;
    }
  }
  throw std::invalid_argument(std::string("no wrapper for the system call ") + name);
}

}  // namespace

FailingSystemCall::FailingSystemCall(const char* name, long n, int error, bool from_then_on) {
  if (g_armed.name != nullptr) {
    throw std::logic_error("one failing system call at a time");
  }
  // Initializes SQLite so that the unix layer is registered before it is looked up.
  sqlite3_initialize();
  sqlite3_vfs* layer = unixLayer();
  const sqlite3_syscall_ptr wrapper = wrapperOf(name);
  // Resets the count and fired flag, so each object counts from its own creation.
  g_armed = Armed();
  g_armed.real = layer->xGetSystemCall(layer, name);
  // The real call is kept before the wrapper goes in, for the destructor; name is set only after
  // this succeeds, so a throw here leaves nothing armed.
  if (g_armed.real == nullptr || layer->xSetSystemCall(layer, name, wrapper) != SQLITE_OK) {
    throw std::invalid_argument(std::string("the unix layer has no system call ") + name);
  }
  g_armed.name = name;
  g_armed.failAt = n;
  g_armed.error = error;
  g_armed.fromThenOn = from_then_on;
}

FailingSystemCall::~FailingSystemCall() {
  sqlite3_vfs* layer = unixLayer();
  // Puts the saved call back and clears name, which lets the next FailingSystemCall be made; met
  // and fired stay readable.
  layer->xSetSystemCall(layer, g_armed.name, g_armed.real);
  g_armed.name = nullptr;
}

bool FailingSystemCall::fired() const { return g_armed.fired; }

long FailingSystemCall::calls() const { return g_armed.met; }
