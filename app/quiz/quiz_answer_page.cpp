/*
 * The answer page (quiz_pages.h): the verdict on one answer.
 *
 * The answer is a tag pattern: the chosen option's value, or for full
 * parsing the pattern built from the per-feature fields.  The question
 * shows only the word, so its correct answers are every reading of the
 * word as written (word_readings.h): the tags of the asked picture and of
 * every other picture of the same word, each with its own lemma.  The
 * answer is searched in each of those tag strings (":" tag ":"), where "^"
 * and "$" match nowhere; the first tag it matches makes it correct.  Only
 * an answer made of letters, digits, ':', '.' and '-' is searched at all:
 * any other text (an empty one, or one with an alternative that would
 * match anything) counts as wrong, plays no sound and gets no table of the
 * forms it would have fitted.  Where the readings belong to more than one
 * lemma, the page shows each lemma with its meaning, and each correct
 * answer with its lemma.
 *
 * The answer is recorded in the main window's counters before the page
 * is written, so its score table includes it; but each question of a run
 * counts once (answer_counters.h).  A question is named within its run by
 * its place in the run (the answers given before it), its image and the
 * questions still to come.  When the page is built again for a question
 * already counted (from the history, or answered again), it records
 * nothing, plays no sound, and says so in one line that names the verdict
 * that was counted; the score badge shows that verdict, and the page passes
 * on the run's count of right answers as that verdict left it, so the
 * evaluation agrees with the counters.  The verdict at the top is always
 * this answer's own: a learner who answers again learns whether the new
 * answer is right, and never reads "correct" above a wrong answer.
 *
 * The button that leads on stands beside the verdict, at the head of the
 * lemmas' column: only the score table, the heading and the verdict's
 * line lie above it, whatever the page holds below (the line of an answer
 * not counted, which wraps into four lines in its half column at scale 2,
 * two lemmas, long lists).  So it is in view when the page appears even
 * where the window, as large as the screen's work area, leaves the page
 * under 400 pixels at scale 2; the form is opened before the verdict's
 * table so that the button lies inside it.
 */
#include <list>
#include <vector>

#include "answer_counters.h"
#include "language_config.h"
#include "monadex/foundation/string_func.h"
#include "parts_of_speech.h"
#include "quiz_fragments.h"
#include "quiz_pages.h"
#include "quiz_score.h"
#include "tag_strings.h"
#include "word_readings.h"

namespace {

const char kCorrectColour[] = "#40a033";
const char kWrongColour[] = "#a04033";

/* The one line of a page that records nothing: the same answer again, or
 * another one, with the verdict that was counted. */
const char kCountedBeforeText[] = "This answer was counted before; it is not counted again.";
const char kCountedRightText[] =
    "This question was answered before, and that answer was counted as correct; "
    "this answer is not counted.";
const char kCountedWrongText[] =
    "This question was answered before, and that answer was counted as not correct; "
    "this answer is not counted.";

const char* notCountedText(const CountedAnswer& counted, const std::string& answer) {
  if (counted.answer == answer) return kCountedBeforeText;
  return counted.correct ? kCountedRightText : kCountedWrongText;
}

int32_t plusOne(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

std::string hiddenField(const char* name, const std::string& value) {
  return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + value +
         "\"/>\n";
}

/* The small picture of a word or lemma, standing on the baseline. */
std::string smallPicture(const std::string& language, const std::string& id) {
  return "<img src=\"imgfs:" + EscapeHtml(language) + "/" + id + "/small\" descent=\"" +
         GetWordImageDescent(language, id, false) + "\"/>";
}

/* "Lexical form:" with each lemma's picture and meaning. */
std::string lexicalForms(const std::string& language, const std::vector<std::string>& lemmas) {
  std::string html;
  for (const std::string& lemma : lemmas) {
    html += "<p margin_top=\"0\" margin_left=\"20px\">Lexical form: <img src=\"imgfs:" +
            EscapeHtml(language) + "/" + lemma + "\" descent=\"" +
            GetWordImageDescent(language, lemma, true) + "\"/>";
    const std::string gloss = getLemmaGloss(language, lemma);
    if (!gloss.empty()) html += "<br/>meaning '" + EscapeHtml(gloss) + "'";
    html += "</p>";
  }
  return html;
}

/* The table of the lemmas' forms that the wrong answer would have fitted;
 * nothing when there are none. */
std::string matchingForms(const std::string& language, const std::string& answer,
                          const std::vector<std::string>& lemmas) {
  std::vector<std::string> forms;
  for (const std::string& lemma : lemmas) {
    const std::vector<std::string> of_lemma =
        getLemmaFormsMatching(language, answer, static_cast<int32_t>(string2longlong(lemma)));
    forms.insert(forms.end(), of_lemma.begin(), of_lemma.end());
  }
  if (forms.empty()) return "";
  std::string html = forms.size() == 1
                         ? "<p>Your answer corresponds to the following form:</p>\n"
                         : "<p>Your answer corresponds to one of the following forms:</p>\n";
  html += "<table border=\"0\">\n";
  /* Form, words and lemma in one cell, so that they share a baseline. */
  for (const std::string& form : forms) {
    const std::string form_lemma =
        getImageLemma(language, static_cast<int32_t>(string2longlong(form)));
    html += "<tr><td>" + smallPicture(language, form) + " of the lemma " +
            smallPicture(language, form_lemma) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

/* Every reading of the word, each with its lemma where the word has more
 * than one; or, for a right answer that is the only reading, that nothing
 * else would have been right. */
std::string correctAnswers(const std::string& language,
                           const std::vector<WordReading>& readings, bool correct) {
  if (correct && readings.size() == 1) {
    return "<p>No other answers would have been correct as well.</p>";
  }
  const bool name_lemmas = lemmasOfReadings(readings).size() > 1;
  std::string html = "<p>All correct answers:</p>\n\n<ul>\n";
  for (const WordReading& reading : readings) {
    html += "  <li>" + describeTags(language, reading.tag);
    if (name_lemmas) html += " of the lemma " + smallPicture(language, reading.lemma);
    html += "</li>\n";
  }
  return html + "</ul>\n";
}

}  // namespace

std::string MakeAnswerPage(const std::string& language, const QuizParams& params) {
  int32_t right = getNumberParam(params, "right_answers");
  const int32_t total = plusOne(getNumberParam(params, "no_of_answers"));
  const std::string quiz_name = getMapValue(params, "quiz_name");
  const std::string quiz_kind = getMapValue(params, "quiz_kind");
  const std::string question_array = getMapValue(params, "question_array");
  std::vector<std::string> questions;
  splitStringToVector(question_array, " ", questions);
  const size_t remaining = questions.size() - 1;

  const int32_t number = getNumberParam(params, "question_image_number");
  const std::string number_text = long2string(number);
  const std::vector<WordReading> readings = getWordReadings(language, number_text);
  const std::vector<std::string> lemmas = lemmasOfReadings(readings);
  const std::string pos = getPosFromTags(language, getImageTags(language, number_text));
  const std::string answer = quiz_kind == "fullparse"
                                 ? makeAnswerPattern(language, params, pos)
                                 : getMapValue(params, "choice");
  const std::string answer_text =
      answer == "nothing" ? answer : describeTags(language, answer);

  MRDAnswerCounters& counters = currentAnswerCounters();
  const bool correct = isRightAnswer(answer, readings);
  const std::string question = long2string(getNumberParam(params, "no_of_answers")) + " " +
                               number_text + " " + question_array;
  CountedAnswer counted;
  const bool counted_now =
      counters.RecordAnswerOnce(question, CountedAnswer{answer, correct}, counted);
  if (counted_now && correct) counters.PlaySound("correct_answer");
  if (counted.correct) right = plusOne(right);

  const std::string lang = EscapeHtml(language);
  std::string page =
      kPagePrologue + MakeScoreTableHtml(counted.correct, static_cast<int32_t>(remaining));
  page +=
      "<table border=\"0\" width=\"100%\"><tr><td valign=\"top\"><div margin_left=\"20px\">";
  page += "<h1 margin_top=\"10px\"><font size=\"+8\" color=\"#24356a\">Answer</font></h1>\n\n";
  page += "<form method=\"GET\" action=\"quiz://" + lang +
          (remaining != 0 ? "/question\">" : "/evaluate\">");
  page += hiddenField("right_answers", long2string(right));
  page += hiddenField("no_of_answers", long2string(total));
  page += hiddenField("question_image_number", number_text);
  page += hiddenField("quiz_name", EscapeHtml(quiz_name));
  page += hiddenField("quiz_kind", EscapeHtml(quiz_kind));
  page += hiddenField("question_array", EscapeHtml(question_array));
  page += "<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr>";
  /* The verdict's column keeps off the rule between the columns by the
   * margin the lemmas' column keeps on the rule's other side, whatever
   * its lines are and wherever they wrap. */
  page += "<td width=\"50%\" align=\"left\" valign=\"top\" padding_right=\"20px\" "
          "border_right=\"1px solid #24356a\">";
  page += std::string("<p margin_top=\"10px\"><b><font size=\"+5\" color=\"") +
          (correct ? kCorrectColour : kWrongColour) + "\">" +
          (correct ? "Answer is correct" : "Answer is not correct") + "</font></b></p>\n\n";
  if (!counted_now) page += std::string("<p>") + notCountedText(counted, answer) + "</p>\n\n";
  page += "<p margin_top=\"10px\"><img src=\"imgfs:" + lang + "/" + number_text + "\"/></p>";
  page += "</td><td width=\"50%\" align=\"right\" valign=\"top\">";
  page += std::string(
              "<p margin_top=\"10px\" margin_left=\"20px\"><input type=\"submit\" value=\"") +
          (remaining != 0 ? "Next question" : "On to evaluation") + "\"/></p>\n";
  page += lexicalForms(language, lemmas) + "</td></tr></table>";

  page += "<p></p><table border=\"0\" cellpadding=\"20\" width=\"100%\" cellspacing=\"0\">\n";
  page +=
      std::string("<tr><th width=\"50%\" bgcolor=\"") +
      (correct ? kCorrectColour : kWrongColour) +
      "\" border_right=\"1px solid #ffffff\"><font color=\"#ffffff\">Your answer</font></th>"
      "<th bgcolor=\"#40a033\"><font color=\"#ffffff\">Correct answers</font></th></tr>";
  page +=
      "<tr><td valign=\"top\" border_right=\"1px solid #24356a\" border_bottom=\"1px solid "
      "#24356a\"><p>You answered:</p>\n\n<ul>\n  <li>" +
      answer_text + "</li>\n</ul>\n\n";
  if (!correct && isTagLayout(answer)) page += matchingForms(language, answer, lemmas);
  page += "</td><td valign=\"top\" border_bottom=\"1px solid #24356a\">";
  page += correctAnswers(language, readings, correct);
  page += "</td></tr></table>";
  return page + "</form></div></td></tr></table>" + kPageEpilogue;
}
