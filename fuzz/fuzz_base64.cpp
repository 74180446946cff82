/*
 * Fuzz target: base64.
 *
 * Any bytes, encoded, come back unchanged from the decoder, in lines of at
 * most 72 characters.  Any text either decodes or fails with one of the
 * decoder's two messages; the buffer is the caller's to free either way,
 * and what a text decodes to, encoded and decoded again, is unchanged.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "monadex/foundation/base64.h"
#include "monadex/foundation/monadex_exception.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/* Encodes, checks the lines, and decodes again. */
void checkRoundTrip(const unsigned char* data, size_t size) {
  const std::string text = base64Encode(data, size);
  FUZZ_CHECK(!text.empty() && text.back() == '\n');
  size_t line_start = 0;
  for (size_t newline = text.find('\n'); newline != std::string::npos;
       newline = text.find('\n', line_start)) {
    FUZZ_CHECK(newline - line_start <= 72);
    line_start = newline + 1;
  }

  unsigned char* bytes = nullptr;
  size_t count = 0;
  base64Decode(text, bytes, count);
  FUZZ_CHECK(count == size);
  FUZZ_CHECK(size == 0 || std::memcmp(bytes, data, size) == 0);
  std::free(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkRoundTrip(data, size);

  const std::string text = fuzz_support::textOf(data, size);
  unsigned char* bytes = nullptr;
  size_t count = 0;
  bool decoded = true;
  try {
    base64Decode(text, bytes, count);
  } catch (const MonadexException& e) {
    FUZZ_CHECK(endsWith(e.text(), "' in input file.\n") ||
               endsWith(e.text(), ":Input file incomplete.\n"));
    decoded = false;
  }
  FUZZ_CHECK(bytes != nullptr);
  FUZZ_CHECK(count <= size / 4 * 3);
  if (decoded) {
    checkRoundTrip(bytes, count);
  }
  std::free(bytes);
  return 0;
}
