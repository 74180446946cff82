#include "fault_injection.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "support_replaced_new.h"

#if defined(__SANITIZE_ADDRESS__)
#define FAULTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTS_UNDER_ASAN 1
#endif
#endif

#ifdef FAULTS_UNDER_ASAN
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace {

/* The one fault armed.  The program under test runs on one thread. */
struct Fault {
  bool armed;
  eFaultKind kind;
  long failAt;
  long met;
  int error;
  bool fired;
  bool held;
};

Fault g_fault = {false, kFaultIo, 0, 0, 0, false, false};
bool g_ready = false;
char g_point[512] = "";

/* With MORPHODRILL_FAULT_TRACE set, the stack of each call made to fail
 * (under ASan): where a point's failure comes from, when a sweep stops. */
void sayWhereItFails() {
#ifdef FAULTS_UNDER_ASAN
  static const bool trace = std::getenv("MORPHODRILL_FAULT_TRACE") != nullptr;
  if (trace) {
    __sanitizer_print_stack_trace();
  }
#endif
}

/* Counts a call of kind; whether it is the one to fail. */
bool failsNow(eFaultKind kind) {
  if (!g_fault.armed || g_fault.held || g_fault.kind != kind) {
    return false;
  }
  ++g_fault.met;
  if (g_fault.fired || g_fault.met != g_fault.failAt) {
    return false;
  }
  g_fault.fired = true;
  sayWhereItFails();
  return true;
}

/* An I/O call of the page layer: whether it fails with the armed errno.
 * A read cannot meet a full disk: with ENOSPC it is not counted. */
bool ioFailsNow(bool writes) {
  if (!g_fault.armed || g_fault.held || g_fault.kind != kFaultIo ||
      (!writes && g_fault.error == ENOSPC)) {
    return false;
  }
  if (!failsNow(kFaultIo)) {
    return false;
  }
  errno = g_fault.error;
  return true;
}

/*
 * The library's allocator, wrapped.
 */

sqlite3_mem_methods g_libraryMemory;

void* libraryMalloc(int size) {
  return failsNow(kFaultLibraryAllocation) ? nullptr : g_libraryMemory.xMalloc(size);
}

void* libraryRealloc(void* old, int size) {
  return failsNow(kFaultLibraryAllocation) ? nullptr : g_libraryMemory.xRealloc(old, size);
}

/*
 * The VFS under every file: the default VFS when the page codec's layer
 * is registered, so the codec's own reads and writes come through it too.
 */

struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_vfs* g_realVfs = nullptr;

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }

int faultClose(sqlite3_file* file) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xClose(real);
}

int faultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (ioFailsNow(false)) {
    return SQLITE_IOERR_READ;
  }
  sqlite3_file* real = realOf(file);
  return real->pMethods->xRead(real, buffer, amount, offset);
}

int faultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (ioFailsNow(true)) {
    return g_fault.error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  }
  sqlite3_file* real = realOf(file);
  return real->pMethods->xWrite(real, buffer, amount, offset);
}

int faultTruncate(sqlite3_file* file, sqlite3_int64 size) {
  if (ioFailsNow(true)) {
    return SQLITE_IOERR_TRUNCATE;
  }
  sqlite3_file* real = realOf(file);
  return real->pMethods->xTruncate(real, size);
}

int faultSync(sqlite3_file* file, int flags) {
  if (ioFailsNow(true)) {
    return SQLITE_IOERR_FSYNC;
  }
  sqlite3_file* real = realOf(file);
  return real->pMethods->xSync(real, flags);
}

int faultFileSize(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xFileSize(real, size);
}

int faultLock(sqlite3_file* file, int level) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xLock(real, level);
}

int faultUnlock(sqlite3_file* file, int level) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xUnlock(real, level);
}

int faultCheckReservedLock(sqlite3_file* file, int* result) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xCheckReservedLock(real, result);
}

int faultFileControl(sqlite3_file* file, int op, void* arg) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xFileControl(real, op, arg);
}

int faultSectorSize(sqlite3_file* file) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xSectorSize(real);
}

int faultDeviceCharacteristics(sqlite3_file* file) {
  sqlite3_file* real = realOf(file);
  return real->pMethods->xDeviceCharacteristics(real);
}

/* Version 1, as the codec's layer above asks for nothing more. */
const sqlite3_io_methods faultIoMethods = {
    1,
    faultClose,
    faultRead,
    faultWrite,
    faultTruncate,
    faultSync,
    faultFileSize,
    faultLock,
    faultUnlock,
    faultCheckReservedLock,
    faultFileControl,
    faultSectorSize,
    faultDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int faultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
              int* outFlags) {
  FaultFile* p = reinterpret_cast<FaultFile*>(file);
  p->base.pMethods = nullptr;
  p->real = reinterpret_cast<sqlite3_file*>(p + 1);
  if (ioFailsNow(true)) {
    return SQLITE_CANTOPEN;
  }
  const int rc = g_realVfs->xOpen(g_realVfs, name, p->real, flags, outFlags);
  if (rc == SQLITE_OK) {
    p->base.pMethods = &faultIoMethods;
  } else if (p->real->pMethods != nullptr) {
    /* The library closes only a file whose methods are set. */
    p->real->pMethods->xClose(p->real);
  }
  return rc;
}

int faultDelete(sqlite3_vfs*, const char* name, int syncDir) {
  return g_realVfs->xDelete(g_realVfs, name, syncDir);
}

int faultAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
  return g_realVfs->xAccess(g_realVfs, name, flags, result);
}

int faultFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_realVfs->xFullPathname(g_realVfs, name, size, out);
}

void* faultDlOpen(sqlite3_vfs*, const char* name) {
  return g_realVfs->xDlOpen(g_realVfs, name);
}

void faultDlError(sqlite3_vfs*, int size, char* message) {
  g_realVfs->xDlError(g_realVfs, size, message);
}

void (*faultDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
  return g_realVfs->xDlSym(g_realVfs, library, symbol);
}

void faultDlClose(sqlite3_vfs*, void* library) { g_realVfs->xDlClose(g_realVfs, library); }

int faultRandomness(sqlite3_vfs*, int size, char* out) {
  return g_realVfs->xRandomness(g_realVfs, size, out);
}

int faultSleep(sqlite3_vfs*, int microseconds) {
  return g_realVfs->xSleep(g_realVfs, microseconds);
}

int faultCurrentTime(sqlite3_vfs*, double* now) {
  return g_realVfs->xCurrentTime(g_realVfs, now);
}

int faultGetLastError(sqlite3_vfs*, int size, char* message) {
  return g_realVfs->xGetLastError(g_realVfs, size, message);
}

int faultCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return g_realVfs->xCurrentTimeInt64(g_realVfs, now);
}

sqlite3_vfs g_faultVfs;

bool registerFaultVfs() {
  g_realVfs = sqlite3_vfs_find(nullptr);
  if (g_realVfs == nullptr || g_realVfs->iVersion < 2) {
    return false;
  }
  g_faultVfs.iVersion = 2;
  g_faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_realVfs->szOsFile;
  g_faultVfs.mxPathname = g_realVfs->mxPathname;
  g_faultVfs.zName = "faults";
  g_faultVfs.xOpen = faultOpen;
  g_faultVfs.xDelete = faultDelete;
  g_faultVfs.xAccess = faultAccess;
  g_faultVfs.xFullPathname = faultFullPathname;
  g_faultVfs.xDlOpen = faultDlOpen;
  g_faultVfs.xDlError = faultDlError;
  g_faultVfs.xDlSym = faultDlSym;
  g_faultVfs.xDlClose = faultDlClose;
  g_faultVfs.xRandomness = faultRandomness;
  g_faultVfs.xSleep = faultSleep;
  g_faultVfs.xCurrentTime = faultCurrentTime;
  g_faultVfs.xGetLastError = faultGetLastError;
  g_faultVfs.xCurrentTimeInt64 = faultCurrentTimeInt64;
  return sqlite3_vfs_register(&g_faultVfs, 1) == SQLITE_OK;
}

void sayPoint() {
  if (g_point[0] != '\0') {
    const char head[] = "\nThe program died at the failure point: ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, g_point, std::strlen(g_point));
    (void)!write(2, "\n", 1);
  }
}

void terminated() {
  sayPoint();
  std::abort();
}

/* Before main: the library's allocator can be wrapped only before the
 * library starts. */
struct Installer {
  Installer() {
    std::set_terminate(terminated);
#ifdef FAULTS_UNDER_ASAN
    __sanitizer_set_death_callback(sayPoint);
#endif
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_libraryMemory) != SQLITE_OK) {
      return;
    }
    sqlite3_mem_methods wrapped = g_libraryMemory;
    wrapped.xMalloc = libraryMalloc;
    wrapped.xRealloc = libraryRealloc;
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &wrapped) != SQLITE_OK ||
        sqlite3_initialize() != SQLITE_OK) {
      return;
    }
    g_ready = registerFaultVfs();
  }
};

Installer g_installer;

}  // namespace

bool faultInjectionReady() { return g_ready; }

void armFault(eFaultKind kind, long n, int error) {
  g_fault.kind = kind;
  g_fault.failAt = n;
  g_fault.met = 0;
  g_fault.error = error;
  g_fault.fired = false;
  g_fault.held = false;
  g_fault.armed = true;
}

void holdFault(bool held) { g_fault.held = held; }

bool disarmFault() {
  g_fault.armed = false;
  return g_fault.fired;
}

long faultCallsMet() { return g_fault.met; }

void setFaultPoint(const char* text) {
  std::strncpy(g_point, text, sizeof g_point - 1);
  g_point[sizeof g_point - 1] = '\0';
}

/* The C++ allocations, counted and failed as the armed fault says. */
bool replacedNewFailsNow() { return failsNow(kFaultCxxAllocation); }
