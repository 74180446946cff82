// Text as the display system shapes it (shaped_text.h), through Pango, the
// text layout the toolkit draws with on GTK.  A layout is made on the
// device context's own cairo context where it has one, so that it measures
// with the same font options (hinting, resolution) as the toolkit's text
// extents and drawing.
#include "shaped_text.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include <fribidi.h>
#include <pango/pangocairo.h>
#include <wx/dc.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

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
    {0x0915, 0x0939}, {0x0958, 0x095F}, {0x0978, 0x097F}, {0x0995, 0x09B9},
    {0x09DC, 0x09DF}, {0x09F0, 0x09F1}, {0x0A95, 0x0AB9}, {0x0AF9, 0x0AF9},
    {0x0B15, 0x0B39}, {0x0B5C, 0x0B5F}, {0x0B71, 0x0B71}, {0x0C15, 0x0C39},
    {0x0C58, 0x0C5A}, {0x0D15, 0x0D3A},
};

bool IsLinker(uint32_t code) {
  return std::find(std::begin(kLinkers), std::end(kLinkers), code) != std::end(kLinkers);
}

bool IsConjunctConsonant(uint32_t code) {
  for (const auto& range : kConsonants) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

// Whether a grapheme cluster starts at character i > 0, given the display
// system's cursor positions.  Its text layout still puts a cursor position
// inside a conjunct (between a virama, maybe followed by a zero-width
// joiner, and the consonant after it), where Unicode now keeps the
// conjunct one cluster; a selection never ends there.
bool StartsCluster(const wxString& text, const PangoLogAttr* attributes, size_t i) {
  if (!attributes[i].is_cursor_position) return false;
  if (!IsConjunctConsonant(text[i].GetValue())) return true;
  size_t before = i - 1;
  if (text[before].GetValue() == 0x200D && before > 0) --before;
  return !IsLinker(text[before].GetValue());
}

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
typedef std::unique_ptr<PangoLayout, LayoutDeleter> LayoutPtr;

// A layout in the device context's font, on its cairo context; without one
// on the default font map (the same fonts, maybe other font options).
LayoutPtr NewLayout(wxDC& dc) {
  wxGraphicsContext* graphics = dc.GetGraphicsContext();
  cairo_t* cairo = graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
  PangoLayout* layout = nullptr;
  if (cairo) {
    layout = pango_cairo_create_layout(cairo);
  } else {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    layout = pango_layout_new(context);
    g_object_unref(context);
  }
  const wxNativeFontInfo* font = dc.GetFont().IsOk() ? dc.GetFont().GetNativeFontInfo() : nullptr;
  if (font) pango_layout_set_font_description(layout, font->description);
  return LayoutPtr(layout);
}

// The UTF-8 form of the text and where each character starts in it (the
// text's length last).
struct Utf8Text {
  wxScopedCharBuffer bytes;
  std::vector<size_t> starts;
};

Utf8Text ToUtf8(const wxString& text) {
  Utf8Text utf8;
  utf8.bytes = text.utf8_str();
  utf8.starts.reserve(text.length() + 1);
  size_t offset = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    utf8.starts.push_back(offset);
    const uint32_t code = (*it).GetValue();
    offset += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  }
  utf8.starts.push_back(offset);
  return utf8;
}

int64_t Pixels(int64_t pango_units) {
  return pango_units >= 0 ? (pango_units + PANGO_SCALE / 2) / PANGO_SCALE
                          : -((-pango_units + PANGO_SCALE / 2) / PANGO_SCALE);
}

}  // namespace

bool VeskIsSimpleText(const wxString& text, size_t from, size_t to) {
  wxString::const_iterator it = text.begin() + from;
  for (size_t i = from; i < to; ++i, ++it) {
    if (!IsSimpleCharacter((*it).GetValue())) return false;
  }
  return true;
}

// The display system's rule for a text without a direction of its own.
bool VeskIsRightToLeft(const wxString& text) {
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const FriBidiCharType type = fribidi_get_bidi_type((*it).GetValue());
    if (FRIBIDI_IS_LETTER(type)) return FRIBIDI_IS_RTL(type);
  }
  return false;
}

std::vector<size_t> VeskClusterStarts(const wxString& text) {
  std::vector<size_t> starts;
  if (text.empty()) return starts;
  const wxScopedCharBuffer utf8 = text.utf8_str();
  std::vector<PangoLogAttr> attributes(text.length() + 1);
  pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.length()), -1,
                      pango_language_get_default(), attributes.data(),
                      static_cast<int>(attributes.size()));
  for (size_t i = 0; i < text.length(); ++i) {
    if (i == 0 || StartsCluster(text, attributes.data(), i)) starts.push_back(i);
  }
  return starts;
}

// The layout's characters are visited in visual order; each one's columns
// are its share of the glyphs it makes (the display system's own split of a
// ligature), and a cluster takes the columns of its characters.
std::vector<VeskTextCluster> VeskLayOutClusters(wxDC& dc, const wxString& text) {
  std::vector<VeskTextCluster> clusters;
  const size_t length = text.length();
  if (length == 0) return clusters;
  const Utf8Text utf8 = ToUtf8(text);
  LayoutPtr layout = NewLayout(dc);
  pango_layout_set_text(layout.get(), utf8.bytes.data(), static_cast<int>(utf8.bytes.length()));

  std::vector<int64_t> lefts(length, INT64_MAX), rights(length, INT64_MIN);
  PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
  do {
    const size_t byte = static_cast<size_t>(pango_layout_iter_get_index(iter));
    const auto found = std::lower_bound(utf8.starts.begin(), utf8.starts.end(), byte);
    const size_t character = static_cast<size_t>(found - utf8.starts.begin());
    if (character >= length) continue;
    PangoRectangle box;
    pango_layout_iter_get_char_extents(iter, &box);
    const int64_t a = box.x, b = int64_t(box.x) + box.width;
    lefts[character] = std::min(lefts[character], std::min(a, b));
    rights[character] = std::max(rights[character], std::max(a, b));
  } while (pango_layout_iter_next_char(iter));
  pango_layout_iter_free(iter);

  int attribute_count = 0;
  const PangoLogAttr* attributes =
      pango_layout_get_log_attrs_readonly(layout.get(), &attribute_count);
  for (size_t i = 0; i < length; ++i) {
    if (i == 0 || (int64_t(i) < attribute_count && StartsCluster(text, attributes, i)))
      clusters.push_back(VeskTextCluster{i, INT64_MAX, INT64_MIN});
    VeskTextCluster& cluster = clusters.back();
    if (lefts[i] <= rights[i]) {
      cluster.left = std::min(cluster.left, lefts[i]);
      cluster.right = std::max(cluster.right, rights[i]);
    }
  }
  for (VeskTextCluster& cluster : clusters) {
    if (cluster.left > cluster.right) cluster.left = cluster.right = 0;
    cluster.left = Pixels(cluster.left);
    cluster.right = Pixels(cluster.right);
  }
  return clusters;
}
