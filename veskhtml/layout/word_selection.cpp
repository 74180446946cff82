// The characters a selection takes in a word (inline_cells.h): in simple
// text those whose middle a drag covers, found by bisection over the runs
// and inside the run under a point; in a shaped word the grapheme clusters
// whose middle it covers, by their columns as the word laid out whole
// has them (word_clusters.cpp).
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <cstdint>

#include <wx/dc.h>

#include "shaped_text.h"
#include "veskhtml/layout/container.h"
#include "word_clusters.h"

// The columns a selection from `from` to `to` covers, from the word's left
// edge: x1 < x <= x2.
void VeskHtmlWordCell::SelectionSpan(const wxPoint& from, const wxPoint& to, int64_t* x1,
                                     int64_t* x2) const {
  const VeskPagePoint corner = GetPagePos();
  const bool has_from = from != wxDefaultPosition;
  const bool has_to = to != wxDefaultPosition;
  VeskPagePoint start = {-1, -1};
  VeskPagePoint end = {m_width, -1};
  if (has_from) start = {from.x - corner.x, from.y - corner.y};
  if (has_to) end = {to.x - corner.x, to.y - corner.y};
  if (has_from && has_to && start.x > end.x) std::swap(start, end);
  *x1 = start.y < 0 ? 0 : start.x;
  *x2 = end.y >= m_height ? m_width : end.x;
}

void VeskHtmlWordCell::SelectionCharRange(wxDC& dc, const wxPoint& from, const wxPoint& to,
                                          int* i, int* j) const {
  if (IsShaped()) {
    int64_t x1 = 0, x2 = 0;
    SelectionSpan(from, to, &x1, &x2);
    ShapedCharRange(dc, x1, x2, i, j);
    return;
  }
  SelectionCharRange([&dc](const wxString& text) { return dc.GetTextExtent(text).x; }, from,
                     to, i, j);
}

void VeskHtmlWordCell::SelectionCharRange(const Measurer& measure, const wxPoint& from,
                                          const wxPoint& to, int* i, int* j) const {
  int64_t x1 = 0, x2 = 0;
  SelectionSpan(from, to, &x1, &x2);
  const size_t first = CharsReached(measure, 0, x1);
  *i = static_cast<int>(first);
  *j = static_cast<int>(CharsReached(measure, first, x2));
}

// The clusters whose middle lies in (x1, x2], with the tabs whose middle
// does: a run whose clusters' middles all lie inside counts whole, a run
// that the span cuts gives its clusters' columns as laid out whole, a run
// outside (and a hidden run) is passed over.  The middle is the left edge
// plus half the width, rounded up and at least 1, as in simple text.  A
// cluster whose parts stand in runs of their own (ContinuesACluster) is
// taken whole by the middle of the union of its parts' columns
// (TakeWholeClusters); the runs that hold such parts, and those whose
// clusters reach past their own columns, are never counted whole or
// passed over by their columns alone.
void VeskHtmlWordCell::ShapedCharRange(wxDC& dc, int64_t x1, int64_t x2, int* i,
                                       int* j) const {
  size_t low = m_word.length(), high = 0;
  auto take = [&](int64_t left, int64_t width, size_t from, size_t to) {
    const int64_t middle = left + std::max<int64_t>(1, width - width / 2);
    if (middle <= x1 || middle > x2) return;
    low = std::min(low, from);
    high = std::max(high, to);
  };
  WordCluster parts = kNoParts;
  for (size_t run = 0; run < RunCount(); ++run) {
    const WalkedRun walked = WalkedRunOf(run);
    const int64_t left = walked.left, right = ShapedRunRight(run);
    const size_t first = walked.first, end = walked.end;
    int64_t tab_left = 0, tab_right = 0;
    if (TabColumns(run, &tab_left, &tab_right))
      take(tab_left, tab_right - tab_left, end, end + 1);
    if (first >= end || EndsParagraph(run)) continue;
    const bool in_own_columns = !walked.continues && !walked.goes_on && !ClustersReachOut(run);
    // The middles of a run's clusters lie in [left + 1, right + 1] (a
    // cluster of no width at its right edge has its middle a pixel past).
    if ((right + 1 <= x1 || left + 1 > x2) && in_own_columns) continue;
    if (left >= x1 && right < x2 && in_own_columns) {
      low = std::min(low, first);
      high = std::max(high, end);
      continue;
    }
    std::vector<VeskTextCluster> laid_out;
    const std::vector<VeskTextCluster>& clusters = RunClusters(dc, run, &laid_out);
    TakeWholeClusters(walked, clusters, &parts, [&take](const WordCluster& whole) {
      take(whole.left, whole.right - whole.left, whole.from, whole.to);
    });
  }
  // The hidden rest of a long cluster goes with its first characters.
  for (size_t run = 0; run < RunCount(); ++run) {
    if (ShapedRunRight(run) == kHiddenRun && RunFirst(run) == high) high = RunEnd(run);
  }
  if (low >= high) low = high = 0;
  *i = static_cast<int>(low);
  *j = static_cast<int>(high);
}

wxPoint VeskHtmlWordCell::MakeSelectionCharRange(wxDC& dc,
                                                 VeskHtmlSelection* selection) const {
  const bool is_first = this == selection->GetFromCell();
  const bool is_last = this == selection->GetToCell();
  wxPoint range = is_first ? selection->GetFromCharRange() : selection->GetToCharRange();
  if (range != wxPoint(-1, -1)) return range;
  int i = 0, j = 0;
  SelectionCharRange(dc, is_first ? selection->GetFromPos() : wxDefaultPosition,
                     is_last ? selection->GetToPos() : wxDefaultPosition, &i, &j);
  if (IsShaped())
    range = wxPoint(i, j);
  else
    range = wxPoint(is_first ? i : 0, is_last ? j : static_cast<int>(m_word.length()));
  if (is_first) selection->SetFromCharRange(range);
  if (is_last) selection->SetToCharRange(range);
  return range;
}
