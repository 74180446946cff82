// A text laid out whole in one font at one scale and kept
// (VeskShapedLayout, shaped_text.h): measured once, drawn again a part at a
// time, its clusters given without a new layout.  A long text of one
// direction level keeps a window of its layout instead
// (windowed_layout.cpp).
#include "shaped_layout_state.h"

#include <wx/fontutil.h>

VeskLayoutTarget::VeskLayoutTarget(wxDC& dc)
    : cairo(false), options(cairo_font_options_create()) {
  scale = dc.GetContentScaleFactor();
  dc.GetUserScale(&user_x, &user_y);
  cairo_matrix_init_identity(&matrix);
  cairo_t* context = VeskCairoOf(dc);
  if (!context) return;
  cairo = true;
  cairo_get_matrix(context, &matrix);
  matrix.x0 = matrix.y0 = 0;
  cairo_surface_get_font_options(cairo_get_target(context), options.get());
  VeskFontOptionsPtr own(cairo_font_options_create());
  cairo_get_font_options(context, own.get());
  cairo_font_options_merge(options.get(), own.get());
}

bool VeskLayoutTarget::operator==(const VeskLayoutTarget& other) const {
  return scale == other.scale && user_x == other.user_x && user_y == other.user_y &&
         cairo == other.cairo && matrix.xx == other.matrix.xx &&
         matrix.yx == other.matrix.yx && matrix.xy == other.matrix.xy &&
         matrix.yy == other.matrix.yy &&
         cairo_font_options_equal(options.get(), other.options.get());
}

void VeskShowGlyphsIn(cairo_t* cairo, const PangoGlyphItem* run, int64_t run_left, double x,
                      double baseline, int64_t from, int64_t to) {
  const PangoGlyphString* glyphs = run->glyphs;
  int first = -1, last = -1;
  int64_t first_origin = 0;
  int64_t origin = run_left;
  for (int k = 0; k < glyphs->num_glyphs; ++k) {
    const PangoGlyphGeometry& geometry = glyphs->glyphs[k].geometry;
    const int64_t left = origin + geometry.x_offset;
    const int64_t right = left + std::max(0, geometry.width);
    if (right >= from && left < to) {
      if (first < 0) {
        first = k;
        first_origin = origin;
      }
      last = k;
    }
    origin += geometry.width;
  }
  if (first < 0) return;
  PangoGlyphString part = *glyphs;
  part.num_glyphs = last - first + 1;
  part.glyphs += first;
  part.log_clusters += first;
  cairo_move_to(cairo, x + double(first_origin) / PANGO_SCALE, baseline);
  pango_cairo_show_glyph_string(cairo, run->item->analysis.font, &part);
}

VeskShapedLayout::VeskShapedLayout(wxDC& dc, const wxString& text, bool to_measure,
                                   const VeskHanding& handing)
    : m_bytes(0) {
  // A long text of one level is never handed over whole: laid out a piece
  // at a time, it is measured, and kept as a window to be drawn (one
  // measured for a page is kept so when first drawn).
  if (text.length() > kPieceLength && !VeskHandedApart(handing) && handing.lead == 0) {
    if (LayOutInPieces(dc, text, to_measure)) return;
  }
  m_layout.reset(new Layout(dc, text, handing, &m_skipped));
  PangoLayout* layout = m_layout->layout.get();
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  m_extent.width = VeskExtentPixels(width);
  m_extent.ascent = pango_layout_get_baseline(layout);
  m_extent.descent = int64_t(height) - m_extent.ascent;
  size_t runs = 0, cursor_positions = 0;
  const size_t whole = VeskLayoutBytes(layout, &runs, &cursor_positions);
  m_bytes = whole + VeskHeapBlock(sizeof *this) + VeskHeapBlock(sizeof(Layout)) +
            VeskHeapBlock(runs * sizeof(RunPlace)) +
            VeskHeapBlock(cursor_positions * sizeof(VeskTextCluster));
  // A layout made to measure a page (on a memory device context, whose
  // font options are not the window's, or without the display system's
  // graphics) is made again for the first paint, which does not take it:
  // it is kept whole, without the walk over its characters a window needs
  // (a fifth of the layout's time, most of it in fresh memory).
  if (to_measure || text.length() < kWindowedLength || !VeskCairoOf(dc)) return;
  KeepWindowed(dc, text.length(), whole);
}

VeskShapedLayout::~VeskShapedLayout() {}

int64_t VeskShapedLayout::GetHeight() const {
  return VeskExtentPixels(m_extent.ascent + m_extent.descent);
}

int64_t VeskShapedLayout::GetDescent() const { return VeskExtentPixels(m_extent.descent); }

bool VeskShapedLayout::IsFor(wxDC& dc) const {
  const PangoFontDescription* kept = pango_layout_get_font_description(m_layout->layout.get());
  const wxNativeFontInfo* font =
      dc.GetFont().IsOk() ? dc.GetFont().GetNativeFontInfo() : nullptr;
  const bool same_font =
      font && kept ? pango_font_description_equal(font->description, kept) : !font && !kept;
  return same_font && VeskLayoutTarget(dc) == m_layout->target;
}

// In the text colour, as the toolkit sets it for its text (ShowRuns); the
// device context's own state (clipping, transformation) stays as it was.  The
// first drawing takes the clusters too (a fifth of the time of the
// layout), so that the first step of a drag over the text costs what the
// others cost.
bool VeskShapedLayout::Draw(wxDC& dc, int64_t x, double y, int64_t from, int64_t to) {
  cairo_t* cairo = VeskCairoOf(dc);
  if (!cairo) return false;
  if (m_windowed && m_windowed->Measured()) KeepMeasuredPieces();
  if (m_windowed) {
    DrawWindow(cairo, dc, x, y, from, to);
    return true;
  }
  GetClusters();
  ShowRuns(cairo, dc, Places(), 0, x, y, from, to);
  return true;
}

// The glyphs of the runs at `places`, shifted by `shift` Pango units, that
// stand in the columns [from, to), in the text colour.
void VeskShapedLayout::ShowRuns(cairo_t* cairo, wxDC& dc, const std::vector<RunPlace>& places,
                                int64_t shift, int64_t x, double y, int64_t from, int64_t to) {
  const wxColour colour = dc.GetTextForeground();
  cairo_save(cairo);
  cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                        colour.Blue() / 255.0, colour.Alpha() / 255.0);
  for (const RunPlace& place : places) {
    const double baseline = y + double(place.baseline) / PANGO_SCALE;
    VeskShowGlyphsIn(cairo, place.run, place.left + shift, double(x), baseline,
                     from * PANGO_SCALE, to * PANGO_SCALE);
  }
  cairo_restore(cairo);
}

// Where each run of a layout stands, as the display system's iterator
// finds it: on its line's baseline, shifted as the display system shifts
// it (a run of a window, as the text laid out whole shifts a run of its
// font), its left edge that of its first cluster (the run's own extents
// measure each of its glyphs first).
void VeskShapedLayout::PlaceRuns(PangoLayout* layout, std::vector<RunPlace>* places,
                                 const Windowed* windowed) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  VeskRunWalk runs(layout);
  do {
    const PangoLayoutRun* run = runs.Run();
    runs.Next();
    if (!run) continue;  // the end of a line
    PangoRectangle logical;
    if (run->glyphs->num_glyphs > 0)
      pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
    else
      pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    const int baseline = windowed ? windowed->BaselineOf(run)
                                  : pango_layout_iter_get_baseline(iter) - run->y_offset;
    places->push_back(RunPlace{run, logical.x, baseline});
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  places->shrink_to_fit();
}

// Found once.
const std::vector<VeskShapedLayout::RunPlace>& VeskShapedLayout::Places() {
  std::vector<RunPlace>& places = m_layout->places;
  if (places.empty()) PlaceRuns(m_layout->layout.get(), &places);
  return places;
}

// A text measured in pieces finds its clusters by its pieces again; one
// that keeps a window without them is laid out whole once more, for its
// clusters alone (a selection in it needs them all).
const std::vector<VeskTextCluster>& VeskShapedLayout::GetClusters() {
  if (!m_clusters.empty()) return m_clusters;
  if (m_windowed && m_windowed->Measured()) {
    KeepMeasuredPieces();
    if (!m_clusters.empty()) return m_clusters;
  }
  if (!m_windowed) {
    m_clusters = VeskClustersOf(m_layout->layout.get());
    VeskDropHanded(m_skipped, &m_clusters);
    return m_clusters;
  }
  VeskLayoutPtr whole(pango_layout_copy(m_layout->layout.get()));
  pango_layout_set_text(whole.get(), m_windowed->utf8.data(),
                        static_cast<int>(m_windowed->utf8.size()));
  m_clusters = VeskClustersOf(whole.get());
  m_bytes = WindowedBytes();
  return m_clusters;
}
