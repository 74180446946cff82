// Words in every face the tests' fonts offer, at several sizes: the
// smallest words where a piece laid out alone stands or is shaped
// otherwise than in the toolkit's whole word only in some faces.  Letters
// of a face of other heights (Han and kana from the one face that has
// them) before common characters, which take the run's script and so its
// face and baseline; marks on a piece of their own in a face without
// their script's letters; joiners around controls of direction; marks
// that start the word.  Each is drawn, dragged and highlighted as the
// toolkit draws and lays out the whole word.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "pango_text.h"
#include "whole_word.h"

namespace {

// "a" and U+0628 after each other: 260 direction runs, enough to be cut.
wxString Fill() { return Repeat("a\xD8\xA8", 130); }

struct Row {
  std::string name;
  wxString text;
  std::vector<int> sizes;
};

// A row of a few characters (UTF-8) before the fill, named by them.
struct BeforeTheFill {
  const char* name;
  const char* characters;
  std::vector<int> sizes;
};

std::vector<Row> RowsBeforeTheFill(const std::vector<BeforeTheFill>& rows) {
  std::vector<Row> made;
  for (const BeforeTheFill& row : rows)
    made.push_back(Row{std::string(row.name) + " and the fill",
                       wxString::FromUTF8(row.characters) + Fill(), row.sizes});
  return made;
}

// Each row in every face at each of its sizes, 10 drags and one of them
// painted selected.
void ExpectRowsAsTheWholeWordInEveryFace(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    for (const char* face : kFaces) {
      for (int points : row.sizes) {
        const std::string name = row.name + " in " + face + " at " + std::to_string(points);
        SCOPED_TRACE(name);
        Canvas measuring(10, 10);
        const int height = InFace(measuring, face, points).GetTextExtent(row.text).y;
        const WholeWordDifference difference =
            CompareWithWholeWord(row.text, points, 10, 1, 7, std::max(40, height + 10), face);
        EXPECT_TRUE(difference.Exact()) << name << ": " << Told(difference);
      }
    }
  }
}

// Han letters and kana, then an exclamation mark or a digit (common
// characters, which take the script and the face of the letters before
// them), before Arabic, Hebrew or Latin letters, first or repeated, in
// words cut for their direction runs and one of two runs: the line's
// baseline and height are the toolkit's for the faces of all its runs
// together.
TEST(ShapedWords, WordsOfHanAndKanaBeforeCommonCharactersAsTheWholeWordInEveryFace) {
  ExpectRowsAsTheWholeWordInEveryFace({
      {"U+65E5 ! and the fill", wxString::FromUTF8("\u65E5!") + Fill(), {10, 13, 20, 39}},
      {"U+65E5 U+672C ! and U+0628 x 200", wxString::FromUTF8("\u65E5\u672C!") +
                                               Repeat("\xD8\xA8", 200),
       {13}},
      {"U+30AB 1 before Hebrew and Latin",
       wxString::FromUTF8("\u30AB1") + Repeat("a\xD7\x90", 130), {13}},
      {"U+65E5 1 repeated between Arabic and Latin", Repeat("\xD8\xA8\xE6\x97\xA5" "1a", 90),
       {13}},
  });
}

// Marks and joiners that a piece alone would place otherwise in some
// faces: an acute in an override after a Hebrew letter and a digit, and a
// diaeresis in an embedding after a Hebrew letter in an override (DejaVu
// Serif has no Hebrew); joiners and a variation selector around an
// override before Arabic letters that join, and Arabic letter marks
// before an embedding; a mark that starts the word before a digit and an
// isolate's end, and a Hebrew point and an acute that start it; a Hebrew
// point on a bracket that goes on a Han letter's run, whose ink meets the
// bracket's (the toolkit lays the point out as an item of its own); marks
// in an item of their own, of a face that lacks the script of the Hebrew
// point before them, where the shaper places them against what follows
// them in their item (a joiner then the fill's letter, or the fill's
// letter alone) or precedes them there (the closer of an embedding that
// starts the word after a point); a diaeresis in an embedding after a
// joiner and a Hebrew point that start the word (its piece, of the mark
// alone, handed after the joiner the text before joins it with); an
// acute after a Hebrew point and the closer of an embedding that closes
// nothing, after a mark of direction (the shaper places the acute against
// the closer's glyph, which no other invisible character stands in for
// in Open Sans); Arabic letters that join across an Arabic letter mark
// and four more controls, where the mark stands in the letter's font and
// item in a face that draws Arabic letters itself (DejaVu Sans) and in
// one of its own elsewhere, and so Arabic letters that stand six
// characters apart across two Arabic letter marks, which join in DejaVu
// Sans and not in the faces without Arabic letters (the second letter's
// item starts after the marks, and the shaper reads five characters
// before an item): a letter whose form is wider joined, and one whose
// form is as wide; a diaeresis that starts an item of its own after a
// Hebrew point, a joiner and an embedding's opener (DejaVu Serif); marks
// that start a word written from the right (its first strong character
// an override's opener) in the item of the bracket after them
// (Liberation Sans); an acute after a Hebrew point, in an item of its
// own, before an embedding's opener (the shaper places the acute against
// the opener's glyph in Open Sans); a closer that closes nothing between a
// tatweel and a shadda, which the shaper sets in one glyph cluster with
// them: the piece is handed with an opener before the closer, inside the
// cluster, whose columns the word laid out whole shares among its own
// characters alone (repeated, so that the table's few drags reach such
// clusters, at 39 points, where the shares stand pixels apart).
TEST(ShapedWords, CutWordsOfMarksAndJoinersAsTheWholeWordInEveryFace) {
  std::vector<Row> rows = RowsBeforeTheFill({
      {"z U+05D0 2 RLO U+0301 PDF", "z\u05D0" "2\u202E\u0301\u202C", {13, 39}},
      {"z LRO U+05DD RLE U+0308", "z\u202D\u05DD\u202B\u0308", {13}},
      {"z U+06F2 LRO ZWNJ U+FE0F ZWJ U+0647 U+062C RLI",
       "z\u06F2\u202D\u200C\uFE0F\u200D\u0647\u062C\u2067", {13}},
      {"U+0645 ALM ALM LRE U+0639", "\u0645\u061C\u061C\u202A\u0639", {13}},
      {"U+0670 U+06F2 PDI", "\u0670\u06F2\u2069", {13}},
      {"U+05B4 U+0301", "\u05B4\u0301", {13}},
      {"U+0644 U+8A9E [ U+05B4 U+0629", "\u0644\u8A9E[\u05B4\u0629", {13, 39}},
      {"U+0660 U+05B4 U+0301 ZWJ", "\u0660\u05B4\u0301\u200D", {13}},
      {"ZWJ U+05B4 U+0308", "\u200D\u05B4\u0308", {13}},
      {"U+05B0 PDF U+0301", "\u05B0\u202C\u0301", {13}},
      {"U+062A ALM RLM LRM LRM RLM U+0629", "\u062A\u061C\u200F\u200E\u200E\u200F\u0629", {13}},
      {"U+0646 ALM RLM LRO LRE RLO U+0631 LRI",
       "\u0646\u061C\u200F\u202D\u202A\u202E\u0631\u2066", {13}},
      {"ZWJ U+05B4 RLE U+0308", "\u200D\u05B4\u202B\u0308", {13}},
      {"LRM U+05B0 PDF U+0301", "\u200E\u05B0\u202C\u0301", {13}},
      {"U+0647 SHY U+05B4 RLM ALM ALM U+0648", "\u0647\u00AD\u05B4\u200F\u061C\u061C\u0648", {13}},
      {"U+064A ALM U+0651 U+0670 LRM ALM U+062D",
       "\u064A\u061C\u0651\u0670\u200E\u061C\u062D", {13}},
      {"U+05B4 ZWJ RLE U+0308", "\u05B4\u200D\u202B\u0308", {13}},
      {"U+0670 U+05B4 ) FSI RLO FSI", "\u0670\u05B4)\u2068\u202E\u2068", {13}},
      {"U+304B U+05B4 U+0301 RLE", "\u304B\u05B4\u0301\u202B", {13}},
  });
  rows.push_back(Row{
      "a U+064A U+0640 PDF U+0651 repeated", Repeat("a\u064A\u0640\u202C\u0651", 130), {39}});
  ExpectRowsAsTheWholeWordInEveryFace(rows);
}

// Whether a face's own font draws a character, as the pieces of a word
// ask it, is the answer for the face the device context holds when asked:
// Arabic letters in DejaVu Sans and its bold italic, not in DejaVu Serif
// nor Open Sans, Latin ones in all, at two sizes, asked in turn and then
// all again.
TEST(ShapedWords, AFacesOwnFontDrawsTheLettersOfItsFaceWhenAskedAgain) {
  Canvas canvas(10, 10);
  for (int round = 0; round < 2; ++round) {
    for (int points : {13, 39}) {
      SCOPED_TRACE("round " + std::to_string(round) + " at " + std::to_string(points));
      EXPECT_TRUE(VeskFaceDrawsIn(InFace(canvas, "DejaVu Sans", points), 0x0628));
      EXPECT_FALSE(VeskFaceDrawsIn(InFace(canvas, "DejaVu Serif", points), 0x0628));
      EXPECT_FALSE(VeskFaceDrawsIn(InFace(canvas, "Open Sans", points), 0x0628));
      EXPECT_TRUE(VeskFaceDrawsIn(InFace(canvas, "DejaVu Sans bold italic", points), 0x0628));
      EXPECT_TRUE(VeskFaceDrawsIn(InFace(canvas, "Open Sans", points), 'a'));
      EXPECT_FALSE(VeskFaceDrawsIn(InFace(canvas, "DejaVu Serif", points), 0x05D0));
      EXPECT_TRUE(VeskFaceDrawsIn(InFace(canvas, "DejaVu Sans", points), 0x05D0));
    }
  }
}

// Words none of whose letters the face draws (Latin, Arabic and Hebrew in
// the face of Han and kana): the toolkit's line is as high as the fonts
// they fall back on, and the face's own, taller one reaches it only where
// a control of the word's own stands in a run of no letter (first, at a
// level of its own) or a tab does (before a letter of another script than
// the one before it).  Overrides and embeddings whose letters a cut word
// hands inside controls of its own, after a letter, the fill alone, those
// controls first, and tabs: each drawn, dragged and highlighted as the
// toolkit draws and lays out the whole word.
TEST(ShapedWords, CutWordsOfLettersTheFaceLacksAsTheWholeWord) {
  const char* const face = "Droid Sans Fallback";
  const struct {
    const char* name;
    wxString text;
  } rows[] = {
      {"the fill", Fill()},
      {"a RLO a PDF and the fill", wxString::FromUTF8("a\u202Ea\u202C") + Fill()},
      {"a LRE U+0628 PDF and the fill", wxString::FromUTF8("a\u202A\u0628\u202C") + Fill()},
      {"U+0628 LRO U+0628 PDF and the fill",
       wxString::FromUTF8("\u0628\u202D\u0628\u202C") + Fill()},
      {"RLO a PDF and the fill", wxString::FromUTF8("\u202Ea\u202C") + Fill()},
      {"a TAB U+0628 TAB b and the fill", wxString::FromUTF8("a\t\u0628\tb") + Fill()},
      {"a TAB U+0628 TAB ( b ) and the fill",
       wxString::FromUTF8("a\t\u0628\t(b)") + Fill()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Canvas measuring(10, 10);
    const int height = InFace(measuring, face, 13).GetTextExtent(row.text).y;
    const WholeWordDifference difference =
        CompareWithWholeWord(row.text, 13, 20, 1, 11, std::max(40, height + 10), face);
    EXPECT_TRUE(difference.Exact()) << row.name << ": " << Told(difference);
  }
}

// `count` openers of four kinds, none closed, each before a letter of
// another script than the one before (Hebrew, Arabic, Greek, Cyrillic,
// Han, Thai, Latin).  The scripts of a word's brackets are read with at
// most 64 openers open, and from the display system's script runs past
// that.
wxString OpenOpeners(size_t count) {
  const uint32_t openers[] = {'(', '[', '{', 0x00AB};
  const uint32_t letters[] = {0x05D0, 0x0628, 0x03B1, 0x0436, 0x4E00, 0x0E01, 'a'};
  wxString text;
  for (size_t k = 0; k < count; ++k)
    text << wxUniChar(openers[k % 4]) << wxUniChar(letters[k % 7]);
  return text;
}

// Overrides, isolates, embeddings, bracket pairs and tabs whose insides
// change script or level at every character (so that a cut falls before
// and after each of them), at the start of a cut word, after one and two
// of the fill's letters, and at its end, in every face; and one opener
// more than the scripts of brackets are read with: each is drawn,
// dragged and highlighted as the toolkit draws and lays out the whole
// word.
TEST(ShapedWords, CutControlsBracketsAndTabsAsTheWholeWordInEveryFace) {
  const struct {
    const char* name;
    const char* unit;
  } units[] = {
      {"RLO a U+0628 b U+05D0 PDF", "\u202Ea\u0628b\u05D0\u202C"},
      {"LRO U+0628 a U+062A 1 PDF", "\u202D\u0628a\u062A1\u202C"},
      {"RLE a U+0628 LRE b PDF U+062A PDF", "\u202Ba\u0628\u202Ab\u202C\u062A\u202C"},
      {"RLI a U+0628 b PDI", "\u2067a\u0628b\u2069"},
      {"LRI U+0628 a U+05D0 PDI", "\u2066\u0628a\u05D0\u2069"},
      {"FSI U+05D0 a ( U+0628 ) PDI", "\u2068\u05D0a(\u0628)\u2069"},
      {"( a [ U+0628 ] b ) U+062A", "(a[\u0628]b)\u062A"},
      {"a TAB U+0628 TAB ( b )", "a\t\u0628\t(b)"},
      {"65 openers left open, each before a letter of another script", nullptr},
  };
  // The test faces and the one with Han and kana, whose ascent is taller
  // than that of the faces its Latin letters and controls fall back on.
  std::vector<const char*> faces(std::begin(kFaces), std::end(kFaces));
  faces.push_back("Droid Sans Fallback");
  const wxString fill = Fill();
  for (const auto& unit : units) {
    const wxString inside = unit.unit ? wxString::FromUTF8(unit.unit) : OpenOpeners(65);
    const struct {
      const char* where;
      wxString text;
    } places[] = {{"first", inside + fill},
                  {"after a", fill.Left(1) + inside + fill},
                  {"after a U+0628", fill.Left(2) + inside + fill},
                  {"last", fill + inside}};
    for (const auto& place : places) {
      for (const char* face : faces) {
        const std::string name = std::string(unit.name) + " " + place.where + " in " + face;
        SCOPED_TRACE(name);
        Canvas measuring(10, 10);
        const int height = InFace(measuring, face, 13).GetTextExtent(place.text).y;
        const WholeWordDifference difference =
            CompareWithWholeWord(place.text, 13, 20, 1, 11, std::max(40, height + 10), face);
        EXPECT_TRUE(difference.Exact()) << name << ": " << Told(difference);
      }
    }
  }
}

}  // namespace
