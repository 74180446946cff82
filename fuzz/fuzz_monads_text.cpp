/*
 * Fuzz target: a set of monads read from its text form (" { 1-3, 5 } ").
 *
 * Whatever the text, the reader either gives a well-formed set or throws
 * BadMonadsException for a range written backwards, keeping a well-formed
 * set of the ranges before it.  A set of non-negative monads written out
 * and read again is the same set, and so through the compact form when
 * its monads are valid ones.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"

using fuzz_support::checkWellFormed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetOfMonads set(3, 4); /* the reader replaces what was there */
  try {
    set.fromString(fuzz_support::textOf(data, size));
  } catch (const BadMonadsException&) {
    checkWellFormed(set);
    return 0;
  }
  checkWellFormed(set);
  fuzz_support::checkOneByOne(set);

  if (set.isEmpty() || set.first() >= 0) {
    SetOfMonads again;
    again.fromString(set.toString());
    FUZZ_CHECK(again == set);
  }
  if (fuzz_support::withinMonads(set)) {
    FUZZ_CHECK(SetOfMonads(set.toCompactString()) == set);
  }
  return 0;
}
