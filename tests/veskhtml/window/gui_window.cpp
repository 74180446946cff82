// The window: creation and the pending page, scroll bars, magnification
// and resizing back at the opened anchor, anchors and loading, painting,
// clicks on links and cells, hover cursors.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/fs_mem.h>

#include "gui_test.h"
#include "vesk_shown_window.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/window/window.h"

namespace {

class Window : public ShownWindowTest {
protected:
  static void SetUpTestSuite() {
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    const std::string second = Page("second <a name='b'/>page");
    wxMemoryFSHandler::AddFile("second.html", second.data(), second.size());
    const std::string broken = Page("<p>broken");
    wxMemoryFSHandler::AddFile("broken.html", broken.data(), broken.size());
  }
  static void TearDownTestSuite() {
    wxMemoryFSHandler::RemoveFile("second.html");
    wxMemoryFSHandler::RemoveFile("broken.html");
  }

  // Sets a whole page (Set takes a body); it must parse.
  void SetWhole(const std::string& page) {
    std::string error;
    ASSERT_TRUE(html->SetPage(wxString::FromUTF8(page), error)) << error;
  }

  // The page y of a cell: its own and every ancestor's y.
  static int PageY(const VeskHtmlCell* cell) { return cell->GetAbsPos().y; }

  const VeskHtmlCell* Anchor(const wxString& name) {
    return html->GetRootCell()->Find(kFindAnchor, name);
  }

  // The first word cell with this text.
  const VeskHtmlCell* Word(const wxString& text) {
    return FindWord(html->GetRootCell(), text);
  }
  static const VeskHtmlCell* FindWord(const VeskHtmlCell* cell, const wxString& text) {
    for (; cell; cell = cell->GetNext()) {
      if (!cell->IsTerminal()) {
        if (const VeskHtmlCell* found = FindWord(cell->GetFirstChild(), text)) return found;
      } else if (cell->GetText() == text && dynamic_cast<const VeskHtmlWordCell*>(cell)) {
        return cell;
      }
    }
    return nullptr;
  }

  int ViewY() { return html->GetViewStart().y; }

  // A page of `lines` paragraphs with an anchor before paragraph `at`.
  static std::string LongPage(int lines, int at) {
    std::string body;
    for (int k = 0; k < lines; ++k)
      body += (k == at ? "<a name='mid'/>" : "") + std::string("<p>line ") +
              std::to_string(k) + "</p>";
    return Page(body);
  }
};

TEST_F(Window, AFreshWindowShowsTheEmptyPage) {
  ASSERT_NE(html->GetRootCell(), nullptr);
  EXPECT_EQ(Dump(html->GetRootCell()), "{{}}");
  EXPECT_EQ(html->GetBorderWidth(), 10);
  EXPECT_EQ(html->GetFormsMap(), nullptr);
  // Every page counts its controls from the first identifier again.
  nextControlId = kFirstControlId + 10;
  SetWhole(Page("x"));
  EXPECT_EQ(nextControlId, kFirstControlId);
}

// A page set before the window exists is shown once it does; create events
// of other windows, passed up, do not count.
TEST_F(Window, ThePendingPage) {
  VeskHtmlWindow* late = new VeskHtmlWindow;
  std::string error;
  EXPECT_FALSE(late->SetPage(Page("early"), error));
  EXPECT_EQ(error, "Window not yet created. Will call DoSetPage() when it has been created.");
  EXPECT_EQ(late->GetRootCell(), nullptr);
  wxWindowCreateEvent other(frame);
  late->ProcessWindowEvent(other);
  EXPECT_EQ(late->GetRootCell(), nullptr);
  ASSERT_TRUE(late->Create(frame));
  ASSERT_NE(late->GetRootCell(), nullptr);
  EXPECT_EQ(Dump(late->GetRootCell()), "{{'early'}}");
}

TEST_F(Window, AFailedParseLeavesNoPage) {
  SetWhole(Page("x"));
  std::string error;
  EXPECT_FALSE(html->SetPage(Page("<p>cut"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(html->GetRootCell(), nullptr);
  EXPECT_EQ(html->GetFormsMap(), nullptr);
  EXPECT_FALSE(html->ScrollToAnchor("x"));
  SetWhole(Page("y"));
  EXPECT_EQ(Dump(html->GetRootCell()), "{{'y'}}");
}

// The page gets a vertical scroll range when it is taller than the client
// area less one character height; once the bar shows, the page is laid out
// again for the narrower area.
TEST_F(Window, ScrollBarThreshold) {
  const int client_width = html->GetClientSize().x;
  const int client_height = html->GetClientSize().y;
  const int line = html->GetCharHeight();
  auto page_of_height = [](int height) {
    return Page("<div height='" + std::to_string(height) + "'></div>", "padding='0'");
  };
  SetWhole(page_of_height(50));
  ASSERT_EQ(html->GetRootCell()->GetHeight(), 50);

  const struct {
    int height, unit;
  } cases[] = {
      {client_height - line, 1}, {client_height - line + 1, 16}, {2 * client_height, 16}};
  for (const auto& c : cases) {
    SetWhole(page_of_height(c.height));
    int unit_x = 0, unit_y = 0;
    html->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    EXPECT_EQ(unit_x, VeskHtmlWindow::kScrollUnit) << c.height;
    EXPECT_EQ(unit_y, c.unit) << c.height;
    EXPECT_EQ(html->GetRootCell()->GetWidth(), html->GetClientSize().x) << c.height;
  }
  // The toolkit shows a range only where the page reaches past the client.
  EXPECT_EQ(html->GetScrollLines(wxVERTICAL), (2 * client_height + line) / 16);
  // The last page is twice the client's height: the bar shows and takes room.
  EXPECT_LT(html->GetClientSize().x, client_width);
}

TEST_F(Window, NoScrollBarsCutThePageOff) {
  VeskHtmlWindow* fixed = new VeskHtmlWindow(frame, wxID_ANY, wxDefaultPosition,
                                             wxSize(200, 100), VESKHTML_SCROLLBAR_NEVER);
  std::string error;
  ASSERT_TRUE(fixed->SetPage(LongPage(40, 20), error)) << error;
  EXPECT_GT(fixed->GetRootCell()->GetHeight(), fixed->GetClientSize().y);
  EXPECT_EQ(fixed->GetRootCell()->GetWidth(), fixed->GetClientSize().x);
  fixed->Scroll(0, 5);
  EXPECT_EQ(fixed->GetViewStart(), wxPoint(0, 0));
}

TEST_F(Window, MagnificationAndResizeComeBackToTheOpenedAnchor) {
  SetWhole(LongPage(80, 40));
  ASSERT_TRUE(html->ScrollToAnchor("mid"));
  const int first_y = PageY(Anchor("mid"));
  EXPECT_EQ(ViewY(), first_y / 16 - 1);

  std::string error;
  ASSERT_TRUE(html->SetMagnification(150, error)) << error;
  EXPECT_EQ(html->GetOpenedAnchor(), "mid");
  const int magnified_y = PageY(Anchor("mid"));
  EXPECT_GT(magnified_y, first_y);
  EXPECT_EQ(ViewY(), magnified_y / 16 - 1);

  frame->SetClientSize(300, 220);
  PumpEvents();
  EXPECT_EQ(html->GetClientSize().y, 220);
  EXPECT_EQ(ViewY(), PageY(Anchor("mid")) / 16 - 1);

  // A new page forgets the anchor; a resize then stays at the top.
  SetWhole(LongPage(80, 40));
  EXPECT_EQ(html->GetOpenedAnchor(), "");
  frame->SetClientSize(320, 240);
  PumpEvents();
  EXPECT_EQ(ViewY(), 0);
}

TEST_F(Window, AnchorPositions) {
  // Anchors sit at the foot of their line: the first line holds only "top".
  SetWhole(Page("<a name='top'/><br/><div height='40'></div><a name='forty'/>"
                "<div height='2000'></div><a name='deep'/><div height='600'></div>",
                "padding='0'"));
  ASSERT_EQ(PageY(Anchor("top")), 0);
  ASSERT_EQ(PageY(Anchor("forty")), 40);
  html->Scroll(0, 5);
  EXPECT_TRUE(html->ScrollToAnchor("top"));  // y / 16 - 1 is -1: the view stays
  EXPECT_EQ(ViewY(), 5);
  EXPECT_TRUE(html->ScrollToAnchor("forty"));
  EXPECT_EQ(ViewY(), 1);
  EXPECT_TRUE(html->ScrollToAnchor("deep"));
  EXPECT_EQ(ViewY(), PageY(Anchor("deep")) / 16 - 1);
  EXPECT_FALSE(html->ScrollToAnchor("Deep"));  // names are exact
  EXPECT_EQ(ViewY(), 0);
  EXPECT_EQ(html->GetOpenedAnchor(), "deep");
}

TEST_F(Window, LoadPageWithinThePage) {
  SetWhole(Page("<a name=''/>" + std::string("<div height='900'></div><a name='mid'/>") +
                "<div height='900'></div>"));
  const VeskHtmlContainerCell* root = html->GetRootCell();
  std::string error;
  EXPECT_TRUE(html->LoadPage("#mid", error));
  EXPECT_EQ(ViewY(), PageY(Anchor("mid")) / 16 - 1);
  EXPECT_FALSE(html->LoadPage("#missing", error));
  EXPECT_EQ(ViewY(), 0);
  EXPECT_TRUE(html->LoadPage("#", error));  // the anchor with the empty name
  EXPECT_EQ(html->GetRootCell(), root);     // never reloaded
  EXPECT_EQ(html->GetDrawingLock(), 0);
}

TEST_F(Window, LoadPageOpensDocuments) {
  std::string error;
  ASSERT_TRUE(html->LoadPage("memory:second.html#b", error)) << error;
  EXPECT_EQ(Dump(html->GetRootCell()), "{{'second' ' ' #b 'page'}}");
  EXPECT_EQ(html->GetOpenedPage(), "memory:second.html");
  EXPECT_EQ(html->GetOpenedAnchor(), "b");
  EXPECT_EQ(html->GetOpenedTitle(), "second.html");
  // The same document with another anchor only scrolls.
  const VeskHtmlContainerCell* root = html->GetRootCell();
  EXPECT_FALSE(html->LoadPage("memory:second.html#none", error));
  EXPECT_EQ(html->GetRootCell(), root);

  // A document that does not parse: the message, no page, but it counts as
  // opened.
  EXPECT_FALSE(html->LoadPage("memory:broken.html", error));
  EXPECT_NE(error.find("missing end tag"), std::string::npos) << error;
  EXPECT_EQ(html->GetRootCell(), nullptr);
  EXPECT_EQ(html->GetOpenedPage(), "memory:broken.html");
  EXPECT_EQ(html->GetDrawingLock(), 0);
}

// A location that does not open, or that is refused, changes nothing but
// the error text.
TEST_F(Window, AFailedLoadKeepsThePage) {
  std::string error;
  ASSERT_TRUE(html->LoadPage("memory:second.html#b", error)) << error;
  const VeskHtmlContainerCell* root = html->GetRootCell();
  const int view = ViewY();
  for (const char* location : {"memory:absent.html", "file:/etc/hostname", "/etc/hostname",
                               "http://127.0.0.1:9/page.html", "imgfs:none#x"}) {
    EXPECT_FALSE(html->LoadPage(location, error)) << location;
    EXPECT_EQ(error, std::string("Could not open file with URL:") + location);
    EXPECT_EQ(html->GetRootCell(), root) << location;
    EXPECT_EQ(html->GetOpenedPage(), "memory:second.html");
    EXPECT_EQ(html->GetOpenedAnchor(), "b");
    EXPECT_EQ(ViewY(), view);
    EXPECT_EQ(html->GetDrawingLock(), 0);
  }
}

// ---------------------------------------------------------------------------
// Painting

class Painting : public Window {
protected:
  static void SetUpTestSuite() {
    Window::SetUpTestSuite();
    // A 16 x 16 tile: red with a blue top-left pixel.
    wxImage tile(16, 16);
    tile.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    tile.SetRGB(0, 0, 0, 0, 255);
    wxMemoryFSHandler::AddFile("tile.png", tile, wxBITMAP_TYPE_PNG);
    // The same with a masked (magenta) right half.
    tile.SetRGB(wxRect(8, 0, 8, 16), 255, 0, 255);
    tile.SetMaskColour(255, 0, 255);
    wxMemoryFSHandler::AddFile("masked.png", tile, wxBITMAP_TYPE_PNG);
  }
  static void TearDownTestSuite() {
    wxMemoryFSHandler::RemoveFile("tile.png");
    wxMemoryFSHandler::RemoveFile("masked.png");
    Window::TearDownTestSuite();
  }
  void SetUp() override {
    Window::SetUp();
    frame->SetClientSize(100, 80);
    PumpEvents();
    ASSERT_EQ(html->GetClientSize(), wxSize(100, 80));
  }

  // The page painted on a magenta canvas of the client's size.
  wxImage Paint() {
    Canvas canvas(100, 80, wxColour(255, 0, 255));
    html->DrawPage(canvas.dc());
    return canvas.Snapshot();
  }
};

TEST_F(Painting, PageColour) {
  SetWhole(Page("", "bgcolor='#204060'"));
  const wxImage painted = Paint();
  EXPECT_EQ(PixelText(painted, 0, 0), "32,64,96");
  EXPECT_EQ(PixelText(painted, 99, 79), "32,64,96");
  // Every page first sets the null colour, which keeps the window's.
  html->SetPageBackgroundColour(wxNullColour);
  EXPECT_EQ(html->GetBackgroundColour(), wxColour(32, 64, 96));
  // The real road, through the toolkit's paint event.
  html->Refresh();
  html->Update();
  PumpEvents();
}

TEST_F(Painting, Tiles) {
  // Tiles start at the page's top left and reach as far as the client area.
  const struct {
    const char* repeat;
    int across, down;
  } cases[] = {
      {"repeat-x", 7, 1},
      {"repeat-y", 1, 5},
      {"repeat", 7, 5},
      {"no-repeat", 1, 1},
  };
  for (const auto& c : cases) {
    SetWhole(Page("", std::string("background='memory:tile.png' background-repeat='") +
                          c.repeat + "' bgcolor='#00ff00'"));
    const wxImage painted = Paint();
    int across = 0, down = 0;
    for (int k = 0; k < 100; k += 16) across += PixelText(painted, k, 0) == "0,0,255";
    for (int k = 0; k < 80; k += 16) down += PixelText(painted, 0, k) == "0,0,255";
    EXPECT_EQ(across, c.across) << c.repeat;
    EXPECT_EQ(down, c.down) << c.repeat;
    EXPECT_EQ(PixelText(painted, 1, 1), "255,0,0") << c.repeat;
    EXPECT_EQ(PixelText(painted, 99, 79), c.across > 1 && c.down > 1 ? "255,0,0" : "0,255,0")
        << c.repeat;
  }
  // A masked tile shows the window's colour through the mask.
  SetWhole(Page("", "background='memory:masked.png' bgcolor='#00ff00'"));
  const wxImage painted = Paint();
  EXPECT_EQ(PixelText(painted, 1, 1), "255,0,0");
  EXPECT_EQ(PixelText(painted, 12, 1), "0,255,0");
}

TEST_F(Painting, NothingUnderTheLockOrAfterAFailedParse) {
  SetWhole(Page("x", "bgcolor='#204060'"));
  html->LockDrawing();
  EXPECT_EQ(PixelText(Paint(), 50, 40), "255,0,255");
  html->Refresh();
  html->Update();
  html->UnlockDrawing();
  EXPECT_EQ(PixelText(Paint(), 50, 40), "32,64,96");
  std::string error;
  EXPECT_FALSE(html->SetPage(Page("<p>cut"), error));
  EXPECT_EQ(PixelText(Paint(), 50, 40), "255,0,255");
  html->Refresh();
  html->Update();
  PumpEvents();
}

// ---------------------------------------------------------------------------
// Clicks and hovering

class Mouse : public Window {
protected:
  void SetUp() override {
    Window::SetUp();
    SetWhole(kPage);
  }

  // The client point at the middle of a word.
  wxPoint At(const wxString& text) {
    const VeskHtmlCell* cell = Word(text);
    EXPECT_NE(cell, nullptr) << text;
    if (!cell) return wxPoint(-1, -1);
    const wxPoint corner = cell->GetAbsPos();
    return html->CalcScrolledPosition(
        wxPoint(corner.x + cell->GetWidth() / 2, corner.y + cell->GetHeight() / 2));
  }

  void Send(wxEventType type, const wxPoint& point) {
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(html);
    html->GetEventHandler()->ProcessEvent(event);
  }

  std::vector<std::string> links;
  static const std::string kPage;
};

const std::string Mouse::kPage =
    Page("<a href='memory:second.html'>link</a> plain <div height='100'></div>");

TEST_F(Mouse, LinkEventsForBothButtons) {
  html->Bind(VESKHTML_LINK_CLICKED, [this](VeskHtmlLinkEvent& event) {
    links.push_back(std::string(event.GetLinkInfo().GetHref().utf8_str()));
    EXPECT_EQ(event.GetEventObject(), html);
    EXPECT_EQ(event.GetLinkInfo().GetHtmlCell(), Word("link"));
  });
  Send(wxEVT_LEFT_UP, At("link"));
  Send(wxEVT_RIGHT_UP, At("link"));
  Send(wxEVT_LEFT_UP, At("plain"));
  Send(wxEVT_LEFT_UP, wxPoint(5, 250));  // no cell
  EXPECT_EQ(links, (std::vector<std::string>{"memory:second.html", "memory:second.html"}));
  EXPECT_EQ(html->GetOpenedPage(), "");  // handled: not loaded
}

// Nobody handles the link: the left button loads it, the right one does not.
TEST_F(Mouse, AnUnhandledLinkLoadsOnTheLeftButtonOnly) {
  Send(wxEVT_RIGHT_UP, At("link"));
  EXPECT_EQ(html->GetOpenedPage(), "");
  Send(wxEVT_LEFT_UP, At("link"));
  EXPECT_EQ(html->GetOpenedPage(), "memory:second.html");
  EXPECT_EQ(Dump(html->GetRootCell()), "{{'second' ' ' #b 'page'}}");
}

TEST_F(Mouse, ACellClickHandlerSuppressesTheLink) {
  std::vector<wxPoint> points;
  html->Bind(VESKHTML_CELL_CLICKED, [&](VeskHtmlCellEvent& event) {
    EXPECT_EQ(event.GetCell(), Word("link"));
    EXPECT_EQ(event.GetMouseEvent().GetEventType(), wxEVT_LEFT_UP);
    points.push_back(event.GetPoint());
    event.SetLinkClicked(true);
  });
  html->Bind(VESKHTML_LINK_CLICKED, [this](VeskHtmlLinkEvent&) { links.push_back("link"); });
  Send(wxEVT_LEFT_UP, At("link"));
  EXPECT_TRUE(links.empty());
  ASSERT_EQ(points.size(), 1u);
  const VeskHtmlCell* word = Word("link");
  EXPECT_EQ(points[0], wxPoint(word->GetWidth() / 2, word->GetHeight() / 2));
  // The handler's flag is the helper's answer.
  wxMouseEvent up(wxEVT_LEFT_UP);
  EXPECT_TRUE(html->OnCellClicked(const_cast<VeskHtmlCell*>(word), 1, 1, up));
  // No cell is a programming error.
  ExpectedAssertions expected;
  EXPECT_FALSE(html->OnCellClicked(nullptr, 1, 1, up));
  ASSERT_EQ(expected.messages().size(), 1u);
  EXPECT_NE(expected.messages()[0].find("can't be called with NULL cell"), std::string::npos);
}

// A link handler that sets a new page while the click is under way: the old
// cells are gone when the click unwinds (the sanitizer watches).  When it
// passes the event on, the old link's target loads after all.
TEST_F(Mouse, ALinkHandlerSetsANewPageMidClick) {
  bool pass_on = false;
  html->Bind(VESKHTML_LINK_CLICKED, [&](VeskHtmlLinkEvent& event) {
    std::string error;
    EXPECT_TRUE(html->SetPage(Page("<b>replaced</b>"), error)) << error;
    event.Skip(pass_on);
  });
  Send(wxEVT_LEFT_UP, At("link"));
  EXPECT_EQ(Dump(html->GetRootCell()), "{{'replaced'}}");

  SetWhole(kPage);
  pass_on = true;
  Send(wxEVT_LEFT_UP, At("link"));
  EXPECT_EQ(html->GetOpenedPage(), "memory:second.html");
  EXPECT_EQ(Dump(html->GetRootCell()), "{{'second' ' ' #b 'page'}}");
}

// Queued events are clones: every field travels.
TEST(Events, ClonesCarryEveryField) {
  VeskHtmlWordCell word("w", 1, 1, 0);
  wxMouseEvent mouse(wxEVT_RIGHT_UP);
  VeskHtmlCellEvent cell_event(VESKHTML_CELL_CLICKED, 7, &word, wxPoint(3, 4), mouse);
  cell_event.SetLinkClicked(true);
  std::unique_ptr<VeskHtmlCellEvent> cell_copy(
      static_cast<VeskHtmlCellEvent*>(cell_event.Clone()));
  EXPECT_EQ(cell_copy->GetEventType(), VESKHTML_CELL_CLICKED);
  EXPECT_EQ(cell_copy->GetId(), 7);
  EXPECT_EQ(cell_copy->GetCell(), &word);
  EXPECT_EQ(cell_copy->GetPoint(), wxPoint(3, 4));
  EXPECT_EQ(cell_copy->GetMouseEvent().GetEventType(), wxEVT_RIGHT_UP);
  EXPECT_TRUE(cell_copy->GetLinkClicked());

  VeskHtmlLinkEvent link_event(8, VeskHtmlLinkInfo("memory:x", "frame"));
  std::unique_ptr<VeskHtmlLinkEvent> link_copy(
      static_cast<VeskHtmlLinkEvent*>(link_event.Clone()));
  EXPECT_EQ(link_copy->GetEventType(), VESKHTML_LINK_CLICKED);
  EXPECT_EQ(link_copy->GetLinkInfo().GetHref(), "memory:x");
  EXPECT_EQ(link_copy->GetLinkInfo().GetTarget(), "frame");
  // The default instances, for dynamic creation.
  EXPECT_EQ(VeskHtmlLinkEvent().GetEventType(), wxEVT_NULL);
  EXPECT_EQ(VeskHtmlCellEvent().GetPoint(), wxPoint(0, 0));
}

TEST_F(Mouse, HoverCursors) {
  int hovers = 0;
  html->Bind(VESKHTML_CELL_HOVER, [&](VeskHtmlCellEvent& event) {
    EXPECT_EQ(event.GetCell(), Word("plain"));
    ++hovers;
  });
  auto cursor_after_move = [&](const wxPoint& point) {
    Send(wxEVT_MOTION, point);
    html->OnInternalIdle();
    return html->GetCursor();
  };
  EXPECT_TRUE(cursor_after_move(At("link")).IsSameAs(html->GetStockCursor(kCursorLink)));
  EXPECT_TRUE(cursor_after_move(At("plain")).IsSameAs(html->GetStockCursor(kCursorText)));
  EXPECT_TRUE(cursor_after_move(wxPoint(5, 250)).IsSameAs(*wxSTANDARD_CURSOR));
  EXPECT_EQ(hovers, 0);
  // Within one cell: one hover event per idle pass that follows a movement.
  cursor_after_move(At("plain"));
  cursor_after_move(At("plain") + wxPoint(1, 0));
  cursor_after_move(At("plain"));
  html->OnInternalIdle();
  EXPECT_EQ(hovers, 2);

  // A new page forgets the cell under the pointer.
  cursor_after_move(At("link"));
  SetWhole(Page("<a href='x'>link</a> plain"));
  Send(wxEVT_MOTION, At("plain"));
  html->OnInternalIdle();
  EXPECT_TRUE(html->GetCursor().IsSameAs(html->GetStockCursor(kCursorText)));
}

}  // namespace
