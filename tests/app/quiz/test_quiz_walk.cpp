/*
 * Whole quizzes walked as page texts over the bundled Spanish data: from
 * the choose pages to a quiz's start page, then question and answer pages
 * to the evaluation, each next URL built from the page's form as the form
 * routing will.  At every step the counters, the remaining questions, the
 * verdict, the correct answers, the lemma with its gloss and at the end
 * the grade are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "language_config.h"
#include "monadex/foundation/string_func.h"
#include "parts_of_speech.h"
#include "quiz_fragments.h"
#include "quiz_score.h"
#include "support_quiz.h"
#include "tag_regex.h"
#include "tag_strings.h"
#include "veskhtml/window/forms.h"

namespace {

// One quiz walk: which start page to open, which exercise and settings to submit, how to answer
// each question, and the evaluation expected at the end.
struct Plan {
  const char* slug;
  const char* exercise; /* the label of the forms to quiz, without the count */
  const char* kind;
  const char* limit;
  const char* answers;    /* r: right, w: wrong, one per question */
  const char* percentage; /* of the evaluation */
  const char* grade;
  bool trophy;
};

/* A value with "?", "=" and "&" that the walk puts into quiz_name once. */
const char kOddName[] = "x?y=z&w";

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> pieces;
  splitStringToVector(text, " ", pieces);
  return pieces;
}

// Joins the pieces from index `from` onward with single spaces, the way question_array carries
// them.
std::string joined(const std::vector<std::string>& pieces, size_t from) {
  std::string text;
  for (size_t i = from; i < pieces.size(); ++i) text += (text.empty() ? "" : " ") + pieces[i];
  return text;
}

bool contains(const std::string& page, const std::string& fragment) {
  return page.find(fragment) != std::string::npos;
}

// Gathers every link's href with HTML entities undone; `at` throws if an "a" tag has no href.
std::vector<std::string> links(const std::string& page) {
  std::vector<std::string> hrefs;
  for (const MarkupTag& tag : scanMarkup(page)) {
    if (tag.name == "a") hrefs.push_back(unescapeHtml(tag.attributes.at("href")));
  }
  return hrefs;
}

class QuizWalk : public ::testing::Test {
protected:
  // A fixed seed, so any use of std::rand during a walk repeats from run to run.
  QuizWalk() : quiz(bundledDocument()) { std::srand(2024); }

  /* The start page's URL, found by following choose links from the top. */
  std::string findStartPage(const std::string& slug) {
    // A breadth-first search from the top choose page. The `seen` set stops cycles between pages.
    // The first link that equals the slug's start URL is returned; if none is found, the search
    // records a failure and returns an empty URL.
    std::deque<std::string> pending = {"quiz://spanish/choose"};
    std::set<std::string> seen;
    while (!pending.empty()) {
      const std::string url = pending.front();
      pending.pop_front();
      if (!seen.insert(url).second) continue;
      const std::string page = quiz.page(url);
      EXPECT_TRUE(
          contains(page, "<h1><font size=\"+8\" color=\"#24356a\">Choose Spanish quiz"));
      if (url == "quiz://spanish/choose") {
        EXPECT_TRUE(
            contains(page, "<h2><font size=\"+4\" color=\"#24356a\">Overview</font></h2>"));
      }
      for (const std::string& link : links(page)) {
        if (link == "quiz://spanish/start?slug=" + std::string(slug)) return link;
        if (link.find("quiz://spanish/choose?slug=") == 0) pending.push_back(link);
      }
    }
    ADD_FAILURE() << "no start page for " << slug;
    return "";
  }

  /* The page's native controls (radio boxes, lists, buttons and text
   * fields) and the choices in them stay far inside the widget's budget
   * for a page, so none is ever left out. */
  static void expectFarInsideTheFormBudget(const std::string& page) {
    // Each radiobox, select, submit button and text field counts as one panel. Options are counted
    // only between an open radiobox or select and its closing tag, so a self-closing one opens
    // nothing. Both counts must stay within a fifth of their budgets; for example, 4 panels need
    // kMaxFormPanels of at least 20.
    int panels = 0, choices = 0;
    bool in_choices = false;
    for (const MarkupTag& tag : scanMarkup(page)) {
      const std::string& name = tag.name;
      if (name == "radiobox" || name == "select") {
        ++panels;
        in_choices = !tag.selfClosing;
      } else if (name == "/radiobox" || name == "/select") {
        in_choices = false;
      } else if (name == "option" && in_choices) {
        ++choices;
      } else if (name == "input" && tag.attributes.count("type") &&
                 (tag.attributes.at("type") == "submit" ||
                  tag.attributes.at("type") == "text")) {
        ++panels;
      }
    }
    EXPECT_LE(panels * 5, kMaxFormPanels) << page;
    EXPECT_LE(choices * 5, kMaxShownOptions) << page;
  }

  // The expected tally comes from the fixture's own `answers` and `correct`. These are never reset
  // between walks, so a second walk in the same test sees the totals of both. For example, 4 right
  // and 1 wrong give a Score of 11 and "80.0% (4 of 5)".
  void expectTally(const std::string& page) {
    EXPECT_EQ(quiz.counters().GetAnswerCount(), answers);
    EXPECT_EQ(quiz.counters().GetCorrectCount(), correct);
    const int32_t wrong = answers - correct;
    EXPECT_EQ(scoreBadge(page, "Score"), std::to_string(3 * correct - wrong));
    const double percent = answers == 0 ? 0.0 : correct * 100.0 / answers;
    EXPECT_EQ(scoreBadge(page, "Correct"), formatDecimal(percent, 1) + "%&#160;(" +
                                               std::to_string(correct) + "&#160;of&#160;" +
                                               std::to_string(answers) + ")");
    EXPECT_EQ(scoreBadge(page, "Incorrect"), std::to_string(wrong));
  }

  /* The field values that answer the question on the page, right or
   * (when the options allow it) wrong; sets `right` to what was chosen. */
  std::map<std::string, std::string> answerFields(const PageForm& form, const std::string& id,
                                                  const std::string& pattern, bool& right);

  void walk(const Plan& plan);

  QuizFixture quiz;
  int32_t answers = 0;
  int32_t correct = 0;
};

/* A reading of the word: its tag and lemma. */
typedef std::pair<std::string, std::string> Reading;

/* Every reading of the picture's word: the picture's own tags, then those
 * of every other picture of the same word; a question shows only the
 * word. */
std::vector<Reading> readingsOf(const std::string& id) {
  // Pictures count as the same word when their image text is equal. The question's own picture
  // comes first, so its readings lead the list. `stol` throws if an id is not numeric.
  std::vector<std::string> pictures = {id};
  for (const std::string& other : getImageIds("spanish")) {
    if (other != id && getImageText("spanish", other) == getImageText("spanish", id))
      pictures.push_back(other);
  }
  std::vector<Reading> readings;
  for (const std::string& picture : pictures) {
    const std::string lemma =
        getImageLemma("spanish", static_cast<int32_t>(std::stol(picture)));
    for (const std::string& tag : getImageTagList("spanish", picture))
      readings.emplace_back(tag, lemma);
  }
  return readings;
}

/* The image's first tag that a whole alternative of the pattern matches. */
std::string askedTag(const std::string& id, const std::string& pattern) {
  // Tags carry one delimiter character at each end, which the substr strips. Each alternative is
  // anchored on its own, so one alternative must match the whole bare tag. The first matching tag
  // in the image's order wins.
  for (const std::string& tag : getImageTagList("spanish", id)) {
    const std::string bare = tag.substr(1, tag.size() - 2);
    for (const std::string& alternative : splitAlternatives(pattern)) {
      if (TagRegex("^" + alternative + "$").matchesIn(bare)) return tag;
    }
  }
  ADD_FAILURE() << "image " << id << " has no tag of " << pattern;
  return "";
}

std::map<std::string, std::string> QuizWalk::answerFields(const PageForm& form,
                                                          const std::string& id,
                                                          const std::string& pattern,
                                                          bool& right) {
  std::map<std::string, std::string> fields = presetFields(form);
  std::set<std::string> correct_tags;
  for (const Reading& reading : readingsOf(id)) correct_tags.insert(reading.first);
  // Multiple choice takes the last option whose correctness matches the wanted one; correctness
  // means the option's value is a tag of any reading of the word.
  if (const FormChoice* choice = form.choice("choice")) {
    EXPECT_LE(choice->options.size(), 4u);
    const FormOption* pick = nullptr;
    for (const FormOption& option : choice->options) {
      if ((correct_tags.count(option.value) != 0) == right) pick = &option;
    }
    if (pick == nullptr) { /* every option is correct: answer right */
      right = true;
      pick = &choice->options.front();
    }
    fields["choice"] = pick->value;
    return fields;
  }
  /* Full parsing: the asked tag's code for every feature; a wrong answer
   * leaves the first open feature at "nothing". */
  const std::string tag = askedTag(id, pattern);
  const std::string pos = getPosFromTags("spanish", tag);
  // Skips the leading delimiter and the part-of-speech code. If pos is "V", the first feature
  // starts at index 2, and each feature then takes its width.
  size_t offset = 1 + pos.size();
  bool spoiled = false;
  for (const std::string& feature : getTagStructureList("spanish", "tag_sequence", pos)) {
    const size_t width = getFeatureWidth("spanish", feature);
    const std::string code = tag.substr(offset, width);
    offset += width;
    const FormChoice* choice = form.choice(feature);
    EXPECT_NE(choice, nullptr) << feature;
    if (choice == nullptr) continue;
    // A disabled feature is fixed by the pattern, so its preset field must already hold the tag's
    // code.
    if (choice->disabled) {
      EXPECT_EQ(fields[feature], code) << feature; /* the pattern fixes it */
      continue;
    }
    // An all-dash code means the feature is absent, which the form calls "nothing".
    fields[feature] = code == std::string(width, '-') ? "nothing" : code;
    if (!right && !spoiled && code != std::string(width, '-')) {
      fields[feature] = "nothing";
      spoiled = true;
    }
  }
  // A tag with no open, non-dash feature cannot be answered wrongly, so that question counts as
  // right whatever the plan says.
  if (!right && !spoiled) right = true;
  return fields;
}

// The walk runs in this order: find the start page, submit the exercise with the plan's settings,
// then for each question check the question page, answer it and check the answer page, and finally
// check the evaluation.
void QuizWalk::walk(const Plan& plan) {
  const std::string start_url = findStartPage(plan.slug);
  const std::string start = quiz.page(start_url);
  expectFarInsideTheFormBudget(start);
  PageForm form = readForm(start);
  EXPECT_EQ(form.action, "quiz://spanish/question");
  EXPECT_EQ(form.hidden["right_answers"], "0");
  EXPECT_EQ(form.hidden["no_of_answers"], "0");
  // The quiz name on the start page must already be in its safe form.
  EXPECT_EQ(form.hidden["quiz_name"], MakeSafeName(form.hidden["quiz_name"]));
  const FormChoice* exercises = form.choice("question_array");
  ASSERT_NE(exercises, nullptr);
  const FormOption* exercise = nullptr;
  // Takes the last option whose label starts with the exercise name followed by " (".
  for (const FormOption& option : exercises->options) {
    if (option.label.find(std::string(plan.exercise) + " (") == 0) exercise = &option;
  }
  ASSERT_NE(exercise, nullptr) << plan.exercise;
  // The option's value lists the image ids and then the pattern; "1 7 VIP.." gives questions 1 and
  // 7 with pattern "VIP..".
  std::vector<std::string> questions = split(exercise->value);
  const std::string pattern = questions.back();
  questions.pop_back();
  EXPECT_EQ(exercise->label,
            std::string(plan.exercise) + " (" + std::to_string(questions.size()) + ")");
  EXPECT_FALSE(questions.empty());

  std::map<std::string, std::string> fields = presetFields(form);
  fields["question_array"] = exercise->value;
  fields["quiz_kind"] = plan.kind;
  fields["question_limit"] = plan.limit;
  // The plan asks one question per answer letter; with a numeric limit, that number must equal the
  // limit.
  const size_t count = std::string(plan.answers).size();
  ASSERT_LE(count, questions.size());
  if (std::string(plan.limit) != "all") {
    ASSERT_EQ(count, std::stoul(plan.limit));
  }
  std::string url = submitUrl(form.action, fields);

  // `right` and `total` count this quiz only, while the fixture's `answers` and `correct` carry
  // across walks.
  int32_t right = 0;
  int32_t total = 0;
  std::string quiz_name = form.hidden["quiz_name"];
  for (size_t q = 0; q < count; ++q) {
    const std::string& id = questions[q];
    const size_t remaining = count - q - 1;
    // The forms must carry only the unasked ids up to `count`, then the pattern. With a limit of
    // 3, the first question expects the next two ids and the pattern, and any ids beyond the limit
    // are gone.
    std::vector<std::string> rest(questions.begin() + q + 1, questions.begin() + count);
    rest.push_back(pattern);

    /* The question. */
    const std::string question = quiz.page(url);
    expectTally(question);
    expectFarInsideTheFormBudget(question);
    // Remaining already excludes the question on the page: the first of five questions shows 4.
    EXPECT_EQ(scoreBadge(question, "Remaining"), std::to_string(remaining));
    EXPECT_TRUE(contains(question,
                         "<p margin_top=\"10px\"><img src=\"imgfs:spanish/" + id + "\"/></p>"))
        << question;
    form = readForm(question);
    EXPECT_EQ(form.action, "quiz://spanish/answer");
    EXPECT_EQ(form.hidden["question_image_number"], id);
    EXPECT_EQ(form.hidden["right_answers"], std::to_string(right));
    EXPECT_EQ(form.hidden["no_of_answers"], std::to_string(total));
    EXPECT_EQ(form.hidden["quiz_name"], quiz_name);
    EXPECT_EQ(form.hidden["quiz_kind"], plan.kind);
    EXPECT_EQ(form.hidden["question_array"], joined(rest, 0));

    /* The answer. */
    bool is_right = plan.answers[q] == 'r';
    // answerFields may turn a planned wrong answer into a right one, so the tally below follows
    // `is_right` as it returns.
    fields = answerFields(form, id, pattern, is_right);
    const std::string answer = quiz.page(submitUrl(form.action, fields));
    expectFarInsideTheFormBudget(answer);
    ++answers;
    ++total;
    if (is_right) {
      ++correct;
      ++right;
    }
    expectTally(answer);
    EXPECT_EQ(scoreBadge(answer, "Remaining"), std::to_string(remaining));
    EXPECT_TRUE(contains(answer, is_right ? ">Answer is correct<" : ">Answer is not correct<"))
        << id;
    const std::vector<Reading> readings = readingsOf(id);
    std::vector<std::string> lemmas;
    for (const Reading& reading : readings) {
      if (std::find(lemmas.begin(), lemmas.end(), reading.second) == lemmas.end())
        lemmas.push_back(reading.second);
    }
    // Only a right answer with a single reading gets the "no other answers" line. Any other answer
    // lists every reading, and a lemma image follows each reading only when the readings span more
    // than one lemma.
    if (is_right && readings.size() == 1) {
      EXPECT_TRUE(
          contains(answer, "<p>No other answers would have been correct as well.</p>"));
    } else {
      std::string all = "<p>All correct answers:</p>\n\n<ul>\n";
      for (const Reading& reading : readings) {
        all += "  <li>" + describeTags("spanish", reading.first);
        if (lemmas.size() > 1) {
          all += " of the lemma <img src=\"imgfs:spanish/" + reading.second + "/small\"";
          all +=
              " descent=\"" + GetWordImageDescent("spanish", reading.second, false) + "\"/>";
        }
        all += "</li>\n";
      }
      EXPECT_TRUE(contains(answer, all + "</ul>\n")) << answer;
    }
    // One "Lexical form" paragraph per distinct lemma, with the gloss added only when it is not
    // empty.
    EXPECT_EQ(occurrences(answer, "Lexical form: "), lemmas.size()) << answer;
    for (const std::string& lemma : lemmas) {
      const std::string gloss = getLemmaGloss("spanish", lemma);
      EXPECT_TRUE(contains(
          answer, "Lexical form: <img src=\"imgfs:spanish/" + lemma + "\" descent=\"23\"/>" +
                      (gloss.empty() ? "" : "<br/>meaning '" + EscapeHtml(gloss) + "'") +
                      "</p>"))
          << answer;
    }

    form = readForm(answer);
    // After the last question, the form leads to the evaluation instead of the next question.
    EXPECT_EQ(form.action,
              remaining != 0 ? "quiz://spanish/question" : "quiz://spanish/evaluate");
    EXPECT_EQ(form.hidden["right_answers"], std::to_string(right));
    EXPECT_EQ(form.hidden["no_of_answers"], std::to_string(total));
    EXPECT_EQ(form.hidden["question_array"], joined(rest, 0));
    EXPECT_TRUE(contains(
        answer, remaining != 0 ? "value=\"Next question\"" : "value=\"On to evaluation\""));
    fields = presetFields(form);
    // After the first answer, the quiz name becomes a value containing "?", "=" and "&". The later
    // question pages must carry it back unchanged, which the check of quiz_name on each question
    // page confirms.
    if (q == 0) {
      quiz_name = kOddName;
      fields["quiz_name"] = quiz_name;
    }
    url = submitUrl(form.action, fields);
  }

  /* The evaluation. */
  const std::string evaluation = quiz.page(url);
  expectTally(evaluation);
  expectFarInsideTheFormBudget(evaluation);
  EXPECT_EQ(scoreBadge(evaluation, "Remaining"), "0");
  // The evaluation prints the percentage with two decimals: "rwrrr" gives 4 of 5, which is 80.00%
  // and a B.
  EXPECT_TRUE(contains(evaluation, std::string("<p>Percentage right: ") + plan.percentage +
                                       "<br/>Right answers: " + std::to_string(right) +
                                       "<br/>Total answers: " + std::to_string(total) +
                                       "</p>"))
      << evaluation;
  EXPECT_TRUE(
      contains(evaluation, std::string("<font size=\"32\">") + plan.grade + "</font>"));
  // The trophy image appears only for a grade that earns one.
  EXPECT_EQ(contains(evaluation, "<img src=\"imgfs:trophy.png\""), plan.trophy);
  EXPECT_TRUE(contains(evaluation, "action=\"quiz://spanish/choose\""));
}

TEST_F(QuizWalk, MultipleChoice) {
  walk({"subject_pronouns", "Singular", "multiplechoice", "all", "rwrrr", "80.00%", "B",
        false});
}

/* Every choose and start page of the catalogue. */
TEST_F(QuizWalk, EveryStartPageFarInsideTheFormBudget) {
  // Start pages are visited as well, so their budgets are checked too. Links out of them are
  // followed only to choose or start pages.
  std::deque<std::string> pending = {"quiz://spanish/choose"};
  std::set<std::string> seen;
  int starts = 0;
  while (!pending.empty()) {
    const std::string url = pending.front();
    pending.pop_front();
    if (!seen.insert(url).second) continue;
    const std::string page = quiz.page(url);
    expectFarInsideTheFormBudget(page);
    starts += url.find("quiz://spanish/start?") == 0;
    for (const std::string& link : links(page)) {
      if (link.find("quiz://spanish/choose?slug=") == 0 ||
          link.find("quiz://spanish/start?slug=") == 0)
        pending.push_back(link);
    }
  }
  EXPECT_GT(starts, 10);
}

TEST_F(QuizWalk, FullParseWithAQuestionLimit) {
  // Two right answers of three give 66.67%, which grades D.
  walk({"verb_ser", "Present indicative", "fullparse", "3", "rwr", "66.67%", "D", false});
}

// Both walks share one fixture. The second walk's tallies therefore include the first walk's 5 of
// 5: after its first question it shows 5 of 6. Its evaluation counts only its own answers, 8 of
// 10.
TEST_F(QuizWalk, TwoQuizzesOneTally) {
  walk({"verb_ser", "Imperfect indicative", "multiplechoice", "all", "rrrrr", "100.00%", "A+",
        true});
  walk({"present_indicative", "All verbs", "fullparse", "10", "wwrrrrrrrr", "80.00%", "B",
        false});
}

}  // namespace
