// Tables (table.h): the grid the handler fills, column measuring and the
// two-pass layout.  Every sum runs in 64 bits and is clamped back into 32
// where it is stored.
#include "veskhtml/layout/table.h"

#include <algorithm>
#include <limits>

#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/values.h"

namespace {

const VeskHtmlTableCellInfo kFreeSlot = {nullptr, 1, 1, 0, kAlignTop, kSlotFree, false};
const VeskHtmlTableColumnInfo kNewColumn = {0, kUnitsPercent, -1, -1, 0, 0};

// The widest unwrapped width of a table that asks for 100 percent or more
// in percent columns.
const int64_t kFullUnwrappedWidth = 0xFFFFFF;

int32_t ReadInt(const VeskHtmlTag& tag, const char* name, int32_t absent) {
  int32_t value = absent;
  if (tag.HasParam(name)) tag.GetParamAsInt(name, &value);
  return value;
}

// A vertical alignment text: TOP, BOTTOM and CENTER; anything else bottom.
int VerticalAlign(const wxString& text) {
  if (text == "TOP") return kAlignTop;
  if (text == "CENTER") return kAlignCenter;
  return kAlignBottom;
}

// Truncates toward zero into 64 bits without leaving their range.
int64_t Truncate(double value) {
  const double limit = 9.0e18;
  if (!(value > -limit)) return -int64_t(9000000000000000000);
  if (value > limit) return int64_t(9000000000000000000);
  return static_cast<int64_t>(value);
}

void SetOutsetBorder(VeskHtmlContainerCell* cell, int width, const wxColour& colour) {
  const int sides[4] = {0, 3, 2, 1};  // top, left, bottom, right
  for (int side : sides) cell->SetBorder(side, kBorderOutset, width, colour, wxNullColour);
}

}  // namespace

VeskHtmlTableCell::VeskHtmlTableCell(VeskHtmlContainerCell* parent, const VeskHtmlTag& tag,
                                     double pixel_scale)
    : VeskHtmlContainerCell(parent),
      m_measured(false),
      m_hasCellBorders(false),
      m_border(0),
      m_numCols(0),
      m_numRows(0),
      m_spacing(2),
      m_padding(3),
      m_actCol(-1),
      m_actRow(-1),
      m_pixelScale(pixel_scale) {
  int32_t border = 0;
  if (tag.HasParam("BORDER") && tag.GetParamAsInt("BORDER", &border)) {
    // A pen cannot be narrower than nothing.
    m_border = std::max(0, VeskClampLength(int64_t(border)));
    m_hasCellBorders = m_border != 0;
  }
  if (tag.HasParam("BGCOLOR")) {
    tag.GetParamAsColour("BGCOLOR", &m_tableBgColour);
    if (m_tableBgColour.IsOk()) SetBackgroundColour(m_tableBgColour);
  }
  if (tag.HasParam("VALIGN")) m_tableVAlign = tag.GetParam("VALIGN");
  m_spacing = VeskClampLength(ReadInt(tag, "CELLSPACING", 2) * m_pixelScale);
  m_padding = VeskClampLength(ReadInt(tag, "CELLPADDING", 3) * m_pixelScale);
  if (m_hasCellBorders) SetOutsetBorder(this, m_border, wxColour(197, 194, 197));
}

VeskHtmlTableCell::~VeskHtmlTableCell() {}

void VeskHtmlTableCell::ClearOuterSpacing(bool, bool) {}

// ---------------------------------------------------------------------------
// The grid

void VeskHtmlTableCell::CheckGridSize(int64_t rows, int64_t columns) const {
  if (rows * columns > kMaxSlots) throw VeskQDException("Table too large");
}

void VeskHtmlTableCell::GrowColumns(int count) {
  if (count <= m_numCols) return;
  CheckGridSize(m_numRows, count);
  for (std::vector<VeskHtmlTableCellInfo>& row : m_cellInfo) row.resize(count, kFreeSlot);
  m_colInfo.resize(count, kNewColumn);
  m_numCols = count;
}

void VeskHtmlTableCell::GrowRows(int count) {
  if (count <= m_numRows) return;
  CheckGridSize(count, m_numCols);
  m_cellInfo.resize(count, std::vector<VeskHtmlTableCellInfo>(m_numCols, kFreeSlot));
  m_numRows = count;
}

void VeskHtmlTableCell::AddRow(const VeskHtmlTag& row_tag) {
  m_actCol = -1;
  m_rowBgColour = m_tableBgColour;
  if (row_tag.HasParam("BGCOLOR")) row_tag.GetParamAsColour("BGCOLOR", &m_rowBgColour);
  m_rowVAlign = row_tag.HasParam("VALIGN") ? row_tag.GetParam("VALIGN") : m_tableVAlign;
}

void VeskHtmlTableCell::AddCell(VeskHtmlContainerCell* cell, const VeskHtmlTag& cell_tag) {
  if (m_actCol == -1) {
    GrowRows(m_actRow + 2);
    ++m_actRow;
  }
  int column = m_actCol + 1;
  while (column < m_numCols && m_cellInfo[m_actRow][column].state != kSlotFree) ++column;
  m_actCol = column;
  GrowColumns(column + 1);

  VeskHtmlTableCellInfo slot = {cell, 1, 1, 0, kAlignTop, kSlotCell, false};
  VeskHtmlTableColumnInfo& info = m_colInfo[column];
  int32_t width = 0;
  bool percent = false;
  if (cell_tag.HasParam("WIDTH") && cell_tag.GetParamAsLength("WIDTH", &width, &percent)) {
    if (percent) {
      info.width = VeskClampLength(int64_t(width));
      info.units = kUnitsPercent;
      cell->SetWidthFloat(100, kUnitsPercent);
    } else {
      info.width = VeskClampLength(width * m_pixelScale);
      info.units = kUnitsPixels;
      cell->SetWidthFloat(info.width, kUnitsPixels);
    }
  }
  int32_t span = 1;
  if (cell_tag.HasParam("COLSPAN") && cell_tag.GetParamAsInt("COLSPAN", &span))
    slot.colspan = std::min(std::max(span, 1), kMaxSpan);
  span = 1;
  if (cell_tag.HasParam("ROWSPAN") && cell_tag.GetParamAsInt("ROWSPAN", &span))
    slot.rowspan = std::min(std::max(span, 1), kMaxSpan);
  if (slot.colspan > 1 || slot.rowspan > 1) {
    CheckGridSize(std::max(m_numRows, m_actRow + slot.rowspan),
                  std::max(m_numCols, column + slot.colspan));
    GrowRows(m_actRow + slot.rowspan);
    GrowColumns(column + slot.colspan);
    for (int row = m_actRow; row < m_actRow + slot.rowspan; ++row) {
      for (int k = column; k < column + slot.colspan; ++k)
        m_cellInfo[row][k].state = kSlotCovered;
    }
  }

  wxColour background = m_rowBgColour;
  if (cell_tag.HasParam("BGCOLOR")) cell_tag.GetParamAsColour("BGCOLOR", &background);
  if (background.IsOk()) cell->SetBackgroundColour(background);
  if (m_hasCellBorders) SetOutsetBorder(cell, m_border, wxColour(98, 97, 98));
  slot.valign =
      VerticalAlign(cell_tag.HasParam("VALIGN") ? cell_tag.GetParam("VALIGN") : m_rowVAlign);
  slot.nowrap = cell_tag.HasParam("NOWRAP");
  cell->SetIndents(m_padding, m_padding, m_padding, m_padding);
  m_cellInfo[m_actRow][column] = slot;
}

// ---------------------------------------------------------------------------
// Layout

// Each column's narrowest and unwrapped width, from the cells that start in
// it; a spanning cell shares its widths out over its columns.  Once per
// table.
void VeskHtmlTableCell::MeasureColumns() {
  if (m_numCols == 0 || m_measured) return;
  m_measured = true;
  const int narrow = VeskClampToInt(2 * int64_t(m_padding) + 1);
  int64_t unwrapped = 0;
  int64_t percent_total = 0;
  for (int column = 0; column < m_numCols; ++column) {
    for (int row = 0; row < m_numRows; ++row) {
      const VeskHtmlTableCellInfo& slot = m_cellInfo[row][column];
      if (slot.state != kSlotCell) continue;
      slot.cell->Layout(narrow);
      const int64_t most = slot.cell->GetUnwrappedWidth();
      const int64_t least = slot.nowrap ? most : slot.cell->GetWidth();
      const int64_t gaps = int64_t(slot.colspan - 1) * m_spacing;
      const int least_each = VeskClampToInt((least - gaps) / slot.colspan);
      const int most_each = VeskClampToInt((most - gaps) / slot.colspan);
      const int end = std::min(column + slot.colspan, m_numCols);
      for (int k = column; k < end; ++k) {
        m_colInfo[k].minWidth = std::max(m_colInfo[k].minWidth, least_each);
        m_colInfo[k].maxWidth = std::max(m_colInfo[k].maxWidth, most_each);
      }
    }
    const VeskHtmlTableColumnInfo& info = m_colInfo[column];
    if (info.units == kUnitsPixels)
      unwrapped += std::max(info.width, info.minWidth);
    else if (info.width != 0)
      percent_total += info.width;
    else
      unwrapped += info.maxWidth;
  }
  const int64_t content =
      percent_total >= 100 ? kFullUnwrappedWidth : unwrapped * 100 / (100 - percent_total);
  m_unwrappedWidth = VeskClampToInt(content + (int64_t(m_numCols) + 1) * m_spacing);
}

int64_t VeskHtmlTableCell::SpannedWidth(int column, int colspan) const {
  int64_t width = int64_t(colspan - 1) * m_spacing;
  const int end = std::min(column + colspan, m_numCols);
  for (int k = column; k < end; ++k) width += m_colInfo[k].pixelWidth;
  return width;
}

void VeskHtmlTableCell::Layout(int available) {
  MeasureColumns();
  SetPosition(0, 0);
  m_visible = true;
  m_lastLayoutWidth = available;

  const int64_t w = available;
  int64_t width;
  if (m_widthUnits == kUnitsPercent) {
    const int64_t value = std::min(std::max(m_widthValue, -100), 100);
    width = value < 0 ? w * (value + 100) / 100 : w * value / 100;
  } else {
    width = m_widthValue >= 0 ? int64_t(m_widthValue) : w + m_widthValue;
  }
  const int64_t all_spacing = (int64_t(m_numCols) + 1) * m_spacing;
  int64_t free = width - all_spacing;

  // Pixel columns first; the others are percent columns (with a width) or
  // auto columns (without).
  auto is_pixel = [](const VeskHtmlTableColumnInfo& c) { return c.units == kUnitsPixels; };
  auto is_percent = [&](const VeskHtmlTableColumnInfo& c) {
    return !is_pixel(c) && c.width != 0;
  };
  auto is_auto = [&](const VeskHtmlTableColumnInfo& c) {
    return !is_pixel(c) && c.width == 0;
  };
  int64_t auto_max = 0, auto_min = 0, auto_count = 0, percent_sum = 0, percent_min = 0;
  for (VeskHtmlTableColumnInfo& info : m_colInfo) {
    if (is_pixel(info)) {
      info.pixelWidth = std::max(info.width, info.minWidth);
      free -= info.pixelWidth;
    } else if (is_percent(info)) {
      percent_sum += info.width;
      percent_min += info.minWidth;
    } else {
      auto_max += info.maxWidth;
      auto_min += info.minWidth;
      ++auto_count;
    }
  }

  // Without a width the table is as wide as its content wants, within W.
  if (m_widthValue == 0) {
    const int64_t natural = (width - free) + auto_max;
    int64_t wanted = percent_sum >= 100 ? w : natural * 100 / (100 - percent_sum);
    wanted = std::min(wanted, w - all_spacing);
    free += wanted - width;
    width = wanted;
  }

  int64_t rest = free;
  int64_t later_percent_min = percent_min;
  for (VeskHtmlTableColumnInfo& info : m_colInfo) {
    if (!is_percent(info)) continue;
    later_percent_min -= info.minWidth;
    int64_t pixels = free * std::min<int64_t>(info.width, 100) / 100;
    pixels = std::min(pixels, rest - later_percent_min - auto_min);
    pixels = std::max<int64_t>(pixels, info.minWidth);
    info.pixelWidth = VeskClampToInt(pixels);
    rest -= info.pixelWidth;
  }

  // Auto columns share the rest in proportion to their unwrapped widths; a
  // column raised to its minimum takes the excess from the later ones.
  int64_t extra = std::max<int64_t>(0, rest);
  int64_t later_auto_min = auto_min;
  for (VeskHtmlTableColumnInfo& info : m_colInfo) {
    if (!is_auto(info)) continue;
    later_auto_min -= info.minWidth;
    float share = 0;
    int64_t pixels;
    if (auto_max != 0) {
      share = float(info.maxWidth) / float(auto_max) * float(extra);
      pixels = Truncate(share + 0.5f);
    } else {
      pixels = extra / auto_count;
    }
    pixels = std::min(pixels, extra - later_auto_min);
    pixels = std::max<int64_t>(pixels, info.minWidth);
    info.pixelWidth = VeskClampToInt(pixels);
    if (auto_max != 0) {
      if (info.pixelWidth > share + 0.5f)
        auto_max += Truncate(info.pixelWidth - (share + 0.5f)) - info.maxWidth;
      else
        auto_max -= info.maxWidth;
    }
    extra -= info.pixelWidth;
  }

  int64_t x = m_spacing;
  for (VeskHtmlTableColumnInfo& info : m_colInfo) {
    info.leftPos = VeskClampToInt(x);
    x += int64_t(info.pixelWidth) + m_spacing;
  }
  if (m_numCols > 0 && x < width) {
    VeskHtmlTableColumnInfo& last = m_colInfo.back();
    last.pixelWidth = VeskClampToInt(last.pixelWidth + (width - x));
  }

  // Row tops: a first pass finds how far down each row reaches, a second
  // stretches every cell over its rows.
  std::vector<int64_t> tops(size_t(m_numRows) + 1, -1);
  tops[0] = m_spacing;
  for (int row = 0; row < m_numRows; ++row) {
    if (row > 0 && tops[row] == -1) tops[row] = tops[row - 1];
    for (int column = 0; column < m_numCols; ++column) {
      const VeskHtmlTableCellInfo& slot = m_cellInfo[row][column];
      if (slot.state != kSlotCell) continue;
      slot.cell->SetMinHeight(slot.minHeight, slot.valign);
      slot.cell->Layout(VeskClampToInt(SpannedWidth(column, slot.colspan)));
      int64_t& end = tops[row + slot.rowspan];
      end = std::max(end,
                     tops[row] + slot.cell->GetHeight() + int64_t(slot.rowspan) * m_spacing);
    }
  }
  if (m_numRows > 0 && tops[m_numRows] == -1) tops[m_numRows] = tops[m_numRows - 1];
  for (int row = 0; row < m_numRows; ++row) {
    for (int column = 0; column < m_numCols; ++column) {
      const VeskHtmlTableCellInfo& slot = m_cellInfo[row][column];
      if (slot.state != kSlotCell) continue;
      slot.cell->SetMinHeight(VeskClampToInt(tops[row + slot.rowspan] - tops[row] - m_spacing),
                              slot.valign);
      slot.cell->Layout(VeskClampToInt(SpannedWidth(column, slot.colspan)));
      slot.cell->SetPosition(m_colInfo[column].leftPos, VeskClampToInt(tops[row]));
    }
  }

  m_height = VeskClampToInt(tops[m_numRows]);
  if (m_numCols > 0) {
    const VeskHtmlTableColumnInfo& last = m_colInfo.back();
    width = std::max(width, int64_t(last.leftPos) + last.pixelWidth + m_spacing);
  }
  m_width = VeskClampToInt(width);
}
