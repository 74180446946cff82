/*
 * Kept records: the records of one class that were deleted, kept for the
 * next ones of that class, at most a fixed number per thread.
 *
 * A script of many statements makes and drops the records of its parse
 * (tokens, assignments, values, object specs) by the million.  Through the
 * heap, every batch dropped would be merged and handed back to the system,
 * and the next batch would fault it in again; kept, a record costs a
 * pointer swap both ways.  A class takes part by sending its operator new
 * and operator delete here.  A record of another size (a derived class)
 * always goes to the heap.
 *
 * The records are freed when the thread ends (thread_end.h); a record
 * deleted after that (by a static object's destructor), or on a thread
 * whose end cannot be watched, goes to the heap.  Under
 * AddressSanitizer every record goes to the heap, so that a record used
 * after it was deleted is still caught.
 */
#ifndef KEPT_RECORDS_H
#define KEPT_RECORDS_H

#include <cstddef>
#include <new>
#include <type_traits>

#include "monadex/foundation/thread_end.h"

#if defined(__SANITIZE_ADDRESS__)
#define MONADEX_RECORDS_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MONADEX_RECORDS_KEPT 0
#endif
#endif
#ifndef MONADEX_RECORDS_KEPT
#define MONADEX_RECORDS_KEPT 1
#endif

/* A thread's chain of kept blocks, linked through their first bytes. */
struct KeptChain {
  void* head = nullptr;
  size_t count = 0;

  /* The block kept last, or null. */
  void* take() {
    void* block = head;
    if (block != nullptr) {
      head = *static_cast<void**>(block);
      --count;
    }
    return block;
  }

  /* Keeps block unless most are kept already. */
  bool keep(void* block, size_t most) {
    if (count >= most) {
      return false;
    }
    *static_cast<void**>(block) = head;
    head = block;
    ++count;
    return true;
  }

  void freeAll() {
    while (void* block = take()) {
      ::operator delete(block);
    }
  }
};

template <class Record, size_t kKept>
class KeptRecords {
public:
  static void* take(size_t size) {
#if MONADEX_RECORDS_KEPT
    if (size == sizeof(Record) && !t_kept.hook.ran) {
      if (void* record = t_kept.chain.take()) {
        return record;
      }
    }
#endif
    return ::operator new(size);
  }

  static void give(void* record, size_t size) noexcept {
#if MONADEX_RECORDS_KEPT
    if (record != nullptr && size == sizeof(Record) && runAtThreadEnd(t_kept.hook) &&
        t_kept.chain.keep(record, kKept)) {
      return;
    }
#else
    (void)size;
#endif
    ::operator delete(record);
  }

  /* How many records the calling thread keeps now. */
  static size_t keptCount() { return t_kept.chain.count; }

private:
  static_assert(sizeof(Record) >= sizeof(void*), "a kept record holds the link to the next");

  /* Plain data, freed when the thread ends (thread_end.h): no destructor
   * is recorded at its first use.  A thread whose end cannot be watched
   * keeps no record. */
  struct Kept {
    KeptChain chain;
    ThreadEndHook hook;
  };

  static_assert(std::is_trivially_destructible<KeptChain>::value,
                "a thread-local object's first use records no destructor");

  static void freeKept() { t_kept.chain.freeAll(); }

  static thread_local Kept t_kept;
};

template <class Record, size_t kKept>
thread_local typename KeptRecords<Record, kKept>::Kept KeptRecords<Record, kKept>::t_kept = {
    {}, {KeptRecords<Record, kKept>::freeKept, nullptr, false, false}};

#endif
