// Drawing of a container (container.h): background colour, background
// picture and borders, then the children that meet the visible band, with
// the paint state's selection bookkeeping around each child.
#include "veskhtml/container.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include "veskhtml/rendering_style.h"
#include "veskhtml/values.h"

namespace {

// The paint state before a child is drawn, and after it.
void EnterChild(const VeskHtmlCell* child, VeskHtmlPaintInfo& info) {
  if (info.selection && (child == info.selection->GetFromCell() ||
                         child == info.selection->GetToCell()))
    info.selectionState = kSelBoundary;
}

void LeaveChild(const VeskHtmlCell* child, VeskHtmlPaintInfo& info) {
  if (!info.selection)
    return;
  if (child == info.selection->GetToCell())
    info.selectionState = kSelNone;
  else if (child == info.selection->GetFromCell())
    info.selectionState = kSelInside;
}

wxColour FillColour(bool hasBackground, const wxColour& colour) {
  return hasBackground ? colour : *wxWHITE;
}

}  // namespace

// The last row of the box that the band shows (the sum is taken in 64 bits:
// a page's height may reach the integer limit).
int VeskHtmlContainerCell::VisibleBottom(int top, int bandBottom) const {
  return static_cast<int>(std::min<int64_t>(int64_t(top) + m_height - 1, bandBottom));
}

void VeskHtmlContainerCell::Draw(wxDC& dc, int x, int y, int bandTop,
                                 int bandBottom, VeskHtmlPaintInfo& info) {
  const int left = VeskClampToInt(int64_t(x) + m_x);
  const int top = VeskClampToInt(int64_t(y) + m_y);
  if (m_hasBackground || m_backgroundImage.IsOk())
    DrawBackground(dc, left, top, bandTop, bandBottom);
  if (m_backgroundImage.IsOk())
    DrawBackgroundImage(dc, left, top, bandTop, bandBottom);
  if (m_hasBorder)
    DrawBorders(dc, left, top);

  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    const int64_t cellTop = int64_t(top) + cell->GetPosY();
    if (cellTop <= bandBottom && cellTop + cell->GetHeight() > bandTop) {
      EnterChild(cell, info);
      cell->Draw(dc, left, top, bandTop, bandBottom, info);
      LeaveChild(cell, info);
    } else {
      if (top > bandBottom)
        break;
      cell->DrawInvisible(dc, left, top, info);
    }
  }
}

void VeskHtmlContainerCell::DrawInvisible(wxDC& dc, int x, int y,
                                          VeskHtmlPaintInfo& info) {
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    EnterChild(cell, info);
    cell->DrawInvisible(dc, x + m_x, y + m_y, info);
    LeaveChild(cell, info);
  }
}

void VeskHtmlContainerCell::DrawBackground(wxDC& dc, int left, int top,
                                           int bandTop, int bandBottom) {
  const int visibleTop = std::max(top, bandTop);
  const int visibleBottom = VisibleBottom(top, bandBottom);
  if (visibleBottom < visibleTop || m_width <= 0)
    return;
  dc.SetBrush(wxBrush(FillColour(m_hasBackground, m_backgroundColour)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(left, visibleTop, m_width, visibleBottom - visibleTop + 1);
}

// The picture is drawn into a bitmap of the area it covers, filled with the
// background colour first, which is then copied to the target.  A tiled
// picture covers the container's whole visible band; its tiles start at the
// container's own top, so the pattern does not move as the band scrolls.
void VeskHtmlContainerCell::DrawBackgroundImage(wxDC& dc, int left, int top,
                                                int bandTop, int bandBottom) {
  const int tileWidth = m_backgroundImage.GetLogicalWidth();
  const int tileHeight = m_backgroundImage.GetLogicalHeight();
  if (tileWidth <= 0 || tileHeight <= 0 || m_width <= 0 || m_height <= 0)
    return;
  int areaTop = top;
  int areaWidth, areaHeight;
  if (m_backgroundRepeat == kRepeatNone) {
    areaWidth = std::min(tileWidth, m_width);
    areaHeight = std::min(tileHeight, m_height);
  } else {
    areaTop = std::max(top, bandTop);
    areaWidth = m_width;
    areaHeight = VisibleBottom(top, bandBottom) - areaTop + 1;
  }
  if (areaHeight <= 0)
    return;

  wxBitmap area(areaWidth, areaHeight);
  wxMemoryDC areaDC(area);
  areaDC.SetBackground(wxBrush(FillColour(m_hasBackground, m_backgroundColour)));
  areaDC.Clear();
  areaDC.SetMapMode(wxMM_TEXT);
  areaDC.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int phase = top - areaTop;  // the container's top in area rows
  const bool repeatX = m_backgroundRepeat == kRepeatX || m_backgroundRepeat == kRepeatBoth;
  const bool repeatY = m_backgroundRepeat == kRepeatY || m_backgroundRepeat == kRepeatBoth;
  const int columns = repeatX ? (m_width + tileWidth - 1) / tileWidth : 1;
  int firstRow = 0, lastRow = 0;
  if (repeatY) {
    firstRow = std::max(0, -phase / tileHeight);
    lastRow = std::min((m_height - 1) / tileHeight, (areaHeight - 1 - phase) / tileHeight);
  }
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 0; column < columns; ++column)
      areaDC.DrawBitmap(m_backgroundImage, column * tileWidth,
                        phase + row * tileHeight, true);
  }
  areaDC.SelectObject(wxNullBitmap);
  dc.DrawBitmap(area, left, areaTop, false);
}

void VeskHtmlContainerCell::DrawBorders(wxDC& dc, int left, int top) {
  const int right = left + m_width - 1;
  const int bottom = top + m_height - 1;
  // First colour for solid borders and for the top and left of an outset
  // one; the bottom and right of an outset border take the second colour.
  auto pen = [this](int side) {
    const wxColour& colour = m_borderStyle[side] == kBorderOutset && (side == 1 || side == 2)
                                 ? m_borderColour2[side]
                                 : m_borderColour[side];
    return wxPen(colour, m_borderWidth[side], wxPENSTYLE_SOLID);
  };
  auto drawn = [this](int side) {
    return m_borderStyle[side] == kBorderSolid || m_borderStyle[side] == kBorderOutset;
  };
  if (drawn(0)) {
    dc.SetPen(pen(0));
    dc.DrawLine(left, top, left + m_width, top);
  }
  if (drawn(1)) {
    dc.SetPen(pen(1));
    dc.DrawLine(right, top, right, bottom);
  }
  if (drawn(2)) {
    dc.SetPen(pen(2));
    dc.DrawLine(left, bottom, left + m_width, bottom);
  }
  if (drawn(3)) {
    dc.SetPen(pen(3));
    dc.DrawLine(left, top, left, bottom);
  }
}
