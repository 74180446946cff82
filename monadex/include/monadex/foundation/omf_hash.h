/*
 * Hashing of names for the engine's string hash tables.
 */
#ifndef OMF_HASH_H
#define OMF_HASH_H

#include <cstdint>
#include <string>

/*
 * The bucket of a key among tableSize buckets (djb2 with XOR).  Every byte
 * counts as a signed 8-bit value, so bytes 0x80 to 0xFF mix in as -128 to -1;
 * tables built with this function depend on exactly these buckets.
 */
uint32_t hashString(const std::string& key, uint32_t tableSize);

#endif
