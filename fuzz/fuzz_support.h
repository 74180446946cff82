/*
 * What the fuzz targets share: a check that stops the run with the failed
 * condition (libFuzzer then keeps the input that caused it), the input as
 * text, and the invariants of a set of monads.
 *
 * A target lets every exception it does not expect escape: libFuzzer
 * reports it as a crash, like a failed check or a sanitizer's finding.
 */
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "monadex/foundation/monads.h"

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : fuzz_support::fail(#condition, __FILE__, __LINE__))

namespace fuzz_support {

[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

inline std::string textOf(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

/* Ranges sorted, neither overlapping nor touching, and the cached bounds
 * those of the first and last range (MAX_MONAD and 0 when empty). */
inline void checkWellFormed(const SetOfMonads& set) {
  SOMConstIterator it = set.constIterator();
  int64_t previousLast = INT64_MIN;
  monad_m first = MAX_MONAD;
  monad_m last = 0;
  uint32_t count = 0;
  while (it.hasNext()) {
    const MonadSetElement& range = it.next();
    FUZZ_CHECK(range.first() <= range.last());
    FUZZ_CHECK(previousLast == INT64_MIN || range.first() >= previousLast + 2);
    if (count == 0) first = range.first();
    last = range.last();
    previousLast = range.last();
    ++count;
  }
  FUZZ_CHECK(count == set.rangeCount());
  FUZZ_CHECK(set.isEmpty() == (count == 0));
  FUZZ_CHECK(set.first() == first);
  FUZZ_CHECK(set.last() == last);
}

/* Whether every monad lies in 1..MAX_MONAD, where the stored forms must
 * give the set back unchanged. */
inline bool withinMonads(const SetOfMonads& set) {
  return set.isEmpty() || (set.first() >= 1 && set.last() <= MAX_MONAD);
}

/*
 * The set's ranges added one at a time in descending order, each through
 * the search and insertion path, and every other range removed one at a
 * time and as a batch: the one-range operations and the batches must agree
 * with the set as read.
 */
inline void checkOneByOne(const SetOfMonads& set) {
  if (set.rangeCount() > 4096) {
    return; /* one at a time out of order costs quadratic time */
  }
  std::vector<MonadSetElement> ranges;
  SOMConstIterator it = set.constIterator();
  while (it.hasNext()) {
    ranges.push_back(it.next());
  }
  SetOfMonads descending;
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
    descending.addMSE(*r);
  }
  FUZZ_CHECK(descending == set);

  std::vector<MonadSetElement> everyOther;
  SetOfMonads single = set;
  for (size_t i = 0; i < ranges.size(); i += 2) {
    everyOther.push_back(ranges[i]);
    single.removeMSE(ranges[i].first(), ranges[i].last());
  }
  SetOfMonads batched = set;
  batched.removeRanges(everyOther);
  checkWellFormed(batched);
  FUZZ_CHECK(batched == single);
  FUZZ_CHECK(batched.rangeCount() == ranges.size() / 2);
}

}  // namespace fuzz_support

#endif
