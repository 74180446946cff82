/*
 * The question page (quiz_pages.h): the next question of a run.
 *
 * It asks the first image of "question_array" and passes the rest on, so
 * the answer page can tell from the list's length whether another question
 * follows.  The question limit of the start form takes effect here, on the
 * first question.  The pattern must be one the data could have written
 * (isQuizPattern): it comes in the URL and becomes a regular expression.
 * Even so, a list made by hand may pair an image with a pattern that
 * offers no right answer to it (no option of the multiple choice is right,
 * or the full parse is locked against every reading of the word): the
 * page then says "Sorry!" instead of asking what cannot be answered.
 */
#include <list>
#include <memory>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "quiz_choices.h"
#include "quiz_fragments.h"
#include "quiz_pages.h"
#include "quiz_score.h"
#include "tag_strings.h"
#include "veskhtml/reader/values.h"

const char kQuestionErrorText[] = "<h1>Sorry!</h1>\n<p>An error occurred.</p>\n";

namespace {

/* The page that says so, under the score table with `remaining`
 * questions. */
std::string MakeQuestionErrorPage(int32_t remaining) {
  return kPagePrologue + MakeScoreTableHtml(true, remaining) + kQuestionErrorText +
         kPageEpilogue;
}

const int32_t kMultipleChoices = 4;

/* Keeps the first `limit` questions (and the pattern, last) when the
 * start form asked for fewer than the list holds. */
void applyQuestionLimit(const std::string& limit, std::vector<std::string>& questions) {
  if (limit == "all" || !IsAllDigits(limit)) return;
  const int64_t count = string2longlong(limit);
  const int64_t available = static_cast<int64_t>(questions.size()) - 1;
  if (count < 0 || count >= available) return;
  const std::string pattern = questions.back();
  questions.resize(static_cast<size_t>(count));
  questions.push_back(pattern);
}

bool isTrue(const JSONValue& object, const char* member) {
  const JSONValue* value = object.getObjectValue(member);
  return value != nullptr && value->getString() == "true";
}

std::string text(const JSONValue& object, const char* member) {
  const JSONValue* value = object.getObjectValue(member);
  return value == nullptr ? std::string() : value->getString();
}

std::string option(const JSONValue& choice) {
  return "  <option value=\"" + EscapeHtml(text(choice, "value")) + "\" label=\"" +
         text(choice, "description") + "\"" +
         (isTrue(choice, "checked") ? " selected=\"true\"" : "") + "/>";
}

std::string hiddenField(const char* name, const std::string& value) {
  return std::string("  <input type=\"hidden\" name=\"") + name + "\" value=\"" + value +
         "\"/>";
}

std::string fullParseChoices(const JSONValue& features) {
  std::string html = "  <table border=\"0\" inline=\"true\" valign=\"top\">\n    <tr>\n";
  for (const std::unique_ptr<JSONValue>& feature : features.getList()) {
    html += "<td valign=\"top\">\n  <radiobox name=\"" + EscapeHtml(text(*feature, "name")) +
            "\"" + (isTrue(*feature, "disabled") ? " disabled=\"true\"" : "") + ">";
    html += "<option value=\"nothing\" label=\"" + text(*feature, "description") + "\"/>\n";
    const JSONValue* choices = feature->getObjectValue("choices");
    if (choices != nullptr) {
      for (const std::unique_ptr<JSONValue>& choice : choices->getList())
        html += option(*choice);
    }
    html += "  </radiobox>\n</td>\n";
  }
  return html;
}

std::string multipleChoices(const JSONValue& options) {
  std::string html = "  <table border=\"0\">\n    <tr>\n<td valign=\"top\">\n";
  html += "<radiobox name=\"choice\">\n";
  for (const std::unique_ptr<JSONValue>& choice : options.getList()) html += option(*choice);
  return html + "</radiobox>\n</td>\n";
}

}  // namespace

std::string MakeQuestionPage(const std::string& language, const QuizParams& params) {
  const int32_t right = getNumberParam(params, "right_answers");
  const int32_t total = getNumberParam(params, "no_of_answers");
  const std::string quiz_name = getMapValue(params, "quiz_name");
  const std::string quiz_kind = getMapValue(params, "quiz_kind");
  std::vector<std::string> questions;
  splitStringToVector(getMapValue(params, "question_array"), " ", questions);
  const std::string pattern = questions.back();
  applyQuestionLimit(getMapValue(params, "question_limit"), questions);

  /* A pattern outside the data's language is no quiz of ours. */
  if (questions.size() < 2 || !isQuizPattern(pattern)) return MakeQuestionErrorPage(0);
  const int32_t number = static_cast<int32_t>(string2longlong(questions.front()));
  questions.erase(questions.begin());
  const std::string image = EscapeHtml(language) + "/" + long2string(number);
  const bool full_parse = quiz_kind == "fullparse";
  const std::unique_ptr<JSONValue> choices =
      full_parse ? makeFullParseChoices(language, number, pattern)
                 : makeMultipleChoices(language, number, pattern, kMultipleChoices);
  const int32_t remaining = static_cast<int32_t>(questions.size() - 1);
  if (!choices) return MakeQuestionErrorPage(remaining);
  const bool answerable = full_parse ? canParseRight(language, number, pattern)
                                     : offersRightChoice(language, number, *choices);
  if (!answerable) return MakeQuestionErrorPage(remaining);

  std::string page = kPagePrologue + MakeScoreTableHtml(true, remaining);

  page +=
      "<table border=\"0\" width=\"100%\"><tr><td valign=\"top\"><div margin_left=\"20px\">";
  page += "<h1 margin_top=\"10px\"><font size=\"+8\" color=\"#24356a\">Question</font></h1>";
  page += "<p margin_top=\"10px\"><font size=\"+5\">What is this form?</font></p><br/>";
  page += "<p margin_top=\"10px\"><img src=\"imgfs:" + image + "\"/></p>";
  page += "<form method=\"GET\" action=\"quiz://" + EscapeHtml(language) + "/answer\">\n";
  const std::list<std::string> rest(questions.begin(), questions.end());
  page += hiddenField("right_answers", long2string(right));
  page += hiddenField("no_of_answers", long2string(total));
  page += hiddenField("question_image_number", long2string(number));
  page += hiddenField("quiz_name", EscapeHtml(quiz_name));
  page += hiddenField("quiz_kind", EscapeHtml(quiz_kind));
  page += hiddenField("question_array", EscapeHtml(joinList(" ", rest, 131072)));
  page += full_parse ? fullParseChoices(*choices) : multipleChoices(*choices);
  page +=
      "    </tr>\n  </table><p><input type=\"submit\" value=\"Check answer\"/>\n</p></form>";
  return page + "</div></td></tr></table>" + kPageEpilogue;
}
