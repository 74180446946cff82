// The bytes a layout of the display system holds on the heap
// (pango_text.h), counted from the layout itself as the allocator hands
// them out: what the kept layouts of a page are bounded by.
#include "pango_text.h"

#include <algorithm>
#include <cstring>

// What a block of `bytes` takes on the heap: glibc's chunk, the bytes and
// its 8-byte header rounded up to 16, at least 32; nothing for no bytes.
size_t VeskHeapBlock(size_t bytes) {
  return bytes == 0 ? 0 : std::max<size_t>(32, (bytes + 8 + 15) & ~size_t(15));
}

namespace {

// What a slice of GLib's takes (the display system's items, runs, glyph
// strings and list links are slices): before GLib 2.76 a slab's share,
// the bytes rounded up to 16, without a header (the slabs themselves are
// few and large); since, a block of the allocator.
size_t SliceBlock(size_t bytes) {
  static const bool from_slabs = glib_check_version(2, 76, 0) != nullptr;
  return from_slabs ? (bytes + 15) & ~size_t(15) : VeskHeapBlock(bytes);
}

// What the display system keeps of each line and item beside what its
// headers show, and of each attribute an item carries.
const size_t kLinePrivateBytes = 48;
const size_t kItemPrivateBytes = 16;
const size_t kAttributeBytes = 64;

}  // namespace

size_t VeskInstanceBytes(GType type) {
  GTypeQuery query;
  g_type_query(type, &query);
  return VeskHeapBlock(query.instance_size);
}

// The bytes a laid-out layout holds: its text, the attributes of each
// character, and for each line its runs, each run's item (with the
// attributes it carries) and glyph string (as long as its space).  Also
// answers how many runs it has and the cursor positions (at most one
// cluster begins at each).
size_t VeskLayoutBytes(PangoLayout* layout, size_t* runs, size_t* cursor_positions) {
  const size_t link = SliceBlock(sizeof(GSList));
  size_t bytes = kVeskLayoutObjectBytes + VeskInstanceBytes(PANGO_TYPE_LAYOUT) +
                 VeskInstanceBytes(PANGO_TYPE_CONTEXT) +
                 VeskHeapBlock(std::strlen(pango_layout_get_text(layout)) + 1);
  int attribute_count = 0;
  const PangoLogAttr* attributes =
      pango_layout_get_log_attrs_readonly(layout, &attribute_count);
  bytes += VeskHeapBlock(sizeof(PangoLogAttr) * size_t(attribute_count));
  *cursor_positions = 0;
  for (int i = 0; i < attribute_count; ++i)
    *cursor_positions += attributes[i].is_cursor_position;
  *runs = 0;
  for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
    bytes += link + SliceBlock(sizeof(PangoLayoutLine) + kLinePrivateBytes);
    const PangoLayoutLine* laid = static_cast<const PangoLayoutLine*>(line->data);
    for (GSList* link_at = laid->runs; link_at; link_at = link_at->next) {
      const PangoGlyphItem* run = static_cast<const PangoGlyphItem*>(link_at->data);
      ++*runs;
      bytes += link + SliceBlock(sizeof(PangoGlyphItem));
      if (run->item) {
        bytes += SliceBlock(sizeof(PangoItem) + kItemPrivateBytes);
        bytes += g_slist_length(run->item->analysis.extra_attrs) *
                 (link + VeskHeapBlock(kAttributeBytes));
      }
      if (run->glyphs) {
        const size_t space = size_t(std::max(run->glyphs->space, run->glyphs->num_glyphs));
        bytes += SliceBlock(sizeof(PangoGlyphString)) +
                 VeskHeapBlock(space * sizeof(PangoGlyphInfo)) +
                 VeskHeapBlock(space * sizeof(int));
      }
    }
  }
  return bytes;
}
