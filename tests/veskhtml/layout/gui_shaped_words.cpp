// Words of scripts that the display system shapes: right-to-left letters,
// marks on their base letters, joined letters and conjuncts.  Each is
// compared with what the toolkit draws: the word drawn whole by the
// toolkit beside the widget's paint, and the letters under a drag read
// from the ink of the word's parts drawn by the toolkit.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "direction_nesting.h"
#include "gui_test.h"
#include "heap_use.h"
#include "random_word.h"
#include "shaped_text.h"
#include "vesk_test_cells.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"

#include <dlfcn.h>

// The most first-strong isolates (U+2068) in one text handed to the
// display system's layout, through the toolkit or the widget.
static size_t g_mostIsolatesHanded = 0;
// The longest text handed to it, in bytes.
static size_t g_longestHanded = 0;
// How many texts were handed to it.
static size_t g_textsHanded = 0;

extern "C" void pango_layout_set_text(PangoLayout* layout, const char* text, int length) {
  typedef void (*SetText)(PangoLayout*, const char*, int);
  static const SetText set_text =
      reinterpret_cast<SetText>(dlsym(RTLD_NEXT, "pango_layout_set_text"));
  const std::string handed =
      length < 0 ? std::string(text) : std::string(text, size_t(length));
  size_t isolates = 0;
  for (size_t at = handed.find("\xE2\x81\xA8"); at != std::string::npos;
       at = handed.find("\xE2\x81\xA8", at + 3))
    ++isolates;
  g_mostIsolatesHanded = std::max(g_mostIsolatesHanded, isolates);
  g_longestHanded = std::max(g_longestHanded, handed.size());
  ++g_textsHanded;
  set_text(layout, text, length);
}

namespace {

wxFont Face(const char* name, int points) { return wxFont(wxFontInfo(points).FaceName(name)); }

wxString Repeat(const char* utf8, int times) {
  wxString text;
  for (int k = 0; k < times; ++k) text += wxString::FromUTF8(utf8);
  return text;
}

// A word in a container whose corner stands at (10, 5), laid out.
struct PlacedWord {
  VeskHtmlContainerCell root;
  VeskHtmlWordCell* word;
  PlacedWord(const wxString& text, wxDC& dc) {
    root.SetIndents(10, 0, 5, 0);
    word = new VeskHtmlWordCell(text, dc);
    root.AppendCell(word);
    root.Layout(100000);
  }
};

// The widget's canvas and the toolkit's, both in a face at 13 points (or
// the size given), and the word placed for the widget's.
wxDC& InFace(Canvas& canvas, const char* face, int points = 13) {
  canvas.dc().SetFont(Face(face, points));
  return canvas.dc();
}

struct SideBySide {
  Canvas widget, whole;
  PlacedWord placed;
  SideBySide(const wxString& text, const char* face, int width, int height, int points = 13)
      : widget(width, height), whole(width, height),
        placed(text, InFace(widget, face, points)) {
    InFace(whole, face, points);
  }
};

// Paints the word's container, with a selection of the word's characters
// [from, to) when from < to.
void Paint(Canvas& canvas, PlacedWord& placed, int from = 0, int to = 0) {
  canvas.ClearForText();
  DrawWithWordSelected(placed.root, canvas.dc(), from < to ? placed.word : nullptr, from, to);
}

// Draws a text as the toolkit draws it whole, black on white, at (x, y).
void DrawWhole(Canvas& canvas, const wxString& text, int x, int y) {
  canvas.ClearForText();
  canvas.dc().DrawText(text, x, y);
}

// The pixels that differ in columns from `first_column` on, up to
// `end_column`.
int DifferentPixels(const wxImage& a, const wxImage& b, int first_column = 0,
                    int end_column = INT_MAX) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = std::max(0, first_column); x < std::min(a.GetWidth(), end_column); ++x)
      count += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
               a.GetBlue(x, y) != b.GetBlue(x, y);
  return count;
}

// The pixels that differ by at most 1 in each colour (antialiased ink
// blended otherwise).
int FaintlyDifferentPixels(const wxImage& a, const wxImage& b) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const int red = std::abs(a.GetRed(x, y) - b.GetRed(x, y));
      const int green = std::abs(a.GetGreen(x, y) - b.GetGreen(x, y));
      const int blue = std::abs(a.GetBlue(x, y) - b.GetBlue(x, y));
      count += red + green + blue > 0 && std::max(red, std::max(green, blue)) <= 1;
    }
  return count;
}

// The columns of an image that show the selection's background in the
// rows [top, top + height).
std::vector<int> HighlightColumns(const wxImage& image, int top, int height) {
  const std::string highlight =
      ColourText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  std::vector<int> columns;
  for (int x = 0; x < image.GetWidth(); ++x) {
    bool shows = false;
    for (int y = top; y < top + height && !shows; ++y)
      shows = PixelText(image, x, y) == highlight;
    if (shows) columns.push_back(x);
  }
  return columns;
}

// Draws a text as the toolkit draws it whole at (x, y), then in each band
// of the given columns (device pixels) of the rows [y, y + height) the
// selection's background and the text drawn whole in the selection's
// colours, clipped to the band.
void DrawWholeHighlighted(Canvas& canvas, const wxString& text, int x, int y, int height,
                          const std::vector<int>& columns) {
  wxDC& dc = canvas.dc();
  DrawWhole(canvas, text, x, y);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (size_t k = 0; k < columns.size();) {
    size_t end = k + 1;
    while (end < columns.size() && columns[end] == columns[end - 1] + 1) ++end;
    const wxRect band(dc.DeviceToLogicalX(columns[k]), y, columns[end - 1] - columns[k] + 1,
                      height);
    dc.DrawRectangle(band);
    dc.SetClippingRegion(band);
    dc.DrawText(text, x, y);
    dc.DestroyClippingRegion();
    k = end;
  }
}

// The first and last column of an image that hold ink; (-1, -1) without.
std::pair<int, int> InkColumns(const wxImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.GetWidth(); ++x)
    for (int y = 0; y < image.GetHeight(); ++y)
      if (image.GetRed(x, y) < 200) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// Each word looks exactly as the toolkit draws it whole: a right-to-left
// word and line past 128 characters, marks and conjuncts where a cut every
// 128 characters would fall inside a cluster, a thousand marks on one
// letter (of which those past the 128th would stand hundreds of pixels
// above the line).  Selected, its highlighted columns show the same letters drawn
// whole in the selection's colours.
TEST(ShapedWords, LookAsTheToolkitDrawsThemWhole) {
  const struct {
    const char* name;
    const char* face;
    wxString text;
    int from, to;  // a selection of whole clusters
  } cases[] = {
      {"an Arabic word of 160 letters", "DejaVu Sans", Repeat("محمد", 32) + Repeat("كتاب", 8),
       40, 100},
      {"an Arabic line with spaces", "DejaVu Sans", Repeat("محمد كتاب ", 16), 30, 90},
      {"e and U+0301, cut at 128 inside a letter", "DejaVu Sans",
       "a" + Repeat("e\xCC\x81", 100), 51, 151},
      {"Devanagari, cut at 128 inside a conjunct", "Lohit Devanagari", Repeat("क्ष", 60), 60,
       120},
      {"a thousand marks on one letter", "DejaVu Sans", "a" + Repeat("\xCC\x81", 1000), 0,
       1001},
      {"letters around long stretches of zero-width spaces and word joiners", "DejaVu Sans",
       "a" + Repeat("\xE2\x80\x8B", 300) + "b" + Repeat("\xE2\x81\xA0", 300) + "c", 250, 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideBySide sides(c.text, c.face, 1700, 60);
    Canvas &widget = sides.widget, &whole = sides.whole;
    PlacedWord& placed = sides.placed;
    ASSERT_LT(placed.word->GetWidth() + 20, 1700);
    Paint(widget, placed);
    DrawWhole(whole, c.text, 10, 5);
    EXPECT_EQ(DifferentPixels(widget.Snapshot(), whole.Snapshot()), 0);
    // A drag across it takes all of it.
    int i = -7, j = -7;
    placed.word->SelectionCharRange(widget.dc(), wxPoint(5, 10),
                                    wxPoint(placed.word->GetWidth() + 15, 10), &i, &j);
    EXPECT_EQ(wxPoint(i, j), wxPoint(0, int(c.text.length())));

    // Selected: the columns the paint highlights, and in them the word
    // drawn whole in the selection's colours.
    Paint(widget, placed, c.from, c.to);
    const wxImage selected = widget.Snapshot();
    const std::vector<int> columns = HighlightColumns(selected, 5, placed.word->GetHeight());
    ASSERT_FALSE(columns.empty());
    DrawWholeHighlighted(whole, c.text, 10, 5, placed.word->GetHeight(), columns);
    EXPECT_EQ(DifferentPixels(selected, whole.Snapshot()), 0);
  }
}

// Words of grapheme clusters for the drag and highlight tests, each in a
// face that has its letters: letters with marks, conjuncts and
// right-to-left letters.  (The right-to-left letters here never join, so
// each part has the letters of the whole.)
struct ClusterWord {
  const char* name;
  const char* face;
  std::vector<std::string> clusters;
  bool right_to_left;

  int count() const { return int(clusters.size()); }
  // The text of clusters [from, to).
  wxString Join(int from, int to) const {
    std::string text;
    for (int k = from; k < to; ++k) text += clusters[k];
    return wxString::FromUTF8(text);
  }
};

const ClusterWord kClusterWords[] = {
    {"letters with marks",
     "DejaVu Sans",
     {"e\xCC\x81", "e\xCC\x81", "e\xCC\x81", "e\xCC\x81", "e\xCC\x81", "a\xCC\x88\xCC\x81",
      "o\xCC\x83", "e\xCC\x81"},
     false},
    {"conjuncts", "Lohit Devanagari", {"क्ष", "त्र", "क्ष", "ज्ञ", "क्ष", "त्र", "क्ष"}, false},
    {"right-to-left letters",
     "DejaVu Sans",
     {"د", "ذ", "ر", "ز", "و", "د", "ر", "ز", "ذ", "و"},
     true},
};

// The ink edge of the word's k-th cluster (0 <= k <= its cluster count),
// the word drawn whole by the toolkit with its corner at `corner` in the
// canvas's font: cluster k lies between edges k and k + 1, counted from
// the left for left-to-right text and from the right for right-to-left
// text.  A left-to-right word's first k clusters end where its k-th
// cluster ends; a right-to-left word's clusters from the k-th on, drawn
// at the word's left, end where its k-th cluster ends.
int ClusterInkEdge(Canvas& canvas, const ClusterWord& word, const wxPoint& corner, int k) {
  const int count = word.count();
  if (k == 0 || k == count) {
    DrawWhole(canvas, word.Join(0, count), corner.x, corner.y);
    const std::pair<int, int> ink = InkColumns(canvas.Snapshot());
    return (k == 0) == word.right_to_left ? ink.second + 1 : ink.first;
  }
  DrawWhole(canvas, word.right_to_left ? word.Join(k, count) : word.Join(0, k), corner.x,
            corner.y);
  return InkColumns(canvas.Snapshot()).second + 1;
}

// Every cluster's ink edge, k from 0 to the cluster count.
std::vector<int> ClusterInkEdges(Canvas& canvas, const ClusterWord& word,
                                 const wxPoint& corner) {
  std::vector<int> edges;
  for (int k = 0; k <= word.count(); ++k)
    edges.push_back(ClusterInkEdge(canvas, word, corner, k));
  return edges;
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

// The display system lays out a stretch of invisible characters in time
// that grows with the square of its length, and a text of many characters
// in little width takes long too: a text with a stretch of invisible
// characters as long as a run, or of more than kMaxShapedLength
// characters, is cut into runs; other words within the width limit, a
// short stretch of invisible characters in them, stay one run.
TEST(ShapedWords, WhatIsLaidOutWholeIsBounded) {
  // A letter with nine marks: ten characters.
  const char marked[] =
      "a\xCC\x81\xCC\x88\xCC\x83\xCC\x81\xCC\x88\xCC\x83\xCC\x81\xCC\x88\xCC\x83";
  const struct {
    const char* name;
    wxString text;
    bool whole;
  } cases[] = {
      {"10 000 zero-width spaces", Repeat("\xE2\x80\x8B", 10000), false},
      {"10 000 word joiners between two letters", "a" + Repeat("\xE2\x81\xA0", 10000) + "b",
       false},
      {"an Arabic word of 20 000 letters", Repeat("محمد", 5000), true},
      {"the same with 100 zero-width spaces in it",
       Repeat("محمد", 2500) + Repeat("\xE2\x80\x8B", 100) + Repeat("محمد", 2500), true},
      {"200 000 characters of letters with marks", Repeat(marked, 20000), true},
      {"300 000 characters of letters with marks", Repeat(marked, 30000), false},
  };
  Canvas canvas(10, 10);
  canvas.dc().SetFont(Face("DejaVu Sans", 13));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VeskHtmlWordCell word(c.text, canvas.dc());
    ASSERT_LT(word.GetWidth(), int64_t(VeskHtmlWordCell::kMaxShapedWidth));
    if (c.whole)
      EXPECT_EQ(word.GetRunCount(), 1u);
    else
      EXPECT_GE(word.GetRunCount(), c.text.length() / VeskHtmlWordCell::kRunLength);
  }
}

// The display system's bidirectional algorithm reads memory it has freed
// on a text whose embeddings open past the deepest level (125): such a
// word, however short, is cut and never handed over as it stands; one that
// stays within the deepest level is laid out whole.
TEST(ShapedWords, AWordNestedPastTheDeepestLevelIsNeverHandedOverWhole) {
  Canvas canvas(400, 40);
  canvas.dc().SetFont(Face("DejaVu Sans", 13));
  // From the Hebrew letter's level 1, 62 embeddings open 2 to 124; the
  // 63rd would open 126.
  const wxString alef = wxString::FromUTF8("\xD7\x90");
  VeskHtmlWordCell within(alef + Repeat("\xE2\x80\xAA", 62) + "b", canvas.dc());
  EXPECT_EQ(within.GetRunCount(), 1u);
  VeskHtmlWordCell past(alef + Repeat("\xE2\x80\xAA", 63) + "b", canvas.dc());
  EXPECT_GT(past.GetRunCount(), 1u);
}

// The display system resolves each first-strong isolate by reading on to
// the text's end: a word of many is handed over with each resolved (the
// isolates it stands for), and draws as the toolkit draws it whole.  The
// word's own pieces measured when it is set hold at most a run.
TEST(ShapedWords, FirstStrongIsolatesAreHandedOverResolved) {
  const wxString texts[] = {
      Repeat("\xE2\x81\xA8\xE2\x81\xA9.", 700),  // laid out whole, kept
      Repeat("\xE2\x81\xA8\xE2\x81\xA9."
             "\xD7\x90",
             60),  // laid out whole
  };
  for (const wxString& text : texts) {
    SCOPED_TRACE(text.length());
    SideBySide sides(text, "DejaVu Sans", 1700, 60);
    ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
    g_mostIsolatesHanded = 0;
    Paint(sides.widget, sides.placed, 3, 40);
    EXPECT_EQ(g_mostIsolatesHanded, 0u);
    DrawWhole(sides.whole, text, 10, 5);
    Paint(sides.widget, sides.placed);
    EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
  }
}

// Whether a word is cut into runs of at most kRunLength characters, each
// but the hidden rest of a cluster longer than that (which follows a run
// of kRunLength characters).
testing::AssertionResult CutIntoShortRuns(const VeskHtmlWordCell& word, size_t length) {
  const size_t most = VeskHtmlWordCell::kRunLength;
  if (word.GetRunCount() < 2) return testing::AssertionFailure() << "laid out whole";
  for (size_t run = 0; run < word.GetRunCount(); ++run) {
    const size_t first = word.GetRunFirst(run);
    const size_t end = run + 1 < word.GetRunCount() ? word.GetRunFirst(run + 1) : length;
    const bool rest = run > 0 && first - word.GetRunFirst(run - 1) == most;
    if (end - first > most && !rest)
      return testing::AssertionFailure() << "run " << run << " holds " << end - first;
  }
  return testing::AssertionSuccess();
}

// Every default-ignorable character (Unicode's list: here each range's
// first and last), in clusters of one to eight characters (the character
// and joiners after it), alone or between letters, and all of them mixed:
// the display system lays a stretch of them out in time that grows with
// the square of its length, so a word holding kRunLength of them in a row
// is cut into short runs, and one holding one fewer in a row, between
// letters, is not.  The words are longer than kWholeLength, far shorter
// than the width and length limits.
TEST(ShapedWords, EveryStretchOfDefaultIgnorableCharactersIsCut) {
  const uint32_t ranges[][2] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  std::vector<wxString> ignorables;
  for (const auto& range : ranges)
    for (uint32_t code : {range[0], range[1]}) {
      if (code != range[0] || ignorables.empty() || ignorables.back() != wxUniChar(code))
        ignorables.push_back(wxString(wxUniChar(code)));
    }
  const wxString joiner = wxString::FromUTF8("\xE2\x80\x8D");
  const size_t length = VeskHtmlWordCell::kWholeLength + 500;
  // Clusters of the character and `size` - 1 joiners, to `length`
  // characters, every stretch of `stretch` characters after a letter.
  auto word = [&](const std::vector<wxString>& characters, int size, size_t stretch) {
    wxString text;
    for (size_t k = 0; text.length() < length; ++k) {
      if (k % stretch == 0) text += "x";
      text += characters[k % characters.size()];
      if (size > 1) text += wxString(joiner.GetChar(0), size_t(size - 1));
    }
    return text;
  };
  Canvas canvas(10, 10);
  canvas.dc().SetFont(Face("Liberation Sans", 13));
  const size_t run = VeskHtmlWordCell::kRunLength;
  for (int size = 1; size <= 8; ++size) {
    for (const wxString& ignorable : ignorables) {
      SCOPED_TRACE("U+" + std::to_string(ignorable.GetChar(0).GetValue()) +
                   " in clusters of " + std::to_string(size));
      for (bool between_letters : {false, true}) {
        const wxString text = word({ignorable}, size, between_letters ? 200 : length);
        VeskHtmlWordCell cell(text, canvas.dc());
        EXPECT_TRUE(CutIntoShortRuns(cell, text.length()))
            << (between_letters ? "between letters" : "alone");
      }
    }
    SCOPED_TRACE("all of them mixed, in clusters of " + std::to_string(size));
    const wxString mixed = word(ignorables, size, length);
    VeskHtmlWordCell cell(mixed, canvas.dc());
    EXPECT_TRUE(CutIntoShortRuns(cell, mixed.length()));
    // One fewer than a run's length in a row, between letters: one run.
    wxString short_stretches;
    while (short_stretches.length() < length)
      short_stretches += "x" + word(ignorables, size, length).Left(run - 1) + "y";
    VeskHtmlWordCell whole(short_stretches, canvas.dc());
    EXPECT_EQ(whole.GetRunCount(), 1u);
  }
}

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
    SideBySide sides(text, "DejaVu Sans", width + 20, 40);
    sides.widget.dc().SetFont(Face("DejaVu Sans", 9));
    sides.whole.dc().SetFont(Face("DejaVu Sans", 9));
    PlacedWord placed(text, sides.widget.dc());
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

// A drag over the whole word, placed at x 10, from either side takes all
// of it.
void ExpectADragOverAllTakesAll(const PlacedWord& placed, wxDC& dc, int width, size_t length) {
  for (bool backwards : {false, true}) {
    wxPoint from(5, 10), to(width + 15, 10);
    if (backwards) std::swap(from, to);
    int i = -7, j = -7;
    placed.word->SelectionCharRange(dc, from, to, &i, &j);
    EXPECT_EQ(wxPoint(i, j), wxPoint(0, int(length)))
        << (backwards ? "backwards" : "forwards");
  }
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
    ASSERT_GT(c.text.length(), VeskHtmlWordCell::kWholeLength);
    Canvas measuring(10, 10);
    measuring.dc().SetFont(Face("DejaVu Sans", 9));
    const int width = measuring.dc().GetTextExtent(c.text).x;
    SideBySide sides(c.text, "DejaVu Sans", width + 40, 40);
    for (Canvas* canvas : {&sides.widget, &sides.whole})
      canvas->dc().SetFont(Face("DejaVu Sans", 9));
    PlacedWord placed(c.text, sides.widget.dc());
    EXPECT_EQ(placed.word->GetRunCount() > 1, c.cut);
    EXPECT_EQ(placed.word->GetWidth(), width);
    Paint(sides.widget, placed);
    DrawWhole(sides.whole, c.text, 10, 5);
    EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
    ExpectADragOverAllTakesAll(placed, sides.widget.dc(), width, c.text.length());
  }
}

// A right-to-left word cut into runs whose long stretch of brackets is
// cut too: the part of the stretch without a letter stands right to left
// as in the whole word, its brackets mirrored.
TEST(ShapedWords, PunctuationCutFromRightToLeftLettersKeepsTheirDirection) {
  wxString text;
  for (int k = 0; k < 8; ++k) text += Repeat("دذ", 1) + Repeat("([", 70) + "ab";
  text += Repeat("دab", 100);
  ASSERT_GT(text.length(), VeskHtmlWordCell::kWholeLength);
  Canvas measuring(10, 10);
  measuring.dc().SetFont(Face("DejaVu Sans", 9));
  const int width = measuring.dc().GetTextExtent(text).x;
  SideBySide sides(text, "DejaVu Sans", width + 40, 40);
  for (Canvas* canvas : {&sides.widget, &sides.whole})
    canvas->dc().SetFont(Face("DejaVu Sans", 9));
  PlacedWord placed(text, sides.widget.dc());
  EXPECT_GT(placed.word->GetRunCount(), VeskHtmlWordCell::kMaxDirectionRuns);
  EXPECT_EQ(placed.word->GetWidth(), width);
  Paint(sides.widget, placed);
  DrawWhole(sides.whole, text, 10, 5);
  EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
  ExpectADragOverAllTakesAll(placed, sides.widget.dc(), width, text.length());
}

// Where the toolkit's clusters start in a text (its cursor positions), as
// the toolkit reads the text's UTF-8 form.
std::vector<bool> ToolkitClusterStarts(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  std::vector<PangoLogAttr> attributes(text.length() + 1);
  pango_get_log_attrs(utf8.data(), int(utf8.length()), -1, pango_language_get_default(),
                      attributes.data(), int(attributes.size()));
  std::vector<bool> starts(text.length());
  for (size_t i = 0; i < text.length(); ++i)
    starts[i] = i == 0 || attributes[i].is_cursor_position;
  return starts;
}

// Where grapheme clusters begin in texts of the characters that stand
// alone (controls of direction, zero-width spaces, the byte order mark,
// the soft hyphen, the word joiner) among letters, marks, joiners and
// regional indicators, one to three in a row of each, from a seeded
// generator: as the display system's rules give its cursor positions in
// the text whole.  The last hundred texts of each seed also hold stretches
// of 60-69 of the former (those of 64 and more are passed over), with
// joiners beside them.
TEST(ShapedWords, ClusterStartsAmongControlsAsTheDisplaySystemGivesThem) {
  const uint32_t alone[] = {0x200B, 0x200E, 0x200F, 0x061C, 0x202A, 0x202E,
                            0x2066, 0x2069, 0xFEFF, 0x00AD, 0x2060};
  const uint32_t others[] = {'a',    'b',    0x0301, 0x0628, 0x064E,  0x200D,
                             0x200C, 0xFE0F, 0x0915, '\r',   0x1F1E6, 0x1F1E7};
  size_t differing = 0;
  for (uint32_t seed : {11u, 2029u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 400; ++k) {
      // Of every eight characters, how many stand alone; and the longest
      // stretch of others.
      const size_t alone_share = 1 + random() % 7, longest_other = 1 + random() % 3;
      const size_t length = 1 + random() % (k % 4 == 0 ? 400 : 40);
      const bool long_stretches = k >= 300;
      wxString text;
      while (text.length() < length) {
        if (random() % 8 < alone_share) {
          const bool long_one = long_stretches && random() % 3 == 0;
          const wxUniChar joiner(random() % 2 ? 0x200D : 0x200C);
          if (long_one && random() % 2) text += joiner;
          text += wxString(wxUniChar(alone[random() % 11]),
                           long_one ? 60 + random() % 10 : 1 + random() % 3);
          if (long_one && random() % 2) text += joiner;
        } else {
          for (size_t n = 1 + random() % longest_other; n > 0; --n)
            text += wxUniChar(others[random() % 12]);
        }
      }
      const std::vector<bool> theirs = ToolkitClusterStarts(text);
      const std::vector<bool> ours = VeskClusterStarts(text);
      ASSERT_EQ(ours.size(), text.length());
      for (size_t i = 0; i < text.length(); ++i) {
        if (ours[i] == theirs[i]) continue;
        if (differing++ > 0) continue;
        std::string around;
        for (size_t j = i >= 3 ? i - 3 : 0; j < std::min(text.length(), i + 3); ++j)
          around += wxString::Format(" %04X", unsigned(text[j].GetValue())).ToStdString();
        ADD_FAILURE() << "character " << i << " of" << around << ": ours " << ours[i];
      }
    }
  }
  EXPECT_EQ(differing, 0u);
}

// Texts from a seeded generator over character classes, one to four
// classes a text (letters of several scripts, combining marks, digits,
// spaces, controls of direction, joiners, selectors, brackets, quotation
// marks and mirrored signs, emoji, the Arabic tatweel, private use and
// unassigned characters, and lone surrogates, which have no UTF-8 form),
// up to 300 characters long.
std::vector<wxString> TextsOfEveryClass(uint32_t seed, int count) {
  const uint32_t classes[][2] = {
      {'a', 'z'},       {0x0627, 0x064A}, {0x064B, 0x0652}, {0x05D0, 0x05EA}, {0x0591, 0x05C7},
      {0x0915, 0x0939}, {0x093E, 0x094D}, {0x0370, 0x03FF}, {0x0400, 0x044F}, {0x0E01, 0x0E3A},
      {0x3041, 0x3096}, {0x4E00, 0x4E20}, {0x1100, 0x11FF}, {0x0300, 0x036F}, {0x3099, 0x309A},
      {'0', '9'},       {' ', '/'},       {'(', ')'},       {'<', '>'},       {'[', ']'},
      {'{', '}'},       {0x00AB, 0x00AB}, {0x00BB, 0x00BB}, {0x2018, 0x201D}, {0x2039, 0x203A},
      {0x2045, 0x2046}, {0x27E6, 0x27EB}, {0x3008, 0x3011}, {0xFF08, 0xFF09}, {0x0F3A, 0x0F3D},
      {0x169B, 0x169C}, {0x2200, 0x22FF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069},
      {0x200C, 0x200D}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0x061C, 0x061C}, {0x0640, 0x0640},
      {0x1F600, 0x1F64F}, {0x1F1E6, 0x1F1FF}, {0xE000, 0xE010}, {0x0378, 0x0379}, {0xD800, 0xDFFF},
  };
  const size_t class_count = sizeof classes / sizeof classes[0];
  std::mt19937 random(seed);
  std::vector<wxString> texts;
  for (int k = 0; k < count; ++k) {
    std::vector<size_t> picked(1 + random() % 4);
    for (size_t& picked_class : picked) picked_class = random() % class_count;
    const size_t length = 1 + random() % 300;
    wxString text;
    while (text.length() < length) {
      const auto& range = classes[picked[random() % picked.size()]];
      text += wxUniChar(range[0] + uint32_t(random() % (range[1] - range[0] + 1)));
    }
    texts.push_back(text);
  }
  return texts;
}

// The script each character takes, as the display system's script runs
// (Pango's, over the text as the toolkit hands it over) give it, for
// texts of every class: with brackets and the like, whose script is that
// of their opening one, and without.
TEST(ShapedWords, ScriptsOfEveryClassAsTheDisplaySystemsScriptRuns) {
  size_t differing = 0, without_pairs = 0;
  for (const wxString& text : TextsOfEveryClass(4177, 3000)) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::vector<int> theirs;
    PangoScriptIter* iter = pango_script_iter_new(utf8.data(), int(utf8.length()));
    do {
      const char *start = nullptr, *end = nullptr;
      PangoScript script = PANGO_SCRIPT_COMMON;
      pango_script_iter_get_range(iter, &start, &end, &script);
      for (const char* at = start; at < end; at = g_utf8_next_char(at)) theirs.push_back(script);
    } while (pango_script_iter_next(iter));
    pango_script_iter_free(iter);
    bool pairs = false;
    for (wxUniChar c : text) {
      gunichar mirror = 0;
      const GUnicodeType type = g_unichar_type(c.GetValue());
      pairs = pairs || g_unichar_get_mirror_char(c.GetValue(), &mirror) ||
              type == G_UNICODE_OPEN_PUNCTUATION || type == G_UNICODE_CLOSE_PUNCTUATION ||
              type == G_UNICODE_INITIAL_PUNCTUATION || type == G_UNICODE_FINAL_PUNCTUATION;
    }
    without_pairs += !pairs;
    const std::vector<uint8_t> ours = VeskCharacterScripts(text);
    ASSERT_EQ(ours.size(), text.length());
    ASSERT_EQ(theirs.size(), text.length());
    for (size_t i = 0; i < text.length(); ++i) {
      if (ours[i] == theirs[i] || differing++ > 0) continue;
      ADD_FAILURE() << "character " << i << " (" << std::hex << unsigned(text[i].GetValue())
                    << std::dec << ") of a text of " << text.length() << ": ours "
                    << int(ours[i]) << ", the display system's " << theirs[i];
    }
  }
  EXPECT_EQ(differing, 0u);
  // Both kinds of text were met.
  EXPECT_GT(without_pairs, 300u);
  EXPECT_LT(without_pairs, 2700u);
}

// Where grapheme clusters begin in texts of every class, lone surrogates
// among them (characters of no UTF-8 form, which the toolkit's conversion
// writes otherwise): as the display system's rules give its cursor
// positions in the text as the toolkit hands it over.  Left out: texts
// with a virama (the display system's rules put a cursor position inside
// a conjunct, which stays one cluster here) and with long stretches of
// controls (see the test above).
TEST(ShapedWords, ClusterStartsOfEveryClassAsTheDisplaySystemGivesThem) {
  size_t differing = 0, compared = 0, unconvertible = 0;
  for (const wxString& text : TextsOfEveryClass(5261, 1500)) {
    if (text.find(wxUniChar(0x094D)) != wxString::npos || VeskHasIgnorableStretch(text, 60))
      continue;
    ++compared;
    for (wxUniChar c : text) {
      if (c.GetValue() >= 0xD800 && c.GetValue() <= 0xDFFF) {
        ++unconvertible;
        break;
      }
    }
    const std::vector<bool> theirs = ToolkitClusterStarts(text);
    const std::vector<bool> ours = VeskClusterStarts(text);
    ASSERT_EQ(ours.size(), text.length());
    for (size_t i = 0; i < text.length(); ++i) {
      if (ours[i] == theirs[i] || differing++ > 0) continue;
      ADD_FAILURE() << "character " << i << " (" << std::hex << unsigned(text[i].GetValue())
                    << std::dec << ") of a text of " << text.length() << ": ours " << ours[i];
    }
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(compared, 1000u);
  EXPECT_GT(unconvertible, 50u);
}

// A grapheme cluster of a text as the toolkit lays the text out whole:
// its first character and its columns in pixels from the text's left
// edge (its characters' boxes, rounded to the nearest pixel).
struct WholeCluster {
  int first, left, right;
};

// The clusters of a text laid out whole by the toolkit's text layout
// (Pango) on the canvas's cairo context in its font, in the text's order.
std::vector<WholeCluster> WholeClusters(wxDC& dc, const wxString& text) {
  cairo_t* cairo = static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext());
  PangoLayout* layout = pango_cairo_create_layout(cairo);
  pango_layout_set_font_description(layout, dc.GetFont().GetNativeFontInfo()->description);
  const wxScopedCharBuffer utf8 = text.utf8_str();
  pango_layout_set_text(layout, utf8.data(), int(utf8.length()));
  std::vector<int> character_at(utf8.length() + 1, -1);
  int length = 0;
  for (const char* at = utf8.data(); *at; at = g_utf8_next_char(at))
    character_at[at - utf8.data()] = length++;
  int count = 0;
  const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &count);
  std::vector<WholeCluster> clusters;
  std::vector<size_t> cluster_of(size_t(length), 0);
  for (int i = 0; i < length; ++i) {
    if (i == 0 || attributes[i].is_cursor_position)
      clusters.push_back(WholeCluster{i, INT_MAX, INT_MIN});
    cluster_of[size_t(i)] = clusters.size() - 1;
  }
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    const int index = pango_layout_iter_get_index(iter);
    if (index >= int(utf8.length())) continue;
    // At a line's end the iterator stands on no run, and gives the line's
    // box: the end of a paragraph, drawn nowhere.
    if (pango_layout_iter_get_run_readonly(iter) == nullptr) continue;
    PangoRectangle box;
    pango_layout_iter_get_char_extents(iter, &box);
    WholeCluster& cluster = clusters[cluster_of[size_t(character_at[size_t(index)])]];
    cluster.left = std::min(cluster.left, std::min(box.x, box.x + box.width));
    cluster.right = std::max(cluster.right, std::max(box.x, box.x + box.width));
  } while (pango_layout_iter_next_char(iter));
  pango_layout_iter_free(iter);
  g_object_unref(layout);
  auto pixels = [](int units) {
    return units >= 0 ? (units + PANGO_SCALE / 2) / PANGO_SCALE
                      : -((-units + PANGO_SCALE / 2) / PANGO_SCALE);
  };
  for (WholeCluster& cluster : clusters) {
    if (cluster.left > cluster.right) continue;  // the end of a paragraph: on no line
    cluster.left = pixels(cluster.left);
    cluster.right = pixels(cluster.right);
  }
  return clusters;
}

// The characters a drag over the columns (x1, x2] of a text laid out
// whole takes: the clusters whose middle (the left edge plus half the
// width, rounded up and at least 1) lies there, from the first to the
// last in the text's order; (0, 0) for none.
wxPoint WholeDragRange(const std::vector<WholeCluster>& clusters, int length, int x1, int x2) {
  int low = length, high = 0;
  for (size_t k = 0; k < clusters.size(); ++k) {
    if (clusters[k].left > clusters[k].right) continue;
    const int width = clusters[k].right - clusters[k].left;
    const int middle = clusters[k].left + std::max(1, width - width / 2);
    if (middle <= x1 || middle > x2) continue;
    low = std::min(low, clusters[k].first);
    high = std::max(high, k + 1 < clusters.size() ? clusters[k + 1].first : length);
  }
  return low < high ? wxPoint(low, high) : wxPoint(0, 0);
}

// What differs between a word as the widget draws and drags it and the
// toolkit's drawing and layout of it whole, in a face at a size: the
// pixels (the word painted, then with selections), the widths, the drags
// whose range is not the clusters the whole word puts under them, and
// the columns a selection highlights that the whole word's clusters do
// not cover (or the other way round).
struct WholeWordDifference {
  int pixels = 0;
  int unselected_pixels = 0;  // of them, in the word painted without a selection
  int faint_pixels = 0;       // of them, those off by at most 1 in each colour
  int widget_width = 0, whole_width = 0;
  int drags = 0, wrong_drags = 0;
  int highlight_columns = 0;
  std::string first_wrong;  // the first wrong drag or highlight, told
};

// Paints the word (with the characters [from, to) selected, when from <
// to) and, tile by tile, the toolkit's drawing of it whole: in the
// columns of the whole word's clusters in [from, to), the rows of the
// word, its drawing in the selection's colours on the selection's
// background, elsewhere its drawing in black on white.  Adds the pixels
// and the highlighted columns that differ.
void CompareTiles(SideBySide& sides, const wxString& text,
                  const std::vector<WholeCluster>& clusters, int from, int to, int tile,
                  WholeWordDifference* difference) {
  const int width =
      std::max(sides.placed.word->GetWidth(), sides.whole.dc().GetTextExtent(text).x);
  const int height = sides.placed.word->GetHeight();
  std::vector<bool> selected(size_t(width) + 40, false);  // from the word's left edge + 10
  for (const WholeCluster& cluster : clusters) {
    if (cluster.first < from || cluster.first >= to) continue;
    for (int x = std::max(0, cluster.left); x < cluster.right; ++x)
      selected[size_t(std::min(x + 10, int(selected.size()) - 1))] = true;
  }
  wxDC& dc = sides.whole.dc();
  for (int scrolled = 0; scrolled < width + 20; scrolled += tile) {
    for (Canvas* canvas : {&sides.widget, &sides.whole})
      canvas->dc().SetDeviceOrigin(-scrolled, 0);
    Paint(sides.widget, sides.placed, from, to);
    const wxImage painted = sides.widget.Snapshot();
    DrawWhole(sides.whole, text, 10, 5);
    wxImage whole = sides.whole.Snapshot();
    if (from < to) {
      dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
      dc.Clear();
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
      dc.DrawText(text, 10, 5);
      const wxImage highlighted = sides.whole.Snapshot();
      for (int x = 0; x < whole.GetWidth(); ++x) {
        const int column = x + scrolled;
        if (column >= int(selected.size()) || !selected[size_t(column)]) continue;
        for (int y = 5; y < std::min(5 + height, whole.GetHeight()); ++y)
          whole.SetRGB(x, y, highlighted.GetRed(x, y), highlighted.GetGreen(x, y),
                       highlighted.GetBlue(x, y));
      }
      const std::vector<int> a = HighlightColumns(painted, 5, height);
      const std::vector<int> b = HighlightColumns(whole, 5, height);
      std::vector<int> either;
      std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                    std::back_inserter(either));
      if (!either.empty() && difference->first_wrong.empty())
        difference->first_wrong = "the selection " + std::to_string(from) + " to " +
                                  std::to_string(to) + " highlights column " +
                                  std::to_string(either.front() + scrolled - 10) +
                                  " unlike the whole word";
      difference->highlight_columns += int(either.size());
    }
    difference->pixels += DifferentPixels(painted, whole);
    if (from >= to) difference->unselected_pixels += DifferentPixels(painted, whole);
    difference->faint_pixels += FaintlyDifferentPixels(painted, whole);
  }
  for (Canvas* canvas : {&sides.widget, &sides.whole}) canvas->dc().SetDeviceOrigin(0, 0);
}

// The word at `points` in DejaVu Sans: painted, then `drags` random drags
// (half of them from or to a cluster's edge of the whole word), and
// `selections` of them painted selected.
WholeWordDifference CompareWithWholeWord(const wxString& text, int points, int drags,
                                         int selections, unsigned seed, int canvas_height = 40,
                                         const char* face = "DejaVu Sans") {
  const int tile = 16000;
  SideBySide sides(text, face, tile, canvas_height, points);
  VeskHtmlWordCell& word = *sides.placed.word;
  WholeWordDifference difference;
  difference.widget_width = word.GetWidth();
  difference.whole_width = sides.whole.dc().GetTextExtent(text).x;
  const std::vector<WholeCluster> clusters = WholeClusters(sides.whole.dc(), text);
  CompareTiles(sides, text, clusters, 0, 0, tile, &difference);

  std::mt19937 random(seed);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int width = word.GetWidth(), height = word.GetHeight();
  const wxPoint corner = word.GetAbsPos();
  const int row = corner.y + height / 2;
  for (int drag = 0; drag < drags; ++drag) {
    int x1 = pick(-5, width + 5), x2 = pick(-5, width + 5);
    if (drag % 2) {
      // From or to a cluster's edge (one on a line: not the end of a paragraph).
      const WholeCluster& at = clusters[size_t(pick(0, int(clusters.size()) - 1))];
      if (at.left <= at.right) {
        x1 = pick(0, 1) ? at.left : at.right;
        x2 = x1 + pick(-40, 40);
      }
    }
    if (x1 > x2) std::swap(x1, x2);
    const wxPoint expected = WholeDragRange(clusters, int(text.length()), x1, x2);
    int i = -7, j = -7;
    word.SelectionCharRange(sides.widget.dc(), wxPoint(corner.x + x1, row),
                            wxPoint(corner.x + x2, row), &i, &j);
    ++difference.drags;
    if (drag < selections && expected.x < expected.y)
      CompareTiles(sides, text, clusters, expected.x, expected.y, tile, &difference);
    if (wxPoint(i, j) == expected) continue;
    ++difference.wrong_drags;
    if (difference.first_wrong.empty())
      difference.first_wrong = "a drag over (" + std::to_string(x1) + ", " +
                               std::to_string(x2) + "] takes " + std::to_string(i) + " to " +
                               std::to_string(j) + ", the whole word's clusters " +
                               std::to_string(expected.x) + " to " + std::to_string(expected.y);
  }
  return difference;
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
  const int tile = 4000;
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
      SideBySide sides(text, "DejaVu Sans", tile, 40);
      for (Canvas* canvas : {&sides.widget, &sides.whole})
        canvas->dc().SetFont(Face("DejaVu Sans", 9));
      PlacedWord placed(text, sides.widget.dc());
      VeskHtmlWordCell& word = *placed.word;
      ASSERT_GT(word.GetRunCount(), VeskHtmlWordCell::kMaxDirectionRuns);
      const int width = word.GetWidth(), height = word.GetHeight();
      EXPECT_EQ(width, sides.whole.dc().GetTextExtent(text).x);

      int different = 0;
      for (int scrolled = 0; scrolled < width + 20; scrolled += tile) {
        for (Canvas* canvas : {&sides.widget, &sides.whole})
          canvas->dc().SetDeviceOrigin(-scrolled, 0);
        Paint(sides.widget, placed);
        DrawWhole(sides.whole, text, 10, 5);
        different += DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot());
      }
      for (Canvas* canvas : {&sides.widget, &sides.whole}) canvas->dc().SetDeviceOrigin(0, 0);
      EXPECT_EQ(different, 0) << "pixels differ from the toolkit's whole word";
      if (c.segments.size() > 1) {
        // The toolkit draws each segment alone as it draws it in the line.
        wxDC& dc = sides.whole.dc();
        int segments_different = 0, x = 0;
        const int space = dc.GetTextExtent(" ").x;
        for (size_t first = 0; first <= text.length();) {
          size_t end = text.find('\t', first);
          if (end == wxString::npos) end = text.length();
          const wxString segment = text.Mid(first, end - first);
          for (int scrolled = x; scrolled < x + dc.GetTextExtent(segment).x;
               scrolled += tile) {
            for (Canvas* canvas : {&sides.widget, &sides.whole})
              canvas->dc().SetDeviceOrigin(-scrolled, 0);
            Paint(sides.widget, placed);
            sides.whole.ClearForText();
            dc.DrawText(segment, 10 + x, 5);
            // Only the segment's own columns: its neighbours stand beside it.
            segments_different += DifferentPixels(
                sides.widget.Snapshot(), sides.whole.Snapshot(), 10 + x - scrolled,
                10 + x - scrolled + dc.GetTextExtent(segment).x);
          }
          // The next segment stands at the first tab stop (every eight
          // spaces) at least a space further.
          x += dc.GetTextExtent(segment).x;
          x = ((x + space) + 8 * space - 1) / (8 * space) * (8 * space);
          first = end + 1;
        }
        for (Canvas* canvas : {&sides.widget, &sides.whole})
          canvas->dc().SetDeviceOrigin(0, 0);
        EXPECT_EQ(segments_different, 0) << "pixels differ from the toolkit's segments";
      }

      const std::vector<WholeCluster> clusters = WholeClusters(sides.whole.dc(), text);
      std::mt19937 random(68);
      auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
      };
      const wxPoint corner = word.GetAbsPos();
      const int row = corner.y + height / 2;
      int wrong = 0;
      for (int drag = 0; drag < 300; ++drag) {
        int x1 = pick(-5, width + 5), x2 = pick(-5, width + 5);
        if (drag % 2) {
          const WholeCluster& at = clusters[size_t(pick(0, int(clusters.size()) - 1))];
          x1 = pick(0, 1) ? at.left : at.right;
          x2 = x1 + pick(-40, 40);
        }
        if (x1 > x2) std::swap(x1, x2);
        const wxPoint expected = WholeDragRange(clusters, int(text.length()), x1, x2);
        int i = -7, j = -7;
        word.SelectionCharRange(sides.widget.dc(), wxPoint(corner.x + x1, row),
                                wxPoint(corner.x + x2, row), &i, &j);
        if (wxPoint(i, j) != expected && ++wrong <= 3)
          ADD_FAILURE() << "a drag over (" << x1 << ", " << x2 << "] takes " << i << " to "
                        << j << ", the whole word's clusters " << expected.x << " to "
                        << expected.y;
      }
      EXPECT_EQ(wrong, 0) << "of 300 drags";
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
// puts under it.
// A word cut into more runs than the toolkit lays out in one, at 13 pt:
// as high, drawn (all its lines), 100 random drags and `selections`
// selections as the toolkit draws the whole word.
int WrongSweptDrags(const wxString& text, int points);

void ExpectCutAndDrawnAsTheWholeWord(const wxString& text, int selections) {
  Canvas measuring(10, 10);
  measuring.dc().SetFont(Face("DejaVu Sans", 13));
  PlacedWord placed(text, measuring.dc());
  ASSERT_GT(placed.word->GetRunCount(), VeskHtmlWordCell::kMaxDirectionRuns);
  const int whole_height = measuring.dc().GetTextExtent(text).y;
  EXPECT_EQ(placed.word->GetHeight(), whole_height);
  const WholeWordDifference difference =
      CompareWithWholeWord(text, 13, 100, selections, 73, std::max(40, whole_height + 10));
  EXPECT_EQ(difference.pixels, 0);
  EXPECT_EQ(difference.widget_width, difference.whole_width);
  EXPECT_EQ(difference.wrong_drags, 0) << "of " << difference.drags << " drags";
  EXPECT_EQ(difference.highlight_columns, 0);
  EXPECT_EQ(difference.first_wrong, "");
}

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

// Drags over every few columns of a word, each over a few columns and
// each over the word's right or left end: those whose range is not the
// clusters the toolkit's whole word puts under them.
int WrongSweptDrags(const wxString& text, int points) {
  SideBySide sides(text, "DejaVu Sans", 100, 40, points);
  VeskHtmlWordCell& word = *sides.placed.word;
  const std::vector<WholeCluster> clusters = WholeClusters(sides.whole.dc(), text);
  const int width = word.GetWidth();
  const wxPoint corner = word.GetAbsPos();
  const int row = corner.y + word.GetHeight() / 2;
  int wrong = 0;
  for (int x = -5; x < width + 5; x += 3) {
    for (int span : {7, 20}) {
      for (const std::pair<int, int>& drag : {std::make_pair(x, x + span),
                                              std::make_pair(x, width + 5),
                                              std::make_pair(-5, x)}) {
        const wxPoint expected =
            WholeDragRange(clusters, int(text.length()), drag.first, drag.second);
        int i = -7, j = -7;
        word.SelectionCharRange(sides.widget.dc(), wxPoint(corner.x + drag.first, row),
                                wxPoint(corner.x + drag.second, row), &i, &j);
        if (wxPoint(i, j) != expected && ++wrong <= 2)
          ADD_FAILURE() << "a drag over (" << drag.first << ", " << drag.second << "] takes "
                        << i << " to " << j << ", the whole word's clusters " << expected.x
                        << " to " << expected.y;
      }
    }
  }
  return wrong;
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
      {"two marks that start the word",
       wxString::FromUTF8("\u0651\u064E\u200E\u061C") + fill},
      {"a non-joiner and a selector after an override opener",
       fill + wxString::FromUTF8("\u202D\u0648\u202E\u200C\uFE0FT")},
      {"a non-joiner and a selector after an embedding's end",
       fill + wxString::FromUTF8("\u202A\u06F9\u202C\u200C\uFE0F\u05D5")},
      {"a Hebrew point and marks on an Arabic letter after an isolate",
       fill + wxString::FromUTF8("\u2068%/\u0628\u0621\u062D\u062Do\u2069\u0644\u05B4\u0308"
                                 "\u0301\u0670\u0646v\u0646")},
      {"a Hebrew point and an Arabic mark before marks of direction and a joiner",
       fill + wxString::FromUTF8("\u00B0$%\u0646\u05B4\u064E\u200E\u061C\u200F\u200Dyk\u05D2Akf")},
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

// Words a generator makes over every class of character, of 129 to 5 000
// characters (most of them cut for their direction runs), `words` for
// each seed: each is as wide as the toolkit's whole word, each of 60 drags
// takes the clusters the whole word puts under it, and the highlight
// stands over the columns the toolkit's does.  The pixels that differ
// from the toolkit's drawing of the word whole (the word painted, then
// five of the drags painted selected) are told for each word: a few words
// still differ, for causes not yet found (bench/LIMITS.md).
void CompareRandomWords(std::initializer_list<unsigned> seeds, int words) {
  int differing = 0, total = 0;
  for (unsigned seed : seeds) {
    std::mt19937 random(seed);
    for (int k = 0; k < words; ++k) {
      const size_t length = RandomLongWordLength(random);
      const wxString text = RandomWord(random, length);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", word " + std::to_string(k) + ", " +
                   std::to_string(length) + " characters");
      const WholeWordDifference difference = CompareWithWholeWord(text, 13, 60, 5, seed + k);
      EXPECT_EQ(difference.widget_width, difference.whole_width);
      EXPECT_EQ(difference.pixels, 0);
      EXPECT_EQ(difference.wrong_drags, 0) << difference.first_wrong;
      EXPECT_EQ(difference.highlight_columns, 0);
      ++total;
      if (difference.pixels == 0 && difference.wrong_drags == 0 &&
          difference.highlight_columns == 0)
        continue;
      ++differing;
      std::cout << "seed " << seed << ", word " << k << ", " << length << " characters: "
                << difference.pixels << " pixels, " << difference.wrong_drags << " of "
                << difference.drags << " drags, " << difference.highlight_columns
                << " highlighted columns differ; " << difference.first_wrong << "\n";
    }
  }
  std::cout << differing << " of " << total << " words differ from the toolkit's whole word\n";
}

TEST(ShapedWords, RandomWordsOfEveryClassAreDrawnAndDraggedAsTheToolkitsWholeWord) {
  CompareRandomWords({73u, 1009u, 4242u}, 6);
}

// The longer run, by hand (--gtest_also_run_disabled_tests).
TEST(ShapedWords, DISABLED_ManyRandomWordsOfEveryClass) {
  CompareRandomWords({1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}, 10);
}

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
  const uint32_t units[] = {'a',    'b',    'c',    'd',    'e',    0x0628, 0x062A,
                            0x0644, 0x0645, 0x05D0, 0x05D1, 0x05E9, '1',    '7',
                            0x0663, 0x2066, 0x2067, 0x2068, 0x2069, 0x202A, 0x202B,
                            0x202C, ' ',    '.'};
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
  const uint32_t common[] = {'a',    'b',    'e',    0x05D0, 0x05D1, 0x05E9, '1',
                             '7',    ' ',    '.',    0x2066, 0x2067, 0x2069, 0x202B};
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
        SCOPED_TRACE(std::string(one_line ? "one line, " : "") + "seed " + std::to_string(seed) +
                     ", word " + std::to_string(k) + ", " + std::to_string(text.length()) +
                     " characters");
        Canvas measuring(10, 10);
        measuring.dc().SetFont(Face("Liberation Sans", 13));
        PlacedWord placed(text, measuring.dc());
        // A word of few direction runs is laid out whole, as the toolkit's.
        if (placed.word->GetRunCount() <= VeskHtmlWordCell::kMaxDirectionRuns) continue;
        const int whole_height = measuring.dc().GetTextExtent(text).y;
        EXPECT_EQ(placed.word->GetHeight(), whole_height);
        const WholeWordDifference difference =
            CompareWithWholeWord(text, 13, 60, 4, seed + k, whole_height + 10, "Liberation Sans");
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

// Random drags over words of letters with marks, of conjuncts and of
// right-to-left letters: the range is the logical text of the grapheme
// clusters whose ink middle the drag covers, the clusters' ink being read
// from the toolkit's drawing of the word's parts.  Ink and letter boxes
// differ by the glyphs' side bearings, at most 4 pixels in these fonts at
// 30 points.
TEST(ShapedWords, ADragTakesTheClustersUnderIt) {
  std::mt19937 random(51);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (const ClusterWord& c : kClusterWords) {
    SCOPED_TRACE(c.name);
    const int count = c.count();
    const wxString text = c.Join(0, count);
    Canvas canvas(800, 80);
    canvas.dc().SetFont(Face(c.face, 30));
    PlacedWord placed(text, canvas.dc());
    const wxPoint corner = placed.word->GetAbsPos();
    const std::vector<int> edges = ClusterInkEdges(canvas, c, corner);
    const std::pair<int, int> ink(std::min(edges.front(), edges.back()),
                                  std::max(edges.front(), edges.back()) - 1);

    int drags = 0;
    for (int attempt = 0; attempt < 400 && drags < 60; ++attempt) {
      const int a = pick(ink.first - 5, ink.second + 5),
                b = pick(ink.first - 5, ink.second + 5);
      const int x1 = std::min(a, b), x2 = std::max(a, b);
      int low = count, high = 0;
      bool near_a_middle = false;
      for (int k = 0; k < count; ++k) {
        const double middle = (edges[k] + edges[k + 1]) / 2.0;
        if (std::abs(middle - x1) <= 4 || std::abs(middle - x2) <= 4) near_a_middle = true;
        if (x1 < middle && middle <= x2) {
          low = std::min(low, k);
          high = std::max(high, k + 1);
        }
      }
      if (near_a_middle) continue;  // within a side bearing either way
      ++drags;
      const wxString expected = low < high ? c.Join(low, high) : wxString();
      int i = -7, j = -7;
      const int row = corner.y + placed.word->GetHeight() / 2;
      placed.word->SelectionCharRange(canvas.dc(), wxPoint(x1, row), wxPoint(x2, row), &i, &j);
      ASSERT_LE(0, i);
      ASSERT_LE(i, j);
      EXPECT_EQ(text.Mid(i, j - i), expected) << "from x " << x1 << " to x " << x2;
      // Dragged the other way, the same letters.
      int back_i = -7, back_j = -7;
      placed.word->SelectionCharRange(canvas.dc(), wxPoint(x2, row), wxPoint(x1, row), &back_i,
                                      &back_j);
      EXPECT_EQ(wxPoint(back_i, back_j), wxPoint(i, j));
    }
    EXPECT_GE(drags, 40);
  }
}

// The highlight of selected clusters stands over their ink: its band
// reaches from the ink edge where the first selected cluster starts to
// where the last one ends (from the right in right-to-left text), within
// the glyphs' side bearings (4 pixels, see above).  Each word also
// repeated to kKeptLayoutLength characters, still one run laid out whole,
// which keeps its layout.
TEST(ShapedWords, TheHighlightStandsOverTheSelectedClusters) {
  for (const ClusterWord& word : kClusterWords) {
    ClusterWord repeated = word;
    repeated.clusters.clear();
    while (repeated.Join(0, repeated.count()).length() < VeskHtmlWordCell::kKeptLayoutLength)
      repeated.clusters.insert(repeated.clusters.end(), word.clusters.begin(),
                               word.clusters.end());
    for (const ClusterWord& c : {word, repeated}) {
      const int count = c.count();
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " clusters");
      Canvas measuring(10, 10);
      measuring.dc().SetFont(Face(c.face, 30));
      Canvas canvas(measuring.dc().GetTextExtent(c.Join(0, count)).x + 30, 80);
      canvas.dc().SetFont(Face(c.face, 30));
      PlacedWord placed(c.Join(0, count), canvas.dc());
      const wxPoint corner = placed.word->GetAbsPos();
      const std::pair<int, int> selections[] = {{0, 1},
                                                {1, 3},
                                                {count / 2, count / 2 + 1},
                                                {count - 3, count - 1},
                                                {count - 1, count},
                                                {2, count}};
      for (const auto& selected : selections) {
        const int first = selected.first, end = selected.second;
        SCOPED_TRACE("clusters " + std::to_string(first) + " to " + std::to_string(end));
        Paint(canvas, placed, int(c.Join(0, first).length()), int(c.Join(0, end).length()));
        const std::vector<int> columns =
            HighlightColumns(canvas.Snapshot(), corner.y, placed.word->GetHeight());
        const int first_edge = ClusterInkEdge(canvas, c, corner, first);
        const int end_edge = ClusterInkEdge(canvas, c, corner, end);
        EXPECT_FALSE(columns.empty());
        if (columns.empty()) continue;
        EXPECT_EQ(int(columns.size()), columns.back() - columns.front() + 1) << "one band";
        EXPECT_NEAR(columns.front(), std::min(first_edge, end_edge), 4);
        EXPECT_NEAR(columns.back() + 1, std::max(first_edge, end_edge), 4);
      }
    }
  }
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
  const char* const units[] = {"AVe\xCC\x81To", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF",
                               "\xD7\xA9\xD7\x81\xD7\x9C",
                               "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\x61"};
  std::mt19937 random(73);
  for (const char* unit : units) {
    const int length = 9000 + int(random() % 31000);
    wxString text;
    while (int(text.length()) < length) text += wxString::FromUTF8(unit);
    SCOPED_TRACE(std::string(unit) + " x " + std::to_string(text.length()));
    SideBySide sides(text, "DejaVu Sans", 600, 40);
    ASSERT_EQ(sides.placed.word->GetRunCount(), 1u);
    const int width = sides.placed.word->GetWidth();
    for (int k = 0; k < 4; ++k) {
      const int offset = k == 0 ? 0 : int(random() % uint32_t(std::max(1, width - 300)));
      SCOPED_TRACE(offset);
      g_longestHanded = 0;
      sides.widget.ClearForText();
      DrawWithSelection(sides.placed.root, sides.widget.dc(), nullptr, -offset);
      EXPECT_LE(g_longestHanded, 40000u);
      DrawWhole(sides.whole, text, 10 - offset, 5);
      EXPECT_EQ(DifferentPixels(sides.widget.Snapshot(), sides.whole.Snapshot()), 0);
    }
  }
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

// Words of a control of direction after each letter (RLM and ALM after a
// Latin letter, every control among letters of both directions), cut into
// a piece for nearly every character: the display system lays out each
// different text once, however many pieces hand it over, so that the set
// of a word of a million such characters costs no more layouts than one of
// a few thousand.  The words repeat a unit of at most 24 characters; the
// bound, one text for each 100 characters of the word, is far above what
// the different pieces of such a unit need and far below one for each.
// A cut word's pieces are settled once for the characters their handed
// text is made from: that text must be the same for a piece of the same
// characters wherever it stands among others.  Random texts of letters that
// join and that do not, marks of three scripts, joiners, marks and
// controls of direction; a random piece of each, its direction and
// carrier; its read characters set among other random characters.
TEST(ShapedWords, TextsHandedForPiecesAreMadeOnlyFromTheCharactersTheyRead) {
  // Characters common to scripts come often: a piece of them and its marks
  // takes the script of the last letter before them, however far.
  const uint32_t alphabet[] = {
      '1',    '2',    ' ',    '.',    '(',    ')',    ',',    '-',    '3',    '+',    '/',
      '#',    'a',    'Z',    0x0628, 0x0627, 0x062F, 0x0644, 0x0661, 0x05D0, 0x05D1, 0x064E,
      0x0651, 0x05B4, 0x0301, 0x200D, 0x200C, 0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202E,
      0x202C, 0x2066, 0x2067, 0x2069, 0x0915, 0x094D, 0xFE0F, 0x00AD};
  const uint32_t carriers[] = {0, 'a', 0x05D0, 0x061C};
  std::mt19937 random(5417);
  auto letter = [&] {
    return wxUniChar(alphabet[random() % (sizeof alphabet / sizeof alphabet[0])]);
  };
  auto letters = [&](size_t count) {
    wxString text;
    for (size_t k = 0; k < count; ++k) text += letter();
    return text;
  };
  int mismatched = 0, read_far = 0;
  for (int round = 0; round < 20000; ++round) {
    const wxString text = letters(1 + random() % 40);
    const size_t from = random() % text.length();
    const size_t to = std::min(text.length(), from + 1 + random() % 6);
    const bool right_to_left = random() % 2;
    const uint32_t carrier = carriers[random() % 4];
    size_t from_read = 0, to_read = 0;
    VeskLevelTextReads(text, from, to, &from_read, &to_read);
    ASSERT_LE(from_read, from);
    ASSERT_GE(to_read, to);
    // Other characters before and after, but none before a stretch that
    // starts the text and none after one that ends it.
    const wxString before = from_read == 0 ? wxString() : letters(random() % 12);
    const wxString after = to_read == text.length() ? wxString() : letters(random() % 12);
    const wxString other = before + text.substr(from_read, to_read - from_read) + after;
    const size_t shift_from = before.length() + (from - from_read);
    const size_t shift_to = shift_from + (to - from);
    read_far += from_read + 5 < from;
    const wxString handed = VeskLevelText(text, from, to, right_to_left, carrier);
    if (VeskLevelText(other, shift_from, shift_to, right_to_left, carrier) != handed) {
      ++mismatched;
      ADD_FAILURE() << "round " << round << ": piece [" << from << ", " << to << ") of "
                    << text.length() << " characters";
    }
  }
  EXPECT_EQ(mismatched, 0);
  // Pieces of common characters and marks after far letters are read far.
  EXPECT_GT(read_far, 100);
}

TEST(ShapedWords, WordsOfAControlAfterEachLetterLayOutEachDifferentPieceOnce) {
  const wxString arabic = wxString::FromUTF8("\xD8\xA8");
  const uint32_t controls[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x2066,
                               0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
  const size_t length = 20000;
  Canvas canvas(600, 160);
  wxDC& dc = InFace(canvas, "DejaVu Sans");
  for (int kind = 0; kind < 3; ++kind) {
    wxString text;
    for (size_t k = 0; text.length() < length; ++k) {
      text += kind == 2 && k % 2 ? arabic : wxString("x");
      text += wxUniChar(kind == 0 ? 0x200F : kind == 1 ? 0x061C : controls[k % 12]);
    }
    SCOPED_TRACE(kind);
    g_textsHanded = 0;
    VeskHtmlWordCell word(text, dc);
    EXPECT_GT(word.GetRunCount(), length / 4);
    EXPECT_LE(g_textsHanded, length / 100);
  }
}

}  // namespace

