// Pages at the limits of the widget's numbers and of what the display
// system is asked to do: borders as wide as a length may be, tabs in
// preformatted text, positions and sizes summed past the integer range,
// percentages beyond reason, and pages taller or wider than the toolkit
// counts in pixels.  What the toolkit is asked to draw is read back from a
// drawing recorded as SVG.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/defs.h>  // before dcsvg.h, which reads wxUSE_SVG without it

#include <wx/dcsvg.h>
#include <wx/filename.h>
#include <wx/settings.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "vesk_shown_window.h"
#include "vesk_test_cells.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/inline_cells.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/window/window.h"

namespace {

// One element of a recorded drawing: its name, its numeric attributes x,
// y, width and height (0 when absent) and, for text, its content.
struct Shape {
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;
};

bool IsShape(const std::string& name) {
  for (const char* shape :
       {"rect", "text", "path", "line", "polyline", "polygon", "circle", "ellipse"}) {
    if (name == shape) return true;
  }
  return false;
}

// Draws through `draw` into an SVG drawing of the given size and reads the
// shapes back.
template <typename Draw>
std::vector<Shape> Recorded(int width, int height, Draw draw) {
  const wxString path = wxFileName::CreateTempFileName("vesk-limits");
  {
    wxSVGFileDC dc(path, width, height);
    draw(dc);
  }
  std::ifstream file(path.utf8_string());
  std::stringstream content;
  content << file.rdbuf();
  wxRemoveFile(path);
  const std::string svg = content.str();
  std::vector<Shape> shapes;
  for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const size_t name_end = svg.find_first_of(" />", at + 1);
    const size_t end = svg.find('>', at);
    if (name_end == std::string::npos || end == std::string::npos) break;
    Shape shape;
    shape.name = svg.substr(at + 1, name_end - at - 1);
    if (!IsShape(shape.name)) continue;
    // The attributes: name="value" pairs, spaces between.
    for (size_t a = name_end; a < end;) {
      const size_t equals = svg.find("=\"", a);
      if (equals == std::string::npos || equals > end) break;
      const size_t key_start = svg.rfind(' ', equals) + 1;
      const size_t value_end = svg.find('"', equals + 2);
      const std::string key = svg.substr(key_start, equals - key_start);
      const std::string value = svg.substr(equals + 2, value_end - equals - 2);
      if (key == "x") shape.x = std::stod(value);
      if (key == "y") shape.y = std::stod(value);
      if (key == "width") shape.width = std::stod(value);
      if (key == "height") shape.height = std::stod(value);
      a = value_end + 1;
    }
    if (shape.name == "text")
      shape.text = svg.substr(end + 1, svg.find("</text>", end) - end - 1);
    shapes.push_back(shape);
  }
  return shapes;
}

// A page 100 000 pixels of border wide: only filled rectangles within the
// drawing's 400 x 300, nothing stroked.
TEST(PageLimits, WideBordersAreFilledWhereTheyShow) {
  const char* pages[] = {
      "<p border_left='100000px solid #000'>x</p>",
      ("<div border_top='100000 outset red' border_right='100000 outset red' "
       "border_bottom='100000px solid blue' border_left='3in solid'>x</div>"),
      "<table border='100000'><tr><td>x</td></tr></table>",
  };
  for (const char* body : pages) {
    const ParsedPage parsed = ParsePage(Page(body));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    parsed.root->Layout(400);
    const std::vector<Shape> shapes =
        Recorded(400, 300, [&](wxDC& dc) { DrawCell(*parsed.root, dc, 0, 0, 0, 299); });
    int rectangles = 0;
    for (const Shape& shape : shapes) {
      if (shape.name == "text") continue;
      EXPECT_EQ(shape.name, "rect") << body;
      EXPECT_GE(shape.x, 0) << body;
      EXPECT_GE(shape.y, 0) << body;
      EXPECT_LE(shape.x + shape.width, 400) << body;
      EXPECT_LE(shape.y + shape.height, 300) << body;
      ++rectangles;
    }
    EXPECT_GT(rectangles, 0) << body;
  }
}

// The pixels a border covers: the line a pen of its width would draw,
// widened half before and half after it and lengthened as much at both
// ends, square; the top border reaches one pixel past the box.  The box
// stands at (20, 20), 60 by 30.
TEST(PageLimits, BorderFootprints) {
  const struct {
    int side, width;
    int left, top, right, bottom;  // the black pixels, inclusive
  } cases[] = {
      {0, 1, 20, 20, 80, 20}, {0, 0, 20, 20, 80, 20}, {0, 4, 18, 18, 81, 21},
      {1, 1, 79, 20, 79, 49}, {1, 3, 78, 19, 80, 50}, {2, 1, 20, 49, 80, 49},
      {2, 2, 19, 48, 80, 49}, {3, 1, 20, 20, 20, 49}, {3, 40, 0, 0, 39, 68},
  };
  for (const auto& c : cases) {
    VeskHtmlContainerCell box;
    box.SetWidthFloat(60, kUnitsPixels);
    box.SetFixedHeight(30);
    box.SetBorder(c.side, kBorderSolid, c.width, *wxBLACK, *wxBLACK);
    box.Layout(100);
    Canvas canvas(100, 80);
    DrawCell(box, canvas.dc(), 20, 20, 0, 79);
    const wxImage image = canvas.Snapshot();
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 100; ++x) {
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(PixelText(image, x, y), ColourText(inside ? *wxBLACK : *wxWHITE))
            << "side " << c.side << " width " << c.width << " at " << x << "," << y;
      }
    }
  }
}

// Tab stops every eight spaces from the word's start, where the display
// system's text layout puts them; the toolkit is only handed the pieces
// between the tabs.
TEST(PageLimits, TabsArePlacedByTheWidget) {
  const wxString text("a\tbb\t\tc");
  for (const char* face : {"DejaVu Sans", "DejaVu Sans Mono"}) {
    const wxFont font(wxFontInfo(13).FaceName(face));
    Canvas canvas(10, 10);
    canvas.dc().SetFont(font);
    VeskHtmlContainerCell root;
    auto* word = new VeskHtmlWordCell(text, canvas.dc());
    root.AppendCell(word);
    root.Layout(1000);
    const int stop = 8 * canvas.dc().GetTextExtent(" ").x;
    EXPECT_EQ(word->GetWidth(), 3 * stop + canvas.dc().GetTextExtent("c").x) << face;
    EXPECT_EQ(canvas.dc().GetTextExtent("a\t").x, stop) << face;
    EXPECT_EQ(canvas.dc().GetTextExtent("a\tbb\t\t").x, 3 * stop) << face;

    const std::vector<Shape> shapes = Recorded(400, 100, [&](wxDC& dc) {
      dc.SetFont(font);
      DrawCell(root, dc, 10, 0, 0, 99);
    });
    std::vector<std::string> pieces;
    std::vector<double> starts;
    for (const Shape& shape : shapes) {
      if (shape.name != "text" || shape.text.empty()) continue;
      pieces.push_back(shape.text);
      starts.push_back(shape.x);
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "bb", "c"})) << face;
    EXPECT_EQ(starts, (std::vector<double>{10, 10.0 + stop, 10.0 + 3 * stop})) << face;
  }
}

// The columns of an image that show ink (a dark pixel) in rows [top,
// bottom).
std::vector<bool> InkColumns(const wxImage& image, int top, int bottom) {
  std::vector<bool> ink(image.GetWidth());
  for (int x = 0; x < image.GetWidth(); ++x)
    for (int y = std::max(0, top); y < std::min(bottom, image.GetHeight()) && !ink[x]; ++y)
      ink[x] = image.GetRed(x, y) < 160;
  return ink;
}

// Text that ends less than a space before a tab stop goes on to the next
// stop.  Over every prefix of a line, read from the pixels: the letter
// after the tab starts on a stop, eight spaces apart from the word's
// start, and at least a space after the text before it ends, both its ink
// and its extent as the selection's highlight shows it.
TEST(PageLimits, ATabAlwaysLeavesASpace) {
  const wxFont font(wxFontInfo(13).FaceName("DejaVu Sans"));
  Canvas canvas(1000, 40);
  canvas.dc().SetFont(font);
  const int space = canvas.dc().GetTextExtent(" ").x;
  ASSERT_GT(space, 0);
  canvas.dc().DrawText("b", 0, 0);
  std::vector<bool> alone = InkColumns(canvas.Snapshot(), 0, 40);
  const int bearing = int(std::find(alone.begin(), alone.end(), true) - alone.begin());
  const std::string highlight =
      ColourText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));

  const std::string line = "poco a poco se va lejos, dijo la abuela al nieto";
  for (size_t n = 1; n <= line.size(); ++n) {
    const wxString prefix(line.substr(0, n));
    VeskHtmlContainerCell root;
    Canvas drawn(1000, 40);
    drawn.dc().SetFont(font);
    auto* word = new VeskHtmlWordCell(prefix + "\tb", drawn.dc());
    root.AppendCell(word);
    root.Layout(1000);
    DrawCell(root, drawn.dc(), 10, 0, 0, 39);
    const std::vector<bool> ink = InkColumns(drawn.Snapshot(), 0, 40);
    // From the right: the b, the gap before it, the prefix's last ink.
    int x = 999;
    while (x > 0 && !ink[x]) --x;
    while (x > 0 && ink[x]) --x;
    const int b_start = x + 1 - bearing;
    while (x > 0 && !ink[x]) --x;
    const int ink_end = x + 1;
    EXPECT_EQ((b_start - 10) % (8 * space), 0) << "'" << prefix << "' b at " << b_start;
    EXPECT_GE(b_start - ink_end, space) << "'" << prefix << "'";

    // The prefix selected: its highlight ends where its text does.
    Canvas selected(1000, 40);
    selected.dc().SetFont(font);
    VeskHtmlSelection selection;
    selection.Set(word, word);
    selection.SetFromCharRange(wxPoint(0, int(n)));
    selection.SetToCharRange(wxPoint(0, int(n)));
    VeskDefaultHtmlRenderingStyle style;
    VeskHtmlPaintInfo info;
    info.style = &style;
    info.selection = &selection;
    info.pageBgColour = *wxWHITE;
    root.Draw(selected.dc(), 10, 0, 0, 39, info);
    const wxImage image = selected.Snapshot();
    int text_end = 10;
    while (text_end < 1000 && PixelText(image, text_end, 0) == highlight) ++text_end;
    EXPECT_GT(text_end, 10) << "'" << prefix << "'";
    EXPECT_GE(b_start - text_end, space) << "'" << prefix << "'";
  }
}

// An underline from a word near the integer limit stays there: nothing of
// it wraps around into view.
TEST(PageLimits, UnderlinesNearTheIntegerLimit) {
  const struct {
    int x;
    bool inked;
  } cases[] = {{10, true}, {INT_MAX - 5, false}, {INT_MAX - 15, false}, {INT_MIN + 5, false}};
  for (const auto& c : cases) {
    VeskHtmlContainerCell root;
    auto* word = new FixedWordCell("", 10, 20, 4);
    root.AppendCell(word);
    root.Layout(100);
    Canvas canvas(100, 40);
    DrawCell(*word, canvas.dc(), c.x, 0, 0, 39, true);
    const wxImage image = canvas.Snapshot();
    int inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x) inked += image.GetRed(x, y) < 128;
    EXPECT_EQ(inked > 0, c.inked) << c.x;
    if (c.inked) {
      EXPECT_EQ(PixelText(image, 15, 16), ColourText(*wxBLACK));
    }
  }
}

// Cells whose far edge lies past the integer range are found where they
// are, and a selection's end point stops at the limit.
TEST(PageLimits, CellsReachingPastTheIntegerRange) {
  VeskHtmlContainerCell root;
  auto* low = new FixedCell(10, 100);
  root.AppendCell(low);
  low->SetPosition(0, INT_MAX - 10);
  auto* far = new FixedCell(100, 10);
  root.AppendCell(far);
  far->SetPosition(INT_MAX - 10, 0);
  const struct {
    int x, y;
    unsigned flags;
    VeskHtmlCell* found;
  } cases[] = {
      {5, INT_MAX - 5, kFindExact, low},
      {INT_MAX - 5, 5, kFindExact, far},
      {5, INT_MAX - 20, kFindAfter, low},
      {5, 5, kFindExact, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(root.FindCellAt(c.x, c.y, c.flags), c.found) << c.x << "," << c.y;

  VeskHtmlSelection selection;
  selection.Set(far, far);
  EXPECT_EQ(selection.GetFromPos(), wxPoint(INT_MAX - 10, 0));
  EXPECT_EQ(selection.GetToPos(), wxPoint(INT_MAX, 10));

  // A box near the limit and a cell inside it beyond the limit.
  VeskHtmlContainerCell page;
  auto* box = new VeskHtmlContainerCell(&page);
  box->SetPosition(INT_MAX - 10, INT_MAX - 10);
  auto* inside = new FixedCell(5, 5);
  box->AppendCell(inside);
  inside->SetPosition(100, 100);
  EXPECT_EQ(inside->GetAbsPos(), wxPoint(INT_MAX, INT_MAX));
}

// Percentages are clamped as pixel sizes are.
TEST(PageLimits, PercentWidthsAreClamped) {
  const struct {
    const char* body;
    int width;
  } cases[] = {
      {"<p width='2147483647%'>x</p>", 100000},
      {"<p width='-2147483648%'>x</p>", -100000},
      {"<p width='50%'>x</p>", 50},
      {"<table width='2147483647%'><tr><td>x</td></tr></table>", 100000},
  };
  for (const auto& c : cases) {
    const ParsedPage parsed = ParsePage(Page(c.body));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::vector<VeskHtmlContainerCell*> blocks =
        CellsOf<VeskHtmlContainerCell>(parsed.root.get());
    const VeskHtmlContainerCell* block = nullptr;
    for (VeskHtmlContainerCell* candidate : blocks)
      if (candidate->GetWidthUnits() == kUnitsPercent && candidate->GetWidthValue() != 100)
        block = candidate;
    ASSERT_NE(block, nullptr) << c.body;
    EXPECT_EQ(block->GetWidthValue(), c.width) << c.body;
  }
}

class PageLimitsWindow : public ShownWindowTest {
protected:
  const VeskHtmlCell* Word(const wxString& text) {
    for (const VeskHtmlWordCell* word : CellsOf<VeskHtmlWordCell>(html->GetRootCell()))
      if (word->GetText() == text) return word;
    return nullptr;
  }
  // The view start in page pixels.
  wxPoint ViewStart() { return html->GetViewStart() * VeskHtmlWindow::kScrollUnit; }
};

// A right-aligned underlined word in a paragraph as wide as a percentage
// can make it: scrolled to, it is drawn with its underline.
TEST_F(PageLimitsWindow, AnUnderlineAtTheFarRight) {
  Set("<p width='2147483647%' align='right'><u>x</u></p>");
  const VeskHtmlCell* word = Word("x");
  ASSERT_NE(word, nullptr);
  Canvas first(400, 300);
  html->DrawPage(first.dc());
  html->Scroll(word->GetAbsPos().x / VeskHtmlWindow::kScrollUnit, 0);
  const wxPoint at = word->GetAbsPos() - ViewStart();
  ASSERT_GE(at.x, 0);
  ASSERT_LT(at.x + word->GetWidth(), 400);
  Canvas canvas(400, 300);
  html->DrawPage(canvas.dc());
  const wxImage image = canvas.Snapshot();
  const int baseline = at.y + word->GetHeight() - word->GetDescent();
  EXPECT_EQ(PixelText(image, at.x + word->GetWidth() / 2, baseline), ColourText(*wxBLACK));
}

// Words too wide for the display system's text layout to measure whole
// (about 2^21 pixels): each is as wide as its parts measured apart; it is
// drawn at its start, in its middle and up to its end, wherever the page
// is scrolled; and a drag over it in its middle shows the selection and
// copies the letters highlighted.
TEST_F(PageLimitsWindow, ALongWordIsDrawnAndSelectedAlongItsWidth) {
  const struct {
    int letters;
    int magnification;
  } cases[] = {{160000, 100}, {300000, 100}, {1000000, 100}, {60000, 300}};
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.letters) + " at " + std::to_string(c.magnification) + "%";
    std::string error;
    html->SetMagnification(c.magnification, error);
    Set("<p><font face='DejaVu Sans'>" + std::string(size_t(c.letters), 'w') + "</font></p>");
    const VeskHtmlCell* word = nullptr;
    for (const VeskHtmlWordCell* cell : CellsOf<VeskHtmlWordCell>(html->GetRootCell()))
      if (int(cell->GetText().length()) == c.letters) word = cell;
    ASSERT_NE(word, nullptr) << what;

    Canvas measuring(10, 10);
    measuring.dc().SetFont(
        wxFont(wxFontInfo(13 * c.magnification / 100).FaceName("DejaVu Sans")));
    const int64_t letter = measuring.dc().GetTextExtent("w").x;
    const int64_t part = measuring.dc().GetTextExtent(wxString(1000, 'w')).x;
    const int64_t expected = part * (c.letters / 1000);
    EXPECT_NEAR(double(word->GetWidth()), double(expected), double(expected) / 1000) << what;

    const int64_t left = word->GetAbsPos().x;
    const int64_t right = left + word->GetWidth();
    const int top = word->GetAbsPos().y, bottom = top + word->GetHeight();
    // The ink along the word's row with the view starting at `view_x`.
    auto ink_at = [&](int64_t view_x) {
      html->Scroll(int(view_x / VeskHtmlWindow::kScrollUnit), 0);
      Canvas canvas(400, 300);
      html->DrawPage(canvas.dc());
      return InkColumns(canvas.Snapshot(), top, bottom);
    };
    auto count = [](const std::vector<bool>& columns, int from, int to) {
      return std::count(columns.begin() + from, columns.begin() + to, true);
    };
    EXPECT_GT(count(ink_at(0), int(left), 380), 100) << what << ": its start";
    const int64_t middle = left + (right - left) / 2;
    EXPECT_GT(count(ink_at(middle), 20, 380), 100) << what << ": its middle";
    // As far right as the view goes: the word's end shows.
    const std::vector<bool> end = ink_at(right - 300);
    const int64_t end_x = right - ViewStart().x;
    EXPECT_GT(end_x, 100) << what;
    EXPECT_LT(end_x, 398) << what;
    if (end_x > 100 && end_x < 398) {
      EXPECT_GT(count(end, 20, int(end_x)), 50) << what << ": its end";
      EXPECT_EQ(count(end, int(end_x) + 2, 400), 0) << what << ": past its end";
      int last_ink = int(end_x) + 1;
      while (last_ink > 0 && !end[last_ink]) --last_ink;
      EXPECT_GE(last_ink, end_x - letter) << what << ": the ink reaches the end";
    }

    // A drag over the middle, as the user makes it.
    html->Scroll(int(middle / VeskHtmlWindow::kScrollUnit), 0);
    const int row = (top + bottom) / 2;
    Mouse(wxEVT_LEFT_DOWN, wxPoint(60, row));
    Mouse(wxEVT_MOTION, wxPoint(340, row));
    html->OnInternalIdle();
    Mouse(wxEVT_LEFT_UP, wxPoint(340, row));
    Canvas canvas(400, 300);
    html->DrawPage(canvas.dc());
    const wxImage painted = canvas.Snapshot();
    const std::string highlight =
        ColourText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    int highlighted = 0;
    for (int x = 0; x < 400; ++x) highlighted += PixelText(painted, x, top) == highlight;
    EXPECT_GT(highlighted, 250) << what << ": the selection is drawn";
    const wxString copied = html->SelectionToText(html->GetSelection());
    EXPECT_EQ(copied, wxString(copied.length(), 'w')) << what;
    EXPECT_NEAR(double(copied.length() * letter), double(highlighted), 2.0 * letter) << what;
    html->Scroll(0, 0);
  }
}

// A nowrap cell is as wide as its content unbroken: a table inside it that
// asks for a share of the page counts what its columns hold.  The page is
// as wide as the window (the outer table's column still takes what the
// inner table asks for), or as its widest unbroken line when that is wider.
TEST_F(PageLimitsWindow, NowrapCellsAreAsWideAsTheirContent) {
  const std::string inner = "<table><tr><td width='100%'>x</td></tr></table>";
  std::string words;
  for (int k = 0; k < 80; ++k) words += "word ";
  const struct {
    std::string cell;  // the nowrap cell's content
    bool wide;         // a line wider than the window
  } cases[] = {
      {inner, false},
      {"<table><tr><td width='99%'>x</td><td>y</td></tr></table>", false},
      {"<table><tr><td width='70%'>x</td><td width='80%'>y</td></tr></table>", false},
      {"<table><tr><td width='100%'>" + inner + "</td></tr></table>", false},
      {"<ul><li>" + inner + "</li></ul>", false},
      {words + inner, true},
  };
  for (const auto& c : cases) {
    const std::string body = "<table><tr><td nowrap=''>" + c.cell + "</td></tr></table>";
    Set(body);
    const VeskHtmlContainerCell* root = html->GetRootCell();
    int64_t line_end = 0;
    for (const VeskHtmlWordCell* word : CellsOf<VeskHtmlWordCell>(root))
      line_end = std::max<int64_t>(line_end, int64_t(word->GetAbsPos().x) + word->GetWidth());
    const VeskHtmlCell* x = Word("x");
    ASSERT_NE(x, nullptr) << body;
    const int client = html->GetClientSize().x;
    if (c.wide) {
      EXPECT_GT(line_end, client) << body;
      for (const VeskHtmlWordCell* word : CellsOf<VeskHtmlWordCell>(root)) {
        if (word->GetText() != "word") continue;
        EXPECT_EQ(word->GetAbsPos().y, Word("word")->GetAbsPos().y) << "one line";
      }
      EXPECT_LE(root->GetWidth(), line_end + 40) << body;
      EXPECT_GE(root->GetWidth(), line_end) << body;
    } else {
      EXPECT_LE(root->GetWidth(), client) << body;
      EXPECT_LE(html->GetVirtualSize().x, client) << body;
    }
    // The page drawn: "x" where its cell says, in view unless the line is wide.
    EXPECT_LT(x->GetAbsPos().x, c.wide ? line_end : client) << body;
    Canvas canvas(400, 300);
    html->DrawPage(canvas.dc());
    const wxImage image = canvas.Snapshot();
    if (!c.wide) {
      bool inked = false;
      for (int dy = 0; dy < x->GetHeight(); ++dy)
        for (int dx = 0; dx < x->GetWidth(); ++dx)
          inked = inked || PixelText(image, x->GetAbsPos().x + dx, x->GetAbsPos().y + dy) !=
                               ColourText(*wxWHITE);
      EXPECT_TRUE(inked) << body;
    }
  }
}

// A text field at the right end of a line 2^31 pixels long: wherever the
// page is scrolled, its panel stays to the right of the view.
TEST_F(PageLimitsWindow, APanelBeyondTheIntegerRange) {
  std::string body = "<form action='x'><p white_space='nowrap'>";
  for (int k = 0; k < 21500; ++k) body += "<negspace pixels='-100000'/>";
  body += "<input type='text' name='t'/></p></form>";
  Set(body);
  const std::vector<VeskHtmlWidgetCell*> panels =
      CellsOf<VeskHtmlWidgetCell>(html->GetRootCell());
  ASSERT_EQ(panels.size(), 1u);
  for (int units : {0, 1000, INT_MAX}) {
    html->Scroll(units, 0);
    EXPECT_GE(panels[0]->GetWindow()->GetPosition().x, 400) << units;
  }
}

// A page taller than the integer range: everything down to the page
// extent can be scrolled into view, the word below 2.1 * 10^9 pixels too.
TEST_F(PageLimitsWindow, EveryPartOfATallPageCanBeScrolledTo) {
  std::string body;
  for (int k = 0; k < 21200; ++k) body += "<hr size='100000'/>";
  body += "<p>target</p>";
  for (int k = 0; k < 600; ++k) body += "<hr size='100000'/>";
  Set(body);
  EXPECT_EQ(html->GetRootCell()->GetHeight(), INT_MAX);
  const VeskHtmlCell* target = Word("target");
  ASSERT_NE(target, nullptr);
  const int y = target->GetAbsPos().y;
  ASSERT_GT(y, 2100000000);
  html->Scroll(0, y / VeskHtmlWindow::kScrollUnit);
  const int client_y = y - ViewStart().y;
  EXPECT_GE(client_y, 0);
  EXPECT_LT(client_y + target->GetHeight(), html->GetClientSize().y);
  html->Scroll(0, INT_MAX);
  EXPECT_GE(ViewStart().y + html->GetClientSize().y,
            VeskHtmlWindow::kMaxPageExtent - VeskHtmlWindow::kScrollUnit);
  Canvas canvas(400, 300);
  html->DrawPage(canvas.dc());
}

}  // namespace
