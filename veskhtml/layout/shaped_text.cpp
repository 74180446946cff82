// Text as the display system shapes it (shaped_text.h), through Pango, the
// text layout the toolkit draws with on GTK.  A layout is made on the
// device context's own cairo context where it has one, so that it measures
// with the same font options (hinting, resolution) as the toolkit's text
// extents and drawing.
#include "shaped_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <pango/pangocairo.h>
#include <wx/dc.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include "veskhtml/reader/utf8.h"

namespace {

// The ranges of simple characters (shaped_text.h), inclusive.  Left out on
// purpose: the soft hyphen (U+00AD), combining marks (U+0300-036F,
// U+0483-0489, U+1AB0-1AFF, U+1DC0-1DFF, U+20D0-20FF), the invisible
// controls and separators (U+200B-200F, U+2028-202F, U+2060-206F), and
// every script from Armenian on, among them the right-to-left and joining
// ones.
const struct {
  uint32_t first, last;
} kSimpleRanges[] = {
    {0x0009, 0x0009}, {0x0020, 0x007E}, {0x00A0, 0x00AC}, {0x00AE, 0x02FF},
    {0x0370, 0x0482}, {0x048A, 0x052F}, {0x1E00, 0x1FFF}, {0x2010, 0x2027},
    {0x2030, 0x205E}, {0x2070, 0x20CF}, {0x2100, 0x2BFF},
};

bool IsSimpleCharacter(uint32_t code) {
  for (const auto& range : kSimpleRanges) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

// The viramas that join the consonant after them into a conjunct, and
// those consonants (Devanagari, Bengali, Gujarati, Oriya, Telugu and
// Malayalam), inclusive ranges.
const uint32_t kLinkers[] = {0x094D, 0x09CD, 0x0ACD, 0x0B4D, 0x0C4D, 0x0D4D};
const struct {
  uint32_t first, last;
} kConsonants[] = {
    {0x0915, 0x0939}, {0x0958, 0x095F}, {0x0978, 0x097F}, {0x0995, 0x09B9}, {0x09DC, 0x09DF},
    {0x09F0, 0x09F1}, {0x0A95, 0x0AB9}, {0x0AF9, 0x0AF9}, {0x0B15, 0x0B39}, {0x0B5C, 0x0B5F},
    {0x0B71, 0x0B71}, {0x0C15, 0x0C39}, {0x0C58, 0x0C5A}, {0x0D15, 0x0D3A},
};

bool IsLinker(uint32_t code) {
  return std::find(std::begin(kLinkers), std::end(kLinkers), code) != std::end(kLinkers);
}

bool IsConjunctConsonant(uint32_t code) {
  for (const auto& range : kConsonants) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

// Whether a grapheme cluster starts at character i > 0, given the display
// system's cursor positions.  Its text layout still puts a cursor position
// inside a conjunct (between a virama, maybe followed by a zero-width
// joiner, and the consonant after it), where Unicode now keeps the
// conjunct one cluster; a selection never ends there.
inline bool StartsCluster(const wchar_t* text, const PangoLogAttr* attributes, size_t i) {
  if (!attributes[i].is_cursor_position) return false;
  if (!IsConjunctConsonant(text[i])) return true;
  size_t before = i - 1;
  if (text[before] == 0x200D && before > 0) --before;
  return !IsLinker(text[before]);
}

// The characters that are a grapheme cluster of their own whatever stands
// around them (the controls of the grapheme rules: C0 and C1 controls but
// the line ends, and the invisible format characters but the joiners and
// the marks that join what follows), inclusive ranges.
const struct {
  uint32_t first, last;
} kStandingAlone[] = {
    {0x0000, 0x0009}, {0x000B, 0x000C}, {0x000E, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD},
    {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200B}, {0x200E, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
};

bool StandsAlone(uint32_t code) {
  for (const auto& range : kStandingAlone) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

// Unicode's Default_Ignorable_Code_Point (DerivedCoreProperties, Unicode
// 15.0), inclusive ranges.
const struct {
  uint32_t first, last;
} kIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

bool IsIgnorable(uint32_t code) {
  for (const auto& range : kIgnorable) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

// A stretch of characters that stand alone that is worth passing over
// when the display system's rules are asked for a text's clusters.
const size_t kLongStretch = 64;

// Writes the UTF-8 form of `length` characters to `out`, which has room
// for four bytes a character; answers how many bytes it wrote, or
// SIZE_MAX where a character has none (a lone surrogate).
size_t WriteUTF8(const wchar_t* codes, size_t length, char* out) {
  char* const begin = out;
  for (size_t k = 0; k < length; ++k) {
    const uint32_t code = static_cast<uint32_t>(codes[k]);
    out = VeskWriteUTF8(out, code);
    if (!out) return SIZE_MAX;
  }
  return static_cast<size_t>(out - begin);
}

// Characters' UTF-8 form as the toolkit's conversion gives it, written
// here a character at a time (that conversion costs a word of a million
// characters several times more), into memory that is not cleared first:
// of its four bytes a character, the pages no byte is written to are
// never touched.  Characters of which one has no UTF-8 form are left to
// the toolkit.
class UTF8Form {
public:
  UTF8Form(const wchar_t* codes, size_t length)
      : m_bytes(new char[4 * length + 1]), m_size(WriteUTF8(codes, length, m_bytes.get())) {
    if (m_size != SIZE_MAX) return;
    const wxString copy(codes, length);
    const wxScopedCharBuffer converted = copy.utf8_str();  // held by the copy
    m_size = converted.length();
    m_bytes.reset(new char[m_size + 1]);
    std::memcpy(m_bytes.get(), converted.data(), m_size);
  }
  const char* data() const { return m_bytes.get(); }
  size_t size() const { return m_size; }

private:
  std::unique_ptr<char[]> m_bytes;
  size_t m_size;
};

// Marks in `starts` the clusters that begin in [from, to) of the text, a
// piece that starts and ends at the ends of the text or next to characters
// that stand alone, by the display system's rules.  The rules for a script
// (those of Indic scripts join a joiner with both its neighbours) are
// those of the script of the run the piece's first characters continue in
// the text: a character of that script (`context`, 0 for none) is handed
// over before the piece.  Without one, the piece is read where it stands
// in the text (a word of a million characters may be one piece).
void MarkClusterStarts(const wxString& text, size_t from, size_t to, wchar_t context,
                       std::vector<bool>* starts) {
  const size_t before = context ? 1 : 0;
  wxString piece;
  if (context) {
    piece += wxUniChar(static_cast<uint32_t>(context));
    piece += text.substr(from, to - from);
  }
  const wchar_t* codes = context ? piece.wc_str() : text.wc_str() + from;
  const size_t length = before + to - from;
  const UTF8Form utf8(codes, length);
  std::vector<PangoLogAttr> attributes(length + 1);
  pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1,
                      pango_language_get_default(), attributes.data(),
                      static_cast<int>(attributes.size()));
  for (size_t i = 0; i < to - from; ++i)
    (*starts)[from + i] = i == 0 || StartsCluster(codes, attributes.data(), before + i);
}

// Moves *scanned on to `to`, keeping in *scripted the last character passed
// that is of a script of its own (neither common to all scripts nor
// inherited from the character before): the script of the run the text
// at `to` continues in.
void FollowScripts(const wchar_t* codes, size_t to, size_t* scanned, wchar_t* scripted) {
  for (; *scanned < to; ++*scanned) {
    const GUnicodeScript script = g_unichar_get_script(static_cast<gunichar>(codes[*scanned]));
    if (script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
        script != G_UNICODE_SCRIPT_UNKNOWN)
      *scripted = codes[*scanned];
  }
}

bool IsJoiner(wchar_t code) { return code == 0x200C || code == 0x200D; }

// Where the stretch of characters that stand alone that starts at `from`
// ends.
size_t StretchEnd(const wchar_t* codes, size_t length, size_t from) {
  while (from < length && StandsAlone(codes[from])) ++from;
  return from;
}

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
typedef std::unique_ptr<PangoLayout, LayoutDeleter> LayoutPtr;

// The device context's cairo context; null where it draws without one.
cairo_t* CairoOf(wxDC& dc) {
  wxGraphicsContext* graphics = dc.GetGraphicsContext();
  return graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
}

// A layout in the device context's font, on its cairo context; without one
// on the default font map (the same fonts, maybe other font options).
LayoutPtr NewLayout(wxDC& dc) {
  cairo_t* cairo = CairoOf(dc);
  PangoLayout* layout = nullptr;
  if (cairo) {
    layout = pango_cairo_create_layout(cairo);
  } else {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    layout = pango_layout_new(context);
    g_object_unref(context);
  }
  const wxNativeFontInfo* font =
      dc.GetFont().IsOk() ? dc.GetFont().GetNativeFontInfo() : nullptr;
  if (font) pango_layout_set_font_description(layout, font->description);
  return LayoutPtr(layout);
}

LayoutPtr NewLayout(wxDC& dc, const wxString& text) {
  LayoutPtr layout = NewLayout(dc);
  const wxScopedCharBuffer bytes = text.utf8_str();
  pango_layout_set_text(layout.get(), bytes.data(), static_cast<int>(bytes.length()));
  return layout;
}

// A layout's text: its characters and where each starts in its UTF-8 form
// (the text's length in bytes last).
struct LaidOutText {
  std::vector<wchar_t> codes;
  std::vector<uint32_t> starts;

  // The character that starts at a byte, looked for first next to the one
  // found before (a layout is visited character by character); the
  // text's length for a byte past the last character.
  size_t CharacterAt(size_t byte, size_t before) const {
    if (before + 1 < codes.size() && starts[before + 1] == byte) return before + 1;
    if (before > 0 && before <= codes.size() && starts[before - 1] == byte) return before - 1;
    return static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), byte) -
                               starts.begin());
  }
};

LaidOutText TextOf(PangoLayout* layout) {
  LaidOutText text;
  const char* bytes = pango_layout_get_text(layout);
  const size_t length = static_cast<size_t>(g_utf8_strlen(bytes, -1));
  text.starts.reserve(length + 1);
  text.codes.reserve(length);
  // The display system keeps its text valid UTF-8.
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* const begin = at;
  while (*at) {
    text.starts.push_back(static_cast<uint32_t>(at - begin));
    uint32_t code = *at++;
    if (code >= 0xC0) {
      const int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : 1;
      code &= 0x3F >> more;
      for (int k = 0; k < more && *at; ++k) code = (code << 6) | (*at++ & 0x3F);
    }
    text.codes.push_back(static_cast<wchar_t>(code));
  }
  text.starts.push_back(static_cast<uint32_t>(at - begin));
  return text;
}

int64_t Pixels(int64_t pango_units) {
  return pango_units >= 0 ? (pango_units + PANGO_SCALE / 2) / PANGO_SCALE
                          : -((-pango_units + PANGO_SCALE / 2) / PANGO_SCALE);
}

// Whole pixels as the toolkit's text extents give them: rounded up.
int64_t ExtentPixels(int64_t pango_units) {
  return static_cast<int64_t>(std::ceil(double(pango_units) / PANGO_SCALE));
}

// Each character's columns as the display system's iterator gives them
// (pango_layout_iter_get_char_extents), visited in visual order: its
// share of the glyphs it makes (the display system's own split of a
// ligature), in Pango units from the layout's left edge.  `widen` is
// called with the character and its two edges.
template <typename Widen>
void WalkCharacters(PangoLayout* layout, const LaidOutText& text, Widen widen) {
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
size_t CharacterNear(const LaidOutText& text, size_t byte, size_t near) {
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
// cluster's last character first).  Where a run stands is asked of the
// iterator, at its first cluster.  Answers false where the glyphs are not
// as the display system makes them for text (a cluster without a
// character, a byte inside one), or the layout has more than one line:
// the iterator is asked then, afresh.
template <typename Widen>
bool WalkGlyphClusters(PangoLayout* layout, const LaidOutText& text, Widen widen) {
  if (pango_layout_get_line_count(layout) != 1) return false;
  const size_t length = text.codes.size();
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  bool sound = true;
  size_t near = 0;
  do {
    const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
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
      for (int64_t p = 0; chars > 1 && p < chars; ++p) {
        const int32_t x0 = int32_t(p * width / chars);
        const int32_t x1 = int32_t((p + 1) * width / chars);
        widen(right_to_left ? to - 1 - size_t(p) : from + size_t(p), x + x0, x + x1);
      }
      near = right_to_left ? from : to;
      x += width;
      g = next;
    }
  } while (sound && pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return sound;
}

// The clusters are found in the text's order; then the layout's characters
// are visited in visual order (WalkGlyphClusters, or WalkCharacters where
// it cannot read them), and a cluster takes the columns of its characters
// (in Pango units, which fit the columns' integers in a layout narrower
// than 2^21 pixels).  The layout's text is read once by a caller that
// needs it too.
std::vector<VeskTextCluster> ClusterUnits(PangoLayout* layout, const LaidOutText& text) {
  std::vector<VeskTextCluster> clusters;
  const size_t length = text.codes.size();
  if (length == 0) return clusters;

  int attribute_count = 0;
  const PangoLogAttr* attributes =
      pango_layout_get_log_attrs_readonly(layout, &attribute_count);
  auto starts_cluster = [&](size_t i) {
    return i == 0 ||
           (int64_t(i) < attribute_count && StartsCluster(text.codes.data(), attributes, i));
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
  if (!WalkGlyphClusters(layout, text, widen)) {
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

std::vector<VeskTextCluster> ClusterUnits(PangoLayout* layout) {
  return ClusterUnits(layout, TextOf(layout));
}

// The same in whole pixels.
std::vector<VeskTextCluster> ClustersOf(PangoLayout* layout) {
  std::vector<VeskTextCluster> clusters = ClusterUnits(layout);
  for (VeskTextCluster& cluster : clusters) {
    cluster.left = static_cast<int32_t>(Pixels(cluster.left));
    cluster.right = static_cast<int32_t>(Pixels(cluster.right));
  }
  return clusters;
}

// The glyphs of one run of a layout that stand in the columns [from, to)
// (Pango units from the layout's left edge, which stands at x; the run
// starts at run_left), drawn on the run's baseline.  A glyph stands where
// its origin and offset put it, as wide as its advance.  The glyphs are
// placed as the display system places them when it draws the layout whole:
// each from the same sums of the same Pango units.
void ShowGlyphsIn(cairo_t* cairo, const PangoGlyphItem* run, int64_t run_left, double x,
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

}  // namespace

bool VeskIsSimpleText(const wxString& text, size_t from, size_t to) {
  wxString::const_iterator it = text.begin() + from;
  for (size_t i = from; i < to; ++i, ++it) {
    if (!IsSimpleCharacter((*it).GetValue())) return false;
  }
  return true;
}

// The display system's rules take some 150 ns a character; long stretches
// of characters that stand alone (a word of zero-width spaces) are passed
// over, each character a cluster, and the rules asked for the pieces
// between them, whose clusters nothing beyond such a character changes.
// A piece in which no two characters that do not stand alone follow each
// other (a mark of direction after each letter) is all clusters of one
// character, unless one of them is a joiner (ZWJ or ZWNJ: the display
// system's rules break after neither, nor before a ZWJ): the rules are
// asked only then.
std::vector<bool> VeskClusterStarts(const wxString& text) {
  const size_t length = text.length();
  std::vector<bool> starts(length, true);
  const wchar_t* codes = text.wc_str();
  size_t scanned = 0;    // of the characters read for their scripts
  wchar_t scripted = 0;  // the last of them of a script of its own
  for (size_t i = 0; i < length;) {
    size_t end = StretchEnd(codes, length, i);
    if (end - i < kLongStretch && end < length) {
      // A piece up to the next long stretch (or the end), asked of the rules.
      bool one_by_one = true, joins = false;
      while (end < length) {
        const size_t own = end;
        for (; end < length && !StandsAlone(codes[end]); ++end) joins = joins || IsJoiner(codes[end]);
        one_by_one = one_by_one && (end == own || (end - own == 1 && !IsJoiner(codes[own])));
        const size_t stretch_end = StretchEnd(codes, length, end);
        if (stretch_end - end >= kLongStretch) break;
        end = stretch_end;
      }
      // The rules join a joiner with a character that stands alone next to
      // it, so a piece asked reaches a character into the long stretches
      // beside it (whose other characters the joiner cannot reach).
      // A joiner's rules may also depend on the script of the run it stands
      // in, which a letter before the stretch may have begun.
      if (!one_by_one) {
        const size_t from = i > 0 && StandsAlone(codes[i - 1]) ? i - 1 : i;
        if (joins && from > 0) FollowScripts(codes, from, &scanned, &scripted);
        MarkClusterStarts(text, from, end < length ? end + 1 : end,
                          joins && from > 0 ? scripted : 0, &starts);
      }
    }
    i = end;
  }
  return starts;
}

bool VeskIsDefaultIgnorable(uint32_t code) { return IsIgnorable(code); }

bool VeskHasIgnorableStretch(const wxString& text, size_t length) {
  size_t stretch = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    stretch = IsIgnorable((*it).GetValue()) ? stretch + 1 : 0;
    if (stretch >= length) return true;
  }
  return false;
}

namespace {

// Rule L2 over items of the given levels: from the highest level down to
// the lowest odd one, every sequence of items at that level or higher is
// reversed in [items, items + count), which lists the items.  Levels stay
// below 128, so the work is at most 128 times the items.
void ReverseByLevels(const uint8_t* levels, uint8_t own_level, uint32_t* items, size_t count) {
  uint8_t highest = own_level, lowest_odd = own_level | 1;
  for (size_t k = 0; k < count; ++k) {
    highest = std::max(highest, levels[items[k]]);
    if (levels[items[k]] & 1) lowest_odd = std::min(lowest_odd, levels[items[k]]);
  }
  for (int level = highest; level >= lowest_odd; --level) {
    for (size_t k = 0; k < count;) {
      if (levels[items[k]] < level) {
        ++k;
        continue;
      }
      size_t end = k;
      while (end < count && levels[items[end]] >= level) ++end;
      std::reverse(items + k, items + end);
      k = end;
    }
  }
}

}  // namespace

std::vector<size_t> VeskVisualOrder(const std::vector<uint8_t>& levels, uint8_t own_level) {
  std::vector<uint32_t> order;
  VeskVisualOrderInto(levels.data(), levels.size(), own_level, &order);
  return std::vector<size_t>(order.begin(), order.end());
}

// Parts that follow each other at one level are reversed together or not
// at all, so where they make few runs of one level the rule is taken over
// the runs (a word cut at every script change may hold a million parts at
// the deepest level, one run); a run's own parts then stand reversed where
// the rule reversed it an odd number of times, every level from its own
// down to the lowest odd one: where its level is odd.  Where nearly every
// part is a run of its own, the parts are reordered themselves, in no more
// memory than their order.  A word's parts are counted in 32 bits, as its
// runs are: the order of a word of a million pieces is 4 MB of memory
// written once, in the caller's list.
void VeskVisualOrderInto(const uint8_t* levels, size_t count, uint8_t own_level,
                         std::vector<uint32_t>* order) {
  const size_t first = order->size();
  size_t runs = 0;
  for (size_t k = 0; k < count; ++k) runs += k == 0 || levels[k] != levels[k - 1];
  if (2 * runs > count) {
    for (size_t k = 0; k < count; ++k) order->push_back(static_cast<uint32_t>(k));
    ReverseByLevels(levels, own_level, order->data() + first, count);
    return;
  }
  std::vector<uint32_t> starts;  // of each run, and the parts' count last
  std::vector<uint8_t> run_levels;
  starts.reserve(runs + 1);
  run_levels.reserve(runs);
  for (size_t k = 0; k < count; ++k) {
    if (k > 0 && levels[k] == levels[k - 1]) continue;
    starts.push_back(static_cast<uint32_t>(k));
    run_levels.push_back(levels[k]);
  }
  starts.push_back(static_cast<uint32_t>(count));
  std::vector<uint32_t> run_order(runs);
  for (size_t k = 0; k < runs; ++k) run_order[k] = static_cast<uint32_t>(k);
  ReverseByLevels(run_levels.data(), own_level, run_order.data(), runs);
  for (uint32_t run : run_order) {
    const uint32_t begin = starts[run], end = starts[run + 1];
    const bool reversed = run_levels[run] & 1;
    for (uint32_t k = 0; k < end - begin; ++k)
      order->push_back(reversed ? end - 1 - k : begin + k);
  }
}

namespace {

// Whether the display system's script runs take a script of this value
// as one of its own: not common to all scripts, inherited or unknown.
bool IsRealScript(int script) {
  return script > G_UNICODE_SCRIPT_INHERITED && script != G_UNICODE_SCRIPT_UNKNOWN;
}

// Whether a character common to all scripts may be one of a pair (a
// bracket, a quotation mark, a sign that has a mirror image), which
// Pango's script runs give the script of its opening one.
bool MayBePaired(gunichar code) {
  gunichar mirror = 0;
  switch (g_unichar_type(code)) {
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_CLOSE_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_FINAL_PUNCTUATION:
      return true;
    default:
      return g_unichar_get_mirror_char(code, &mirror);
  }
}

// The scripts as Pango's script runs give them over a text without a
// character that may be paired: a run takes the script of its first
// character of a script of its own, and ends before a character of
// another; the characters of no script of their own take the run's.
// False, *scripts all 0 again, where the text holds such a character.
bool ScriptsOfRuns(const wxString& text, std::vector<uint8_t>* scripts) {
  const wchar_t* codes = text.wc_str();
  const size_t length = text.length();
  int run = G_UNICODE_SCRIPT_COMMON;
  size_t run_start = 0;
  for (size_t i = 0; i < length; ++i) {
    const gunichar code = static_cast<gunichar>(codes[i]);
    const int script = g_unichar_get_script(code);
    if (script == G_UNICODE_SCRIPT_COMMON && MayBePaired(code)) {
      std::fill(scripts->begin(), scripts->begin() + run_start, uint8_t(0));
      return false;
    }
    if (!IsRealScript(script)) continue;
    if (IsRealScript(run) && script != run) {
      std::fill(scripts->begin() + run_start, scripts->begin() + i, uint8_t(run));
      run_start = i;
    }
    run = script;
  }
  std::fill(scripts->begin() + run_start, scripts->end(), uint8_t(run));
  return true;
}

}  // namespace

// Pango's script runs are read over the text's UTF-8 form, one pass,
// where the text holds a character that may be paired; without one, its
// runs are as simply found without Pango (the text's UTF-8 form and
// Pango's iterator cost a word of a million characters of many scripts a
// twentieth of its set).
std::vector<uint8_t> VeskCharacterScripts(const wxString& text) {
  std::vector<uint8_t> scripts(text.length(), 0);
  if (text.empty() || ScriptsOfRuns(text, &scripts)) return scripts;
  const UTF8Form utf8(text.wc_str(), text.length());
  PangoScriptIter* iter = pango_script_iter_new(utf8.data(), static_cast<int>(utf8.size()));
  size_t i = 0;
  do {
    const char *start = nullptr, *end = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    pango_script_iter_get_range(iter, &start, &end, &script);
    for (const char* at = start; at < end && i < scripts.size(); at = g_utf8_next_char(at))
      scripts[i++] = static_cast<uint8_t>(std::max(0, std::min(255, int(script))));
  } while (pango_script_iter_next(iter));
  pango_script_iter_free(iter);
  return scripts;
}

uint32_t VeskCarrierOf(uint8_t script) {
  switch (script) {
    case G_UNICODE_SCRIPT_ARABIC:
      return 0x061C;
    case G_UNICODE_SCRIPT_HEBREW:
      return 0x05D0;
    case G_UNICODE_SCRIPT_LATIN:
      return 'a';
    default:
      return 0;
  }
}

uint32_t VeskScriptCarrier(const wxString& text, size_t from, size_t to, uint8_t script) {
  const uint32_t carrier = VeskCarrierOf(script);
  if (!carrier) return 0;
  wxString::const_iterator it = text.begin() + from;
  for (size_t i = from; i < to; ++i, ++it) {
    if (g_unichar_get_script((*it).GetValue()) == GUnicodeScript(script)) return 0;
  }
  return carrier;
}

bool VeskCarrierShapedAsNothing(uint32_t carrier) { return carrier != 0 && carrier != 0x061C; }

namespace {

// A layout of a text that holds a carrier: the carrier's bytes carry an
// empty shape (no ink, no width), an item of their own whose script the
// script runs still read.  It stands after the override's opener, which
// gives the paragraph its direction before any letter does.
LayoutPtr NewCarriedLayout(wxDC& dc, const wxString& text, uint32_t carrier) {
  const size_t at = VeskCarrierShapedAsNothing(carrier) ? text.find(wxUniChar(carrier))
                                                         : wxString::npos;
  LayoutPtr layout = NewLayout(dc, text);
  if (at == wxString::npos) return layout;
  const size_t start = text.substr(0, at).utf8_str().length();
  const size_t end = start + wxString(text[at]).utf8_str().length();
  PangoRectangle nothing = {0, 0, 0, 0};
  PangoAttribute* shape = pango_attr_shape_new(&nothing, &nothing);
  shape->start_index = static_cast<guint>(start);
  shape->end_index = static_cast<guint>(end);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, shape);
  pango_layout_set_attributes(layout.get(), attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

}  // namespace

std::vector<VeskTextCluster> VeskLayOutClusters(wxDC& dc, const wxString& text,
                                                uint32_t carrier) {
  if (text.empty()) return std::vector<VeskTextCluster>();
  return ClustersOf(NewCarriedLayout(dc, text, carrier).get());
}

bool VeskDrawsNothing(wxDC& dc, const wxString& text, uint32_t carrier) {
  PangoRectangle ink;
  pango_layout_get_extents(NewCarriedLayout(dc, text, carrier).get(), &ink, nullptr);
  return ink.width <= 0 || ink.height <= 0;
}

void VeskMeasureCarried(wxDC& dc, const wxString& text, uint32_t carrier, int64_t* width,
                        int64_t* height, int64_t* descent) {
  LayoutPtr layout = NewCarriedLayout(dc, text, carrier);
  int units_wide = 0, units_high = 0;
  pango_layout_get_size(layout.get(), &units_wide, &units_high);
  *width = ExtentPixels(units_wide);
  *height = ExtentPixels(units_high);
  *descent = ExtentPixels(int64_t(units_high) - pango_layout_get_baseline(layout.get()));
}

bool VeskDrawCarried(wxDC& dc, const wxString& text, uint32_t carrier, int x, int y) {
  cairo_t* cairo = CairoOf(dc);
  if (!cairo) return false;
  LayoutPtr layout = NewCarriedLayout(dc, text, carrier);
  const wxColour colour = dc.GetTextForeground();
  cairo_save(cairo);
  cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                        colour.Blue() / 255.0, colour.Alpha() / 255.0);
  cairo_move_to(cairo, x, y);
  pango_cairo_show_layout(cairo, layout.get());
  cairo_restore(cairo);
  return true;
}

// ---------------------------------------------------------------------------
// A text laid out and kept

namespace {

struct FontOptionsDeleter {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
typedef std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> FontOptionsPtr;

// What of a device context a layout on it depends on besides the font: its
// scale, and on a cairo context its transformation (without the
// translation) and font options (the target's with the context's own over
// them), as the display system's text layout takes them.
struct LayoutTarget {
  double scale, user_x, user_y;
  bool cairo;
  cairo_matrix_t matrix;
  FontOptionsPtr options;

  explicit LayoutTarget(wxDC& dc) : cairo(false), options(cairo_font_options_create()) {
    scale = dc.GetContentScaleFactor();
    dc.GetUserScale(&user_x, &user_y);
    cairo_matrix_init_identity(&matrix);
    cairo_t* context = CairoOf(dc);
    if (!context) return;
    cairo = true;
    cairo_get_matrix(context, &matrix);
    matrix.x0 = matrix.y0 = 0;
    cairo_surface_get_font_options(cairo_get_target(context), options.get());
    FontOptionsPtr own(cairo_font_options_create());
    cairo_get_font_options(context, own.get());
    cairo_font_options_merge(options.get(), own.get());
  }

  bool operator==(const LayoutTarget& other) const {
    return scale == other.scale && user_x == other.user_x && user_y == other.user_y &&
           cairo == other.cairo && matrix.xx == other.matrix.xx &&
           matrix.yx == other.matrix.yx && matrix.xy == other.matrix.xy &&
           matrix.yy == other.matrix.yy &&
           cairo_font_options_equal(options.get(), other.options.get());
  }
};

// What a block of `bytes` takes on the heap: glibc's chunk, the bytes and
// its 8-byte header rounded up to 16, at least 32; nothing for no bytes.
size_t HeapBlock(size_t bytes) {
  return bytes == 0 ? 0 : std::max<size_t>(32, (bytes + 8 + 15) & ~size_t(15));
}

// What a slice of GLib's takes (the display system's items, runs, glyph
// strings and list links are slices): before GLib 2.76 a slab's share,
// the bytes rounded up to 16, without a header (the slabs themselves are
// few and large); since, a block of the allocator.
size_t SliceBlock(size_t bytes) {
  static const bool from_slabs = glib_check_version(2, 76, 0) != nullptr;
  return from_slabs ? (bytes + 15) & ~size_t(15) : HeapBlock(bytes);
}

// What the display system keeps of a layout beside what its lines give:
// its layout and context objects, their font description, font options
// and language (a few hundred bytes), and the private parts of each line
// and item that its headers do not show.
const size_t kObjectBytes = 1024;
const size_t kLinePrivateBytes = 48;
const size_t kItemPrivateBytes = 16;
const size_t kAttributeBytes = 64;

size_t InstanceBytes(GType type) {
  GTypeQuery query;
  g_type_query(type, &query);
  return HeapBlock(query.instance_size);
}

// The bytes a laid-out layout holds: its text, the attributes of each
// character, and for each line its runs, each run's item (with the
// attributes it carries) and glyph string (as long as its space).  Also
// answers how many runs it has and the cursor positions (at most one
// cluster begins at each).
size_t LayoutBytes(PangoLayout* layout, size_t* runs, size_t* cursor_positions) {
  const size_t link = SliceBlock(sizeof(GSList));
  size_t bytes = kObjectBytes + InstanceBytes(PANGO_TYPE_LAYOUT) +
                 InstanceBytes(PANGO_TYPE_CONTEXT) +
                 HeapBlock(std::strlen(pango_layout_get_text(layout)) + 1);
  int attribute_count = 0;
  const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &attribute_count);
  bytes += HeapBlock(sizeof(PangoLogAttr) * size_t(attribute_count));
  *cursor_positions = 0;
  for (int i = 0; i < attribute_count; ++i) *cursor_positions += attributes[i].is_cursor_position;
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
                 (link + HeapBlock(kAttributeBytes));
      }
      if (run->glyphs) {
        const size_t space = size_t(std::max(run->glyphs->space, run->glyphs->num_glyphs));
        bytes += SliceBlock(sizeof(PangoGlyphString)) +
                 HeapBlock(space * sizeof(PangoGlyphInfo)) + HeapBlock(space * sizeof(int));
      }
    }
  }
  return bytes;
}

}  // namespace

// Where a run of glyphs stands in a layout: its left edge and its line's
// baseline, in Pango units from the layout's corner.
struct VeskShapedLayout::RunPlace {
  const PangoGlyphItem* run;
  int64_t left;
  int baseline;
};

struct VeskShapedLayout::Layout {
  LayoutPtr layout;
  LayoutTarget target;
  std::vector<RunPlace> places;  // made on the first drawing
  explicit Layout(wxDC& dc, const wxString& text) : layout(NewLayout(dc, text)), target(dc) {}
};

// A long text of one direction level keeps its UTF-8 form and, every
// kCheckpointLength characters (at the next cluster start), a checkpoint:
// the cluster that starts there and its left edge in the text laid out whole (in Pango
// units; the edges run from the left in left-to-right text, from the right
// in right-to-left text).  A drawing lays out only the characters from two
// checkpoints before those in view to two after (a window), and places its
// glyphs by the first checkpoint in view: laid out alone, a window shapes
// its characters as the whole text does but for a few at its two ends
// (the shaper looks a few characters around each), which a checkpoint's
// length keeps out of view, and its glyphs stand at the same sums of the
// same advances, shifted by what stands before the checkpoint.  The window
// stays for the next drawing while what it shows is within it, unless it
// holds more than its budget (twice what the whole layout holds for as
// many characters, plus a little).
struct VeskShapedLayout::Windowed {
  static const size_t kCheckpointLength = 512;
  static const size_t kBudgetCharacters = 16 * kCheckpointLength;
  std::string utf8;
  std::vector<uint32_t> characters, bytes;  // of each checkpoint
  std::vector<int64_t> edges;               // of each checkpoint
  bool right_to_left = false;
  size_t budget = 0;
  // The window: the characters from checkpoint first to checkpoint last
  // (the text's end for the count of checkpoints), and how far its glyphs
  // are shifted from where it places them.
  LayoutPtr layout;
  std::vector<RunPlace> places;
  size_t first = 0, last = 0;
  int64_t shift = 0;

  size_t Count() const { return characters.size(); }
  uint32_t ByteOf(size_t checkpoint) const {
    return checkpoint < Count() ? bytes[checkpoint] : uint32_t(utf8.size());
  }
  // An edge that grows from the text's first character on.
  int64_t Key(size_t checkpoint) const {
    return right_to_left ? -edges[checkpoint] : edges[checkpoint];
  }
};

namespace {

// Whether every run of the layout stands at one level, and the text holds
// no control of direction and nothing that ends a line or a paragraph.
bool OfOneLevel(PangoLayout* layout, const LaidOutText& text) {
  for (wchar_t code : text.codes) {
    if (code == '\n' || code == '\r' || code == 0x2028 || code == 0x2029 ||
        (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
      return false;
  }
  if (pango_layout_get_line_count(layout) != 1) return false;
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  int level = -1;
  for (GSList* r = line->runs; r; r = r->next) {
    const PangoItem* item = static_cast<const PangoGlyphItem*>(r->data)->item;
    if (level >= 0 && item->analysis.level != level) return false;
    level = item->analysis.level;
  }
  return level >= 0;
}

}  // namespace

VeskShapedLayout::VeskShapedLayout(wxDC& dc, const wxString& text, bool to_measure)
    : m_layout(new Layout(dc, text)), m_bytes(0) {
  PangoLayout* layout = m_layout->layout.get();
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  m_width = ExtentPixels(width);
  m_height = ExtentPixels(height);
  m_descent = ExtentPixels(int64_t(height) - pango_layout_get_baseline(layout));
  size_t runs = 0, cursor_positions = 0;
  const size_t whole = LayoutBytes(layout, &runs, &cursor_positions);
  m_bytes = whole + HeapBlock(sizeof *this) + HeapBlock(sizeof(Layout)) +
            HeapBlock(runs * sizeof(RunPlace)) +
            HeapBlock(cursor_positions * sizeof(VeskTextCluster));
  // A layout made to measure a page (on a memory device context, whose
  // font options are not the window's, or without the display system's
  // graphics) is made again for the first paint, which does not take it:
  // it is kept whole, without the walk over its characters a window needs
  // (a fifth of the layout's time, most of it in fresh memory).
  if (to_measure || text.length() < kWindowedLength || !CairoOf(dc)) return;
  const LaidOutText laid = TextOf(layout);
  if (!OfOneLevel(layout, laid)) return;

  // Each cluster's columns, kept for a selection (a drag step costs what
  // it costs in a text laid out whole), and in Pango units the
  // checkpoints' edges.
  std::vector<VeskTextCluster> clusters = ClusterUnits(layout, laid);
  std::unique_ptr<Windowed> windowed(new Windowed);
  for (const VeskTextCluster& cluster : clusters) {
    if (!windowed->characters.empty() &&
        cluster.first - windowed->characters.back() < Windowed::kCheckpointLength)
      continue;
    windowed->characters.push_back(cluster.first);
    windowed->bytes.push_back(laid.starts[cluster.first]);
    windowed->edges.push_back(cluster.left);
  }
  for (VeskTextCluster& cluster : clusters) {
    cluster.left = static_cast<int32_t>(Pixels(cluster.left));
    cluster.right = static_cast<int32_t>(Pixels(cluster.right));
  }
  m_clusters = std::move(clusters);
  windowed->right_to_left =
      pango_layout_get_line_readonly(layout, 0)->resolved_dir == PANGO_DIRECTION_RTL;
  windowed->utf8.assign(pango_layout_get_text(layout));
  windowed->budget = 2 * (whole / text.length() + 1) * Windowed::kBudgetCharacters + 4096;
  const size_t count = windowed->characters.size();
  windowed->characters.shrink_to_fit();
  windowed->bytes.shrink_to_fit();
  windowed->edges.shrink_to_fit();
  // Nothing of the whole layout stays: an empty one keeps its font and
  // context, for the layouts made later.
  m_layout->layout = NewLayout(dc);
  m_windowed = std::move(windowed);
  m_bytes = HeapBlock(sizeof *this) + HeapBlock(sizeof(Layout)) + kObjectBytes +
            InstanceBytes(PANGO_TYPE_LAYOUT) + InstanceBytes(PANGO_TYPE_CONTEXT) +
            HeapBlock(sizeof(Windowed)) + HeapBlock(m_windowed->utf8.size() + 1) +
            HeapBlock(count * 4) * 2 + HeapBlock(count * 8) +
            HeapBlock(cursor_positions * sizeof(VeskTextCluster)) + m_windowed->budget +
            HeapBlock(runs * sizeof(RunPlace));
}

VeskShapedLayout::~VeskShapedLayout() {}

bool VeskShapedLayout::IsFor(wxDC& dc) const {
  const PangoFontDescription* kept = pango_layout_get_font_description(m_layout->layout.get());
  const wxNativeFontInfo* font =
      dc.GetFont().IsOk() ? dc.GetFont().GetNativeFontInfo() : nullptr;
  const bool same_font =
      font && kept ? pango_font_description_equal(font->description, kept) : !font && !kept;
  return same_font && LayoutTarget(dc) == m_layout->target;
}

// In the text colour, as the toolkit sets it for its text; the device
// context's own state (clipping, transformation) stays as it was.  The
// first drawing takes the clusters too (a fifth of the time of the
// layout), so that the first step of a drag over the text costs what the
// others cost.
bool VeskShapedLayout::Draw(wxDC& dc, int64_t x, int y, int64_t from, int64_t to) {
  cairo_t* cairo = CairoOf(dc);
  if (!cairo) return false;
  if (m_windowed) {
    DrawWindow(cairo, dc, x, y, from, to);
    return true;
  }
  GetClusters();
  const wxColour colour = dc.GetTextForeground();
  cairo_save(cairo);
  cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                        colour.Blue() / 255.0, colour.Alpha() / 255.0);
  for (const RunPlace& place : Places()) {
    const double baseline = y + double(place.baseline) / PANGO_SCALE;
    ShowGlyphsIn(cairo, place.run, place.left, double(x), baseline, from * PANGO_SCALE,
                 to * PANGO_SCALE);
  }
  cairo_restore(cairo);
  return true;
}

// The window that holds the characters in the columns [from, to), made
// unless the one kept does; its glyphs in those columns drawn.
void VeskShapedLayout::DrawWindow(cairo_t* cairo, wxDC& dc, int64_t x, int y, int64_t from,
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
  if (!w.layout || !holds(w.first, w.last)) {
    w.layout.reset();
    w.places.clear();
    w.first = first >= 2 ? first - 2 : 0;
    w.last = std::min(count, last + 2);
    LayoutPtr layout = NewLayout(dc);
    const uint32_t start = w.ByteOf(w.first);
    pango_layout_set_text(layout.get(), w.utf8.data() + start,
                          static_cast<int>(w.ByteOf(w.last) - start));
    // Its glyphs shift by the difference of the two edges of the first
    // checkpoint in view (or the text's first character).
    const size_t anchor = w.first == 0 ? 0 : w.first + 1;
    const std::vector<VeskTextCluster> clusters = ClusterUnits(layout.get());
    const uint32_t at = w.characters[anchor] - w.characters[w.first];
    const auto found = std::lower_bound(
        clusters.begin(), clusters.end(), at,
        [](const VeskTextCluster& cluster, uint32_t character) { return cluster.first < character; });
    w.shift = w.edges[anchor] - (found != clusters.end() ? found->left : 0);
    size_t runs = 0, cursor_positions = 0;
    const bool kept = LayoutBytes(layout.get(), &runs, &cursor_positions) <= w.budget;
    w.layout = std::move(layout);
    PlaceRuns(w.layout.get(), &w.places);
    if (!kept) {
      DrawWindow(cairo, dc, x, y, from, to);  // in the window just made
      w.layout.reset();
      w.places.clear();
      return;
    }
  }
  const wxColour colour = dc.GetTextForeground();
  cairo_save(cairo);
  cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                        colour.Blue() / 255.0, colour.Alpha() / 255.0);
  for (const RunPlace& place : w.places) {
    const double baseline = y + double(place.baseline) / PANGO_SCALE;
    ShowGlyphsIn(cairo, place.run, place.left + w.shift, double(x), baseline,
                 from * PANGO_SCALE, to * PANGO_SCALE);
  }
  cairo_restore(cairo);
}

// Where each run of a layout stands, as the display system finds it from
// every glyph's extents.
void VeskShapedLayout::PlaceRuns(PangoLayout* layout, std::vector<RunPlace>* places) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;  // the end of a line
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    places->push_back(RunPlace{run, logical.x, pango_layout_iter_get_baseline(iter)});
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

// A text that keeps a window is laid out whole once more, for its clusters
// alone (a selection in it needs them all).
const std::vector<VeskTextCluster>& VeskShapedLayout::GetClusters() {
  if (!m_clusters.empty()) return m_clusters;
  if (!m_windowed) {
    m_clusters = ClustersOf(m_layout->layout.get());
    return m_clusters;
  }
  LayoutPtr whole(pango_layout_copy(m_layout->layout.get()));
  pango_layout_set_text(whole.get(), m_windowed->utf8.data(),
                        static_cast<int>(m_windowed->utf8.size()));
  m_clusters = ClustersOf(whole.get());
  return m_clusters;
}
