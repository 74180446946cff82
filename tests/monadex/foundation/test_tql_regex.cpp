/*
 * The regular expressions of "~" and "!~" under hostile input: patterns
 * that backtrack without end, patterns of a megabyte, bytes that are no
 * UTF-8, zero bytes, and subjects long enough to exhaust the JIT's stack.
 * Every pattern compiles or fails with PCRE2's message, and every match
 * ends: these tests finishing is part of what they show.
 */
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>

#include "monadex/foundation/tql_regex.h"

namespace {

std::unique_ptr<TQLRegex> compiled(const std::string& pattern) {
  std::string error;
  size_t offset = 0;
  std::unique_ptr<TQLRegex> regex = TQLRegex::compile(pattern, error, offset);
  EXPECT_TRUE(regex) << error;
  return regex;
}

}  // namespace

/* Without the match limit each of these would run for years. */
TEST(TQLRegex, BacktrackingEndsAtTheMatchLimit) {
  const struct {
    const char* pattern;
    std::string subject;
  } cases[] = {
      {"(a+)+$", std::string(40, 'a') + "b"},
      {"^(a|a)*$", std::string(40, 'a') + "b"},
      {"^(a|aa)+$", std::string(60, 'a') + "b"},
      {"^(\\w+\\s?)*$", "an overly long string of words that ends in a bang!"},
      {"(.*)*b$", std::string(30, 'a') + "b" + std::string(10, 'a')},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TQLRegex> regex = compiled(c.pattern);
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->match(c.subject), PCRE2_ERROR_MATCHLIMIT) << c.pattern;
  }
}

/* A megabyte of pattern is refused with the library's message where the
 * compiled form would be too large or too deep, and works where it is
 * not. */
TEST(TQLRegex, PatternsOfAMegabyte) {
  const size_t size = 1 << 20;
  const std::string refused[] = {std::string(size, 'a'), std::string(size, '('),
                                 std::string(size / 2, '(') + std::string(size / 2, ')')};
  for (const std::string& pattern : refused) {
    std::string error;
    size_t offset = 0;
    EXPECT_FALSE(TQLRegex::compile(pattern, error, offset)) << pattern.substr(0, 8);
    EXPECT_FALSE(error.empty()) << pattern.substr(0, 8);
    EXPECT_LE(offset, pattern.size());
  }
  std::unique_ptr<TQLRegex> regex = compiled("[" + std::string(size, 'q') + "]+$");
  ASSERT_TRUE(regex);
  EXPECT_GT(regex->match(std::string(size, 'q')), 0);
  EXPECT_EQ(regex->match("qqr"), PCRE2_ERROR_NOMATCH);
  /* Quadratic work over a megabyte: the limit ends it. */
  EXPECT_EQ(regex->match(std::string(size, 'q') + "r"), PCRE2_ERROR_MATCHLIMIT);
}

/* Patterns are bytes: no UTF-8 is checked or assumed, and a zero byte is
 * part of the pattern. */
TEST(TQLRegex, PatternsAreBytes) {
  const struct {
    std::string pattern;
    std::string subject;
    bool matches;
  } cases[] = {
      {"\xff\xfe", "x\xff\xfe", true},
      {"^\xc3", "\xc3\xa9", true},
      {"^..$", "\xc3\xa9", true},
      {"^.$", "\xc3\xa9", false},
      {"[\x80-\xff]+$", "abc\xe2\x82", true},
      {std::string("a\0b", 3), std::string("xa\0b", 4), true},
      {std::string("a\0b", 3), "a", false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TQLRegex> regex = compiled(c.pattern);
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->match(c.subject) > 0, c.matches) << c.pattern;
  }
}

/* When the JIT's stack is not enough the interpreter answers, so a
 * subject that matches is never taken for a mismatch. */
TEST(TQLRegex, TheJITsStackDoesNotDecide) {
  std::unique_ptr<TQLRegex> regex = compiled("(a|b)*c");
  ASSERT_TRUE(regex);
  EXPECT_GT(regex->match(std::string(100000, 'a') + "c"), 0);
  EXPECT_EQ(regex->match(std::string(100000, 'a')), PCRE2_ERROR_NOMATCH);
}

TEST(TQLRegex, CaptureCount) {
  const struct {
    const char* pattern;
    uint32_t count;
  } cases[] = {{"abc", 0}, {"a(b)c", 1}, {"(a)(?:b)(c(d))", 3}};
  for (const auto& c : cases) {
    std::unique_ptr<TQLRegex> regex = compiled(c.pattern);
    ASSERT_TRUE(regex);
    uint32_t count = 99;
    EXPECT_EQ(regex->captureCount(count), 0);
    EXPECT_EQ(count, c.count) << c.pattern;
  }
}
