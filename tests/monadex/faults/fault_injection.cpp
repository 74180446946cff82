/*
 * The failures of fault_injection.h: the armed fault, the counts, and the
 * allocators wrapped.  The program's allocations come here through its
 * replaced operator new (which takes its memory from malloc), its malloc,
 * realloc and calloc (the program is linked with --wrap for them, so the
 * engine's own calls count and the C and C++ libraries' inner ones do
 * not), and its __cxa_thread_atexit (a thread-local object's first use;
 * the C library allocates the record of its destructor and ends the
 * process when it cannot).  The library's allocations come through its
 * allocator, wrapped before the library starts.
 */
#include "fault_injection.h"

#include <execinfo.h>
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "fault_counting.h"
#include "support_replaced_new.h"

#include "fault_under_asan.h"

#ifdef FAULTS_UNDER_ASAN
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
extern "C" void __sanitizer_print_stack_trace();
#endif

#ifdef FAULTS_UNDER_ASAN
/* A point of a sweep makes and drops a few megabytes; a quarantine of 64
 * of them still holds what the last dozen points freed, so a use after
 * free in a failure's path is caught, while the default's quarter of a
 * gigabyte has every point fault in fresh pages of its own, which costs
 * the sweep half its time. */
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }
#endif

namespace {

/* The one fault armed, for the thread that armed it. */
struct Fault {
  bool armed;
  bool held;
  bool onward;
  bool fired;
  eFaultKind kind;
  int call;
  long failAt;
  int error;
  pthread_t thread;
  long allocations[2];
  long calls[kMostSystemCalls];
};

Fault g_fault;
bool g_ready = false;
char g_point[512] = "";
bool g_recording = false;
/* Reserved before main: recording allocates nothing. */
std::vector<FaultCall> g_recorded;
uint64_t g_failedSite = 0;
void (*g_watcher)(void*) = nullptr;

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

/* The stack of the test's own call into the program (setFaultSiteBase):
 * the frames a site leaves out, so that a call's site is the same
 * wherever the test drives the program from. */
const int kMostFrames = 128;
void* g_base[kMostFrames];
int g_baseDepth = 0;

/* The hash of the return addresses between the wrapper and the base: where
 * the call comes from.  The unwinder is loaded before main, so this
 * allocates nothing. */
__attribute__((noinline)) uint64_t callSite() {
  void* frames[kMostFrames];
  int depth = backtrace(frames, kMostFrames);
  for (int b = g_baseDepth - 1; b > 0 && depth > 3 && frames[depth - 1] == g_base[b]; --b) {
    --depth;
  }
  uint64_t hash = 1469598103934665603ull;
  /* Past the unwinder, this function and faultCallFails: from the
   * wrapper's own return on. */
  for (int i = 3; i < depth; ++i) {
    hash = (hash ^ reinterpret_cast<uintptr_t>(frames[i])) * 1099511628211ull;
  }
  return hash;
}

void arm(eFaultKind kind, int call, long n, int error, bool onward) {
  std::memset(&g_fault, 0, sizeof g_fault);
  g_fault.kind = kind;
  g_fault.call = call;
  g_fault.failAt = n;
  g_fault.error = error;
  g_fault.onward = onward;
  g_fault.thread = pthread_self();
  g_recorded.clear();
  g_failedSite = 0;
  g_fault.armed = true;
}

int callIndex(const std::string& call) {
  const std::vector<std::string>& names = faultSystemCallNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == call) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

/*
 * The library's allocator, wrapped.
 */

sqlite3_mem_methods g_libraryMemory;

void* libraryMalloc(int size) {
  return faultCallFails(kFaultLibraryAllocation, 0) ? nullptr : g_libraryMemory.xMalloc(size);
}

void* libraryRealloc(void* old, int size) {
  return faultCallFails(kFaultLibraryAllocation, 0) ? nullptr
                                                    : g_libraryMemory.xRealloc(old, size);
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
 * library starts, and its system calls replaced only once it has. */
struct Installer {
  Installer() {
    std::set_terminate(terminated);
    g_recorded.reserve(kFaultCallsRecorded);
    void* frame[1];
    backtrace(frame, 1);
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
    g_ready = installSystemCallWrappers() && installSleepThatTakesNoTime();
  }
};

Installer g_installer;

}  // namespace

bool faultCallFails(eFaultKind kind, int call) {
  Fault& f = g_fault;
  if (!f.armed || f.held || !pthread_equal(f.thread, pthread_self())) {
    return false;
  }
  long& met = kind == kFaultSystemCall ? f.calls[call] : f.allocations[kind];
  ++met;
  const bool fails = kind == f.kind && call == f.call && f.failAt != 0 &&
                     (met == f.failAt || (f.onward && met > f.failAt));
  const bool recorded =
      g_recording && static_cast<long>(g_recorded.size()) < kFaultCallsRecorded;
  /* One place asks for the site, so that its frames are the same. */
  const uint64_t site = recorded || (fails && !f.fired) ? callSite() : 0;
  if (recorded) {
    g_recorded.push_back({kind, call, site});
  }
  if (!fails) {
    return false;
  }
  if (!f.fired) {
    g_failedSite = site;
  }
  f.fired = true;
  sayWhereItFails();
  if (kind == kFaultSystemCall) {
    errno = f.error;
  }
  return true;
}

bool faultInjectionReady() { return g_ready; }

void armFault(eFaultKind kind, long n, bool onward) { arm(kind, 0, n, 0, onward); }

void armSystemCallFault(const std::string& call, int error, long n, bool onward) {
  const int index = callIndex(call);
  if (index < 0) {
    std::fprintf(stderr, "No system call is wrapped under the name %s.\n", call.c_str());
    std::abort();
  }
  arm(kFaultSystemCall, index, n, error, onward);
}

void holdFault(bool held) { g_fault.held = held; }

bool disarmFault() {
  g_fault.armed = false;
  return g_fault.fired;
}

long allocationsMet(eFaultKind kind) {
  return kind == kFaultSystemCall ? 0 : g_fault.allocations[kind];
}

long systemCallsMet(const std::string& call) {
  const int index = callIndex(call);
  return index < 0 ? 0 : g_fault.calls[index];
}

std::vector<std::string> systemCallNames() { return faultSystemCallNames(); }

void recordFaultCalls(bool on) { g_recording = on; }

void setFaultSiteBase() { g_baseDepth = backtrace(g_base, kMostFrames); }

const std::vector<FaultCall>& faultCallsRecorded() { return g_recorded; }

uint64_t failedCallSite() { return g_failedSite; }

void watchAllocations(void (*watcher)(void* block)) { g_watcher = watcher; }

void setFaultPoint(const char* text) {
  std::strncpy(g_point, text, sizeof g_point - 1);
  g_point[sizeof g_point - 1] = '\0';
}

/*
 * The program's allocations.  Its operator new takes its memory from
 * malloc, which counts it here; so it fails none of its own.
 */

bool replacedNewFailsNow() { return false; }

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_realloc(void* old, size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);

namespace {

/* A block handed out, shown to the watcher while a fault is armed. */
void* handedOut(void* block) {
  if (block != nullptr && g_watcher != nullptr && g_fault.armed && !g_fault.held &&
      pthread_equal(g_fault.thread, pthread_self())) {
    g_watcher(block);
  }
  return block;
}

}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
  return faultCallFails(kFaultAllocation, 0) ? nullptr : handedOut(__real_malloc(size));
}

extern "C" void* __wrap_realloc(void* old, size_t size) {
  return faultCallFails(kFaultAllocation, 0) ? nullptr : handedOut(__real_realloc(old, size));
}

extern "C" void* __wrap_calloc(size_t count, size_t size) {
  return faultCallFails(kFaultAllocation, 0) ? nullptr : handedOut(__real_calloc(count, size));
}

/* What the C++ runtime does with a thread-local object's destructor: the
 * C library records it in memory of its own, and when it cannot, says so
 * and ends the process. */
extern "C" int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* dso);

extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso) {
  if (faultCallFails(kFaultAllocation, 0)) {
    const char text[] =
        "Fatal glibc error: failed to register TLS destructor: out of memory\n";
    (void)!write(2, text, sizeof text - 1);
    std::abort();
  }
  return __cxa_thread_atexit_impl(destructor, object, dso);
}
