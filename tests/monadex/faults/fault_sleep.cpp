/*
 * Sleeps that take no time.  The library's sleep (the unix layer's
 * xSleep, which the engine's wait for a lock calls) returns at once and
 * moves the clocks the engine reads (the monotonic ones, through this
 * program's clock_gettime, which stands in front of the C library's) on
 * by the time it would have slept.  So a lock refused for the rest of a
 * statement is waited for up to its time-out, step by step as the program
 * waits, in none of the test's time.
 */
#include <dlfcn.h>
#include <sqlite3.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "fault_counting.h"

namespace {

std::atomic<int64_t> g_sleptNanoseconds{0};

using ClockGettime = int (*)(clockid_t, struct timespec*);

ClockGettime realClockGettime() {
  static const ClockGettime real =
      reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real;
}

bool movesWithSleep(clockid_t clock) {
  return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW ||
         clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_BOOTTIME;
}

int sleepNoTime(sqlite3_vfs*, int microseconds) {
  g_sleptNanoseconds += int64_t(microseconds) * 1000;
  return microseconds;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
  const int rc = realClockGettime()(clock, now);
  if (rc == 0 && movesWithSleep(clock)) {
    const int64_t total = int64_t(now->tv_nsec) + g_sleptNanoseconds.load();
    now->tv_sec += total / 1000000000;
    now->tv_nsec = total % 1000000000;
  }
  return rc;
}

bool installSleepThatTakesNoTime() {
  sqlite3_vfs* layer = sqlite3_vfs_find("unix");
  if (layer == nullptr || realClockGettime() == nullptr) {
    return false;
  }
  layer->xSleep = sleepNoTime;
  return true;
}
