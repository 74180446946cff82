// A word drawn (inline_cells.h): simple text run by run where the runs
// and the character edges put it, a shaped word run by run each whole
// (a long run kept laid out hands the display system only its glyphs in
// view), and a selection's highlight over the selected characters.
#include "veskhtml/layout/inline_cells.h"

#include <algorithm>
#include <cstdint>

#include <wx/dc.h>
#include <wx/graphics.h>

#include "paint_layouts.h"
#include "shaped_text.h"
#include "veskhtml/layout/container.h"
#include "veskhtml/layout/rendering_style.h"
#include "veskhtml/reader/values.h"
#include "word_clusters.h"
#include "word_pieces.h"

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

// A part of the target in the text background (selected text).
void FillTextBackground(wxDC& dc, const wxRect& part) {
  dc.SetBrush(wxBrush(dc.GetTextBackground()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(part);
}

// The columns, from a word's left edge at `left`, where a run of the word
// may show: a glyph may reach past its run by a little, so the target's
// area widened by the word's height on each side.
struct ShownColumns {
  int64_t left, right;
};

ShownColumns ColumnsShown(wxDC& dc, int left, int height) {
  const wxRect area = VeskDrawableArea(dc);
  return {int64_t(area.GetLeft()) - height - left,
          int64_t(area.GetLeft()) + area.GetWidth() + height - left};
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
    if (shows && (!IsSpace() || dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID)) {
      if (m_runs && !m_runs->right.empty())
        DrawShapedRuns(dc, left, top);
      else
        DrawRange(dc, left, top, 0, m_word.length());
    }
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
  const wxPoint range = MakeSelectionCharRange(dc, selection);
  const int a = std::max(0, std::min(range.x, length));
  const int b = std::max(a, std::min(range.y, length));
  if (IsShaped()) {
    // The word whole, then the selected clusters' columns over it.
    const bool goes_on = is_first && !is_last;
    if (shows) {
      ApplySelectionColours(dc, info, false);
      DrawShapedRuns(dc, left, top);
      if (a < b) {
        ApplySelectionColours(dc, info, true);
        DrawShapedHighlight(dc, left, top, a, b);
      }
    }
    ApplySelectionColours(dc, info, goes_on);
    *runs_on = goes_on;
    return;
  }
  if (!shows) {
    ApplySelectionColours(dc, info, b >= length);
  } else {
    DrawRange(dc, left, top, 0, a);
    ApplySelectionColours(dc, info, true);
    DrawRange(dc, left, top, a, b);
    if (b < length) {
      ApplySelectionColours(dc, info, false);
      DrawRange(dc, left, top, b, length);
    }
  }
  // The selection goes on past the word unless it ends here.
  if (b >= length) *runs_on = !is_last;
}

// Run by run, each part where the runs and the character edges put it,
// at its run's top; runs the target does not show are passed over (a
// glyph may reach past its run by a little, so runs within the word's
// height of the target count as shown).  A tab shows no text, but in a
// solid background mode (selected text) its gap takes the text
// background, and so do the word's rows over a part of a word whose runs
// are of other heights (DrawPartOnTheLine).
void VeskHtmlWordCell::DrawRange(wxDC& dc, int left, int top, size_t from, size_t to) {
  if (from >= to) return;
  auto measure = [&dc](const wxString& text) { return dc.GetTextExtent(text).x; };
  size_t run = RunOf(from);
  int64_t shown_right = INT64_MAX;
  if (m_runs) {
    const ShownColumns shown = ColumnsShown(dc, left, m_height);
    run = std::max(run, RunAt(shown.left));
    shown_right = shown.right;
  }
  const bool solid = dc.GetBackgroundMode() == wxBRUSHSTYLE_SOLID;
  for (; run < RunCount() && RunFirst(run) < to && RunLeft(run) <= shown_right; ++run) {
    const size_t end = RunEnd(run);
    const size_t a = std::max(RunFirst(run), from), b = std::min(end, to);
    // The gap first: the ink of a glyph that reaches into it stays.
    const bool tab = end < m_word.length() && m_word[end] == '\t';
    if (solid && tab && end >= from && end < to) {
      const int64_t tab_left = CharEdge(measure, end);
      const wxRect gap = VeskVisiblePart(dc, int64_t(left) + tab_left, top,
                                         RunRight(run) - tab_left, m_height);
      if (!gap.IsEmpty()) FillTextBackground(dc, gap);
    }
    if (a < b) {
      const int pen = VeskClampToInt(int64_t(left) + CharEdge(measure, a));
      // Most words of a paint are drawn whole, and need no copy of the text.
      if (a == 0 && b == m_word.length())
        DrawTextFast(dc, m_word, pen, top);
      else if (solid && m_runs && !m_runs->top.empty())
        DrawPartOnTheLine(dc, m_word.substr(a, b - a), pen, top, RunTopPixels(run));
      else
        DrawTextFast(dc, m_word.substr(a, b - a), pen,
                     VeskClampToInt(int64_t(top) + RunTopPixels(run)));
    }
  }
}

// A part of a run `run_top` below the word's top, in a solid background
// mode: the text background over the part's columns in the word's rows,
// as over a part of the word's own height, then the text on it.
void VeskHtmlWordCell::DrawPartOnTheLine(wxDC& dc, const wxString& part, int x, int top,
                                         int64_t run_top) const {
  const wxRect box = VeskVisiblePart(dc, x, top, dc.GetTextExtent(part).x, m_height);
  if (!box.IsEmpty()) FillTextBackground(dc, box);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  DrawTextFast(dc, part, x, VeskClampToInt(int64_t(top) + run_top));
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

// What a run hands the display system, drawn with its left edge at x and
// its top where it stands below the word's top: as the toolkit draws text,
// but where it is handed otherwise (a carrier shaped as nothing, a
// baseline reference) or stands a fraction of a pixel from the word's top.
void VeskHtmlWordCell::DrawRunText(wxDC& dc, size_t run, int x, int top,
                                   VeskPaintLayouts* layouts) const {
  const VeskHanding handing = RunHanding(run);
  const wxString text = DrawnText(dc, run);
  const int64_t units = RunTop(run);
  if ((VeskHandedApart(handing) || units % kTopUnits != 0) &&
      VeskDrawHanded(dc, text, handing, x, top + double(units) / kTopUnits))
    return;
  const int y = VeskClampToInt(int64_t(top) + RunTopPixels(run));
  if (!layouts->Draw(dc, text, x, y)) DrawTextFast(dc, text, x, y);
}

// In a solid background mode (selected text) the whole box takes the text
// background first, tab gaps included (so the text is drawn on it without
// a background of its own).  Runs that leave no ink are passed over; a run
// that keeps its layout hands the display system only its glyphs in view.
void VeskHtmlWordCell::DrawShapedRuns(wxDC& dc, int left, int top) {
  const int mode = dc.GetBackgroundMode();
  if (mode == wxBRUSHSTYLE_SOLID) {
    const wxRect box = VeskVisiblePart(dc, left, top, m_width, m_height);
    if (!box.IsEmpty()) FillTextBackground(dc, box);
    // A run's own background would hide the ink its neighbour puts over it.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  }
  const ShownColumns shown = ColumnsShown(dc, left, m_height);
  VeskPaintLayouts layouts(dc);
  for (size_t k = 0; k < RunCount(); ++k) {
    const size_t run = DrawnRun(k);
    if (ShapedRunRight(run) < shown.left || RunLeft(run) > shown.right) continue;
    if (RunFirst(run) >= RunEnd(run) || DrawsNothing(run)) continue;
    const int pen = VeskClampToInt(int64_t(left) + RunLeft(run));
    const double line_top = top + double(RunTop(run)) / kTopUnits;
    VeskShapedLayout* kept = KeptLayout(dc, run);
    if (kept &&
        kept->Draw(dc, pen, line_top, left + shown.left - pen, left + shown.right - pen))
      continue;
    DrawRunText(dc, run, pen, top, &layouts);
  }
  dc.SetBackgroundMode(mode);
}

// The columns of the selected clusters in view (a run selected whole, its
// own columns), neighbours joined into bands, are drawn once more on the
// selection's background: every run that may reach into a band is drawn
// again, clipped to it, so the ink a glyph of one run puts over its
// neighbour's columns is there as the word laid out whole shows it.  The
// display system's graphics state keeps any clipping the target had.  A
// selected tab's gap is a band too (the ink of a glyph that reaches into
// it is drawn there in the selection's colours).
void VeskHtmlWordCell::DrawShapedHighlight(wxDC& dc, int left, int top, size_t from,
                                           size_t to) {
  const ShownColumns shown = ColumnsShown(dc, left, m_height);
  std::vector<std::pair<int64_t, int64_t>> columns;  // from the word's left edge
  WordCluster parts = kNoParts;
  for (size_t run = 0; run < RunCount(); ++run) {
    const WalkedRun walked = WalkedRunOf(run);
    const size_t first = walked.first, end = walked.end;
    int64_t tab_left = 0, tab_right = 0;
    if (end >= from && end < to && TabColumns(run, &tab_left, &tab_right) &&
        tab_right > tab_left && tab_right >= shown.left && tab_left <= shown.right)
      columns.emplace_back(tab_left, tab_right);
    if (end <= from || first >= to || first >= end) continue;
    const bool in_own_columns = !walked.continues && !walked.goes_on && !ClustersReachOut(run);
    if ((ShapedRunRight(run) < shown.left || walked.left > shown.right) && in_own_columns)
      continue;
    if (first >= from && end <= to && in_own_columns) {
      columns.emplace_back(walked.left, ShapedRunRight(run));
      continue;
    }
    std::vector<VeskTextCluster> laid_out;
    const std::vector<VeskTextCluster>& clusters = RunClusters(dc, run, &laid_out);
    // A cluster in parts is highlighted over the union of their columns
    // (TakeWholeClusters), as the whole word's box of it.
    TakeWholeClusters(walked, clusters, &parts, [&](const WordCluster& whole) {
      if (whole.from < from || whole.from >= to || whole.right <= whole.left) return;
      if (whole.right < shown.left || whole.left > shown.right) return;
      columns.emplace_back(whole.left, whole.right);
    });
  }
  std::sort(columns.begin(), columns.end());
  for (size_t k = 0; k < columns.size();) {
    int64_t band_left = columns[k].first, band_right = columns[k].second;
    for (++k; k < columns.size() && columns[k].first <= band_right; ++k)
      band_right = std::max(band_right, columns[k].second);
    const wxRect band =
        VeskVisiblePart(dc, int64_t(left) + band_left, top, band_right - band_left, m_height);
    if (!band.IsEmpty()) DrawShapedBand(dc, band, left, top);
  }
}

// A band of the word's columns: the selection's background, and over it
// the runs that may reach into it drawn whole, clipped to the band (a run
// that keeps its layout hands over the glyphs within the word's height of
// the band).
void VeskHtmlWordCell::DrawShapedBand(wxDC& dc, const wxRect& band, int left, int top) {
  wxGraphicsContext* graphics = dc.GetGraphicsContext();
  if (graphics) {
    graphics->PushState();
    graphics->Clip(band.x, band.y, band.width, band.height);
  } else {
    dc.SetClippingRegion(band);
  }
  FillTextBackground(dc, band);
  const int mode = dc.GetBackgroundMode();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int64_t from = int64_t(band.x) - left - m_height;
  const int64_t to = int64_t(band.x) + band.width - left + m_height;
  VeskPaintLayouts layouts(dc);
  for (size_t k = 0; k < RunCount(); ++k) {
    const size_t run = DrawnRun(k);
    if (ShapedRunRight(run) < from || RunLeft(run) > to) continue;
    if (RunFirst(run) >= RunEnd(run) || DrawsNothing(run)) continue;
    const int pen = VeskClampToInt(int64_t(left) + RunLeft(run));
    const double line_top = top + double(RunTop(run)) / kTopUnits;
    VeskShapedLayout* kept = KeptLayout(dc, run);
    if (!kept ||
        !kept->Draw(dc, pen, line_top, int64_t(left) + from - pen, int64_t(left) + to - pen))
      DrawRunText(dc, run, pen, top, &layouts);
  }
  dc.SetBackgroundMode(mode);
  if (graphics)
    graphics->PopState();
  else
    dc.DestroyClippingRegion();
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
