/*
 * Fuzz target: the string helpers that read text.
 *
 * escapeString writes printable ASCII only, and the JSON reader's string
 * escapes give the bytes back; splitString cuts a text into pieces that
 * hold no delimiter and together hold every other byte, in order, the same
 * pieces as splitStringToVector; cstring2longlong agrees with the C
 * library's strtoll wherever that neither overflows nor skips a vertical
 * tab or form feed.
 *
 * The input's first byte chooses how many of the following bytes are the
 * delimiters; the rest is the text.
 */
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "monadex/foundation/json.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/string_func.h"

namespace {

void checkEscape(const std::string& text) {
  const std::string escaped = escapeString(text);
  for (const char c : escaped) {
    FUZZ_CHECK(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) <= 0x7f);
  }
  JSONReader reader;
  bool ok = false;
  std::unique_ptr<JSONValue> value(reader.parse("\"" + escaped + "\"", ok));
  FUZZ_CHECK(ok && value->getKind() == kJSONString);
  FUZZ_CHECK(value->getString() == text);
}

void checkSplit(const std::string& text, const std::string& delimiters) {
  std::list<std::string> pieces;
  splitString(text, delimiters, pieces);
  std::vector<std::string> vector;
  splitStringToVector(text, delimiters, vector);
  FUZZ_CHECK(std::vector<std::string>(pieces.begin(), pieces.end()) == vector);
  FUZZ_CHECK(!pieces.empty());

  std::string kept;
  for (const char c : text) {
    if (delimiters.find(c) == std::string::npos) kept += c;
  }
  if (kept.empty()) { /* nothing but delimiters: the text is the one piece */
    FUZZ_CHECK(pieces.size() == 1 && pieces.front() == text);
    return;
  }
  std::string joined;
  for (const std::string& piece : pieces) {
    FUZZ_CHECK(!piece.empty());
    FUZZ_CHECK(piece.find_first_of(delimiters) == std::string::npos);
    joined += piece;
  }
  FUZZ_CHECK(joined == kept);
}

void checkNumber(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r') ++start;
  if (*start == '\v' || *start == '\f') {
    return; /* strtoll skips these, the engine does not */
  }
  errno = 0;
  const long long expected = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == 0) {
    FUZZ_CHECK(cstring2longlong(text.c_str()) == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz_support::textOf(data, size);
  checkEscape(input);
  checkNumber(input);
  if (!input.empty()) {
    const size_t delimiter_count =
        std::min<size_t>(static_cast<uint8_t>(input[0]) % 4, input.size() - 1);
    checkSplit(input.substr(1 + delimiter_count), input.substr(1, delimiter_count));
  }
  return 0;
}
