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
// previous cell and covers colspan x rowspan slots.  Spans are clamped to
// 1..kMaxSpan and the grid to kMaxSlots slots: a cell that would grow it
// further throws VeskQDException "Table too large".  Sums run in 64 bits.
//
// Layout measures every column once (its narrowest and its unwrapped
// width), gives pixel columns their width, percent columns their share and
// auto columns the rest in proportion to their unwrapped widths, then lays
// the rows out twice: once to find each row's height, once to stretch
// every cell over its rows, its content at the top, middle or bottom.
#ifndef VESKHTML_TABLE_H
#define VESKHTML_TABLE_H

#include <cstdint>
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
  static constexpr int64_t kMaxSlots = 1000000;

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

  int GetNumCols() const { return m_numCols; }
  int GetNumRows() const { return m_numRows; }
  int GetSpacing() const { return m_spacing; }
  int GetPadding() const { return m_padding; }
  int GetBorder() const { return m_border; }
  const VeskHtmlTableColumnInfo& GetColumn(int column) const { return m_colInfo[column]; }
  const VeskHtmlTableCellInfo& GetSlot(int row, int column) const {
    return m_cellInfo[row][column];
  }

private:
  void GrowColumns(int count);
  void GrowRows(int count);
  // Throws when a grid of rows x columns would pass kMaxSlots.
  void CheckGridSize(int64_t rows, int64_t columns) const;
  void MeasureColumns();
  // The width a cell spanning these columns gets.
  int64_t SpannedWidth(int column, int colspan) const;

  bool m_measured;  // the columns' widths are known
  bool m_hasCellBorders;
  int m_border;
  int m_numCols;
  int m_numRows;
  std::vector<VeskHtmlTableColumnInfo> m_colInfo;
  std::vector<std::vector<VeskHtmlTableCellInfo>> m_cellInfo;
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
