/*
 * Words that two verbs share, on the bundled Spanish data: "di" is dar's
 * preterite and decir's imperative, "fue" the preterite of ser and of ir.
 * A question shows only the word, so every reading of the word is a right
 * answer, whichever of its pictures was asked, and the answer page shows
 * each reading with its own lemma and meaning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "language_config.h"
#include "quiz_choices.h"
#include "quiz_fragments.h"
#include "quiz_url.h"
#include "support_images.h"
#include "support_quiz.h"
#include "tag_strings.h"

namespace {

bool contains(const std::string& page, const std::string& fragment) {
  return page.find(fragment) != std::string::npos;
}

class SharedWords : public ::testing::Test {
protected:
  SharedWords() : quiz(bundledDocument()) {}

  /* "Lexical form:" with the lemma's picture and meaning. */
  static std::string lexicalForm(const std::string& lemma) {
    const std::string id = findLemmaId("spanish", lemma);
    return "Lexical form: <img src=\"imgfs:spanish/" + id + "\" descent=\"" +
           GetWordImageDescent("spanish", id, true) + "\"/><br/>meaning '" +
           EscapeHtml(getLemmaGloss("spanish", id)) + "'</p>";
  }

  /* A correct answer of the list, with its lemma's small picture. */
  static std::string listed(const std::string& tag, const std::string& lemma) {
    const std::string id = findLemmaId("spanish", lemma);
    return "  <li>" + describeTags("spanish", tag) +
           " of the lemma <img src=\"imgfs:spanish/" + id + "/small\" descent=\"" +
           GetWordImageDescent("spanish", id, false) + "\"/></li>\n";
  }

  /* The full-parse answer to the picture in a quiz of all verb forms. */
  std::string answer(const std::string& image, const std::string& fields) {
    return quiz.page(
        "quiz://spanish/answer?right_answers=0&no_of_answers=0&quiz_name=Q&quiz_kind=fullparse&"
        "question_image_number=" +
        image + "&question_array=V....&" + fields);
  }

  QuizFixture quiz;
};

TEST_F(SharedWords, EveryReadingOfTheWordIsRight) {
  const struct {
    const char* form;
    const char* asked; /* the lemma whose picture is asked */
    const char* fields;
    bool correct;
  } cases[] = {
      {"di", "dar", "mood=M&tense=nothing&person=2&number=S", true},
      {"di", "decir", "mood=M&tense=nothing&person=2&number=S", true},
      {"di", "decir", "mood=I&tense=R&person=1&number=S", true},
      {"fue", "ser", "mood=I&tense=R&person=3&number=S", true},
      {"fue", "ir", "mood=I&tense=R&person=3&number=S", true},
      {"di", "dar", "mood=I&tense=P&person=1&number=S", false},
  };
  int32_t correct = 0;
  for (const auto& c : cases) {
    const std::string page = answer(imageOf("spanish", c.form, c.asked), c.fields);
    correct += c.correct ? 1 : 0;
    EXPECT_TRUE(contains(page, c.correct ? ">Answer is correct<" : ">Answer is not correct<"))
        << c.form << " of " << c.asked << " " << c.fields << "\n"
        << page;
    EXPECT_EQ(readForm(page).hidden.at("right_answers"), c.correct ? "1" : "0") << c.fields;
    EXPECT_EQ(quiz.counters().GetCorrectCount(), correct) << c.fields;
  }
  EXPECT_EQ(quiz.counters().GetAnswerCount(), 6);
}

TEST_F(SharedWords, EachReadingIsShownWithItsLemma) {
  /* di as decir's imperative, asked as dar's picture. */
  std::string page =
      answer(imageOf("spanish", "di", "dar"), "mood=M&tense=nothing&person=2&number=S");
  EXPECT_TRUE(contains(page, ">Answer is correct<")) << page;
  EXPECT_TRUE(contains(page, "<p margin_top=\"0\" margin_left=\"20px\">" + lexicalForm("dar") +
                                 "<p margin_top=\"0\" margin_left=\"20px\">" +
                                 lexicalForm("decir")))
      << page;
  EXPECT_TRUE(contains(page, "<p>All correct answers:</p>\n\n<ul>\n" +
                                 listed(":VIR1S:", "dar") + listed(":VM-2S:", "decir") +
                                 "</ul>\n"))
      << page;
  EXPECT_FALSE(contains(page, "No other answers"));

  /* fue, the same reading of two lemmas, each listed. */
  page = answer(imageOf("spanish", "fue", "ir"), "mood=I&tense=R&person=3&number=S");
  EXPECT_TRUE(contains(page, lexicalForm("ir") + "<p margin_top=\"0\" margin_left=\"20px\">" +
                                 lexicalForm("ser")))
      << page;
  EXPECT_TRUE(contains(page, "<p>All correct answers:</p>\n\n<ul>\n" +
                                 listed(":VIR3S:", "ir") + listed(":VIR3S:", "ser") +
                                 "</ul>\n"))
      << page;

  /* A wrong answer fits forms of both lemmas. */
  page = answer(imageOf("spanish", "di", "dar"), "mood=I&tense=P&person=1&number=S");
  const std::string doy = imageOf("spanish", "doy", "dar");
  const std::string digo = imageOf("spanish", "digo", "decir");
  EXPECT_TRUE(contains(page, "<p>Your answer corresponds to one of the following forms:</p>"))
      << page;
  EXPECT_TRUE(contains(page, "imgfs:spanish/" + doy + "/small"));
  EXPECT_TRUE(contains(page, "imgfs:spanish/" + digo + "/small"));
}

/* A multiple-choice question offers one right option: the other verb's
 * reading of the word, right as well, is never drawn as a wrong one. */
TEST_F(SharedWords, NoWrongOptionIsAnotherReadingOfTheWord) {
  std::srand(5);
  const struct {
    const char* asked;
    const char* own;   /* the asked picture's reading */
    const char* other; /* the other verb's */
  } cases[] = {
      {"dar", ":VIR1S:", ":VM-2S:"},
      {"decir", ":VM-2S:", ":VIR1S:"},
  };
  for (const auto& c : cases) {
    const std::string id = imageOf("spanish", "di", c.asked);
    for (int draw = 0; draw < 100; ++draw) {
      const std::vector<std::string> values = drawChoiceValues("spanish", id, "V....", 4);
      ASSERT_EQ(values.size(), 4u) << c.asked;
      EXPECT_EQ(std::count(values.begin(), values.end(), normalizeTag("spanish", c.own)), 1)
          << c.asked;
      EXPECT_EQ(std::count(values.begin(), values.end(), normalizeTag("spanish", c.other)), 0)
          << c.asked << " offers " << c.other;
    }
  }
}

}  // namespace
