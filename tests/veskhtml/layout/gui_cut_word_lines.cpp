// Cut words of more than one line or segment: the ends of paragraphs,
// lines whose letters come from fonts of other heights, segments between
// tabs.  Each line and segment stands on the toolkit's baseline where the
// toolkit draws the whole word, painted plain and selected.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/settings.h>

#include "direction_nesting.h"
#include "gui_test.h"
#include "vesk_test_cells.h"
#include "whole_word.h"

namespace {

// A random word of `length` characters of letters of both directions,
// digits, isolates (first-strong ones too) and embeddings, changing
// direction every few characters, with one to three of the ends of a
// paragraph (a line feed, a carriage return, both, a paragraph separator)
// anywhere in it.  At most 30 embeddings and isolates are open at once in
// a paragraph (as the algorithm's explicit rules open and close them), so
// that none opens past the deepest level: there the toolkit's levels come
// from its algorithm's fault (bench/LIMITS.md), not from the rules.
wxString RandomParagraphsWord(std::mt19937& random, size_t length) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const uint32_t units[] = {'a',    'b',    'c',    'd',    'e',    0x0628, 0x062A, 0x0644,
                            0x0645, 0x05D0, 0x05D1, 0x05E9, '1',    '7',    0x0663, 0x2066,
                            0x2067, 0x2068, 0x2069, 0x202A, 0x202B, 0x202C, ' ',    '.'};
  const char* const ends[] = {"\n", "\r", "\r\n", "\xE2\x80\xA9"};
  std::vector<size_t> breaks;  // after so many characters, the end of a paragraph
  for (int k = pick(1, 3); k > 0; --k) breaks.push_back(size_t(pick(1, int(length) - 1)));
  std::sort(breaks.begin(), breaks.end());
  wxString word;
  std::vector<bool> open;  // the initiators open, whether each is an isolate
  for (size_t count = 0, next = 0; count < length;) {
    const uint32_t unit = units[pick(0, int(sizeof units / sizeof units[0]) - 1)];
    for (int k = pick(1, 3); k > 0 && count < length; --k, ++count) {
      word += wxUniChar(NestedDirectionControl(unit, &open, 30));
      for (; next < breaks.size() && breaks[next] == count + 1; ++next) {
        word += wxString::FromUTF8(ends[pick(0, 3)]);
        open.clear();
      }
    }
  }
  return word;
}

// Cut words (more than kMaxDirectionRuns direction runs) that hold the end
// of a paragraph, and first-strong isolates among the other isolates and
// embeddings: the toolkit lays the word out in paragraphs, each on a
// line of its own in its own direction (a right-to-left one standing at the
// right), and so do they: the pixels of the word painted and painted
// selected, its width and the drags (over the columns of all its lines) as
// the toolkit's whole word gives them.  Painted selected, the pixels of
// antialiased ink where two runs meet are blended as the whole word's
// (pixels a unit of colour off are counted apart and told).
TEST(ShapedWords, CutWordsOfParagraphsStandOnTheToolkitsLines) {
  int words = 0, faint = 0;
  size_t isolates = 0;  // first-strong ones, in the words cut
  for (unsigned seed : {29u, 2029u, 8232u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 4; ++k) {
      const size_t length = 300 + random() % 1200;
      const wxString text = RandomParagraphsWord(random, length);

      SCOPED_TRACE("seed " + std::to_string(seed) + ", word " + std::to_string(k) + ", " +
                   std::to_string(length) + " characters");
      Canvas measuring(10, 10);
      measuring.dc().SetFont(Face("DejaVu Sans", 13));
      PlacedWord placed(text, measuring.dc());
      // A word of few direction runs is laid out whole, as the toolkit's.
      if (placed.word->GetRunCount() <= VeskHtmlWordCell::kMaxDirectionRuns) continue;
      const int whole_height = measuring.dc().GetTextExtent(text).y;
      EXPECT_EQ(placed.word->GetHeight(), whole_height);
      const WholeWordDifference difference =
          CompareWithWholeWord(text, 13, 60, 4, seed + k, whole_height + 10);
      EXPECT_EQ(difference.widget_width, difference.whole_width);
      EXPECT_EQ(difference.unselected_pixels, 0);
      EXPECT_EQ(difference.pixels - difference.faint_pixels, 0);
      EXPECT_EQ(difference.faint_pixels, 0);
      faint += difference.faint_pixels;
      EXPECT_EQ(difference.wrong_drags, 0) << "of " << difference.drags << " drags";
      EXPECT_EQ(difference.highlight_columns, 0);
      EXPECT_EQ(difference.first_wrong, "");
      isolates += text.Freq(wxUniChar(0x2068));
      ++words;
    }
  }
  EXPECT_GE(words, 10) << "of 12 words cut";
  EXPECT_GT(isolates, 200u);
  std::cout << faint << " pixels of " << words
            << " words painted selected off by a unit of colour\n";
}

// A random word of two to four lines, each of 150-400 characters of Latin
// and Hebrew letters, digits, isolates and embeddings, changing direction
// every few characters, and on some lines Arabic or Devanagari letters
// too (consonants, digits and a vowel sign, which after a letter of
// another script ends that letter's cluster), the lines ended by any end
// of a paragraph or a line separator; or, on one line, the same lines
// each ended by closing the embeddings and isolates it opened (joined, they
// would open past the deepest level, where the toolkit's levels come from
// a fault of its own).
wxString RandomLinesOfFontsWord(std::mt19937& random, bool one_line) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const uint32_t common[] = {'a', 'b', 'e', 0x05D0, 0x05D1, 0x05E9, '1',
                             '7', ' ', '.', 0x2066, 0x2067, 0x2069, 0x202B};
  const uint32_t arabic[] = {0x0628, 0x062A, 0x0644, 0x0645, 0x0663};
  const uint32_t devanagari[] = {0x0915, 0x0916, 0x0917, 0x0967, 0x0968, 0x093F};
  const char* const ends[] = {"\n", "\r", "\r\n", "\xE2\x80\xA9", "\xE2\x80\xA8"};
  wxString word;
  for (int line = pick(2, 4); line > 0; --line) {
    const int other = pick(0, 2);  // none, Arabic, Devanagari
    const size_t line_start = word.length();
    const size_t end = line_start + size_t(pick(150, 400));
    size_t open = 0;
    while (word.length() < end) {
      uint32_t code = common[pick(0, 13)];
      if (other == 1 && pick(0, 3) == 0) code = arabic[pick(0, 4)];
      if (other == 2 && pick(0, 3) == 0) code = devanagari[pick(0, 5)];
      if (code == 0x2066 || code == 0x2067) {
        if (open >= 30) code = 0x2069;
        open += code != 0x2069;
      }
      if (code == 0x2069 && open > 0) --open;
      for (int k = pick(1, 3); k > 0; --k) word += wxUniChar(code);
    }
    if (line == 1) continue;
    const wxString line_end = wxString::FromUTF8(ends[pick(0, 4)]);
    if (!one_line) {
      word += line_end;
      continue;
    }
    std::vector<uint32_t> opened;  // each opener's closer, innermost last
    for (size_t k = line_start; k < word.length(); ++k) {
      const uint32_t code = word[k].GetValue();
      if (code == 0x202B) opened.push_back(0x202C);
      if (code == 0x2066 || code == 0x2067) opened.push_back(0x2069);
      if (code == 0x2069 && std::count(opened.begin(), opened.end(), 0x2069u) > 0) {
        while (opened.back() != 0x2069) opened.pop_back();
        opened.pop_back();
      }
    }
    for (auto closer = opened.rbegin(); closer != opened.rend(); ++closer)
      word += wxUniChar(*closer);
  }
  return word;
}

// Cut words of lines whose letters come from fonts of other heights than
// the word's own (Liberation Sans; Arabic from DejaVu Sans, Devanagari from
// Lohit Devanagari): each line as high as the toolkit's, its runs on one
// baseline, so the word as high as the toolkit's whole word, painted plain
// and selected, dragged and highlighted as it; and so the same words on one
// line.
TEST(ShapedWords, CutWordsOfLinesInFontsOfOtherHeightsStandOnTheToolkitsLines) {
  int words = 0, faint = 0;
  for (bool one_line : {false, true}) {
    for (unsigned seed : {31u, 2028u}) {
      std::mt19937 random(seed);
      for (int k = 0; k < 4; ++k) {
        const wxString text = RandomLinesOfFontsWord(random, one_line);
        SCOPED_TRACE(std::string(one_line ? "one line, " : "") + "seed " +
                     std::to_string(seed) + ", word " + std::to_string(k) + ", " +
                     std::to_string(text.length()) + " characters");
        Canvas measuring(10, 10);
        measuring.dc().SetFont(Face("Liberation Sans", 13));
        PlacedWord placed(text, measuring.dc());
        // A word of few direction runs is laid out whole, as the toolkit's.
        if (placed.word->GetRunCount() <= VeskHtmlWordCell::kMaxDirectionRuns) continue;
        const int whole_height = measuring.dc().GetTextExtent(text).y;
        EXPECT_EQ(placed.word->GetHeight(), whole_height);
        const WholeWordDifference difference = CompareWithWholeWord(
            text, 13, 60, 4, seed + k, whole_height + 10, "Liberation Sans");
        EXPECT_EQ(difference.widget_width, difference.whole_width);
        EXPECT_EQ(difference.unselected_pixels, 0);
        EXPECT_EQ(difference.pixels - difference.faint_pixels, 0);
        faint += difference.faint_pixels;
        EXPECT_EQ(difference.wrong_drags, 0) << "of " << difference.drags << " drags";
        EXPECT_EQ(difference.highlight_columns, 0);
        EXPECT_EQ(difference.first_wrong, "");
        ++words;
      }
    }
  }
  EXPECT_GE(words, 12) << "of 16 words cut";
  std::cout << faint << " pixels of " << words
            << " words painted selected off by a unit of colour\n";
}

// A random word of one to six tabs between segments, each of one kind:
// Latin letters that kern, Arabic letters and digits, Hebrew letters with
// points, Devanagari letters and vowel signs, European digits, symbols
// (a star, an arrow, a smiling face, a degree sign), each of 1-10
// characters; nothing; or a segment of 130-300 characters that changes
// direction every character or two between two of those kinds, long
// enough to be cut.  In Liberation Sans the Arabic letters and the star
// come from DejaVu Sans and the Devanagari from Lohit Devanagari, higher
// fonts; in Open Sans the Hebrew, the Arabic and the symbols from DejaVu
// Sans, a lower one.
wxString RandomTabbedWord(std::mt19937& random) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const std::vector<std::vector<uint32_t>> kinds = {
      {'A', 'V', 'T', 'W', 'Y', 'o', 'a', 'e', 'k', 'f'},
      {0x0628, 0x062A, 0x0644, 0x0645, 0x0646, 0x0663},
      {0x05D0, 0x05D1, 0x05E9, 0x05DA, 0x05B8, 0x05BC},
      {0x0915, 0x0916, 0x0917, 0x0930, 0x093F, 0x0947, 0x0967},
      {'0', '1', '2', '5', '7', '9'},
      {0x2605, 0x2192, 0x263A, 0x00B0},
  };
  // A unit of a kind: a letter first, so that a point or a vowel sign
  // has one under it.
  auto unit = [&](size_t kind) {
    const std::vector<uint32_t>& codes = kinds[kind];
    wxString text;
    text += wxUniChar(codes[size_t(pick(0, 3))]);
    if (pick(0, 1)) text += wxUniChar(codes[size_t(pick(0, int(codes.size()) - 1))]);
    return text;
  };
  wxString word;
  for (int tabs = pick(1, 6), segment = 0; segment <= tabs; ++segment) {
    if (segment > 0) word += "\t";
    const int kind = pick(0, 8);
    if (kind == 6) continue;  // nothing
    if (kind == 7 || kind == 8) {
      // Two kinds of other directions, to be cut.
      const size_t a = size_t(pick(0, 1)) ? 0 : 3, b = size_t(pick(1, 2));
      const size_t length = size_t(pick(130, 300));
      wxString cut;
      for (size_t units = 0; cut.length() < length; ++units) cut += unit(units % 2 ? a : b);
      word += cut;
      continue;
    }
    wxString text;
    for (int count = pick(1, 6); count > 0; --count) text += unit(size_t(kind));
    word += text.Left(10);
  }
  return word;
}

// Where the toolkit puts a segment of a word between tabs: laid out alone
// at the first tab stop (every eight spaces of the word's font from its
// left edge) at least a space past the segment before it; its width and
// its ascent.
struct TabbedSegment {
  size_t first, end;
  int x, width, ascent;
};

std::vector<TabbedSegment> ToolkitSegments(wxDC& dc, const wxString& text) {
  const int space = dc.GetTextExtent(" ").x;
  std::vector<TabbedSegment> segments;
  int x = 0;
  for (size_t first = 0;;) {
    size_t end = text.find('\t', first);
    if (end == wxString::npos) end = text.length();
    wxCoord width = 0, height = 0, descent = 0;
    if (end > first) dc.GetTextExtent(text.Mid(first, end - first), &width, &height, &descent);
    segments.push_back({first, end, x, width, height - descent});
    if (end == text.length()) return segments;
    x = (x + width + space + 8 * space - 1) / (8 * space) * (8 * space);
    first = end + 1;
  }
}

// Draws each segment as the toolkit draws it alone, where ToolkitSegments
// puts it, on the baseline `ascent` below the word's corner (10, 5).
void DrawSegments(wxDC& dc, const wxString& text, const std::vector<TabbedSegment>& segments,
                  int ascent, size_t begin = 0, size_t end = SIZE_MAX) {
  for (size_t k = begin; k < std::min(end, segments.size()); ++k) {
    const TabbedSegment& segment = segments[k];
    if (segment.end > segment.first)
      dc.DrawText(text.Mid(segment.first, segment.end - segment.first), 10 + segment.x,
                  5 + ascent - segment.ascent);
  }
}

// Paints the word's container as a window paints a page (its text black),
// with the characters [from, to) of the word selected when from < to.
void PaintInBlack(Canvas& canvas, PlacedWord& placed, int from, int to) {
  canvas.ClearForText();
  VeskHtmlSelection selection;
  selection.Set(placed.word, placed.word);
  selection.SetFromCharRange(wxPoint(from, to));
  selection.SetToCharRange(wxPoint(from, to));
  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info;
  info.style = &style;
  info.selection = from < to ? &selection : nullptr;
  info.pageBgColour = *wxWHITE;
  info.fgColour = *wxBLACK;
  placed.root.Draw(canvas.dc(), 0, 0, 0, canvas.dc().GetSize().y - 1, info);
}

// Words of segments between tabs in fonts of other heights than the
// word's own (in Liberation Sans and in Open Sans, at 13 and 20 points),
// a few told and the rest from RandomTabbedWord: every segment, and every
// run of one cut (for its directions, or simple text every 128
// characters), stands on the baseline of the toolkit's line of the whole
// word, where the toolkit draws each segment alone at its tab stop;
// painted plain, and with whole segments selected (and the tabs between
// them, and the one after, by chance) over their columns in the word's
// rows, drawn there in the selection's colours (over the word drawn
// whole; simple text, alone), in no differing pixel;
// the word as wide, as high and as deep as that line (whose tabs between
// texts of another direction level stand in the word's font: "कب\tب" in
// Open Sans).
TEST(ShapedWords, SegmentsBetweenTabsInFontsOfOtherHeightsStandOnTheLinesBaseline) {
  std::vector<wxString> words = {
      wxString::FromUTF8("Vesk\tكتب"),
      wxString::FromUTF8("كتب\tVesk"),
      wxString::FromUTF8("Type\tकिताब\t2026"),
      wxString::FromUTF8("שָׁלוֹם\t\tسلام"),
      wxString::FromUTF8("AV\t★→\t7"),
      wxString::FromUTF8("कب\tب"),
      Repeat("a\xD8\xA8", 130) + wxString::FromUTF8("\tकि\tV"),
      wxString::FromUTF8("12\t") + Repeat("\xD7\x90\xE0\xA4\x95", 130),
      wxString('a', 128) + wxString::FromUTF8("★★\tV"),
  };
  const size_t told = words.size();
  for (unsigned seed : {9u, 2027u, 40960u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 8; ++k) words.push_back(RandomTabbedWord(random));
  }
  std::mt19937 random(5);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int different_words = 0, cut = 0;
  for (size_t w = 0; w < words.size(); ++w) {
    const wxString& text = words[w];
    for (const char* face : {"Liberation Sans", "Open Sans"}) {
      const int points = w % 2 ? 20 : 13;
      SCOPED_TRACE((w < told ? "word " : "generated word ") + std::to_string(w) + " in " +
                   face + " at " + std::to_string(points) + ": " +
                   std::string(text.Left(40).utf8_str()));
      Canvas measuring(10, 10);
      measuring.dc().SetFont(Face(face, points));
      wxDC& dc = measuring.dc();
      const std::vector<TabbedSegment> segments = ToolkitSegments(dc, text);
      wxCoord line_width = 0, line_height = 0, line_descent = 0;
      dc.GetTextExtent(text, &line_width, &line_height, &line_descent);
      const int ascent = line_height - line_descent;
      const int width = segments.back().x + segments.back().width;

      SideBySide sides(text, face, width + 40, line_height + 20, points);
      VeskHtmlWordCell& word = *sides.placed.word;
      cut += word.GetRunCount() > segments.size();
      EXPECT_EQ(word.GetWidth(), width);
      EXPECT_EQ(word.GetHeight(), line_height);
      EXPECT_EQ(word.GetDescent(), line_descent);
      int pixels = 0;
      for (int selection = 0; selection < 4; ++selection) {
        int from = 0, to = 0, left = 0, right = 0;  // the selected columns
        size_t i = 0, j = 0;                        // the segments selected
        if (selection > 0) {
          i = size_t(pick(0, int(segments.size()) - 1));
          j = size_t(pick(int(i), int(segments.size()) - 1));
          const bool tab = j + 1 < segments.size() && pick(0, 1);
          from = int(segments[i].first);
          to = int(segments[j].end) + tab;
          left = segments[i].x;
          right = tab ? segments[j + 1].x : segments[j].x + segments[j].width;
        }
        PaintInBlack(sides.widget, sides.placed, from, to);
        sides.whole.ClearForText();
        wxDC& whole = sides.whole.dc();
        DrawSegments(whole, text, segments, ascent);
        wxImage expected = sides.whole.Snapshot();
        const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        const wxColour highlight_text =
            wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
        if (from < to && !word.IsShaped()) {
          // Simple text draws its selected part alone, as wxHtmlWindow
          // does: the text before it, the selection's background over its
          // columns in the word's rows and its text in the selection's
          // colours, then the text after it.
          sides.whole.ClearForText();
          DrawSegments(whole, text, segments, ascent, 0, i);
          whole.SetBrush(wxBrush(highlight));
          whole.SetPen(*wxTRANSPARENT_PEN);
          whole.DrawRectangle(10 + left, 5, right - left, line_height);
          whole.SetTextForeground(highlight_text);
          DrawSegments(whole, text, segments, ascent, i, j + 1);
          whole.SetTextForeground(*wxBLACK);
          DrawSegments(whole, text, segments, ascent, j + 1);
          expected = sides.whole.Snapshot();
        } else if (from < to) {
          // A shaped word is drawn whole, and its selected columns again
          // in the selection's colours over its background.
          whole.SetBackground(wxBrush(highlight));
          whole.Clear();
          whole.SetTextForeground(highlight_text);
          DrawSegments(whole, text, segments, ascent);
          const wxImage highlighted = sides.whole.Snapshot();
          for (int x = 10 + left; x < 10 + right; ++x) {
            for (int y = 5; y < 5 + line_height; ++y)
              expected.SetRGB(x, y, highlighted.GetRed(x, y), highlighted.GetGreen(x, y),
                              highlighted.GetBlue(x, y));
          }
        }
        const int differ = DifferentPixels(sides.widget.Snapshot(), expected);
        EXPECT_EQ(differ, 0) << "selected " << from << " to " << to;
        pixels += differ;
      }
      different_words += pixels > 0;
    }
  }
  EXPECT_GE(cut, 12) << "words with a segment cut";
  std::cout << different_words << " of " << 2 * words.size()
            << " words of tabs differ from the toolkit's segments; " << cut
            << " of them cut\n";
}

}  // namespace
