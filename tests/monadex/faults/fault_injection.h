/*
 * Failures made to happen where the program meets them: the n-th C++
 * allocation (operator new), the n-th allocation of the SQLite library
 * (its allocator, wrapped) or the n-th call of the page layer's I/O (a VFS
 * that every database file goes through, under the page codec's layer)
 * fails, once, while a fault is armed.  Nothing fails and nothing is
 * counted while none is armed.  The wrappers are put in place before the
 * program's main, before any file is opened; a test program that links
 * this file has them all.
 *
 * An I/O call fails the way the library's own VFS reports its system call
 * failing with that errno: a read with EIO as SQLITE_IOERR_READ, a write
 * as SQLITE_IOERR_WRITE (EIO) or SQLITE_FULL (ENOSPC), a truncate as
 * SQLITE_IOERR_TRUNCATE, a sync as SQLITE_IOERR_FSYNC, an open as
 * SQLITE_CANTOPEN.  With ENOSPC only the calls that may meet a full disk
 * (writes, truncates, syncs, opens) are counted: a read never does.
 */
#ifndef FAULT_INJECTION_H
#define FAULT_INJECTION_H

enum eFaultKind {
  kFaultCxxAllocation,
  kFaultLibraryAllocation,
  kFaultIo,
};

/* Whether the wrappers are in place (the library's allocator can only be
 * wrapped before the library starts). */
bool faultInjectionReady();

/* From now on the n-th call of kind (counting from 1) fails; error is
 * EIO or ENOSPC for kFaultIo.  n of 0 fails nothing but counts. */
void armFault(eFaultKind kind, long n, int error);

/* Nothing fails from now on.  Whether the armed call was met (and
 * failed). */
bool disarmFault();

/* While held, nothing fails and nothing is counted (the test's own
 * work between the calls it drives). */
void holdFault(bool held);

/* How many calls of the armed kind were met since armFault. */
long faultCallsMet();

/* The point being run, said by the program if it dies there. */
void setFaultPoint(const char* text);

#endif
