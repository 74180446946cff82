/*
 * The engine's basic scalar types: monads and object identities.
 */
#ifndef MONADEX_TYPES_H
#define MONADEX_TYPES_H

#include <cstdint>

/* A monad: a position in the text.  Valid monads are 1 or more. */
typedef int32_t monad_m;

/* An object's identity.  0 is NIL. */
typedef int32_t id_d_t;

/* The largest monad; it bounds the universe when no other bound is given. */
const monad_m MAX_MONAD = 2100000000;

const id_d_t NIL = 0;

#endif
