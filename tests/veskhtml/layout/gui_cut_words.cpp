// Words cut into pieces of one direction level each (they change level
// more often than the toolkit lays out in one), which the widget shapes
// and places itself: each drawn, dragged and highlighted as the toolkit
// draws and lays out the whole word, beside every kind of character a
// piece alone would take otherwise.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "vesk_test_cells.h"
#include "whole_word.h"

namespace {

// Words that change direction every few letters, longer than kWholeLength:
// "abc" and two Arabic letters, two Arabic letters and "12" (numbers stand
// left to right inside right-to-left text), Hebrew and Latin.  Cut into
// runs of one direction each, they stand where the toolkit draws them
// whole; a drag from one repetition's edge to another's takes those
// repetitions, either way, and their highlight is the toolkit's drawing
// of the word in the selection's colours over the columns it covers.  The
// Arabic letters never join, so each run has the letters of the whole.
TEST(ShapedWords, WordsOfManyDirectionRunsStandAsTheToolkitDrawsThemWhole) {
  const struct {
    const char* name;
    const char* unit;
    bool right_to_left;
  } cases[] = {
      {"abc and two Arabic letters", "abc\xD8\xAF\xD8\xB0", false},
      {"two Arabic letters and 12",
       "\xD8\xB1\xD8\xB2"
       "12",
       true},
      {"Hebrew and Latin",
       "\xD7\x90\xD7\x91\xD7\x92"
       "de",
       true},
  };
  const int unit_count = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxString unit = wxString::FromUTF8(c.unit);
    const wxString text = Repeat(c.unit, unit_count);
    ASSERT_GT(text.length(), VeskHtmlWordCell::kWholeLength);
    Canvas measuring(10, 10);
    measuring.dc().SetFont(Face("DejaVu Sans", 9));
    const int unit_width = measuring.dc().GetTextExtent(unit).x;
    const int width = unit_width * unit_count;
    ASSERT_EQ(measuring.dc().GetTextExtent(text).x, width) << "no kerning between units";
    SideBySide sides(text, "DejaVu Sans", width + 20, 40, 9);
    PlacedWord& placed = sides.placed;
    EXPECT_GT(placed.word->GetRunCount(), VeskHtmlWordCell::kMaxDirectionRuns);
    EXPECT_EQ(placed.word->GetWidth(), width);
    Paint(sides.widget, placed);
    DrawWhole(sides.whole, text, 10, 5);
    EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);

    // Repetition k stands k unit widths from the word's start edge.
    const int row = 5 + placed.word->GetHeight() / 2;
    auto edge = [&](int k) {
      return c.right_to_left ? 10 + width - k * unit_width : 10 + k * unit_width;
    };
    const int length = int(unit.length());
    for (const auto& units : {std::make_pair(0, 1), std::make_pair(3, 40),
                              std::make_pair(101, 299), std::make_pair(0, unit_count)}) {
      SCOPED_TRACE("repetitions " + std::to_string(units.first) + " to " +
                   std::to_string(units.second));
      for (bool backwards : {false, true}) {
        wxPoint from(edge(units.first), row), to(edge(units.second), row);
        if (backwards != c.right_to_left) std::swap(from, to);
        int i = -7, j = -7;
        placed.word->SelectionCharRange(sides.widget.dc(), from, to, &i, &j);
        EXPECT_EQ(wxPoint(i, j), wxPoint(units.first * length, units.second * length))
            << (backwards ? "backwards" : "forwards");
      }
      Paint(sides.widget, placed, units.first * length, units.second * length);
      const wxImage painted = sides.widget.Snapshot();
      const std::vector<int> columns = HighlightColumns(painted, 5, placed.word->GetHeight());
      ASSERT_FALSE(columns.empty());
      EXPECT_NEAR(columns.front(), std::min(edge(units.first), edge(units.second)), 3);
      EXPECT_NEAR(columns.back() + 1, std::max(edge(units.first), edge(units.second)), 3);
      DrawWholeHighlighted(sides.whole, text, 10, 5, placed.word->GetHeight(), columns);
      EXPECT_EQ(DifferentPixels(painted, sides.whole.Snapshot()), 0);
    }
  }
}

// A word longer than kWholeLength at 9 points beside the toolkit's whole
// word: as wide, the same pixels, and a drag over all of it from either
// side takes all of it.  The runs it is laid out in.
size_t RunsOfAWordDrawnAndDraggedWhole(const wxString& text) {
  EXPECT_GT(text.length(), VeskHtmlWordCell::kWholeLength);
  Canvas measuring(10, 10);
  const int width = InFace(measuring, "DejaVu Sans", 9).GetTextExtent(text).x;
  SideBySide sides(text, "DejaVu Sans", width + 40, 40, 9);
  EXPECT_EQ(sides.placed.word->GetWidth(), width);
  Paint(sides.widget, sides.placed);
  DrawWhole(sides.whole, text, 10, 5);
  EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
  ExpectADragOverAllTakesAll(sides.placed, sides.widget.dc(), width, text.length());
  return sides.placed.word->GetRunCount();
}

// Words longer than kWholeLength of few direction runs but more than
// kMaxOpeningBrackets opening brackets (the toolkit walks back from every
// pair holding no letter to the letter before it, in time growing with
// the square of their number) are cut, and stand as the toolkit draws
// them whole; at kMaxOpeningBrackets they are laid out whole.  A drag
// over the whole word from either side takes all of it.
TEST(ShapedWords, WordsOfManyBracketPairsStandAsTheToolkitDrawsThemWhole) {
  const size_t most = VeskHtmlWordCell::kMaxOpeningBrackets;
  const struct {
    wxString text;
    bool cut;
  } cases[] = {
      {Repeat("()", most + 1) + wxString::FromUTF8("\xD9\xA1"), true},
      {Repeat("()", most) + wxString::FromUTF8("\xD9\xA1"), false},
      {Repeat("e\xCC\x81(b)", most + 40), true},
      {Repeat("(\xD8\xA8\xD8\xAA)", most + 40), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.Left(12).utf8_str()));
    EXPECT_EQ(RunsOfAWordDrawnAndDraggedWhole(c.text) > 1, c.cut);
  }
}

// A right-to-left word cut into runs whose long stretch of brackets is
// cut too: the part of the stretch without a letter stands right to left
// as in the whole word, its brackets mirrored.
TEST(ShapedWords, PunctuationCutFromRightToLeftLettersKeepsTheirDirection) {
  wxString text;
  for (int k = 0; k < 8; ++k) text += Repeat("دذ", 1) + Repeat("([", 70) + "ab";
  text += Repeat("دab", 100);
  EXPECT_GT(RunsOfAWordDrawnAndDraggedWhole(text), VeskHtmlWordCell::kMaxDirectionRuns);
}

// The pixels of a word of segments between tabs, painted, that differ
// from each segment drawn alone by the toolkit where the toolkit's line
// puts it (at the first tab stop, every eight spaces, at least a space
// past the segment before), in the segment's own columns.
int SegmentPixelsUnlikeAlone(const wxString& text, int points) {
  const int tile = 4000;
  SideBySide sides(text, "DejaVu Sans", tile, 40, points);
  wxDC& dc = sides.whole.dc();
  int different = 0, x = 0;
  const int space = dc.GetTextExtent(" ").x;
  for (size_t first = 0; first <= text.length();) {
    size_t end = text.find('\t', first);
    if (end == wxString::npos) end = text.length();
    const wxString segment = text.Mid(first, end - first);
    const int width = dc.GetTextExtent(segment).x;
    for (int scrolled = x; scrolled < x + width; scrolled += tile) {
      for (Canvas* canvas : {&sides.widget, &sides.whole})
        canvas->dc().SetDeviceOrigin(-scrolled, 0);
      Paint(sides.widget, sides.placed);
      sides.whole.ClearForText();
      dc.DrawText(segment, 10 + x, 5);
      different += DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot(),
                                   10 + x - scrolled, 10 + x - scrolled + width);
    }
    x = ((x + width + space) + 8 * space - 1) / (8 * space) * (8 * space);
    first = end + 1;
  }
  return different;
}

// Long words of every kind of direction change, cut into runs of one
// direction level each (they change level more than kMaxDirectionRuns
// times): overrides (Latin inside a right-to-left override reads "cba",
// Arabic inside a left-to-right one stands unjoined from the left),
// isolates, embeddings (Arabic letters of two levels side by side still
// join), brackets, marks of direction and combining marks, and a line of
// three segments between tabs (Latin and Arabic, Hebrew and digits,
// brackets), at 1 025, 2 000 and 5 000 characters.  Each looks exactly as
// the toolkit draws the word (or line) whole, and each of 300 drags, half
// of them from or to a cluster's edge, takes the clusters whose middle it
// covers in the toolkit's layout of the whole word: the invisible
// controls stand where that layout puts them.
TEST(ShapedWords, CutWordsOfEveryDirectionChangeDrawAndDragAsTheToolkitsWholeWord) {
  const struct {
    const char* name;
    std::vector<const char*> segments;  // units of each segment, between tabs
  } cases[] = {
      {"overrides", {"\u202Eabcبت\u202C\u202Ddefثج\u202Cgh"}},
      {"isolates", {"\u2066abcدذ\u2069\u2067دذabc\u2069\u2068abدذ\u2069x"}},
      {"embeddings", {"\u202Aabcدذ\u202C\u202Bدذabc\u202C"}},
      {"Arabic joined across embeddings", {"بب\u202Aتت\u202Cبب"}},
      {"brackets", {"دذ(ab[c]د){e}"}},
      {"marks", {"ab\u200Fcd\u200Eدذ\u061Ce\u0301fدِذ"}},
      {"tabs", {"abcدذ", "אבג12", "ab(دذ)[c]"}},
  };
  for (const auto& c : cases) {
    for (int length : {1025, 2000, 5000}) {
      if (c.segments.size() > 1 && length != 1025) continue;  // one line of tabs
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " characters");
      wxString text;
      for (const char* unit : c.segments) {
        if (!text.empty()) text += "\t";
        const int segment = c.segments.size() > 1 ? 1100 : length;
        text += Repeat(unit, segment).Left(size_t(segment));
      }
      Canvas measuring(10, 10);
      PlacedWord placed(text, InFace(measuring, "DejaVu Sans", 9));
      ASSERT_GT(placed.word->GetRunCount(), VeskHtmlWordCell::kMaxDirectionRuns);
      const WholeWordDifference difference = CompareWithWholeWord(text, 9, 300, 0, 68);
      EXPECT_EQ(difference.widget_width, difference.whole_width);
      EXPECT_EQ(difference.pixels, 0) << "pixels differ from the toolkit's whole word";
      EXPECT_EQ(difference.wrong_drags, 0) << "of 300 drags: " << difference.first_wrong;
      if (c.segments.size() > 1) {
        EXPECT_EQ(SegmentPixelsUnlikeAlone(text, 9), 0)
            << "pixels differ from the toolkit's segments";
      }
    }
  }
}

// Cut words (filled with "a" and U+0628 to change direction often) beside
// what a piece laid out alone would take otherwise than the whole word
// does: an isolate between Arabic letters (no letter joins across it), a
// combining mark that starts the word (drawn on a dotted circle), a common
// character between scripts (it takes the script of the run it stands
// in, and a number's marks after Arabic are placed as Arabic marks), a
// mark inside an embedding in a cluster begun before its opener (the
// display system lays each level out apart, so the mark stands where its
// own level puts it), marks that start an isolate (the shaper sees no
// letter under them, so the letter that carries their script stands
// before the override), a line separator after a piece of letters of two
// fonts (the toolkit stands it in the font of the last letter before it,
// and a line of it alone is as high as that font).  Each is drawn as the
// toolkit draws the word whole, as high and wide, and each of 100 drags
// (and, where told, of a sweep of drags) takes the clusters the whole word
TEST(ShapedWords, CutWordsBesideIsolatesMarksAndScriptChangesDrawAsTheWholeWord) {
  const wxString fill = Repeat("a\xD8\xA8", 130);
  const struct {
    const char* name;
    wxString text;
    bool swept = false;  // each of a sweep of drags checked too
  } cases[] = {
      {"a PDI between Arabic letters", fill + wxString::FromUTF8("ب\u2069بx")},
      {"an isolate of Arabic between Arabic letters",
       fill + Repeat("ب\u2067ب\u2069ب", 3) + "x"},
      {"first-strong isolates of Arabic and Latin",
       Repeat("\u2068بab\u2069c\u2068deب\u2069", 100).Left(1025)},
      {"isolates of both directions between Arabic letters",
       Repeat("ب\u2067ب\u2069ب\u2066ب\u2069a", 120).Left(1025)},
      {"a word that starts with a mark", wxString::FromUTF8("\u064E") + fill},
      {"a hyphen between Arabic and Latin", Repeat("z\u0627-o", 260).Left(1025)},
      {"a quotation mark between Hebrew and Latin", Repeat("z\u05D5\u00ABV", 260).Left(1025)},
      {"two marks on a digit after Arabic", fill + wxString::FromUTF8("ب1\u0651\u0651")},
      {"a mark inside an embedding, in a cluster begun before it",
       fill + wxString::FromUTF8("\u0308\u202A\u200D\u0301"), true},
      {"a mark inside a right-to-left embedding after a Latin letter's mark",
       fill + wxString::FromUTF8("x\u0301\u202B\u200D\u0308")},
      {"marks inside an override after an Arabic letter",
       fill + wxString::FromUTF8("\u0628\u202D\u200C\u0651\u0651")},
      {"marks and a mark of direction that start an isolate after Arabic",
       fill + wxString::FromUTF8("\u2066\u064E\u200E\u0670"), true},
      {"a line of a separator alone after a digit that follows a Devanagari letter",
       fill + wxString::FromUTF8("\u0915\u0967 1\u2028\u2028b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCutAndDrawnAsTheWholeWord(c.text, 3);
    if (c.swept) {
      EXPECT_EQ(WrongSweptDrags(c.text, 13), 0);
    }
  }
}

// Cut words (filled with "a" and U+0628) whose pieces alone would take
// otherwise than the whole word: a common character and its mark that
// the whole word writes in Hebrew or Latin script (the run before them
// gives them its script; a piece that holds no letter of that script is
// handed over with a letter of it shaped as nothing), and a joiner that
// ends the word inside a cluster of another level (the whole word gives
// it the paragraph's level, at the word's far end, and its cluster's
// columns reach there).  Each is drawn as the toolkit draws the word
// whole, and every drag of a sweep over its columns takes the clusters
// the whole word puts under it.
TEST(ShapedWords, CutWordsOfCommonCharactersAfterHebrewOrLatinOrEndingInAJoinerAsWhole) {
  const wxString fill = Repeat("a\xD8\xA8", 130);
  const struct {
    const char* name;
    wxString text;
  } cases[] = {
      {"a degree sign and its mark after Hebrew",
       fill + wxString::FromUTF8("\u05D3\u00B0\u0308")},
      {"a bracket and marks after Latin in an embedding",
       fill + wxString::FromUTF8("\u202BT(\u0308\u05B4")},
      {"a quotation mark and a mark after Hebrew, between Arabic letters",
       fill + wxString::FromUTF8("\u05D5\u00AB\u0301\u0628a")},
      {"a joiner that ends the word after an Arabic letter",
       fill + wxString::FromUTF8("\u0645\u0646\u064A\u200D\u00AD")},
      {"a non-joiner that ends the word after a digit of another level",
       fill + wxString::FromUTF8("\u00AD\u00AD\u05B4\u00AD\u200D$,$\u06F4\u200C")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCutAndDrawnAsTheWholeWord(c.text, 10);
    EXPECT_EQ(WrongSweptDrags(c.text, 13), 0);
  }
}

// Cut words (filled with "a" and U+0628) whose pieces alone would take
// otherwise than the whole word: marks of another script than their
// letter's (they are a script run of their own, and the shaper sees the
// next letter, that the letter joins, only five characters past its run;
// a Devanagari vowel sign, of left-to-right direction, after a letter
// written from the right stands at its own level, apart from the letter
// whose cluster it ends: a drag takes both or neither),
// marks that start the word (one dotted circle), and a joiner after a
// control of direction followed by a variation selector (the joiner keeps
// the level before the control, the selector takes the control's: the
// selector stands elsewhere, where it may part the pieces around it, and
// its cluster's columns reach there), and a mark after such a joiner, or
// after such a selector (the mark takes the control's level too: the
// whole word lays it out with that level, apart from the joiner, and its
// cluster is dragged by the middle of the union of its parts).  Each is
// drawn as the toolkit draws the word whole, as wide, every drag of a
// sweep over its columns takes the clusters the whole word puts under it,
// and each cluster beside the fill selected alone is highlighted over the
// columns the whole word's box of it covers.
TEST(ShapedWords, CutWordsOfMarksAndJoinersBesideOtherScriptsAndLevelsAsWhole) {
  const wxString fill = Repeat("a\xD8\xA8", 130);
  const struct {
    const char* name;
    wxString text;
  } cases[] = {
      {"a Hebrew point and marks between Arabic letters that join",
       fill + wxString::FromUTF8("\u05B4\u0308\u0301\u0670\u064A")},
      {"two marks that start the word", wxString::FromUTF8("\u0651\u064E\u200E\u061C") + fill},
      {"a non-joiner and a selector after an override opener",
       fill + wxString::FromUTF8("\u202D\u0648\u202E\u200C\uFE0FT")},
      {"a non-joiner and a selector after an embedding's end",
       fill + wxString::FromUTF8("\u202A\u06F9\u202C\u200C\uFE0F\u05D5")},
      {"a Hebrew point and marks on an Arabic letter after an isolate",
       fill + wxString::FromUTF8("\u2068%/\u0628\u0621\u062D\u062Do\u2069\u0644\u05B4\u0308"
                                 "\u0301\u0670\u0646v\u0646")},
      {"a Hebrew point and an Arabic mark before marks of direction and a joiner",
       fill + wxString::FromUTF8(
                  "\u00B0$%\u0646\u05B4\u064E\u200E\u061C\u200F\u200Dyk\u05D2Akf")},
      {"a Hebrew point and Arabic marks between Arabic letters after Hebrew and digits",
       fill + wxString::FromUTF8("\u05D1\u0629\u0627\u0647\u06F0\u0663\u06F9\u05D0\u05D3\u05DA"
                                 "\u05DA\u0663\u05EA\u0646\u05B4\u0651\u0670\u0651\u0627")},
      {"a mark after a non-joiner and a selector after an override's end",
       fill + wxString::FromUTF8("\u202D$\u202C\u200C\uFE0F\u064E")},
      {"a mark after a joiner and a selector inside an embedding",
       fill + wxString::FromUTF8("\u0308\u202A\u200D\uFE0F\u0301")},
      {"a Hebrew point after a joiner that starts a right-to-left isolate",
       fill + wxString::FromUTF8("\u2067\u200D\u05B0\u0645")},
      {"a mark after a joiner inside an override inside isolates",
       fill + wxString::FromUTF8("\u202E\u202E\u2068\u202D\u200D\u0308\u05D2")},
      {"a mark after a non-joiner that starts an override",
       fill + wxString::FromUTF8("e\u2068\u05B4\u2069\u202E\u200C\u0308r")},
      {"a Devanagari vowel sign after a Hebrew letter, that starts the word",
       wxString::FromUTF8("\u05D0\u093Fa") + fill},
      {"Devanagari vowel signs after an Arabic letter",
       fill + wxString::FromUTF8("\u0628\u093F\u093Fa")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCutAndDrawnAsTheWholeWord(c.text, 10);
    EXPECT_EQ(WrongSweptDrags(c.text, 13), 0);
    // Each cluster beside the fill selected alone (a cluster whose parts
    // stand apart is highlighted over the union of their columns).
    SideBySide sides(c.text, "DejaVu Sans", 5000, 40);
    const std::vector<WholeCluster> clusters = WholeClusters(sides.whole.dc(), c.text);
    const bool fill_first = c.text.StartsWith(fill);
    WholeWordDifference alone;
    for (size_t k = 0; k < clusters.size(); ++k) {
      const int first = clusters[k].first;
      if (fill_first ? first < int(fill.length())
                     : first >= int(c.text.length() - fill.length()))
        continue;
      const int end = k + 1 < clusters.size() ? clusters[k + 1].first : int(c.text.length());
      CompareTiles(sides, c.text, clusters, first, end, 5000, &alone);
    }
    EXPECT_EQ(alone.pixels, 0);
    EXPECT_EQ(alone.highlight_columns, 0) << alone.first_wrong;
  }
}

// Cut words (filled with "a" and U+0628) where glyphs of two pieces share
// pixels and the pieces stand in another order on the line than in the
// text: the display system draws a line's runs from the left, each
// blended over those before, and in the selection's colours (unlike black
// on white) the blend rounds otherwise in the other order.  Selected whole
// and by ten drags, each looks as the toolkit draws the whole word in
// those colours.
TEST(ShapedWords, CutWordsWhosePiecesShareInkBlendItInTheToolkitsOrder) {
  const wxString fill = Repeat("a\xD8\xA8", 130);
  const struct {
    const char* name;
    wxString text;
  } cases[] = {
      {"a mark alone in a right-to-left embedding before a Latin letter",
       fill + wxString::FromUTF8("\u202B\u0301f")},
      {"brackets and Hebrew between Arabic and Latin letters",
       fill + wxString::FromUTF8("\u05B4#\u0640\u0645\u0646ar))}\u05D5\u05DA-+-:e")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCutAndDrawnAsTheWholeWord(c.text, 10);
    SideBySide sides(c.text, "DejaVu Sans", 5000, 40);
    WholeWordDifference selected;
    CompareTiles(sides, c.text, WholeClusters(sides.whole.dc(), c.text), 0,
                 int(c.text.length()), 5000, &selected);
    EXPECT_EQ(selected.pixels, 0);
    EXPECT_EQ(selected.faint_pixels, 0);
    EXPECT_EQ(selected.highlight_columns, 0);
  }
}

}  // namespace
