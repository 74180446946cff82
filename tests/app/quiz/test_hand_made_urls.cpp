/*
 * Quiz URLs made by hand.  No control writes them, but the router takes
 * any quiz URL: a question URL may pair an image with any pattern that
 * the pattern check accepts, and an answer URL may carry any answer.  A
 * question is asked only when the learner can answer it right with what
 * the page offers; otherwise the page says "Sorry!", so no question leads
 * to an answer page that cannot read its answer.  Each question is driven
 * as the learner would: the page's form read, an option picked, the answer
 * URL built as the form routing builds it, and the verdict read off the
 * page.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "language_config.h"
#include "monadex/foundation/string_func.h"
#include "quiz_url.h"
#include "support_quiz.h"
#include "tag_strings.h"

namespace {

typedef std::map<std::string, std::string> Fields;

const char kSorry[] = "<h1>Sorry!</h1>\n<p>An error occurred.</p>\n";

bool contains(const std::string& page, const std::string& fragment) {
  return page.find(fragment) != std::string::npos;
}

bool isExceptionPage(const std::string& page) {
  return contains(page, "An exception occurred.") ||
         contains(page, "A system exception occurred.");
}

bool isSorryPage(const std::string& page) {
  return contains(page, kSorry) && readForm(page).action.empty();
}

/* A run of one question: the image, then the pattern. */
std::string questionUrl(const std::string& image, const std::string& pattern,
                        const std::string& kind) {
  return "quiz://spanish/question?right_answers=0&no_of_answers=0&quiz_name=Q&quiz_kind=" +
         kind + "&question_array=" + EncodeUrlComponent(image + " " + pattern);
}

/* What the question form submits when the learner picks `picks` (radiobox
 * name to option value) in the open radioboxes: a locked one, or one left
 * alone, submits its preselected option, or its first one when none is,
 * and one without options the empty text. */
Fields submission(const PageForm& form, const Fields& picks) {
  Fields fields = form.hidden;
  for (const FormChoice& choice : form.choices) {
    std::string value = choice.options.empty() ? "" : choice.options.front().value;
    for (const FormOption& option : choice.options) {
      if (option.selected) value = option.value;
    }
    const auto pick = picks.find(choice.name);
    if (!choice.disabled && pick != picks.end()) value = pick->second;
    fields[choice.name] = value;
  }
  return fields;
}

/* One analysis of a word, as the full-parse radioboxes take it. */
typedef Fields Analysis;

class HandMadeUrls : public ::testing::Test {
protected:
  explicit HandMadeUrls(const std::string& document) : quiz(document) { std::srand(45); }

  /* The answer page for the question page's form, submitted with `picks`. */
  std::string answer(const std::string& question, const Fields& picks) {
    const PageForm form = readForm(question);
    return quiz.page(submitUrl(form.action, submission(form, picks)));
  }

  /* Whether the question page, answered as the learner can, gets "Answer
   * is correct" at least once: as it stands ("Check answer" at once), then
   * a multiple choice with each of its options, a full parse with each of
   * the word's analyses in the open radioboxes.  No answer page may be the
   * exception page. */
  bool answeredRight(const std::string& question, const std::vector<Analysis>& analyses) {
    std::vector<Fields> tries = {Fields()};
    const PageForm form = readForm(question);
    const FormChoice* choice = form.choice("choice");
    if (choice != nullptr) {
      for (const FormOption& option : choice->options)
        tries.push_back({{"choice", option.value}});
    } else {
      tries.insert(tries.end(), analyses.begin(), analyses.end());
    }
    bool right = false;
    for (const Fields& picks : tries) {
      const std::string page = answer(question, picks);
      EXPECT_FALSE(isExceptionPage(page)) << page;
      if (contains(page, ">Answer is correct<")) right = true;
    }
    return right;
  }

  /* The property every question URL must have: the "Sorry!" page, or a
   * question that can be answered right.  Answers whether it asked. */
  bool asksAnswerablyOrSaysSorry(const std::string& url,
                                 const std::vector<Analysis>& analyses) {
    const std::string page = quiz.page(url);
    EXPECT_FALSE(isExceptionPage(page)) << url << "\n" << page;
    if (isSorryPage(page)) return false;
    EXPECT_EQ(readForm(page).action, "quiz://spanish/answer") << url << "\n" << page;
    EXPECT_TRUE(answeredRight(page, analyses)) << url << "\n" << page;
    return true;
  }

  QuizFixture quiz;
};

class HandMadeUrlsOnTheBundledData : public HandMadeUrls {
protected:
  HandMadeUrlsOnTheBundledData() : HandMadeUrls(bundledDocument()) {}

  /* The image whose word is `form`; the test needs the word to have one
   * picture. */
  static std::string imageOf(const std::string& form) {
    std::string found;
    for (const std::string& id : getImageIds("spanish")) {
      if (getImageString("spanish", id, "form", false) != form) continue;
      EXPECT_TRUE(found.empty()) << form << " has two pictures";
      found = id;
    }
    EXPECT_FALSE(found.empty()) << form;
    return found;
  }
};

TEST_F(HandMadeUrlsOnTheBundledData, PatternsAskAnswerablyOrSaySorry) {
  const std::string hablo = imageOf("hablo");
  ASSERT_EQ(getImageTags("spanish", hablo), ":VIP1S:");
  const std::vector<Analysis> analyses = {
      {{"mood", "I"}, {"tense", "P"}, {"person", "1"}, {"number", "S"}}};
  const struct {
    std::string pattern;
    bool multipleChoiceAsks;
    bool fullParseAsks;
  } cases[] = {
      /* What the data writes: both kinds ask. */
      {"VIP..", true, true},
      {"V....", true, true},
      /* A '.' fixes nothing, so the full parse locks Mood and Tense to
       * the second alternative's I and R, which "hablo" is not. */
      {"V....|VIR..", true, false},
      /* Anchors inside the choices' ":" + pattern match nowhere; where
       * they stand at a feature's place, full parsing would lock it to
       * "V", "$" or "^", codes that no feature has. */
      {"^VIP..$", false, false},
      {"VIP..$", false, true},
      {"^V", false, false},
      {"V$", false, false},
      {"^.$", false, false},
      /* Describes no tag of the word, or none at all. */
      {":VIP..", false, false},
      {"vip..", false, false},
      {"V-...", false, false},
      {"VIR..", false, false},
      {"PS-.S.", false, false},
      {"P", false, true},
      /* Longer than every tag: nothing to choose from, every feature open. */
      {"VIP.........", false, true},
      {std::string(kMaxQuizPatternLength, '.'), false, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(isQuizPattern(c.pattern)) << c.pattern;
    EXPECT_EQ(
        asksAnswerablyOrSaysSorry(questionUrl(hablo, c.pattern, "multiplechoice"), analyses),
        c.multipleChoiceAsks)
        << c.pattern;
    const std::string url = questionUrl(hablo, c.pattern, "fullparse");
    EXPECT_EQ(asksAnswerablyOrSaysSorry(url, analyses), c.fullParseAsks) << c.pattern;
    /* A locked feature shows the code it is locked to. */
    const PageForm form = readForm(quiz.page(url));
    for (const FormChoice& feature : form.choices) {
      if (!feature.disabled) continue;
      bool shown = false;
      for (const FormOption& option : feature.options) shown = shown || option.selected;
      EXPECT_TRUE(shown) << c.pattern << " " << feature.name;
    }
  }
}

/* The "^" moves every code of "^VIP..$" one place on, so the full parse
 * locked Mood to "V", Tense to "I" and Person to "P". */
TEST_F(HandMadeUrlsOnTheBundledData, AnchoredFullParseLocksNoCodeThatDoesNotExist) {
  const std::string page = quiz.page(questionUrl(imageOf("hablo"), "^VIP..$", "fullparse"));
  EXPECT_TRUE(isSorryPage(page)) << page;
  EXPECT_TRUE(readForm(page).choices.empty());
}

class HandMadeUrlsOnASmallDocument : public HandMadeUrls {
protected:
  HandMadeUrlsOnASmallDocument() : HandMadeUrls(quizDocument()) {}

  /* The analyses of some of the small document's words, "nothing" where
   * a feature does not apply. */
  const std::map<std::string, std::vector<Analysis>> analyses = {
      {"1", {{{"mood", "I"}, {"tense", "P"}, {"person", "1"}, {"number", "S"}}}},
      {"3",
       {{{"mood", "I"}, {"tense", "P"}, {"person", "3"}, {"number", "S"}},
        {{"mood", "M"}, {"tense", "nothing"}, {"person", "2"}, {"number", "S"}}}},
      {"6", {{{"person", "1"}, {"number", "S"}, {"gender", "nothing"}}}},
      {"8",
       {{{"mood", "S"}, {"tense", "I"}, {"person", "1"}, {"number", "S"}},
        {{"mood", "S"}, {"tense", "I"}, {"person", "3"}, {"number", "S"}}}},
  };
};

/* A feature locked to a code of dashes only ("does not apply") is locked
 * to the preselected "nothing", which gives that code: such a question
 * stays. */
TEST_F(HandMadeUrlsOnASmallDocument, ALockToNothingIsAnswerable) {
  const std::string url = questionUrl("3", "VM-..", "fullparse");
  EXPECT_TRUE(asksAnswerablyOrSaysSorry(url, analyses.at("3")));
  const PageForm form = readForm(quiz.page(url));
  const FormChoice* tense = form.choice("tense");
  ASSERT_NE(tense, nullptr);
  EXPECT_TRUE(tense->disabled);
}

/* Random patterns over the tag alphabet, the pattern language's "|", "^"
 * and "$", and a few other metacharacters (which the pattern check
 * refuses). */
TEST_F(HandMadeUrlsOnASmallDocument, RandomPatternsAskAnswerablyOrSaySorry) {
  const std::string alphabet = "VVVIIPPSRM123-.....^$|:v(*";
  int asked = 0;
  for (int round = 0; round < 150; ++round) {
    std::string pattern;
    const int length = 1 + std::rand() % 8;
    for (int i = 0; i < length; ++i) pattern += alphabet[std::rand() % alphabet.size()];
    for (const auto& word : analyses) {
      for (const char* kind : {"multiplechoice", "fullparse"}) {
        if (asksAnswerablyOrSaysSorry(questionUrl(word.first, pattern, kind), word.second)) {
          ++asked;
        }
        if (HasFailure()) return;
      }
    }
  }
  /* The sweep reaches questions, not only refusals. */
  EXPECT_GT(asked, 100);
}

}  // namespace
