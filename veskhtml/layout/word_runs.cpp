// A word cell's runs (inline_cells.h) read: where each ends and where it
// stands, the run under a character or a column, a character's edge in
// simple text, the tab that ends a run, what the display system is
// handed of a run and the layout a long run keeps.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <cstdint>

#include "kept_layouts.h"
#include "pango_text.h"
#include "shaped_text.h"
#include "veskhtml/layout/direction_controls.h"
#include "word_pieces.h"

// Where a run's text ends: at the tab that closes it, or where the next
// run starts.
size_t VeskHtmlWordCell::RunEnd(size_t run) const {
  if (run + 1 >= RunCount()) return m_word.length();
  const size_t next = RunFirst(run + 1);
  return m_word[next - 1] == '\t' ? next - 1 : next;
}

// Where the next run starts: past the run's text and its tab, if any.
int64_t VeskHtmlWordCell::RunRight(size_t run) const {
  return run + 1 < RunCount() ? RunLeft(run + 1) : int64_t(m_width);
}

// The run that holds a character; the word's length is in the last run.
size_t VeskHtmlWordCell::RunOf(size_t character) const {
  if (!m_runs) return 0;
  const std::vector<uint32_t>& first = m_runs->first;
  const size_t after = std::upper_bound(first.begin(), first.end(), character) - first.begin();
  return after > 0 ? after - 1 : 0;
}

// The last run that starts at or before x, the first for an x before the
// word.
size_t VeskHtmlWordCell::RunAt(int64_t x) const {
  if (!m_runs) return 0;
  const Positions& left = m_runs->left;
  size_t low = 0, high = left.size();  // the first run past x lies in [low, high]
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (left[middle] <= x)
      low = middle + 1;
    else
      high = middle;
  }
  return low > 0 ? low - 1 : 0;
}

// A character's left edge in pixels from the word's left edge, where
// drawing puts it: its run's start plus the run's text before it.  The
// edge of a tab is where its run's text ends; the edge of the word's
// length is the word's width.
int64_t VeskHtmlWordCell::CharEdge(const Measurer& measure, size_t character) const {
  const size_t run = RunOf(character);
  const size_t first = RunFirst(run);
  if (character <= first) return RunLeft(run);
  if (character >= m_word.length()) return m_width;
  const int64_t edge =
      RunLeft(run) + std::max(0, measure(m_word.substr(first, character - first)));
  return std::min(edge, RunRight(run));
}

// The characters from `at` on whose middle x reaches (the middle being the
// left edge plus half the width, rounded up and at least 1).  The answer
// lies in the run under x: the characters of the runs before it end before
// x, those after it start after x.
size_t VeskHtmlWordCell::CharsReached(const Measurer& measure, size_t at, int64_t x) const {
  const size_t run = RunAt(x);
  size_t low = std::max(at, RunFirst(run));
  size_t high = std::max(low, run + 1 < RunCount() ? RunFirst(run + 1) : m_word.length());
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int64_t left = CharEdge(measure, middle);
    const int64_t width = CharEdge(measure, middle + 1) - left;
    if (left + std::max<int64_t>(1, width - width / 2) <= x)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

bool VeskHtmlWordCell::IsShaped() const {
  return m_runs ? !m_runs->right.empty() : !VeskIsSimpleText(m_word, 0, m_word.length());
}

// A run's text without the tab that ends it; a word of one run is its own.
wxString VeskHtmlWordCell::RunText(size_t run) const {
  if (RunCount() == 1) return m_word;
  return m_word.substr(RunFirst(run), RunEnd(run) - RunFirst(run));
}

// What the display system is handed of a run: its text, inside an
// override of its level's direction where it needs one (*added telling
// which characters handed over are not the run's own).
wxString VeskHtmlWordCell::DrawnText(wxDC& dc, size_t run, std::vector<bool>* added) const {
  if (added) added->clear();
  if (!RunWrapped(run)) return VeskResolvedIsolates(RunText(run));
  const VeskFaceDraws face_draws = [&dc](uint32_t code) { return VeskFaceDrawsIn(dc, code); };
  return VeskLevelText(m_word, RunFirst(run), RunEnd(run), m_runs->levels_odd[run],
                       RunCarrier(run), added, &face_draws);
}

// The carrier a run is handed over with (VeskScriptCarrier); 0 for none.
uint32_t VeskHtmlWordCell::RunCarrier(size_t run) const {
  if (!m_runs || run >= m_runs->carried.size()) return 0;
  return VeskCarrierOf(m_runs->carried[run]);
}

VeskHanding VeskHtmlWordCell::RunHanding(size_t run) const {
  return VeskHandingOf(m_word, RunFirst(run), RunEnd(run), RunCarrier(run),
                       m_runs ? m_runs->references.get() : nullptr);
}

// Whether a run of a word cut into lines is the end of a paragraph, which
// takes no part of a selection, as the display system's lines hold none:
// a run of nothing else (a text between tabs that starts with one is on
// the word's one line, and keeps tops where it is of another height).
bool VeskHtmlWordCell::EndsParagraph(size_t run) const {
  if (!m_runs || m_runs->top.empty() || RunFirst(run) >= RunEnd(run)) return false;
  for (size_t k = RunFirst(run); k < RunEnd(run); ++k) {
    if (!VeskIsParagraphEnd(m_word[k])) return false;
  }
  return true;
}

// The columns of the tab that ends a run's text, if one does: from the
// rightmost edge of the runs of the text before it to the leftmost edge
// of those of the text after it (whose first run stands at its right end
// when it is written from the right).
bool VeskHtmlWordCell::TabColumns(size_t run, int64_t* left, int64_t* right) const {
  const size_t end = RunEnd(run);
  if (end >= m_word.length() || m_word[end] != '\t') return false;
  int64_t edge = INT64_MIN;
  for (size_t k = run + 1; k-- > 0;) {
    edge = std::max(edge, std::max(RunLeft(k), ShapedRunRight(k)));
    if (k == 0 || m_word[RunFirst(k) - 1] == '\t') break;
  }
  *left = edge;
  *right = RunLeft(run + 1);
  for (size_t k = run + 2; k < RunCount() && m_word[RunFirst(k) - 1] != '\t'; ++k)
    *right = std::min(*right, RunLeft(k));
  return true;
}

// The layout kept for a run laid out whole, made anew when it was let go or
// made in another font or at another scale than the device context's;
// null for a run that keeps none.  It stays valid until the next one is
// asked for.
VeskShapedLayout* VeskHtmlWordCell::KeptLayout(wxDC& dc, size_t run) const {
  if (!m_runs || run >= m_runs->keeps.size() || !m_runs->keeps[run]) return nullptr;
  return VeskKeptLayout(this, run, dc, DrawnText(dc, run), RunHanding(run));
}
