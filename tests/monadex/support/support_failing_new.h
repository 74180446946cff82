/*
 * C++ allocations made to fail on purpose.  The test program that links
 * support_failing_new.cpp (with support_replaced_new.cpp, whose hook it
 * defines) passes every allocation to malloc until a test arms a failure,
 * then counts the allocations of the arming thread and fails the n-th of
 * them (std::bad_alloc, or a null pointer for the nothrow forms).  Only
 * that one fails; the ones after it succeed again.
 */
#ifndef SUPPORT_FAILING_NEW_H
#define SUPPORT_FAILING_NEW_H

namespace failing_new {

/* Makes the n-th allocation of this thread from now on fail (1: the next
 * one); 0 arms nothing. */
void failAt(long n);

/* Whether the armed failure came, and arms nothing more. */
bool disarm();

/* Runs body with the n-th allocation failing, for n = 1, 2, ... until a
 * run meets no failure; check runs after each failed run with its n.
 * Returns the number of runs in which an allocation failed. */
template <typename Body, typename Check>
long everyAllocationFailing(Body body, Check check) {
  long n = 1;
  for (;; ++n) {
    failAt(n);
    body();
    if (!disarm()) {
      return n - 1;
    }
    check(n);
  }
}

}  // namespace failing_new

#endif
