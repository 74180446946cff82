/*
 * Failures made to happen where the system really fails: an allocation
 * of the program (operator new, the engine's own malloc and realloc, and
 * the C library's record of a thread-local object's destructor, which
 * allocates too), an allocation of the SQLite library (its allocator,
 * wrapped), or a system call beneath SQLite's unix layer (its table of
 * system calls, and the sync calls, which the layer makes directly).  A
 * system call made to fail returns what the system returns, -1 with the
 * errno asked for; what the layers above make of it is theirs.
 *
 * While a fault is armed, every allocation and every system call of the
 * thread that armed it is counted, each system call under its own name;
 * the n-th of the armed kind (of the armed call, for a system call) fails,
 * once, or with onward that one and every one after it.  Nothing is
 * counted and nothing fails while none is armed.  The wrappers are put in
 * place before the program's main, before any file is opened; a test
 * program that links this file has them all.  Its sleeps take no time
 * (fault_sleep.cpp): a lock refused to the end is waited for in none.
 *
 * Counting starts when a fault is armed.  A process that arms one before
 * the engine's first use meets the allocations that a first use alone
 * makes among the ones it counts: nothing is warmed up first (fault_sweep.h
 * runs such points in processes forked for them).
 */
#ifndef FAULT_INJECTION_H
#define FAULT_INJECTION_H

#include <cstdint>
#include <string>
#include <vector>

enum eFaultKind {
  kFaultAllocation,
  kFaultLibraryAllocation,
  kFaultSystemCall,
};

/* Whether the wrappers are in place (the library's allocator can only be
 * wrapped before the library starts). */
bool faultInjectionReady();

/* From now on the n-th call of kind (counting from 1) fails; for a system
 * call, the n-th call of that name, with errno set to error.  n of 0
 * fails nothing but counts. */
void armFault(eFaultKind kind, long n, bool onward = false);
void armSystemCallFault(const std::string& call, int error, long n, bool onward = false);

/* Nothing fails and nothing is counted from now on.  Whether a call was
 * made to fail. */
bool disarmFault();

/* While held, nothing fails and nothing is counted (the test's own work
 * between the calls it drives). */
void holdFault(bool held);

/* How many allocations of kind (kFaultAllocation or
 * kFaultLibraryAllocation) were met since the fault was armed. */
long allocationsMet(eFaultKind kind);

/* How many calls of that name were met since the fault was armed. */
long systemCallsMet(const std::string& call);

/* The names of the system calls that can be made to fail. */
std::vector<std::string> systemCallNames();

/* One call counted while recording: its kind, the index of its name
 * among systemCallNames() (0 for an allocation), and its site (a hash of
 * the return addresses on its stack, the same for the same path through
 * the program in one build). */
struct FaultCall {
  eFaultKind kind;
  int call;
  uint64_t site;
};

/* While on (and a fault is armed), each call counted is recorded in order,
 * up to kFaultCallsRecorded; the record is cleared when a fault is armed. */
const long kFaultCallsRecorded = 1 << 16;
void recordFaultCalls(bool on);
const std::vector<FaultCall>& faultCallsRecorded();

/* Takes the caller's stack as the base of the sites: a call's site leaves
 * out the frames it shares with it, from the outermost in, but for the
 * caller's own. */
void setFaultSiteBase();

/* The site of the call made to fail last (0: none was). */
uint64_t failedCallSite();

/* Called with each block the program's allocations hand out while a fault
 * is armed and not held (null: none). */
void watchAllocations(void (*watcher)(void* block));

/* The point being run, said by the program if it dies there. */
void setFaultPoint(const char* text);

#endif
