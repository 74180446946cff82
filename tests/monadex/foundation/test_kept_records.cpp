/*
 * Tests KeptRecords, a per-thread store of up to kKept freed blocks of exactly sizeof(Record),
 * which Record's own operator new and delete draw from and return to. A delete keeps the block
 * while there is room, and the next new of a Record takes the block kept most recently. Objects of
 * another size, such as LargerRecord, go to the heap both ways. Expectations are written against
 * kKeeping, so they also hold when keeping is off.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "monadex/foundation/kept_records.h"

namespace {

/* Without keeping (under AddressSanitizer) every record goes to the heap
 * and nothing is ever kept. */
const bool kKeeping = MONADEX_RECORDS_KEPT != 0;

struct Record {
  explicit Record(int64_t v) : value(v), other(-v) {}
  virtual ~Record() {}

  static void* operator new(size_t size);
  // Sized delete: with the virtual destructor, the size passed is that of the object's own type,
  // so give sees sizeof(LargerRecord) for a LargerRecord and can refuse it.
  static void operator delete(void* record, size_t size) noexcept;

  int64_t value;
  int64_t other;
};

// Three, so five records deleted together leave three kept and send two to the heap.
const size_t kKept = 3;
typedef KeptRecords<Record, kKept> Kept;

void* Record::operator new(size_t size) { return Kept::take(size); }
void Record::operator delete(void* record, size_t size) noexcept { Kept::give(record, size); }

/* Larger than a Record: never one of the records kept. */
struct LargerRecord : Record {
  explicit LargerRecord(int64_t v) : Record(v), extra(v) {}
  int64_t extra;
};

void deleteAll(std::vector<Record*>& records) {
  for (Record* record : records) {
    delete record;
  }
  records.clear();
}

}  // namespace

TEST(KeptRecords, TheRecordDeletedLastIsMadeNextWithItsFieldsAnew) {
  Record* first = new Record(1);
  const uintptr_t first_address = reinterpret_cast<uintptr_t>(first);
  delete first;
  EXPECT_EQ(Kept::keptCount(), kKeeping ? 1u : 0u);
  Record* second = new Record(2);
  if (kKeeping) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second), first_address);
  }
  // The constructor runs again on the reused block, so the fields are 2 and -2, not the values
  // left by the deleted record.
  EXPECT_EQ(second->value, 2);
  EXPECT_EQ(second->other, -2);
  EXPECT_EQ(Kept::keptCount(), 0u);
  delete second;
}

TEST(KeptRecords, KeepsNoMoreThanItsNumberAndGivesThemAllOut) {
  std::vector<Record*> records;
  for (int64_t i = 0; i < 5; ++i) {
    records.push_back(new Record(i));
  }
  deleteAll(records);
  EXPECT_EQ(Kept::keptCount(), kKeeping ? kKept : 0u);
  for (int64_t i = 0; i < 5; ++i) {
    records.push_back(new Record(10 + i));
    EXPECT_EQ(records.back()->value, 10 + i);
  }
  EXPECT_EQ(Kept::keptCount(), 0u);
  deleteAll(records);
}

TEST(KeptRecords, ARecordOfAnotherSizeGoesToTheHeap) {
  std::vector<Record*> records{new Record(1)};
  deleteAll(records);
  const size_t before = Kept::keptCount();
  Record* larger = new LargerRecord(7);
  EXPECT_EQ(Kept::keptCount(), before);  // not taken from the kept ones
  EXPECT_EQ(static_cast<LargerRecord*>(larger)->extra, 7);
  delete larger;
  EXPECT_EQ(Kept::keptCount(), before);  // nor kept
  delete new Record(2);
}

TEST(KeptRecords, EachThreadKeepsItsOwn) {
  delete new Record(1);
  const size_t here = Kept::keptCount();
  size_t there_before = 99;
  size_t there_after = 99;
  std::thread other([&] {
    there_before = Kept::keptCount();
    // Each delete follows its own new, so one block is reused and this thread ends with one kept.
    delete new Record(2);
    delete new Record(3);
    there_after = Kept::keptCount();
  });
  other.join();
  EXPECT_EQ(there_before, 0u);
  EXPECT_EQ(there_after, kKeeping ? 1u : 0u);
  EXPECT_EQ(Kept::keptCount(), here);
}
