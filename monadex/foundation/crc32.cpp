/*
 * The checksum for long table names.
 */
#include "monadex/foundation/crc32.h"

namespace {

/* The table of the reflected polynomial 0xEDB88320, built once at compile
 * time. */
struct CRCTable {
  uint32_t entries[256];
  constexpr CRCTable() : entries() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
      }
      entries[n] = c;
    }
  }
};

constexpr CRCTable kCRCTable;

}  // namespace

uint32_t getCRC32(const unsigned char* bytes, size_t length) {
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    reg = kCRCTable.entries[(reg ^ bytes[i]) & 0xFF] ^ ~(reg >> 8);
  }
  return reg;
}
