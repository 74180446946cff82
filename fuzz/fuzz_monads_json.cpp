/*
 * Fuzz target: a set of monads in its JSON form, a list of objects with
 * the members "first" and "last".
 *
 * Any JSON text that holds such a list of valid ranges gives a set; the
 * set written with printJSON, in both JSON layouts, and read again is the
 * same set.  The ranges come out of the reader in the reverse of their
 * text, so the set is built as the batch insert builds any unordered
 * input, and one range at a time for comparison.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "monadex/foundation/json.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_output.h"

namespace {

bool readMonad(const JSONValue& range, const char* key, monad_m& monad) {
  const JSONValue* value = range.getObjectValue(key);
  if (value == nullptr || value->getKind() != kJSONInteger ||
      value->getInteger() < INT32_MIN || value->getInteger() > INT32_MAX) {
    return false;
  }
  monad = static_cast<monad_m>(value->getInteger());
  return true;
}

/* The ranges of a list of {"first": a, "last": b}; false for anything else
 * or for a range with last below first. */
bool readRanges(const JSONValue& list, std::vector<MonadSetElement>& ranges) {
  if (list.getKind() != kJSONList) {
    return false;
  }
  for (const auto& element : list.getList()) {
    monad_m first = 0;
    monad_m last = 0;
    if (!readMonad(*element, "first", first) || !readMonad(*element, "last", last) ||
        last < first) {
      return false;
    }
    ranges.emplace_back(first, last);
  }
  return true;
}

std::string jsonOf(const SetOfMonads& set, eOutputKind kind) {
  std::ostringstream stream;
  OmfOutput output(kCSUTF8, &stream, kind, 3);
  set.printJSON(&output);
  output.flush();
  return stream.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JSONReader reader;
  bool ok = false;
  std::unique_ptr<JSONValue> tree(reader.parse(fuzz_support::textOf(data, size), ok));
  std::vector<MonadSetElement> ranges;
  if (!tree || !readRanges(*tree, ranges)) {
    return 0;
  }
  SetOfMonads set;
  set.addRanges(ranges);
  fuzz_support::checkWellFormed(set);
  SetOfMonads one_by_one;
  for (const MonadSetElement& range : ranges) {
    one_by_one.addMSE(range);
  }
  FUZZ_CHECK(one_by_one == set);

  for (eOutputKind kind : {kOKJSON, kOKCompactJSON}) {
    std::unique_ptr<JSONValue> again(reader.parse(jsonOf(set, kind), ok));
    std::vector<MonadSetElement> ranges_again;
    FUZZ_CHECK(again && readRanges(*again, ranges_again));
    SetOfMonads set_again;
    set_again.addRanges(ranges_again);
    FUZZ_CHECK(set_again == set);
  }
  return 0;
}
