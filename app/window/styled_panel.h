/*
 * MyStyledPanel: a panel that paints its own background, a picture tiled
 * along its top edge over a solid colour.
 *
 * The main window's toolbar (styled_toolbar.h) is one.  The background is
 * rendered once into a cache bitmap, again on every size event (client
 * width x the picture's height) and on every paint whose client size
 * differs from the picture's size, and painted double-buffered.  Without a
 * valid picture only the colour shows, and the panel's preferred height is
 * 0; otherwise it prefers the picture's height and no particular width.
 * It takes no keyboard focus: it shows none, and no key does anything in
 * it, so Tab passes it by.
 */
#ifndef STYLED_PANEL_H
#define STYLED_PANEL_H

#include <memory>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>

class MyStyledPanel : public wxPanel {
public:
  MyStyledPanel(const wxBitmap& background, const wxColour& colour, wxWindow* parent,
                wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                long style = 0);
  ~MyStyledPanel() override;

  virtual void OnPaint(wxPaintEvent& event);
  virtual void OnSize(wxSizeEvent& event);
  /* Renders the cache: the colour, and the picture tiled along the top. */
  virtual void RenderBackground(int width, int height);

  const wxBitmap* GetBackgroundCache() const { return m_cache.get(); }
  int GetBackgroundHeight() const { return m_backgroundHeight; }

protected:
  wxSize DoGetBestSize() const override;

  /* The paint step of OnPaint: renders the cache when it is missing or
   * the client size differs from the picture's, then draws it; false when
   * there is nothing to draw. */
  bool DrawBackground(wxDC& dc);

private:
  wxBitmap m_background;
  bool m_backgroundValid;
  int m_backgroundWidth;
  int m_backgroundHeight;
  wxColour m_backgroundColour;
  std::unique_ptr<wxBitmap> m_cache;

  wxDECLARE_EVENT_TABLE();
};

#endif
