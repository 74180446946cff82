// Word and negative-space cells (inline_cells.h): a word measured in
// runs, its tab stops, the adjacency rule and the text a selection takes.
// A shaped word's text between tabs is made runs in cut_word.cpp; the
// runs' columns, character edges and clusters are read in word_runs.cpp
// and word_clusters.cpp, a selection's characters found in
// word_selection.cpp, and the word drawn in word_drawing.cpp.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include <wx/dc.h>
#include <wx/wxcrt.h>

#include "kept_layouts.h"
#include "shaped_text.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/direction_controls.h"
#include "veskhtml/reader/values.h"
#include "word_pieces.h"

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

// The toolkit's text extents of a word's texts, each distinct text
// measured once (a line of tabs has few), raising an ascent and descent
// (in Pango units) to those of each text measured; to the fraction of a
// pixel (`exact`) in a word whose runs the display system may shift a
// fraction of a pixel (one that has baseline references), else in whole
// pixels, as the toolkit gives them.
class WordMeasure {
public:
  WordMeasure(wxDC& dc, bool exact) : m_dc(dc), m_exact(exact) {}

  int64_t Width(const wxString& text) {
    auto found = m_known.find(text);
    if (found == m_known.end()) {
      VeskTextExtent extent;
      if (m_exact) {
        extent = VeskMeasureHanded(m_dc, text, VeskHanding());
      } else {
        wxCoord width = 0, height = 0, below = 0;
        m_dc.GetTextExtent(text, &width, &height, &below);
        extent.width = width;
        extent.ascent = (int64_t(height) - below) * VeskHtmlWordCell::kTopUnits;
        extent.descent = int64_t(below) * VeskHtmlWordCell::kTopUnits;
      }
      found = m_known.emplace(text, extent).first;
    }
    ascent = std::max(ascent, found->second.ascent);
    descent = std::max(descent, found->second.descent);
    return found->second.width;
  }

  int64_t ascent = 0, descent = 0;

private:
  wxDC& m_dc;
  const bool m_exact;
  std::unordered_map<wxString, VeskTextExtent, VeskPieceTextHash, VeskPieceTextEqual> m_known;
};

// The baseline references of a word's lines, where it holds a script of
// a baseline of its own (shaped_text.h); a word of tabs stands on one
// line.
std::unique_ptr<VeskBaselineReferences> FindBaselineReferences(wxDC& dc, const wxString& word,
                                                               bool tabs) {
  if (!VeskHoldsBaselineScript(word)) return nullptr;
  std::unique_ptr<VeskBaselineReferences> references(new VeskBaselineReferences);
  if (tabs) {
    references->Find(dc, word, 0, 0, word.length(), VeskIsRightToLeft(word));
    return references;
  }
  const std::vector<VeskParagraph> paragraphs = VeskParagraphsOf(word);
  std::vector<size_t> line_cuts;
  size_t first = 0, paragraph = 0;
  for (const VeskCutLine& line : VeskCutLines(word, paragraphs, &line_cuts)) {
    while (paragraphs[paragraph].next <= first) ++paragraph;
    references->Find(dc, word, paragraphs[paragraph].start, first, line.next,
                     line.right_to_left);
    first = line.next;
  }
  return references;
}

}  // namespace

bool VeskHtmlWordCell::IsOneRun(const wxString& word) {
  return word.length() <= kRunLength && word.find('\t') == wxString::npos;
}

VeskHtmlWordCell::VeskHtmlWordCell(const wxString& word, wxDC& dc)
    : m_allowBreakBefore(true), m_word(word) {
  m_splittable = false;
  if (!IsOneRun(m_word) || VeskPassesTheDeepestLevel(m_word)) {
    MeasureRuns(dc);
    return;
  }
  wxCoord width = 0, height = 0, descent = 0;
  dc.GetTextExtent(m_word, &width, &height, &descent);
  m_width = width;
  m_height = height;
  m_descent = descent;
}

// Runs follow each other; a tab ends its run and the next one starts at
// the next tab stop.  In a word with tabs, the texts between them (and in
// simple text the runs) stand on one baseline (VeskLineParts), as the
// display system stands the runs of a line in fonts of other heights; a
// shaped word without tabs places its own runs (AddShapedRuns), and a
// simple one is as high as its runs' highest ascent and deepest descent.
// Each part is measured from no height (the measure raises the ascent and
// descent to those of what it measures).
void VeskHtmlWordCell::MeasureRuns(wxDC& dc) {
  std::unique_ptr<Runs> runs(new Runs);
  const size_t length = m_word.length();
  const bool shaped = !VeskIsSimpleText(m_word, 0, length);
  const bool any_tab = m_word.find('\t') != wxString::npos;
  if (shaped) runs->references = FindBaselineReferences(dc, m_word, any_tab);
  WordMeasure measured(dc, runs->references != nullptr);
  const RunMeasurer measure = [&measured](const wxString& text) {
    return measured.Width(text);
  };
  VeskLineParts parts;
  auto add_part = [&](size_t first, size_t end, size_t first_run) {
    parts.Add(m_word, first, end, first_run, runs->first.size(), measured.ascent,
              measured.descent);
    measured.ascent = measured.descent = 0;
  };
  std::vector<uint8_t> word_scripts;  // read once, when a text is cut for its levels
  int space_width = -1;
  int64_t x = 0;
  bool tabs = false;
  for (size_t start = 0;;) {
    const size_t tab = m_word.find('\t', start);
    const size_t end = tab == wxString::npos ? length : tab;
    tabs = tabs || tab != wxString::npos;
    if (shaped) {
      const size_t first_run = runs->first.size();
      x = AddShapedRuns(dc, measure, start, end, x, runs.get(), &measured.ascent,
                        &measured.descent, &word_scripts);
      if (tabs) add_part(start, end, first_run);
    } else {
      size_t first = start;
      do {
        const size_t last = std::min(end, first + kRunLength);
        runs->first.push_back(static_cast<uint32_t>(first));
        runs->left.wide.push_back(x);
        if (last > first) x += measure(m_word.substr(first, last - first));
        if (tabs) add_part(first, last, runs->first.size() - 1);
        first = last;
      } while (first < end);
    }
    if (tab == wxString::npos) break;
    if (space_width < 0) {
      space_width = static_cast<int>(measure(" "));
      measured.ascent = measured.descent = 0;
    }
    x = NextTabStop(x, space_width);
    start = tab + 1;
  }
  if (tabs)
    parts.StandOnOneLine(dc, m_word, runs->first.size(), &runs->top.wide, &measured.ascent,
                         &measured.descent, runs->references.get());
  // A word laid out whole is its own reference.
  if (!tabs && runs->first.size() == 1) runs->references.reset();
  runs->Trim();
  m_runs = std::move(runs);
  m_width = VeskClampToInt(x);
  m_height = VeskClampToInt(VeskExtentPixels(measured.ascent + measured.descent));
  m_descent = VeskClampToInt(VeskExtentPixels(measured.descent));
}

VeskHtmlWordCell::Runs::Runs() {}

VeskHtmlWordCell::Runs::~Runs() {}

// The columns some runs leave empty hold nothing past the runs' count,
// and no column keeps spare memory.
void VeskHtmlWordCell::Runs::Trim() {
  if (!top.empty()) top.wide.resize(first.size());
  if (!keeps.empty()) keeps.resize(first.size());
  if (!wrapped.empty()) wrapped.resize(first.size());
  if (!levels_odd.empty()) levels_odd.resize(first.size());
  if (!carried.empty()) carried.resize(first.size());
  if (!drawn.empty()) VeskDrawInOwnOrder(first.size(), &drawn);
  first.shrink_to_fit();
  left.Narrow();
  top.Narrow();
  right.Narrow();
  blank.shrink_to_fit();
  keeps.shrink_to_fit();
  wrapped.shrink_to_fit();
  levels_odd.shrink_to_fit();
  carried.shrink_to_fit();
  strays.shrink_to_fit();
  continued.shrink_to_fit();
  drawn.shrink_to_fit();
}

void VeskHtmlWordCell::Positions::Narrow() {
  int64_t low = 0, high = 0;
  for (int64_t value : wide) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  if (low >= INT16_MIN && high <= INT16_MAX)
    narrowest.assign(wide.begin(), wide.end());
  else if (low >= INT32_MIN && high <= INT32_MAX)
    narrow.assign(wide.begin(), wide.end());
  if (!narrowest.empty() || !narrow.empty())
    std::vector<int64_t>().swap(wide);
  else
    wide.shrink_to_fit();
}

VeskHtmlWordCell::VeskHtmlWordCell(const wxString& word, int width, int height, int descent)
    : m_allowBreakBefore(true), m_word(word) {
  m_width = width;
  m_height = height;
  m_descent = descent;
  m_splittable = false;
}

VeskHtmlWordCell::~VeskHtmlWordCell() {
  if (!m_runs) return;
  for (size_t run = 0; run < m_runs->keeps.size(); ++run) {
    if (m_runs->keeps[run]) VeskForgetLayout(this, run);
  }
}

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

VeskHtmlNegativeSpaceCell::VeskHtmlNegativeSpaceCell(int width, wxDC& dc)
    : VeskHtmlWordCell(wxString(), dc) {
  m_width = VeskClampLength(int64_t(width));
  m_allowBreakBefore = false;
  m_splittable = false;
}

void VeskHtmlNegativeSpaceCell::Draw(wxDC&, int, int, int, int, VeskHtmlPaintInfo&) {}
