/*
 * Work done when a thread ends, set up without an allocation.
 *
 * What a thread keeps for reuse (the blocks and records of kept_blocks.h
 * and kept_records.h, an arena's buffers, the parser's record) lives in
 * thread-local objects.  The C++ runtime destroys a thread-local object
 * by recording its destructor with the C library at the object's first
 * use; that record is an allocation, and when it fails the C library ends
 * the process.  So the engine's thread-local objects are plain data, with
 * nothing to destroy, and each that holds memory gives it back through a
 * ThreadEndHook: the hook is linked into a list of the thread's own (its
 * links live in the hook, a thread-local object itself), and one key of
 * the threads library, made once for the process, runs the list when the
 * thread ends.  Marking a thread as one whose list is run needs no memory
 * for the first keys of the process, which this one is; when it cannot be
 * done, the hook is not linked and its owner keeps nothing.
 *
 * The main thread's list is not run: the process ends with it, and what
 * its objects hold is theirs until then.  A hook runs once; what is given
 * to its owner after that (by a static object's destructor) goes to the
 * heap, which the owner learns from ran.
 */
#ifndef THREAD_END_H
#define THREAD_END_H

struct ThreadEndHook {
  /* Gives back what the owner keeps; called on the ending thread. */
  void (*run)();
  ThreadEndHook* next;
  bool linked;
  bool ran;
};

/* Links hook into the calling thread's list (once): whether it is linked,
 * so that the thread's end will run it.  hook is a thread-local object. */
bool runAtThreadEnd(ThreadEndHook& hook);

#endif
