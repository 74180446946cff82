// The layouts of the texts a word's runs hand over in one paint
// (paint_layouts.h).
#include "paint_layouts.h"

#include <wx/dc.h>

VeskPaintLayouts::VeskPaintLayouts(wxDC& dc) : m_cairo(VeskCairoOf(dc)) {
  const wxFont& font = dc.GetFont();
  if (!font.IsOk() || font.GetUnderlined() || font.GetStrikethrough() ||
      !font.GetNativeFontInfo())
    m_cairo = nullptr;
}

bool VeskPaintLayouts::Draw(wxDC& dc, const wxString& text, int x, int y) {
  if (!m_cairo || text.empty() || dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID) return false;
  VeskShowLayout(m_cairo, dc, LaidOut(dc, text), x, y);
  return true;
}

PangoLayout* VeskPaintLayouts::LaidOut(wxDC& dc, const wxString& text) {
  ++m_draws;
  auto found = m_laid_out.find(text);
  if (found == m_laid_out.end()) {
    if (m_laid_out.size() >= kKept) LetTheLeastRecentGo();
    found = m_laid_out.emplace(text, Laid{VeskNewLayout(dc, text), 0}).first;
  }
  found->second.drawn = m_draws;
  return found->second.layout.get();
}

// A word of more different texts than are kept lays some out again; the
// one drawn longest ago goes, so that texts that come again within kKept
// different ones (those of a word that repeats a few pieces) stay.
void VeskPaintLayouts::LetTheLeastRecentGo() {
  auto oldest = m_laid_out.begin();
  for (auto it = m_laid_out.begin(); it != m_laid_out.end(); ++it)
    if (it->second.drawn < oldest->second.drawn) oldest = it;
  m_laid_out.erase(oldest);
}
