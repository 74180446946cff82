/*
 * Quiz URLs: how every quiz page is asked for, and the dispatch to the
 * page builders.
 *
 * A quiz URL is "quiz://" language "/" command, then optionally "?" and a
 * query of name=value pairs joined by "&", then optionally "#" and an
 * anchor.  The main window's router hands every such URL to HandleQuizUrl
 * and shows the page text it answers; forms on the pages come back as the
 * form's action with its fields as the query, each name and value passed
 * through EncodeUrlComponent.  The state of a quiz run travels only there.
 *
 * Splitting follows the engine's splitter: runs of delimiters give no
 * empty pieces, and a text made only of delimiters is its own one piece.
 * Names are taken as they stand; values are percent-decoded.  Of a name
 * given twice the first value counts; a missing parameter reads as "".
 *
 * DispatchQuizCommand never lets an exception out: an engine or lookup
 * exception becomes the exception page with its text (HTML-escaped), any
 * other one the system-exception page, and an unknown command the command
 * error page.  Pages are built as UTF-8 and become the toolkit's wide text
 * here, once; bytes that are not UTF-8 are kept as private-use characters,
 * so a stray byte never empties a page.
 */
#ifndef QUIZ_URL_H
#define QUIZ_URL_H

#include <cstdint>
#include <map>
#include <string>

#include <wx/string.h>

/* Parameter name to decoded value. */
typedef std::map<std::string, std::string> QuizParams;

/* The parameter's value; "" when it is absent. */
std::string getMapValue(const QuizParams& params, const std::string& key);

/* The parameter read as a number: leading blanks, an optional sign and
 * the digits up to the first other character (0 without digits), kept to
 * its low 32 bits. */
int32_t getNumberParam(const QuizParams& params, const std::string& key);

/* A quiz URL taken apart. */
struct QuizUrl {
  std::string language;
  std::string command;
  QuizParams params;
};

/* The language, command and parameters of the URL (the anchor is left
 * out).  A URL without a command, or shorter than "quiz://", has the
 * command "". */
QuizUrl ParseQuizUrl(const std::string& url);

/* The page of the URL. */
wxString HandleQuizUrl(const std::string& url);

/* The decoded anchor after the first "#"; "" without one. */
wxString GetQuizUrlAnchor(const std::string& url);

/* The page of the command: "choose", "start", "question", "answer" or
 * "evaluate"; the command error page for any other. */
wxString DispatchQuizCommand(const std::string& language, const std::string& command,
                             const QuizParams& params);

/* "%" and two hexadecimal digits become that byte (a digit that is none
 * counts as 0; at the end of the text fewer digits are read); every other
 * byte, "+" included, stays. */
std::string DecodeUrlComponent(const std::string& text);

/* Every byte outside [A-Za-z0-9_.~-] becomes "%" and two lowercase
 * hexadecimal digits, so no value can cut the query. */
std::string EncodeUrlComponent(const std::string& text);

/* The whole page that an unknown command gets. */
extern const char kCommandErrorPage[];

/* The exception page is kExceptionPageHead + the escaped text +
 * kExceptionPageTail. */
extern const char kExceptionPageHead[];
extern const char kExceptionPageTail[];

/* The whole page that any other exception gets. */
extern const char kSystemExceptionPage[];

#endif
