/*
 * Deriving the page codec's key table (codec_key_derivation.h).
 *
 * The derivation as written walks the generator one state at a time until
 * a state falls below 2^30 (or 2^31).  A generator whose multiplier is 1
 * or close to it in the 2-adic sense (multiplier 1 and increment 1 come
 * from the all-zero key) creeps through its states and can take billions
 * of steps to get there.  This file gives the same states without the
 * creeping walk.
 *
 * The multiplier m is 1 modulo 4.  When 2^v is the highest power of two
 * that divides m - 1, m^(2^k) - 1 is divisible by exactly 2^(v+k); so with
 * k = 32 - v the generator taken 2^k steps at a time is s -> s + C modulo
 * 2^32.  The states 2^k apart thus form arithmetic progressions, and the
 * first member of a progression that falls in a range is found in a
 * logarithmic number of steps (leastMultipleIn).  firstStateIn walks the
 * first 2^k states one by one and, only when none of them falls in the
 * range, takes the earliest hit among the 2^k progressions.
 *
 * The key bytes place m - 1 = 4 x (byte 2, byte 5, byte 0) shifted, so k
 * is at most 14 when bytes 0 and 5 are zero (and 0 when byte 2 is zero as
 * well: multiplier 1).  With byte 0 or 5 nonzero the multiplier stirs the
 * high bits at every step and the walk ends within a few hundred states
 * (the most seen over every multiplier the key bytes give, with the
 * smallest increments, and over twenty million random keys).
 */
#include "monadex/storage/codec_key_derivation.h"

#include "monadex/storage/page_codec.h"

namespace {

const uint64_t STATES = uint64_t(1) << 32;
const uint64_t NONE = ~uint64_t(0);

/* A key byte joins the arithmetic as a signed byte widened with its sign. */
uint32_t widened(uint8_t byte) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

/* A generator s -> s * m + c, modulo 2^32. */
struct Generator {
  uint32_t m;
  uint32_t c;
};

/* The derivation's generator and the number of steps taken with it. */
struct Walk {
  Generator generator;
  uint64_t steps;

  uint32_t operator()(uint32_t s) {
    steps++;
    return s * generator.m + generator.c;
  }
};

/* The generator applied 2^k times. */
Generator strided(Generator g, int k) {
  for (int i = 0; i < k; i++) {
    g.c = g.m * g.c + g.c;
    g.m = g.m * g.m;
  }
  return g;
}

/* The least x >= 0 with lo <= (a * x mod modulus) <= hi, or NONE; needs
 * 0 <= lo <= hi < modulus <= 2^32.  The Euclid-like reduction: when no
 * multiple of a lies in [lo, hi] directly, the number y of wraps past the
 * modulus is the least one with (-modulus * y) mod a in [lo mod a, hi mod
 * a], the same problem modulo a; mirroring keeps a at most half the
 * modulus, so the modulus halves at every level. */
uint64_t leastMultipleIn(uint64_t a, uint64_t modulus, uint64_t lo, uint64_t hi) {
  if (lo == 0) {
    return 0;
  }
  a %= modulus;
  if (a == 0) {
    return NONE;
  }
  if (2 * a > modulus) {
    return leastMultipleIn(modulus - a, modulus, modulus - hi, modulus - lo);
  }
  uint64_t x = (lo + a - 1) / a;
  if (a * x <= hi) {
    return x;
  }
  uint64_t y = leastMultipleIn(a - modulus % a, a, lo % a, hi % a);
  if (y == NONE) {
    return NONE;
  }
  return (lo + modulus * y + a - 1) / a;
}

bool inRange(uint32_t s, uint32_t bound) { return s != 0 && s < bound; }

/* The least j >= 1 with s + j * step in [1, bound), or NONE. */
uint64_t firstStrideIn(uint32_t s, uint32_t step, uint32_t bound) {
  const uint32_t next = s + step;
  if (inRange(next, bound)) {
    return 1;
  }
  /* next is 0 or at least bound, so [1 - next, bound - 1 - next] modulo
   * 2^32 does not wrap. */
  uint64_t j = leastMultipleIn(step, STATES, uint32_t(1u - next), uint32_t(bound - 1u - next));
  return j == NONE ? NONE : j + 1;
}

/* The first state after s (one step or more) that is nonzero and below
 * bound. */
uint32_t firstStateIn(Walk& walk, uint32_t s, uint32_t bound) {
  const uint32_t m1 = walk.generator.m - 1u;
  const int k = m1 == 0 ? 0 : 32 - __builtin_ctz(m1);
  const uint64_t stride = uint64_t(1) << k;

  uint32_t state = s;
  for (uint64_t r = 1; r < stride; r++) {
    state = walk(state);
    if (inRange(state, bound)) {
      return state;
    }
  }

  /* None of states 1 to 2^k - 1: the answer is state r + 2^k * j of the
   * least j, and of the least r among those. */
  const uint32_t step = strided(walk.generator, k).c;
  uint64_t best_j = NONE;
  uint32_t best = 0;
  state = s;
  for (uint64_t r = 0; r < stride; r++) {
    if (r > 0) {
      state = walk(state);
    }
    uint64_t j = firstStrideIn(state, step, bound);
    walk.steps++;
    if (j < best_j) {
      best_j = j;
      best = state + static_cast<uint32_t>(j) * step;
    }
  }
  return best; /* the generator visits every state, so some j exists */
}

/* One (multiplier, increment) pair made from a state. */
void derivePair(Walk& L, uint32_t s, uint32_t pair[2]) {
  uint32_t u = firstStateIn(L, s, 1u << 30);
  uint32_t t = L(L(u));
  for (uint32_t i = 0; i < (t & 7u); i++) {
    t = L(t);
  }
  t = L(t);
  t = firstStateIn(L, t, 1u << 31);
  pair[0] = u * 4u + 1u;
  pair[1] = t * 2u + 1u;
}

/* Moves the derivation on to the state of the next pair. */
uint32_t advanceState(Walk& L, uint32_t s) {
  do {
    s = L(s);
  } while (s == 0);
  s = L(L(s));
  for (uint32_t i = 0; i < (s & 15u); i++) {
    s = L(s);
  }
  return L(s);
}

}  // namespace

uint64_t codecDeriveKeyTable(const uint8_t key[CODEC_RAW_KEY_LENGTH],
                             uint32_t table[CODEC_KEY_TABLE_WORDS]) {
  uint32_t b[CODEC_RAW_KEY_LENGTH];
  for (int i = 0; i < CODEC_RAW_KEY_LENGTH; i++) {
    b[i] = widened(key[i]);
  }
  Walk walk;
  walk.generator.m = ((((b[2] << 8) | b[5]) << 8) | b[0]) * 4u + 1u;
  walk.generator.c = ((((((b[1] << 8) | b[4]) << 8) | b[3]) << 8) | b[6]) * 2u + 1u;
  walk.steps = 0;

  uint32_t s = walk.generator.c - walk.generator.m * CODEC_DERIVATION_CONSTANT;
  for (int pair = 0; pair < 4; pair++) {
    if (pair > 0) {
      s = advanceState(walk, s);
    }
    derivePair(walk, s, &table[2 * pair]);
  }
  return walk.steps;
}
