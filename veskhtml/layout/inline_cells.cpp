// The small inline cells (inline_cells.h): colour and font changes, rules,
// line and page breaks, anchors.  Words are in word_cell.cpp (and the
// word_*.cpp files it names), pictures in image_cell.cpp.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>

#include <wx/dc.h>

#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlColourCell, VeskHtmlCell);
wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlFontCell, VeskHtmlCell);

// The background brush is made when a background is drawn, not kept: a
// page has colour cells by the thousand.
VeskHtmlColourCell::VeskHtmlColourCell(const wxColour& colour, int flags)
    : m_flags(uint8_t(flags & (kColourForeground | kColourBackground))), m_rgba(0) {
  if (colour.IsOk()) {
    m_flags |= kColourSet;
    m_rgba = VeskPackColour(colour);
  }
}

wxColour VeskHtmlColourCell::GetColour() const {
  return (m_flags & kColourSet) ? VeskUnpackColour(m_rgba) : wxNullColour;
}

void VeskHtmlColourCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo& info) {
  DrawInvisible(dc, x, y, info);
}

void VeskHtmlColourCell::DrawInvisible(wxDC& dc, int, int, VeskHtmlPaintInfo& info) {
  const bool selected = info.selectionState == kSelInside;
  const wxColour colour = GetColour();
  if (m_flags & kColourForeground) {
    if (info.fgColour != colour) info.fgColour = colour;
    dc.SetTextForeground(selected ? info.style->GetSelectedTextColour(colour) : colour);
  }
  if (m_flags & kColourBackground) {
    info.bgColour = colour;
    if (selected) {
      const wxColour back = info.style->GetSelectedTextBgColour(colour);
      if (back.IsOk()) {
        dc.SetTextBackground(back);
        dc.SetBackground(wxBrush(back, wxBRUSHSTYLE_SOLID));
      }
    } else if (colour.IsOk()) {
      dc.SetTextBackground(colour);
      dc.SetBackground(wxBrush(colour, wxBRUSHSTYLE_SOLID));
      dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    }
  }
}

VeskHtmlFontCell::VeskHtmlFontCell(const wxFont& font, bool underlined)
    : m_underlined(underlined), m_font(font) {}

void VeskHtmlFontCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo& info) {
  DrawInvisible(dc, x, y, info);
}

void VeskHtmlFontCell::DrawInvisible(wxDC& dc, int, int, VeskHtmlPaintInfo& info) {
  // Blocks repeat the font around them; selecting a font is not free.
  if (!dc.GetFont().IsSameAs(m_font)) dc.SetFont(m_font);
  info.underline = m_underlined;
}

VeskHtmlLineCell::VeskHtmlLineCell(int height, int requested_width, bool no_shade)
    : m_noShade(no_shade), m_requestedWidth(requested_width) {
  m_height = height;
}

void VeskHtmlLineCell::Layout(int width) {
  m_width = m_requestedWidth < 0 ? width : std::min(width, m_requestedWidth);
  SetPosition(0, 0);
}

// Only the part the target shows: a rule may be as wide as a page can be.
void VeskHtmlLineCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo&) {
  const wxRect part =
      VeskVisiblePart(dc, int64_t(x) + m_x, int64_t(y) + m_y, m_width, m_height);
  if (part.IsEmpty()) return;
  const wxColour grey("GREY");
  dc.SetBrush(wxBrush(grey, m_noShade ? wxBRUSHSTYLE_TRANSPARENT : wxBRUSHSTYLE_SOLID));
  dc.SetPen(wxPen(grey, 1, wxPENSTYLE_SOLID));
  dc.DrawRectangle(part);
}

VeskHtmlLineBreakCell::VeskHtmlLineBreakCell(int size) { m_height = size / 2; }

bool VeskHtmlLineBreakCell::ForcesLineBreak() const { return true; }

VeskHtmlPagebreakCell::VeskHtmlPagebreakCell() : m_used(false) {
  m_width = 1;
  m_height = 10;
  m_splittable = false;
}

void VeskHtmlPagebreakCell::Layout(int) {
  SetPosition(0, 0);
  m_used = false;
}

bool VeskHtmlPagebreakCell::FitPageBreak(int* pagebreak, int limit, int) {
  if (*pagebreak > 0 && *pagebreak < limit - 1 && !m_used) {
    m_used = true;
    *pagebreak = 0;
    return true;
  }
  return false;
}

VeskHtmlAnchorCell::VeskHtmlAnchorCell(const wxString& name) : m_anchorName(name) {}

const VeskHtmlCell* VeskHtmlAnchorCell::Find(int condition, const wxString& name) const {
  if (condition == kFindAnchor && name == m_anchorName) return this;
  return nullptr;
}
