/*
 * Kept blocks: the blocks of the classes that take part, sorted by their
 * size into classes of kGrain bytes; the blocks deleted are kept, a
 * bounded number per size class and thread, for the next ones of that
 * size class made.
 *
 * A statement's tree is a few dozen records of a dozen classes, made by
 * the parser and deleted with the statement, one statement after the
 * other.  Kept, a record costs a pointer swap both ways instead of a trip
 * through the heap.  A class takes part by deriving from KeptBlock, an
 * empty base whose operator new and delete come here; so does every class
 * derived from it, whatever its size.  A block of more than kLargest bytes
 * always goes to the heap.  As for any sized delete, a record is deleted
 * through its own class or through a virtual destructor.
 *
 * The blocks are ordinary heap blocks of their size class's full size, so
 * any thread may delete a record another thread made.  They are freed when
 * the thread ends (thread_end.h); a record deleted after that (by a static
 * object's destructor), or on a thread whose end cannot be watched, goes
 * to the heap.  Under AddressSanitizer every record goes to the heap, as
 * with kept records (kept_records.h), so that a record used after it was
 * deleted is still caught.
 */
#ifndef KEPT_BLOCKS_H
#define KEPT_BLOCKS_H

#include <cstddef>

class KeptBlocks {
public:
  static const size_t kGrain = 16;
  static const size_t kLargest = 512;
  static const size_t kKeptPerSize = 128;

  static void* take(size_t size);
  static void give(void* block, size_t size) noexcept;

  /* How many blocks of the size class of size the calling thread keeps
   * now. */
  static size_t keptCount(size_t size);
};

struct KeptBlock {
  static void* operator new(size_t size) { return KeptBlocks::take(size); }
  static void operator delete(void* block, size_t size) noexcept { KeptBlocks::give(block, size); }
};

#endif
