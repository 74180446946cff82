// Container layout with cells of fixed size: line breaks, hidden leading
// spaces, alignments, justification, indents, widths, heights, no-wrap,
// right to left, unwrapped width and the layout cache.  Every expected
// position is worked out by hand from the layout rules.
#include <climits>
#include <random>

#include <gtest/gtest.h>

#include "vesk_test_cells.h"
#include "veskhtml/layout/container.h"

namespace {

// A vector of strings, so a failed comparison prints every child's place next to the expected one.
typedef std::vector<std::string> Placement;

// "x,y" of every child in chain order, "hidden" for a hidden one.
Placement Positions(const VeskHtmlContainerCell& container) {
  // Walks the sibling chain from GetFirstChild through GetNext, so children come out in the order
  // they were appended, including the ones the layout hid.
  Placement result;
  for (VeskHtmlCell* cell = container.GetFirstChild(); cell; cell = cell->GetNext()) {
    if (!cell->IsVisible())
      result.push_back("hidden");
    else
      result.push_back(std::to_string(cell->GetPosX()) + "," +
                       std::to_string(cell->GetPosY()));
  }
  return result;
}

// Every word and space is 10 high, so each filled line adds 10 to the container's height in the
// tests below.
FixedCell* Word(int width) { return new FixedCell(width, 10, 2); }
FixedCell* Space() { return new FixedCell(5, 10, 2, FixedCell::kSpace); }

// Three words of 50 and two spaces of 5 between them.
void AddWordsAndSpaces(VeskHtmlContainerCell& container) {
  // The row is 50 + 5 + 50 + 5 + 50 = 160 wide in all.
  container.AppendCell(Word(50));
  container.AppendCell(Space());
  container.AppendCell(Word(50));
  container.AppendCell(Space());
  container.AppendCell(Word(50));
}

TEST(Layout, SpacesThatWouldOpenALineAreHidden) {
  VeskHtmlContainerCell narrow;
  AddWordsAndSpaces(narrow);
  // At 107 the first three cells fill 105. The second space would reach 110, so it opens the
  // second line and is hidden, and the last word starts that line at 0,10.
  narrow.Layout(107);
  EXPECT_EQ(Positions(narrow), (Placement{"0,0", "50,0", "55,0", "hidden", "0,10"}));
  EXPECT_EQ(narrow.GetHeight(), 20);
  // The width stays the 107 given, not the 105 the widest line uses.
  EXPECT_EQ(narrow.GetWidth(), 107);

  VeskHtmlContainerCell wider;
  AddWordsAndSpaces(wider);
  // At 120 the second space fits (110), but the last word would reach 160, so only that word moves
  // down.
  wider.Layout(120);
  EXPECT_EQ(Positions(wider), (Placement{"0,0", "50,0", "55,0", "105,0", "0,10"}));
}

TEST(Layout, NoWrapKeepsOneLineEvenAcrossLineBreaks) {
  VeskHtmlContainerCell container;
  AddWordsAndSpaces(container);
  container.AppendCell(new VeskHtmlLineBreakCell(15));
  container.AppendCell(Word(50));
  // With white space mode 1, the 160 of cells and the last 50 run past 107 on one line. The break
  // cell takes no width: it and the word after it both start at 160.
  container.SetWhiteSpace(1);
  container.Layout(107);
  // Every cell on the one line, side by side; the break cell (height 7)
  // sits on the same baseline.
  EXPECT_EQ(Positions(container),
            (Placement{"0,0", "50,0", "55,0", "105,0", "110,0", "160,1", "160,0"}));
  EXPECT_EQ(container.GetHeight(), 10);
  EXPECT_EQ(container.GetWidth(), 210);  // raised to the widest line
}

TEST(Layout, ALineBreakCellOpensTheNextLine) {
  VeskHtmlContainerCell container;
  container.AppendCell(Word(50));
  container.AppendCell(new VeskHtmlLineBreakCell(15));
  container.AppendCell(Word(50));
  // The word after the break starts at y 10 while the break cell itself sits at 11; the two lines
  // give a height of 20.
  container.Layout(500);
  EXPECT_EQ(Positions(container), (Placement{"0,0", "0,11", "0,10"}));
  EXPECT_EQ(container.GetHeight(), 20);
}

TEST(Layout, AnUnbreakableRunMovesAsOne) {
  VeskHtmlContainerCell container;
  container.AppendCell(Word(40));
  container.AppendCell(Word(40));
  // 40 + 40 fits in 100, but the glued 30 would reach 110. It cannot be parted from the word
  // before it, so both move down and the first line holds the first word alone.
  container.AppendCell(new FixedCell(30, 10, 2, FixedCell::kGlued));
  container.Layout(100);
  EXPECT_EQ(Positions(container), (Placement{"0,0", "0,10", "40,10"}));
}

TEST(Layout, OwnWidthFromValueAndUnits) {
  const struct {
    int value, units, available, width;
  } cases[] = {
      {100, kUnitsPercent, 200, 200},          {50, kUnitsPercent, 200, 100},
      {-10, kUnitsPercent, 200, 180},          {-10, kUnitsPixels, 200, 190},
      {150, kUnitsPixels, 200, 150},           {333, 7, 200, 333},  // other units: pixels
      {INT_MAX, kUnitsPercent, 1000, INT_MAX},                      // sums run in 64 bits
  };
  // A negative value takes that much off the available width: -10 percent of 200 leaves 180, and
  // -10 pixels leaves 190. The INT_MAX percent case multiplies past 32 bits, and its expected
  // width is INT_MAX.
  for (const auto& c : cases) {
    VeskHtmlContainerCell container;
    container.SetWidthFloat(c.value, c.units);
    container.Layout(c.available);
    EXPECT_EQ(container.GetWidth(), c.width) << c.value << " " << c.units;
  }
}

TEST(Layout, WidthsBelowOneLayOutNothing) {
  VeskHtmlContainerCell container;
  // The inner container is never appended by hand, yet the test expects it to take the parent's
  // 300 through the parent pointer given to its constructor.
  auto* inner = new VeskHtmlContainerCell(&container);
  inner->AppendCell(Word(50));
  container.Layout(300);
  EXPECT_EQ(inner->GetWidth(), 300);
  // Laying out at 0 zeroes both widths but keeps the height left by the layout at 300.
  container.Layout(0);
  EXPECT_EQ(container.GetWidth(), 0);
  EXPECT_EQ(inner->GetWidth(), 0);
  EXPECT_EQ(container.GetHeight(), 10);  // left as it was
}

TEST(Layout, IndentsInPixelsAndPercent) {
  VeskHtmlContainerCell container;
  container.SetWidthFloat(333, kUnitsPixels);
  // A negative left indent is a percentage of the container's own 333, so 3330 / 100 truncates to
  // 33. The word then sits 33 across and 3 down, at the top indent.
  container.SetIndents(-10, 20, 3, 4);  // left 10% of 333 = 33
  container.AppendCell(Word(50));
  container.Layout(1000);
  EXPECT_EQ(Positions(container), (Placement{"33,3"}));
  // 3 above, the word's 10 and 4 below.
  EXPECT_EQ(container.GetHeight(), 17);
  // The unwrapped width counts the word plus both horizontal indents.
  EXPECT_EQ(container.GetUnwrappedWidth(), 50 + 33 + 20);
}

TEST(Layout, HorizontalAlignment) {
  const struct {
    int align;
    int left, right;
    Placement expected;
  } cases[] = {
      {kAlignLeft, 10, 30, {"10,0", "60,0"}},
      {kAlignCenter, 10, 30, {"40,0", "90,0"}},  // (160 - 100) / 2 + 10
      {kAlignRight, 10, 30, {"70,0", "120,0"}},  // 160 - 100 + 10
  };
  // Indents of 10 and 30 in 200 leave a line of 160 that starts at 10. The two words take 100 of
  // it, and the alignment places the free 60.
  for (const auto& c : cases) {
    VeskHtmlContainerCell container;
    container.SetAlignHor(c.align);
    container.SetIndents(c.left, c.right, 0, 0);
    container.AppendCell(Word(50));
    container.AppendCell(Word(50));
    container.Layout(200);
    EXPECT_EQ(Positions(container), c.expected) << c.align;
  }
}

TEST(Layout, ALineWiderThanTheLineWidthStartsAtZero) {
  VeskHtmlContainerCell container;
  container.SetAlignHor(kAlignRight);
  container.SetIndents(10, 0, 0, 0);
  container.AppendCell(Word(60));
  container.AppendCell(new FixedCell(60, 10, 2, FixedCell::kGlued));
  // The indent leaves a line of 90, but the word and its glued cell need 120 and cannot break. A
  // right alignment would start them at 90 - 120 + 10 = -20, so they start at 0 instead, ahead of
  // the indent, and the width grows to 120 + 10.
  container.Layout(100);
  EXPECT_EQ(Positions(container), (Placement{"0,0", "60,0"}));
  EXPECT_EQ(container.GetWidth(), 130);
}

TEST(Layout, JustifiedLinesEndAtTheRightEdge) {
  VeskHtmlContainerCell container;
  container.SetAlignHor(kAlignJustify);
  container.SetIndents(7, 3, 0, 0);
  for (int k = 0; k < 4; ++k) {
    if (k > 0) container.AppendCell(Space());
    container.AppendCell(Word(30));
  }
  // 30 + 5 + 30 + 5 fits in 90, and the third word would reach 100, so the trailing space stays on
  // the first line. The running shares 6, 13 and 20 give gaps of 6, 7 and 7: 7 + 30 + 6 = 43, 43 +
  // 5 + 7 = 55, 55 + 30 + 7 = 92.
  container.Layout(100);  // line width 90
  // First line: 30 5 30 5 = 70, free 20 over three gaps (20/3, 40/3, 60/3);
  // the last line stays at the left.
  EXPECT_EQ(Positions(container),
            (Placement{"7,0", "43,0", "55,0", "92,0", "7,10", "37,10", "42,10"}));
  // This is the fourth child, the space that ends the first line: 92 + 5 = 97, the right edge of
  // the 90-wide line indented by 7.
  VeskHtmlCell* last_of_first_line =
      container.GetFirstChild()->GetNext()->GetNext()->GetNext();
  EXPECT_EQ(last_of_first_line->GetPosX() + last_of_first_line->GetWidth(), 7 + 90);
}

TEST(Layout, TextIndentCountsOnTheFirstLine) {
  const struct {
    int indent;
    Placement expected;
  } cases[] = {
      {20, {"20,0", "50,0", "0,10", "30,10"}},
      {-10, {"-10,0", "20,0", "50,0", "0,10"}},
  };
  // An indent of 20 leaves room for two words of 30 on the first line (a third would reach 110).
  // An indent of -10 fits three, ending at 80.
  for (const auto& c : cases) {
    VeskHtmlContainerCell container;
    container.SetTextIndent(c.indent);
    for (int k = 0; k < 4; ++k) container.AppendCell(Word(30));
    container.Layout(100);
    EXPECT_EQ(Positions(container), c.expected) << c.indent;
  }
}

TEST(Layout, VerticalAlignmentInALine) {
  const struct {
    int align;
    Placement expected;
    int height;
  } cases[] = {
      {kAlignTop, {"0,0", "20,5"}, 20},
      {kAlignCenter, {"0,0", "20,5"}, 20},
      {kAlignBottom, {"0,0", "20,15"}, 25},
  };
  // Top and centre expect the same placements for this pair. Bottom lowers the small cell to 15
  // and grows the container to 25.
  for (const auto& c : cases) {
    VeskHtmlContainerCell container;
    container.SetAlignVer(c.align);
    container.AppendCell(new FixedCell(20, 20, 0));
    container.AppendCell(new FixedCell(10, 10, 5));
    container.Layout(100);
    EXPECT_EQ(Positions(container), c.expected) << c.align;
    EXPECT_EQ(container.GetHeight(), c.height) << c.align;
    // Centring does not read the height of the layout before.
    container.Layout(300);
    EXPECT_EQ(Positions(container), c.expected) << c.align;
  }
}

TEST(Layout, FixedAndMinimumHeight) {
  VeskHtmlContainerCell fixed;
  fixed.AppendCell(Word(50));
  fixed.SetFixedHeight(40);
  fixed.Layout(100);
  // The fixed height 40 replaces the 10 that the word alone would give.
  EXPECT_EQ(fixed.GetHeight(), 40);

  const struct {
    int align;
    int shift;
  } cases[] = {{kAlignTop, 0}, {kAlignCenter, 20}, {kAlignBottom, 40}};
  // A minimum of 100 leaves 40 free around a cell of 60: centring shifts it by half of that, 20,
  // and bottom alignment by all 40.
  for (const auto& c : cases) {
    VeskHtmlContainerCell container;
    container.AppendCell(new FixedCell(50, 60, 0));
    container.SetMinHeight(100, c.align);
    container.Layout(100);
    EXPECT_EQ(container.GetHeight(), 100);
    EXPECT_EQ(container.GetFirstChild()->GetPosY(), c.shift) << c.align;
  }
}

TEST(Layout, RightToLeft) {
  const struct {
    int align;
    int right;
    int width;
    Placement expected;
  } cases[] = {
      {kAlignRight, 0, 100, {"70,0", "50,0"}},  {kAlignLeft, 0, 100, {"20,0", "0,0"}},
      {kAlignCenter, 0, 100, {"45,0", "25,0"}}, {kAlignRight, 10, 100, {"60,0", "40,0"}},
      {kAlignLeft, 0, 40, {"10,0", "-10,0"}},  // too wide: stays at the start
  };
  // Right to left, the first cell takes the start (right) side and the glued one goes to its left.
  // Right alignment puts the pair's 50 against 100, left alignment against 0, and centre spans 25
  // to 75. At width 40 the pair overflows leftward to -10 rather than leaving the start edge.
  for (const auto& c : cases) {
    VeskHtmlContainerCell container;
    container.SetDirection(1);
    container.SetAlignHor(c.align);
    container.SetIndents(0, c.right, 0, 0);
    container.AppendCell(Word(30));
    container.AppendCell(new FixedCell(20, 10, 2, FixedCell::kGlued));
    container.Layout(c.width);
    EXPECT_EQ(Positions(container), c.expected) << c.align << " " << c.width;
  }

  VeskHtmlContainerCell justified;
  justified.SetDirection(1);
  justified.SetAlignHor(kAlignJustify);
  justified.AppendCell(Word(30));
  justified.AppendCell(Space());
  justified.AppendCell(Word(30));
  justified.AppendCell(Space());
  justified.AppendCell(Word(30));
  // 30 + 5 + 30 + 5 makes 70, and the third word would reach 100, so it moves down. The free 20 is
  // spread leftwards with gaps of 6, 7 and 7: 90 - 30 = 60, 60 - 5 - 6 = 49, 49 - 30 - 7 = 12, 12
  // - 5 - 7 = 0.
  justified.Layout(90);
  // First line spread leftwards to the left edge; the last line stays at
  // the start (right) edge.
  EXPECT_EQ(Positions(justified), (Placement{"60,0", "49,0", "12,0", "0,0", "60,10"}));
}

TEST(Layout, UnwrappedWidth) {
  VeskHtmlContainerCell flat;
  flat.SetIndents(10, 20, 0, 0);
  AddWordsAndSpaces(flat);
  flat.Layout(80);
  // The unwrapped width is the whole row on one line plus both indents, whatever width the layout
  // was given.
  EXPECT_EQ(flat.GetUnwrappedWidth(), 160 + 30);

  VeskHtmlContainerCell nested;
  nested.AppendCell(Word(40));
  auto* block = new VeskHtmlContainerCell(&nested);
  block->AppendCell(Word(100));
  nested.AppendCell(Word(30));
  nested.Layout(300);
  // The expected value is the block's 100, not the 40 + 100 + 30 of all three side by side.
  EXPECT_EQ(nested.GetUnwrappedWidth(), 100);
}

TEST(Layout, RelayoutIsAPureFunctionOfTheWidth) {
  VeskHtmlContainerCell container;
  AddWordsAndSpaces(container);
  container.SetAlignHor(kAlignCenter);
  container.Layout(107);
  const Placement first = Positions(container);
  const int height = container.GetHeight();
  container.Layout(300);
  // At 300 all 160 fits on one centred line, so the placements differ. Returning to 107 must
  // restore the two-line placement and height with nothing carried over.
  EXPECT_NE(Positions(container), first);
  container.Layout(107);
  EXPECT_EQ(Positions(container), first);
  EXPECT_EQ(container.GetHeight(), height);

  // The same width returns at once: a moved child stays moved...
  container.GetFirstChild()->SetPosition(999, 999);
  container.Layout(107);
  // A second layout at the same width keeps the hand-set position, so an unchanged width and chain
  // return early.
  EXPECT_EQ(container.GetFirstChild()->GetPosX(), 999);
  // ...until the chain changes.
  container.AppendCell(Word(1));
  container.Layout(107);
  // After Word(1) the first line is still 50 + 5 + 50 = 105, and centring in 107 puts it at (107 -
  // 105) / 2 = 1.
  EXPECT_EQ(container.GetFirstChild()->GetPosX(), 1);  // 105 of 107 centred
}

// A reference model of line filling for left-aligned, left-to-right cells
// of one height: a unit is a cell that allows a break and the glued cells
// after it; units are packed greedily, and a space that would open a line
// is hidden (with no break test before what follows it).
TEST(Layout, RandomLinesMatchAGreedyModel) {
  // The fixed seed makes the 500 rounds repeat on every run, so a printed failing round and width
  // can be reproduced.
  std::mt19937 random(20261212);
  for (int round = 0; round < 500; ++round) {
    const int count = 1 + random() % 30;
    const int available = 20 + random() % 200;
    std::vector<FixedCell::Kind> kinds;
    std::vector<int> widths;
    VeskHtmlContainerCell container;
    for (int k = 0; k < count; ++k) {
      // About 12 in 20 cells are plain, 5 are spaces of width 5 and 3 are glued; a glued cell
      // extends the unit before it.
      const int pick = random() % 20;
      FixedCell::Kind kind = pick < 12   ? FixedCell::kPlain
                             : pick < 17 ? FixedCell::kSpace
                                         : FixedCell::kGlued;
      const int width = kind == FixedCell::kSpace ? 5 : 1 + random() % 60;
      kinds.push_back(kind);
      widths.push_back(width);
      container.AppendCell(new FixedCell(width, 10, 0, kind));
    }
    container.Layout(available);

    Placement expected(count);
    int used = 0, lines = 0, y = 0;
    bool first_line = true, previous_hidden = false, line_has_cells = false;
    for (int k = 0; k < count;) {
      int end = k + 1;
      int unit = widths[k];
      // end stops past the run of glued cells, and unit is their width together with the opening
      // cell's.
      for (; end < count && kinds[end] == FixedCell::kGlued; ++end) unit += widths[end];
      // No break is tried before the first unit, so an over-wide first unit stays on the first
      // line. None is tried after a lone hidden space either.
      if (k > 0 && !previous_hidden && used + unit > available) {
        if (line_has_cells) y += 10;
        used = 0;
        first_line = false;
        line_has_cells = false;
      }
      previous_hidden = false;
      for (int m = k; m < end; ++m) {
        // Only a unit's opening cell can be hidden, and only when it opens a line after the first;
        // a space opening the first line is shown.
        if (m == k && !first_line && used == 0 && kinds[m] == FixedCell::kSpace) {
          expected[m] = "hidden";
          // The flag survives only when the hidden space is the whole unit, because a glued cell
          // placed after it clears it again.
          previous_hidden = true;
          continue;
        }
        expected[m] = std::to_string(used) + "," + std::to_string(y);
        used += widths[m];
        line_has_cells = true;
        previous_hidden = false;
      }
      k = end;
    }
    // A final line that holds only a hidden space adds no height, so the last line counts only
    // when it shows a cell.
    lines = y / 10 + (line_has_cells ? 1 : 0);
    ASSERT_EQ(Positions(container), expected) << "round " << round << " width " << available;
    // Every cell here is 10 high with the same third argument, so each line adds exactly 10.
    ASSERT_EQ(container.GetHeight(), 10 * lines) << "round " << round;
  }
}

}  // namespace
