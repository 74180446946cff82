// Selection, copying and auto-scroll, driven by mouse and key events
// synthesized in the order the display system sends them, with the idle
// pass and the auto-scroll timer run directly; the widget's class
// registrations and a window made by class name.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/time.h>

#include "gui_test.h"
#include "vesk_page.h"
#include "veskhtml/window/window.h"

namespace {

// A window whose double-click clock the test can set.
class ClockedHtmlWindow : public VeskHtmlWindow {
public:
  ClockedHtmlWindow(wxWindow* parent, long style)
      : VeskHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {}
  using VeskHtmlWindow::SetLastDoubleClick;
};

class Selection : public testing::Test {
protected:
  void SetUp() override { Open(VESKHTML_SCROLLBAR_AUTO); }
  void TearDown() override {
    if (html->HasCapture()) html->ReleaseMouse();
    delete frame;
    PumpEvents();
  }
  void Open(long style) {
    frame = new wxFrame(nullptr, wxID_ANY, "selection");
    frame->SetClientSize(400, 300);
    html = new ClockedHtmlWindow(frame, style);
    frame->Show();
    PumpEvents();
    html->Bind(VESKHTML_LINK_CLICKED, [this](VeskHtmlLinkEvent&) { ++links; });
    html->Bind(wxEVT_TEXT_COPY, [this](wxClipboardTextEvent& event) {
      ++copies;
      event.Skip();
    });
  }

  void Set(const std::string& body) {
    std::string error;
    ASSERT_TRUE(html->SetPage(wxString::FromUTF8(Page(body)), error)) << error;
  }

  // A point inside a word, in client coordinates: `part` of its width in.
  wxPoint At(const wxString& text, double part = 0.5) {
    const VeskHtmlCell* word = Word(text);
    EXPECT_NE(word, nullptr) << text;
    if (!word) return wxPoint(0, 0);
    const wxPoint page =
        word->GetAbsPos() + wxPoint(int(word->GetWidth() * part), word->GetHeight() / 2);
    return html->CalcScrolledPosition(page);
  }
  const VeskHtmlCell* Word(const wxString& text) {
    for (const VeskHtmlWordCell* word : CellsOf<VeskHtmlWordCell>(html->GetRootCell()))
      if (word->GetText() == text) return word;
    return nullptr;
  }

  // Sends a mouse event of this type at a client point; true when handled.
  bool Mouse(wxEventType type, const wxPoint& client) {
    wxMouseEvent event(type);
    event.SetPosition(client);
    event.SetEventObject(html);
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    return html->GetEventHandler()->ProcessEvent(event);
  }
  void Drag(const wxPoint& from, const wxPoint& to) {
    Mouse(wxEVT_LEFT_DOWN, from);
    Mouse(wxEVT_MOTION, to);
    html->OnInternalIdle();
  }
  void KeyUp(int code, bool control) {
    wxKeyEvent key(wxEVT_KEY_UP);
    key.m_keyCode = code;
    key.SetControlDown(control);
    key.SetEventObject(html);
    html->GetEventHandler()->ProcessEvent(key);
  }

  std::string Selected() {
    return std::string(html->SelectionToText(html->GetSelection()).utf8_str());
  }
  static std::string Clipboard() {
    wxClipboardLocker locker;
    if (!locker) return "(closed)";
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return "(no text)";
    return std::string(data.GetText().utf8_str());
  }

  wxFrame* frame;
  ClockedHtmlWindow* html;
  int links = 0;
  int copies = 0;
};

const char kTwoParagraphs[] = "<p>one <a href='quiz://x'>two</a> three</p><p>four five</p>";

TEST_F(Selection, DragSelectsAtIdleAndIsNoClick) {
  Set(kTwoParagraphs);
  Drag(At("two", 0.05), At("four", 0.99));
  ASSERT_NE(html->GetSelection(), nullptr);
  EXPECT_EQ(html->GetSelection()->GetFromCell(), Word("two"));
  EXPECT_EQ(html->GetSelection()->GetToCell(), Word("four"));
  EXPECT_TRUE(html->HasCapture());
  // One line feed between the paragraphs, whatever cells lie between.
  EXPECT_EQ(Selected(), "two three\nfour");
  Mouse(wxEVT_LEFT_UP, At("four"));
  EXPECT_FALSE(html->HasCapture());
  EXPECT_NE(html->GetSelection(), nullptr);
  EXPECT_EQ(links, 0);

  // Upward: the word under the pointer comes first.
  Drag(At("five", 0.99), At("one", 0.05));
  ASSERT_NE(html->GetSelection(), nullptr);
  EXPECT_EQ(html->GetSelection()->GetFromCell(), Word("one"));
  EXPECT_EQ(html->GetSelection()->GetToCell(), Word("five"));
  EXPECT_EQ(Selected(), "one two three\nfour five");
  Mouse(wxEVT_LEFT_UP, At("one"));
}

TEST_F(Selection, TwoPixelsAreStillAClick) {
  Set(kTwoParagraphs);
  const wxPoint start = At("two");
  Drag(start, start + wxPoint(2, -2));
  EXPECT_EQ(html->GetSelection(), nullptr);
  Mouse(wxEVT_LEFT_UP, start + wxPoint(2, -2));
  EXPECT_EQ(links, 1);
  Drag(start, start + wxPoint(0, 3));
  EXPECT_NE(html->GetSelection(), nullptr);
  Mouse(wxEVT_LEFT_UP, start);
  EXPECT_EQ(links, 1);
}

// The display system's order: press, release, press, double click,
// release; then a third press soon after selects the line and copies it.
TEST_F(Selection, WordAndLine) {
  Set(kTwoParagraphs);
  const wxPoint three = At("three");
  Mouse(wxEVT_LEFT_DOWN, three);
  Mouse(wxEVT_LEFT_UP, three);
  Mouse(wxEVT_LEFT_DOWN, three);
  Mouse(wxEVT_LEFT_DCLICK, three);
  // The pointer may wander before the release: the second press started
  // no drag that could take the word's place.
  Mouse(wxEVT_MOTION, At("one"));
  html->OnInternalIdle();
  Mouse(wxEVT_LEFT_UP, At("one"));
  EXPECT_FALSE(html->HasCapture());
  ASSERT_NE(html->GetSelection(), nullptr);
  EXPECT_EQ(html->GetSelection()->GetFromCell(), Word("three"));
  EXPECT_EQ(html->GetSelection()->GetToCell(), Word("three"));
  EXPECT_EQ(Selected(), "three");

  Mouse(wxEVT_LEFT_DOWN, three);
  EXPECT_FALSE(html->HasCapture()) << "a line click starts no drag";
  EXPECT_EQ(Selected(), "one two three");
  EXPECT_EQ(Clipboard(), "one two three");
  Mouse(wxEVT_LEFT_UP, three);

  // Too late for a line: a new drag, and no selection yet.
  html->SetLastDoubleClick(wxGetLocalTimeMillis() - 250);
  Mouse(wxEVT_LEFT_DOWN, At("four"));
  EXPECT_TRUE(html->HasCapture());
  EXPECT_EQ(html->GetSelection(), nullptr);
  Mouse(wxEVT_LEFT_UP, At("four"));
}

TEST_F(Selection, TextOfATableAndOfParagraphs) {
  Set("<table><tr><td>a b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>"
      "<p>one two</p><p>three</p>");
  const struct {
    const char* from;
    const char* to;
    const char* text;
  } cases[] = {
      {"a", "e", "a b\nc\nd\ne"},      {"c", "d", "c\nd"},
      {"b", "one", "b\nc\nd\ne\none"}, {"one", "three", "one two\nthree"},
      {"two", "two", "two"},
  };
  for (const auto& c : cases) {
    VeskHtmlSelection selection;
    selection.Set(const_cast<VeskHtmlCell*>(Word(c.from)),
                  const_cast<VeskHtmlCell*>(Word(c.to)));
    EXPECT_EQ(std::string(html->SelectionToText(&selection).utf8_str()), c.text) << c.from;
  }
  EXPECT_EQ(html->SelectionToText(nullptr), "");
}

// Spaces are drawn only where they show: inside the selection.
TEST_F(Selection, SelectedSpacesArePainted) {
  Set(kTwoParagraphs);
  Drag(At("one", 0.1), At("three", 0.9));
  Mouse(wxEVT_LEFT_UP, At("three"));
  ASSERT_NE(html->GetSelection(), nullptr);
  const wxSize size = html->GetClientSize();
  Canvas canvas(size.x, size.y);
  html->DrawPage(canvas.dc());
  const wxImage painted = canvas.Snapshot();
  auto space_after = [this](const wxString& text) {
    const VeskHtmlCell* word = Word(text);
    const VeskHtmlCell* space = word->GetNext();
    while (!space->IsSpace()) space = space->GetNext();
    return html->CalcScrolledPosition(space->GetAbsPos() +
                                      wxPoint(space->GetWidth() / 2, space->GetHeight() / 2));
  };
  const wxPoint inside = space_after("one");
  const wxPoint outside = space_after("four");
  EXPECT_EQ(PixelText(painted, inside.x, inside.y),
            ColourText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
  EXPECT_EQ(PixelText(painted, outside.x, outside.y), ColourText(*wxWHITE));
}

// Preformatted lines of kerned pairs, a tab and a last letter, read
// back from the painted window: a drag from a line's first ink to just
// past its last copies the whole line, and a drag to the first ink after
// the tab copies the line up to the tab, the tab included.
TEST_F(Selection, DragsOverTabbedLinesCopyWhatTheyCover) {
  const char* pairs[] = {"AV", "AW", "AY", "LT", "LY", "To",
                         "Te", "P.", "Y,", "VA", "WA", "o"};
  const std::string lasts = "QWM";
  std::mt19937 random(7);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  frame->SetClientSize(600, 900);
  PumpEvents();
  int failed_drags = 0;
  for (int page = 0; page < 4; ++page) {
    std::vector<std::string> lines;
    std::string body = "<pre><font face='DejaVu Sans'>";
    for (int k = 0; k < 40; ++k) {
      std::string line;
      for (int n = pick(1, 6); n > 0; --n) line += pairs[pick(0, 11)];
      line += '\t';
      line += lasts[pick(0, int(lasts.size()) - 1)];
      lines.push_back(line);
      body += line + "\n";
    }
    Set(body + "</font></pre>");
    const wxSize size = html->GetClientSize();
    Canvas canvas(size.x, size.y);
    html->DrawPage(canvas.dc());
    const wxImage painted = canvas.Snapshot();
    for (const std::string& line : lines) {
      const VeskHtmlCell* word = Word(wxString::FromUTF8(line));
      ASSERT_NE(word, nullptr);
      const wxPoint corner = html->CalcScrolledPosition(word->GetAbsPos());
      ASSERT_LT(corner.y + word->GetHeight(), size.y);
      // The ink of the line's row: its first and last column, and the
      // first column of the letter after the tab.
      std::vector<bool> ink(size.x);
      for (int x = 0; x < size.x; ++x)
        for (int y = corner.y; y < corner.y + word->GetHeight() && !ink[x]; ++y)
          ink[x] = painted.GetRed(x, y) < 250;
      int first = 0, last = size.x - 1;
      while (first < size.x - 1 && !ink[first]) ++first;
      while (last > 0 && !ink[last]) --last;
      int after_tab = last;
      while (after_tab > first && ink[after_tab - 1]) --after_tab;
      const int row = corner.y + word->GetHeight() / 2;

      const struct {
        int to;
        std::string text;
      } drags[] = {{last + 1, line}, {after_tab + 1, line.substr(0, line.size() - 1)}};
      for (const auto& drag : drags) {
        Drag(wxPoint(first, row), wxPoint(drag.to, row));
        Mouse(wxEVT_LEFT_UP, wxPoint(drag.to, row));
        Canvas again(size.x, size.y);
        html->DrawPage(again.dc());  // the selected characters are found while drawing
        KeyUp('C', true);
        const std::string copied = Clipboard();
        EXPECT_EQ(copied, drag.text) << "to x " << drag.to - corner.x;
        failed_drags += copied != drag.text;
      }
    }
  }
  EXPECT_EQ(failed_drags, 0);
}

// A preformatted tab before four e with a combining acute, and one before
// four precomposed e acute, which the display system draws alike: random
// drags that cover the tab's middle copy the tab and the same letters from
// both lines, and paint the tab's gap in the selection's background.
TEST_F(Selection, ATabBeforeMarkedLettersIsCopiedAsBeforePrecomposedOnes) {
  std::string marked = "\t", precomposed = "\t";
  for (int k = 0; k < 4; ++k) {
    marked += "e\xCC\x81";
    precomposed += "\xC3\xA9";
  }
  Set("<pre><font face='DejaVu Sans'>" + marked + "\n" + precomposed + "</font></pre>");
  const VeskHtmlCell* words[] = {Word(wxString::FromUTF8(marked)),
                                 Word(wxString::FromUTF8(precomposed))};
  ASSERT_NE(words[0], nullptr);
  ASSERT_NE(words[1], nullptr);
  ASSERT_EQ(words[0]->GetWidth(), words[1]->GetWidth());
  const wxSize size = html->GetClientSize();
  Canvas canvas(size.x, size.y);
  html->DrawPage(canvas.dc());
  // The tab's columns: from the word's left edge to the first letter's ink.
  const wxPoint corner = html->CalcScrolledPosition(words[1]->GetAbsPos());
  const int height = words[1]->GetHeight();
  const wxImage painted = canvas.Snapshot();
  int ink = corner.x;
  for (bool found = false; !found && ink < size.x; found || ++ink)
    for (int y = corner.y; y < corner.y + height && !found; ++y)
      found = painted.GetRed(ink, y) < 200;
  const int middle = (corner.x + ink) / 2;
  ASSERT_GT(middle - corner.x, 8);

  std::mt19937 random(57);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  for (int drag = 0; drag < 40; ++drag) {
    const int from = pick(corner.x - 5, middle - 4), to = pick(middle + 4, ink + 50);
    std::string copied[2];
    for (int line = 0; line < 2; ++line) {
      const int row = html->CalcScrolledPosition(words[line]->GetAbsPos()).y + height / 2;
      Drag(wxPoint(from, row), wxPoint(to, row));
      Mouse(wxEVT_LEFT_UP, wxPoint(to, row));
      Canvas again(size.x, size.y);
      html->DrawPage(again.dc());
      EXPECT_EQ(ColourText(again.Pixel(middle, row)), ColourText(highlight))
          << "line " << line << ", from x " << from << " to x " << to;
      KeyUp('C', true);
      copied[line] = Clipboard();
    }
    EXPECT_EQ(copied[1].substr(0, 1), "\t") << "from x " << from << " to x " << to;
    wxString normal = wxString::FromUTF8(copied[0]);
    normal.Replace(wxString::FromUTF8("e\xCC\x81"), wxString::FromUTF8("\xC3\xA9"));
    EXPECT_EQ(std::string(normal.utf8_str()), copied[1])
        << "from x " << from << " to x " << to;
  }
}

// A drag that starts inside the first word and scrolls the page to its
// end, copied before the top is painted again: the copy starts where the
// press was, in monospace letters read off the word's drawn width.
TEST_F(Selection, ACopyStartsWhereTheDragDidPaintedOrNot) {
  std::string body = "<p><font face='DejaVu Sans Mono'>w00000x";
  for (int k = 0; k < 400; ++k) body += " w" + std::to_string(100000 + k) + "x";
  Set(body + "</font></p>");
  const VeskHtmlCell* first = Word("w00000x");
  ASSERT_NE(first, nullptr);
  // Inside the third letter, before its middle: the copy starts there.
  Mouse(wxEVT_LEFT_DOWN, At("w00000x", 2.3 / 7));
  // Below the window the page scrolls, a line at every tick, to its end.
  const wxPoint below(30, html->GetClientSize().y + 20);
  Mouse(wxEVT_MOTION, below);
  html->OnInternalIdle();
  VeskHtmlWinAutoScrollTimer* timer = html->GetAutoScrollTimer();
  ASSERT_NE(timer, nullptr);
  for (int tick = 0; tick < 200; ++tick) {
    timer->Notify();
    html->OnInternalIdle();
  }
  EXPECT_GT(html->GetViewStart().y, 20);
  Mouse(wxEVT_LEFT_UP, below);
  ASSERT_NE(html->GetSelection(), nullptr);
  ASSERT_EQ(html->GetSelection()->GetFromCell(), first);
  const std::string copied = Selected();
  EXPECT_EQ(copied.substr(0, 10), "0000x w100");
  EXPECT_EQ(copied.substr(copied.size() - 9), " w100399x");
}

TEST_F(Selection, CopyCommandsAndTheClipboard) {
  Set(kTwoParagraphs);
  EXPECT_FALSE(html->CopySelection()) << "nothing selected";
  {
    wxClipboardLocker locker;
    wxTheClipboard->SetData(new wxTextDataObject("before"));
  }
  Mouse(wxEVT_LEFT_DCLICK, At("five"));
  ASSERT_NE(html->GetSelection(), nullptr);
  // Another menu command does not copy; the copy command does.
  wxCommandEvent other(wxEVT_MENU, wxID_COPY + 1);
  html->GetEventHandler()->ProcessEvent(other);
  EXPECT_EQ(Clipboard(), "before");
  wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
  html->GetEventHandler()->ProcessEvent(copy);
  EXPECT_EQ(Clipboard(), "five");

  Mouse(wxEVT_LEFT_DCLICK, At("one"));
  KeyUp('X', true);
  KeyUp('C', false);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(Clipboard(), "five");
  KeyUp('C', true);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(Clipboard(), "one");
}

TEST_F(Selection, CaptureLostEndsTheDrag) {
  Set(kTwoParagraphs);
  Drag(At("one"), At("three"));
  ASSERT_NE(html->GetSelection(), nullptr);
  // As the toolkit reports it when another program takes the mouse.
  wxMouseCaptureLostEvent lost(html->GetId());
  lost.SetEventObject(html);
  html->GetEventHandler()->ProcessEvent(lost);
  html->ReleaseMouse();
  EXPECT_EQ(html->GetSelection(), nullptr);
  // The release that follows is a click again.
  Mouse(wxEVT_LEFT_UP, At("two"));
  EXPECT_EQ(links, 1);
}

TEST_F(Selection, AutoScrollWhileTheDragIsOutside) {
  std::string body;
  for (int k = 0; k < 60; ++k) body += "<p>line" + std::to_string(k) + "</p>";
  Set(body);
  Mouse(wxEVT_LEFT_DOWN, At("line0"));
  // Under the grab only motion tells that the pointer left: below the
  // window it scrolls down, a line at every tick.
  const int below = html->GetClientSize().y + 20;
  Mouse(wxEVT_MOTION, wxPoint(30, below));
  VeskHtmlWinAutoScrollTimer* timer = html->GetAutoScrollTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->IsRunning());
  EXPECT_EQ(timer->GetScrollType(), wxEVT_SCROLLWIN_LINEDOWN);
  EXPECT_EQ(timer->GetOrientation(), wxVERTICAL);
  Mouse(wxEVT_MOTION, wxPoint(40, below + 5));
  EXPECT_EQ(html->GetAutoScrollTimer(), timer) << "already on its way";
  html->OnInternalIdle();
  const VeskHtmlCell* before = html->GetSelection()->GetToCell();
  for (int tick = 0; tick < 3; ++tick) timer->Notify();
  EXPECT_EQ(html->GetViewStart().y, 3);
  html->OnInternalIdle();
  const VeskHtmlCell* after = html->GetSelection()->GetToCell();
  EXPECT_GT(after->GetAbsPos().y, before->GetAbsPos().y) << "the selection followed";

  // Back inside: no more scrolling.
  Mouse(wxEVT_MOTION, wxPoint(30, 30));
  EXPECT_FALSE(timer->IsRunning());
  // Above the window, through a leave event: up.
  wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
  leave.SetPosition(wxPoint(30, -10));
  html->GetEventHandler()->ProcessEvent(leave);
  timer = html->GetAutoScrollTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetScrollType(), wxEVT_SCROLLWIN_LINEUP);
  timer->Notify();
  EXPECT_EQ(html->GetViewStart().y, 2);
  // Without the mouse the timer stops itself.
  html->ReleaseMouse();
  timer->Notify();
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_EQ(html->GetViewStart().y, 2);
  wxMouseEvent enter(wxEVT_ENTER_WINDOW);
  html->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(html->GetAutoScrollTimer(), nullptr);

  // A page that fits has nothing to scroll.
  Set("<p>short</p>");
  Mouse(wxEVT_LEFT_DOWN, At("short"));
  Mouse(wxEVT_MOTION, wxPoint(30, below));
  EXPECT_EQ(html->GetAutoScrollTimer(), nullptr);
  Mouse(wxEVT_LEFT_UP, wxPoint(30, below));
}

TEST_F(Selection, NoSelectionWindowsDoNothing) {
  delete frame;
  Open(VESKHTML_NO_SELECTION);
  Set(kTwoParagraphs);
  Drag(At("one"), At("four"));
  EXPECT_FALSE(html->HasCapture());
  EXPECT_EQ(html->GetSelection(), nullptr);
  EXPECT_FALSE(Mouse(wxEVT_LEFT_DCLICK, At("three"))) << "passed on";
  EXPECT_EQ(html->GetSelection(), nullptr);
  KeyUp('C', true);
  EXPECT_EQ(copies, 0);
  // Clicks still follow links.
  Mouse(wxEVT_LEFT_UP, At("two"));
  EXPECT_EQ(links, 1);
}

TEST_F(Selection, DocumentOrder) {
  Set(kTwoParagraphs);
  const VeskHtmlCell* one = Word("one");
  const VeskHtmlCell* four = Word("four");
  EXPECT_TRUE(VeskHtmlWindow::IsBefore(one, four));
  EXPECT_FALSE(VeskHtmlWindow::IsBefore(four, one));
  EXPECT_TRUE(VeskHtmlWindow::IsBefore(one, one));
  // A cell and its ancestor count as before in both orders.
  EXPECT_TRUE(VeskHtmlWindow::IsBefore(one, one->GetParent()));
  EXPECT_TRUE(VeskHtmlWindow::IsBefore(one->GetParent(), one));
  VeskHtmlContainerCell elsewhere;
  ExpectedAssertions expected;
  EXPECT_FALSE(VeskHtmlWindow::IsBefore(one, &elsewhere));
  ASSERT_EQ(expected.messages().size(), 1u);
  EXPECT_EQ(expected.messages()[0].find("Cells are in different trees"), 0u);
}

TEST(Registration, ClassesByName) {
  const struct {
    const char* name;
    const char* base;
    bool dynamic;
  } cases[] = {
      {"VeskHtmlCell", "wxObject", false},
      {"VeskHtmlCellEvent", "wxCommandEvent", true},
      {"VeskHtmlColourCell", "VeskHtmlCell", false},
      {"VeskHtmlContainerCell", "VeskHtmlCell", false},
      {"VeskHtmlFontCell", "VeskHtmlCell", false},
      {"VeskHtmlLinkEvent", "wxCommandEvent", true},
      {"VeskHtmlTag", "wxObject", false},
      {"VeskHtmlWidgetCell", "VeskHtmlCell", false},
      {"VeskHtmlWindow", "wxScrolledWindow", true},
      {"VeskHtmlWordCell", "VeskHtmlCell", false},
  };
  for (const auto& c : cases) {
    const wxClassInfo* info = wxClassInfo::FindClass(c.name);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(wxString(info->GetBaseClassName1()), c.base) << c.name;
    EXPECT_EQ(info->IsDynamic(), c.dynamic) << c.name;
  }
  EXPECT_NE(wxClassInfo::FindClass("VeskHtmlNegativeSpaceCell"), nullptr);
}

TEST(Registration, AWindowMadeByClassName) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "by name");
  auto* made = wxDynamicCast(wxCreateDynamicObject("VeskHtmlWindow"), VeskHtmlWindow);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRootCell(), nullptr) << "not created yet";
  ASSERT_TRUE(made->Create(frame));
  frame->Show();
  PumpEvents();
  ASSERT_NE(made->GetRootCell(), nullptr);
  std::string error;
  EXPECT_TRUE(made->SetPage(Page("made"), error)) << error;
  EXPECT_EQ(Dump(made->GetRootCell()), "{{'made'}}");
  delete frame;
  PumpEvents();
}

}  // namespace
