/*
 * The five quiz pages on a small document (support_quiz.cpp): exact
 * texts and fragments, the question limit, answer checking, and the
 * whole pages of the cases that have no content.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include <wx/filename.h>

#include "language_state.h"
#include "monadex/foundation/string_func.h"
#include "quiz_pages.h"
#include "quiz_score.h"
#include "support_quiz.h"

namespace {

// Every normal page starts with this; the error page of kSorryPage has body padding 10 and no
// wrapping div instead.
const std::string kPrologue =
    "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"0\" font-face=\"Open Sans\">"
    "<div padding=\"10\"><p><font size=\"-5\">&#160;</font></p>";
const std::string kEpilogue = "</div></body></html>";
// The heading that the choose pages and the start page share.
const std::string kChooseHeading =
    "<div margin_left=\"20px\"><h1><font size=\"+8\" color=\"#24356a\">Choose Spanish "
    "quiz</font></h1>\n";
// The whole page returned when a start request names no quiz.
const std::string kSorryPage =
    "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" font-face=\"Open "
    "Sans\"><h1>Sorry!</h1><p>An error occurred.</p></body></html>";

bool contains(const std::string& page, const std::string& fragment) {
  return page.find(fragment) != std::string::npos;
}

class QuizPages : public ::testing::Test {
protected:
  // Seeding in the constructor gives each test the same random draws, so their expected pages hold
  // from run to run.
  QuizPages() : quiz(quizDocument()) { std::srand(7); }
  QuizFixture quiz;
};

// In the overview, a quiz (pronouns) links to its start page, while a group (verbs) links back to
// choose with its own slug.
TEST_F(QuizPages, ChoosePages) {
  EXPECT_EQ(quiz.page("quiz://spanish/choose"),
            kPrologue + kChooseHeading +
                "<h2><font size=\"+4\" color=\"#24356a\">Overview</font></h2>\n"
                "<ul>\n"
                "<li><a href=\"quiz://spanish/start?slug=pronouns\">Pronouns</a></li>\n"
                "<li><a href=\"quiz://spanish/choose?slug=verbs\">Verbs</a>\n</li>\n"
                "</ul>\n</div>" +
                kEpilogue);
  // A trailing slash and an empty slug both give the same page as no slug at all.
  EXPECT_EQ(quiz.page("quiz://spanish/choose/"), quiz.page("quiz://spanish/choose"));
  EXPECT_EQ(quiz.page("quiz://spanish/choose?slug="), quiz.page("quiz://spanish/choose"));

  // A group lists its quizzes, each headed by the lemma's small image.
  EXPECT_EQ(quiz.page("quiz://spanish/choose?slug=verbs"),
            kPrologue + kChooseHeading +
                "<h2><font size=\"+4\" color=\"#24356a\">All verbs</font></h2>\n"
                "<ul>\n"
                "<li><a href=\"quiz://spanish/start?slug=hablar\">Verbs: <img "
                "src=\"imgfs:spanish/10001/small\" descent=\"8\"/> (1)</a></li>\n"
                "</ul>\n</div>" +
                kEpilogue);

  /* A slug that names nothing: the top heading over an empty list. */
  EXPECT_EQ(
      quiz.page("quiz://spanish/choose?slug=nowhere"),
      kPrologue + kChooseHeading +
          "<h2><font size=\"+4\" color=\"#24356a\">Overview</font></h2>\n<ul>\n</ul>\n</div>" +
          kEpilogue);
}

// Unlike the choose page, the start page has a newline between the prologue and the heading.
TEST_F(QuizPages, StartPage) {
  const std::string page = quiz.page("quiz://spanish/start?slug=hablar");
  EXPECT_EQ(page.substr(0, kPrologue.size() + 1 + kChooseHeading.size()),
            kPrologue + "\n" + kChooseHeading);
  // Hidden counters start at 0. The option values of the exercise radiobox are left open here
  // because their order varies; they are checked below.
  EXPECT_TRUE(contains(
      page,
      "<h2 margin_bottom=\"30px\">Verbs: <img src=\"imgfs:spanish/10001/small\" descent=\"8\"/> "
      "to speak</h2><form method=\"GET\" action=\"quiz://spanish/question\">"
      "     <input type=\"hidden\" name=\"right_answers\" value=\"0\"/>\n"
      "     <input type=\"hidden\" name=\"no_of_answers\" value=\"0\"/>\n"
      "     <input type=\"hidden\" name=\"quiz_name\" value=\"Verbs___lemmaimg_hablar___1_\"/>\n"
      "     <table width=\"780\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\n"
      "     <tr>\n     <td valign=\"top\">\nChoose forms to quiz:<br/>\n"
      "<radiobox name=\"question_array\">\n<option value=\""))
      << page;
  // Quiz kind defaults to multiple choice and the question limit defaults to all.
  EXPECT_TRUE(contains(
      page,
      "\" label=\"Subjunctive (0)\"/></radiobox>     </td>\n\n"
      "     <td valign=\"top\" margin_left=\"40px\">\n"
      "     Choose quiz kind:<br/>\n"
      "     <radiobox name=\"quiz_kind\">\n"
      "        <option value=\"multiplechoice\" selected=\"true\" label=\"Multiple choice (single "
      "answer)\"/>\n"
      "        <option value=\"fullparse\" label=\"Full parsing\"/>\n"
      "     </radiobox><br/><br/><hr width=\"80%\" size=\"1\" noshade=\"true\" /><br/><br/>\n"
      "     Maximum number of questions:<br/>\n"
      "     <select name=\"question_limit\" size=\"1\">\n\n"
      "         <option value=\"all\" selected=\"true\" label=\"All\"/>\n"
      "         <option value=\"10\" label=\"Up to 10\"/>\n"
      "         <option value=\"15\" label=\"Up to 15\"/>\n"
      "         <option value=\"20\" label=\"Up to 20\"/>\n"
      "         <option value=\"25\" label=\"Up to 25\"/>\n"
      "         <option value=\"30\" label=\"Up to 30\"/>\n\n"
      "         <option value=\"40\" label=\"Up to 40\"/>\n"
      "         <option value=\"50\" label=\"Up to 50\"/>\n"
      "         <option value=\"75\" label=\"Up to 75\"/>\n"
      "         <option value=\"100\" label=\"Up to 100\"/>\n"
      "         <option value=\"150\" label=\"Up to 150\"/>\n"
      "         <option value=\"200\" label=\"Up to 200\"/>\n"
      "         <option value=\"300\" label=\"Up to 300\"/>\n"
      "         <option value=\"400\" label=\"Up to 400\"/>\n"
      "         <option value=\"500\" label=\"Up to 500\"/>\n"
      "     </select>\n     </td>\n     </tr>\n\n     </table>\n"
      "<p>     <input type=\"submit\" value=\"Start the quiz\"/></p>\n     </form>\n</div>" +
          kEpilogue))
      << page;

  /* The exercises in delivered order, the first one preselected; each
   * value holds its images in some order and the pattern last. */
  const PageForm form = readForm(page);
  const FormChoice* exercises = form.choice("question_array");
  // choice() returns null when the page has no such control; the assert stops the test before the
  // dereference.
  ASSERT_NE(exercises, nullptr);
  ASSERT_EQ(exercises->options.size(), 3u);
  // The number in each label matches its id count (4, 2, 0). Image 7 appears under two exercises.
  // The subjunctive value holds only its pattern.
  const struct {
    const char* label;
    std::multiset<std::string> ids;
    const char* pattern;
  } expected[] = {{"Present (4)", {"1", "2", "3", "7"}, "VIP.."},
                  {"Preterite (2)", {"4", "7"}, "VIR.."},
                  {"Subjunctive (0)", {}, "VSP.."}};
  for (size_t i = 0; i < 3; ++i) {
    const FormOption& option = exercises->options[i];
    EXPECT_EQ(option.label, expected[i].label);
    EXPECT_EQ(option.selected, i == 0);
    std::vector<std::string> pieces;
    // The last piece is the pattern. The ids before it are compared as a multiset because their
    // order is not fixed, and a repeated id would still show up as a difference. For "VSP.." the
    // range is empty.
    splitStringToVector(option.value, " ", pieces);
    EXPECT_EQ(pieces.back(), expected[i].pattern);
    EXPECT_EQ(std::multiset<std::string>(pieces.begin(), pieces.end() - 1), expected[i].ids);
  }
}

TEST_F(QuizPages, StartPageWithoutAQuiz) {
  // A missing slug, an empty slug, an unknown slug, and a group slug that is not a quiz all get
  // the whole error page.
  for (const char* url : {"quiz://spanish/start",
                          "quiz://spanish/start?slug=", "quiz://spanish/start?slug=nowhere",
                          "quiz://spanish/start?slug=verbs"}) {
    EXPECT_EQ(quiz.page(url), kSorryPage) << url;
  }
}

TEST_F(QuizPages, MultipleChoiceQuestion) {
  // The first id (1) is asked and the rest, "7 VIP..", is passed on. That leaves one question,
  // hence Remaining 1. The counters pass through unchanged, and %3a arrives decoded as "Q:1".
  const std::string page =
      quiz.page("quiz://spanish/question?right_answers=1&no_of_answers=2&quiz_name=Q%3a1&"
                "quiz_kind=multiplechoice&question_array=1%207%20VIP..");
  EXPECT_EQ(scoreBadge(page, "Remaining"), "1");
  EXPECT_TRUE(contains(
      page,
      "<table border=\"0\" width=\"100%\"><tr><td valign=\"top\"><div margin_left=\"20px\">"
      "<h1 margin_top=\"10px\"><font size=\"+8\" color=\"#24356a\">Question</font></h1>"
      "<p margin_top=\"10px\"><font size=\"+5\">What is this form?</font></p><br/>"
      "<p margin_top=\"10px\"><img src=\"imgfs:spanish/1\"/></p>"
      "<form method=\"GET\" action=\"quiz://spanish/answer\">\n"
      "  <input type=\"hidden\" name=\"right_answers\" value=\"1\"/>"
      "  <input type=\"hidden\" name=\"no_of_answers\" value=\"2\"/>"
      "  <input type=\"hidden\" name=\"question_image_number\" value=\"1\"/>"
      "  <input type=\"hidden\" name=\"quiz_name\" value=\"Q:1\"/>"
      "  <input type=\"hidden\" name=\"quiz_kind\" value=\"multiplechoice\"/>"
      "  <input type=\"hidden\" name=\"question_array\" value=\"7 VIP..\"/>"
      "  <table border=\"0\">\n    <tr>\n<td valign=\"top\">\n<radiobox name=\"choice\">\n"
      "  <option value=\""))
      << page;
  EXPECT_TRUE(contains(page, "/></radiobox>\n</td>\n    </tr>\n  </table><p><input "
                             "type=\"submit\" value=\"Check answer\"/>\n</p></form>"
                             "</div></td></tr></table>" +
                                 kEpilogue))
      << page;

  /* The correct analysis and every other one of the pattern, each once;
   * the preselected option, written first, shows first. */
  const PageForm form = readForm(page);
  const FormChoice* choice = form.choice("choice");
  ASSERT_NE(choice, nullptr);
  // Options are compared as value=label pairs, so their order does not matter; the size check
  // below catches duplicates that the set would hide.
  std::set<std::string> values;
  for (const FormOption& option : choice->options)
    values.insert(option.value + "=" + option.label);
  EXPECT_EQ(values, (std::set<std::string>{
                        ":VIP1S:=Verb, indicative, present, first person, singular",
                        ":VIP2S:=Verb, indicative, present, second person, singular",
                        ":VIP3S:=Verb, indicative, present, third person, singular",
                        ":VIP1P:=Verb, indicative, present, first person, plural"}));
  ASSERT_EQ(choice->options.size(), 4u);
  // Only the first option is preselected.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(choice->options[i].selected, i == 0);

  // Even with no counters, name or kind in the URL, the question page still offers its choices.
  EXPECT_TRUE(contains(quiz.page("quiz://spanish/question?question_array=1%20VIP.."),
                       "<radiobox name=\"choice\">"));
}

TEST_F(QuizPages, FullParseQuestion) {
  // %7c is "|", which separates alternative patterns; the question page passes on both of them
  // after dropping id 7.
  const std::string page = quiz.page(
      "quiz://spanish/question?quiz_kind=fullparse&question_array=7%20VIP..%7cVIR..");
  /* Features in the order an answer reads, each one's values in the
   * order of its options; tense differs between the two alternatives and
   * stays open, mood is fixed. */
  EXPECT_TRUE(contains(
      page,
      "  <input type=\"hidden\" name=\"question_array\" value=\"VIP..|VIR..\"/>"
      "  <table border=\"0\" inline=\"true\" valign=\"top\">\n    <tr>\n"
      "<td valign=\"top\">\n  <radiobox name=\"mood\" disabled=\"true\"><option "
      "value=\"nothing\" label=\"Mood\"/>\n  <option value=\"I\" label=\"indicative\" "
      "selected=\"true\"/>  <option value=\"M\" label=\"imperative\"/>  "
      "<option value=\"S\" label=\"subjunctive\"/>  </radiobox>\n</td>\n"
      "<td valign=\"top\">\n  <radiobox name=\"tense\"><option value=\"nothing\" "
      "label=\"Tense\"/>\n  <option value=\"P\" label=\"present\"/>  <option value=\"R\" "
      "label=\"preterite\"/>  <option value=\"I\" label=\"imperfect\"/>  </radiobox>\n</td>\n"
      "<td valign=\"top\">\n  <radiobox name=\"person\"><option value=\"nothing\" "
      "label=\"Person\"/>\n  <option value=\"1\" label=\"first person\"/>  <option value=\"2\" "
      "label=\"second person\"/>  <option value=\"3\" label=\"third person\"/>  </radiobox>\n"
      "</td>\n"
      "<td valign=\"top\">\n  <radiobox name=\"number\"><option value=\"nothing\" "
      "label=\"Number\"/>\n  <option value=\"S\" label=\"singular\"/>  <option value=\"P\" "
      "label=\"plural\"/>  </radiobox>\n</td>\n"
      "    </tr>\n  </table><p>"))
      << page;
}

TEST_F(QuizPages, QuestionLimit) {
  const struct {
    const char* limit;
    const char* passed_on; /* the question_array field; null: no question */
    const char* remaining;
  } cases[] = {
      {"2", "7 VIP..", "1"},
      {"10", "7 2 VIP..", "2"},
      {"3", "7 2 VIP..", "2"},
      {"1", "VIP..", "0"},
      {"0", nullptr, "0"},
      {"all", "7 2 VIP..", "2"},
      {"", "7 2 VIP..", "2"},
      {"-1", "7 2 VIP..", "2"},
      {"2x", "7 2 VIP..", "2"},
      {" 2", "7 2 VIP..", "2"},
      {"99999999999999999999", "7 2 VIP..", "2"},
  };
  for (const auto& c : cases) {
    const std::string page =
        quiz.page("quiz://spanish/question?question_array=1%207%202%20VIP..&question_limit=" +
                  EncodeUrlComponent(c.limit));
    EXPECT_EQ(scoreBadge(page, "Remaining"), c.remaining) << c.limit;
    if (c.passed_on == nullptr) {
      // With no question to ask, the page shows the score table and an error in place of the
      // question.
      EXPECT_EQ(page, kPrologue + MakeScoreTableHtml(true, 0) +
                          "<h1>Sorry!</h1>\n<p>An error occurred.</p>\n" + kEpilogue);
    } else {
      EXPECT_EQ(readForm(page).hidden["question_array"], c.passed_on) << c.limit;
      EXPECT_TRUE(contains(page, "<img src=\"imgfs:spanish/1\"/>")) << c.limit;
    }
  }
}

TEST_F(QuizPages, QuestionWithoutQuestions) {
  // An empty list, a pattern with no ids, and blanks only all leave no image to ask about.
  for (const char* list : {"", "VIP..", "%20%20"}) {
    EXPECT_EQ(quiz.page(std::string("quiz://spanish/question?question_array=") + list),
              kPrologue + MakeScoreTableHtml(true, 0) +
                  "<h1>Sorry!</h1>\n<p>An error occurred.</p>\n" + kEpilogue)
        << list;
  }
}

/* The answer page for image 3 (tags VIP3S and VM-2S), or the given one. */
std::string answerUrl(const std::string& choice, const std::string& image = "3",
                      const std::string& list = "2%20VIP..") {
  // The URL counters are 4 right of 6, so the page passes on 5/7 or 4/7. The choice is URL-encoded
  // so characters such as "|", "$" and "(" reach the page as written.
  return "quiz://spanish/answer?right_answers=4&no_of_answers=6&quiz_name=Q&"
         "quiz_kind=multiplechoice&question_image_number=" +
         image + "&question_array=" + list + "&choice=" + EncodeUrlComponent(choice);
}

TEST_F(QuizPages, AnswerChecking) {
  // Image 3 has two right tags, and both are listed whatever was answered.
  const std::string both_answers =
      "<p>All correct answers:</p>\n\n<ul>\n"
      "  <li>Verb, indicative, present, third person, singular</li>\n"
      "  <li>Verb, imperative, second person, singular</li>\n</ul>\n";
  // The wrong tag VIP1S fits image 1 of the same lemma, so a wrong answer shows which form it
  // would name.
  const std::string one_form =
      "<p>Your answer corresponds to the following form:</p>\n<table border=\"0\">\n"
      "<tr><td><img src=\"imgfs:spanish/1/small\" descent=\"8\"/> of the lemma "
      "<img src=\"imgfs:spanish/10001/small\" descent=\"8\"/></td></tr>\n</table>\n";
  const struct {
    const char* choice;
    bool correct;
    const char* answered;
    std::string forms; /* the table of forms the answer fits, or "" */
  } cases[] = {
      {":VIP3S:", true, "Verb, indicative, present, third person, singular", ""},
      {":VIP3S", true, "Verb, indicative, present, third person, singular", ""},
      {":VM-2S:", true, "Verb, imperative, second person, singular", ""},
      {":VIP1S:", false, "Verb, indicative, present, first person, singular", one_form},
      {":VSI1S:", false, "Verb, subjunctive, imperfect, first person, singular",
       "<p>Your answer corresponds to one of the following forms:</p>\n<table border=\"0\">\n"
       "<tr><td><img src=\"imgfs:spanish/8/small\" descent=\"8\"/> of the lemma "
       "<img src=\"imgfs:spanish/10001/small\" descent=\"8\"/></td></tr>\n"
       "<tr><td><img src=\"imgfs:spanish/9/small\" descent=\"8\"/> of the lemma "
       "<img src=\"imgfs:spanish/10001/small\" descent=\"8\"/></td></tr>\n</table>\n"},
      {":VIR2S:", false, "Verb, indicative, preterite, second person, singular", ""},
      /* Never searched: anchors, alternatives, anything beyond [A-Za-z0-9:.-]. */
      {":VIP3S:$", false, "Verb, indicative, present, third person, singular", ""},
      {":VIP3S:|x", false, "Verb, indicative, present, third person, singular", ""},
      {":VIP3S(", false, "Verb, indicative, present, third person, singular", ""},
      {":VIP1S:.*", false, "Verb, indicative, present, first person, singular", ""},
  };
  // The fixture keeps its counters across cases, and without a run every answer counts, so the
  // totals grow case by case.
  int32_t answers = 0;
  int32_t correct = 0;
  for (const auto& c : cases) {
    const std::string page = quiz.page(answerUrl(c.choice));
    ++answers;
    correct += c.correct ? 1 : 0;
    EXPECT_EQ(quiz.counters().GetAnswerCount(), answers) << c.choice;
    EXPECT_EQ(quiz.counters().GetCorrectCount(), correct) << c.choice;
    // Score is 3 per right answer minus 1 per wrong one; after the first four cases (3 right, 1
    // wrong) it is 3*3-1 = 8.
    EXPECT_EQ(scoreBadge(page, "Score"), std::to_string(correct * 3 - (answers - correct)));
    EXPECT_TRUE(contains(page, c.correct ? ">Answer is correct<" : ">Answer is not correct<"))
        << c.choice;
    const PageForm form = readForm(page);
    // These come from the URL counters plus this answer, independent of the fixture's own
    // counters.
    EXPECT_EQ(form.hidden.at("right_answers"), c.correct ? "5" : "4") << c.choice;
    EXPECT_EQ(form.hidden.at("no_of_answers"), "7");
    EXPECT_TRUE(
        contains(page, std::string("<p>You answered:</p>\n\n<ul>\n  <li>") + c.answered +
                           "</li>\n</ul>\n\n" + c.forms +
                           "</td><td valign=\"top\" border_bottom=\"1px solid #24356a\">" +
                           both_answers))
        << c.choice << "\n"
        << page;
  }
}

TEST_F(QuizPages, AnswerPageParts) {
  /* One correct tag: nothing else would have been right. */
  std::string page = quiz.page(answerUrl(":VIP1S:", "1"));
  EXPECT_TRUE(contains(page,
                       "<td valign=\"top\" border_bottom=\"1px solid #24356a\"><p>No other "
                       "answers would have been correct as well.</p></td></tr></table>"));
  EXPECT_TRUE(contains(
      page,
      "<p margin_top=\"0\" margin_left=\"20px\">Lexical form: <img src=\"imgfs:spanish/10001\" "
      "descent=\"23\"/><br/>meaning 'to speak &amp; &lt;talk&gt;'</p></td></tr></table>"));
  EXPECT_TRUE(contains(page, "<form method=\"GET\" action=\"quiz://spanish/question\">"));
  /* The way on heads the lemmas' column, beside the verdict: nothing of
   * the page's varying length (the line of an answer not counted, the
   * lemmas, the lists) comes before it; the form holds it. */
  EXPECT_TRUE(contains(
      page, "<td width=\"50%\" align=\"right\" valign=\"top\"><p margin_top=\"10px\" "
            "margin_left=\"20px\"><input type=\"submit\" value=\"Next question\"/></p>\n"
            "<p margin_top=\"0\" margin_left=\"20px\">Lexical form: "));
  // The form opens before the verdict, and its one submit button comes before the results table.
  EXPECT_LT(page.find("<form "), page.find("Answer is correct"));
  EXPECT_LT(page.find("type=\"submit\""),
            page.find("<p></p><table border=\"0\" cellpadding=\"20\""));
  EXPECT_EQ(occurrences(page, "type=\"submit\""), 1u);
  // The list "2 VIP.." leaves one question after this one.
  EXPECT_EQ(scoreBadge(page, "Remaining"), "1");

  /* The last question leads to the evaluation; a lemma without gloss
   * shows no meaning. */
  page = quiz.page(answerUrl(":VIP1S:", "5", "VIP.."));
  // Image 5 has an empty list after it; its lemma 10002 has no gloss, so the meaning is left out.
  EXPECT_TRUE(
      contains(page, "Lexical form: <img src=\"imgfs:spanish/10002\" descent=\"23\"/></p>"));
  // With nothing left to ask, the form goes to evaluate and still carries every hidden field,
  // counted 5/7 for this right answer.
  EXPECT_TRUE(contains(
      page, "<form method=\"GET\" action=\"quiz://spanish/evaluate\">"
            "<input type=\"hidden\" name=\"right_answers\" value=\"5\"/>\n"
            "<input type=\"hidden\" name=\"no_of_answers\" value=\"7\"/>\n"
            "<input type=\"hidden\" name=\"question_image_number\" value=\"5\"/>\n"
            "<input type=\"hidden\" name=\"quiz_name\" value=\"Q\"/>\n"
            "<input type=\"hidden\" name=\"quiz_kind\" value=\"multiplechoice\"/>\n"
            "<input type=\"hidden\" name=\"question_array\" value=\"VIP..\"/>\n"
            "<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"));
  EXPECT_TRUE(contains(page,
                       "<p margin_top=\"10px\" margin_left=\"20px\"><input type=\"submit\" "
                       "value=\"On to evaluation\"/></p>\n"));
  // The green header marks the right answer.
  EXPECT_TRUE(contains(
      page, "</td></tr></table><p></p><table border=\"0\" cellpadding=\"20\" "
            "width=\"100%\" cellspacing=\"0\">\n<tr><th width=\"50%\" bgcolor=\"#40a033\""));
  // The form closes only after the results table, just before the page closes.
  EXPECT_TRUE(contains(page, "</td></tr></table></form></div></td></tr></table>" + kEpilogue));
  EXPECT_EQ(scoreBadge(page, "Remaining"), "0");

  // VIR1S is wrong for image 5, so both the header and the verdict turn red.
  page = quiz.page(answerUrl(":VIR1S:", "5", "VIP.."));
  EXPECT_TRUE(contains(page,
                       "<tr><th width=\"50%\" bgcolor=\"#a04033\" border_right=\"1px solid "
                       "#ffffff\"><font color=\"#ffffff\">Your answer</font></th>"));
  EXPECT_TRUE(
      contains(page, "<font size=\"+5\" color=\"#a04033\">Answer is not correct</font>"));
}

TEST_F(QuizPages, FullParseAnswers) {
  const struct {
    const char* fields;
    bool correct;
    const char* answered;
  } cases[] = {
      {"mood=I&tense=P&person=3&number=S", true,
       "Verb, indicative, present, third person, singular"},
      {"mood=M&tense=nothing&person=2&number=S", true,
       "Verb, imperative, second person, singular"},
      {"mood=I&tense=P&person=nothing&number=S", false, "Verb, indicative, present, singular"},
      {"mood=I&tense=P&person=3", false, "No answer for the feature 'number'."},
  };
  for (const auto& c : cases) {
    const std::string page = quiz.page(
        std::string("quiz://spanish/answer?quiz_kind=fullparse&question_image_number=3&"
                    "question_array=VIP..&") +
        c.fields);
    // find()==0 means the expected text starts with "No answer".
    if (std::string(c.answered).find("No answer") == 0) {
      EXPECT_TRUE(contains(page, "An exception occurred.<br/>" + std::string(c.answered)))
          << page;
      continue;
    }
    EXPECT_TRUE(contains(page, c.correct ? ">Answer is correct<" : ">Answer is not correct<"))
        << c.fields;
    EXPECT_TRUE(contains(page, std::string("<li>") + c.answered + "</li>")) << c.fields;
  }
}

TEST_F(QuizPages, CorrectAnswersPlayTheSoundOnce) {
  // The correct-answer sound must exist under the data root. A file holding only "RIFF" is enough
  // for the player in this fixture.
  const std::string art = GetDataRoot() + "art";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(art)));
  writeWholeFile(art + "/correct_answer.wav", "RIFF");
  quiz.page(answerUrl(":VIP3S:"));
  // A right answer plays the sound. A wrong answer and a choice that is never searched play
  // nothing, yet both still count as answers (4 in all).
  EXPECT_EQ(quiz.player().plays(), 1);
  quiz.page(answerUrl(":VIR1S:"));  /* wrong */
  quiz.page(answerUrl(":VIP3S:$")); /* never searched */
  EXPECT_EQ(quiz.player().plays(), 1);
  quiz.page(answerUrl(":VM-2S:"));
  EXPECT_EQ(quiz.player().plays(), 2);
  // The sound is loaded on the first right answer and reused after that.
  EXPECT_EQ(quiz.player().loadCalls(), 1);
  EXPECT_EQ(quiz.counters().GetAnswerCount(), 4);
}

TEST_F(QuizPages, AQuestionOfARunCountsOnce) {
  const std::string art = GetDataRoot() + "art";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(art)));
  writeWholeFile(art + "/correct_answer.wav", "RIFF");
  // Run 1: image 3 is answered three times, and only the first answer (wrong) enters the counters.
  quiz.counters().SetRun(1);
  /* The first answer counts.  Built again, or answered again, the page
   * records nothing and says so in a line that names the verdict that was
   * counted, shows the score badge of that verdict and passes on the
   * counted one; the verdict at the top, and the heading of "Your answer",
   * are this answer's own. */
  const std::string again =
      "<p>This answer was counted before; it is not counted again.</p>\n\n";
  const std::string other =
      "<p>This question was answered before, and that answer was counted as not correct; "
      "this answer is not counted.</p>\n\n";
  const std::string wrong =
      "<font size=\"+5\" color=\"#a04033\">Answer is not correct</font></b></p>\n\n";
  const std::string right =
      "<font size=\"+5\" color=\"#40a033\">Answer is correct</font></b></p>\n\n";
  const struct {
    const char* choice;
    std::string verdict;
    std::string note;  /* "" when the page counted */
    const char* yours; /* the colour of "Your answer" */
  } answers[] = {
      {":VIR1S:", wrong, "", "#a04033"},
      {":VIR1S:", wrong, again, "#a04033"},
      {":VIP3S:", right, other, "#40a033"},
  };
  for (const auto& a : answers) {
    const std::string page = quiz.page(answerUrl(a.choice));
    EXPECT_TRUE(contains(page, a.verdict + a.note + "<p margin_top=\"10px\"><img"))
        << a.choice << "\n"
        << page;
    EXPECT_EQ(occurrences(page, "not counted"), a.note.empty() ? 0u : 1u);
    EXPECT_TRUE(contains(page, std::string("<tr><th width=\"50%\" bgcolor=\"") + a.yours))
        << a.choice;
    EXPECT_TRUE(contains(page, MakeScoreBadgeHtml("Score", "-1", 3))) << a.choice;
    EXPECT_EQ(readForm(page).hidden.at("right_answers"), "4") << a.choice;
    EXPECT_EQ(readForm(page).hidden.at("no_of_answers"), "7") << a.choice;
    EXPECT_EQ(quiz.counters().GetAnswerCount(), 1) << a.choice;
    EXPECT_EQ(quiz.counters().GetCorrectCount(), 0) << a.choice;
    EXPECT_EQ(scoreBadge(page, "Score"), "-1") << a.choice;
  }
  EXPECT_EQ(quiz.player().plays(), 0);
  /* Another question of the run, and the same question in another run,
   * count. */
  quiz.page(answerUrl(":VIP3S:", "1"));
  // Image 1 is another question of run 1, so it counts as a second answer.
  EXPECT_EQ(quiz.counters().GetAnswerCount(), 2);
  // In a new run, image 3 counts again, right this time: 5 is passed on, the correct count becomes
  // 1, and the sound plays.
  quiz.counters().SetRun(2);
  const std::string page = quiz.page(answerUrl(":VIP3S:"));
  EXPECT_EQ(readForm(page).hidden.at("right_answers"), "5");
  EXPECT_FALSE(contains(page, "not counted"));
  EXPECT_EQ(quiz.counters().GetAnswerCount(), 3);
  EXPECT_EQ(quiz.counters().GetCorrectCount(), 1);
  EXPECT_EQ(quiz.player().plays(), 1);
  /* That one answered again, wrong: the line names the right answer that
   * counted, under this answer's own verdict. */
  const std::string wrong_again = quiz.page(answerUrl(":VIR1S:"));
  // A wrong repeat in run 2 is told that a right answer was counted, and it still passes on 5
  // without adding an answer.
  EXPECT_TRUE(contains(wrong_again,
                       wrong + "<p>This question was answered before, and that answer was "
                               "counted as correct; this answer is not counted.</p>"))
      << wrong_again;
  EXPECT_EQ(readForm(wrong_again).hidden.at("right_answers"), "5");
  EXPECT_EQ(quiz.counters().GetAnswerCount(), 3);
}

/* In a run the four badges show one state: a page of the run built again
 * shows the questions that remain now, as the tally shows the answers
 * given now.  Outside a run each page shows its own count. */
TEST_F(QuizPages, TheRemainingBadgeShowsTheRunAsItStands) {
  const struct {
    int32_t run;
    const char* list;
    const char* remaining;
  } pages[] = {
      {1, "2%205%20VIP..", "2"}, {1, "5%20VIP..", "1"},
      {1, "VIP..", "0"},         {1, "2%205%20VIP..", "0"}, /* the first answer page again */
      {0, "2%205%20VIP..", "2"},
  };
  for (const auto& p : pages) {
    quiz.counters().SetRun(p.run);
    const std::string page = quiz.page(answerUrl(":VIP3S:", "3", p.list));
    EXPECT_EQ(scoreBadge(page, "Remaining"), p.remaining) << p.list;
  }
}

TEST_F(QuizPages, Evaluation) {
  const struct {
    const char* right;
    const char* total;
    const char* percentage;
    const char* grade;
    bool trophy;
    const char* message;
  } cases[] = {
      {"7", "9", "77.78%", "C", false, "Practice makes perfect. Why not try again?"},
      {"24", "25", "96.00%", "A+", true, "Excellent!"},
      {"23", "25", "92.00%", "A", false, "Excellent!"},
      {"2", "3", "66.67%", "D", false, "Practice makes perfect. Why not try again?"},
      {"17", "20", "85.00%", "B", false, "Well done!"},
      {"0", "0", "0.00%", "F", false,
       "Practice makes perfect. Why not try again? You know you can do it!"},
      {"1", "3", "33.33%", "F", false,
       "Practice makes perfect. Why not try again? You know you can do it!"},
  };
  for (const auto& c : cases) {
    const std::string page = quiz.page(std::string("quiz://spanish/evaluate?right_answers=") +
                                       c.right + "&no_of_answers=" + c.total);
    EXPECT_TRUE(contains(page, std::string("<p>Percentage right: ") + c.percentage +
                                   "<br/>Right answers: " + c.right +
                                   "<br/>Total answers: " + c.total +
                                   "</p>\n\n</td><td valign=\"top\"><p "
                                   "align=\"center\"><font size=\"32\">" +
                                   c.grade + "</font></p><p align=\"center\">" +
                                   (c.trophy ? "<img src=\"imgfs:trophy.png\" alt=\"Trophy of "
                                               "victory\"/><br/>"
                                             : "") +
                                   c.message + "</p></td></tr>\n</table>\n"))
        << page;
    EXPECT_TRUE(contains(page, "<form method=\"GET\" action=\"quiz://spanish/choose\"><input "
                               "type=\"submit\" value=\"Choose another Spanish quiz\"/>\n"
                               "</form><p></p>" +
                                   kEpilogue));
    // The evaluation page always shows 0 remaining.
    EXPECT_EQ(scoreBadge(page, "Remaining"), "0");
  }
  // The language comes from the URL host and is matched case by case: "latin" is known, while
  // "Spanish" with a capital falls back to Unknown Language.
  EXPECT_TRUE(contains(quiz.page("quiz://latin/evaluate"), "Choose another Latin quiz"));
  EXPECT_TRUE(
      contains(quiz.page("quiz://Spanish/evaluate"), "Choose another Unknown Language quiz"));
}

}  // namespace
