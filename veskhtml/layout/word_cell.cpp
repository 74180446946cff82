// Word and negative-space cells (inline_cells.h): measuring, the adjacency
// rule, selected text and drawing with a selection that starts or ends
// inside the word.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/wxcrt.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlWordCell, VeskHtmlCell);
wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlNegativeSpaceCell, VeskHtmlWordCell);

VeskHtmlWordCell::VeskHtmlWordCell(const wxString& word, wxDC& dc)
    : m_allowBreakBefore(true), m_word(word) {
  wxCoord width = 0, height = 0, descent = 0;
  dc.GetTextExtent(m_word, &width, &height, &descent);
  m_width = width;
  m_height = height;
  m_descent = descent;
  m_splittable = false;
}

VeskHtmlWordCell::VeskHtmlWordCell(const wxString& word, int width, int height, int descent)
    : m_allowBreakBefore(true), m_word(word) {
  m_width = width;
  m_height = height;
  m_descent = descent;
  m_splittable = false;
}

VeskHtmlWordCell::~VeskHtmlWordCell() {}

void VeskHtmlWordCell::SetPreviousWord(const VeskHtmlWordCell* previous) {
  if (!previous || previous->GetParent() != GetParent() || previous->m_word.empty()) return;
  if (wxIsspace(previous->m_word.Last())) return;
  if (m_word.empty() || !wxIsspace(m_word[0])) m_allowBreakBefore = false;
}

wxCursor VeskHtmlWordCell::GetCursorFor(VeskHtmlWindowInterface* window) const {
  return window->GetStockCursor(GetLink() ? kCursorLink : kCursorText);
}

bool VeskHtmlWordCell::CanBreakBefore() const { return m_allowBreakBefore; }

int VeskHtmlWordCell::GetWhiteSpaceMode() const {
  return m_parent ? m_parent->GetWhiteSpaceMode() : 0;
}

wxString VeskHtmlWordCell::GetText() const { return m_word; }

bool VeskHtmlWordCell::IsSpace() const { return m_word == " "; }

wxString VeskHtmlWordCell::GetSelectedText(const VeskHtmlSelection* selection) const {
  if (selection) {
    wxPoint range(-1, -1);
    if (this == selection->GetFromCell())
      range = selection->GetFromCharRange();
    else if (this == selection->GetToCell())
      range = selection->GetToCharRange();
    if (range != wxPoint(-1, -1)) {
      if (range.y <= range.x) return wxString();
      return m_word.Mid(range.x, range.y - range.x);
    }
  }
  return m_word;
}

// ---------------------------------------------------------------------------
// Character ranges

void VeskHtmlWordCell::SelectionCharRange(wxDC& dc, const wxPoint& from, const wxPoint& to,
                                          int* i, int* j) const {
  SelectionCharRange([&dc](const wxString& piece) { return dc.GetTextExtent(piece).x; }, from,
                     to, i, j);
}

void VeskHtmlWordCell::SelectionCharRange(const Measurer& measure, const wxPoint& from,
                                          const wxPoint& to, int* i, int* j) const {
  const wxPoint corner = GetAbsPos();
  const bool has_from = from != wxDefaultPosition;
  const bool has_to = to != wxDefaultPosition;
  wxPoint start = has_from ? from - corner : wxPoint(-1, -1);
  wxPoint end = has_to ? to - corner : wxPoint(m_width, -1);
  if (has_from && has_to && start.x > end.x) std::swap(start, end);
  int64_t x1 = start.y < 0 ? 0 : start.x;
  int64_t x2 = end.y >= m_height ? m_width : end.x;

  const int length = static_cast<int>(m_word.length());
  // Walks from index `at` while x > 0; a character counts when x, less its
  // width, still reaches its middle.
  auto walk = [&](int at, int64_t x, int64_t* counted) {
    while (x > 0 && at < length) {
      const int64_t width = measure(wxString(m_word[at]));
      x -= width;
      if (x >= -(width / 2)) {
        ++at;
        *counted += width;
      }
      if (x <= 0) break;
    }
    return at;
  };
  int64_t counted = 0;
  const int first = walk(0, x1, &counted);
  int64_t ignored = 0;
  const int last = walk(first, x2 - counted, &ignored);
  *i = std::max(0, std::min(first, length));
  *j = std::max(0, std::min(last, length));
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Text drawn straight through the device context's graphics context, where
// it has one: the device context would measure every text once more for
// its bounding box, which the widget never reads, and drawing text is most
// of a paint.  The graphics context holds the context's font and text
// colour; a solid background mode paints the text background as well.
void DrawTextFast(wxDC& dc, const wxString& text, int x, int y) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  if (!context || text.empty()) {
    dc.DrawText(text, x, y);
    return;
  }
  if (dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID)
    context->DrawText(text, x, y, context->CreateBrush(wxBrush(dc.GetTextBackground())));
  else
    context->DrawText(text, x, y);
}

}  // namespace

void VeskHtmlWordCell::Draw(wxDC& dc, int x, int y, int, int, VeskHtmlPaintInfo& info) {
  if (!m_visible) return;
  const int left = VeskClampToInt(int64_t(x) + m_x);
  const int top = VeskClampToInt(int64_t(y) + m_y);
  bool runs_on = false;
  if (info.selectionState == kSelBoundary && info.selection) {
    DrawSelectionBoundary(dc, left, top, info, &runs_on);
  } else {
    if (info.selectionState == kSelInside) {
      if (dc.GetBackgroundMode() != wxBRUSHSTYLE_SOLID) ApplySelectionColours(dc, info, true);
      runs_on = true;
    } else if (info.selectionState == kSelNone &&
               dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID) {
      ApplySelectionColours(dc, info, false);
    }
    // A space on a transparent background leaves no mark: a page has as
    // many spaces as words, and drawing text is most of a paint.
    if (!IsSpace() || dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID)
      DrawTextFast(dc, m_word, left, top);
  }

  if (info.underline) {
    const int baseline = top + m_height - m_descent;
    const wxColour colour = info.fgColour.IsOk() ? info.fgColour : *wxBLACK;
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(left, baseline, left + m_width + 1, baseline);
    dc.SetPen(wxNullPen);
  }

  if (runs_on && m_parent && m_parent->GetAlignHor() == kAlignJustify)
    FillJustifiedGap(dc, x, y);
}

// Draws the word in up to three pieces: before, inside and after the
// selected range, computing and caching the range on first use.
void VeskHtmlWordCell::DrawSelectionBoundary(wxDC& dc, int left, int top,
                                             VeskHtmlPaintInfo& info, bool* runs_on) {
  VeskHtmlSelection* selection = info.selection;
  const bool is_first = this == selection->GetFromCell();
  const bool is_last = this == selection->GetToCell();
  const int length = static_cast<int>(m_word.length());
  wxPoint range = is_first ? selection->GetFromCharRange() : selection->GetToCharRange();
  if (range == wxPoint(-1, -1)) {
    int i = 0, j = 0;
    SelectionCharRange(dc, is_first ? selection->GetFromPos() : wxDefaultPosition,
                       is_last ? selection->GetToPos() : wxDefaultPosition, &i, &j);
    range = wxPoint(is_first ? i : 0, is_last ? j : length);
    if (is_first) selection->SetFromCharRange(range);
    if (is_last) selection->SetToCharRange(range);
  }
  const int a = std::max(0, std::min(range.x, length));
  const int b = std::max(a, std::min(range.y, length));
  int pen = left;
  if (a > 0) {
    const wxString before = m_word.Left(a);
    dc.DrawText(before, pen, top);
    pen += dc.GetTextExtent(before).x;
  }
  ApplySelectionColours(dc, info, true);
  const wxString inside = m_word.Mid(a, b - a);
  dc.DrawText(inside, pen, top);
  pen += dc.GetTextExtent(inside).x;
  if (b < length) {
    ApplySelectionColours(dc, info, false);
    dc.DrawText(m_word.Mid(b), pen, top);
  } else {
    // The selection goes on past the word unless it ends here.
    *runs_on = !is_last;
  }
}

// Selected justified text shows one band: the gap up to the next cell with
// a size is filled with the selection's background.
void VeskHtmlWordCell::FillJustifiedGap(wxDC& dc, int x, int y) {
  const VeskHtmlCell* next = GetNext();
  while (next && next->GetWidth() == 0 && next->GetHeight() == 0) next = next->GetNext();
  if (!next) return;
  const int64_t end = int64_t(m_x) + m_width;
  if (next->GetPosX() <= end) return;
  dc.SetBrush(dc.GetBackground());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(VeskClampToInt(x + end), VeskClampToInt(int64_t(y) + m_y),
                   VeskClampToInt(next->GetPosX() - end), m_height);
}

VeskHtmlNegativeSpaceCell::VeskHtmlNegativeSpaceCell(int width, wxDC& dc)
    : VeskHtmlWordCell(wxString(), dc) {
  m_width = VeskClampLength(int64_t(width));
  m_allowBreakBefore = false;
  m_splittable = false;
}

void VeskHtmlNegativeSpaceCell::Draw(wxDC&, int, int, int, int, VeskHtmlPaintInfo&) {}
