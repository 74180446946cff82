/*
 * The evaluation page (quiz_pages.h): the grade of a finished run.
 *
 * It reads the run's counts from its parameters and records nothing; its
 * score table shows the main window's counters for the whole program run.
 * A run without answers (never sent by the answer page) shows 0.00%.
 */
#include "monadex/foundation/string_func.h"
#include "quiz_catalogue.h"
#include "quiz_fragments.h"
#include "quiz_pages.h"
#include "quiz_score.h"

namespace {

/* right in percent of total with two decimals, computed in double and
 * kept as a float. */
std::string percentage(int32_t right, int32_t total) {
  if (total == 0) return "0.00%";
  const float percent = static_cast<float>(right * 100.0 / total);
  return formatDecimal(percent, 2) + "%";
}

}  // namespace

std::string MakeEvaluatePage(const std::string& language, const QuizParams& params) {
  const int32_t right = getNumberParam(params, "right_answers");
  const int32_t total = getNumberParam(params, "no_of_answers");
  bool trophy = false;
  std::string message;
  const std::string grade = GradeForPercentage(right, total, trophy, message);

  std::string page = kPagePrologue + MakeScoreTableHtml(true, 0);
  page += "<table border=\"0\" width=\"100%\"><tr><td valign=\"top\">"
          "<div margin_right=\"20px\" margin_left=\"20px\">";
  page += "<h1><font size=\"+8\" color=\"#24356a\">Evaluation</font></h1>\n\n";
  page += "<table border=\"0\" cellspacing=\"0\" cellpadding=\"10\">\n";
  page +=
      "<tr><th width=\"50%\" bgcolor=\"#24356a\" border_right=\"1px solid #cacaca\">"
      "<font color=\"#ffffff\">Your score on this quiz</font></th>"
      "<th bgcolor=\"#40a033\"><font color=\"#ffffff\">Your grade for this quiz</font></th>"
      "</tr>";
  page += "<tr><td valign=\"top\" border_right=\"1px solid #cacaca\"><p>Percentage right: " +
          percentage(right, total) + "<br/>Right answers: " + long2string(right) +
          "<br/>Total answers: " + long2string(total) + "</p>\n\n";
  page += "</td><td valign=\"top\"><p align=\"center\"><font size=\"32\">" + grade +
          "</font></p><p align=\"center\">";
  if (trophy) page += "<img src=\"imgfs:trophy.png\" alt=\"Trophy of victory\"/><br/>";
  page += message + "</p></td></tr>\n</table>\n</div></td></tr></table>";
  page += "<form method=\"GET\" action=\"quiz://" + EscapeHtml(language) + "/choose\">";
  page += "<input type=\"submit\" value=\"Choose another " +
          std::string(getLanguageDisplayName(language).utf8_str()) + " quiz\"/>\n";
  page += "</form><p></p>";
  return page + kPageEpilogue;
}
