/*
 * The program's own pages, which are not quiz pages: the front page
 * ("home:"), the statistics page ("statistics://") and the About text.
 *
 * The main window builds them (mrd_frame.h) and shows the first two in its
 * page area and the About text in the About dialog.  Templates mark the
 * places to fill as "{{ name }}"; every occurrence is replaced.  All texts
 * are XHTML in the widget's markup, UTF-8; pictures in them are stored
 * pictures named with "imgfs:".
 */
#ifndef PROGRAM_PAGES_H
#define PROGRAM_PAGES_H

#include <cstdint>
#include <string>

/* The two templates, with "{{ choose_language_section }}" and
 * "{{ message }}" (front page) and "{{ message }}" (statistics page). */
extern const char kFrontPageTemplate[];
extern const char kStatisticsPageTemplate[];

/* What the main window reports when its page area refuses a page; the
 * widget's error text follows. */
extern const char kFrontPageErrorPrefix[]; /* "Error in setting page in Lexicon window:\n" */
extern const char kStatisticsPageErrorPrefix[]; /* "Error in setting page in window:\n" */
extern const char kPageErrorPrefix[];           /* "Error in setting page:\n" */

/* The About dialog's page, with the program's web site (UTF-8, escaped
 * here) in its two links. */
std::string BuildAboutText(const std::string& website);

/* The front page: the Spanish picture button and "Dip your toes", the
 * slogan and the link to the statistics page. */
std::string BuildHomePage();

/* The statistics table of the Spanish edition. */
std::string BuildStatisticsTable(int32_t forms, int32_t lemmas, int32_t total_quizzes,
                                 int32_t images_in_quizzes);

/* The statistics page around the table, with the link back home. */
std::string BuildStatisticsPage(const std::string& table);

#endif
