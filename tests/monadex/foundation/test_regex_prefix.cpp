/*
 * The literal prefix of a pattern and the upper bound of its range: a
 * table of patterns with the prefix each must give (none where a match
 * may begin otherwise, or where telling would take more than the reader
 * knows), each prefix checked against PCRE2 on many subjects, and the
 * bound checked against every short string of an alphabet with the
 * extreme bytes.
 */
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "monadex/foundation/regex_prefix.h"
#include "monadex/foundation/tql_regex.h"

namespace {

struct PrefixCase {
  std::string pattern;
  std::string prefix;
};

std::string bars(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "c|";
  return text;
}

const std::vector<PrefixCase>& prefixCases() {
  static const std::vector<PrefixCase> cases = {
      /* Anchors. */
      {"^re", "re"},
      {"^re.*ndo$", "re"},
      {"\\Are", "re"},
      {"re", ""},
      {".*re", ""},
      {"\\Gre", ""},
      {"", ""},
      {"^", ""},
      {"\\A", ""},
      {"^^re", ""},
      {"^ab$", "ab"},
      /* What follows the run. */
      {"^ab.", "ab"},
      {"^ab[cd]", "ab"},
      {"^[ab]c", ""},
      {"^ab[[:alpha:]|]", "ab"},
      {"^ab\\d", "ab"},
      {"^ab\\K", "ab"},
      {"^ab(c|d)e", "ab"},
      {"^ab(?:c|d)", "ab"},
      {"^ab(?=c)", "ab"},
      {"^ab(?<!c)", "ab"},
      {"^ab(?|c|d)", "ab"},
      {"^ab(c)?", "ab"},
      /* Quantifiers take the last byte. */
      {"^ab?", "a"},
      {"^a*", ""},
      {"^a?", ""},
      {"^ab*c", "a"},
      {"^ab+", "a"},
      {"^ab{2}", "a"},
      {"^a{0}", ""},
      {"^ab{0}c", "a"},
      {"^ab{,3}", "a"},
      {"^a{", ""},
      /* So may a comment, an option, a verb or a callout before one. */
      {"^ab(?#x)?", "a"},
      {"^re(?i)x", "r"},
      {"^re(?i:x)", "r"},
      {"^re(?m)$", "r"},
      {"^ab(*ACCEPT)", "a"},
      {"^ab(?C1)", "a"},
      {"^ab(?<n>c)", "a"},
      /* Alternation at the top level. */
      {"^(ab|ac)", ""},
      {"^x(ab|ac)", "x"},
      {"^ab|c", ""},
      {"^ab|^ac", ""},
      {"^a(b|c)|d", ""},
      {"^ab[|]", "ab"},
      {"^ab[(|]c", "ab"},
      {"^ab[(]|c", ""},
      {"^ab(?#|)c", "a"},
      {"^ab(?#(|)c", "a"},
      {"^ab(?#(|)|c", ""},
      {"^ab(?x)#|c", ""},
      {"^ab\\\\|c", ""},
      {"^ab(" + bars(16) + "d)", "ab"},
      {"^ab(" + bars(17) + "d)", ""},
      /* Options before the run. */
      {"(?i)^re", ""},
      {"^(?i)re", ""},
      {"(?m)^re", ""},
      {"(*UTF)^re", ""},
      /* Escapes and quotations. */
      {"^a\\.b", "a.b"},
      {"^a\\|b", "a|b"},
      {"^a\\db", "a"},
      {"^a\\x62", "a"},
      {"^a\\ b", "a"},
      {"^\\Qa.b\\E", "a.b"},
      {"^\\Qa|b\\E", "a|b"},
      {"^\\Qa.b", "a.b"},
      {"^\\Qab\\E?", "a"},
      {"^ab\\Q\\E*", "a"},
      {"^a\\E?", ""},
      {"^\\Qa\\E\\Qb\\E.", "ab"},
      /* Bytes beyond ASCII, one at a time. */
      {"^ni\xC3\xB1o", "ni\xC3\xB1o"},
      {"^\xC3\xB1?", "\xC3"},
      {"^a\xFF", "a\xFF"},
      {"^\xFF\xFF", "\xFF\xFF"},
      /* Patterns that do not compile. */
      {"^ab)", ""},
      {"^a[b", ""},
      {"^ab\\", ""},
  };
  return cases;
}

/* Subjects made of the pattern's own bytes and a few others, each also
 * after the prefix, so that near misses of the prefix and matches are
 * among them. */
std::vector<std::string> subjectsFor(const std::string& pattern, const std::string& prefix,
                                     std::mt19937& random) {
  const std::string alphabet = pattern + "abcdex\xC3\xB1\xFF";
  std::vector<std::string> subjects;
  for (int i = 0; i < 2000; ++i) {
    std::string subject;
    const size_t length = random() % 8;
    for (size_t j = 0; j < length; ++j) {
      subject += alphabet[random() % alphabet.size()];
    }
    subjects.push_back(subject);
    subjects.push_back(prefix + subject);
  }
  return subjects;
}

}  // namespace

TEST(RegexPrefix, PrefixOfEachPattern) {
  for (const PrefixCase& c : prefixCases()) {
    EXPECT_EQ(regexLiteralPrefix(c.pattern), c.prefix) << c.pattern;
  }
}

/* Every subject that a pattern matches begins with the pattern's prefix. */
TEST(RegexPrefix, EveryMatchBeginsWithThePrefix) {
  std::mt19937 random(39);
  int matched = 0;
  for (const PrefixCase& c : prefixCases()) {
    const std::string prefix = regexLiteralPrefix(c.pattern);
    std::string error;
    size_t offset = 0;
    std::unique_ptr<TQLRegex> regex = TQLRegex::compile(c.pattern, error, offset);
    if (prefix.empty() || !regex) {
      continue;
    }
    for (const std::string& subject : subjectsFor(c.pattern, prefix, random)) {
      if (regex->match(subject) > 0) {
        ++matched;
        EXPECT_EQ(subject.compare(0, prefix.size(), prefix), 0)
            << c.pattern << " on " << subject;
      }
    }
  }
  EXPECT_GT(matched, 20000);
}

/* The strings from a prefix up to its bound are exactly those that begin
 * with it, in the byte order of memcmp. */
TEST(RegexPrefix, UpperBoundEnclosesExactlyThePrefixedStrings) {
  const struct {
    std::string prefix;
    bool bounded;
    std::string upper;
  } cases[] = {{"re", true, "rf"},
               {"a\xFF", true, "b"},
               {"a\xFF\xFF", true, "b"},
               {"\x7F", true, "\x80"},
               {"\xC3\xA9", true, "\xC3\xAA"},
               {"&", true, "'"},
               {"\xFF\xFF", false, ""},
               {"", false, ""}};
  const char alphabet[] = {'\x01', 'a', 'b', '\x7F', '\x80', '\xFE', '\xFF'};
  std::vector<std::string> strings = {""};
  for (size_t from = 0, length = 0; length < 3; ++length) {
    const size_t to = strings.size();
    for (size_t i = from; i < to; ++i) {
      for (char byte : alphabet) strings.push_back(strings[i] + byte);
    }
    from = to;
  }
  const auto less = [](const std::string& a, const std::string& b) {
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order < 0 || (order == 0 && a.size() < b.size());
  };
  for (const auto& c : cases) {
    std::string upper = "unchanged";
    ASSERT_EQ(prefixUpperBound(c.prefix, upper), c.bounded) << c.prefix;
    if (!c.bounded) {
      continue;
    }
    EXPECT_EQ(upper, c.upper) << c.prefix;
    for (const std::string& s : strings) {
      const bool prefixed = s.compare(0, c.prefix.size(), c.prefix) == 0;
      const bool in_range = !less(s, c.prefix) && less(s, upper);
      EXPECT_EQ(in_range, prefixed) << c.prefix << " and " << s;
    }
  }
}
