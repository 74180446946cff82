#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "monadex/storage/codec_key_derivation.h"
#include "monadex/storage/page_codec.h"

namespace {

/* A key in its 21-character form and the table it has always derived. */
struct PinnedKey {
  const char* key;
  const char* table;
};

/* Each table was written down from the derivation as it stood when keys
 * whose generator barely moves (multiplier 1, a small increment) could
 * take minutes; a faster derivation must give the same bytes, or files
 * scrambled under these keys would no longer open. */
const PinnedKey PINNED_KEYS[] = {
    /* the bundled database's key */
    {"0x5d3c8a71 0x009e24b6",
     "0xd566980d 0x14a87dcd 0x7c5181c5 0xc801597d 0x3a8dc6f1 0xf1844757 0x9ff35365 0xda3bfe37"},
    {"0x7af30591 0x0011ff80",
     "0xabecb805 0xfced0dc5 0x9f962c35 0x78300a77 0xf06014ed 0xcd11b487 0xad969f99 0xfc8ceab9"},
    /* multiplier 1, increment 1: the documented all-zero key */
    {"0x00000000 0x00000000",
     "0x00000005 0x00000015 0x00000005 0x00000015 0x00000005 0x00000015 0x00000005 0x00000015"},
    /* multiplier 1, increment -1 (byte 6 widened with its sign) */
    {"0x00000000 0x00ff0000",
     "0xfffffffd 0x7ffffff1 0xfffffffd 0x7ffffff1 0xfffffffd 0x7ffffff1 0xfffffffd 0x7ffffff1"},
    /* multiplier 1, a larger increment */
    {"0x00000000 0x00000001",
     "0x0003558d 0x001daad5 0x0003558d 0x001daad5 0x0003558d 0x001daad5 0x0003558d 0x001daad5"},
    /* multipliers 1 + 2^18 and 1 + 2^10 times an odd number */
    {"0x00010000 0x00000000",
     "0x47821939 0xedb10ca5 0x3b121961 0x1a710cc5 0x34e21989 0x1a790cd9 0x3b4219d9 0xec910cf5"},
    {"0x00ff0000 0x00000000",
     "0xbe321925 0x99710ca5 0xcdc2194d 0xd1410cb7 0xda22199d 0x37f10ce5 0x6fe219c9 0x9a910cf5"},
    {"0x00000000 0x00000100",
     "0x29ab0925 0x122054a9 0x2440a951 0x3c435cb7 0x4176a9b5 0xbf903ce7 0xdb5639d9 0x787a0cf5"},
    {"0x00000001 0x00000000",
     "0xe02ecb05 0x748644a9 0x60e9f719 0x748644a9 0xe90c8951 0x1714906d 0xd60839c5 0xb622ee51"},
    /* bytes of 0x80 and above */
    {"0x80808080 0x00808080",
     "0x1f769d31 0x14ba9ca7 0x2975394d 0x700d26b5 0x9787b98d 0x3014a6d5 0x091e9dd1 0xd6b25cfb"},
    {"0xffffffff 0x00ffffff",
     "0xbaa22979 0xcc53d9a7 0xe65016e1 0xb0fd2437 0x71cc8bd5 0x07bd18c7 0x01b83e65 0xa7817b95"},
    {"0x12345678 0x009abcde",
     "0x45b3f945 0x344a6edf 0x6894ddbd 0x1327a345 0x264f4689 0x85d52c57 0x717c9f29 0xbb4af0bb"},
};

std::string tableText(const uint32_t* w) {
  char text[88];
  std::snprintf(text, sizeof text, "0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x",
                w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
  return text;
}

/* The 7 key bytes of a 21-character key. */
void rawKey(const char* key, uint8_t raw[CODEC_RAW_KEY_LENGTH]) {
  unsigned int low = 0;
  unsigned int high = 0;
  ASSERT_EQ(std::sscanf(key, "%x %x", &low, &high), 2);
  for (int i = 0; i < 4; i++) {
    raw[i] = static_cast<uint8_t>(low >> (8 * i));
  }
  for (int i = 0; i < 3; i++) {
    raw[4 + i] = static_cast<uint8_t>(high >> (8 * i));
  }
}

}  // namespace

TEST(CodecKeyDerivation, KeysDeriveTheTablesTheyAlwaysDid) {
  for (const PinnedKey& pinned : PINNED_KEYS) {
    CodecKeyTable table;
    ASSERT_EQ(codecParseKey(pinned.key, 21, table), 0) << pinned.key;
    EXPECT_EQ(tableText(table.words), pinned.table) << pinned.key;
  }
}

/* A plain walk of the generator from multiplier 1 and increment 1 takes
 * billions of steps before a state falls below 2^30; the derivation must
 * get there in a bounded number, whatever the key. */
TEST(CodecKeyDerivation, EveryKeyTakesFewSteps) {
  const uint64_t kFewSteps = 1u << 16;
  for (const PinnedKey& pinned : PINNED_KEYS) {
    uint8_t raw[CODEC_RAW_KEY_LENGTH];
    rawKey(pinned.key, raw);
    uint32_t words[CODEC_KEY_TABLE_WORDS];
    const uint64_t steps = codecDeriveKeyTable(raw, words);
    EXPECT_LT(steps, kFewSteps) << pinned.key;
    EXPECT_EQ(tableText(words), pinned.table) << pinned.key;
  }
}
