/*
 * Fuzz target: the literal prefix of a pattern of "~".
 *
 * Every subject that a pattern matches begins with the pattern's prefix,
 * and a subject begins with the prefix exactly when it lies from the
 * prefix up to the prefix's upper bound, byte by byte.  The subject is
 * also tried after the prefix, so that the search reaches matches.
 *
 * The input's first byte is the length of the pattern, which follows it;
 * the rest is the subject.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "monadex/foundation/regex_prefix.h"
#include "monadex/foundation/tql_regex.h"

namespace {

bool less(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order < 0 || (order == 0 && a.size() < b.size());
}

bool beginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void checkSubject(const TQLRegex& regex, const std::string& prefix, const std::string& upper,
                  bool bounded, const std::string& subject) {
  if (regex.match(subject) > 0) {
    FUZZ_CHECK(beginsWith(subject, prefix));
  }
  const bool in_range = !less(subject, prefix) && (!bounded || less(subject, upper));
  FUZZ_CHECK(in_range == beginsWith(subject, prefix));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string input = fuzz_support::textOf(data + 1, size - 1);
  const size_t length = std::min<size_t>(data[0], input.size());
  const std::string pattern = input.substr(0, length);
  const std::string subject = input.substr(length);

  const std::string prefix = regexLiteralPrefix(pattern);
  if (prefix.empty()) {
    return 0;
  }
  std::string error;
  size_t offset = 0;
  std::unique_ptr<TQLRegex> regex = TQLRegex::compile(pattern, error, offset);
  FUZZ_CHECK(regex != nullptr);
  std::string upper;
  const bool bounded = prefixUpperBound(prefix, upper);
  FUZZ_CHECK(bounded || prefix.find_first_not_of('\xFF') == std::string::npos);
  checkSubject(*regex, prefix, upper, bounded, subject);
  checkSubject(*regex, prefix, upper, bounded, prefix + subject);
  return 0;
}
