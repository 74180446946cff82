/*
 * Tag-text regular expressions: the syntax the data writes, characters
 * rather than bytes, the toolkit's match flags, broken expressions, and
 * expressions whose backtracking would never end, which stop at the match
 * limit as no match.
 */
#include <gtest/gtest.h>

#include <string>

#include "tag_regex.h"
#include "tags_exception.h"

TEST(TagRegex, MatchesAsTheQuizModelReadsIt) {
  const struct {
    const char* expression;
    std::string text;
    int flags;
    bool matches;
  } cases[] = {
      {"VIP..", ":VIP1S:", 0, true},
      {"^VIP..$", "VIP1S", 0, true},
      {"^VIP..$", ":VIP1S:", 0, false},
      {":VIP1S:|:VII1S:", ":VM-2S::VII1S:", 0, true},
      {"^verb/[^/]+/(ar|er|ir)/$", "verb/hablar/ar/", 0, true},
      {"^verb/[^/]+/[a-z]+/([a-z_]+/)*(e_ie|o_ue)/([a-z_]+/)*$", "verb/querer/er/e_ie/irr/", 0,
       true},
      {"^verb/[^/]+/(ar|er|ir)/$", "verb/ha/blar/ar/", 0, false},
      /* one character, not one byte */
      {"^.$", "\xc3\xa9", 0, true},
      {"^..$", "\xc3\xa9", 0, false},
      /* '.' takes a line end; '$' matches before a final one too */
      {"a.b", "a\nb", 0, true},
      {"a$", "a\n", 0, true},
      {"a$", "a\nb", 0, false},
      /* the toolkit's flags */
      {"^:VIP", ":VIP1S:", wxRE_NOTBOL, false},
      {"1S:$", ":VIP1S:", wxRE_NOTEOL, false},
      {":VIP1S:", ":VIP1S:", wxRE_NOTBOL | wxRE_NOTEOL, true},
      /* a text that is no UTF-8 */
      {"VIP", "VIP\xff", 0, false},
  };
  for (const auto& c : cases) {
    const TagRegex regex(c.expression);
    EXPECT_EQ(regex.matchesIn(c.text, c.flags), c.matches) << c.expression << " " << c.text;
    EXPECT_EQ(regex.matchesIn(wxString::FromUTF8(c.text), c.flags),
              c.matches && !wxString::FromUTF8(c.text).empty())
        << c.expression << " " << c.text;
  }
}

TEST(TagRegex, ABrokenExpressionRaisesOrMatchesNothing) {
  EXPECT_THROW(TagRegex("VIP(.."), TagsException);
  EXPECT_THROW(TagRegex("\xff"), TagsException);
  const TagRegex quiet("VIP(..", TagRegex::kMatchNothing);
  EXPECT_FALSE(quiet.matchesIn(std::string("VIP(..")));
  EXPECT_FALSE(quiet.matchesIn(std::string("")));
}

/* Nested repetitions over a text they do not match would backtrack for
 * longer than anyone waits; the match limit ends them as no match. */
TEST(TagRegex, RunawayBacktrackingStopsAtTheLimit) {
  const std::string text(40, 'a');
  for (const char* expression :
       {"((((((((((.*)*)*)*)*)*)*)*)*)*)*x", "(a+)+$b", "^(a|aa)+$x", "(.*a){20}x"}) {
    const TagRegex regex(expression, TagRegex::kMatchNothing);
    EXPECT_FALSE(regex.matchesIn(text)) << expression;
    EXPECT_FALSE(regex.matchesIn(text, wxRE_NOTBOL | wxRE_NOTEOL)) << expression;
  }
  /* What the limit leaves alone still matches. */
  EXPECT_TRUE(TagRegex("(a+)+$").matchesIn(text));
  EXPECT_TRUE(TagRegex("^(a|aa)+$").matchesIn(text));
}
