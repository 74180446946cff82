/*
 * The score on the quiz pages: the coloured badges and the score table
 * over the main window's answer counters, and the grade of a finished
 * quiz.
 *
 * The score table reads the counters that MRDApp::GetAnswerCounters
 * answers, so it shows the whole run of the program, not one quiz; it
 * raises MonadexException when none are registered.  Numbers are written
 * with a '.' as decimal point whatever the user's locale.
 */
#ifndef QUIZ_SCORE_H
#define QUIZ_SCORE_H

#include <cstdint>
#include <string>

/* Badge colours: 0 green, 1 yellow, 2 orange, 3 red. */
std::string MakeScoreBadgeHtml(const std::string& label, const std::string& value,
                               int32_t scheme);

/* The score table: score (green when scoreIsGood, else red), percentage
 * correct, the remaining questions and the incorrect answers.  All four
 * show the counters as they stand: the remaining questions are noted for
 * the quiz run of the page (MRDAnswerCounters::RemainingInRun), so a page
 * built again from the history shows the run's count, not its own. */
std::string MakeScoreTableHtml(bool scoreIsGood, int32_t remaining);

/* The grade ("A+" to "F") of right answers out of total, by the truncated
 * integer percentage (0 for a total of 0), with its message; trophy is
 * set for "A+" alone. */
std::string GradeForPercentage(int32_t right, int32_t total, bool& trophy,
                               std::string& message);

/* The value with the given number of decimals, rounded, '.' as point. */
std::string formatDecimal(double value, int decimals);

#endif
