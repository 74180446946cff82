/*
 * Score badges, the score table and grades (quiz_score.h).
 */
#include "quiz_score.h"

#include <charconv>

#include "answer_counters.h"
#include "monadex/foundation/string_func.h"

namespace {

struct BadgeColours {
  const char* background;
  const char* text;
};

// Indexed by the scheme numbers 0 to 3 of the header, each entry a background and a text colour;
// MakeScoreBadgeHtml clamps any other number to the last entry.
const BadgeColours kSchemes[] = {{"#40a033", "#ffffff"},
                                 {"#ffffa0", "#24356a"},
                                 {"#f07033", "#24356a"},
                                 {"#a04033", "#ffffff"}};

/* The colour of the share of correct answers. */
int32_t percentScheme(const MRDAnswerCounters& counters) {
  const double percent = counters.GetPercentCorrect();
  // A run with no answers counts as green, so an empty score is never shown red; otherwise 92
  // gives 0, 80 gives 1, 60 gives 2 and 40 gives 3.
  if (counters.GetAnswerCount() == 0 || percent >= 90) return 0;
  if (percent >= 75) return 1;
  if (percent >= 50) return 2;
  return 3;
}

std::string scoreCell(const std::string& label, const std::string& value, int32_t scheme) {
  return "<td valign=\"top\">" + MakeScoreBadgeHtml(label, value, scheme) + "</td>";
}

}  // namespace

std::string formatDecimal(double value, int decimals) {
  // The largest double has 309 digits before the point in fixed notation, so 400 bytes hold it
  // with its sign, point and a few decimals; to_chars ignores the locale, which keeps '.' as the
  // point, and 66.666 with one decimal gives "66.7".
  char text[400];
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, end.ptr);
}

std::string MakeScoreBadgeHtml(const std::string& label, const std::string& value,
                               int32_t scheme) {
  // A scheme outside 0 to 3, such as -1 or 7, draws the red badge instead of reading past the
  // table.
  const BadgeColours& colours = kSchemes[scheme >= 0 && scheme <= 3 ? scheme : 3];
  const std::string bg = colours.background;
  const std::string fg = colours.text;
  // A narrow coloured cell holding a non-breaking space, put at both ends of the text so the badge
  // has padding on each side.
  const std::string edge = "<td width=\"10\" bgcolor=\"" + bg +
                           "\" cellspacing=\"0\" cellpadding=\"0\"><font color=\"" + fg +
                           "\" size=\"-2\">&#160;</font></td>";
  return "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" align=\"center\"><tr>" +
         edge + "<td bgcolor=\"" + bg +
         "\" cellspacing=\"0\" cellpadding=\"0\"><font color=\"" + fg + "\" size=\"-2\">" +
         label + "</font>&#160;<font color=\"" + fg + "\" size=\"-2\">" + value +
         "</font></td>" + edge + "</tr></table>";
}

std::string MakeScoreTableHtml(bool scoreIsGood, int32_t remaining) {
  MRDAnswerCounters& counters = currentAnswerCounters();
  const int32_t answers = counters.GetAnswerCount();
  const int32_t correct = counters.GetCorrectCount();
  // Subtracted as unsigned so the difference wraps instead of overflowing a signed int; 10 answers
  // with 7 correct give 3.
  const int32_t incorrect =
      static_cast<int32_t>(static_cast<uint32_t>(answers) - static_cast<uint32_t>(correct));
  const std::string percentage = formatDecimal(counters.GetPercentCorrect(), 1) + "%&#160;(" +
                                 long2string(correct) + "&#160;of&#160;" +
                                 long2string(answers) + ")";
  return "<p margin_top=\"0\" padding_bottom=\"10px\" margin_bottom=\"10px\"align=\"right\">"
         "<table border=\"0\" cellspacing=\"5px\" cellpadding=\"10px\" inline=\"true\">"
         "<tr border_left=\"1px solid #24356a\" border_bottom=\"1px solid #24356a\" >" +
         scoreCell("Score", long2string(counters.GetScore()), scoreIsGood ? 0 : 3) +
         scoreCell("Correct", percentage, percentScheme(counters)) +
         scoreCell("Remaining", long2string(counters.RemainingInRun(remaining)), 0) +
         scoreCell("Incorrect", long2string(incorrect), 0) + "</tr></table></p>";
}

std::string GradeForPercentage(int32_t right, int32_t total, bool& trophy,
                               std::string& message) {
  static const char try_again[] = "Practice makes perfect. Why not try again?";
  // Multiplied in 64 bits so right times 100 cannot overflow, then truncated: 179 of 200 is 89, a
  // "B", not 90; 19 of 20 is 95, an "A" without the trophy, which needs 96.
  const int64_t percent = total == 0 ? 0 : static_cast<int64_t>(right) * 100 / total;
  trophy = percent >= 96;
  if (percent >= 90) {
    message = "Excellent!";
    return trophy ? "A+" : "A";
  }
  if (percent >= 80) {
    message = "Well done!";
    return "B";
  }
  // Every grade below "B" carries the try-again message, and only "F" gets the extra sentence, so
  // 2 of 3 (66) is a "D" without it.
  message = try_again;
  if (percent >= 70) return "C";
  if (percent >= 60) return "D";
  message += " You know you can do it!";
  return "F";
}
