// VeskHtmlTableCell: the container behind a table element.
//
// The HTML handler makes the table at the table's start tag, calls AddRow
// at each row and AddCell at each cell, handing over a new cell container
// (a child of the table) and the cell's tag.  The cell containers are
// ordinary children, so drawing, hit tests and selection pass through them
// as through any container; the table only decides where they stand and
// how large they are.
//
// The grid: a cell starts in the first free slot of its row after the
// previous cell and covers colspan x rowspan slots.  Only the cells are
// kept, never the slots they cover: the free slot is found from the spans
// that reach into the row, and the columns are kept as runs of columns
// alike (no cell starts or ends inside a run), so a table costs memory in
// step with its cells, whatever its spans say.  Spans are clamped to
// 1..kMaxSpan, and a cell that would grow the grid past kMaxRows rows or
// kMaxColumns columns throws VeskQDException "Table too large".  Sums run
// in 64 bits.
//
// Layout measures every column once (its narrowest and its unwrapped
// width), gives pixel columns their width, percent columns their share and
// auto columns the rest in proportion to their unwrapped widths, then lays
// the rows out twice: once to find each row's height, once to stretch
// every cell over its rows, its content at the top, middle or bottom.  It
// walks every column and every row, one at a time, but keeps no more than
// a figure per run of columns.  A nowrap cell is at least as wide as its
// content unbroken (GetNaturalWidth): its unwrapped width would count what
// a table inside asks of the page, which for 100 percent is everything.
#ifndef VESKHTML_TABLE_H
#define VESKHTML_TABLE_H

#include <cstdint>
#include <map>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "veskhtml/layout/container.h"

class VeskHtmlTag;

struct VeskHtmlTableColumnInfo {
  int width;  // requested; 0 for none
  int units;  // eHtmlUnits
  int minWidth;
  int maxWidth;  // -1 until measured, as minWidth
  int leftPos;
  int pixelWidth;
};

enum eTableSlotState { kSlotCovered = 0, kSlotCell = 1, kSlotFree = 2 };

struct VeskHtmlTableCellInfo {
  VeskHtmlContainerCell* cell;  // the cell starting here (a child of the table)
  int colspan;
  int rowspan;
  int minHeight;
  int valign;  // kAlignTop, kAlignCenter or kAlignBottom
  int state;   // eTableSlotState
  bool nowrap;
};

class VeskHtmlTableCell : public VeskHtmlContainerCell {
public:
  static constexpr int kMaxSpan = 1000;
  static constexpr int kMaxRows = 1000000;
  static constexpr int kMaxColumns = 1000000;

  // Appended to the parent at once; reads BORDER, BGCOLOR, VALIGN,
  // CELLSPACING and CELLPADDING.  Pixel values are multiplied by
  // pixel_scale.
  VeskHtmlTableCell(VeskHtmlContainerCell* parent, const VeskHtmlTag& tag, double pixel_scale);
  ~VeskHtmlTableCell() override;

  void AddRow(const VeskHtmlTag& row_tag);
  // The cell container must already be a child of the table.
  void AddCell(VeskHtmlContainerCell* cell, const VeskHtmlTag& cell_tag);

  void Layout(int width) override;
  void ClearOuterSpacing(bool top, bool bottom) override;
  // The columns' content unbroken, spacing included: a percent column
  // counts its cells' natural widths as an auto column does, and no column
  // asks for a share of the page.  A table without a width counts its
  // spacing twice, as its layout takes it off what it is offered.  Known
  // once the table is measured.
  int GetNaturalWidth() const override;

  int GetNumCols() const { return m_numCols; }
  int GetNumRows() const { return m_numRows; }
  int GetSpacing() const { return m_spacing; }
  int GetPadding() const { return m_padding; }
  int GetBorder() const { return m_border; }
  // A column's request and, once laid out, its measure and place; the
  // place and width are those of the last layout for a column in which a
  // cell starts (the first of its run).
  VeskHtmlTableColumnInfo GetColumn(int column) const;
  // What stands in a slot: the cell that starts there, a slot covered by a
  // span, or a free one.
  VeskHtmlTableCellInfo GetSlot(int row, int column) const;

private:
  // A cell and where it starts.
  struct PlacedCell {
    int row;
    int column;
    VeskHtmlTableCellInfo info;
  };
  // The columns [first, end) that a span from an earlier row covers in the
  // rows before endRow.
  struct Cover {
    int first;
    int end;
    int endRow;
  };
  // Columns [first, first + count) alike: same request, same measure.  In
  // the last layout the first began at x and the run's widths summed to
  // total; info holds the first's place and width.
  struct ColumnRun {
    int first;
    int count;
    VeskHtmlTableColumnInfo info;
    int64_t x;
    int64_t total;
  };

  void StartRow();
  // The first column after `column` that no span covers in the current
  // row (the grid's width when every one is covered).
  int FreeColumnAfter(int column);
  void GrowColumns(int count);
  void GrowRows(int count);
  // Splits the columns into runs where cells start and end.
  void BuildRuns();
  void MeasureColumns();
  // What each column of a span gets of a width the span's cell needs.
  int ShareOfSpan(int64_t width, int colspan) const;
  // The run that holds the column.
  size_t RunOf(int column) const;
  // The x where the column starts, relative to the table; the grid's
  // width gives the x past the last column (spacing included).
  int64_t ColumnStart(int column) const;
  // The width a cell spanning these columns gets.
  int64_t SpannedWidth(int column, int colspan) const;
  // Gives every column its width (steps of the percent, pixel and auto
  // columns) and its place; `width` is the table's, and grows with it.
  void PlaceColumns(int64_t available, int64_t* width);
  void LayoutRows();

  bool m_measured;             // the columns' widths are known
  mutable int m_naturalWidth;  // -1 until asked for after the measuring
  bool m_hasCellBorders;
  int m_border;
  int m_numCols;
  int m_numRows;
  std::vector<PlacedCell> m_cells;  // in document order: row by row, left to right
  std::map<int, VeskHtmlTableColumnInfo> m_requests;  // the cells' WIDTH, by column
  std::vector<Cover> m_covers;                        // ordered by first column
  std::vector<Cover> m_newCovers;  // the current row's spans, for the rows below
  size_t m_nextCover;              // covers before it lie left of the current row's cell
  int m_rowCoveredTo;              // the current row's cells cover columns up to here
  std::vector<ColumnRun> m_runs;   // from the measuring on
  int64_t m_endX;                  // past the last column, in the last layout
  int m_spacing;
  int m_padding;
  int m_actCol;
  int m_actRow;
  wxColour m_tableBgColour;
  wxColour m_rowBgColour;
  wxString m_tableVAlign;
  wxString m_rowVAlign;
  double m_pixelScale;
};

#endif
