/*
 * The checksum with which over-long table names are shortened.
 */
#ifndef CRC32_H
#define CRC32_H

#include <cstddef>
#include <cstdint>

/* A CRC-32 variant: it starts at 0xFFFFFFFF, inverts the shifted register in
 * every step and ends without a final inversion.  Stored table names depend
 * on it, so it must never change. */
uint32_t getCRC32(const unsigned char* bytes, size_t length);

#endif
