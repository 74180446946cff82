// What the X server's screen shows of a window, read back for tests that
// compare with what the user sees (native controls and all).  Needs a
// display (gui.cmake) and the program linked with cairo.
#ifndef TESTS_SUPPORT_SCREEN_PIXELS_H
#define TESTS_SUPPORT_SCREEN_PIXELS_H

#include <cairo.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

// What the screen shows of a rectangle of the window's client area.  The
// screen's cairo surface lives as long as the process and cairo keeps what
// it read of it before, so it is told that others have drawn there since:
// else a read gives what an earlier read found, in this test or another.
inline wxImage ScreenPixels(wxWindow* window, const wxRect& client) {
  wxBitmap bitmap(client.GetSize(), 24);
  wxMemoryDC memory(bitmap);
  wxScreenDC screen;
  cairo_t* cairo = static_cast<cairo_t*>(screen.GetGraphicsContext()->GetNativeContext());
  cairo_surface_mark_dirty(cairo_get_target(cairo));
  const wxPoint corner = window->ClientToScreen(client.GetPosition());
  memory.Blit(0, 0, client.width, client.height, &screen, corner.x, corner.y);
  memory.SelectObject(wxNullBitmap);
  return bitmap.ConvertToImage();
}

#endif
