/*
 * A system call beneath SQLite's unix layer made to fail, as a disk or a
 * full file system fails it: the layer lets its calls be replaced through
 * the VFS's system-call table (xSetSystemCall), and a FailingSystemCall
 * puts a wrapper of its own there while it lives.  The wrapper counts the
 * calls of its name from the moment it is made and fails the n-th (once,
 * or every one from the n-th on) with the errno given, without making the
 * call; every other call goes to the real one.  Whatever the layer does
 * with the failure (a read's EIO becomes "database disk image is
 * malformed", an open for writing that fails is made again to read only)
 * is what the engine meets.  Every file goes through the layer, the page
 * codec's and the plain ones alike.  One at a time; the test drives one
 * thread.
 */
#ifndef SUPPORT_FAILING_SYSTEM_CALL_H
#define SUPPORT_FAILING_SYSTEM_CALL_H

class FailingSystemCall {
public:
  /* name is one the layer lets be replaced ("open", "pread64",
   * "pwrite64", "fstat", "ftruncate", "unlink"); n counts from 1. */
  FailingSystemCall(const char* name, long n, int error, bool from_then_on = false);
  /* Puts the real call back. */
  ~FailingSystemCall();
  FailingSystemCall(const FailingSystemCall&) = delete;
  FailingSystemCall& operator=(const FailingSystemCall&) = delete;

  /* Whether a call was made to fail, and how many calls were met. */
  bool fired() const;
  long calls() const;
};

#endif
