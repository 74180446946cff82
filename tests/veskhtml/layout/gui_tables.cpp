// Tables and lists: the handler's containers, column widths, row heights,
// spans, vertical alignment, nested and inline tables, borders read back
// from the pixels, hostile spans and grids, list numbering and rows on
// their first baselines.  Content is made of pictures that do not open:
// they stand in at the size the page gives, so every position below is
// worked out by hand.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui_test.h"
#include "heap_use.h"
#include "vesk_page.h"
#include "veskhtml/layout/list.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/layout/table.h"
#include "veskhtml/window/html_handler.h"

namespace {

// A missing picture of this size: a framed box of exactly that size.
std::string Box(int width, int height) {
  return "<img src='memory:none' width='" + std::to_string(width) + "' height='" +
         std::to_string(height) + "'/>";
}

// A parsed page laid out for `width`.
struct Laid {
  ParsedPage page;
  VeskHtmlTableCell* table = nullptr;  // the first table
  std::vector<VeskHtmlImageCell*> boxes;

  Laid(const std::string& body, int width, const std::string& body_attributes = "")
      : page(ParsePage(Page(body, body_attributes))) {
    EXPECT_TRUE(page.ok) << body << ": " << page.error;
    if (!page.ok) return;
    page.root->Layout(width);
    const auto tables = CellsOf<VeskHtmlTableCell>(page.root.get());
    if (!tables.empty()) table = tables.front();
    boxes = CellsOf<VeskHtmlImageCell>(page.root.get());
  }
};

// "x,y" of a cell relative to another one's corner.
std::string Offset(const VeskHtmlCell* cell, const VeskHtmlCell* from) {
  const wxPoint at = cell->GetAbsPos() - from->GetAbsPos();
  return std::to_string(at.x) + "," + std::to_string(at.y);
}

// The content container of a table cell (inside its middle container).
const VeskHtmlContainerCell* Content(const VeskHtmlTableCell* table, int row, int column) {
  const VeskHtmlCell* middle = table->GetSlot(row, column).cell->GetFirstChild();
  return static_cast<const VeskHtmlContainerCell*>(middle->GetFirstChild());
}

// Two columns whose contents are at least 50 and 80 and at most 100 and 300
// wide; spacing 2, no padding.
const std::string kTwoColumns = "<table cellpadding='0'><tr><td>" + Box(50, 10) + Box(50, 10) +
                                "</td><td>" + Box(80, 10) + Box(80, 10) + Box(80, 10) +
                                Box(60, 10) + "</td></tr></table>";

TEST(Tables, ColumnWidthsInAWideAndANarrowWidth) {
  const struct {
    int available, width, height;
    int left[2], pixels[2];
    const char* first_box;  // of the first cell, which is bottom-aligned
  } cases[] = {
      // Natural width: 100 + 300 + 3 spacings; one line in each cell.
      {1000, 406, 14, {2, 104}, {100, 300}, "2,2"},
      // 200 left after the spacings: the first column at its minimum, the
      // second takes the rest (144: lines of 80, 80 and 80 + 60, 30 high),
      // so the first cell's two lines sit at the bottom of 30.
      {206, 200, 34, {2, 54}, {50, 144}, "2,12"},
  };
  for (const auto& c : cases) {
    Laid laid(kTwoColumns, c.available);
    ASSERT_NE(laid.table, nullptr);
    const VeskHtmlTableCell* table = laid.table;
    EXPECT_EQ(table->GetWidth(), c.width) << c.available;
    EXPECT_EQ(table->GetHeight(), c.height) << c.available;
    for (int column = 0; column < 2; ++column) {
      EXPECT_EQ(table->GetColumn(column).leftPos, c.left[column]) << c.available;
      EXPECT_EQ(table->GetColumn(column).pixelWidth, c.pixels[column]) << c.available;
      const VeskHtmlCell* cell = table->GetSlot(0, column).cell;
      EXPECT_EQ(cell->GetPosX(), c.left[column]);
      EXPECT_EQ(cell->GetWidth(), c.pixels[column]);
      EXPECT_EQ(cell->GetHeight(), c.height - 4) << "every cell fills its row";
    }
    EXPECT_EQ(Offset(laid.boxes[0], table), c.first_box) << c.available;
    EXPECT_EQ(table->GetUnwrappedWidth(), 406);
  }
}

TEST(Tables, UnwrappedWidthWithPercentColumns) {
  const std::string third = "<td width='50%'></td></tr></table>";
  std::string page = kTwoColumns;
  page.replace(page.find("</tr></table>"), std::string::npos, third);
  Laid half(page, 1000);
  // The auto columns' 400 pixels are the other half: 800, and four spacings.
  EXPECT_EQ(half.table->GetUnwrappedWidth(), 400 * 100 / 50 + 4 * 2);

  Laid full("<table><tr><td width='60%'>a</td><td width='40%'>b</td></tr></table>", 500);
  EXPECT_EQ(full.table->GetUnwrappedWidth(), 0xFFFFFF + 3 * 2);
}

TEST(Tables, PixelPercentAndAutoColumns) {
  // W 500, four spacings of 2, table 100 percent: 492 to share.  The pixel
  // column takes 100, the 50 percent column half of the 392 left (196),
  // the auto column the rest.
  Laid laid("<table width='100%' cellpadding='0'><tr><td width='100px'>" + Box(10, 10) +
                "</td><td width='50%'>" + Box(10, 10) + "</td><td>" + Box(10, 10) +
                "</td></tr></table>",
            500);
  const VeskHtmlTableCell* table = laid.table;
  EXPECT_EQ(table->GetWidth(), 500);
  const int expected[3][2] = {{2, 100}, {104, 196}, {302, 196}};
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(table->GetColumn(column).leftPos, expected[column][0]) << column;
    EXPECT_EQ(table->GetColumn(column).pixelWidth, expected[column][1]) << column;
  }
}

TEST(Tables, TableWidthFromThePage) {
  const struct {
    const char* attributes;
    int value, units;
  } cases[] = {
      {"", 0, kUnitsPixels},
      {" width='60%'", 60, kUnitsPercent},
      {" width='300'", 300, kUnitsPixels},
      {" width='wide'", 100, kUnitsPercent},
  };
  for (const auto& c : cases) {
    Laid laid(std::string("<table") + c.attributes + "><tr><td>x</td></tr></table>", 800);
    ASSERT_NE(laid.table, nullptr) << c.attributes;
    EXPECT_EQ(laid.table->GetWidthValue(), c.value) << c.attributes;
    EXPECT_EQ(laid.table->GetWidthUnits(), c.units) << c.attributes;
  }
}

TEST(Tables, SpansCoverSlots) {
  // b's cell spans two rows: the second row's first cell goes to column 1.
  Laid laid("<table><tr><td rowspan='2'>a</td><td>b</td></tr><tr><td>c</td></tr>"
            "<tr><td colspan='2'>d</td><td>e</td></tr></table>",
            800);
  const VeskHtmlTableCell* table = laid.table;
  ASSERT_EQ(table->GetNumRows(), 3);
  ASSERT_EQ(table->GetNumCols(), 3);
  const char* states[3] = {"112", "012", "101"};  // covered 0, cell 1, free 2
  for (int row = 0; row < 3; ++row) {
    std::string line;
    for (int column = 0; column < 3; ++column)
      line += char('0' + table->GetSlot(row, column).state);
    EXPECT_EQ(line, states[row]) << row;
  }
  EXPECT_EQ(table->GetSlot(0, 0).rowspan, 2);
  EXPECT_EQ(table->GetSlot(2, 0).colspan, 2);
  // The spanning cell reaches the bottom of the second row.
  const VeskHtmlCell* a = table->GetSlot(0, 0).cell;
  const VeskHtmlCell* c = table->GetSlot(1, 1).cell;
  EXPECT_EQ(a->GetPosY() + a->GetHeight(), c->GetPosY() + c->GetHeight());
}

TEST(Tables, HostileSpansAndGrids) {
  const struct {
    const char* cell;
    int rows, cols;
  } cases[] = {
      {"<td colspan='0' rowspan='-4'>x</td>", 1, 1},
      {"<td colspan='2147483647'>x</td>", 1, VeskHtmlTableCell::kMaxSpan},
      {"<td rowspan='2147483647'>x</td>", VeskHtmlTableCell::kMaxSpan, 1},
      {"<td colspan='100000' rowspan='100000'>x</td>", 1000, 1000},  // 1 000 000 slots
  };
  for (const auto& c : cases) {
    Laid laid(std::string("<table><tr>") + c.cell + "</tr></table>", 800);
    ASSERT_NE(laid.table, nullptr) << c.cell;
    EXPECT_EQ(laid.table->GetNumRows(), c.rows) << c.cell;
    EXPECT_EQ(laid.table->GetNumCols(), c.cols) << c.cell;
    EXPECT_GT(laid.table->GetHeight(), 0) << c.cell;
  }
  // Beside a span of 1000 by 1000 slots a cell takes the next column.
  Laid beside("<table><tr><td colspan='1000' rowspan='1000'>x</td><td>y</td></tr></table>",
              800);
  ASSERT_NE(beside.table, nullptr);
  EXPECT_EQ(beside.table->GetNumCols(), 1001);
  EXPECT_EQ(beside.table->GetSlot(0, 1000).state, kSlotCell);
  // A grid wider than its limit ends the parse, and nothing is kept.
  std::string wide = "<table><tr>";
  for (int k = 0; k <= VeskHtmlTableCell::kMaxColumns / VeskHtmlTableCell::kMaxSpan; ++k)
    wide += "<td colspan='1000'/>";
  const ParsedPage parsed = ParsePage(Page(wide + "</tr></table>"));
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.error, "Table too large");
  EXPECT_EQ(parsed.root, nullptr);
}

// Where random tables place their cells, beside a grid of every slot
// filled by the plain rule: a cell takes the first slot of its row after
// the row's previous cell that no span covers, and covers its span.
TEST(Tables, PlacesCellsAsAGridOfEverySlotDoes) {
  std::mt19937 random(20240613);
  for (int round = 0; round < 150; ++round) {
    std::vector<std::vector<int>> grid;  // state per slot: 0 covered, 1 cell, 2 free
    std::vector<std::pair<int, int>> starts;
    std::string body = "<table>";
    const int rows = 1 + int(random() % 6);
    int row = -1;  // a tr without cells makes no row
    for (int tr = 0; tr < rows; ++tr) {
      body += "<tr>";
      int column = -1;
      const int cells = int(random() % 5);
      if (cells > 0) ++row;
      if (int(grid.size()) < row + 1) grid.resize(row + 1);
      for (int k = 0; k < cells; ++k) {
        const int colspan = 1 + int(random() % 4), rowspan = 1 + int(random() % 4);
        body += "<td colspan='" + std::to_string(colspan) + "' rowspan='" +
                std::to_string(rowspan) + "'>x</td>";
        do {
          ++column;
        } while (column < int(grid[row].size()) && grid[row][column] != 2);
        if (int(grid.size()) < row + rowspan) grid.resize(row + rowspan);
        for (int r = row; r < row + rowspan; ++r) {
          if (int(grid[r].size()) < column + colspan) grid[r].resize(column + colspan, 2);
          for (int c = column; c < column + colspan; ++c) grid[r][c] = 0;
        }
        grid[row][column] = 1;
        starts.emplace_back(row, column);
      }
      body += "</tr>";
    }
    body += "</table>";
    if (starts.empty()) continue;
    Laid laid(body, 600);
    ASSERT_NE(laid.table, nullptr) << body;
    int columns = 0;
    for (const auto& line : grid) columns = std::max(columns, int(line.size()));
    EXPECT_EQ(laid.table->GetNumCols(), columns) << body;
    EXPECT_EQ(laid.table->GetNumRows(), int(grid.size())) << body;
    for (int r = 0; r < int(grid.size()); ++r) {
      for (int c = 0; c < columns; ++c) {
        const int state = c < int(grid[r].size()) ? grid[r][c] : 2;
        EXPECT_EQ(laid.table->GetSlot(r, c).state, state) << body << " slot " << r << "," << c;
      }
    }
    std::vector<const VeskHtmlCell*> cells;
    for (const VeskHtmlCell* cell = laid.table->GetFirstChild(); cell; cell = cell->GetNext())
      cells.push_back(cell);
    ASSERT_EQ(cells.size(), starts.size()) << body;
    for (size_t k = 0; k < starts.size(); ++k) {
      const VeskHtmlTableCellInfo slot =
          laid.table->GetSlot(starts[k].first, starts[k].second);
      EXPECT_EQ(slot.cell, cells[k]) << body << " cell " << k;
      EXPECT_EQ(cells[k]->GetPosX(), laid.table->GetColumn(starts[k].second).leftPos) << body;
    }
  }
}

// A span covers its slots without memory for them: tables of 1000 by 1000
// spans cost what their cells cost, whatever their numbers say.
TEST(Tables, SpansHoldNoMemoryForTheSlotsTheyCover) {
  std::string body;
  for (int k = 0; k < 4; ++k)
    body += "<table><tr><td colspan='1000' rowspan='1000'>x</td></tr></table>";
  ParsePage(Page(body));  // the toolkit's caches filled
  const HeapGrowth growth;
  Laid laid(body, 800);
  ASSERT_NE(laid.table, nullptr);
  EXPECT_EQ(laid.table->GetNumRows(), 1000);
  EXPECT_EQ(laid.table->GetNumCols(), 1000);
  EXPECT_GT(laid.table->GetHeight(), 2000) << "a spacing per spanned row";
  EXPECT_LT(growth.bytes(), 4 * 16 * 1024) << "bytes per table: " << growth.bytes() / 4;
}

TEST(Tables, VerticalAlignmentInARow) {
  // A row 40 high (no spacing, no padding); each cell holds a box 10 high.
  std::string row;
  for (const char* valign : {"top", "center", "bottom", "middle", ""}) {
    row += std::string("<td") + (valign[0] ? std::string(" valign='") + valign + "'" : "") +
           ">" + Box(10, 10) + "</td>";
  }
  Laid laid("<table cellspacing='0' cellpadding='0'><tr>" + row + "<td>" + Box(10, 40) +
                "</td></tr><tr valign='top'><td>" + Box(10, 10) + "</td><td>" + Box(10, 20) +
                "</td></tr></table>",
            800);
  const int expected_y[] = {0, 15, 30, 30, 30, 0, 40, 40};
  ASSERT_EQ(laid.boxes.size(), 8u);
  for (size_t k = 0; k < laid.boxes.size(); ++k)
    EXPECT_EQ(laid.boxes[k]->GetAbsPos().y - laid.table->GetAbsPos().y, expected_y[k]) << k;
}

TEST(Tables, CellAlignmentsAndBackgrounds) {
  Laid laid("<table align='right' bgcolor='#102030'><tr><td>a</td><th>b</th>"
            "<td align='middle'>c</td></tr><tr align='center' bgcolor='red'><td>d</td>"
            "<th align='left' bgcolor='blue'>e</th></tr></table>",
            800);
  const VeskHtmlTableCell* table = laid.table;
  const struct {
    int row, column, align;
    wxColour background;
  } cases[] = {
      {0, 0, kAlignRight, wxColour(16, 32, 48)},
      {0, 1, kAlignRight, wxColour(16, 32, 48)},
      {0, 2, kAlignLeft, wxColour(16, 32, 48)},
      {1, 0, kAlignCenter, *wxRED},
      {1, 1, kAlignLeft, *wxBLUE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Content(table, c.row, c.column)->GetAlignHor(), c.align) << c.row << c.column;
    EXPECT_EQ(table->GetSlot(c.row, c.column).cell->GetBackgroundColour(), c.background)
        << c.row << c.column;
  }
  EXPECT_EQ(table->GetBackgroundColour(), wxColour(16, 32, 48));
  // The cells' alignment does not leak out of the table.
  const ParsedPage after = ParsePage(Page("<table><tr><th>x</th></tr></table><dl>y</dl>"));
  const auto containers = CellsOf<VeskHtmlContainerCell>(after.root.get());
  EXPECT_EQ(Dump(containers.back()), "'y'");
  EXPECT_EQ(containers.back()->GetAlignHor(), kAlignLeft);
}

TEST(Tables, NestedTables) {
  // The inner table is 30 + 40 and three spacings wide, both as its
  // narrowest and as its unwrapped width: so is the outer first column.
  Laid laid("<table cellpadding='0'><tr><td><table cellpadding='0'><tr><td>" + Box(30, 10) +
                "</td><td>" + Box(40, 10) + "</td></tr></table></td><td>" + Box(20, 10) +
                "</td></tr></table>",
            1000);
  const VeskHtmlTableCell* outer = laid.table;
  EXPECT_EQ(outer->GetColumn(0).pixelWidth, 76);
  EXPECT_EQ(outer->GetColumn(1).leftPos, 80);
  EXPECT_EQ(outer->GetWidth(), 102);
  ASSERT_EQ(laid.boxes.size(), 3u);
  EXPECT_EQ(Offset(laid.boxes[0], outer), "4,4");
  EXPECT_EQ(Offset(laid.boxes[1], outer), "36,4");
  // The row is as high as the inner table (14); the box stands at its
  // bottom.
  EXPECT_EQ(Offset(laid.boxes[2], outer), "80,6");
}

// A table without a width inside a nowrap cell stands on one line, as the
// cell's content unbroken, however narrow the page: beside its neighbour,
// with borders or without, in one column or two.
TEST(Tables, AnAutoTableInANowrapCellStandsUnbroken) {
  const std::string words = "alpha beta gamma delta";
  const std::string inner = "<table><tr><td>" + words + "</td></tr></table>";
  const std::string cases[] = {
      "<table border='1'><tr><td nowrap=''>" + inner + "</td><td>x</td></tr></table>",
      "<table><tr><td nowrap=''>" + inner + "</td><td>x</td></tr></table>",
      "<table><tr><td nowrap=''><table><tr><td>alpha beta</td><td>gamma delta</td></tr>"
      "</table></td><td>x</td></tr></table>",
  };
  for (const std::string& body : cases) {
    for (int width : {800, 100}) {
      Laid laid(body, width);
      const std::vector<VeskHtmlWordCell*> cells =
          CellsOf<VeskHtmlWordCell>(laid.page.root.get());
      ASSERT_FALSE(cells.empty()) << body;
      const VeskHtmlWordCell* first = cells.front();
      const VeskHtmlWordCell* x = cells.back();
      ASSERT_EQ(x->GetText(), "x");
      int64_t end = 0;
      for (const VeskHtmlWordCell* cell : cells) {
        if (cell == x) continue;
        EXPECT_EQ(cell->GetAbsPos().y, first->GetAbsPos().y) << body << " in " << width;
        end = std::max<int64_t>(end, int64_t(cell->GetAbsPos().x) + cell->GetWidth());
      }
      EXPECT_GE(x->GetAbsPos().x, end) << body << " in " << width;
    }
  }
}

TEST(Tables, InlineTablesStandInTheLine) {
  Laid laid("<p margin='0'>" + Box(30, 10) +
                "<table inline='true' cellpadding='0' margin_left='7'>"
                "<tr><td>" +
                Box(20, 10) + "</td></tr></table>" + Box(5, 10) + "</p>",
            800);
  const VeskHtmlTableCell* table = laid.table;
  ASSERT_EQ(laid.boxes.size(), 3u);
  const VeskHtmlContainerCell* paragraph = laid.boxes[0]->GetParent();
  EXPECT_EQ(table->GetParent(), paragraph);
  EXPECT_EQ(laid.boxes[2]->GetParent(), paragraph);
  // The margin went to the paragraph; the table follows the first box and
  // the last box the table, on one line.
  EXPECT_EQ(paragraph->GetIndentLeft(), 7);
  EXPECT_EQ(table->GetPosX(), 7 + 30);
  EXPECT_EQ(laid.boxes[2]->GetPosX(), 7 + 30 + 24);
}

TEST(Tables, WhiteSpaceBetweenCellsMakesNoCell) {
  const ParsedPage parsed =
      ParsePage(Page("<table>\n <tr>\n  <td>a</td>\n  <td>b</td>\n </tr>\n</table> after"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(DumpBody(parsed), "{{{{{'a'}}} {{{'b'}}}}} 'after'");
}

TEST(Tables, CellsAndItemsOutsideTheirTableOrList) {
  const ParsedPage parsed = ParsePage(Page("<tr><td>a</td></tr><li>b</li>c"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(DumpBody(parsed), "'a' 'b' 'c'");
}

#define EXPECT_PIXEL(image, x, y, colour) \
  EXPECT_EQ(PixelText(image, x, y), ColourText(colour)) << "pixel " << (x) << "," << (y)

TEST(Tables, BordersReadBack) {
  // A 28 x 18 table at (0, 0): its cell is 24 x 14 at (2, 2), the box
  // inside at (4, 4).  On a black page the white sides show.
  Laid laid("<table border='1' cellpadding='2'><tr><td>" + Box(20, 10) + "</td></tr></table>",
            100, "bgcolor='black'");
  const VeskHtmlTableCell* table = laid.table;
  ASSERT_EQ(Offset(table, laid.page.root.get()), "0,0");
  ASSERT_EQ(table->GetWidth(), 28);
  ASSERT_EQ(table->GetHeight(), 18);
  Canvas canvas(60, 30, *wxBLACK);
  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info;
  info.style = &style;
  laid.page.root->Draw(canvas.dc(), 0, 0, 0, 29, info);
  const wxImage image = canvas.Snapshot();
  const wxColour light(197, 194, 197), dark(98, 97, 98), lighter(130, 129, 130);
  EXPECT_PIXEL(image, 14, 0, light);     // table top
  EXPECT_PIXEL(image, 0, 9, light);      // table left
  EXPECT_PIXEL(image, 27, 9, *wxWHITE);  // table right
  EXPECT_PIXEL(image, 14, 17, *wxWHITE);
  EXPECT_PIXEL(image, 14, 2, dark);  // cell top
  EXPECT_PIXEL(image, 2, 9, dark);
  EXPECT_PIXEL(image, 25, 9, lighter);  // cell right
  EXPECT_PIXEL(image, 14, 15, lighter);
  EXPECT_PIXEL(image, 1, 9, *wxBLACK);  // between the two
  EXPECT_PIXEL(image, 40, 9, *wxBLACK);

  Laid none("<table border='0'><tr><td>x</td></tr></table><table border='thick'><tr><td>x"
            "</td></tr></table>",
            100);
  for (const VeskHtmlTableCell* table_cell : CellsOf<VeskHtmlTableCell>(none.page.root.get()))
    EXPECT_FALSE(table_cell->HasBorder());
}

// Where a column's paddings or margins stand, on its cell or on a block
// inside it, they keep what the column holds off the rule at its right
// edge however narrow the table: the column is never narrower than its
// content and its indents, and the next column begins after the rule.
// Read back from the pixels: the boxes draw black, the rule red, the next
// column blue.
TEST(Tables, AColumnsIndentsKeepItsContentOffItsRule) {
  const struct {
    const char* cell;
    const char* open;
    const char* close;
  } cases[] = {
      {" padding_right='20'", "<p>", "</p>"},
      {" margin_right='20'", "<p>", "</p>"},
      {" padding='20'", "<p>", "</p>"},
      {"", "<div margin_right='20'><p>", "</p></div>"},
      {"", "<div margin_right='10'><div margin_right='10'><p>", "</p></div></div>"},
  };
  for (const auto& c : cases) {
    const std::string body =
        std::string("<table width='100%' cellpadding='0' cellspacing='0'><tr>"
                    "<td width='50%' valign='top' border_right='1px solid #ff0000'") +
        c.cell + ">" + c.open + Box(60, 10) + Box(40, 10) + c.close +
        "</td><td width='50%' valign='top' bgcolor='#0000ff'><p>" + Box(30, 10) +
        "</p></td></tr></table>";
    for (int width : {400, 150, 60}) {
      Laid laid(body, width, "padding='0'");
      ASSERT_NE(laid.table, nullptr) << body;
      Canvas canvas(500, 100);
      DrawCell(*laid.page.root, canvas.dc(), 0, 0, 0, 99);
      const wxImage image = canvas.Snapshot();
      int rule = -1, last_before = -1, first_after = image.GetWidth();
      for (int x = 0; x < image.GetWidth() && rule < 0; ++x) {
        for (int y = 0; y < image.GetHeight() && rule < 0; ++y)
          rule = image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 ? x : -1;
      }
      EXPECT_GE(rule, 0) << c.cell << c.open << " in " << width << ": the rule is drawn over";
      if (rule < 0) continue;
      for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
          if (image.GetRed(x, y) != 0 || image.GetGreen(x, y) != 0) continue;
          if (image.GetBlue(x, y) != 0) {
            first_after = std::min(first_after, x);
          } else if (x < rule) {
            last_before = std::max(last_before, x);
          }
        }
      }
      // The rule's own pixel stands in the indent's last one.
      EXPECT_GE(rule - 1 - last_before, 19) << c.cell << c.open << " in " << width;
      EXPECT_LT(rule, first_after) << c.cell << c.open << " in " << width;
    }
  }
}

// ---------------------------------------------------------------------------
// Lists

// The words and bullets of a tree in document order, joined by "|".
std::string Leaves(const VeskHtmlCell* root) {
  std::string text;
  for (const VeskHtmlCell* cell : CellsOf<VeskHtmlCell>(root)) {
    std::string leaf;
    if (dynamic_cast<const VeskHtmlListmarkCell*>(cell))
      leaf = "*";
    else if (dynamic_cast<const VeskHtmlWordCell*>(cell) && !cell->IsSpace())
      leaf = std::string(cell->GetText().utf8_str());
    if (leaf.empty()) continue;
    text += (text.empty() ? "" : "|") + leaf;
  }
  return text;
}

TEST(Lists, Numbering) {
  const struct {
    const char* body;
    const char* leaves;
  } cases[] = {
      {"<ol><li>a</li><li>b</li><li>c</li></ol>", "1. |a|2. |b|3. |c"},
      {"<ol start='5'><li>a</li><li>b</li></ol>", "5. |a|6. |b"},
      // The outer list goes on after a nested one, ordered or not.
      {"<ol><li>a<ol start='7'><li>b</li></ol></li><li>c<ul><li>d</li></ul></li><li>e</li></ol>",
       "1. |a|7. |b|2. |c|*|d|3. |e"},
      {"<ol start='-2'><li>a</li><li>b</li></ol>", "-2. |a|-1. |b"},
      {"<ol start='2147483647'><li>a</li><li>b</li></ol>", "1000000000. |a|1000000001. |b"},
      {"<ol start='-2147483648'><li>a</li></ol>", "-1000000000. |a"},
      // A start that does not read keeps the counter: bullets at the top.
      {"<ol start='x'><li>a</li></ol>", "*|a"},
      {"<ul><li>a</li></ul><ol><li>b</li></ol>", "*|a|1. |b"},
  };
  for (const auto& c : cases) {
    const ParsedPage parsed = ParsePage(Page(c.body));
    ASSERT_TRUE(parsed.ok) << c.body << ": " << parsed.error;
    EXPECT_EQ(Leaves(parsed.root.get()), c.leaves) << c.body;
  }
}

TEST(Lists, RowsStandOnTheirFirstBaselines) {
  // A 40-high box: the bullet comes down to its baseline.  A 5-high box:
  // the content comes down to the bullet's baseline, which is the bullet's
  // height (its top stands one descent below its line's baseline).
  Laid laid("<ul><li>" + Box(10, 40) + "</li><li>" + Box(10, 5) + "</li></ul>", 800);
  const auto lists = CellsOf<VeskHtmlListCell>(laid.page.root.get());
  const auto bullets = CellsOf<VeskHtmlListmarkCell>(laid.page.root.get());
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(bullets.size(), 2u);
  const VeskHtmlListCell* list = lists.front();
  const int bullet = bullets[0]->GetHeight();
  ASSERT_GT(bullet, 5);
  ASSERT_LT(bullet, 40);
  EXPECT_EQ(bullets[0]->GetWidth(), bullet);
  EXPECT_EQ(bullets[0]->GetDescent(), bullet / 3);
  const VeskHtmlCell* first_mark = bullets[0]->GetParent();
  const VeskHtmlCell* second_mark = bullets[1]->GetParent();
  EXPECT_EQ(first_mark->GetPosY(), 40 - bullet);
  EXPECT_EQ(Offset(laid.boxes[0], list),
            std::to_string(list->GetIndentLeft() + list->GetMaxBulletWidth()) + ",0");
  const int second_row = 40 - bullet + first_mark->GetHeight();
  EXPECT_EQ(second_mark->GetPosY(), second_row);
  EXPECT_EQ(laid.boxes[1]->GetAbsPos().y - list->GetAbsPos().y, second_row + bullet - 5);

  // Never narrower than the bullets, the indent and the narrowest content.
  VeskHtmlListCell* narrow = lists.front();
  narrow->Layout(1);
  EXPECT_EQ(narrow->GetWidth(), narrow->GetIndentLeft() + narrow->GetMaxBulletWidth() + 10);
}

TEST(Lists, DefinitionLists) {
  VeskMeasuringDC dc;
  VeskHtmlParsingStructure structure;
  structure.SetDC(&dc);
  const VeskQDHTMLHandler handler(&structure, 100);
  // (Text before the list: the page's first block loses its top space.)
  const ParsedPage parsed = ParsePage(Page("x<dl><dt>term</dt><dd>meaning</dd></dl>"));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const auto boxes = CellsOf<VeskHtmlContainerCell>(parsed.root.get());
  ASSERT_GE(boxes.size(), 3u);
  const VeskHtmlContainerCell* dl = boxes[boxes.size() - 3];
  const VeskHtmlContainerCell* dt = boxes[boxes.size() - 2];
  const VeskHtmlContainerCell* dd = boxes[boxes.size() - 1];
  EXPECT_EQ(Dump(dl), "{'term'} {'meaning'}");
  EXPECT_EQ(dl->GetIndentTop(), handler.GetCharHeight());
  EXPECT_EQ(dt->GetAlignHor(), kAlignLeft);
  EXPECT_EQ(dd->GetIndentLeft(), 3 * handler.GetCharWidth());
}

}  // namespace
