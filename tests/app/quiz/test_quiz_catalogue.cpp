/*
 * The quiz catalogue: the statistics, the images an exercise selects,
 * question lists, the random choice, display names and parameter lookup.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "quiz_catalogue.h"
#include "quiz_random.h"
#include "quiz_url.h"
#include "support_quiz.h"
#include "tags_exception.h"

namespace {

/* Image 1 is selected by both exercises, 2 by the second alone (its
 * pattern has two alternatives), 3 and 10 by none; the exercise "(" does
 * not compile and selects nothing. */
const char kCatalogue[] = R"({"spanish": {
  "imagelist": {
    "images": {
      "1": {"form": "a", "lemma": "10001", "tags": ":VIP1S:", "quiz_name": "verb/a/"},
      "2": {"form": "b", "lemma": "10001", "tags": ":PS-1S-:VIR1S:", "quiz_name": "verb/a/"},
      "3": {"form": "c", "lemma": "10001", "tags": ":PS-1S-:", "quiz_name": "pronoun"},
      "10": {"form": "d", "lemma": "10001", "tags": ":VIP1S:", "quiz_name": "other"},
      "9": {"form": "e", "lemma": "10001", "tags": ":VIP2S:", "quiz_name": "verb/b/"}
    },
    "stats": {"lemmas": 4}
  },
  "quizzes": {
    "stats": {"total_quizzes": 4294967303},
    "spanish": [
      {"type": "category", "anchor": "g", "content": [
        {"type": "exercise_container", "anchor": "q2", "content": [
          {"description": "broken", "pattern": "V....", "exercise": "("},
          {"description": "two", "pattern": "VIP1S|VIR1S", "exercise": "verb/a/"}]}]},
      {"type": "exercise_container", "anchor": "q1", "content": [
        {"description": "one", "pattern": "VIP1.", "exercise": "verb/.*"}]}
    ]
  }
}})";

TEST(QuizCatalogue, StatisticsCountEveryImageOnce) {
  const LanguageFixture fixture(kCatalogue);
  int32_t total = -1;
  int32_t images = -1;
  computeQuizStatistics("spanish", total, images);
  // The stored total 4294967303 is 2^32 + 7, so the count handed back in an int32_t is 7. Two
  // images: image 1 is selected twice but counted once, and image 9 (VIP2S) fails the pattern
  // "VIP1.".
  EXPECT_EQ(total, 7); /* the low 32 bits */
  EXPECT_EQ(images, 2);

  int32_t forms = -1;
  int32_t lemmas = -1;
  // The stats object holds "lemmas" but no "forms", and a missing entry reads as 0 rather than
  // failing.
  getImageListStats("spanish", forms, lemmas);
  EXPECT_EQ(forms, 0);
  EXPECT_EQ(lemmas, 4);
}

// Without a "stats" entry under "quizzes" the total reads as 0, while the image count is still
// worked out from the exercises.
TEST(QuizCatalogue, StatisticsWithoutStats) {
  const LanguageFixture fixture(R"({"spanish": {
    "imagelist": {"images": {"1": {"form": "a", "tags": ":VIP1S:", "quiz_name": "v"}}},
    "quizzes": {"spanish": [{"type": "exercise_container", "content": [
      {"pattern": "VIP1S", "exercise": "v"}]}]}}})");
  int32_t total = -1;
  int32_t images = -1;
  computeQuizStatistics("spanish", total, images);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(images, 1);
}

// Returns the text of a TagsException thrown by the call, or "" when the call returns normally.
// Any other exception type passes through to the test.
std::string failure(const std::function<void()>& call) {
  try {
    call();
    return "";
  } catch (const TagsException& e) {
    return e.text();
  }
}

TEST(QuizCatalogue, Failures) {
  int32_t a = 0;
  int32_t b = 0;
  // These two checks must run before the LanguageFixture below is built, since they expect the
  // not-initialized message.
  EXPECT_EQ(failure([] { getQuizCatalogue("spanish"); }), "MRDEnv not initialized.");
  EXPECT_EQ(failure([&] { getImageListStats("spanish", a, b); }), "MRDEnv not initialized.");
  // "spanish" has empty quizzes and imagelist objects; "latin" has image list stats holding only
  // "forms".
  const LanguageFixture fixture(R"({"spanish": {"quizzes": {}, "imagelist": {}},
                                    "latin": {"imagelist": {"stats": {"forms": 3}}}})");
  EXPECT_EQ(failure([] { getQuizCatalogue("greek"); }),
            "Quizzes not found for Language 'greek'.");
  EXPECT_EQ(failure([] { getQuizCategories("spanish"); }),
            "Quizze categories list not found for Language 'spanish'.");
  EXPECT_EQ(failure([&] { getImageListStats("greek", a, b); }),
            "Image list not found for Language 'greek'.");
  EXPECT_EQ(failure([&] { getImageListStats("spanish", a, b); }),
            "imagelist for language 'spanish' does not have entry 'stats'");
  // A stats object missing "lemmas" still succeeds. The absent count is written as 0, replacing
  // the 3 left in b by nothing earlier.
  getImageListStats("latin", a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 0);
}

// Ids come back in byte-wise string order. The pattern must match a whole tag between colons and
// the exercise the whole quiz name. An invalid expression on either side ("(" or "[") yields an
// empty list, not a failure.
TEST(QuizCatalogue, ImagesOfAnExercise) {
  const LanguageFixture fixture(kCatalogue);
  const struct {
    const char* pattern;
    const char* exercise;
    std::vector<std::string> ids;
  } cases[] = {
      {"VIP1.", "verb/.*", {"1"}},
      {"VIP..", "verb/.*", {"1", "9"}},
      {"VIP1S", ".*", {"1", "10"}}, /* byte-wise: 10 before 9 */
      {"VIP1S|VIR1S", "verb/a/", {"1", "2"}},
      {"VIP|VIR1S", "verb/a/", {"1", "2"}}, /* "^VIP" accepts VIP1S */
      {"VIP1", "verb/a/", {}},              /* a whole tag must match */
      {"PS-1S-", "verb/a", {}},             /* so must the whole quiz name */
      {"(", ".*", {}},
      {"V....", "[", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findQuizImages("spanish", c.pattern, c.exercise), c.ids) << c.pattern;
  }
}

// Image 2 matches "V...." through its second tag VIR1S, image 9 through "verb/b/". Image 10's quiz
// name "other" keeps it out, so three ids come first, then the pattern itself last.
TEST(QuizCatalogue, QuestionListsHoldEveryImageOnceInAnyOrder) {
  const LanguageFixture fixture(kCatalogue);
  std::srand(11);
  std::set<std::vector<std::string>> orders;
  for (int run = 0; run < 200; ++run) {
    std::vector<std::string> questions = makeQuestionList("spanish", "V....", "verb/.*");
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions.back(), "V....");
    questions.pop_back();
    EXPECT_EQ(std::set<std::string>(questions.begin(), questions.end()),
              (std::set<std::string>{"1", "2", "9"}));
    orders.insert(questions);
  }
  // 3! = 6, so 200 seeded runs are expected to reach every permutation of the three ids.
  EXPECT_EQ(orders.size(), 6u); /* every order of three turns up */
  // When no image matches, the list holds only the pattern.
  EXPECT_EQ(makeQuestionList("spanish", "VSP..", ".*"), std::vector<std::string>{"VSP.."});
}

// randomIndex(n) stays within [0, n), and with n = 1 it is 0 every time. With seed 3, 500 draws of
// 5 are expected to hit every index.
TEST(QuizCatalogue, RandomIndex) {
  std::srand(3);
  std::vector<int> seen(5, 0);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(randomIndex(1), 0);
    const int32_t index = randomIndex(5);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 5);
    ++seen[index];
  }
  for (int count : seen) EXPECT_GT(count, 0);
}

// Keys are matched case-sensitively: "Spanish" and "" both fall back to "Unknown Language".
TEST(QuizCatalogue, DisplayNamesAndParameters) {
  const struct {
    const char* key;
    const char* name;
  } cases[] = {{"greek", "Greek"},
               {"hebrew", "Hebrew"},
               {"spanish", "Spanish"},
               {"italian", "Italian"},
               {"latin", "Latin"},
               {"aramaic", "Aramaic"},
               {"Spanish", "Unknown Language"},
               {"", "Unknown Language"}};
  for (const auto& c : cases) EXPECT_EQ(getLanguageDisplayName(c.key), c.name) << c.key;

  const QuizParams params = {{"slug", "x"}, {"empty", ""}};
  EXPECT_EQ(getMapValue(params, "slug"), "x");
  EXPECT_EQ(getMapValue(params, "empty"), "");
  // A missing key and a key stored with an empty value both give "", so callers cannot tell them
  // apart.
  EXPECT_EQ(getMapValue(params, "absent"), "");
}

}  // namespace
