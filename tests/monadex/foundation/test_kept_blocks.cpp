/*
 * Tests a per-thread store of freed blocks, grouped into size classes of kGrain bytes, from which
 * KeptBlock subclasses are allocated. A deleted Record's block is counted by KeptBlocks::keptCount
 * for its class and handed back, at the same address, to the next allocation of that class. Each
 * class keeps at most kKeptPerSize blocks, and blocks above kLargest bypass the store.
 * Expectations are written against kKeeping, so they also hold when every block goes to the heap.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "monadex/foundation/kept_blocks.h"
#include "monadex/foundation/kept_records.h"

namespace {

/* Without keeping (under AddressSanitizer) every block goes to the heap
 * and nothing is ever kept. */
const bool kKeeping = MONADEX_RECORDS_KEPT != 0;

struct Record : KeptBlock {
  explicit Record(int64_t v) : value(v), other(-v) {}
  virtual ~Record() {}

  // Set to v and -v so a test can see that a reused block was built afresh.
  int64_t value;
  int64_t other;
};

/* Of the same size class as a Record, or of a larger one. */
template <size_t kExtra>
struct Padded : Record {
  explicit Padded(int64_t v) : Record(v) {
    for (size_t i = 0; i < kExtra; ++i) {
      // Each byte gets v + i, so TooLarge(7) must hold 7 + kLargest - 1, cast to char, in its last
      // byte.
      extra[i] = static_cast<char>(v + static_cast<int64_t>(i));
    }
  }
  char extra[kExtra];
};

/* Larger than the largest size kept. */
typedef Padded<KeptBlocks::kLargest> TooLarge;

size_t keptLikeRecord() { return KeptBlocks::keptCount(sizeof(Record)); }

template <class T>
constexpr bool sameSizeClassAsRecord() {
  // Two sizes share a class when (size - 1) / kGrain agrees: with a grain of 8, sizes 17 to 24 all
  // give 2.
  return (sizeof(T) - 1) / KeptBlocks::kGrain == (sizeof(Record) - 1) / KeptBlocks::kGrain;
}

typedef Padded<7> SameSizeClass;
typedef Padded<3 * KeptBlocks::kGrain> LargerSizeClass;

}  // namespace

TEST(KeptBlocks, ABlockDeletedIsMadeNextForAnyRecordOfItsSizeClass) {
  static_assert(sizeof(SameSizeClass) > sizeof(Record), "a padded record is larger");
  static_assert(sameSizeClassAsRecord<SameSizeClass>(), "and of the same size class");
  static_assert(!sameSizeClassAsRecord<LargerSizeClass>(), "or of a larger one");
  const struct {
    const char* what;
    Record* (*make)(int64_t);
    bool same_class;
  } cases[] = {
      {"the same class", [](int64_t v) -> Record* { return new Record(v); }, true},
      {"a larger derived class of the same size class",
       [](int64_t v) -> Record* { return new SameSizeClass(v); }, true},
      {"a derived class of a larger size class",
       [](int64_t v) -> Record* { return new LargerSizeClass(v); }, false},
  };
  for (const auto& c : cases) {
    Record* first = new Record(1);
    const uintptr_t first_address = reinterpret_cast<uintptr_t>(first);
    // The block must be at least the full size of its class, so a larger object of the same class
    // can take it later.
    if (kKeeping) {
      /* Room for any record of its size class, which may take it next. */
      EXPECT_GE(malloc_usable_size(first),
                ((sizeof(Record) - 1) / KeptBlocks::kGrain + 1) * KeptBlocks::kGrain);
    }
    const size_t before = keptLikeRecord();
    delete first;
    EXPECT_EQ(keptLikeRecord(), kKeeping ? before + 1 : 0u) << c.what;
    Record* second = c.make(2);
    // A same-class allocation takes the kept block and restores the count; a larger class leaves
    // the block kept.
    EXPECT_EQ(keptLikeRecord(), kKeeping && !c.same_class ? before + 1 : before) << c.what;
    if (kKeeping) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(second) == first_address, c.same_class) << c.what;
    }
    EXPECT_EQ(second->value, 2) << c.what;
    EXPECT_EQ(second->other, -2) << c.what;
    delete second;
  }
}

TEST(KeptBlocks, KeepsNoMoreThanItsNumberAndGivesThemAllOut) {
  // Five more than a class holds, so the last five deletes go to the heap and the last five
  // allocations come from it.
  const size_t kMade = KeptBlocks::kKeptPerSize + 5;
  std::vector<Record*> records;
  for (size_t i = 0; i < kMade; ++i) {
    records.push_back(new Record(static_cast<int64_t>(i)));
  }
  for (Record* record : records) {
    delete record;
  }
  records.clear();
  EXPECT_EQ(keptLikeRecord(), kKeeping ? KeptBlocks::kKeptPerSize : 0u);
  for (size_t i = 0; i < kMade; ++i) {
    records.push_back(new Record(static_cast<int64_t>(100 + i)));
    EXPECT_EQ(records.back()->value, static_cast<int64_t>(100 + i));
  }
  EXPECT_EQ(keptLikeRecord(), 0u);
  for (Record* record : records) {
    delete record;
  }
}

TEST(KeptBlocks, ABlockLargerThanTheLargestGoesToTheHeap) {
  // Leaves a block in Record's class when keeping, so an unchanged count shows that TooLarge
  // neither took nor gave one.
  delete new Record(1);
  const size_t before = keptLikeRecord();
  Record* large = new TooLarge(7);
  EXPECT_EQ(KeptBlocks::keptCount(sizeof(TooLarge)), 0u);
  EXPECT_EQ(static_cast<TooLarge*>(large)->extra[KeptBlocks::kLargest - 1],
            static_cast<char>(7 + KeptBlocks::kLargest - 1));
  delete large;
  EXPECT_EQ(KeptBlocks::keptCount(sizeof(TooLarge)), 0u);
  EXPECT_EQ(keptLikeRecord(), before);
}

TEST(KeptBlocks, EachThreadKeepsItsOwnAndMayDeleteAnothersRecords) {
  delete new Record(1);
  const size_t here = keptLikeRecord();
  // Takes a block from this thread's store, so this thread ends with here - 1.
  Record* made_here = new Record(2);
  size_t there_before = 99;
  size_t there_after = 99;
  std::thread other([&] {
    there_before = keptLikeRecord();
    // The block goes to the deleting thread's store, not back to the thread it came from;
    // Record(3) then takes it and returns it, leaving that thread one.
    delete made_here;
    delete new Record(3);
    there_after = keptLikeRecord();
  });
  other.join();
  EXPECT_EQ(there_before, 0u);
  EXPECT_EQ(there_after, kKeeping ? 1u : 0u);
  EXPECT_EQ(keptLikeRecord(), kKeeping ? here - 1 : 0u);
}
