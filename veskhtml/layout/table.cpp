// Tables (table.h): the cells the handler places, column measuring and
// the two-pass layout.  Every sum runs in 64 bits and is clamped back into
// 32 where it is stored.
#include "veskhtml/layout/table.h"

#include <algorithm>
#include <limits>

#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/values.h"

namespace {

const VeskHtmlTableCellInfo kFreeSlot = {nullptr, 1, 1, 0, kAlignTop, kSlotFree, false};
const VeskHtmlTableCellInfo kCoveredSlot = {nullptr, 1, 1, 0, kAlignTop, kSlotCovered, false};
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

bool IsPixel(const VeskHtmlTableColumnInfo& c) { return c.units == kUnitsPixels; }
bool IsPercent(const VeskHtmlTableColumnInfo& c) { return !IsPixel(c) && c.width != 0; }
bool IsAuto(const VeskHtmlTableColumnInfo& c) { return !IsPixel(c) && c.width == 0; }

void SetOutsetBorder(VeskHtmlContainerCell* cell, int width, const wxColour& colour) {
  const int sides[4] = {0, 3, 2, 1};  // top, left, bottom, right
  for (int side : sides) cell->SetBorder(side, kBorderOutset, width, colour, wxNullColour);
}

}  // namespace

VeskHtmlTableCell::VeskHtmlTableCell(VeskHtmlContainerCell* parent, const VeskHtmlTag& tag,
                                     double pixel_scale)
    : VeskHtmlContainerCell(parent),
      m_measured(false),
      m_naturalWidth(-1),
      m_hasCellBorders(false),
      m_border(0),
      m_numCols(0),
      m_numRows(0),
      m_nextCover(0),
      m_rowCoveredTo(0),
      m_endX(0),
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

void VeskHtmlTableCell::GrowColumns(int count) {
  if (count <= m_numCols) return;
  if (count > kMaxColumns) throw VeskQDException("Table too large");
  m_numCols = count;
}

void VeskHtmlTableCell::GrowRows(int count) {
  if (count <= m_numRows) return;
  if (count > kMaxRows) throw VeskQDException("Table too large");
  m_numRows = count;
}

void VeskHtmlTableCell::AddRow(const VeskHtmlTag& row_tag) {
  m_actCol = -1;
  m_rowBgColour = m_tableBgColour;
  if (row_tag.HasParam("BGCOLOR")) row_tag.GetParamAsColour("BGCOLOR", &m_rowBgColour);
  m_rowVAlign = row_tag.HasParam("VALIGN") ? row_tag.GetParam("VALIGN") : m_tableVAlign;
}

// The spans that ended above the new row go; those the last row began join
// the others, in the order of their first columns.
void VeskHtmlTableCell::StartRow() {
  GrowRows(m_actRow + 2);
  ++m_actRow;
  const int row = m_actRow;
  m_covers.erase(std::remove_if(m_covers.begin(), m_covers.end(),
                                [row](const Cover& cover) { return cover.endRow <= row; }),
                 m_covers.end());
  if (!m_newCovers.empty()) {
    m_covers.insert(m_covers.end(), m_newCovers.begin(), m_newCovers.end());
    m_newCovers.clear();
    std::stable_sort(m_covers.begin(), m_covers.end(),
                     [](const Cover& a, const Cover& b) { return a.first < b.first; });
  }
  m_nextCover = 0;
  m_rowCoveredTo = 0;
}

// The cells of a row come left to right, so the candidate only grows: a
// cover passed once never matters again in this row.
int VeskHtmlTableCell::FreeColumnAfter(int column) {
  int candidate = std::max(column + 1, m_rowCoveredTo);
  while (m_nextCover < m_covers.size() && m_covers[m_nextCover].first <= candidate) {
    candidate = std::max(candidate, m_covers[m_nextCover].end);
    ++m_nextCover;
  }
  return candidate;
}

void VeskHtmlTableCell::AddCell(VeskHtmlContainerCell* cell, const VeskHtmlTag& cell_tag) {
  if (m_actCol == -1) StartRow();
  const int column = FreeColumnAfter(m_actCol);
  m_actCol = column;
  GrowColumns(column + 1);

  VeskHtmlTableCellInfo slot = {cell, 1, 1, 0, kAlignTop, kSlotCell, false};
  int32_t width = 0;
  bool percent = false;
  if (cell_tag.HasParam("WIDTH") && cell_tag.GetParamAsLength("WIDTH", &width, &percent)) {
    VeskHtmlTableColumnInfo& request = m_requests.emplace(column, kNewColumn).first->second;
    if (percent) {
      request.width = VeskClampLength(int64_t(width));
      request.units = kUnitsPercent;
      cell->SetWidthFloat(100, kUnitsPercent);
    } else {
      request.width = VeskClampLength(width * m_pixelScale);
      request.units = kUnitsPixels;
      cell->SetWidthFloat(request.width, kUnitsPixels);
    }
  }
  int32_t span = 1;
  if (cell_tag.HasParam("COLSPAN") && cell_tag.GetParamAsInt("COLSPAN", &span))
    slot.colspan = std::min(std::max(span, 1), kMaxSpan);
  span = 1;
  if (cell_tag.HasParam("ROWSPAN") && cell_tag.GetParamAsInt("ROWSPAN", &span))
    slot.rowspan = std::min(std::max(span, 1), kMaxSpan);
  GrowRows(m_actRow + slot.rowspan);
  GrowColumns(column + slot.colspan);
  m_rowCoveredTo = std::max(m_rowCoveredTo, column + slot.colspan);
  if (slot.rowspan > 1)
    m_newCovers.push_back({column, column + slot.colspan, m_actRow + slot.rowspan});

  wxColour background = m_rowBgColour;
  if (cell_tag.HasParam("BGCOLOR")) cell_tag.GetParamAsColour("BGCOLOR", &background);
  if (background.IsOk()) cell->SetBackgroundColour(background);
  if (m_hasCellBorders) SetOutsetBorder(cell, m_border, wxColour(98, 97, 98));
  slot.valign =
      VerticalAlign(cell_tag.HasParam("VALIGN") ? cell_tag.GetParam("VALIGN") : m_rowVAlign);
  slot.nowrap = cell_tag.HasParam("NOWRAP");
  cell->SetIndents(m_padding, m_padding, m_padding, m_padding);
  m_cells.push_back({m_actRow, column, slot});
  m_measured = false;  // a cell after a layout is measured at the next
}

VeskHtmlTableCellInfo VeskHtmlTableCell::GetSlot(int row, int column) const {
  bool covered = false;
  for (const PlacedCell& placed : m_cells) {
    if (placed.row == row && placed.column == column) return placed.info;
    covered =
        covered || (row >= placed.row && row - placed.row < placed.info.rowspan &&
                    column >= placed.column && column - placed.column < placed.info.colspan);
  }
  return covered ? kCoveredSlot : kFreeSlot;
}

VeskHtmlTableColumnInfo VeskHtmlTableCell::GetColumn(int column) const {
  if (m_runs.empty()) {
    auto found = m_requests.find(column);
    return found == m_requests.end() ? kNewColumn : found->second;
  }
  return m_runs[RunOf(column)].info;
}

// ---------------------------------------------------------------------------
// Columns

// Every cell starts a run of one column (which carries the cell's WIDTH)
// and ends one; the columns between are alike.
void VeskHtmlTableCell::BuildRuns() {
  std::vector<int> bounds = {0, m_numCols};
  bounds.reserve(3 * m_cells.size() + 2);
  for (const PlacedCell& placed : m_cells) {
    bounds.push_back(placed.column);
    bounds.push_back(placed.column + 1);
    bounds.push_back(placed.column + placed.info.colspan);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  m_runs.clear();
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    ColumnRun run = {bounds[k], bounds[k + 1] - bounds[k], kNewColumn, 0, 0};
    auto request = m_requests.find(run.first);
    if (request != m_requests.end()) {
      run.info.width = request->second.width;
      run.info.units = request->second.units;
    }
    m_runs.push_back(run);
  }
}

size_t VeskHtmlTableCell::RunOf(int column) const {
  auto after = std::upper_bound(m_runs.begin(), m_runs.end(), column,
                                [](int c, const ColumnRun& run) { return c < run.first; });
  return size_t(after - m_runs.begin()) - 1;
}

// Each column's narrowest and unwrapped width, from the cells that start in
// it; a spanning cell shares its widths out over its columns.  Once per
// table.
void VeskHtmlTableCell::MeasureColumns() {
  if (m_numCols == 0 || m_measured) return;
  m_measured = true;
  m_naturalWidth = -1;
  BuildRuns();
  const int narrow = VeskClampToInt(2 * int64_t(m_padding) + 1);
  for (const PlacedCell& placed : m_cells) {
    const VeskHtmlTableCellInfo& slot = placed.info;
    slot.cell->Layout(narrow);
    const int64_t most = slot.cell->GetUnwrappedWidth();
    const int64_t least = slot.nowrap ? slot.cell->GetNaturalWidth() : slot.cell->GetWidth();
    const int least_each = ShareOfSpan(least, slot.colspan);
    const int most_each = ShareOfSpan(most, slot.colspan);
    const int end = placed.column + slot.colspan;
    for (size_t k = RunOf(placed.column); k < m_runs.size() && m_runs[k].first < end; ++k) {
      VeskHtmlTableColumnInfo& info = m_runs[k].info;
      info.minWidth = std::max(info.minWidth, least_each);
      info.maxWidth = std::max(info.maxWidth, most_each);
    }
  }
  int64_t unwrapped = 0;
  int64_t percent_total = 0;
  for (const ColumnRun& run : m_runs) {
    const VeskHtmlTableColumnInfo& info = run.info;
    if (info.units == kUnitsPixels)
      unwrapped += run.count * int64_t(std::max(info.width, info.minWidth));
    else if (info.width != 0)
      percent_total += run.count * int64_t(info.width);
    else
      unwrapped += run.count * int64_t(info.maxWidth);
  }
  const int64_t content =
      percent_total >= 100 ? kFullUnwrappedWidth : unwrapped * 100 / (100 - percent_total);
  m_unwrappedWidth = VeskClampToInt(content + (int64_t(m_numCols) + 1) * m_spacing);
}

int VeskHtmlTableCell::ShareOfSpan(int64_t width, int colspan) const {
  return VeskClampToInt((width - int64_t(colspan - 1) * m_spacing) / colspan);
}

// As the unwrapped width is summed, from the cells' natural widths, with
// the percent columns counted as auto columns and nothing scaled up for
// their share.  The cells stand as the measuring laid them out, or as the
// last layout did.
int VeskHtmlTableCell::GetNaturalWidth() const {
  if (!m_measured) return GetUnwrappedWidth();
  if (m_naturalWidth >= 0) return m_naturalWidth;
  std::vector<int> widest(m_runs.size(), -1);
  for (const PlacedCell& placed : m_cells) {
    const int each = ShareOfSpan(placed.info.cell->GetNaturalWidth(), placed.info.colspan);
    const int end = placed.column + placed.info.colspan;
    for (size_t k = RunOf(placed.column); k < m_runs.size() && m_runs[k].first < end; ++k)
      widest[k] = std::max(widest[k], each);
  }
  int64_t natural = 0;
  for (size_t k = 0; k < m_runs.size(); ++k) {
    const VeskHtmlTableColumnInfo& info = m_runs[k].info;
    const int64_t width = IsPixel(info) ? std::max(info.width, info.minWidth) : widest[k];
    natural += m_runs[k].count * width;
  }
  const int64_t all_spacing = (int64_t(m_numCols) + 1) * m_spacing;
  natural += all_spacing;
  // A table without a width takes at most what it is offered less its
  // spacing (PlaceColumns): offered only its content, it would break it.
  if (m_widthValue == 0) natural += all_spacing;
  m_naturalWidth = VeskClampToInt(natural);
  return m_naturalWidth;
}

int64_t VeskHtmlTableCell::ColumnStart(int column) const {
  if (column >= m_numCols) return m_endX;
  return m_runs[RunOf(column)].x;
}

int64_t VeskHtmlTableCell::SpannedWidth(int column, int colspan) const {
  return ColumnStart(column + colspan) - ColumnStart(column) - m_spacing;
}

// ---------------------------------------------------------------------------
// Layout

// The columns are walked one by one, as their widths depend on the columns
// before them, but only each run's sum is kept.
void VeskHtmlTableCell::PlaceColumns(int64_t available, int64_t* table_width) {
  int64_t width = *table_width;
  const int64_t all_spacing = (int64_t(m_numCols) + 1) * m_spacing;
  int64_t free = width - all_spacing;

  // Pixel columns first; the others are percent columns (with a width) or
  // auto columns (without).
  int64_t auto_max = 0, auto_min = 0, auto_count = 0, percent_sum = 0, percent_min = 0;
  for (ColumnRun& run : m_runs) {
    VeskHtmlTableColumnInfo& info = run.info;
    run.total = 0;
    if (IsPixel(info)) {
      info.pixelWidth = std::max(info.width, info.minWidth);
      run.total = run.count * int64_t(info.pixelWidth);
      free -= run.total;
    } else if (IsPercent(info)) {
      percent_sum += run.count * int64_t(info.width);
      percent_min += run.count * int64_t(info.minWidth);
    } else {
      auto_max += run.count * int64_t(info.maxWidth);
      auto_min += run.count * int64_t(info.minWidth);
      auto_count += run.count;
    }
  }

  // Without a width the table is as wide as its content wants, within W.
  if (m_widthValue == 0) {
    const int64_t natural = (width - free) + auto_max;
    int64_t wanted = percent_sum >= 100 ? available : natural * 100 / (100 - percent_sum);
    wanted = std::min(wanted, available - all_spacing);
    free += wanted - width;
    width = wanted;
  }

  int64_t rest = free;
  int64_t later_percent_min = percent_min;
  for (ColumnRun& run : m_runs) {
    VeskHtmlTableColumnInfo& info = run.info;
    if (!IsPercent(info)) continue;
    for (int k = 0; k < run.count; ++k) {
      later_percent_min -= info.minWidth;
      int64_t pixels = free * std::min<int64_t>(info.width, 100) / 100;
      pixels = std::min(pixels, rest - later_percent_min - auto_min);
      pixels = std::max<int64_t>(pixels, info.minWidth);
      const int column_width = VeskClampToInt(pixels);
      if (k == 0) info.pixelWidth = column_width;
      run.total += column_width;
      rest -= column_width;
    }
  }

  // Auto columns share the rest in proportion to their unwrapped widths; a
  // column raised to its minimum takes the excess from the later ones.
  int64_t extra = std::max<int64_t>(0, rest);
  int64_t later_auto_min = auto_min;
  for (ColumnRun& run : m_runs) {
    VeskHtmlTableColumnInfo& info = run.info;
    if (!IsAuto(info)) continue;
    for (int k = 0; k < run.count; ++k) {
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
      const int column_width = VeskClampToInt(pixels);
      if (k == 0) info.pixelWidth = column_width;
      run.total += column_width;
      if (auto_max != 0) {
        if (column_width > share + 0.5f)
          auto_max += Truncate(column_width - (share + 0.5f)) - info.maxWidth;
        else
          auto_max -= info.maxWidth;
      }
      extra -= column_width;
    }
  }

  int64_t x = m_spacing;
  for (ColumnRun& run : m_runs) {
    run.x = x;
    run.info.leftPos = VeskClampToInt(x);
    x += run.total + run.count * int64_t(m_spacing);
  }
  if (!m_runs.empty() && x < width) {
    // The last column takes what is left.
    ColumnRun& last = m_runs.back();
    last.total += width - x;
    if (last.count == 1) last.info.pixelWidth = VeskClampToInt(last.total);
    x = width;
  }
  m_endX = x;
  *table_width = width;
}

// Row tops: a first pass finds how far down each row reaches, a second
// stretches every cell over its rows.
void VeskHtmlTableCell::LayoutRows() {
  std::vector<int64_t> tops(size_t(m_numRows) + 1, -1);
  tops[0] = m_spacing;
  size_t next = 0;
  for (int row = 0; row < m_numRows; ++row) {
    if (row > 0 && tops[row] == -1) tops[row] = tops[row - 1];
    for (; next < m_cells.size() && m_cells[next].row == row; ++next) {
      const PlacedCell& placed = m_cells[next];
      const VeskHtmlTableCellInfo& slot = placed.info;
      slot.cell->SetMinHeight(slot.minHeight, slot.valign);
      slot.cell->Layout(VeskClampToInt(SpannedWidth(placed.column, slot.colspan)));
      int64_t& end = tops[row + slot.rowspan];
      end = std::max(end,
                     tops[row] + slot.cell->GetHeight() + int64_t(slot.rowspan) * m_spacing);
    }
  }
  if (m_numRows > 0 && tops[m_numRows] == -1) tops[m_numRows] = tops[m_numRows - 1];
  for (const PlacedCell& placed : m_cells) {
    const VeskHtmlTableCellInfo& slot = placed.info;
    const int row = placed.row;
    slot.cell->SetMinHeight(VeskClampToInt(tops[row + slot.rowspan] - tops[row] - m_spacing),
                            slot.valign);
    slot.cell->Layout(VeskClampToInt(SpannedWidth(placed.column, slot.colspan)));
    slot.cell->SetPosition(VeskClampToInt(ColumnStart(placed.column)),
                           VeskClampToInt(tops[row]));
  }
  m_height = VeskClampToInt(tops[m_numRows]);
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
  PlaceColumns(w, &width);
  LayoutRows();
  if (m_numCols > 0) width = std::max(width, m_endX);
  m_width = VeskClampToInt(width);
}
