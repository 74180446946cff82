// Long shaped words, whose layouts are kept (kept_layouts.h) and, for a
// word of one level, drawn a window of it at a time: wherever they stand
// and however they are scrolled, in another font or at another scale,
// they look as the toolkit draws them whole; what they keep is bounded.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "handed_texts.h"
#include "heap_use.h"
#include "invisible_stretch.h"
#include "random_word.h"
#include "vesk_test_cells.h"
#include "whole_word.h"

namespace {

// The pixels that differ between the word drawn scrolled left by `offset`
// pixels and the toolkit's whole word drawn as far.
int PixelsUnlikeTheWholeScrolledBy(SideBySide& sides, const wxString& text, int offset) {
  sides.widget.ClearForText();
  DrawWithSelection(sides.placed.root, sides.widget.dc(), nullptr, -offset);
  DrawWhole(sides.whole, text, 10 - offset, 5);
  return DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot());
}

// A word of kKeptLayoutLength characters or more keeps its layout and
// hands the toolkit only its glyphs in view: far along the word, selected
// or not, it looks as the toolkit draws the word whole.  Drawn in another
// font or at another scale than it was measured in, it is laid out anew
// for them.
TEST(ShapedWords, LongWordsLookAsTheToolkitDrawsThemWholeWhereverTheyStand) {
  const struct {
    const char* name;
    const char* face;
    wxString text;
  } cases[] = {
      {"an Arabic word of 4 000 letters", "DejaVu Sans", Repeat("محمدكتاب", 500)},
      {"3 000 e with U+0301", "DejaVu Sans", Repeat("e\xCC\x81", 3000)},
      {"Devanagari conjuncts", "Lohit Devanagari", Repeat("क्षत्र", 500)},
      {"two lines, parted by a line separator", "DejaVu Sans",
       Repeat("محمد", 300) + wxString::FromUTF8("\xE2\x80\xA8") + Repeat("e\xCC\x81", 300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideBySide sides(c.text, c.face, 1200, 80);
    Canvas &widget = sides.widget, &whole = sides.whole;
    PlacedWord& placed = sides.placed;
    ASSERT_EQ(placed.word->GetRunCount(), 1u);
    const int width = placed.word->GetWidth(), height = placed.word->GetHeight();
    ASSERT_LT(height + 5, 80);
    const int length = int(c.text.length());
    const std::pair<int, int> selections[] = {
        {0, 0}, {length / 3, 2 * length / 3}, {0, length}};
    for (int scrolled : {0, width / 2 - 600, width - 1100}) {
      SCOPED_TRACE("scrolled by " + std::to_string(scrolled));
      for (wxMemoryDC* dc : {&widget.dc(), &whole.dc()}) dc->SetDeviceOrigin(-scrolled, 0);
      for (const auto& selection : selections) {
        Paint(widget, placed, selection.first, selection.second);
        const wxImage painted = widget.Snapshot();
        DrawWholeHighlighted(whole, c.text, 10, 5, height,
                             HighlightColumns(painted, 5, height));
        EXPECT_EQ(DifferentPixels(painted, whole.Snapshot()), 0)
            << "selected " << selection.first << " to " << selection.second;
      }
    }
    for (wxMemoryDC* dc : {&widget.dc(), &whole.dc()}) dc->SetDeviceOrigin(0, 0);
    const struct {
      const char* name;
      int points;
      double scale;
    } others[] = {{"another font", 17, 1}, {"another scale", 13, 1.5}};
    for (const auto& other : others) {
      SCOPED_TRACE(other.name);
      for (wxMemoryDC* dc : {&widget.dc(), &whole.dc()}) {
        dc->SetFont(Face(c.face, other.points));
        dc->SetUserScale(other.scale, other.scale);
      }
      Paint(widget, placed);
      DrawWhole(whole, c.text, 10, 5);
      EXPECT_EQ(DifferentPixels(widget.Snapshot(), whole.Snapshot()), 0);
    }
  }
}

// A long word's kept layout is made for the scale it is drawn at: the
// user scale changed alone after a paint (the font as it was), or a
// content scale of 2 (a display of two pixels to each of the page's),
// draws the word as the toolkit draws it whole at that scale.
TEST(ShapedWords, ALongWordDrawnAtAnotherScaleAloneIsLaidOutForIt) {
  const wxString text = Repeat("محمدكتاب", 200);
  ASSERT_GE(text.length(), size_t(VeskHtmlWordCell::kKeptLayoutLength));
  {
    SCOPED_TRACE("the user scale changed alone");
    SideBySide sides(text, "DejaVu Sans", 1700, 80);
    Paint(sides.widget, sides.placed);
    for (double scale : {1.5, 0.75, 1.0}) {
      SCOPED_TRACE("user scale " + std::to_string(scale));
      for (wxMemoryDC* dc : {&sides.widget.dc(), &sides.whole.dc()})
        dc->SetUserScale(scale, scale);
      Paint(sides.widget, sides.placed);
      DrawWhole(sides.whole, text, 10, 5);
      EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
    }
  }
  SCOPED_TRACE("a content scale of 2");
  Canvas measuring(10, 10);
  PlacedWord placed(text, InFace(measuring, "DejaVu Sans"));
  Paint(measuring, placed);  // laid out at a content scale of 1
  Canvas widget(1700, 60, *wxWHITE, 2), whole(1700, 60, *wxWHITE, 2);
  ASSERT_EQ(widget.dc().GetContentScaleFactor(), 2);
  InFace(widget, "DejaVu Sans");
  InFace(whole, "DejaVu Sans");
  Paint(widget, placed);
  DrawWhole(whole, text, 10, 5);
  const wxImage painted = widget.Snapshot();
  ASSERT_EQ(painted.GetWidth(), 3400);
  EXPECT_NE(InkColumns(painted).first, -1);
  EXPECT_EQ(DifferentPixels(painted, whole.Snapshot()), 0);
}

// The layouts long words keep are bounded for all the words of every
// page: words past the bound cost their text and runs, not a layout each
// (the display system's layout takes 20 to 40 bytes a character), and a
// word whose layout was let go is laid out again where it is drawn, as the
// toolkit draws it whole.
TEST(ShapedWords, KeptLayoutsAreBoundedForAllWords) {
  const wxString text = Repeat("محمدكتاب", 75);
  ASSERT_GE(text.length(), size_t(VeskHtmlWordCell::kKeptLayoutLength));
  SideBySide sides(text, "DejaVu Sans", 1700, 60);
  wxDC& dc = sides.widget.dc();
  // Words enough to fill any bound of a few megabytes, then as many more.
  const int count = 600;
  VeskHtmlContainerCell first, second;
  for (int k = 0; k < count; ++k) first.AppendCell(new VeskHtmlWordCell(text, dc));
  const HeapGrowth growth;
  for (int k = 0; k < count; ++k) second.AppendCell(new VeskHtmlWordCell(text, dc));
  const double per_character = double(growth.bytes()) / (double(count) * text.length());
  EXPECT_LT(per_character, 12) << "bytes a character of the second words";

  Paint(sides.widget, sides.placed);
  DrawWhole(sides.whole, text, 10, 5);
  EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
  int i = -7, j = -7;
  sides.placed.word->SelectionCharRange(
      dc, wxPoint(5, 10), wxPoint(sides.placed.word->GetWidth() + 15, 10), &i, &j);
  EXPECT_EQ(wxPoint(i, j), wxPoint(0, int(text.length())));
}

// A right-to-left word wider than the display system's text layout can
// place (2^21 pixels) stands from the right all the same: its first
// letters at its right end, as the toolkit draws them; it is as wide as
// its parts; a drag at its right end takes its first letters, and one
// over a few hundred letters (across the parts it is drawn in) takes
// those, highlighted where they stand.  Its letters never join, so each
// part of it has the letters of the whole.  A large font keeps the word
// short.
TEST(ShapedWords, ARightToLeftWordTooWideToLayOutWholeStandsFromTheRight) {
  const wxString head = Repeat("و", 20), part = Repeat("دذرز", 250);
  wxString text = head;
  for (int k = 0; k < 36; ++k) text += part;
  Canvas canvas(600, 170);
  canvas.dc().SetFont(Face("DejaVu Sans", 100));
  auto extent = [&canvas](const wxString& letters) {
    return int64_t(canvas.dc().GetTextExtent(letters).x);
  };
  PlacedWord placed(text, canvas.dc());
  const int64_t width = extent(head) + 36 * extent(part);
  ASSERT_GT(width, int64_t(1) << 21);
  EXPECT_NEAR(double(placed.word->GetWidth()), double(width), double(width) / 1000);

  // The page drawn with the word's right end at x 550.
  const int right = 550;
  const int64_t page_right = 10 + int64_t(placed.word->GetWidth());
  const int page_x = int(right - page_right);
  canvas.ClearForText();
  DrawWithSelection(placed.root, canvas.dc(), nullptr, page_x);
  const wxImage painted = canvas.Snapshot();
  const wxString first = text.Left(6);
  DrawWhole(canvas, first, int(right - extent(first)), 5);
  const wxImage whole = canvas.Snapshot();
  EXPECT_EQ(DifferentPixels(painted, whole, int(right - extent(text.Left(5)))), 0)
      << "the first letters at the right end";

  // Drags from the right end over the first k letters, either way: from
  // between two letters, far from a letter's middle.
  const int row = 5 + placed.word->GetHeight() / 2;
  for (const int k : {5, 300}) {
    SCOPED_TRACE(std::to_string(k) + " letters");
    const wxPoint start(int(page_right - extent(text.Left(k))), row);
    const wxPoint end(int(page_right) + 5, row);
    for (const bool backwards : {false, true}) {
      VeskHtmlSelection selection;
      if (backwards)
        selection.Set(end, placed.word, start, placed.word);
      else
        selection.Set(start, placed.word, end, placed.word);
      canvas.ClearForText();
      DrawWithSelection(placed.root, canvas.dc(), &selection, page_x);
      EXPECT_EQ(placed.word->GetSelectedText(&selection), text.Left(k));
      const std::vector<int> columns =
          HighlightColumns(canvas.Snapshot(), 5, placed.word->GetHeight());
      EXPECT_FALSE(columns.empty());
      if (columns.empty()) continue;
      EXPECT_EQ(int(columns.size()), columns.back() - columns.front() + 1) << "one band";
      EXPECT_NEAR(columns.front(), std::max(0, start.x + page_x), 4);
      EXPECT_NEAR(columns.back() + 1, right, 4);
    }
  }
}

// Long words of one direction each (marks on Latin letters with kerning
// pairs, joined Arabic, Hebrew with points, Devanagari conjuncts), of a
// length drawn by a seeded generator from 9,000 to 40,000 characters,
// scrolled to random places along them: every paint draws the columns in
// view as the toolkit draws the whole word there, and hands the display
// system a few thousand characters at most, not the word.
TEST(ShapedWords, LongWordsDrawAsTheWholeWhereverTheyAreScrolled) {
  std::mt19937 random(73);
  for (const char* unit : kOneScriptUnits) {
    const wxString text = RandomOneScriptWord(random, unit);
    SCOPED_TRACE(std::string(unit) + " x " + std::to_string(text.length()));
    SideBySide sides(text, "DejaVu Sans", 600, 40);
    ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
    const int width = sides.placed.word->GetWidth();
    for (int k = 0; k < 4; ++k) {
      const int offset = k == 0 ? 0 : int(random() % uint32_t(std::max(1, width - 300)));
      SCOPED_TRACE(offset);
      g_handed.longest = 0;
      sides.widget.ClearForText();
      DrawWithSelection(sides.placed.root, sides.widget.dc(), nullptr, -offset);
      EXPECT_LE(g_handed.longest, 40000u);
      DrawWhole(sides.whole, text, 10 - offset, 5);
      EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
    }
  }
}

// Words of one level too long to hand the display system whole, each of
// its `count` clusters an Arabic letter under `marks` marks: a letter's
// form (joined to the one before or not) is told by the letter before its
// marks, `marks` + 1 characters back, wherever the word is parted.
wxString LettersUnderMarks(int count, int marks = 20) {
  const char* const letters[] = {"\xD9\x85", "\xD8\xAD", "\xD9\x85", "\xD8\xAF"};
  std::string word;
  for (int k = 0; k < count; ++k) {
    word += letters[k % 4];
    for (int mark = 0; mark < marks; ++mark) word += mark % 2 ? "\xD9\x8E" : "\xD9\x90";
  }
  return wxString::FromUTF8(word);
}

// Scrolled to places along its whole width, the word draws as the toolkit
// draws the whole word there, and no paint or measure hands the display
// system more than 16,384 characters at once.  Letters under 40 marks
// make clusters of 41 characters: a few thousand characters hold fewer
// than the clusters a piece reaches past its own on each side.
TEST(ShapedWords, ALongWordOfLettersUnderManyMarksDrawsAsTheWhole) {
  const struct {
    int count, marks;
  } cases[] = {{1200, 20}, {700, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.marks) + " marks on each letter");
    const wxString text = LettersUnderMarks(c.count, c.marks);
    ASSERT_GT(text.length(), size_t(16384) + 8192);
    g_handed.mostCharacters = 0;
    SideBySide sides(text, "DejaVu Sans", 600, 60);
    ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
    const int width = sides.placed.word->GetWidth();
    std::vector<int> different;
    for (int offset : {0, width / 4, width / 2, 3 * width / 4, width - 580}) {
      sides.widget.ClearForText();
      DrawWithSelection(sides.placed.root, sides.widget.dc(), nullptr, -offset);
      const size_t handed = g_handed.mostCharacters;
      DrawWhole(sides.whole, text, 10 - offset, 5);
      g_handed.mostCharacters = handed;
      if (DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()) != 0)
        different.push_back(offset);
    }
    EXPECT_EQ(different, std::vector<int>()) << "scrolled by these, the word differs";
    EXPECT_GT(g_handed.mostCharacters, 0u);
    EXPECT_LE(g_handed.mostCharacters, 16384u);
  }
}

// Words of one level too long to hand the display system whole, of
// Arabic letters each followed by `joiners` word joiners: each joiner is
// a cluster of its own and invisible to joining, so each letter takes its
// form from the letter `joiners` + 1 clusters on and the one as far back.
// However the word is parted, it draws as the whole word wherever it is
// scrolled (a letter shaped unjoined is wider, and moves every glyph after
// it), and is as wide.
TEST(ShapedWords, ALongWordJoinedAcrossInvisibleClustersDrawsAsTheWhole) {
  for (const int joiners : {20, 40, 60}) {
    SCOPED_TRACE(std::to_string(joiners) + " joiners after each letter");
    std::string unit = "\xD8\xA8";
    for (int k = 0; k < joiners; ++k) unit += "\xE2\x81\xA0";
    const wxString text = Repeat(unit.c_str(), 50000 / (joiners + 1));
    SideBySide sides(text, "DejaVu Sans", 600, 40);
    ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
    const int width = sides.placed.word->GetWidth();
    EXPECT_EQ(width, sides.whole.dc().GetTextExtent(text).x);
    for (int offset : {0, width / 3, width / 2, width - 580}) {
      SCOPED_TRACE("scrolled by " + std::to_string(offset));
      EXPECT_EQ(PixelsUnlikeTheWholeScrolledBy(sides, text, offset), 0);
    }
  }
}

// Words of one level too long to hand the display system whole, measured
// for the page and then drawn, of Arabic letters with one stretch of word
// joiners or zero-width spaces (each a cluster of its own, invisible to
// joining) after the 4,032nd letter.  The first drawing keeps the word
// by pieces of 4,096 characters, the first of which ends with the
// stretch: the letter the next piece is placed by (the first past the
// piece's own characters) has no letter after it in that piece, where
// the whole word joins it across the stretch.
// Scrolled to its start, to the stretch and to its end, the word draws as
// the whole word, and a drag over its start takes the clusters the whole
// word puts there.
TEST(ShapedWords, ALongWordJoinedAcrossAStretchAtAPiecesEdgeDrawsAsTheWhole) {
  for (const InvisibleStretch& row : kStretchesAroundTheReach) {
    SCOPED_TRACE(row.name);
    const wxString text =
        LettersAroundAnInvisibleStretch(4032, row.invisible, row.count, 40000);
    SideBySide sides(text, "DejaVu Sans", 600, 40);
    ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
    const int width = sides.placed.word->GetWidth();
    EXPECT_EQ(width, sides.whole.dc().GetTextExtent(text).x);
    const std::vector<WholeCluster> clusters = WholeClusters(sides.whole.dc(), text);
    int stretch = 0;
    for (const WholeCluster& cluster : clusters)
      if (cluster.first == 4032) stretch = cluster.left;
    for (int offset : {0, stretch - 300, width - 580}) {
      SCOPED_TRACE("scrolled by " + std::to_string(offset));
      EXPECT_EQ(PixelsUnlikeTheWholeScrolledBy(sides, text, offset), 0);
    }
    const VeskHtmlWordCell& word = *sides.placed.word;
    const int row_y = 5 + word.GetHeight() / 2;
    int i = -7, j = -7;
    word.SelectionCharRange(sides.widget.dc(), wxPoint(10 + width - 303, row_y),
                            wxPoint(10 + width - 101, row_y), &i, &j);
    EXPECT_EQ(wxPoint(i, j),
              WholeDragRange(clusters, int(text.length()), width - 303, width - 101));
  }
}

// A word too long to hand the display system whole, of 17,000 Latin
// letters then 17,000 Arabic ones, stands at two levels, which only the
// piece that holds both ends of its one change of direction shows: it
// draws as the whole word where its letters meet and at its two ends.
TEST(ShapedWords, ALongWordOfTwoLevelsDrawsAsTheWhole) {
  const wxString text =
      Repeat("abcd", 4250) + Repeat("\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF", 4250);
  SideBySide sides(text, "DejaVu Sans", 600, 40);
  ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
  const int width = sides.placed.word->GetWidth();
  const int latin = sides.whole.dc().GetTextExtent(text.Left(17000)).x;
  for (int offset : {0, latin - 300, width - 580}) {
    SCOPED_TRACE("scrolled by " + std::to_string(offset));
    EXPECT_EQ(PixelsUnlikeTheWholeScrolledBy(sides, text, offset), 0);
  }
}

// A word of one level too long to hand the display system whole, measured
// and not yet drawn: drags along it take the clusters the whole word puts
// under them, then it draws as the whole word, and neither hands the
// display system more than 16,384 characters at once.
TEST(ShapedWords, ALongWordMeasuredAloneIsDraggedThenDrawnAsTheWhole) {
  const wxString text = Repeat("e\xCC\x81", 12000);
  g_handed.mostCharacters = 0;
  SideBySide sides(text, "DejaVu Sans", 600, 40);
  PlacedWord& placed = sides.placed;
  wxDC& dc = sides.widget.dc();
  ASSERT_EQ(placed.word->GetRunCount(), 1u);
  const int width = placed.word->GetWidth(), row = 5 + placed.word->GetHeight() / 2;
  const std::pair<int, int> drags[] = {{3, 41},
                                       {width / 3, width / 3 + 200},
                                       {width / 2 - 7, width - 9},
                                       {width - 90, width + 5}};
  std::vector<wxPoint> taken;
  for (const auto& drag : drags) {
    int i = -7, j = -7;
    placed.word->SelectionCharRange(dc, wxPoint(10 + drag.first, row),
                                    wxPoint(10 + drag.second, row), &i, &j);
    taken.push_back(wxPoint(i, j));
  }
  size_t handed = g_handed.mostCharacters;
  const std::vector<WholeCluster> clusters = WholeClusters(dc, text);
  for (size_t k = 0; k < taken.size(); ++k) {
    EXPECT_EQ(taken[k],
              WholeDragRange(clusters, int(text.length()), drags[k].first, drags[k].second))
        << "from x " << drags[k].first << " to x " << drags[k].second;
  }
  for (int offset : {0, width / 2, width - 500}) {
    SCOPED_TRACE("scrolled by " + std::to_string(offset));
    g_handed.mostCharacters = 0;
    sides.widget.ClearForText();
    DrawWithSelection(placed.root, dc, nullptr, -offset);
    handed = std::max(handed, g_handed.mostCharacters);
    DrawWhole(sides.whole, text, 10 - offset, 5);
    EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
  }
  EXPECT_LE(handed, 16384u);
}

// A page of six words of 170,000 characters (e with an acute), all in
// view, holds at most 20 times its bytes once set and painted.
TEST(ShapedWords, APageOfLongWordsHoldsAtMostTwentyTimesItsBytes) {
  Canvas canvas(600, 160);
  wxDC& dc = canvas.dc();
  dc.SetFont(Face("DejaVu Sans", 13));
  const wxString text = Repeat("e\xCC\x81", 85000);
  const size_t page_bytes = 6 * text.utf8_str().length();
  { VeskHtmlWordCell warm(Repeat("e\xCC\x81", 600), dc); }  // the fonts' caches
  const HeapGrowth growth;
  {
    VeskHtmlContainerCell root;
    for (int k = 0; k < 6; ++k) root.AppendCell(new VeskHtmlWordCell(text, dc));
    root.Layout(600);
    ASSERT_LT(root.GetLastChild()->GetPosY() + root.GetLastChild()->GetHeight(), 160);
    DrawWithSelection(root, dc, nullptr);
    EXPECT_LE(growth.bytes(), 20LL * (long long)page_bytes);
  }
}

}  // namespace
