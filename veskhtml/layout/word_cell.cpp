// Word and negative-space cells (inline_cells.h): measuring, tab stops,
// the adjacency rule, selected text and drawing with a selection that
// starts or ends inside the word.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <unordered_map>

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/wxcrt.h>

#include "veskhtml/layout/container.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"

wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlWordCell, VeskHtmlCell);
wxIMPLEMENT_ABSTRACT_CLASS(VeskHtmlNegativeSpaceCell, VeskHtmlWordCell);

namespace {

// The first tab stop at least a space past x (and at least a pixel, for a
// font whose space has no width): stops stand every eight spaces from the
// start of the word, and text that ends less than a space before a stop
// goes on to the next one.
int64_t NextTabStop(int64_t x, int space_width) {
  const int64_t stop = std::max<int64_t>(1, 8 * int64_t(space_width));
  const int64_t gap = std::max(1, space_width);
  return ((x + gap - 1) / stop + 1) * stop;
}

}  // namespace

VeskHtmlWordCell::VeskHtmlWordCell(const wxString& word, wxDC& dc)
    : m_allowBreakBefore(true), m_word(word) {
  wxCoord width = 0, height = 0, descent = 0;
  if (m_word.find('\t') == wxString::npos) {
    dc.GetTextExtent(m_word, &width, &height, &descent);
  } else {
    // As high as the text shows with spaces for its tabs.
    wxString untabbed(m_word);
    untabbed.Replace("\t", " ");
    dc.GetTextExtent(untabbed, &width, &height, &descent);
    width = PlaceTabs(dc);
  }
  m_width = width;
  m_height = height;
  m_descent = descent;
  m_splittable = false;
}

// Each piece between tabs starts where the tab before it ends; pieces are
// measured once per distinct text.  Answers the word's width.
int VeskHtmlWordCell::PlaceTabs(wxDC& dc) {
  const int space_width = dc.GetTextExtent(" ").x;
  std::unordered_map<wxString, int, wxStringHash, wxStringEqual> piece_widths;
  m_pieceStarts.reset(new std::vector<int>);
  int64_t x = 0;
  size_t start = 0;
  for (;;) {
    const size_t tab = m_word.find('\t', start);
    const wxString piece =
        m_word.substr(start, tab == wxString::npos ? wxString::npos : tab - start);
    auto known = piece_widths.find(piece);
    if (known == piece_widths.end())
      known = piece_widths.emplace(piece, dc.GetTextExtent(piece).x).first;
    m_pieceStarts->push_back(VeskClampToInt(x));
    x += known->second;
    if (tab == wxString::npos) break;
    x = NextTabStop(x, space_width);
    start = tab + 1;
  }
  return VeskClampToInt(x);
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

const std::vector<int64_t>& VeskHtmlWordCell::CharEdges(const Measurer& measure) const {
  if (m_charEdges) return *m_charEdges;
  std::unique_ptr<std::vector<int64_t>> edges(new std::vector<int64_t>);
  edges->reserve(m_word.length() + 1);
  std::unordered_map<wxUniChar::value_type, int64_t> widths;
  int space_width = -1;
  int64_t x = 0;
  edges->push_back(x);
  for (wxUniChar c : m_word) {
    if (c == '\t') {
      if (space_width < 0) space_width = std::max(0, measure(" "));
      x = NextTabStop(x, space_width);
    } else {
      auto known = widths.find(c.GetValue());
      if (known == widths.end())
        known = widths.emplace(c.GetValue(), std::max(0, measure(wxString(c)))).first;
      x += known->second;
    }
    edges->push_back(x);
  }
  m_charEdges = std::move(edges);
  return *m_charEdges;
}

// Walking the characters from the start, a point at x takes a character
// while x reaches its middle: its left edge plus half its width, rounded up
// and at least 1.  That reach only grows along the word, so the walk's end
// is found by bisection.
void VeskHtmlWordCell::SelectionCharRange(const Measurer& measure, const wxPoint& from,
                                          const wxPoint& to, int* i, int* j) const {
  const VeskPagePoint corner = GetPagePos();
  const bool has_from = from != wxDefaultPosition;
  const bool has_to = to != wxDefaultPosition;
  VeskPagePoint start = {-1, -1};
  VeskPagePoint end = {m_width, -1};
  if (has_from) start = {from.x - corner.x, from.y - corner.y};
  if (has_to) end = {to.x - corner.x, to.y - corner.y};
  if (has_from && has_to && start.x > end.x) std::swap(start, end);
  const int64_t x1 = start.y < 0 ? 0 : start.x;
  const int64_t x2 = end.y >= m_height ? m_width : end.x;

  const std::vector<int64_t>& edges = CharEdges(measure);
  const int length = static_cast<int>(edges.size()) - 1;
  auto walk = [&edges, length](int at, int64_t x) {
    int low = at, high = length;  // the answer lies in [low, high]
    while (low < high) {
      const int middle = low + (high - low) / 2;
      const int64_t width = edges[middle + 1] - edges[middle];
      if (edges[middle] + std::max<int64_t>(1, width - width / 2) <= x)
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  };
  *i = walk(0, x1);
  *j = walk(*i, x2);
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
  // Text the target does not show is not handed to the toolkit: far out on
  // a huge page its coordinates would pass the toolkit's integers.
  const bool shows = !VeskVisiblePart(dc, left, top, m_width, m_height).IsEmpty();
  bool runs_on = false;
  if (info.selectionState == kSelBoundary && info.selection) {
    DrawSelectionBoundary(dc, left, top, info, shows, &runs_on);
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
    if (shows && m_pieceStarts)
      DrawTabbedRange(dc, left, top, 0, static_cast<int>(m_word.length()));
    else if (shows && (!IsSpace() || dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID))
      DrawTextFast(dc, m_word, left, top);
  }

  // From the word's left edge to one pixel past its end, on the baseline;
  // only the part the target shows is drawn.
  if (info.underline) {
    const int64_t baseline = int64_t(top) + m_height - m_descent;
    const wxRect line = VeskVisiblePart(dc, left, baseline, int64_t(m_width) + 1, 1);
    if (!line.IsEmpty()) {
      const wxColour colour = info.fgColour.IsOk() ? info.fgColour : *wxBLACK;
      dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
      dc.DrawLine(line.GetLeft(), line.GetTop(), line.GetLeft() + line.GetWidth(),
                  line.GetTop());
      dc.SetPen(wxNullPen);
    }
  }

  if (runs_on && m_parent && m_parent->GetAlignHor() == kAlignJustify)
    FillJustifiedGap(dc, x, y);
}

// Draws the word in up to three pieces: before, inside and after the
// selected range, computing and caching the range on first use (also when
// the word does not show: the selected text is taken from the range).
void VeskHtmlWordCell::DrawSelectionBoundary(wxDC& dc, int left, int top,
                                             VeskHtmlPaintInfo& info, bool shows,
                                             bool* runs_on) {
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
  if (!shows) {
    ApplySelectionColours(dc, info, b >= length);
  } else if (m_pieceStarts) {
    DrawTabbedRange(dc, left, top, 0, a);
    ApplySelectionColours(dc, info, true);
    DrawTabbedRange(dc, left, top, a, b);
    if (b < length) {
      ApplySelectionColours(dc, info, false);
      DrawTabbedRange(dc, left, top, b, length);
    }
  } else {
    int64_t pen = left;
    if (a > 0) {
      const wxString before = m_word.Left(a);
      DrawTextFast(dc, before, VeskClampToInt(pen), top);
      pen += dc.GetTextExtent(before).x;
    }
    ApplySelectionColours(dc, info, true);
    const wxString inside = m_word.Mid(a, b - a);
    DrawTextFast(dc, inside, VeskClampToInt(pen), top);
    pen += dc.GetTextExtent(inside).x;
    if (b < length) {
      ApplySelectionColours(dc, info, false);
      DrawTextFast(dc, m_word.Mid(b), VeskClampToInt(pen), top);
    }
  }
  // The selection goes on past the word unless it ends here.
  if (b >= length) *runs_on = !is_last;
}

// Piece by piece, each where the tabs put it; pieces the target does not
// show are passed over.  A tab shows no text, but in a solid background
// mode (selected text) its gap takes the text background.
void VeskHtmlWordCell::DrawTabbedRange(wxDC& dc, int left, int top, int from, int to) {
  if (from >= to) return;
  const wxRect area = VeskDrawableArea(dc);
  const int64_t area_left = area.GetLeft();
  const int64_t area_right = int64_t(area.GetLeft()) + area.GetWidth();
  const bool solid = dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID;
  const std::vector<int>& starts = *m_pieceStarts;
  const size_t length = m_word.length();
  size_t start = 0;
  for (size_t k = 0; k < starts.size() && start < size_t(to); ++k) {
    size_t end = m_word.find('\t', start);
    if (end == wxString::npos) end = length;
    const int64_t piece_left = int64_t(left) + starts[k];
    const int64_t next_left =
        int64_t(left) + (k + 1 < starts.size() ? starts[k + 1] : m_width);
    if (end + 1 > size_t(from) && next_left >= area_left && piece_left <= area_right) {
      const size_t a = std::max(start, size_t(from)), b = std::min(end, size_t(to));
      if (a < b) {
        int64_t pen = piece_left;
        if (a > start) pen += dc.GetTextExtent(m_word.substr(start, a - start)).x;
        DrawTextFast(dc, m_word.substr(a, b - a), VeskClampToInt(pen), top);
      }
      if (solid && end < length && end >= size_t(from) && end < size_t(to)) {
        const int64_t tab_left =
            piece_left + dc.GetTextExtent(m_word.substr(start, end - start)).x;
        const wxRect gap = VeskVisiblePart(dc, tab_left, top, next_left - tab_left, m_height);
        if (!gap.IsEmpty()) {
          dc.SetBrush(wxBrush(dc.GetTextBackground()));
          dc.SetPen(*wxTRANSPARENT_PEN);
          dc.DrawRectangle(gap);
        }
      }
    }
    start = end + 1;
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
  const wxRect part =
      VeskVisiblePart(dc, x + end, int64_t(y) + m_y, next->GetPosX() - end, m_height);
  if (part.IsEmpty()) return;
  dc.SetBrush(dc.GetBackground());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(part);
}

VeskHtmlNegativeSpaceCell::VeskHtmlNegativeSpaceCell(int width, wxDC& dc)
    : VeskHtmlWordCell(wxString(), dc) {
  m_width = VeskClampLength(int64_t(width));
  m_allowBreakBefore = false;
  m_splittable = false;
}

void VeskHtmlNegativeSpaceCell::Draw(wxDC&, int, int, int, int, VeskHtmlPaintInfo&) {}
