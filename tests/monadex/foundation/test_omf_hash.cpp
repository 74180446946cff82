#include <gtest/gtest.h>

#include <climits>

#include "monadex/foundation/omf_hash.h"

/* Expected buckets worked out by hand from h = h * 33 ^ (signed byte),
 * starting at 5381, modulo 2^32. */
TEST(HashString, SignedBytesAndWrapAround) {
  struct Case {
    const char* key;
    uint32_t size;
    uint32_t bucket;
  };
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
  for (const Case& c : cases) {
    EXPECT_EQ(hashString(c.key, c.size), c.bucket) << '"' << c.key << '"';
  }
}
