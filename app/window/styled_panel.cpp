/*
 * The panel with a painted background (styled_panel.h).
 */
#include "styled_panel.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

// clang-format off
wxBEGIN_EVENT_TABLE(MyStyledPanel, wxPanel)
  EVT_PAINT(MyStyledPanel::OnPaint)
  EVT_SIZE(MyStyledPanel::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    MyStyledPanel::MyStyledPanel(const wxBitmap& background, const wxColour& colour,
                                 wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 long style)
    : m_background(background),
      m_backgroundValid(background.IsOk()),
      m_backgroundWidth(background.IsOk() ? background.GetWidth() : 0),
      m_backgroundHeight(background.IsOk() ? background.GetHeight() : 0),
      m_backgroundColour(colour) {
  // Tells the toolkit that the paint handler draws the whole background, as wxAutoBufferedPaintDC
  // expects; this is set before Create, which the panel calls itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, wxDefaultSize, style, "panel");
  m_container.DisableSelfFocus();
  const int width = GetClientSize().GetWidth();
  // Before layout the client width can be 0; the cache is then made by the first size event or
  // paint.
  if (width > 0) RenderBackground(width, m_backgroundHeight);
}

MyStyledPanel::~MyStyledPanel() = default;

// A width of -1 leaves the width to the sizer.
wxSize MyStyledPanel::DoGetBestSize() const { return wxSize(-1, m_backgroundHeight); }

void MyStyledPanel::RenderBackground(int width, int height) {
  m_cache.reset();
  if (width <= 0 || height <= 0) return; /* no bitmap has no pixels */
  m_cache.reset(new wxBitmap(width, height));
  wxMemoryDC dc(*m_cache);
  dc.SetBackground(wxBrush(m_backgroundColour));
  dc.Clear();
  // Without this check a picture width of 0 would never advance x, and the loop would not end.
  if (m_backgroundWidth <= 0) return;
  // Tiles from the left: a 250-pixel cache with a 100-pixel picture draws it at x = 0, 100 and
  // 200, and the last copy is clipped at 250.
  for (int x = 0; x < width; x += m_backgroundWidth) dc.DrawBitmap(m_background, x, 0, false);
}

void MyStyledPanel::OnSize(wxSizeEvent& event) {
  // Skipped so that the base handling of the size event still runs.
  event.Skip();
  const int width = GetClientSize().GetWidth();
  // The cache is made at the picture's height; a paint whose client size differs from the
  // picture's renders it again at the client size.
  if (width > 0) RenderBackground(width, m_backgroundHeight);
}

bool MyStyledPanel::DrawBackground(wxDC& dc) {
  const wxSize client = GetClientSize();
  // A missing cache is rendered at the full client size; it stays missing when either dimension is
  // 0.
  if (!m_cache) RenderBackground(client.GetWidth(), client.GetHeight());
  if (!m_cache) return false;
  if (client != wxSize(m_backgroundWidth, m_backgroundHeight)) {
    RenderBackground(client.GetWidth(), client.GetHeight());
    if (!m_cache) return false;
  }
  // The useMask flag follows whether the picture was valid.
  dc.DrawBitmap(*m_cache, 0, 0, m_backgroundValid);
  return true;
}

void MyStyledPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DrawBackground(dc);
}
