// Drawing of a container (container.h): background colour, background
// picture and borders, then the children that meet the visible band, with
// the paint state's selection bookkeeping around each child.
#include "veskhtml/layout/container.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

namespace {

// The paint state before a child is drawn, and after it.
void EnterChild(const VeskHtmlCell* child, VeskHtmlPaintInfo& info) {
  if (info.selection &&
      (child == info.selection->GetFromCell() || child == info.selection->GetToCell()))
    info.selectionState = kSelBoundary;
}

void LeaveChild(const VeskHtmlCell* child, VeskHtmlPaintInfo& info) {
  if (!info.selection) return;
  if (child == info.selection->GetToCell())
    info.selectionState = kSelNone;
  else if (child == info.selection->GetFromCell())
    info.selectionState = kSelInside;
}

wxColour FillColour(bool has_background, const wxColour& colour) {
  return has_background ? colour : *wxWHITE;
}

}  // namespace

// The last row of the box that the band shows (the sum is taken in 64 bits:
// a page's height may reach the integer limit).
int VeskHtmlContainerCell::VisibleBottom(int top, int band_bottom) const {
  return static_cast<int>(std::min<int64_t>(int64_t(top) + m_height - 1, band_bottom));
}

void VeskHtmlContainerCell::Draw(wxDC& dc, int x, int y, int band_top, int band_bottom,
                                 VeskHtmlPaintInfo& info) {
  const int left = VeskClampToInt(int64_t(x) + m_x);
  const int top = VeskClampToInt(int64_t(y) + m_y);
  if (m_hasBackground || m_backgroundImage.IsOk())
    DrawBackground(dc, left, top, band_top, band_bottom);
  if (m_backgroundImage.IsOk()) DrawBackgroundImage(dc, left, top, band_top, band_bottom);
  if (m_hasBorder) DrawBorders(dc, left, top);

  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    const int64_t cell_top = int64_t(top) + cell->GetPosY();
    if (cell_top <= band_bottom && cell_top + cell->GetHeight() > band_top) {
      EnterChild(cell, info);
      cell->Draw(dc, left, top, band_top, band_bottom, info);
      LeaveChild(cell, info);
    } else {
      if (top > band_bottom) break;
      cell->DrawInvisible(dc, left, top, info);
    }
  }
}

void VeskHtmlContainerCell::DrawInvisible(wxDC& dc, int x, int y, VeskHtmlPaintInfo& info) {
  for (VeskHtmlCell* cell = m_firstChild; cell; cell = cell->GetNext()) {
    EnterChild(cell, info);
    cell->DrawInvisible(dc, VeskClampToInt(int64_t(x) + m_x), VeskClampToInt(int64_t(y) + m_y),
                        info);
    LeaveChild(cell, info);
  }
}

void VeskHtmlContainerCell::DrawBackground(wxDC& dc, int left, int top, int band_top,
                                           int band_bottom) {
  const int visible_top = std::max(top, band_top);
  const int visible_bottom = VisibleBottom(top, band_bottom);
  if (visible_bottom < visible_top || m_width <= 0) return;
  dc.SetBrush(wxBrush(FillColour(m_hasBackground, m_backgroundColour)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(left, visible_top, m_width,
                   VeskClampToInt(int64_t(visible_bottom) - visible_top + 1));
}

// The picture is drawn into a bitmap of the area it covers, filled with the
// background colour first, which is then copied to the target.  A tiled
// picture covers the container's whole visible band; its tiles start at the
// container's own top left corner, so the pattern does not move as the band
// scrolls.  Only the part of the area that the target's surface shows is
// made, so the bitmap is never larger than the window, however wide or high
// the container.
void VeskHtmlContainerCell::DrawBackgroundImage(wxDC& dc, int left, int top, int band_top,
                                                int band_bottom) {
  const int tile_width = m_backgroundImage.GetLogicalWidth();
  const int tile_height = m_backgroundImage.GetLogicalHeight();
  if (tile_width <= 0 || tile_height <= 0 || m_width <= 0 || m_height <= 0) return;
  // The area's edges; right and bottom lie just outside it.
  int64_t area_left = left, area_top = top, area_right, area_bottom;
  if (m_backgroundRepeat == kRepeatNone) {
    area_right = area_left + std::min(tile_width, m_width);
    area_bottom = area_top + std::min(tile_height, m_height);
  } else {
    area_top = std::max(top, band_top);
    area_right = area_left + m_width;
    area_bottom = int64_t(VisibleBottom(top, band_bottom)) + 1;
  }
  const wxRect surface = VeskDrawableArea(dc);
  area_left = std::max<int64_t>(area_left, surface.GetLeft());
  area_top = std::max<int64_t>(area_top, surface.GetTop());
  area_right = std::min<int64_t>(area_right, int64_t(surface.GetLeft()) + surface.GetWidth());
  area_bottom =
      std::min<int64_t>(area_bottom, int64_t(surface.GetTop()) + surface.GetHeight());
  if (area_right <= area_left || area_bottom <= area_top) return;

  const int area_width = static_cast<int>(area_right - area_left);
  const int area_height = static_cast<int>(area_bottom - area_top);
  wxBitmap area(area_width, area_height);
  wxMemoryDC area_dc(area);
  area_dc.SetBackground(wxBrush(FillColour(m_hasBackground, m_backgroundColour)));
  area_dc.Clear();
  area_dc.SetMapMode(wxMM_TEXT);
  area_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The container's corner in area pixels, and the tiles that meet the area.
  const int64_t phase_x = left - area_left;
  const int64_t phase_y = top - area_top;
  const bool repeat_x = m_backgroundRepeat == kRepeatX || m_backgroundRepeat == kRepeatBoth;
  const bool repeat_y = m_backgroundRepeat == kRepeatY || m_backgroundRepeat == kRepeatBoth;
  int64_t first_column = 0, last_column = 0, first_row = 0, last_row = 0;
  if (repeat_x) {
    first_column = -phase_x / tile_width;
    last_column =
        std::min<int64_t>((m_width - 1) / tile_width, (area_width - 1 - phase_x) / tile_width);
  }
  if (repeat_y) {
    first_row = -phase_y / tile_height;
    last_row = std::min<int64_t>((m_height - 1) / tile_height,
                                 (area_height - 1 - phase_y) / tile_height);
  }
  for (int64_t row = first_row; row <= last_row; ++row) {
    for (int64_t column = first_column; column <= last_column; ++column)
      area_dc.DrawBitmap(m_backgroundImage, static_cast<int>(phase_x + column * tile_width),
                         static_cast<int>(phase_y + row * tile_height), true);
  }
  area_dc.SelectObject(wxNullBitmap);
  dc.DrawBitmap(area, static_cast<int>(area_left), static_cast<int>(area_top), false);
}

void VeskHtmlContainerCell::DrawBorders(wxDC& dc, int left, int top) {
  const int right = VeskClampToInt(int64_t(left) + m_width - 1);
  const int bottom = VeskClampToInt(int64_t(top) + m_height - 1);
  const int far_right = VeskClampToInt(int64_t(left) + m_width);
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
    dc.DrawLine(left, top, far_right, top);
  }
  if (drawn(1)) {
    dc.SetPen(pen(1));
    dc.DrawLine(right, top, right, bottom);
  }
  if (drawn(2)) {
    dc.SetPen(pen(2));
    dc.DrawLine(left, bottom, far_right, bottom);
  }
  if (drawn(3)) {
    dc.SetPen(pen(3));
    dc.DrawLine(left, top, left, bottom);
  }
}
