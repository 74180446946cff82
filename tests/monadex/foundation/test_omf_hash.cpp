/*
 * Checks the string hash and the string-keyed hash table built on it. Bucket numbers are worked by
 * hand against hashString. Table tests cover four rules: the first value stored for a key is kept,
 * keys compare on every byte including zeros, clear empties the table, and many keys can share a
 * bucket. A table with zero buckets must raise on both adding and finding.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "monadex/foundation/omf_hash.h"
#include "support_exception.h"

/* Expected buckets worked out by hand from h = h * 33 ^ (signed byte),
 * starting at 5381, modulo 2^32. */
TEST(HashString, SignedBytesAndWrapAround) {
  // Each case pairs a key and a bucket count with the bucket hashString must return.
  struct Case {
    const char* key;
    uint32_t size;
    uint32_t bucket;
  };
  // With a size of UINT32_MAX the bucket is nearly the raw hash. For "a": 5381 * 33 = 177573, and
  // 177573 ^ 97 = 177604.
  const Case cases[] = {
      {"", 257, 5381 % 257},
      {"", UINT32_MAX, 5381},
      {"a", UINT32_MAX, 177604},
      /* 0xE9 mixes in as -23 (0xFFFFFFE9); read unsigned it would give 154 */
      {"\xe9", UINT32_MAX, 4294789708u},
      {"\xe9", 257, 0},
      {"caf\xc3\xa9", 257, 170},
      /* long keys wrap around many times */
      {"object_type_name_that_is_long", UINT32_MAX, 3150205705u},
      {"object_type_name_that_is_long", 257, 192},
      {"\xff\xff\xff\xff\xff\xff\xff\xff", 257, 44},
  };
  // The streamed key labels a failing case in the test output.
  for (const Case& c : cases) {
    EXPECT_EQ(hashString(c.key, c.size), c.bucket) << '"' << c.key << '"';
  }
}

TEST(MonadexStringHashTable, FirstEntryWinsKeysCompareWholeBytes) {
  MonadexStringHashTable table(257);
  EXPECT_TRUE(table.addEntry("pos", 0));
  EXPECT_FALSE(table.addEntry("pos", 5));  // the first value stays
  EXPECT_TRUE(table.addEntry("Pos", 1));   // case counts
  // The length argument keeps the embedded zero byte; built from a plain C string, both keys would
  // shrink to "p".
  EXPECT_TRUE(table.addEntry(std::string("p\0x", 3), 2));
  EXPECT_TRUE(table.addEntry(std::string("p\0y", 3), 3));  // differs after the zero byte
  EXPECT_EQ(table.getEntryCount(), 4u);

  int32_t value = -1;
  EXPECT_TRUE(table.findEntry("pos", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(table.findEntry(std::string("p\0y", 3), value));
  EXPECT_EQ(value, 3);
  // A stored key's prefix or extension must not match.
  EXPECT_FALSE(table.findEntry("p", value));
  EXPECT_FALSE(table.findEntry("pos ", value));

  table.clear();
  EXPECT_EQ(table.getEntryCount(), 0u);
  EXPECT_FALSE(table.findEntry("pos", value));
  // After clear, a key that was refused as a duplicate is accepted again.
  EXPECT_TRUE(table.addEntry("pos", 7));
}

// Three buckets for 2000 keys put hundreds of keys in each bucket, so every stored value must
// survive there and stay findable.
TEST(MonadexStringHashTable, ManyKeysInFewBuckets) {
  MonadexStringHashTable table(3);
  for (int32_t i = 0; i < 2000; ++i) {
    // ASSERT stops the test at the first failed insert rather than flooding the log.
    ASSERT_TRUE(table.addEntry("f" + std::to_string(i), i));
  }
  for (int32_t i = 0; i < 2000; ++i) {
    int32_t value = -1;
    ASSERT_TRUE(table.findEntry("f" + std::to_string(i), value));
    EXPECT_EQ(value, i);
  }
}

TEST(MonadexStringHashTable, NoBucketsRaises) {
  MonadexStringHashTable table(0);
  int32_t value = 0;
  const std::string message = "MonadexStringHashTable::addEntry(): m_table is 0.";
  // Both calls must raise the same text, so findEntry's message also names addEntry.
  EXPECT_EQ(thrownMessage("omf_hash", [&] { table.addEntry("x", 1); }), message);
  EXPECT_EQ(thrownMessage("omf_hash", [&] { table.findEntry("x", value); }), message);
}
