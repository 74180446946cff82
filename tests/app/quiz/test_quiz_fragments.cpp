/*
 * The quiz pages' shared pieces: escaping, safe names, splitting at
 * markers, lemma images in titles, the search of the exercise tree and
 * the image offsets.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "quiz_catalogue.h"
#include "quiz_fragments.h"
#include "support_quiz.h"

namespace {

// Only &, <, > and " are replaced. The apostrophe and UTF-8 bytes pass through, and an existing
// entity is escaped again.
TEST(QuizFragments, EscapeHtml) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"a&b<c>", "a&amp;b&lt;c&gt;"}, {"\"", "&quot;"},         {"it's", "it's"},
      {"&amp;", "&amp;amp;"},         {"\xc3\xbc", "\xc3\xbc"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

// Each unsafe byte becomes exactly one "_", so the length is kept. In "Verbos: presente (1)" the
// ":" and " " give "__", and "(", ")" give the other underscores. Letters, digits, bytes from 0x80
// and [\]^_`{|}~ stay; "@", "-", ".", "/" and the query characters do not.
TEST(QuizFragments, MakeSafeName) {
  const struct {
    const char* text;
    const char* safe;
  } cases[] = {
      {"Verbos: presente (1)", "Verbos__presente__1_"},
      {"Verbos: presente", "Verbos__presente"},
      {"G\xc3\xbc\xc3\xa9rra", "G\xc3\xbc\xc3\xa9rra"},
      {"a?b=c&d\"e<f>g", "a_b_c_d_e_f_g"},
      {"09@AZ[\\]^_`az{|}~", "09_AZ[\\]^_`az{|}~"},
      {"-./", "___"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeSafeName(c.text), c.safe) << c.text;
}

// Wraps each piece in brackets so that empty pieces show. The empty text still yields one empty
// piece, "[]".
std::string pieces(const std::string& text, const std::set<std::string>& markers) {
  std::list<std::string> out;
  SplitAtMarkers(text, markers, out);
  std::string joined;
  for (const std::string& piece : out) joined += "[" + piece + "]";
  return joined;
}

// Each marker is a piece of its own and neighbouring markers leave no empty piece between them.
// Matching runs left to right without reuse, so "aaa" with "aa" gives "[aa][a]".
TEST(QuizFragments, SplitAtMarkers) {
  const std::set<std::string> lemma = {"<lemmaimg ", ">"};
  EXPECT_EQ(pieces("x<lemmaimg ser>y", lemma), "[x][<lemmaimg ][ser][>][y]");
  EXPECT_EQ(pieces("<lemmaimg ser>", lemma), "[<lemmaimg ][ser][>]");
  EXPECT_EQ(pieces("a>>b", lemma), "[a][>][>][b]");
  EXPECT_EQ(pieces("no markers", lemma), "[no markers]");
  EXPECT_EQ(pieces("", lemma), "[]");
  EXPECT_EQ(pieces("aaa", {"aa"}), "[aa][a]");
  /* Overlapping markers: the one that starts first counts. */
  EXPECT_EQ(pieces("xabcx", {"bc", "ab"}), "[x][ab][cx]");
}

class LemmaImages : public ::testing::Test {
protected:
  LemmaImages() : quiz(quizDocument()) {}
  QuizFixture quiz;
};

// A found lemma becomes an img tag with its lemma id and the Spanish small descent "8". An unknown
// lemma gets id 10000 plus a ZR301 report. A marker without its closing ">" drops everything from
// the marker to the next piece and reports ZR300 and ZR302.
TEST_F(LemmaImages, ReplaceLemmaImages) {
  const std::string hablar = "<img src=\"imgfs:spanish/10001/small\" descent=\"8\"/>";
  const struct {
    const char* text;
    std::string replaced;
    const char* report;
  } cases[] = {
      {"Verbos: presente", "Verbos: presente", ""},
      {"x <lemmaimg hablar> y", "x " + hablar + " y", ""},
      {"<lemmaimg hablar><lemmaimg yo>",
       hablar + "<img src=\"imgfs:spanish/10003/small\" descent=\"8\"/>", ""},
      {"<lemmaimg nada>!", "<img src=\"imgfs:spanish/10000/small\" descent=\"8\"/>!",
       "ZR301: Could not find lemma 'nada'\n"},
      {"a <lemmaimg hablar b", "a ",
       "ZR300: For the instring below, could not find lemma!\na <lemmaimg hablar b\n"
       "ZR302: lemma = 'hablar b', end_bracket = ''\n"},
      /* The marker, the lemma and the piece after it go; the rest stays. */
      {"a <lemmaimg hablar<lemmaimg yo> b", "a yo> b",
       "ZR300: For the instring below, could not find lemma!\na <lemmaimg hablar<lemmaimg yo> "
       "b\nZR302: lemma = 'hablar', end_bracket = '<lemmaimg '\n"},
  };
  for (const auto& c : cases) {
    // Stderr is captured around each call on its own, so each case's report is compared by itself.
    testing::internal::CaptureStderr();
    const std::string replaced = ReplaceLemmaImages("spanish", c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.text;
    EXPECT_EQ(replaced, c.replaced) << c.text;
  }
}

TEST_F(LemmaImages, ExerciseTreeSearch) {
  const JSONValue* top = &getQuizCategories("spanish");
  // An empty anchor finds no exercise, yet the content search takes it to mean the top list
  // itself.
  EXPECT_EQ(FindExerciseByAnchor("", top), nullptr);
  EXPECT_EQ(FindExerciseContentByAnchor("", top), top);
  EXPECT_EQ(FindExerciseByAnchor("nowhere", top), nullptr);
  EXPECT_EQ(FindExerciseContentByAnchor("nowhere", top), nullptr);
  const JSONValue* hablar = FindExerciseByAnchor("hablar", top);
  ASSERT_NE(hablar, nullptr);
  EXPECT_EQ(getMemberText(*hablar, "accumulated_description"),
            "Verbs: <lemmaimg hablar> to speak");
  // The content search returns the "content" member of the node that the exercise search finds.
  EXPECT_EQ(FindExerciseContentByAnchor("hablar", top), hablar->getObjectValue("content"));
  // A null tree still gives the empty list markup.
  EXPECT_EQ(MakeExerciseListHtml("spanish", nullptr), "<ul>\n</ul>\n");
}

// The "x" found is the one nested in g, as the delivered order given above puts it first. Anchors
// inside an exercise_container's content are not searched, though the container "q" itself is
// found with its one exercise.
TEST(QuizFragmentsTree, DepthFirstAndNotInsideQuizzes) {
  /* Delivered order: group g (holding quiz q, then x), then x again. */
  const QuizFixture quiz(R"({"spanish": {"quizzes": {"spanish": [
      {"anchor": "x", "type": "category", "description": "second x", "content": []},
      {"anchor": "g", "type": "category", "description": "group", "content": [
        {"anchor": "x", "type": "category", "description": "first x", "content": []},
        {"anchor": "q", "type": "exercise_container", "description": "quiz", "content": [
          {"anchor": "inner", "description": "exercise", "pattern": "V", "exercise": "v"}]}
      ]}]}}})");
  const JSONValue* top = &getQuizCategories("spanish");
  ASSERT_NE(FindExerciseByAnchor("x", top), nullptr);
  EXPECT_EQ(getMemberText(*FindExerciseByAnchor("x", top), "description"), "first x");
  EXPECT_EQ(FindExerciseByAnchor("inner", top), nullptr);
  EXPECT_EQ(FindExerciseContentByAnchor("inner", top), nullptr);
  EXPECT_EQ(FindExerciseContentByAnchor("q", top)->getList().size(), 1u);
}

// Any language outside the six known keys, including "Spanish" and "", gets "10" for both sizes.
// The values are strings, ready to place in a descent attribute.
TEST(QuizFragments, ImageDescents) {
  const struct {
    const char* language;
    const char* large;
    const char* small;
  } cases[] = {{"hebrew", "26", "11"},  {"greek", "18", "7"}, {"spanish", "23", "8"},
               {"italian", "23", "8"},  {"latin", "23", "8"}, {"aramaic", "26", "11"},
               {"Spanish", "10", "10"}, {"", "10", "10"}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetImageDescent(c.language, true), c.large) << c.language;
    EXPECT_EQ(GetImageDescent(c.language, false), c.small) << c.language;
  }
}

}  // namespace
