/*
 * What the wrappers of fault_injection.cpp and fault_system_calls.cpp
 * share: the count of calls and the decision that one fails.  Internal to
 * the failure injection; tests use fault_injection.h.
 */
#ifndef FAULT_COUNTING_H
#define FAULT_COUNTING_H

#include <string>
#include <vector>

#include "fault_injection.h"

/* The most system calls that can be counted under names of their own. */
const int kMostSystemCalls = 32;

/* Counts a call of kind (a system call: the one at index call of
 * faultSystemCallNames); whether it is the one to fail.  A system call
 * made to fail has errno set. */
bool faultCallFails(eFaultKind kind, int call);

/* The names of the system calls wrapped, by their index; put in place
 * with installSystemCallWrappers, before main. */
const std::vector<std::string>& faultSystemCallNames();
bool installSystemCallWrappers();

/* Puts fault_sleep.cpp's sleep in place of the library's, before main. */
bool installSleepThatTakesNoTime();

#endif
