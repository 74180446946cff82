// Inline cells: words measured against the same device context, the
// adjacency rule, selected character ranges, selection and colour drawing,
// pictures (scale, resampling, the missing-image look), rules, breaks and
// negative space.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/settings.h>

#include "gui_test.h"
#include "vesk_test_cells.h"
#include "veskhtml/layout/container.h"

namespace {

wxFont Face(const char* name, int points) { return wxFont(wxFontInfo(points).FaceName(name)); }

wxColour Highlight() { return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT); }
wxColour HighlightText() { return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT); }

TEST(Fixture, ArialIsLiberationSans) {
  Canvas canvas(10, 10);
  canvas.dc().SetFont(Face("Arial", 20));
  const wxSize arial = canvas.dc().GetTextExtent("Hamburgefonstiv");
  canvas.dc().SetFont(Face("Liberation Sans", 20));
  EXPECT_EQ(canvas.dc().GetTextExtent("Hamburgefonstiv"), arial);
  canvas.dc().SetFont(Face("DejaVu Sans", 20));
  EXPECT_NE(canvas.dc().GetTextExtent("Hamburgefonstiv"), arial);
}

TEST(Words, SizeIsTheMeasuredText) {
  Canvas canvas(10, 10);
  for (const char* face : {"DejaVu Sans", "Open Sans", "Arial"}) {
    canvas.dc().SetFont(Face(face, 17));
    VeskHtmlWordCell word(wxString::FromUTF8("Ma\xC3\xB1"
                                             "ana"),
                          canvas.dc());
    wxCoord width, height, descent;
    canvas.dc().GetTextExtent(wxString::FromUTF8("Ma\xC3\xB1"
                                                 "ana"),
                              &width, &height, &descent);
    EXPECT_EQ(word.GetWidth(), width) << face;
    EXPECT_EQ(word.GetHeight(), height) << face;
    EXPECT_EQ(word.GetDescent(), descent) << face;
    EXPECT_GT(word.GetWidth(), 0) << face;
    EXPECT_FALSE(word.IsSplittable());
  }
  VeskHtmlWordCell space(" ", canvas.dc());
  EXPECT_TRUE(space.IsSpace());
  VeskHtmlWordCell two("  ", canvas.dc());
  EXPECT_FALSE(two.IsSpace());
  EXPECT_EQ(two.GetText(), "  ");
}

TEST(Words, AdjacentWordsStayTogether) {
  const struct {
    const char* previous;
    bool sameParent;
    const char* word;
    bool breakable;
  } cases[] = {
      {"a", true, "b", false},  {"a ", true, "b", true},  {"a", true, " ", true},
      {"a\t", true, "b", true}, {"", true, "b", true},    {"a", false, "b", true},
      {"a", true, "", false},   {"a", true, "\tb", true},
  };
  for (const auto& c : cases) {
    VeskHtmlContainerCell container, other;
    auto* previous = new FixedWordCell(c.previous, 10, 10);
    (c.sameParent ? container : other).AppendCell(previous);
    auto* word = new FixedWordCell(c.word, 10, 10);
    container.AppendCell(word);
    word->SetPreviousWord(previous);
    EXPECT_EQ(word->CanBreakBefore(), c.breakable)
        << "'" << c.previous << "' '" << c.word << "'";
  }
  FixedWordCell alone("b", 10, 10);
  alone.SetPreviousWord(nullptr);
  EXPECT_TRUE(alone.CanBreakBefore());
}

// "abc", six pixels a letter, standing at (20, 30) of the page.
class ThreeLetters : public testing::Test {
protected:
  VeskHtmlContainerCell root;
  FixedWordCell* word;

  void SetUp() override {
    root.SetIndents(20, 0, 30, 0);
    word = new FixedWordCell("abc", 18, 10);
    root.AppendCell(word);
    root.Layout(200);
  }
  wxPoint Page(int x, int y) { return wxPoint(20 + x, 30 + y); }
  wxPoint Range(const wxPoint& from, const wxPoint& to) {
    int i = -7, j = -7;
    word->SelectionCharRange([](const wxString& piece) { return 6 * int(piece.length()); },
                             from, to, &i, &j);
    return wxPoint(i, j);
  }
};

TEST_F(ThreeLetters, ACharacterCountsFromItsMiddle) {
  const struct {
    wxPoint from, to, range;
  } cases[] = {
      {Page(2, 5), Page(10, 5), wxPoint(0, 2)},
      {Page(3, 5), Page(10, 5), wxPoint(1, 2)},
      {Page(10, 5), Page(2, 5), wxPoint(0, 2)},        // points exchanged
      {Page(3, 5), Page(8, 10), wxPoint(1, 3)},        // ends below the word
      {Page(3, -1), Page(8, 5), wxPoint(0, 1)},        // starts above it
      {Page(3, 5), wxDefaultPosition, wxPoint(1, 3)},  // runs on past the word
      {wxDefaultPosition, Page(9, 5), wxPoint(0, 2)},
      {Page(-40, 5), Page(500, 5), wxPoint(0, 3)},  // beyond both ends
      {Page(500, 5), Page(600, 5), wxPoint(3, 3)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Range(c.from, c.to), c.range)
        << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
}

TEST_F(ThreeLetters, SelectedText) {
  VeskHtmlSelection selection;
  FixedWordCell other("zz", 12, 10);
  selection.Set(Page(0, 0), word, Page(0, 0), &other);
  EXPECT_EQ(word->GetSelectedText(&selection), "abc");  // range not computed
  selection.SetFromCharRange(wxPoint(1, 3));
  EXPECT_EQ(word->GetSelectedText(&selection), "bc");
  selection.SetFromCharRange(wxPoint(2, 2));
  EXPECT_EQ(word->GetSelectedText(&selection), "");
  selection.Set(Page(0, 0), &other, Page(0, 0), &other);
  EXPECT_EQ(word->GetSelectedText(&selection), "abc");  // neither end
}

TEST(Words, CharacterRangeMeasuredByTheDeviceContext) {
  Canvas canvas(10, 10);
  canvas.dc().SetFont(Face("DejaVu Sans Mono", 20));
  const int letter = canvas.dc().GetTextExtent("M").x;
  VeskHtmlContainerCell root;
  auto* word = new VeskHtmlWordCell("MMMM", canvas.dc());
  root.AppendCell(word);
  root.Layout(1000);
  ASSERT_EQ(word->GetWidth(), 4 * letter);
  int i = -1, j = -1;
  word->SelectionCharRange(canvas.dc(), wxPoint(letter, 2), wxPoint(3 * letter, 2), &i, &j);
  EXPECT_EQ(wxPoint(i, j), wxPoint(1, 3));
  word->SelectionCharRange(canvas.dc(), wxPoint(letter / 2 - 1, 2), wxDefaultPosition, &i, &j);
  EXPECT_EQ(wxPoint(i, j), wxPoint(0, 4));
}

// A word measured in the device context's font, in the container, whose
// corner stands at (20, 10).
VeskHtmlWordCell* PlaceWord(VeskHtmlContainerCell& root, const wxString& text, wxDC& dc) {
  root.SetIndents(20, 0, 10, 0);
  auto* word = new VeskHtmlWordCell(text, dc);
  root.AppendCell(word);
  root.Layout(10000);
  return word;
}

// Draws the word's container with the selection's character range set to
// [from, to) of the word, and answers the columns, along the word's top
// row, that show the selection's colour exactly: where the selected text
// is drawn.
std::vector<bool> HighlightedColumns(Canvas& canvas, VeskHtmlContainerCell& root,
                                     VeskHtmlWordCell* word, int from, int to) {
  canvas.ClearForText();
  DrawWithWordSelected(root, canvas.dc(), word, from, to);
  const wxImage image = canvas.Snapshot();
  std::vector<bool> columns(image.GetWidth());
  for (int x = 0; x < image.GetWidth(); ++x)
    columns[x] = PixelText(image, x, word->GetAbsPos().y) == ColourText(Highlight());
  return columns;
}

// Random words of kerned letters and tabs, in a proportional font: a point
// selects a character when it lies at or beyond the middle of where that
// character is drawn.  Where each character is drawn is read from the
// pixels: the first column of the highlight when the selection starts at
// it (and, for the end of the word, the column after the highlight of the
// whole word).
TEST(Words, CharacterRangeIsWhereTheTextIsDrawn) {
  const std::string letters = "AVAWTYLoer.,\t";
  std::mt19937 random(40);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Canvas canvas(700, 40);
  canvas.dc().SetFont(Face("DejaVu Sans", 13));
  for (int round = 0; round < 40; ++round) {
    wxString text;
    for (int k = pick(1, 14); k > 0; --k) text += letters[pick(0, int(letters.size()) - 1)];
    const int length = int(text.length());
    VeskHtmlContainerCell root;
    VeskHtmlWordCell* word = PlaceWord(root, text, canvas.dc());
    const wxPoint corner = word->GetAbsPos();
    ASSERT_LT(corner.x + word->GetWidth() + 10, 700);

    // The drawn left edge of every character, then the word's drawn end.
    std::vector<int> edges;
    for (int k = 0; k < length; ++k) {
      const std::vector<bool> columns = HighlightedColumns(canvas, root, word, k, length);
      int first = 0;
      while (first < 700 && !columns[first]) ++first;
      edges.push_back(first);
    }
    const std::vector<bool> whole = HighlightedColumns(canvas, root, word, 0, length);
    int end = edges[0];
    while (end < 700 && whole[end]) ++end;
    edges.push_back(end);

    // The characters whose drawn middle the point reaches.
    auto expected = [&edges, length](int x, bool* on_a_middle) {
      int count = 0;
      *on_a_middle = false;
      for (int k = 0; k < length; ++k) {
        const double middle = (edges[k] + edges[k + 1]) / 2.0;
        if (std::abs(x - middle) <= 1.0) *on_a_middle = true;
        if (x >= middle) count = k + 1;
      }
      return count;
    };
    for (int probe = 0; probe < 30; ++probe) {
      const int x = pick(corner.x - 5, end + 5);
      bool on_a_middle = false;
      const int count = expected(x, &on_a_middle);
      if (on_a_middle) continue;  // a pixel's rounding either way
      const wxPoint point(x, corner.y + 5);
      int i = -7, j = -7;
      word->SelectionCharRange(canvas.dc(), point, wxDefaultPosition, &i, &j);
      EXPECT_EQ(i, count) << text << " from x " << x - corner.x;
      word->SelectionCharRange(canvas.dc(), wxDefaultPosition, point, &i, &j);
      EXPECT_EQ(j, count) << text << " to x " << x - corner.x;
    }
  }
}

// The ink's right edge of a text drawn by the toolkit at (x, y), black on
// white; -1 without ink.
int InkRight(Canvas& canvas, const wxString& text, int x, int y) {
  canvas.ClearForText();
  canvas.dc().DrawText(text, x, y);
  const wxImage image = canvas.Snapshot();
  for (int column = image.GetWidth() - 1; column >= 0; --column)
    for (int row = 0; row < image.GetHeight(); ++row)
      if (image.GetRed(column, row) < 200) return column;
  return -1;
}

// Character edges read from the ink: each prefix of a kerned word drawn
// alone by the toolkit, its ink's right edge.  The highlight of a
// selection from character k starts within a glyph's side bearing of the
// ink of the first k characters, and a point finds the characters whose
// middle, halfway between two such edges, lies at or before it.  In
// DejaVu Sans 13 the side bearings of these letters are at most 2 pixels.
TEST(Words, CharacterEdgesAreWhereTheInkIs) {
  const std::string letters = "AVAWTYLoer.,";
  std::mt19937 random(9);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<wxString> texts = {"AVAVAVAVAVAVAVAVAVAV"};
  for (int round = 0; round < 12; ++round) {
    wxString text;
    for (int k = pick(8, 30); k > 0; --k) text += letters[pick(0, int(letters.size()) - 1)];
    texts.push_back(text);
  }
  Canvas canvas(700, 40);
  canvas.dc().SetFont(Face("DejaVu Sans", 13));
  for (const wxString& text : texts) {
    const int length = int(text.length());
    VeskHtmlContainerCell root;
    VeskHtmlWordCell* word = PlaceWord(root, text, canvas.dc());
    const wxPoint corner = word->GetAbsPos();
    ASSERT_LT(corner.x + word->GetWidth() + 10, 700);

    // edges[k]: just past the ink of the first k characters.
    std::vector<int> edges = {corner.x};
    for (int k = 1; k <= length; ++k)
      edges.push_back(InkRight(canvas, text.Left(k), corner.x, corner.y) + 1);
    for (int k = 1; k < length; ++k) {
      const std::vector<bool> columns = HighlightedColumns(canvas, root, word, k, length);
      int first = 0;
      while (first < 700 && !columns[first]) ++first;
      EXPECT_NEAR(first, edges[k], 2) << text << " from character " << k;
    }
    for (int probe = 0; probe < 40; ++probe) {
      const int x = pick(corner.x - 5, edges[length] + 5);
      int count = 0;
      bool near_a_middle = false;
      for (int k = 0; k < length; ++k) {
        const double middle = (edges[k] + edges[k + 1]) / 2.0;
        if (std::abs(x - middle) <= 2) near_a_middle = true;
        if (x >= middle) count = k + 1;
      }
      if (near_a_middle) continue;  // within a side bearing either way
      int i = -7, j = -7;
      word->SelectionCharRange(canvas.dc(), wxPoint(x, corner.y + 5), wxDefaultPosition, &i, &j);
      EXPECT_EQ(i, count) << text << " at x " << x - corner.x;
    }
  }
}

// A drag over a word of 100 000 letters: each step measures texts near the
// pointer, not the word.  What one step needs: the letter under each of its
// two points, which a search among the letters of one line of the layout
// (1000 pixels) finds in about log2 of their number measures of at most
// that line; twenty steps need no more than twenty times that.
TEST(Words, ADragOverALongWordMeasuresTheRunUnderThePointer) {
  const int length = 100000;
  Canvas canvas(10, 10);
  canvas.dc().SetFont(Face("DejaVu Sans Mono", 10));
  const int letter = canvas.dc().GetTextExtent("a").x;
  ASSERT_GT(letter, 2);
  VeskHtmlContainerCell root;
  auto* word = new VeskHtmlWordCell(wxString(length, 'a'), canvas.dc());
  root.AppendCell(word);
  root.Layout(1000);
  int64_t measured = 0;
  auto measure = [&](const wxString& text) {
    measured += int64_t(text.length());
    return canvas.dc().GetTextExtent(text).x;
  };
  for (int step = 1; step <= 20; ++step) {
    const int x = step * (word->GetWidth() / 21);
    int i = -1, j = -1;
    word->SelectionCharRange(measure, wxPoint(letter / 2 + 1, 5), wxPoint(x, 5), &i, &j);
    EXPECT_EQ(i, 1) << step;
    EXPECT_NEAR(j, double(x) / letter, 1.0) << step;
  }
  const int64_t line = 1000 / letter;
  const int64_t probes = int64_t(std::ceil(std::log2(double(line)))) + 1;
  EXPECT_LE(measured, 20 * 2 * probes * line) << "letters measured in 20 steps";
}

TEST(Words, SelectionIsDrawnInTheSystemHighlightColours) {
  Canvas canvas(400, 60);
  canvas.dc().SetFont(Face("DejaVu Sans Mono", 24));
  const int letter = canvas.dc().GetTextExtent("M").x;
  VeskHtmlContainerCell root;
  auto* first = new VeskHtmlWordCell("MMMM", canvas.dc());
  root.AppendCell(first);
  auto* last = new VeskHtmlWordCell("MMMM", canvas.dc());
  root.AppendCell(last);
  root.Layout(1000);
  VeskHtmlSelection selection;
  selection.Set(wxPoint(2 * letter, 3), first, wxPoint(4 * letter + letter, 3), last);

  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info;
  info.style = &style;
  info.selection = &selection;
  info.pageBgColour = *wxWHITE;
  canvas.dc().SetTextForeground(*wxBLACK);
  canvas.dc().SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  root.Draw(canvas.dc(), 0, 0, 0, 59, info);
  EXPECT_EQ(selection.GetFromCharRange(), wxPoint(2, 4));
  EXPECT_EQ(selection.GetToCharRange(), wxPoint(0, 1));
  EXPECT_EQ(info.selectionState, kSelNone);

  wxImage image = canvas.Snapshot();
  auto at = [&image](int x, int y) { return PixelText(image, x, y); };
  EXPECT_EQ(at(letter / 2, 1), ColourText(*wxWHITE));  // before the range
  EXPECT_EQ(at(2 * letter + letter / 2, 1), ColourText(Highlight()));
  EXPECT_EQ(at(4 * letter + letter / 2, 1), ColourText(Highlight()));  // second word
  EXPECT_EQ(at(6 * letter + letter / 2, 1), ColourText(*wxWHITE));     // after the range
  // The selected letters are drawn in the highlight-text colour.
  bool text_colour_seen = false;
  for (int y = 0; y < first->GetHeight() && !text_colour_seen; ++y)
    for (int x = 2 * letter; x < 4 * letter && !text_colour_seen; ++x)
      text_colour_seen = at(x, y) == ColourText(HighlightText());
  EXPECT_TRUE(text_colour_seen || Highlight() == HighlightText());
}

TEST(Words, UnderlineOnTheBaselineInTheTextColour) {
  Canvas canvas(200, 60);
  canvas.dc().SetFont(Face("DejaVu Sans", 20));
  VeskHtmlContainerCell root;
  root.AppendCell(new VeskHtmlColourCell(*wxRED, kColourForeground));
  root.AppendCell(new VeskHtmlFontCell(Face("DejaVu Sans", 20), true));
  auto* word = new VeskHtmlWordCell("____", canvas.dc());
  root.AppendCell(word);
  root.Layout(1000);
  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info;
  info.style = &style;
  root.Draw(canvas.dc(), 0, 0, 0, 59, info);
  EXPECT_TRUE(info.underline);
  EXPECT_EQ(info.fgColour, *wxRED);
  const int baseline = word->GetHeight() - word->GetDescent();
  // The line runs to one pixel past the word (its end point is not drawn).
  EXPECT_EQ(ColourText(canvas.Pixel(word->GetWidth(), baseline)), ColourText(*wxRED));
  EXPECT_EQ(ColourText(canvas.Pixel(word->GetWidth() + 2, baseline)), ColourText(*wxWHITE));
}

TEST(ColourCells, StateOfTheDeviceContext) {
  const struct {
    int flags;
    int state;
    wxColour textForeground, textBackground;
    int mode;
  } cases[] = {
      {kColourForeground, kSelNone, *wxRED, *wxBLACK, wxBRUSHSTYLE_TRANSPARENT},
      {kColourForeground, kSelInside, HighlightText(), *wxBLACK, wxBRUSHSTYLE_TRANSPARENT},
      {kColourBackground, kSelNone, *wxBLUE, *wxRED, wxBRUSHSTYLE_SOLID},
      {kColourBackground, kSelInside, *wxBLUE, Highlight(), wxBRUSHSTYLE_TRANSPARENT},
      {kColourForeground | kColourBackground, kSelNone, *wxRED, *wxRED, wxBRUSHSTYLE_SOLID},
  };
  for (const auto& c : cases) {
    Canvas canvas(10, 10);
    canvas.dc().SetTextForeground(*wxBLUE);
    canvas.dc().SetTextBackground(*wxBLACK);
    canvas.dc().SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    VeskDefaultHtmlRenderingStyle style;
    VeskHtmlPaintInfo info;
    info.style = &style;
    info.selectionState = c.state;
    VeskHtmlColourCell cell(*wxRED, c.flags);
    cell.Draw(canvas.dc(), 0, 0, 0, 9, info);
    EXPECT_EQ(ColourText(canvas.dc().GetTextForeground()), ColourText(c.textForeground))
        << c.flags << " " << c.state;
    EXPECT_EQ(ColourText(canvas.dc().GetTextBackground()), ColourText(c.textBackground))
        << c.flags << " " << c.state;
    EXPECT_EQ(canvas.dc().GetBackgroundMode(), c.mode) << c.flags << " " << c.state;
    EXPECT_EQ(info.fgColour.IsOk(), (c.flags & kColourForeground) != 0);
    EXPECT_EQ(info.bgColour.IsOk(), (c.flags & kColourBackground) != 0);
  }
}

TEST(RenderingStyles, ApplySelectionColours) {
  const wxColour page(250, 250, 250);
  const struct {
    const char* what;
    bool selected;
    wxColour fg, bg;
    wxColour textForeground, textBackground;
    int mode;
  } cases[] = {
      {"selected", true, *wxRED, *wxBLUE, HighlightText(), Highlight(), wxBRUSHSTYLE_SOLID},
      {"selected without colours", true, wxNullColour, wxNullColour, HighlightText(),
       Highlight(), wxBRUSHSTYLE_SOLID},
      {"normal without colours", false, wxNullColour, wxNullColour, *wxGREEN, *wxBLACK,
       wxBRUSHSTYLE_TRANSPARENT},
      {"normal on the page colour", false, *wxRED, page, *wxRED, page,
       wxBRUSHSTYLE_TRANSPARENT},
      {"normal on its own colour", false, *wxRED, *wxBLUE, *wxRED, *wxBLUE,
       wxBRUSHSTYLE_SOLID},
  };
  for (const auto& c : cases) {
    Canvas canvas(10, 10);
    canvas.dc().SetTextForeground(*wxGREEN);
    canvas.dc().SetTextBackground(*wxBLACK);
    canvas.dc().SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    VeskDefaultHtmlRenderingStyle style;
    VeskHtmlPaintInfo info;
    info.style = &style;
    info.fgColour = c.fg;
    info.bgColour = c.bg;
    info.pageBgColour = page;
    ApplySelectionColours(canvas.dc(), info, c.selected);
    EXPECT_EQ(ColourText(canvas.dc().GetTextForeground()), ColourText(c.textForeground))
        << c.what;
    EXPECT_EQ(ColourText(canvas.dc().GetTextBackground()), ColourText(c.textBackground))
        << c.what;
    EXPECT_EQ(canvas.dc().GetBackgroundMode(), c.mode) << c.what;
  }
  VeskDefaultHtmlRenderingStyle style;
  EXPECT_EQ(style.GetSelectedTextColour(*wxRED), HighlightText());
  EXPECT_EQ(style.GetSelectedTextBgColour(*wxRED), Highlight());
}

TEST(FontCells, SelectTheFontAndTheUnderline) {
  Canvas canvas(10, 10);
  VeskHtmlPaintInfo info;
  const wxFont font = Face("DejaVu Serif", 13);
  VeskHtmlFontCell cell(font, true);
  cell.DrawInvisible(canvas.dc(), 0, 0, info);
  EXPECT_EQ(canvas.dc().GetFont(), font);
  EXPECT_TRUE(info.underline);
  VeskHtmlFontCell plain(font, false);
  plain.Draw(canvas.dc(), 0, 0, 0, 9, info);
  EXPECT_FALSE(info.underline);
  EXPECT_EQ(cell.GetWidth() + cell.GetHeight(), 0);
}

// Pictures served from memory files.
class Pictures : public testing::Test {
protected:
  static void SetUpTestSuite() {
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxMemoryFSHandler::AddFile("halves.png", Halves(40, 20), wxBITMAP_TYPE_PNG);
    wxMemoryFSHandler::AddFile("wide.png", Halves(200, 100), wxBITMAP_TYPE_PNG);
    wxMemoryFSHandler::AddFile("corners.png", Corners(), wxBITMAP_TYPE_PNG);
    wxMemoryFSHandler::AddFile("mottled.png", Mottled(7, 5), wxBITMAP_TYPE_PNG);
    static const char garbage[] = "GIF89a but not really";
    wxMemoryFSHandler::AddFile("broken.gif", garbage, sizeof garbage);
  }
  static void TearDownTestSuite() {
    wxMemoryFSHandler::RemoveFile("halves.png");
    wxMemoryFSHandler::RemoveFile("wide.png");
    wxMemoryFSHandler::RemoveFile("corners.png");
    wxMemoryFSHandler::RemoveFile("mottled.png");
    wxMemoryFSHandler::RemoveFile("broken.gif");
  }
  // Left half red, right half blue.
  static wxImage Halves(int width, int height) {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.SetRGB(x, y, x < width / 2 ? 255 : 0, 0, x < width / 2 ? 0 : 255);
    return image;
  }
  // Red, blue over green, black.
  static wxImage Corners() {
    wxImage image(2, 2);
    image.SetRGB(0, 0, 255, 0, 0);
    image.SetRGB(1, 0, 0, 0, 255);
    image.SetRGB(0, 1, 0, 255, 0);
    image.SetRGB(1, 1, 0, 0, 0);
    return image;
  }
  // Every pixel its own colour.
  static wxImage Mottled(int width, int height) {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.SetRGB(x, y, (x * 97 + y * 31) % 256, (x * 13 + y * 151) % 256,
                     (x * 211 + y * 71) % 256);
    return image;
  }
  // Draws the picture at (x, y) for the band [band_top, band_bottom].
  static void Draw(VeskHtmlImageCell& cell, wxDC& dc, int x, int y, int band_top,
                   int band_bottom) {
    VeskHtmlPaintInfo info;
    cell.Draw(dc, x, y, band_top, band_bottom, info);
  }
  std::unique_ptr<VeskHtmlImageCell> Make(const char* location, double image_scale, int width,
                                          int height, int align = kAlignBottom,
                                          double display_scale = 1.0) {
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(location ? fs.OpenFile(location) : nullptr);
    EXPECT_TRUE(!location || file) << location;
    return std::unique_ptr<VeskHtmlImageCell>(new VeskHtmlImageCell(
        file.get(), image_scale, width, height, display_scale, align, ""));
  }
};

TEST_F(Pictures, Sizes) {
  const bool art_ok = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER).IsOk();
  const struct {
    const char* location;
    double scale;
    int width, height;
    double display;
    int cellWidth, cellHeight;
    bool frame;
    bool bitmap;
  } cases[] = {
      {"memory:halves.png", 1, -1, -1, 1, 40, 20, false, true},
      {"memory:wide.png", 2, -1, -1, 1, 100, 50, false, true},
      {"memory:wide.png", 2, 30, -1, 1, 30, 50, false, true},
      {"memory:halves.png", 1, -1, -1, 1.5, 60, 30, false, true},
      {"memory:halves.png", 1, 0, -1, 1, 0, 0, false, false},
      {"memory:halves.png", 1, -1, 0, 1, 0, 0, false, false},
      {nullptr, 1, -1, -1, 1, 29, 31, false, art_ok},
      {nullptr, 1, 50, -1, 1, 50, 33, true, art_ok},
      {nullptr, 1, -1, 40, 1, 31, 40, true, art_ok},
      {"memory:broken.gif", 1, -1, -1, 1, 29, 31, false, art_ok},
      {"memory:broken.gif", 1, 12, 13, 1, 12, 13, true, art_ok},
      {nullptr, 1, 100000, -5, 1, 32767, 0, true, art_ok},
  };
  for (const auto& c : cases) {
    auto cell = Make(c.location, c.scale, c.width, c.height, kAlignBottom, c.display);
    const std::string what = std::string(c.location ? c.location : "(none)") + " " +
                             std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(cell->GetWidth(), c.cellWidth) << what;
    EXPECT_EQ(cell->GetHeight(), c.cellHeight) << what;
    EXPECT_EQ(cell->ShowsFrame(), c.frame) << what;
    EXPECT_EQ(cell->GetBitmap() != nullptr, c.bitmap) << what;
    EXPECT_FALSE(cell->IsSplittable());
  }
  auto scaled = Make("memory:halves.png", 1, -1, -1, kAlignBottom, 1.5);
  EXPECT_EQ(scaled->GetImageWidth(), 40);
  auto sharp = Make("memory:wide.png", 2, -1, -1);
  EXPECT_EQ(sharp->GetBitmap()->GetScaleFactor(), 2.0);
  EXPECT_EQ(sharp->GetBitmap()->GetLogicalWidth(), 100);
}

TEST_F(Pictures, DescentFollowsTheAlignment) {
  const struct {
    int align;
    int descent;
  } cases[] = {{kAlignCenter, 10}, {kAlignTop, 20}, {kAlignBottom, 0}, {kAlignLeft, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Make("memory:halves.png", 1, -1, -1, c.align)->GetDescent(), c.descent)
        << c.align;
}

// A picture at another size than its own is drawn scaled from the loaded
// picture, which stays as it was loaded.
TEST_F(Pictures, DrawnAtTheirCellSize) {
  const struct {
    const char* location;
    double scale;
    int width, height;
  } cases[] = {
      {"memory:halves.png", 1, -1, -1},
      {"memory:wide.png", 2, 100, 50},  // high resolution: its own size
      {"memory:halves.png", 1, 80, 30},
      {"memory:halves.png", 1, 20, 8},
  };
  for (const auto& c : cases) {
    auto cell = Make(c.location, c.scale, c.width, c.height);
    cell->SetPosition(3, 4);
    const wxBitmap* loaded = cell->GetBitmap();
    const wxBitmap loaded_copy = *loaded;
    Canvas canvas(200, 100);
    VeskHtmlPaintInfo info;
    for (int pass = 0; pass < 2; ++pass) {
      cell->Draw(canvas.dc(), 10, 10, 0, 99, info);
      EXPECT_EQ(cell->GetBitmap(), loaded) << c.location;
      EXPECT_TRUE(cell->GetBitmap()->IsSameAs(loaded_copy)) << c.location;
    }
    const int left = 13, top = 14, w = cell->GetWidth(), h = cell->GetHeight();
    wxImage image = canvas.Snapshot();
    auto at = [&image](int x, int y) { return PixelText(image, x, y); };
    // Away from the red-blue edge, which scaling may blend.
    EXPECT_EQ(at(left, top), ColourText(*wxRED)) << c.location;
    EXPECT_EQ(at(left + w / 4, top + h - 1), ColourText(*wxRED)) << c.location;
    EXPECT_EQ(at(left + 3 * w / 4, top), ColourText(*wxBLUE)) << c.location;
    EXPECT_EQ(at(left + w - 1, top + h - 1), ColourText(*wxBLUE)) << c.location;
    EXPECT_EQ(at(left + w, top + 1), ColourText(*wxWHITE)) << c.location;
    EXPECT_EQ(at(left + 1, top + h), ColourText(*wxWHITE)) << c.location;
    EXPECT_EQ(at(left - 1, top), ColourText(*wxWHITE)) << c.location;
  }
}

// The frame is the cell's box; the picture starts one pixel in and is as
// large as the cell, so it covers the frame's right and bottom lines.
TEST_F(Pictures, MissingPicturesWithASizeHaveAFrame) {
  auto cell = Make(nullptr, 1, 50, 40);
  Canvas canvas(100, 100);
  VeskHtmlPaintInfo info;
  cell->Draw(canvas.dc(), 5, 5, 0, 99, info);
  wxImage image = canvas.Snapshot();
  auto at = [&image](int x, int y) { return PixelText(image, x, y); };
  for (const wxPoint& p : {wxPoint(5, 25), wxPoint(30, 5), wxPoint(50, 5), wxPoint(5, 40)})
    EXPECT_EQ(at(p.x, p.y), ColourText(*wxBLACK)) << p.x << "," << p.y;
  EXPECT_EQ(at(4, 25), ColourText(*wxWHITE));
  EXPECT_EQ(at(30, 4), ColourText(*wxWHITE));
  EXPECT_EQ(at(56, 25), ColourText(*wxWHITE));
  EXPECT_EQ(at(30, 46), ColourText(*wxWHITE));
}

// A picture drawn larger than its own size shades from each of its pixels
// to the next instead of repeating them in blocks: a 2 by 2 picture drawn
// 100 pixels square goes from red to blue along its top row through every
// shade between, and its centre mixes all four colours.
TEST_F(Pictures, EnlargedPicturesShadeBetweenTheirPixels) {
  auto cell = Make("memory:corners.png", 1, 100, 100);
  Canvas canvas(100, 100);
  Draw(*cell, canvas.dc(), 0, 0, 0, 99);
  const wxImage image = canvas.Snapshot();
  EXPECT_EQ(PixelText(image, 0, 0), "255,0,0");
  EXPECT_EQ(PixelText(image, 99, 0), "0,0,255");
  EXPECT_EQ(PixelText(image, 0, 99), "0,255,0");
  EXPECT_EQ(PixelText(image, 99, 99), "0,0,0");
  std::set<std::string> shades;
  for (int x = 1; x < 100; ++x) {
    shades.insert(PixelText(image, x, 0));
    EXPECT_LE(image.GetRed(x, 0), image.GetRed(x - 1, 0)) << x;
    EXPECT_GE(image.GetBlue(x, 0), image.GetBlue(x - 1, 0)) << x;
    EXPECT_EQ(image.GetRed(x, 0) + image.GetBlue(x, 0), 255) << x;
  }
  EXPECT_GE(shades.size(), 50u) << "steps from red to blue";
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_NEAR(image.GetData()[3 * (50 * 100 + 50) + channel], 255 / 4, 4) << channel;
}

// The missing-image art drawn large shows shades between its pixels: many
// drawn pixels (inside the frame) have a colour that no pixel of the art
// has on the white page.
TEST_F(Pictures, TheMissingImageArtShadesWhenEnlarged) {
  const wxBitmap art_bitmap = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER);
  if (!art_bitmap.IsOk()) GTEST_SKIP() << "the toolkit has no missing-image art";
  wxImage art = art_bitmap.ConvertToImage();
  if (art.HasMask() && !art.HasAlpha()) art.InitAlpha();
  // A colour as one number; -1 for none.
  auto packed = [](int red, int green, int blue) {
    if (std::min({red, green, blue}) < 0 || std::max({red, green, blue}) > 255) return -1;
    return (red << 16) | (green << 8) | blue;
  };
  std::set<int> own;
  for (int y = 0; y < art.GetHeight(); ++y) {
    for (int x = 0; x < art.GetWidth(); ++x) {
      const int alpha = art.HasAlpha() ? art.GetAlpha(x, y) : 255;
      auto on_white = [alpha](int value) {
        return (value * alpha + 255 * (255 - alpha)) / 255;
      };
      own.insert(packed(on_white(art.GetRed(x, y)), on_white(art.GetGreen(x, y)),
                        on_white(art.GetBlue(x, y))));
    }
  }
  auto cell = Make(nullptr, 1, 200, 200);
  ASSERT_GT(cell->GetWidth(), art.GetWidth() * 4);
  Canvas canvas(210, 210);
  Draw(*cell, canvas.dc(), 0, 0, 0, 209);
  const wxImage image = canvas.Snapshot();
  // The art's own colours as drawn may differ from these by rounding.
  auto near_own = [&](int x, int y) {
    for (int dr = -2; dr <= 2; ++dr)
      for (int dg = -2; dg <= 2; ++dg)
        for (int db = -2; db <= 2; ++db)
          if (own.count(packed(image.GetRed(x, y) + dr, image.GetGreen(x, y) + dg,
                               image.GetBlue(x, y) + db)))
            return true;
    return false;
  };
  int shades = 0;
  for (int y = 2; y < 198; ++y)
    for (int x = 2; x < 198; ++x) shades += near_own(x, y) ? 0 : 1;
  EXPECT_GE(shades, 500) << "of 38 416 pixels";
}

// A part of an enlarged (or on one side reduced) picture, drawn as when the
// page is scrolled so that the picture is partly out of view and only a
// band of the window is painted, has the pixels that drawing the whole
// picture at once gives there.
TEST_F(Pictures, APartDrawnHasThePixelsOfTheWhole) {
  const struct {
    const char* location;
    int width, height;
  } cases[] = {{"memory:mottled.png", 163, 97},
               {"memory:mottled.png", 5, 97},
               {"memory:corners.png", 151, 3},
               {"memory:halves.png", 301, 77}};
  for (const auto& c : cases) {
    auto cell = Make(c.location, 1, c.width, c.height);
    Canvas whole_canvas(c.width, c.height);
    Draw(*cell, whole_canvas.dc(), 0, 0, 0, c.height - 1);
    const wxImage whole = whole_canvas.Snapshot();
    const struct {
      int x, y, band_top, band_bottom;
    } parts[] = {
        {-41, -29, 0, 49}, {-3, -1, 7, 30}, {-(c.width - 20), -(c.height - 2), 0, 49}};
    for (const auto& part : parts) {
      Canvas canvas(80, 50, wxColour(128, 128, 128));
      Draw(*cell, canvas.dc(), part.x, part.y, part.band_top, part.band_bottom);
      const wxImage image = canvas.Snapshot();
      for (int y = part.band_top; y <= part.band_bottom; ++y) {
        for (int x = 0; x < 80; ++x) {
          const int wx = x - part.x, wy = y - part.y;
          if (wx >= c.width || wy >= c.height || wx < 0 || wy < 0) continue;
          for (int channel = 0; channel < 3; ++channel) {
            const int drawn = image.GetData()[3 * (y * 80 + x) + channel];
            const int at_once = whole.GetData()[3 * (wy * c.width + wx) + channel];
            ASSERT_NEAR(drawn, at_once, 1)
                << c.location << " " << c.width << "x" << c.height << " at " << wx << "," << wy
                << " drawn from " << part.x << "," << part.y;
          }
        }
      }
    }
  }
}

TEST(Rules, WidthAndLook) {
  const struct {
    int requested, available, width;
  } cases[] = {{300, 200, 200}, {100, 200, 100}, {-1, 200, 200}, {-50, 80, 80}};
  for (const auto& c : cases) {
    VeskHtmlLineCell rule(4, c.requested, false);
    rule.Layout(c.available);
    EXPECT_EQ(rule.GetWidth(), c.width) << c.requested;
    EXPECT_EQ(rule.GetHeight(), 4);
  }
  const wxColour grey("GREY");
  for (bool outline : {false, true}) {
    VeskHtmlLineCell rule(6, 50, outline);
    rule.Layout(100);
    Canvas canvas(80, 20);
    VeskHtmlPaintInfo info;
    rule.Draw(canvas.dc(), 2, 3, 0, 19, info);
    EXPECT_EQ(ColourText(canvas.Pixel(2, 6)), ColourText(grey)) << outline;
    EXPECT_EQ(ColourText(canvas.Pixel(20, 6)), ColourText(outline ? *wxWHITE : grey))
        << outline;
    EXPECT_EQ(ColourText(canvas.Pixel(52, 6)), ColourText(*wxWHITE)) << outline;
  }
}

TEST(Breaks, LineBreaksAndNegativeSpace) {
  VeskHtmlLineBreakCell line_break(15);
  EXPECT_EQ(line_break.GetHeight(), 7);
  EXPECT_EQ(line_break.GetWidth(), 0);
  EXPECT_TRUE(line_break.ForcesLineBreak());
  EXPECT_EQ(VeskHtmlLineBreakCell(-15).GetHeight(), -7);

  Canvas canvas(10, 10);
  VeskHtmlContainerCell container;
  container.AppendCell(new FixedCell(50, 10));
  auto* negative = new VeskHtmlNegativeSpaceCell(-3, canvas.dc());
  container.AppendCell(negative);
  auto* next = new FixedCell(50, 10);
  container.AppendCell(next);
  container.Layout(40);  // a break would be due before the negative space
  EXPECT_EQ(negative->GetWidth(), -3);
  EXPECT_FALSE(negative->CanBreakBefore());
  EXPECT_EQ(negative->GetPosY(), 0);
  EXPECT_EQ(negative->GetPosX(), 50);
  EXPECT_EQ(next->GetPosX(), 0);
  container.Layout(200);
  EXPECT_EQ(next->GetPosX(), 47);
  EXPECT_EQ(VeskHtmlNegativeSpaceCell(-1000000, canvas.dc()).GetWidth(), -100000);
  FixedCell cell(10, 10);
  cell.SetDescent(2000000000);
  EXPECT_EQ(cell.GetDescent(), 100000);
  cell.SetDescent(-2000000000);
  EXPECT_EQ(cell.GetDescent(), -100000);
}

}  // namespace
