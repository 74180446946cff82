// Painting of VeskHtmlWindow (window.h): the page background (colour and
// a picture drawn once or tiled) and the cells of the visible band, drawn
// into an off-screen buffer and copied to the screen in one step.
#include "veskhtml/window/window.h"

#include <wx/dcbuffer.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

void VeskHtmlWindow::SetPageBackgroundColour(const wxColour& colour) {
  m_pageBackgroundColour = colour;
  if (colour.IsOk()) SetBackgroundColour(colour);
}

void VeskHtmlWindow::SetPageBackgroundImage(const wxBitmap& bitmap, int repeat) {
  m_pageBackgroundBitmap = bitmap;
  m_backgroundRepeat = repeat;
}

// Every paint covers the whole client area.
void VeskHtmlWindow::OnEraseBackground(wxEraseEvent&) {}

// Off screen, then copied in one step: the display system double-buffers
// windows itself where it can (GTK 3 does), else a buffer of the client
// area's size does it.
void VeskHtmlWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DrawPage(dc);
}

void VeskHtmlWindow::DrawPage(wxDC& dc) {
  if (m_drawingLock > 0 || !m_rootCell) return;
  const VeskPagePoint offset = ViewOffset();
  const wxSize size = GetSize();
  const int top = VeskClampToInt(offset.y);
  dc.SetDeviceOrigin(VeskClampToInt(-offset.x), VeskClampToInt(-offset.y));
  PaintBackground(dc);
  dc.SetMapMode(wxMM_TEXT);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

  VeskDefaultHtmlRenderingStyle style;
  VeskHtmlPaintInfo info(this);
  info.selection = m_selection.get();
  info.style = &style;
  info.pageBgColour = m_pageBackgroundColour;
  m_rootCell->Draw(dc, 0, 0, top, VeskClampToInt(int64_t(top) + size.y - 1), info);
}

// Positions are page coordinates: the tiles cover the top of the page, as
// far as the client area reaches, and scroll with it.
void VeskHtmlWindow::PaintBackground(wxDC& dc) {
  wxColour colour = GetBackgroundColour();
  const bool has_bitmap = m_pageBackgroundBitmap.IsOk();
  if (has_bitmap && !m_pageBackgroundBitmap.GetMask() && !colour.IsOk()) colour = *wxWHITE;
  dc.SetBackground(wxBrush(colour, wxBRUSHSTYLE_SOLID));
  dc.Clear();
  if (!has_bitmap) return;

  int client_width = 0, client_height = 0;
  GetClientSize(&client_width, &client_height);
  const int tile_width = m_pageBackgroundBitmap.GetWidth();
  const int tile_height = m_pageBackgroundBitmap.GetHeight();
  if (tile_width <= 0 || tile_height <= 0) return;
  const bool across = m_backgroundRepeat != kRepeatNone && m_backgroundRepeat != kRepeatY;
  const bool down = m_backgroundRepeat != kRepeatNone && m_backgroundRepeat != kRepeatX;
  for (int y = 0; y == 0 || (down && y < client_height); y += tile_height) {
    for (int x = 0; x == 0 || (across && x < client_width); x += tile_width)
      dc.DrawBitmap(m_pageBackgroundBitmap, x, y, true);
  }
}
