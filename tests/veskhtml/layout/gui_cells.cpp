// The cell model: default behaviour of a cell, hit tests, clicks and
// cursors through the window interface, searches, outer spacing and the
// selection record.
#include <gtest/gtest.h>

#include <wx/event.h>

#include "gui_test.h"
#include "vesk_test_cells.h"
#include "veskhtml/layout/container.h"

namespace {

TEST(Cells, FindCellAtOnATerminalCell) {
  FixedCell cell(10, 10);
  const struct {
    int x, y;
    unsigned flags;
    bool found;
  } cases[] = {
      {5, 5, kFindExact, true},   {5, 5, kFindBefore, true},
      {5, 5, kFindAfter, true},   {5, 5, 0, true},
      {20, 5, kFindBefore, true}, {20, 5, kFindAfter, false},
      {-3, 5, kFindAfter, true},  {-3, 5, kFindBefore, false},
      {5, -1, kFindAfter, true},  {5, -1, kFindBefore, false},
      {5, 10, kFindBefore, true}, {5, 10, kFindAfter, false},
      {20, 5, kFindExact, false}, {10, 9, kFindExact, false},
  };
  // A point inside the 10 by 10 cell finds it under every flag; x or y of 10 already lies outside.
  // A point to its right or below finds it only with kFindBefore, and one to its left or above
  // only with kFindAfter.
  for (const auto& c : cases) {
    EXPECT_EQ(cell.FindCellAt(c.x, c.y, c.flags) == &cell, c.found)
        << c.x << "," << c.y << " flags " << c.flags;
  }
}

// A cell with zero width cannot break before it, while a one-pixel-wide one can. A terminal cell
// is its own first and last terminal cell. An empty container has neither and counts as holding
// only empty cells.
TEST(Cells, BreaksAndDefaults) {
  FixedCell empty(0, 0);
  EXPECT_FALSE(empty.CanBreakBefore());
  FixedCell sized(1, 0);
  EXPECT_TRUE(sized.CanBreakBefore());
  EXPECT_TRUE(sized.IsTerminal());
  EXPECT_FALSE(sized.ForcesLineBreak());
  EXPECT_EQ(sized.GetFirstChild(), nullptr);
  EXPECT_EQ(sized.FirstTerminalCell(), &sized);
  EXPECT_EQ(sized.LastTerminalCell(), &sized);

  VeskHtmlContainerCell container;
  EXPECT_FALSE(container.IsTerminal());
  EXPECT_EQ(container.FirstTerminalCell(), nullptr);
  EXPECT_EQ(container.LastTerminalCell(), nullptr);
  EXPECT_TRUE(VeskHtmlContainerCell::HasOnlyEmptyCells(&container));
}

TEST(Cells, PageBreakFitting) {
  FixedCell cell(10, 20);
  cell.SetPosition(0, 100);
  int position = 110;
  EXPECT_FALSE(cell.FitPageBreak(&position, 0, 0));  // splittable
  VeskHtmlPagebreakCell pagebreak;
  EXPECT_EQ(pagebreak.GetWidth(), 1);
  EXPECT_EQ(pagebreak.GetHeight(), 10);
  EXPECT_FALSE(pagebreak.IsSplittable());
  // Called with 10 and 0, the unused break pulls the position from 5 up to 0 and returns true.
  position = 5;
  EXPECT_TRUE(pagebreak.FitPageBreak(&position, 10, 0));
  EXPECT_EQ(position, 0);
  position = 5;
  EXPECT_FALSE(pagebreak.FitPageBreak(&position, 10, 0));  // used
  pagebreak.Layout(100);
  position = 9;
  EXPECT_FALSE(pagebreak.FitPageBreak(&position, 10, 0));  // not below 10 - 1
  EXPECT_EQ(position, 9);
}

// A page of two lines: word, space, word / word (the three 50 wide).
class TwoLines : public testing::Test {
protected:
  VeskHtmlContainerCell root;
  FixedCell* first;
  FixedCell* second;
  FixedCell* third;

  // The top indent of 5 puts line one at y 5 to 15. At width 107, first (0 to 50), the space (50
  // to 55) and second (55 to 105) fit on that line, and third wraps to line two. The zero-sized
  // leading cell is root's first child, not first.
  void SetUp() override {
    root.SetIndents(0, 0, 5, 0);
    root.AppendCell(new FixedCell(0, 0));
    first = new FixedCell(50, 10, 2);
    root.AppendCell(first);
    root.AppendCell(new FixedCell(5, 10, 2, FixedCell::kSpace));
    second = new FixedCell(50, 10, 2);
    root.AppendCell(second);
    third = new FixedCell(50, 10, 2);
    root.AppendCell(third);
    root.Layout(107);  // third on the second line at (0, 15)
  }
};

// A miss with kFindBefore gives the last cell before the point: third for (60, 20) and for
// anything below. kFindAfter gives the next cell: third for (106, 10), past the end of line one.
// Nothing lies before (10, 0) or after (10, 500).
TEST_F(TwoLines, FindCellAt) {
  EXPECT_EQ(root.FindCellAt(10, 10, kFindExact), first);
  EXPECT_EQ(root.FindCellAt(60, 10, kFindExact), second);
  EXPECT_EQ(root.FindCellAt(60, 20, kFindExact), nullptr);
  EXPECT_EQ(root.FindCellAt(60, 20, kFindBefore), third);
  EXPECT_EQ(root.FindCellAt(10, 500, kFindBefore), third);  // below everything
  EXPECT_EQ(root.FindCellAt(10, 0, kFindBefore), nullptr);
  EXPECT_EQ(root.FindCellAt(-5, -5, kFindAfter), first);
  EXPECT_EQ(root.FindCellAt(70, 10, kFindAfter), second);
  EXPECT_EQ(root.FindCellAt(106, 10, kFindAfter), third);
  EXPECT_EQ(root.FindCellAt(10, 500, kFindAfter), nullptr);
  EXPECT_EQ(root.FirstTerminalCell(), root.GetFirstChild());
  EXPECT_EQ(root.LastTerminalCell(), third);
}

TEST_F(TwoLines, ClicksReachTheWindowOnlyForLinks) {
  second->SetLink(new VeskHtmlLinkInfo("quiz://spanish/start", "main"));
  RecordingWindow window;
  wxMouseEvent event(wxEVT_LEFT_UP);
  // A click reaches the window only when the cell under the point has a link. The window receives
  // a link record filled in with the cell and the event.
  EXPECT_FALSE(root.ProcessMouseClick(&window, wxPoint(10, 10), event));
  EXPECT_TRUE(window.clicks.empty());
  EXPECT_TRUE(root.ProcessMouseClick(&window, wxPoint(60, 10), event));
  ASSERT_EQ(window.clicks.size(), 1u);
  EXPECT_EQ(window.clicks[0].GetHref(), "quiz://spanish/start");
  EXPECT_EQ(window.clicks[0].GetTarget(), "main");
  EXPECT_EQ(window.clicks[0].GetHtmlCell(), second);
  EXPECT_EQ(window.clicks[0].GetEvent(), &event);
  // The cell's own record is not touched.
  EXPECT_EQ(second->GetLink()->GetHtmlCell(), nullptr);
  EXPECT_EQ(second->GetLink()->GetEvent(), nullptr);
  EXPECT_EQ(root.GetLinkAt(60, 10), second->GetLink());
  EXPECT_EQ(root.GetLinkAt(10, 10), nullptr);

  // The window records cursor requests in call order, with the link kind for the linked cell.
  second->GetCursorFor(&window);
  first->GetCursorFor(&window);
  EXPECT_EQ(window.cursors, (std::vector<eHtmlCursorKind>{kCursorLink, kCursorDefault}));

  // With no window interface the click returns false and raises exactly one assertion, whose
  // message starts with the expected text.
  ExpectedAssertions expected;
  EXPECT_FALSE(root.ProcessMouseClick(nullptr, wxPoint(60, 10), event));
  ASSERT_EQ(expected.messages().size(), 1u);
  EXPECT_EQ(expected.messages()[0].substr(0, 33), "window interface must be provided");
}

TEST_F(TwoLines, SelectionPointsFromCells) {
  VeskHtmlSelection selection;
  // Char ranges default to (-1, -1), and ClearCharRanges restores that. The start point is
  // second's top left (55, 5) and the end point third's bottom right (50, 25). A null start cell
  // leaves the start at wxDefaultPosition.
  EXPECT_EQ(selection.GetFromPos(), wxDefaultPosition);
  EXPECT_EQ(selection.GetFromCharRange(), wxPoint(-1, -1));
  selection.Set(second, third);
  EXPECT_EQ(selection.GetFromPos(), wxPoint(55, 5));
  EXPECT_EQ(selection.GetToPos(), wxPoint(50, 25));
  selection.SetFromCharRange(wxPoint(1, 2));
  selection.ClearCharRanges();
  EXPECT_EQ(selection.GetFromCharRange(), wxPoint(-1, -1));
  selection.Set(nullptr, first);
  EXPECT_EQ(selection.GetFromPos(), wxDefaultPosition);
  EXPECT_EQ(selection.GetFromCell(), nullptr);
  EXPECT_EQ(selection.GetToCell(), first);
}

TEST(Cells, AnchorsAndSearches) {
  VeskHtmlContainerCell root;
  auto* block = new VeskHtmlContainerCell(&root);
  auto* anchor = new VeskHtmlAnchorCell("Top");
  block->AppendCell(anchor);
  // The anchor search reaches into a nested block and matches the whole name, letter case
  // included. A map search for the same name finds nothing.
  EXPECT_EQ(root.Find(kFindAnchor, "Top"), anchor);
  EXPECT_EQ(root.Find(kFindAnchor, "top"), nullptr);
  EXPECT_EQ(root.Find(kFindAnchor, "To"), nullptr);
  EXPECT_EQ(root.Find(kFindMap, "Top"), nullptr);
}

TEST(Cells, TagCellsGiveTheirTagText) {
  auto* tag = new VeskMiniDOMTag("div", kStartTag);
  tag->setAttribute("style", "margin : 5px;");
  VeskHtmlTagCell cell(tag);
  // A tag cell gives its start tag with attributes as text and takes no width. A null tag gives
  // empty text, and so does a colour cell.
  EXPECT_EQ(cell.GetText(), "<div style=\"margin : 5px;\">");
  EXPECT_EQ(cell.GetWidth(), 0);
  VeskHtmlTagCell empty(nullptr);
  EXPECT_EQ(empty.GetText(), "");
  VeskHtmlColourCell colour(*wxRED, kColourForeground);
  EXPECT_EQ(colour.GetText(), "");
}

TEST(Cells, ClearOuterSpacing) {
  VeskHtmlContainerCell root;
  root.SetIndents(0, 0, 10, 10);
  root.AppendCell(new FixedCell(0, 0));
  auto* empty = new VeskHtmlContainerCell(&root);
  empty->SetIndents(0, 0, 5, 5);
  empty->AppendCell(new FixedCell(0, 0));
  auto* paragraph = new VeskHtmlContainerCell(&root);
  paragraph->SetIndents(0, 0, 7, 7);
  auto* inner = new VeskHtmlContainerCell(paragraph);
  inner->SetIndents(0, 0, 3, 3);
  inner->AppendCell(new FixedCell(10, 10));
  paragraph->AppendCell(new FixedCell(10, 10));
  auto* middle = new VeskHtmlContainerCell(&root);
  middle->SetIndents(0, 0, 4, 4);
  middle->AppendCell(new FixedCell(10, 10));
  auto* last = new VeskHtmlContainerCell(&root);
  last->SetIndents(0, 0, 9, 9);
  last->AppendCell(new FixedCell(10, 10));
  root.Layout(100);

  // The empty block loses both indents and is passed over, so paragraph counts as the first block.
  // Root's own spacing is removed, along with the top of paragraph and of its first block, inner,
  // and the bottom of last. middle keeps its 4 and 4.
  root.ClearOuterSpacing(true, true);
  const struct {
    const char* what;
    VeskHtmlContainerCell* block;
    int top, bottom;
  } cases[] = {
      {"root", &root, 0, 0},
      {"empty block", empty, 0, 0},
      {"first block", paragraph, 0, 7},
      {"its first block", inner, 0, 3},
      {"middle block", middle, 4, 4},
      {"last block", last, 9, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.block->GetIndentTop(), c.top) << c.what;
    EXPECT_EQ(c.block->GetIndentBottom(), c.bottom) << c.what;
  }
  // Both the root and a changed block drop their cached layout width.
  EXPECT_EQ(root.GetLastLayoutWidth(), -1);
  EXPECT_EQ(paragraph->GetLastLayoutWidth(), -1);
  root.Layout(100);
  // After a new layout, paragraph sits at y 0: root has no top left, and the empty block before it
  // adds nothing.
  EXPECT_EQ(paragraph->GetPosY(), 0);
}

}  // namespace
