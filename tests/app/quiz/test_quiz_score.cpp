/*
 * The score on the quiz pages: badges, the score table over the answer
 * counters with its colour thresholds, and grades.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "quiz_score.h"
#include "support_quiz.h"

namespace {

// The badge is three cells that all take the background chosen by the scheme, here scheme 1 giving
// "#ffffa0". The outer cells are 10 wide and hold only a non-breaking space. The middle cell holds
// the label and the value in separate font tags joined by a non-breaking space.
TEST(QuizScore, Badge) {
  EXPECT_EQ(
      MakeScoreBadgeHtml("Correct", "75.0%", 1),
      "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" align=\"center\"><tr>"
      "<td width=\"10\" bgcolor=\"#ffffa0\" cellspacing=\"0\" cellpadding=\"0\"><font "
      "color=\"#24356a\" size=\"-2\">&#160;</font></td>"
      "<td bgcolor=\"#ffffa0\" cellspacing=\"0\" cellpadding=\"0\"><font color=\"#24356a\" "
      "size=\"-2\">Correct</font>&#160;<font color=\"#24356a\" "
      "size=\"-2\">75.0%</font></td>"
      "<td width=\"10\" bgcolor=\"#ffffa0\" cellspacing=\"0\" cellpadding=\"0\"><font "
      "color=\"#24356a\" size=\"-2\">&#160;</font></td></tr></table>");
}

// Before any answer, every count in the table is zero and the remaining count is the one passed
// in. The correct share prints as "0.0% (0 of 0)", so a total of zero causes no division. The
// Score badge alone takes scheme 3 here.
TEST(QuizScore, TableBeforeAnyAnswer) {
  const QuizFixture quiz("{}");
  EXPECT_EQ(
      MakeScoreTableHtml(false, 12),
      "<p margin_top=\"0\" padding_bottom=\"10px\" margin_bottom=\"10px\"align=\"right\">"
      "<table border=\"0\" cellspacing=\"5px\" cellpadding=\"10px\" inline=\"true\">"
      "<tr border_left=\"1px solid #24356a\" border_bottom=\"1px solid #24356a\" >"
      "<td valign=\"top\">" +
          MakeScoreBadgeHtml("Score", "0", 3) +
          "</td>"
          "<td valign=\"top\">" +
          MakeScoreBadgeHtml("Correct", "0.0%&#160;(0&#160;of&#160;0)", 0) +
          "</td><td valign=\"top\">" + MakeScoreBadgeHtml("Remaining", "12", 0) +
          "</td>"
          "<td valign=\"top\">" +
          MakeScoreBadgeHtml("Incorrect", "0", 0) +
          "</td>"
          "</tr></table></p>");
}

// The cases bound the colour schemes of the Correct badge: 90% and 100% give 0, 85% and 75% give
// 1, 70%, 66.7% and 50% give 2, and 33.3% and 0% give 3. Shares print with one decimal, so 2 of 3
// shows as 66.7%.
TEST(QuizScore, CorrectBadgeThresholds) {
  const struct {
    int answers;
    int correct;
    const char* value;
    int32_t scheme;
  } cases[] = {
      {10, 9, "90.0%&#160;(9&#160;of&#160;10)", 0},
      {20, 17, "85.0%&#160;(17&#160;of&#160;20)", 1},
      {4, 3, "75.0%&#160;(3&#160;of&#160;4)", 1},
      {10, 7, "70.0%&#160;(7&#160;of&#160;10)", 2},
      {2, 1, "50.0%&#160;(1&#160;of&#160;2)", 2},
      {3, 1, "33.3%&#160;(1&#160;of&#160;3)", 3},
      {3, 2, "66.7%&#160;(2&#160;of&#160;3)", 2},
      {1, 0, "0.0%&#160;(0&#160;of&#160;1)", 3},
      {3, 3, "100.0%&#160;(3&#160;of&#160;3)", 0},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each case, so the counters start at zero.
    QuizFixture quiz("{}");
    // The first `correct` answers are recorded right and the rest wrong; {20, 17} gives 17 right
    // and 3 wrong.
    for (int i = 0; i < c.answers; ++i) quiz.counters().RecordAnswer(i < c.correct);
    const std::string table = MakeScoreTableHtml(true, 0);
    const int32_t wrong = c.answers - c.correct;
    EXPECT_NE(table.find(MakeScoreBadgeHtml("Correct", c.value, c.scheme)), std::string::npos)
        << c.answers << " " << c.correct << "\n"
        << table;
    // The score is 3 per right answer minus 1 per wrong one; 17 right and 3 wrong give 48.
    EXPECT_NE(
        table.find(MakeScoreBadgeHtml("Score", std::to_string(c.correct * 3 - wrong), 0)),
        std::string::npos);
    EXPECT_NE(table.find(MakeScoreBadgeHtml("Incorrect", std::to_string(wrong), 0)),
              std::string::npos);
  }
}

TEST(QuizScore, TableNeedsTheCounters) {
  // This fixture has no answer counters, so a table that reads them must throw rather than print.
  const LanguageFixture no_counters;
  EXPECT_THROW(MakeScoreTableHtml(true, 0), MonadexException);
}

// The cases bound the grades. 24/25 (96%) is A+ with a trophy, while 23/25 and 19/20 (95%) are A.
// 17/20 and 16/20 are B, 14/20 is C, and 13/20 and 2/3 are D. 11/20 is F. A total of 0, a negative
// right count and INT_MAX of INT_MAX must still grade without failing.
TEST(QuizScore, Grades) {
  const struct {
    int32_t right;
    int32_t total;
    const char* grade;
    bool trophy;
    const char* message;
  } cases[] = {
      {24, 25, "A+", true, "Excellent!"},
      {23, 25, "A", false, "Excellent!"},
      {19, 20, "A", false, "Excellent!"},
      {17, 20, "B", false, "Well done!"},
      {16, 20, "B", false, "Well done!"},
      {14, 20, "C", false, "Practice makes perfect. Why not try again?"},
      {13, 20, "D", false, "Practice makes perfect. Why not try again?"},
      {2, 3, "D", false, "Practice makes perfect. Why not try again?"},
      {11, 20, "F", false,
       "Practice makes perfect. Why not try again? You know you can do it!"},
      {0, 0, "F", false, "Practice makes perfect. Why not try again? You know you can do it!"},
      {5, 5, "A+", true, "Excellent!"},
      {-3, 4, "F", false,
       "Practice makes perfect. Why not try again? You know you can do it!"},
      {2147483647, 2147483647, "A+", true, "Excellent!"},
  };
  for (const auto& c : cases) {
    // The trophy flag starts at the opposite of the expected value, so the check proves it is
    // written either way.
    bool trophy = !c.trophy;
    std::string message;
    EXPECT_EQ(GradeForPercentage(c.right, c.total, trophy, message), c.grade)
        << c.right << "/" << c.total;
    EXPECT_EQ(trophy, c.trophy) << c.right << "/" << c.total;
    EXPECT_EQ(message, c.message) << c.right << "/" << c.total;
  }
}

}  // namespace
