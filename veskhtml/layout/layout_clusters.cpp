// The grapheme clusters of a text laid out whole and the columns each takes
// (shaped_text.h, pango_text.h): what a selection in a shaped word takes
// and where its highlight stands, read from the display system's layout as
// its own iterator gives them.
#include "pango_text.h"

#include <algorithm>

namespace {

// Each character's columns as the display system's iterator gives them
// (pango_layout_iter_get_char_extents), visited in visual order: its
// share of the glyphs it makes (the display system's own split of a
// ligature), in Pango units from the layout's left edge.  `widen` is
// called with the character and its two edges.
template <typename Widen>
void WalkCharacters(PangoLayout* layout, const VeskLaidOutText& text, Widen widen) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  size_t character = 0;
  do {
    character =
        text.CharacterAt(static_cast<size_t>(pango_layout_iter_get_index(iter)), character);
    if (character >= text.codes.size()) continue;
    PangoRectangle box;
    pango_layout_iter_get_char_extents(iter, &box);
    widen(character, box.x, box.x + box.width);
  } while (pango_layout_iter_next_char(iter));
  pango_layout_iter_free(iter);
}

// The character that starts at `byte`, looked for by steps from `near` (a
// glyph cluster's ends lie a character or a few from the one before it),
// else over the whole text; the text's length where none starts there.
size_t CharacterNear(const VeskLaidOutText& text, size_t byte, size_t near) {
  const size_t length = text.codes.size();
  size_t i = std::min(near, length);
  for (int steps = 0; steps < 16; ++steps) {
    if (text.starts[i] == byte) return i;
    if (text.starts[i] < byte ? i == length : i == 0) break;
    i = text.starts[i] < byte ? i + 1 : i - 1;
  }
  const auto found = std::lower_bound(text.starts.begin(), text.starts.end(), byte);
  return found != text.starts.end() && *found == byte ? size_t(found - text.starts.begin())
                                                      : length;
}

// The columns WalkCharacters gives, for a layout of one line, read from
// its runs' glyphs instead of asked of the iterator character by
// character (which measures the glyphs' extents in their font again at
// each character): as the iterator does, a glyph cluster runs from a
// glyph that starts one to the next that does, spans the sum of its
// glyphs' advances from where the clusters before it in its run end, and
// holds the characters from its glyphs' first byte to the next logical
// cluster's; each character takes the share of the cluster the iterator's
// integer division gives it, from the left (in a right-to-left run the
// cluster's last character first).  A character handed beside a text's
// own (`is_added`) takes no share of a cluster that holds one of the
// text's own: the text laid out whole, where it does not stand, shares a
// ligature across it among the cluster's other characters alone.  Where
// a run stands is asked of the iterator, at its first cluster.  Answers
// false where the glyphs are not as the display system makes them for
// text (a cluster without a character, a byte inside one), or the layout
// has more than one line: the iterator is asked then, afresh (and shares
// a cluster among all its characters).
template <typename IsAdded, typename Widen>
bool WalkGlyphClusters(PangoLayout* layout, const VeskLaidOutText& text, IsAdded is_added,
                       Widen widen) {
  if (pango_layout_get_line_count(layout) != 1) return false;
  const size_t length = text.codes.size();
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  VeskRunWalk runs(layout);
  bool sound = true;
  size_t near = 0;
  do {
    const PangoLayoutRun* run = runs.Run();
    runs.Next();
    if (!run) continue;  // the line's end
    const PangoGlyphString* glyphs = run->glyphs;
    const int count = glyphs->num_glyphs;
    if (count == 0 || run->item->length == 0) {
      sound = false;
      break;
    }
    PangoRectangle first;
    pango_layout_iter_get_cluster_extents(iter, nullptr, &first);
    const bool right_to_left = run->item->analysis.level % 2 == 1;
    int32_t x = first.x;
    for (int g = 0; g < count && sound;) {
      const int start = glyphs->log_clusters[g];
      int next = g + 1;
      int32_t width = glyphs->glyphs[g].geometry.width;
      for (; next < count && !glyphs->glyphs[next].attr.is_cluster_start; ++next)
        width += glyphs->glyphs[next].geometry.width;
      int end = run->item->length;
      if (!right_to_left && next < count) end = glyphs->log_clusters[next];
      if (right_to_left) {
        int before = g;
        while (before > 0 && glyphs->log_clusters[before - 1] == start) --before;
        if (before > 0) end = glyphs->log_clusters[before - 1];
      }
      // Most clusters are of one character, beside the one before.
      const size_t first_byte = size_t(run->item->offset + start);
      size_t from = right_to_left && near > 0 ? near - 1 : near;
      if (from >= length || text.starts[from] != first_byte)
        from = CharacterNear(text, first_byte, near);
      const size_t end_byte = size_t(run->item->offset + end);
      size_t to = from + 1;
      if (from >= length || text.starts[to] != end_byte)
        to = end > start ? CharacterNear(text, end_byte, from + 1) : from;
      sound = from < length && to > from && to <= length;
      const int64_t chars = int64_t(to) - int64_t(from);
      if (chars == 1) widen(from, x, x + width);
      int64_t own = 0;
      for (size_t c = from; chars > 1 && c < to; ++c) own += !is_added(c);
      const int64_t shares = own > 0 ? own : chars;
      for (int64_t p = 0, q = 0; chars > 1 && q < chars; ++q) {
        const size_t character = right_to_left ? to - 1 - size_t(q) : from + size_t(q);
        if (shares < chars && is_added(character)) continue;
        const int32_t x0 = int32_t(p * width / shares);
        const int32_t x1 = int32_t((p + 1) * width / shares);
        widen(character, x + x0, x + x1);
        ++p;
      }
      near = right_to_left ? from : to;
      x += width;
      g = next;
    }
  } while (sound && pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return sound;
}

}  // namespace

// The clusters are found in the text's order; then the layout's characters
// are visited in visual order (WalkGlyphClusters, or WalkCharacters where
// it cannot read them), and a cluster takes the columns of its characters
// (in Pango units, which fit the columns' integers in a layout narrower
// than 2^21 pixels).  The layout's text is read once by a caller that
// needs it too.
std::vector<VeskTextCluster> VeskClusterUnits(PangoLayout* layout, const VeskLaidOutText& text,
                                              const std::vector<bool>* added, size_t skipped) {
  std::vector<VeskTextCluster> clusters;
  const size_t length = text.codes.size();
  if (length == 0) return clusters;

  int attribute_count = 0;
  const PangoLogAttr* attributes =
      pango_layout_get_log_attrs_readonly(layout, &attribute_count);
  auto starts_cluster = [&](size_t i) {
    return i == 0 || (int64_t(i) < attribute_count &&
                      VeskStartsCluster(text.codes.data(), attributes, i));
  };
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) count += starts_cluster(i);
  clusters.reserve(count);
  for (size_t i = 0; i < length; ++i) {
    if (starts_cluster(i))
      clusters.push_back(VeskTextCluster{static_cast<uint32_t>(i), INT32_MAX, INT32_MIN});
  }

  // The cluster that holds a character, looked for first where the one
  // before was.
  auto holds = [&clusters](size_t k, size_t character) {
    return clusters[k].first <= character &&
           (k + 1 == clusters.size() || character < clusters[k + 1].first);
  };
  size_t k = 0;
  auto widen = [&](size_t character, int32_t left, int32_t right) {
    if (!holds(k, character)) {
      if (k + 1 < clusters.size() && holds(k + 1, character))
        ++k;
      else if (k > 0 && holds(k - 1, character))
        --k;
      else
        k = static_cast<size_t>(std::upper_bound(clusters.begin(), clusters.end(), character,
                                                 [](size_t at, const VeskTextCluster& c) {
                                                   return at < c.first;
                                                 }) -
                                clusters.begin() - 1);
    }
    VeskTextCluster& cluster = clusters[k];
    cluster.left = std::min(cluster.left, std::min(left, right));
    cluster.right = std::max(cluster.right, std::max(left, right));
  };
  auto is_added = [added, skipped](size_t character) {
    return added && character >= skipped && character - skipped < added->size() &&
           (*added)[character - skipped];
  };
  if (!WalkGlyphClusters(layout, text, is_added, widen)) {
    for (VeskTextCluster& cluster : clusters) {
      cluster.left = INT32_MAX;
      cluster.right = INT32_MIN;
    }
    WalkCharacters(layout, text, widen);
  }
  for (VeskTextCluster& cluster : clusters) {
    if (cluster.left > cluster.right) cluster.left = cluster.right = 0;
  }
  return clusters;
}

std::vector<VeskTextCluster> VeskClusterUnits(PangoLayout* layout) {
  return VeskClusterUnits(layout, VeskTextOf(layout));
}

// The same in whole pixels.
std::vector<VeskTextCluster> VeskClustersOf(PangoLayout* layout,
                                            const std::vector<bool>* added, size_t skipped) {
  std::vector<VeskTextCluster> clusters =
      VeskClusterUnits(layout, VeskTextOf(layout), added, skipped);
  for (VeskTextCluster& cluster : clusters) {
    cluster.left = static_cast<int32_t>(VeskPixels(cluster.left));
    cluster.right = static_cast<int32_t>(VeskPixels(cluster.right));
  }
  return clusters;
}
