// A sweep of random hostile pages: a seeded generator writes pages whose
// size attributes take huge, negative, percent and malformed values, with
// nested blocks (within the widget's depth limit), tables and their spans,
// lists, borders, tabs in preformatted text, long words, negative space,
// forms (now and then past the page's budget of controls), pictures
// without sources and of any stated size, and empty elements.  Each page
// is set in a shown window, painted, scrolled to its far corners, hovered,
// selected by drag, word and line, and resized.  Run under
// AddressSanitizer and UBSan, any overflow or bad access stops the
// program; the checks here are that every part of the page up to the
// window's page extent can be scrolled into view and that the toolkit
// asserts nothing (gui_test.h).
//
// Spans may be large in both directions at once and pictures stated at
// any size: neither costs memory or time for its numbers.  Form controls
// past the budget cost a panel each up to it, so one form a page at most
// goes past it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "vesk_shown_window.h"
#include "veskhtml/reader/values.h"
#include "veskhtml/window/forms.h"
#include "veskhtml/window/window.h"

namespace {

const int kPages = 120;
const size_t kPageBytes = 6000;

const char* const kLengths[] = {
    // pixels, as large and as negative as they can be written
    "0", "1", "-1", "7", "100", "100000", "-100000", "2147483647", "-2147483648",
    "99999999999",
    // percentages
    "50%", "-50%", "100%", "2147483647%", "-2147483648%",
    // units, and what does not read
    "100000px", "-7px", "0.5in", "1e300in", "-1e300in", "12em", "", " 9", "x"};
const char* const kSpans[] = {"-5", "0", "1", "2", "3", "40", "1000", "99999999999"};
const char* const kPictureSides[] = {"-1",         "0",           "1",    "29",    "300",
                                     "1000",       "4096",        "5000", "32767", "100000",
                                     "2147483647", "-2147483648", "x"};
const char* const kColours[] = {"red", "#24356a", "#zz", "", "navy", "#fff"};
const char* const kAligns[] = {"left", "center", "right", "justify", "middle", ""};
const char* const kVAligns[] = {"top", "center", "bottom", "x"};
const char* const kWhiteSpaces[] = {"normal", "nowrap", "pre", "pre-wrap", "pre-line", "x"};

class HostilePages {
public:
  explicit HostilePages(uint32_t seed) : m_random(seed) {}

  std::string Next() {
    m_page.clear();
    m_controls = 0;
    m_pastBudget = false;
    while (m_page.size() < kPageBytes / 2) Block(0);
    return m_page;
  }

private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <size_t N>
  const char* From(const char* const (&values)[N]) {
    return values[Pick(int(N))];
  }
  bool Full() const { return m_page.size() > kPageBytes; }

  void Attribute(const char* name, const std::string& value) {
    m_page += std::string(" ") + name + "='" + value + "'";
  }
  void Maybe(const char* name, const std::string& value, int percent = 30) {
    if (Chance(percent)) Attribute(name, value);
  }
  std::string Border() {
    const char* styles[] = {"solid", "outset", ""};
    return std::string(From(kLengths)) + " " + From(styles) + " " + From(kColours);
  }

  // Attributes every block element reads.
  void BlockAttributes() {
    Maybe("align", From(kAligns));
    Maybe("valign", From(kVAligns), 15);
    Maybe("direction", Chance(50) ? "rtl" : "ltr", 15);
    Maybe("width", From(kLengths));
    Maybe("height", From(kLengths), 15);
    const char* sides[] = {"margin",        "margin_top",     "margin_left", "padding",
                           "padding_right", "padding_bottom", "text_indent"};
    for (const char* side : sides) Maybe(side, From(kLengths), 15);
    const char* borders[] = {"border_top", "border_right", "border_bottom", "border_left"};
    for (const char* border : borders) Maybe(border, Border(), 15);
    Maybe("bgcolor", From(kColours), 15);
    Maybe("white_space", From(kWhiteSpaces), 15);
  }

  void Open(const char* name, bool block_attributes) {
    m_page += std::string("<") + name;
    if (block_attributes) BlockAttributes();
    m_page += ">";
  }
  void Close(const char* name) { m_page += std::string("</") + name + ">"; }

  void Block(int depth) {
    if (Full() || depth > 5) {
      Inline(depth);
      return;
    }
    switch (Pick(12)) {
      case 0:
        Table(depth);
        break;
      case 1:
        List(depth);
        break;
      case 2:
        Form();
        break;
      case 3: {
        // Deep: a chain of blocks within the container limit.
        const int levels = 50 + Pick(200);
        for (int k = 0; k < levels; ++k) Open("div", Chance(5));
        Inline(depth);
        for (int k = 0; k < levels; ++k) Close("div");
        break;
      }
      case 4: {
        Open("pre", true);
        for (int k = Pick(40); k > 0; --k)
          m_page += Chance(60) ? "\t" : Chance(50) ? "ab" : "\n";
        Close("pre");
        break;
      }
      case 5:
        TallTables();
        break;
      case 6:
        WideBoxes(depth);
        break;
      default: {
        const char* names[] = {"p", "div", "center", "h1", "h2", "h3", "pre", "dd"};
        const char* name = From(names);
        m_page += std::string("<") + name;
        BlockAttributes();
        if ((std::string(name) == "p" || std::string(name) == "center") && Chance(15)) {
          Attribute("background_image",
                    Chance(50) ? "memory:sweep-tile.png" : "memory:sweep-absent.png");
          const char* repeats[] = {"repeat", "repeat-x", "repeat-y", "no-repeat"};
          Maybe("background_repeat", From(repeats), 70);
        }
        m_page += ">";
        for (int k = 1 + Pick(3); k > 0; --k) Content(depth);
        Close(name);
      }
    }
  }

  // Pages past the integer range in few bytes: tables whose one cell spans
  // a thousand rows of spacing 100 000 pixels, one on another.
  void TallTables() {
    for (int k = 1 + Pick(25); k > 0; --k)
      m_page += "<table cellspacing='100000'><tr><td rowspan='1000'>x</td></tr></table>";
  }
  // Boxes whose widths multiply: each 100 000 percent of the one around it.
  void WideBoxes(int depth) {
    const int levels = 1 + Pick(4);
    for (int k = 0; k < levels; ++k) {
      m_page += "<div";
      Attribute("width", Chance(80) ? "100000%" : From(kLengths));
      Maybe("align", From(kAligns), 50);
      m_page += ">";
    }
    Inline(depth);
    for (int k = 0; k < levels; ++k) Close("div");
  }

  // What a block holds: now and then another block, else inline content.
  void Content(int depth) {
    if (Chance(30))
      Block(depth + 1);
    else
      Inline(depth);
  }

  void Table(int depth) {
    m_page += "<table";
    Maybe("border", From(kLengths));
    Maybe("cellspacing", From(kLengths));
    Maybe("cellpadding", From(kLengths));
    Maybe("width", From(kLengths));
    Maybe("bgcolor", From(kColours), 15);
    Maybe("inline", "true", 10);
    m_page += ">";
    for (int row = 1 + Pick(3); row > 0; --row) {
      m_page += "<tr";
      Maybe("valign", From(kVAligns), 15);
      Maybe("border_left", Border(), 10);
      m_page += ">";
      for (int column = 1 + Pick(3); column > 0; --column) {
        const char* name = Chance(20) ? "th" : "td";
        m_page += std::string("<") + name;
        Maybe("width", From(kLengths));
        Maybe("colspan", From(kSpans));
        Maybe("rowspan", From(kSpans));
        Maybe("height", From(kLengths), 15);
        Maybe("nowrap", "nowrap", 10);
        Maybe("border_bottom", Border(), 10);
        m_page += ">";
        Content(depth);
        Close(name);
      }
      m_page += "</tr>";
    }
    m_page += "</table>";
  }

  void List(int depth) {
    const char* name = Chance(50) ? "ul" : "ol";
    Open(name, false);
    for (int k = 1 + Pick(3); k > 0; --k) {
      m_page += "<li>";
      Content(depth);
      m_page += "</li>";
    }
    Close(name);
  }

  // A few controls a page: their own costs are not this sweep's subject.
  // Once a page at most, a form past the page's budget of panels, of
  // fields or of radio boxes and lists of one name.
  void Form() {
    m_page += "<form action='quiz://x'>";
    if (!m_pastBudget && Chance(20)) {
      m_pastBudget = true;
      const char* controls[] = {"<input type='text' name='t'/>",
                                "<radiobox name='r'><option value='a' label='a'/></radiobox>",
                                "<select name='r'><option value='b' label='b'/></select>"};
      const char* control = From(controls);
      for (int k = kMaxFormPanels + 1 + Pick(20); k > 0; --k) m_page += control;
    }
    for (int k = 1 + Pick(2); k > 0 && m_controls < 4; --k, ++m_controls) {
      switch (Pick(4)) {
        case 0:
          m_page += "<input type='text' name='t'";
          Maybe("size", From(kLengths), 60);
          m_page += " value='v'/>";
          break;
        case 1:
          m_page +=
              "<input type='submit' value='Go'/><input type='hidden' name='h' value='1'/>";
          break;
        case 2:
          m_page += "<select name='s'";
          Maybe("width", From(kLengths), 60);
          m_page += "><option value='1' label='one'/><option value='2'/></select>";
          break;
        default:
          m_page += "<radiobox name='r'><option value='a' label='a'/>"
                    "<option value='b' label='b' selected=''/></radiobox>";
      }
    }
    Inline(0);
    m_page += "</form>";
  }

  void Inline(int depth) {
    for (int k = 1 + Pick(4); k > 0; --k) {
      switch (Pick(16)) {
        case 0:
          m_page += std::string(size_t(200 + Pick(2000)), 'w');
          break;
        case 1: {
          const char* names[] = {"b", "i", "u", "sup", "sub", "sc", "em"};
          const char* name = From(names);
          Open(name, false);
          if (depth < 8) Inline(depth + 1);
          Close(name);
          break;
        }
        case 2:
          m_page += "<font";
          Maybe("size", Chance(50) ? "+99" : "-99", 60);
          Maybe("color", From(kColours), 50);
          m_page += ">x y</font>";
          break;
        case 3:
          m_page += "<a href='#n'>link</a><a name='n'/>";
          break;
        case 4:
          m_page += "<br/>";
          break;
        case 5:
          m_page += "<hr";
          Maybe("size", From(kLengths), 70);
          Maybe("width", From(kLengths), 50);
          Maybe("noshade", "noshade", 20);
          m_page += "/>";
          break;
        case 6:
          m_page += "<img";
          Attribute("src", Chance(70) ? "memory:sweep-absent.png" : "memory:sweep-tile.png");
          Maybe("width", From(kPictureSides), 70);
          Maybe("height", From(kPictureSides), 70);
          Maybe("align", From(kVAligns), 20);
          Maybe("descent", From(kLengths), 10);
          m_page += "/>";
          break;
        case 7:
          m_page += "<negspace";
          Attribute(Chance(70) ? "pixels" : "percent", From(kLengths));
          m_page += "/>";
          break;
        case 8:
          m_page += "<pagebreak/>";
          break;
        case 9: {
          // Deep inline nesting costs no containers.
          const int levels = 100 + Pick(500);
          for (int n = 0; n < levels; ++n) m_page += "<b>";
          m_page += "deep";
          for (int n = 0; n < levels; ++n) m_page += "</b>";
          break;
        }
        case 10:
          m_page += "tab&#9;in&#160;text &amp; more";
          break;
        case 11: {
          // Empty elements, a run of them.
          const char* empty[] = {"<p/>",
                                 "<div/>",
                                 "<center/>",
                                 "<pre/>",
                                 "<h1/>",
                                 "<b/>",
                                 "<font/>",
                                 "<sup/>",
                                 "<sc/>",
                                 "<a href=''/>",
                                 "<a href='x'/>",
                                 "<table/>",
                                 "<table><tr/></table>",
                                 "<table><tr><td/></tr></table>",
                                 "<ul/>",
                                 "<ul><li/></ul>",
                                 "<dl><dt/><dd/></dl>",
                                 "<img/>",
                                 "<form/>"};
          for (int n = 1 + Pick(30); n > 0; --n) m_page += From(empty);
          break;
        }
        default:
          m_page += Chance(50) ? "word " : "two words ";
      }
    }
  }

  std::mt19937 m_random;
  std::string m_page;
  int m_controls = 0;
  bool m_pastBudget = false;
};

class HostileSweep : public ShownWindowTest {
protected:
  static void SetUpTestSuite() {
    if (!wxFileSystem::HasHandlerForPath("memory:sweep-tile.png"))
      wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxImage tile(4, 4);
    tile.SetRGB(wxRect(0, 0, 2, 2), 0, 0, 255);
    wxMemoryFSHandler::AddFile("sweep-tile.png", tile, wxBITMAP_TYPE_PNG);
  }
  static void TearDownTestSuite() { wxMemoryFSHandler::RemoveFile("sweep-tile.png"); }

  void Paint() {
    Canvas canvas(html->GetClientSize().x, html->GetClientSize().y);
    html->DrawPage(canvas.dc());
  }
  // The page point under a client point.
  wxPoint PagePoint(const wxPoint& client) {
    const wxPoint view = html->GetViewStart() * VeskHtmlWindow::kScrollUnit;
    return wxPoint(VeskClampToInt(int64_t(view.x) + client.x),
                   VeskClampToInt(int64_t(view.y) + client.y));
  }
  // A point in or around the client area, now and then far outside it.
  wxPoint AnyPoint(std::mt19937& random) {
    const int far[] = {-100000, -1, 0, 5, 150, 399, 100000};
    auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    if (pick(0, 4) == 0) return wxPoint(far[pick(0, 6)], far[pick(0, 6)]);
    return wxPoint(pick(-20, 420), pick(-20, 320));
  }

  // Scrolled as far as the scroll bars go, the view reaches the page's end
  // across and down, up to the page extent.
  void ExpectTheEndsReachable(const std::string& page) {
    html->Scroll(INT_MAX, INT_MAX);
    const VeskHtmlContainerCell* root = html->GetRootCell();
    const wxSize client = html->GetClientSize();
    const wxPoint view = html->GetViewStart() * VeskHtmlWindow::kScrollUnit;
    const int64_t slack = 2 * VeskHtmlWindow::kScrollUnit;
    EXPECT_GE(int64_t(view.y) + client.y,
              std::min<int64_t>(root->GetHeight(), VeskHtmlWindow::kMaxPageExtent) - slack)
        << page;
    EXPECT_GE(int64_t(view.x) + client.x,
              std::min<int64_t>(root->GetWidth(), VeskHtmlWindow::kMaxPageExtent) - slack)
        << page;
  }

  void Exercise(const std::string& page, std::mt19937& random) {
    std::string error;
    const bool ok = html->SetPage(wxString::FromUTF8(Page(page)), error);
    if (!ok) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(html->GetRootCell(), nullptr);
      Paint();
      return;
    }
    html->Refresh();
    html->Update();
    Paint();
    ExpectTheEndsReachable(page);
    Paint();
    const int units[] = {0, 1, 1000, 0x1000000, INT_MAX};
    for (int k = 0; k < 3; ++k) {
      html->Scroll(units[random() % 5], units[random() % 5]);
      Mouse(wxEVT_MOTION, AnyPoint(random));
      html->OnInternalIdle();
    }
    // A drag, painted with its selection, then a word and a line.
    Mouse(wxEVT_LEFT_DOWN, AnyPoint(random));
    Mouse(wxEVT_MOTION, AnyPoint(random));
    html->OnInternalIdle();
    if (html->GetAutoScrollTimer()) html->GetAutoScrollTimer()->Notify();
    html->OnInternalIdle();
    Paint();
    html->SelectionToText(html->GetSelection());
    Mouse(wxEVT_LEFT_UP, AnyPoint(random));
    html->SelectWord(PagePoint(AnyPoint(random)));
    Paint();
    html->SelectLine(PagePoint(AnyPoint(random)));
    Paint();
    html->SelectionToText(html->GetSelection());
    // A resize lays the page out again and moves the selection's points.
    const wxSize sizes[] = {wxSize(150, 100), wxSize(700, 500), wxSize(400, 300)};
    frame->SetClientSize(sizes[random() % 3]);
    PumpEvents();
    html->Scroll(units[random() % 5], units[random() % 5]);
    Paint();
    frame->SetClientSize(400, 300);
    PumpEvents();
  }
};

TEST_F(HostileSweep, RandomPages) {
  HostilePages pages(20240);
  std::mt19937 random(7);
  for (int k = 0; k < kPages; ++k) {
    const std::string page = pages.Next();
    SCOPED_TRACE("page " + std::to_string(k));
    Exercise(page, random);
    if (HasFailure()) {
      std::printf("The page that failed:\n%s\n", page.c_str());
      break;
    }
  }
}

}  // namespace
