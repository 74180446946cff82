/*
 * The choose and start pages (quiz_pages.h): from a language to a running
 * quiz.
 */
#include <cstdio>
#include <list>
#include <memory>

#include "monadex/foundation/string_func.h"
#include "quiz_catalogue.h"
#include "quiz_fragments.h"
#include "quiz_pages.h"

// The whole page MakeStartPage returns for an empty slug or for an anchor that is no quiz; it
// carries its own XML prologue and none of the shared heading.
const char kStartErrorPage[] =
    "<?xml version='1.0' encoding='utf-8' ?><html><body padding=\"10\" "
    "font-face=\"Open Sans\"><h1>Sorry!</h1><p>An error occurred.</p></body></html>";

namespace {

/* The heading both pages begin with. */
std::string chooseHeading(const std::string& language) {
  // The display name is written as UTF-8 bytes. The div opened here stays open until each page
  // closes it just before kPageEpilogue.
  return "<div margin_left=\"20px\"><h1><font size=\"+8\" color=\"#24356a\">Choose " +
         std::string(getLanguageDisplayName(language).utf8_str()) + " quiz</font></h1>\n";
}

/* One option of the "forms to quiz" radiobox: the exercise's questions as
 * its value, its title and number of questions as its label. */
std::string exerciseOption(const std::string& language, const JSONValue& exercise,
                           bool selected) {
  // makeQuestionList gives the image numbers followed by the pattern as the last element; the
  // question page reads the pattern from the back, and the count below leaves the pattern out.
  const std::vector<std::string> questions = makeQuestionList(
      language, getMemberText(exercise, "pattern"), getMemberText(exercise, "exercise"));
  char count[32];
  // For example, three image numbers plus the pattern make four elements and the label suffix "
  // (3)".
  std::snprintf(count, sizeof count, " (%ld)", static_cast<long>(questions.size() - 1));
  // joinList takes a std::list. The space-joined text is the "question_array" that the question
  // page splits on " " again, and both pages pass it the same length limit.
  const std::list<std::string> value(questions.begin(), questions.end());
  return "<option value=\"" + joinList(" ", value, 131072) + "\" label=\"" +
         ReplaceLemmaImages(language, getMemberText(exercise, "description")) + count + "\"" +
         (selected ? " selected=\"true\"" : "") + "/>";
}

// One entry of the question-limit select. The value is the bare number, which applyQuestionLimit
// on the question page reads.
std::string limitOption(const char* count) {
  return std::string("         <option value=\"") + count + "\" label=\"Up to " + count +
         "\"/>\n";
}

}  // namespace

// Lists one level of the exercise tree. The slug picks a group by its anchor, and an empty slug
// means the top level.
std::string MakeChoosePage(const std::string& language, const QuizParams& params) {
  const std::string slug = getMapValue(params, "slug");
  std::string page = kPagePrologue + chooseHeading(language);
  const JSONValue* categories = &getQuizCategories(language);
  // Null for an empty or unknown slug, so the heading then reads "Overview". With an empty slug
  // the list below still shows the whole top level, but with an unknown one both lookups give null
  // and the list is empty.
  const JSONValue* node = FindExerciseByAnchor(slug, categories);
  const std::string heading =
      node == nullptr
          ? "Overview"
          : ReplaceLemmaImages(language, getMemberText(*node, "accumulated_description"));
  page += "<h2><font size=\"+4\" color=\"#24356a\">" + heading + "</font></h2>\n";
  page += MakeExerciseListHtml(language, FindExerciseContentByAnchor(slug, categories));
  return page + "</div>" + kPageEpilogue;
}

// Builds the form that starts a run. All state the run needs goes into the GET parameters of the
// question page: the counters, the quiz name, the chosen exercise's question list, the kind and
// the limit.
std::string MakeStartPage(const std::string& language, const QuizParams& params) {
  const std::string slug = getMapValue(params, "slug");
  if (slug.empty()) return kStartErrorPage;
  std::string page = kPagePrologue + std::string("\n") + chooseHeading(language);
  const JSONValue* quiz = FindExerciseByAnchor(slug, &getQuizCategories(language));
  // Only a quiz can be started; a group's anchor gets the error page just as an unknown one does.
  if (quiz == nullptr || getMemberText(*quiz, "type") != "exercise_container") {
    return kStartErrorPage;
  }

  page += "<h2 margin_bottom=\"30px\">" +
          ReplaceLemmaImages(language, getMemberText(*quiz, "accumulated_description")) +
          "</h2>";
  page += "<form method=\"GET\" action=\"quiz://" + EscapeHtml(language) + "/question\">";
  // A run starts with both counters at zero. Each answer page carries them on, and the evaluate
  // page reads them.
  page += "     <input type=\"hidden\" name=\"right_answers\" value=\"0\"/>\n";
  page += "     <input type=\"hidden\" name=\"no_of_answers\" value=\"0\"/>\n";
  // MakeSafeName turns quotes, '<', '>' and similar bytes into "_", so the description can stand
  // inside the attribute as it is.
  page += "     <input type=\"hidden\" name=\"quiz_name\" value=\"" +
          MakeSafeName(getMemberText(*quiz, "description")) + "\"/>\n";

  page += "     <table width=\"780\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\n";
  page += "     <tr>\n     <td valign=\"top\">\n";
  page += "Choose forms to quiz:<br/>\n";
  page += "<radiobox name=\"question_array\">\n";
  // The first exercise is preselected, so the form sends a question list whenever the quiz has any
  // exercise.
  bool first = true;
  for (const std::unique_ptr<JSONValue>& exercise : getMemberList(*quiz, "content")) {
    page += exerciseOption(language, *exercise, first);
    first = false;
  }
  page += "</radiobox>";
  page += "     </td>\n\n     <td valign=\"top\" margin_left=\"40px\">\n";
  page += "     Choose quiz kind:<br/>\n";
  page += "     <radiobox name=\"quiz_kind\">\n";
  page += "        <option value=\"multiplechoice\" selected=\"true\" "
          "label=\"Multiple choice (single answer)\"/>\n";
  page += "        <option value=\"fullparse\" label=\"Full parsing\"/>\n";
  page +=
      "     </radiobox><br/><br/><hr width=\"80%\" size=\"1\" noshade=\"true\" /><br/><br/>\n";

  page += "     Maximum number of questions:<br/>\n";
  page += "     <select name=\"question_limit\" size=\"1\">\n\n";
  // "all" is the default. applyQuestionLimit ignores it, and any limit not smaller than the number
  // of questions, so a short exercise keeps all of its questions.
  page += "         <option value=\"all\" selected=\"true\" label=\"All\"/>\n";
  for (const char* count : {"10", "15", "20", "25", "30"}) page += limitOption(count);
  page += "\n";
  for (const char* count : {"40", "50", "75", "100", "150", "200", "300", "400", "500"}) {
    page += limitOption(count);
  }
  page += "     </select>\n";
  page += "     </td>\n     </tr>\n\n     </table>\n";
  page += "<p>     <input type=\"submit\" value=\"Start the quiz\"/></p>\n";
  page += "     </form>\n";
  return page + "</div>" + kPageEpilogue;
}
