/*
 * Hashing of names for the engine's string hash tables.
 */
#include "monadex/foundation/omf_hash.h"

uint32_t hashString(const std::string& key, uint32_t tableSize) {
  /* Unsigned arithmetic: the sum is meant to wrap around. */
  uint32_t h = 5381;
  for (char c : key) {
    int32_t byte = static_cast<int8_t>(static_cast<uint8_t>(c));
    h = (h * 33) ^ static_cast<uint32_t>(byte);
  }
  return h % tableSize;
}
