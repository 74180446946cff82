/*
 * The allocation hook of support_failing_new.h.  The counter is the
 * thread's own, so that threads a test does not drive (the library's, the
 * test framework's) never see a failure.
 */
#include "support_failing_new.h"

#include "support_replaced_new.h"

namespace {

thread_local long t_countdown = 0;
thread_local bool t_failed = false;

}  // namespace

bool replacedNewFailsNow() {
  if (t_countdown == 0) {
    return false;
  }
  if (--t_countdown != 0) {
    return false;
  }
  t_failed = true;
  return true;
}

namespace failing_new {

void failAt(long n) {
  t_countdown = n;
  t_failed = false;
}

bool disarm() {
  t_countdown = 0;
  const bool failed = t_failed;
  t_failed = false;
  return failed;
}

}  // namespace failing_new
