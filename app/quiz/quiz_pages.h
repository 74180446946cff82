/*
 * The five quiz pages, each built from the language and the decoded
 * parameters of its URL (quiz_url.h) as one XHTML text in UTF-8.
 *
 *   choose    one level of the exercise tree ("slug": the group; none:
 *             the top level)
 *   start     one quiz: its exercises, the quiz kind and the question
 *             limit, in a form that starts the run
 *   question  the next question of the run, with the answers to pick
 *   answer    the verdict on the answer, recorded in the answer counters
 *   evaluate  the grade of the finished run
 *
 * The state of a run travels in the pages' hidden fields only.  A builder
 * raises the configuration's TagsException (or another exception) when
 * the page cannot be made; DispatchQuizCommand shows it.  Values from the
 * URL go into the markup only through EscapeHtml.
 */
#ifndef QUIZ_PAGES_H
#define QUIZ_PAGES_H

#include <string>

#include "quiz_url.h"

std::string MakeChoosePage(const std::string& language, const QuizParams& params);
std::string MakeStartPage(const std::string& language, const QuizParams& params);
std::string MakeQuestionPage(const std::string& language, const QuizParams& params);
std::string MakeAnswerPage(const std::string& language, const QuizParams& params);
std::string MakeEvaluatePage(const std::string& language, const QuizParams& params);

/* What every content page begins and ends with. */
extern const char kPagePrologue[];
extern const char kPageEpilogue[];

/* The page a start page without a quiz gets, whole. */
extern const char kStartErrorPage[];

/* The text a question page shows when it has no question to ask. */
extern const char kQuestionErrorText[];

#endif
