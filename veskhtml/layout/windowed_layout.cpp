// A long text of one direction level kept as checkpoints and a window
// (VeskShapedLayout::Windowed, shaped_layout_state.h): a paint lays out
// only the characters around those in view, and places their glyphs where
// the text laid out whole places them, so that it draws as the whole text
// does at the cost of what it shows.
#include "shaped_layout_state.h"

int VeskLevelOfLine(PangoLayout* layout, int from) {
  if (pango_layout_get_line_count(layout) != 1) return -1;
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  int level = -1;
  for (GSList* r = line->runs; r; r = r->next) {
    const PangoItem* item = static_cast<const PangoGlyphItem*>(r->data)->item;
    if (item->offset < from) continue;
    if (level >= 0 && item->analysis.level != level) return -1;
    level = item->analysis.level;
  }
  return level;
}

void VeskAddShifts(PangoLayout* layout, int correction, std::vector<VeskRunShift>* shifts) {
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  for (GSList* r = line->runs; r; r = r->next) {
    const PangoLayoutRun* run = static_cast<const PangoLayoutRun*>(r->data);
    PangoFont* font = run->item->analysis.font;
    const int script = run->item->analysis.script;
    bool known = !font;
    for (const VeskRunShift& shift : *shifts)
      known = known || (shift.font == font && shift.script == script);
    if (known) continue;
    shifts->push_back(
        VeskRunShift{PANGO_FONT(g_object_ref(font)), script, run->y_offset + correction});
  }
}

namespace {

// Whether every run of the layout stands at one level, and the text holds
// no control of direction and nothing that ends a line or a paragraph;
// the characters handed before the text's own (`skipped`) aside.
bool OfOneLevel(PangoLayout* layout, const VeskLaidOutText& text, size_t skipped) {
  for (size_t k = skipped; k < text.codes.size(); ++k) {
    if (VeskBreaksOneLevel(text.codes[k])) return false;
  }
  return VeskLevelOfLine(layout, int(text.starts[skipped])) >= 0;
}

}  // namespace

VeskShapedLayout::Windowed::~Windowed() {
  for (const VeskRunShift& run_shift : shifts) g_object_unref(run_shift.font);
}

// A font is the same object in every layout of a context of the same
// font options; one in no run of the text laid out whole (in the
// characters a window alone takes otherwise, out of view) is not shifted.
int VeskShapedLayout::Windowed::BaselineOf(const PangoLayoutRun* run) const {
  const PangoFont* font = run->item->analysis.font;
  const VeskRunShift* found = nullptr;
  for (const VeskRunShift& run_shift : shifts) {
    if (run_shift.font != font) continue;
    if (run_shift.script == run->item->analysis.script) return baseline - run_shift.shift;
    found = &run_shift;
  }
  return baseline - (found ? found->shift : 0);
}

namespace {

// What a window holds: its layout (`layout_bytes`, as VeskLayoutBytes
// counts it, its layout and context objects among them) and the block of
// the places of its runs (`place_bytes`).
size_t WindowBytes(size_t layout_bytes, size_t place_bytes) {
  return layout_bytes + VeskHeapBlock(place_bytes);
}

}  // namespace

// The text laid out whole (its `length` characters holding `whole`
// bytes), where it is of one level, gives its checkpoints; it is let go,
// unless it holds no more than a window may (as the layout of a text of
// at most twice a window's characters does): it is then the window, from
// the first checkpoint to the text's end, and no drawing lays the text
// out again.
void VeskShapedLayout::KeepWindowed(wxDC& dc, size_t length, size_t whole) {
  PangoLayout* layout = m_layout->layout.get();
  const VeskLaidOutText laid = VeskTextOf(layout);
  if (!OfOneLevel(layout, laid, m_skipped)) return;
  std::vector<VeskTextCluster> clusters = VeskClusterUnits(layout, laid);
  VeskDropHanded(m_skipped, &clusters);
  const uint32_t skipped = laid.starts[m_skipped];
  std::unique_ptr<Windowed> windowed(new Windowed);
  windowed->right_to_left =
      pango_layout_get_line_readonly(layout, 0)->resolved_dir == PANGO_DIRECTION_RTL;
  windowed->utf8.assign(pango_layout_get_text(layout) + skipped);
  windowed->baseline = pango_layout_get_baseline(layout);
  VeskAddShifts(layout, 0, &windowed->shifts);
  windowed->budget = Windowed::Budget(whole / length);
  if (whole <= windowed->budget) {
    windowed->layout = std::move(m_layout->layout);
    PlaceRuns(windowed->layout.get(), &windowed->places);
    windowed->window_bytes = WindowBytes(whole, windowed->places.capacity() * sizeof(RunPlace));
  }
  // An empty layout keeps the font and context, for the layouts made later.
  m_layout->layout = VeskNewLayout(dc);
  KeepCheckpoints(std::move(windowed), std::move(clusters), [&](uint32_t character) {
    return laid.starts[character + m_skipped] - skipped;
  });
  if (m_windowed->layout) m_windowed->last = m_windowed->Count();
  m_bytes = WindowedBytes();
}

// Each cluster's columns (given in Pango units, in the text's order) are
// kept for a selection (a drag step costs what it costs in a text laid
// out whole), and in Pango units the checkpoints' edges: a checkpoint
// every kCheckpointLength characters, at the next cluster start, with
// its UTF-8 offset (`byte_of` a character, asked in the text's order).
void VeskShapedLayout::KeepCheckpoints(std::unique_ptr<Windowed> windowed,
                                       std::vector<VeskTextCluster> clusters,
                                       const std::function<uint32_t(uint32_t)>& byte_of) {
  VeskCheckpointSpacing spacing;
  for (const VeskTextCluster& cluster : clusters) {
    if (!spacing.Takes(cluster.first)) continue;
    windowed->characters.push_back(cluster.first);
    windowed->bytes.push_back(byte_of(cluster.first));
    windowed->edges.push_back(cluster.left);
  }
  for (VeskTextCluster& cluster : clusters) {
    cluster.left = static_cast<int32_t>(VeskPixels(cluster.left));
    cluster.right = static_cast<int32_t>(VeskPixels(cluster.right));
  }
  clusters.shrink_to_fit();
  m_clusters = std::move(clusters);
  windowed->characters.shrink_to_fit();
  windowed->bytes.shrink_to_fit();
  windowed->edges.shrink_to_fit();
  m_windowed = std::move(windowed);
}

// What a text kept as a window holds now: its UTF-8 form and the shifts
// of its runs, its checkpoints and clusters once kept (none while it is
// only measured), and the window while one is kept.
size_t VeskShapedLayout::WindowedBytes() const {
  const Windowed& w = *m_windowed;
  return VeskHeapBlock(sizeof *this) + VeskHeapBlock(sizeof(Layout)) + kVeskLayoutObjectBytes +
         VeskInstanceBytes(PANGO_TYPE_LAYOUT) + VeskInstanceBytes(PANGO_TYPE_CONTEXT) +
         VeskHeapBlock(sizeof(Windowed)) + VeskHeapBlock(w.utf8.capacity() + 1) +
         VeskHeapBlock(w.shifts.capacity() * sizeof(VeskRunShift)) +
         VeskHeapBlock(w.characters.capacity() * sizeof(uint32_t)) +
         VeskHeapBlock(w.bytes.capacity() * sizeof(uint32_t)) +
         VeskHeapBlock(w.edges.capacity() * sizeof(int64_t)) +
         VeskHeapBlock(m_clusters.capacity() * sizeof(VeskTextCluster)) + w.window_bytes;
}

// The window that holds the characters in the columns [from, to), made
// unless the one kept does; its glyphs in those columns drawn.
void VeskShapedLayout::DrawWindow(cairo_t* cairo, wxDC& dc, int64_t x, double y, int64_t from,
                                  int64_t to) {
  Windowed& w = *m_windowed;
  const size_t count = w.Count();
  const int64_t low = w.right_to_left ? -to * PANGO_SCALE : from * PANGO_SCALE;
  const int64_t high = w.right_to_left ? -from * PANGO_SCALE : to * PANGO_SCALE;
  // The checkpoints in view lie in [first, last): those before `first`
  // and from `last` on stand outside the columns.
  size_t first = 0;
  while (first + 1 < count && w.Key(first + 1) <= low) ++first;
  size_t last = first;
  while (last < count && w.Key(last) < high) ++last;
  if (last == first) ++last;
  auto holds = [&](size_t window_first, size_t window_last) {
    return (window_first == 0 || window_first + 1 <= first) &&
           (window_last >= count || window_last >= last + 1);
  };
  const bool kept = (w.layout && holds(w.first, w.last)) || LayOutWindow(dc, first, last);
  ShowRuns(cairo, dc, w.places, w.shift, x, y, from, to);
  if (kept) return;
  // Drawn from the window just made, which holds more than its budget.
  w.layout.reset();
  w.places.clear();
  w.places.shrink_to_fit();
  w.window_bytes = 0;
  m_bytes = WindowedBytes();
}

// The window from two checkpoints before `first` to two after `last`, laid
// out; its glyphs shift by the difference of the two edges of the first
// checkpoint in view (or the text's first character).  Answers whether it
// holds at most its budget, to be kept for the next drawing.
bool VeskShapedLayout::LayOutWindow(wxDC& dc, size_t first, size_t last) {
  Windowed& w = *m_windowed;
  w.layout.reset();
  w.places.clear();
  w.first = first >= 2 ? first - 2 : 0;
  w.last = std::min(w.Count(), last + 2);
  VeskLayoutPtr layout = VeskNewLayout(dc);
  const uint32_t start = w.ByteOf(w.first);
  pango_layout_set_text(layout.get(), w.utf8.data() + start,
                        static_cast<int>(w.ByteOf(w.last) - start));
  const size_t anchor = w.first == 0 ? 0 : w.first + 1;
  const std::vector<VeskTextCluster> clusters = VeskClusterUnits(layout.get());
  const uint32_t at = w.characters[anchor] - w.characters[w.first];
  const auto found = std::lower_bound(clusters.begin(), clusters.end(), at,
                                      [](const VeskTextCluster& cluster, uint32_t character) {
                                        return cluster.first < character;
                                      });
  w.shift = w.edges[anchor] - (found != clusters.end() ? found->left : 0);
  size_t runs = 0, cursor_positions = 0;
  const size_t bytes = VeskLayoutBytes(layout.get(), &runs, &cursor_positions);
  w.layout = std::move(layout);
  PlaceRuns(w.layout.get(), &w.places, &w);
  w.window_bytes = WindowBytes(bytes, w.places.capacity() * sizeof(RunPlace));
  m_bytes = WindowedBytes();
  return bytes <= w.budget;
}
