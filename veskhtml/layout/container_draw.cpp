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
  if (m_hasBorder) DrawBorders(dc, left, top, band_top, band_bottom);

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
  const wxRect part = VeskVisiblePart(dc, left, visible_top, m_width,
                                      int64_t(visible_bottom) - visible_top + 1);
  if (part.IsEmpty()) return;
  dc.SetBrush(wxBrush(FillColour(m_hasBackground, m_backgroundColour)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(part);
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

namespace {

// Fills what a pen of width `width` (0 draws as 1) covers along the line
// from (x0, y0) to (x1, y1), both ends included: the line's pixels
// widened across it, half before and half after, and lengthened by as much
// at each end, clipped to `visible`.  A filled rectangle costs no more for
// a border 100 000 pixels wide than for one of 1 pixel, where a pen that
// wide makes the drawing system stroke all of it.
void FillStroke(wxDC& dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width,
                const wxRect& visible) {
  const int64_t pen = std::max(1, width);
  const int64_t before = pen / 2, after = pen - 1 - pen / 2;
  const int64_t left = std::max<int64_t>(std::min(x0, x1) - before, visible.GetLeft());
  const int64_t top = std::max<int64_t>(std::min(y0, y1) - before, visible.GetTop());
  const int64_t right = std::min<int64_t>(std::max(x0, x1) + after, visible.GetRight());
  const int64_t bottom = std::min<int64_t>(std::max(y0, y1) + after, visible.GetBottom());
  if (right < left || bottom < top) return;
  dc.DrawRectangle(int(left), int(top), int(right - left + 1), int(bottom - top + 1));
}

}  // namespace

// Each side is the line a pen of its width would draw (top from the left
// edge to one past the right edge, the others as the box's edges),
// filled, and only where the band and the target's surface show it.
void VeskHtmlContainerCell::DrawBorders(wxDC& dc, int left, int top, int band_top,
                                        int band_bottom) {
  const wxRect surface = VeskDrawableArea(dc);
  const int64_t visible_top = std::max(band_top, surface.GetTop());
  const int64_t visible_bottom = std::min<int64_t>(band_bottom, surface.GetBottom());
  if (visible_bottom < visible_top || surface.GetWidth() <= 0) return;
  const wxRect visible(surface.GetLeft(), int(visible_top), surface.GetWidth(),
                       int(visible_bottom - visible_top + 1));
  const int64_t x = left, y = top;
  const int64_t right = x + m_width - 1, bottom = y + m_height - 1, far_right = x + m_width;
  // First colour for solid borders and for the top and left of an outset
  // one; the bottom and right of an outset border take the second colour.
  auto colour = [this](int side) {
    return m_borderStyle[side] == kBorderOutset && (side == 1 || side == 2)
               ? m_borderColour2[side]
               : m_borderColour[side];
  };
  const int64_t lines[4][4] = {{x, y, far_right, y},
                               {right, y, right, bottom},
                               {x, bottom, far_right, bottom},
                               {x, y, x, bottom}};
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int side = 0; side < 4; ++side) {
    if (m_borderStyle[side] != kBorderSolid && m_borderStyle[side] != kBorderOutset) continue;
    dc.SetBrush(wxBrush(colour(side), wxBRUSHSTYLE_SOLID));
    const int64_t* line = lines[side];
    FillStroke(dc, line[0], line[1], line[2], line[3], m_borderWidth[side], visible);
  }
}
