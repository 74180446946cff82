/*
 * The program's own pages as text, and the application's statistics
 * behind the statistics page: cached once computed, computed again after
 * a failure, unknown languages.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/monadex_exception.h"
#include "mrd_app.h"
#include "mrd_app_state.h"
#include "program_pages.h"
#include "support_language.h"
#include "support_quiz.h"
#include "tags_exception.h"

namespace {

TEST(ProgramPages, TheFrontPage) {
  const std::string page = BuildHomePage();
  EXPECT_EQ(page.find("{{"), std::string::npos);
  // rfind searching from position 0 can only match at the very start, so a result of 0 means the
  // page begins with the XML prolog and the html tag, and any other value fails.
  EXPECT_EQ(page.rfind("<?xml version='1.0' encoding='utf-8' ?>\n<html>\n", 0), 0u);
  const char* const pieces[] = {
      "<h1 align=\"center\"><font size=\"+16\" color=\"#24356a\">Welcome to "
      "Morphodrill</font></h1>\n",
      "<p align=\"center\"><table border=\"0\" width=\"225\"><tr>\n  <td width=\"100%\" "
      "align=\"center\"><a href=\"quiz://spanish/choose/\"><img "
      "src=\"imgfs:Button-Spanish.png\"/></a></td>\n</tr>\n",
      "quiz_kind=multiplechoice&amp;question_array=2223%201578%20287%20288%202434%202418%"
      "20286%202225%202433%201577%202224%20PS%2d%2e%2e%2e\">Dip your toes</a></td>\n</tr>\n"
      "</table></p>\n",
      "<p align=\"center\"><font size=\"22\">Practice not only makes perfect. It\nmakes "
      "permanent.</font></p>\n",
      "<p align=\"center\"><font size=\"+3\">You can <a href=\"statistics://\">see some "
      "statistics</a> for the program.</font></p>\n</div>\n</body>\n</html>\n"};
  // Each piece is searched for on its own, so the pieces may appear in any order; streaming the
  // piece into the failure shows which one is missing.
  for (const char* piece : pieces) EXPECT_NE(page.find(piece), std::string::npos) << piece;
  EXPECT_EQ(occurrences(page, "<!--"), 2u);
  /* The template with its two places, each once. */
  EXPECT_EQ(occurrences(kFrontPageTemplate, "{{ message }}"), 1u);
  EXPECT_EQ(occurrences(kFrontPageTemplate, "{{ choose_language_section }}"), 1u);
}

TEST(ProgramPages, TheStatisticsPage) {
  // The numbers go into the cells as given, with no check or formatting: 1234567 shows as
  // "1234567", -1 as "-1" and 0 as "0".
  const std::string table = BuildStatisticsTable(1234567, -1, 0, 42);
  EXPECT_EQ(table, "<h3>Statistics</h3><table border=\"1\" align=\"center\"><tr><th "
                   "align=\"left\"><b>What</b></th><th><b>Spanish</b></th></tr>"
                   "<tr><td align=\"left\">Total forms known</td><td>1234567</td></tr>"
                   "<tr><td align=\"left\">Total lemmas known</td><td>-1</td></tr>"
                   "<tr><td align=\"left\">Total quizzes available</td><td>0</td></tr>"
                   "<tr><td align=\"left\">Quizzable forms</td><td>42</td></tr></table>");
  const std::string page = BuildStatisticsPage(table);
  // The expected text is built from the table string itself, so the page must embed that table
  // unchanged between the heading and the link back to the front page.
  EXPECT_NE(
      page.find("<h1><font size=\"+16\" color=\"#24356a\">Morphodrill "
                "Information</font></h1>\n\n<p><br/></p>" +
                table + "<p>Back to the <a href=\"home:\">front page</a>.</p><p><br/></p>\n"),
      std::string::npos);
  EXPECT_EQ(page.find("{{"), std::string::npos);
}

TEST(ProgramPages, TheAboutText) {
  // The address holds a double quote, which must come out escaped as &quot; inside each of the two
  // href attributes.
  const std::string text = BuildAboutText("http://site.test/a\"b");
  EXPECT_EQ(text.find("{{"), std::string::npos);
  EXPECT_EQ(occurrences(text, "<a href=\"http://site.test/a&quot;b\">"), 2u);
  EXPECT_NE(text.find("<li>Version: 1.8.0</li>"), std::string::npos);
  EXPECT_EQ(occurrences(text, "<img src=\"imgfs:Portrait-"), 4u);
  EXPECT_NE(text.find("<h1>About the team behind Morphodrill</h1>"), std::string::npos);
}

/* The statistics live in the application's state. */
using AppStateFixture = LanguageFixtureOf<MRDAppState>;

/* A document whose statistics can be changed after they were read. */
std::string statisticsDocument(int forms, int lemmas) {
  // Raw strings keep the JSON quotes unescaped, and the counts are spliced in as decimal text:
  // (10, 3) gives "forms": 10, "lemmas": 3, while total_quizzes stays 7 and the images map stays
  // empty.
  return R"({"spanish": {"imagelist": {"images": {}, "stats": {"forms": )" +
         std::to_string(forms) + R"(, "lemmas": )" + std::to_string(lemmas) +
         R"(}}, "quizzes": {"stats": {"total_quizzes": 7}, "spanish": []}}})";
}

void replaceDocument(const std::string& json) {
  JSONReader reader;
  bool parsed = false;
  // parse reports success through the flag passed by reference, and the returned document is owned
  // by the unique_ptr until it is moved into the store.
  std::unique_ptr<JSONValue> document(reader.parse(json, parsed));
  // An ASSERT in a void helper returns only from the helper, so a failed parse stores nothing and
  // the calling test goes on.
  ASSERT_TRUE(parsed);
  MRDApp::GetMRDEnv()->storeDatabase("spanish", nullptr, std::move(document));
}

TEST(AppStatistics, ComputedOnceThenKept) {
  AppStateFixture fixture(statisticsDocument(10, 3));
  int32_t forms = 0, lemmas = 0, quizzes = 0, images = 0;
  MRDApp::getTagStats("spanish", forms, lemmas);
  MRDApp::getQuizStats("spanish", quizzes, images);
  EXPECT_EQ(forms, 10);
  EXPECT_EQ(lemmas, 3);
  EXPECT_EQ(quizzes, 7);
  EXPECT_EQ(images, 0);
  // The document now says 99 and 98, yet the next read still gives 10 and 3, because the counts
  // kept from the first read are returned.
  replaceDocument(statisticsDocument(99, 98));
  MRDApp::getTagStats("spanish", forms, lemmas);
  EXPECT_EQ(forms, 10);
  EXPECT_EQ(lemmas, 3);
  /* Until the statistics are reset. */
  MRDApp::ResetStatistics();
  // With the kept counts cleared, this read computes from the current document and gets 99.
  MRDApp::getTagStats("spanish", forms, lemmas);
  EXPECT_EQ(forms, 99);
}

TEST(AppStatistics, AFailedCountFailsAgainAndStoresNothing) {
  AppStateFixture fixture(R"({"spanish": {"imagelist": {}}})");
  int32_t forms = -7, lemmas = -7;
  // Two attempts show that a failure is not kept: the second call computes again and throws the
  // same message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      MRDApp::getTagStats("spanish", forms, lemmas);
      ADD_FAILURE() << "no exception";
    } catch (const TagsException& exception) {
      EXPECT_EQ(exception.text(),
                "imagelist for language 'spanish' does not have entry 'stats'");
    }
  }
  // A call that throws leaves both outputs untouched at -7.
  EXPECT_EQ(forms, -7);
  replaceDocument(statisticsDocument(5, 2));
  // Once a good document is in place, 5 and 2 come through, so the failed attempts stored nothing.
  MRDApp::getTagStats("spanish", forms, lemmas);
  EXPECT_EQ(forms, 5);
  EXPECT_EQ(lemmas, 2);
}

TEST(AppStatistics, LanguagesWithoutASlot) {
  AppStateFixture fixture(statisticsDocument(10, 3));
  int32_t total = 11, images = 12;
  // A language without a slot makes getQuizStats return quietly with the outputs unchanged, while
  // getTagStats throws a MonadexException naming the language.
  MRDApp::getQuizStats("french", total, images);
  EXPECT_EQ(total, 11);
  EXPECT_EQ(images, 12);
  try {
    MRDApp::getTagStats("french", total, images);
    ADD_FAILURE() << "no exception";
  } catch (const MonadexException& exception) {
    EXPECT_EQ(exception.text(), "MRDapp::getTagStats(): Unknown language: french");
  }
  EXPECT_EQ(total, 11);
}

}  // namespace
