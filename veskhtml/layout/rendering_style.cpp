// Rendering styles and the switch between selected and normal colours
// (rendering_style.h).
#include "veskhtml/layout/rendering_style.h"

#include <algorithm>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/settings.h>

#include "kept_layouts.h"

// Supplies the default selection colours from the system highlight settings, brackets each paint
// with the kept-layouts begin and end calls through VeskHtmlPaintInfo's lifetime, switches a
// device context between selected and normal text colours, and clips boxes to the part of the
// device context that can be drawn on.
VeskHtmlRenderingStyle::~VeskHtmlRenderingStyle() {}

wxColour VeskDefaultHtmlRenderingStyle::GetSelectedTextColour(const wxColour&) {
  return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
}

wxColour VeskDefaultHtmlRenderingStyle::GetSelectedTextBgColour(const wxColour&) {
  return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
}

// Paired with the destructor's VeskKeptLayoutsPaintEnds, so one paint info should span one whole
// paint.
VeskHtmlPaintInfo::VeskHtmlPaintInfo(const void* view)
    : selection(nullptr), style(nullptr), selectionState(kSelNone), underline(false) {
  VeskKeptLayoutsPaintBegins(view);
}

VeskHtmlPaintInfo::~VeskHtmlPaintInfo() { VeskKeptLayoutsPaintEnds(); }

void VeskHtmlPaintInfo::ViewGoes(const void* view) { VeskKeptLayoutsViewGoes(view); }

// info.style must be set when selected is true; each colour is applied only if IsOk, so an invalid
// one leaves the context's current colour.
void ApplySelectionColours(wxDC& dc, VeskHtmlPaintInfo& info, bool selected) {
  if (selected) {
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    wxColour text = info.style->GetSelectedTextColour(info.fgColour);
    if (text.IsOk()) dc.SetTextForeground(text);
    wxColour back = info.style->GetSelectedTextBgColour(info.bgColour);
    if (back.IsOk()) {
      dc.SetTextBackground(back);
      dc.SetBackground(wxBrush(back, wxBRUSHSTYLE_SOLID));
    }
    return;
  }
  // A background equal to the page's is drawn transparent, so text needs no filled box over the
  // page.
  bool own_background = info.bgColour.IsOk() && info.bgColour != info.pageBgColour;
  dc.SetBackgroundMode(own_background ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
  if (info.fgColour.IsOk()) dc.SetTextForeground(info.fgColour);
  if (info.bgColour.IsOk()) {
    dc.SetTextBackground(info.bgColour);
    dc.SetBackground(wxBrush(info.bgColour, wxBRUSHSTYLE_SOLID));
  }
}

wxRect VeskDrawableArea(const wxDC& dc) {
  const wxSize size = dc.GetSize();
  const wxPoint corner(dc.DeviceToLogicalX(0), dc.DeviceToLogicalY(0));
  const wxPoint far(dc.DeviceToLogicalX(size.x), dc.DeviceToLogicalY(size.y));
  return wxRect(corner, wxSize(std::max(0, far.x - corner.x), std::max(0, far.y - corner.y)));
}

// Kept in 64 bits until clipped to the area plus a 2-unit margin, then narrowed to int: with area
// x 0..100, left -500 and width 1000, x0 is -2 and x1 is 102, giving width 104; no overlap gives
// an empty rect.
wxRect VeskVisiblePart(const wxDC& dc, int64_t left, int64_t top, int64_t width,
                       int64_t height) {
  const int64_t kMargin = 2;
  const wxRect area = VeskDrawableArea(dc);
  const int64_t x0 = std::max(left, int64_t(area.GetLeft()) - kMargin);
  const int64_t y0 = std::max(top, int64_t(area.GetTop()) - kMargin);
  const int64_t x1 =
      std::min(left + width, int64_t(area.GetLeft()) + area.GetWidth() + kMargin);
  const int64_t y1 =
      std::min(top + height, int64_t(area.GetTop()) + area.GetHeight() + kMargin);
  if (x1 <= x0 || y1 <= y0) return wxRect();
  return wxRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}
