/*
 * Fuzz target: a set of monads read from its compact stored form
 * ("1z2y2y11z22").
 *
 * The reader folds any byte into a number, so every text gives a set or a
 * BadMonadsException for a range that comes out backwards; either way the
 * set is well formed.  Reading the same text into the set it gave changes
 * nothing, and a set of valid monads written and read again is the same
 * set, in the compact and in the text form.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"

using fuzz_support::checkWellFormed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string compact = fuzz_support::textOf(data, size);
  SetOfMonads set;
  try {
    set.fromCompactString(compact);
  } catch (const BadMonadsException&) {
    checkWellFormed(set);
    return 0;
  }
  checkWellFormed(set);
  fuzz_support::checkOneByOne(set);

  SetOfMonads twice = set;
  twice.fromCompactString(compact); /* the reader adds to the set */
  FUZZ_CHECK(twice == set);

  if (fuzz_support::withinMonads(set)) {
    FUZZ_CHECK(SetOfMonads(set.toCompactString()) == set);
    SetOfMonads text;
    text.fromString(set.toString());
    FUZZ_CHECK(text == set);
  }
  return 0;
}
