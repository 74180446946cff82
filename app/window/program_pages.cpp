/*
 * The front page, the statistics page and the About text
 * (program_pages.h).
 */
#include "program_pages.h"

#include "monadex/foundation/string_func.h"
#include "quiz_fragments.h"

// BuildHomePage fills both placeholders; the paragraph holding only a non-breaking space (&#160;)
// keeps an empty line above the heading.
const char kFrontPageTemplate[] =
    "<?xml version='1.0' encoding='utf-8' ?>\n"
    "<html>\n"
    "<body padding=\"0\" font-face=\"Open Sans\">\n"
    "<div padding=\"10\"><p>&#160;</p>\n"
    "<h1 align=\"center\"><font size=\"+16\" color=\"#24356a\">Welcome to "
    "Morphodrill</font></h1>\n"
    "\n"
    "{{ choose_language_section }}\n"
    "\n"
    "<p align=\"center\"><font size=\"22\">Practice not only makes perfect. It\n"
    "makes permanent.</font></p>\n"
    "\n"
    "<!--\n"
    "<p align=\"center\"><font size=\"22\">A verb a day keeps the\n"
    "dictionary away.</font></p>\n"
    "-->\n"
    "\n"
    "<!--\n"
    "<p align=\"center\"><font size=\"22\">Every form you know is a form\n"
    "you can read.</font></p>\n"
    "-->\n"
    "{{ message }}\n"
    "</div>\n"
    "</body>\n"
    "</html>\n";

// Only "{{ message }}" is filled, by BuildStatisticsPage; the inner div insets the heading and the
// message 20 px from each side.
const char kStatisticsPageTemplate[] =
    "<?xml version='1.0' encoding='utf-8' ?>\n"
    "<html>\n"
    "<body padding=\"0\" font-face=\"Open Sans\">\n"
    "<div padding=\"10\"><p>&#160;</p>\n"
    "<div margin_left=\"20px\" margin_right=\"20px\">\n"
    "<h1><font size=\"+16\" color=\"#24356a\">Morphodrill Information</font></h1>\n"
    "\n"
    "{{ message }}\n"
    "</div>\n"
    "</div>\n"
    "</body>\n"
    "</html>\n";

namespace {

/* The About text around the web site's address, which the two links
 * take. */
const char kAboutText[] =
    "<?xml version='1.0' encoding='utf-8' ?>\n"
    "<html>\n"
    "<body>\n"
    "<h1>About this copy of Morphodrill</h1>\n"
    "<ul>\n"
    "<li>Version: 1.8.0</li>\n"
    "<li>Author: The Morphodrill developers</li>\n"
    "<li>Website: <a href=\"{{ website }}\">{{ website }}</a></li>\n"
    "</ul>\n"
    "<h1>About Morphodrill</h1>\n"
    "<p>Morphodrill is a program designed to quiz you on forms of\n"
    "words.</p>\n"
    "<p>It lets you choose a quiz, including parameters such as:</p>\n"
    "<ul>\n"
    "<li>Multiple choice or full parsing</li>\n"
    "<li>The maximum number of questions asked</li>\n"
    "</ul>\n"
    "<p>Many users have reported great improvements in their language\n"
    "skills by using this program frequently.</p>\n"
    "<p>The program exists in five versions, quizzing these languages:</p>\n"
    "<ul>\n"
    "<li>Spanish</li>\n"
    "<li>Greek</li>\n"
    "<li>Hebrew</li>\n"
    "<li>Latin</li>\n"
    "<li>Italian</li>\n"
    "</ul>\n"
    "<p>Please visit the <a href=\"{{ website }}\">program website</a> for more "
    "information.</p>\n"
    "<h1>About the team behind Morphodrill</h1>\n"
    "<p>The following people have had a large hand in the success of Morphodrill:</p>\n"
    "<table border=\"1\" padding=\"3px\">\n"
    "<tr><td><img src=\"imgfs:Portrait-1.png\"/></td><td><b>The engine team</b>: the "
    "Monadex text database and its query language.</td></tr>\n"
    "<tr><td><img src=\"imgfs:Portrait-2.png\"/></td><td><b>The widget team</b>: the Vesk "
    "page view, its layout and its forms.</td></tr>\n"
    "<tr><td><img src=\"imgfs:Portrait-3.png\"/></td><td><b>The language team</b>: the "
    "Spanish verbs, their forms and the quizzes.</td></tr>\n"
    "<tr><td><img src=\"imgfs:Portrait-4.png\"/></td><td><b>The program team</b>: the "
    "drill program, its pictures and its help book.</td></tr>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

}  // namespace

// Each prefix ends in a newline, so the widget's error text that follows starts on a line of its
// own.
const char kFrontPageErrorPrefix[] = "Error in setting page in Lexicon window:\n";
const char kStatisticsPageErrorPrefix[] = "Error in setting page in window:\n";
const char kPageErrorPrefix[] = "Error in setting page:\n";

namespace {

const char kChooseLanguageSection[] =
    "<p align=\"center\"><table border=\"0\" width=\"225\">"
    "<tr>\n  <td width=\"100%\" align=\"center\"><a href=\"quiz://spanish/choose/\">"
    "<img src=\"imgfs:Button-Spanish.png\"/></a></td>\n</tr>\n"
    "<tr>\n  <td align=\"center\"><a href=\"quiz://spanish/question?question_limit=all&amp;"
    "right_answers=0&amp;no_of_answers=0&amp;quiz_name=Subject_Pronouns&amp;"
    "quiz_kind=multiplechoice&amp;question_array=2223%201578%20287%20288%202434%202418%20286"
    "%202225%202433%201577%202224%20PS%2d%2e%2e%2e\">Dip your toes</a></td>\n</tr>\n"
    "</table></p>";

const char kFrontPageMessage[] =
    "<p align=\"center\"><font size=\"+3\">You can <a href=\"statistics://\">see some "
    "statistics</a> for the program.</font></p>";

/* One row of the statistics table. */
std::string statisticsRow(const char* what, int32_t number) {
  // what is inserted as it is, not escaped; every caller in this file passes a fixed label.
  return std::string("<tr><td align=\"left\">") + what + "</td><td>" + long2string(number) +
         "</td></tr>";
}

}  // namespace

std::string BuildAboutText(const std::string& website) {
  // EscapeHtml runs once, and replaceString fills all three "{{ website }}" occurrences: the two
  // hrefs and the visible link text.
  return replaceString(kAboutText, "{{ website }}", EscapeHtml(website));
}

std::string BuildHomePage() {
  // Neither the message nor the language section contains a "{{", so the order of the two
  // replacements does not change the result.
  const std::string page =
      replaceString(kFrontPageTemplate, "{{ message }}", kFrontPageMessage);
  return replaceString(page, "{{ choose_language_section }}", kChooseLanguageSection);
}

std::string BuildStatisticsTable(int32_t forms, int32_t lemmas, int32_t total_quizzes,
                                 int32_t images_in_quizzes) {
  // A header row, then four rows in fixed order; BuildStatisticsTable(1200, 300, 12, 900) gives a
  // first row "Total forms known | 1200" and a last row "Quizzable forms | 900".
  return std::string("<h3>Statistics</h3>") + "<table border=\"1\" align=\"center\">" +
         "<tr><th align=\"left\"><b>What</b></th><th><b>Spanish</b></th></tr>" +
         statisticsRow("Total forms known", forms) +
         statisticsRow("Total lemmas known", lemmas) +
         statisticsRow("Total quizzes available", total_quizzes) +
         statisticsRow("Quizzable forms", images_in_quizzes) + "</table>";
}

std::string BuildStatisticsPage(const std::string& table) {
  // The empty "<p><br/></p>" paragraphs add space above and below the table; "home:" routes back
  // to the front page.
  const std::string message = "<p><br/></p>" + table +
                              "<p>Back to the <a href=\"home:\">front page</a>.</p>" +
                              "<p><br/></p>";
  // The template has one placeholder, so a single replacement completes the page.
  return replaceString(kStatisticsPageTemplate, "{{ message }}", message);
}
