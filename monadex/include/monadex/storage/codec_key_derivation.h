/*
 * Deriving the page codec's key table from a 7-byte key (page_codec.h).
 *
 * The derivation walks a linear congruential generator made from the key
 * bytes and takes each (multiplier, increment) pair from the first states
 * that fall below a bound.  The table it yields fixes the on-disk format
 * of every file scrambled under a 7-byte or 21-character key, so it never
 * changes.
 */
#ifndef CODEC_KEY_DERIVATION_H
#define CODEC_KEY_DERIVATION_H

#include <cstdint>

const int CODEC_RAW_KEY_LENGTH = 7;
const int CODEC_KEY_TABLE_WORDS = 8;

/* Fills table words 0 to 7 (multiplier 0, increment 0, ..., increment 3)
 * from the key bytes.  Returns the number of generator steps it took. */
uint64_t codecDeriveKeyTable(const uint8_t key[CODEC_RAW_KEY_LENGTH],
                             uint32_t table[CODEC_KEY_TABLE_WORDS]);

#endif
