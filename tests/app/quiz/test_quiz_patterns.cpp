/*
 * The quiz pattern a question URL carries (the last piece of
 * "question_array") becomes a regular expression matched against the tags
 * of every image.  Only patterns in the language the data writes make a
 * question; any other is refused with the "Sorry!" page before it is
 * compiled, so that no URL can make a page run for long.  Every pattern
 * that the check accepts gives a question or that page, never an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "quiz_url.h"
#include "support_quiz.h"
#include "tag_strings.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string questionUrl(const std::string& pattern, const char* kind,
                        const char* image = "1") {
  return std::string("quiz://spanish/question?quiz_kind=") + kind +
         "&question_array=" + EncodeUrlComponent(std::string(image) + " 7 " + pattern);
}

/* Every pattern of up to four characters over a few letters of the
 * pattern language (and its bars and anchors) that the check accepts. */
std::vector<std::string> acceptedShortPatterns() {
  const std::string letters = ".V-|^$";
  std::vector<std::string> accepted;
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& stem : level) {
      for (const char letter : letters) longer.push_back(stem + letter);
    }
    for (const std::string& pattern : longer) {
      if (isQuizPattern(pattern)) accepted.push_back(pattern);
    }
    level = longer;
  }
  return accepted;
}

/* Every pattern of the bundled quizzes is of this kind. */
const char* const kDataPatterns[] = {
    "VIP..",           "VN...|VG...|VP...", "PO-....", "PS-.P.",
    "PPS....|PPA....", "^VIP..$",           ":VIP1S:", "V....|^VII..$",
};

const char* const kRefusedPatterns[] = {
    "((((((((((.*)*)*)*)*)*)*)*)*)*)*x",
    ".*",
    "(a+)+$",
    "V[IS]P..",
    "VIP..|",
    "|VIP..",
    "VIP..||VII..",
    "VIP\\..",
    "V?IP..",
    "VIP.{2}",
    "VI^P..",
    "VIP$..",
    "VIP..%",
};

}  // namespace

TEST(QuizPatterns, TheDataLanguageAndNothingElse) {
  for (const char* pattern : kDataPatterns) EXPECT_TRUE(isQuizPattern(pattern)) << pattern;
  for (const char* pattern : kRefusedPatterns) EXPECT_FALSE(isQuizPattern(pattern)) << pattern;
  std::string longest = "V....";
  while (longest.size() + 6 <= kMaxQuizPatternLength) longest += "|V....";
  EXPECT_TRUE(isQuizPattern(longest));
  EXPECT_FALSE(
      isQuizPattern(longest + std::string(kMaxQuizPatternLength + 1 - longest.size(), '.')));
  for (const char* pattern : {"", "^", "$", "^$", "VIP..\xc3\xa9", "VIP..\n"}) {
    EXPECT_FALSE(isQuizPattern(pattern)) << pattern;
  }
}

TEST(QuizPatterns, AQuestionOfAnotherPatternIsTheSorryPage) {
  const QuizFixture quiz(quizDocument());
  const std::string sorry = quiz.page("quiz://spanish/question?question_array=");
  ASSERT_TRUE(contains(sorry, "<h1>Sorry!</h1>\n<p>An error occurred.</p>\n")) << sorry;
  for (const char* kind : {"multiplechoice", "fullparse"}) {
    for (const char* pattern : kRefusedPatterns) {
      EXPECT_EQ(quiz.page(questionUrl(pattern, kind)), sorry) << kind << " " << pattern;
    }
    /* The patterns of the data still make questions. */
    for (const char* pattern : {"VIP..", "VIP..|VIR.."}) {
      const std::string page = quiz.page(questionUrl(pattern, kind));
      EXPECT_TRUE(contains(page, "action=\"quiz://spanish/answer\""))
          << kind << " " << pattern;
    }
  }
}

/* Alternatives shorter than the layout, too: the features they end before
 * are open, as the expressions made of them leave them. */
TEST(QuizPatterns, EveryAcceptedPatternAsksOrSaysSorry) {
  const QuizFixture quiz(quizDocument());
  std::vector<std::string> patterns = {".|.|.", "..|..|..", "V", "VI", "PS-", "PS-1|V"};
  for (const std::string& pattern : acceptedShortPatterns()) patterns.push_back(pattern);
  for (const char* kind : {"multiplechoice", "fullparse"}) {
    for (const char* image : {"1", "6"}) { /* a verb, a pronoun */
      for (const std::string& pattern : patterns) {
        ASSERT_TRUE(isQuizPattern(pattern)) << pattern;
        const std::string page = quiz.page(questionUrl(pattern, kind, image));
        EXPECT_TRUE(contains(page, "action=\"quiz://spanish/answer\"") ||
                    contains(page, "<h1>Sorry!</h1>"))
            << kind << " " << image << " " << pattern << "\n"
            << page;
      }
    }
  }
}
