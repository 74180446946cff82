// The display system's text layout as the shaped text's files use it
// (pango_text.h): a text's UTF-8 form, layouts on a device context's own
// cairo context, a layout's text, and Pango units in pixels.
#include "pango_text.h"

#include <cmath>
#include <cstring>

#include <wx/fontutil.h>
#include <wx/graphics.h>

#include "veskhtml/reader/utf8.h"

namespace {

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

}  // namespace

VeskUTF8Form::VeskUTF8Form(const wchar_t* codes, size_t length)
    : m_bytes(new char[4 * length + 1]), m_size(WriteUTF8(codes, length, m_bytes.get())) {
  if (m_size != SIZE_MAX) return;
  const wxString copy(codes, length);
  const wxScopedCharBuffer converted = copy.utf8_str();  // held by the copy
  m_size = converted.length();
  m_bytes.reset(new char[m_size + 1]);
  std::memcpy(m_bytes.get(), converted.data(), m_size);
}

cairo_t* VeskCairoOf(wxDC& dc) {
  wxGraphicsContext* graphics = dc.GetGraphicsContext();
  return graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
}

// A layout in the device context's font, on its cairo context; without one
// on the default font map (the same fonts, maybe other font options).
VeskLayoutPtr VeskNewLayout(wxDC& dc) {
  cairo_t* cairo = VeskCairoOf(dc);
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
  return VeskLayoutPtr(layout);
}

namespace {

// The face's own font loaded on a layout of the device context (a layout
// made and a font loaded: some fifteen thousand instructions); null where
// it has none.
PangoFont* LoadFaceFont(wxDC& dc) {
  VeskLayoutPtr layout = VeskNewLayout(dc);
  const PangoFontDescription* description = pango_layout_get_font_description(layout.get());
  if (!description) return nullptr;
  return pango_context_load_font(pango_layout_get_context(layout.get()), description);
}

// A face's own font, kept for the face (a copy of its description) and
// the font map it was loaded from.
struct LoadedFace {
  PangoFontDescription* face = nullptr;  // null for a place not yet filled
  PangoFontMap* map = nullptr;
  PangoFont* font = nullptr;
  LoadedFace() = default;
  LoadedFace(const LoadedFace&) = delete;
  LoadedFace& operator=(const LoadedFace&) = delete;
  ~LoadedFace() { Clear(); }
  void Clear() {
    if (face) pango_font_description_free(face);
    if (font) g_object_unref(font);
    face = nullptr;
    map = nullptr;
    font = nullptr;
  }
};

// Whether a face's own font draws a character.  A word of a hundred
// thousand different letters the face lacks asks about each: the font is
// loaded once for the face, and each question is then the font's own
// table of characters.  A few faces are kept, each in a place of its own
// by the description's bits, so that a page of several faces does not
// load them in turn.
bool LoadedFaceDraws(wxDC& dc, const PangoFontDescription* description, uint32_t code) {
  static thread_local LoadedFace loaded[8];
  LoadedFace& kept = loaded[pango_font_description_hash(description) & 7];
  PangoFontMap* const map = pango_cairo_font_map_get_default();
  if (!kept.face || kept.map != map || !pango_font_description_equal(kept.face, description)) {
    kept.Clear();
    kept.face = pango_font_description_copy(description);
    kept.map = map;
    kept.font = LoadFaceFont(dc);
  }
  return kept.font && pango_font_has_char(kept.font, code);
}

// The same where the device context has no font of its own.
bool LoadedFaceDraws(wxDC& dc, uint32_t code) {
  PangoFont* font = LoadFaceFont(dc);
  if (!font) return false;
  const bool draws = pango_font_has_char(font, code);
  g_object_unref(font);
  return draws;
}

}  // namespace

// A word cut into pieces asks for each piece that ends in an Arabic letter
// mark after a letter, when it is measured and at every paint, and once
// for each different character of a word the face may draw none of: the
// face's font is kept (LoadedFaceDraws), and each question is its table
// of characters.
bool VeskFaceDrawsIn(wxDC& dc, uint32_t code) {
  const wxNativeFontInfo* font =
      dc.GetFont().IsOk() ? dc.GetFont().GetNativeFontInfo() : nullptr;
  if (!font || !font->description) return LoadedFaceDraws(dc, code);
  return LoadedFaceDraws(dc, font->description, code);
}

VeskLayoutPtr VeskNewLayout(wxDC& dc, const wxString& text) {
  VeskLayoutPtr layout = VeskNewLayout(dc);
  const wxScopedCharBuffer bytes = text.utf8_str();
  pango_layout_set_text(layout.get(), bytes.data(), static_cast<int>(bytes.length()));
  return layout;
}

void VeskShowLayout(cairo_t* cairo, wxDC& dc, PangoLayout* layout, double x, double y) {
  const wxColour& colour = dc.GetTextForeground();  // held by the device context
  cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                        colour.Blue() / 255.0, colour.Alpha() / 255.0);
  cairo_move_to(cairo, x, y);
  pango_cairo_show_layout(cairo, layout);
}

VeskLaidOutText VeskTextOf(PangoLayout* layout) {
  VeskLaidOutText text;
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

int64_t VeskPixels(int64_t pango_units) {
  return pango_units >= 0 ? (pango_units + PANGO_SCALE / 2) / PANGO_SCALE
                          : -((-pango_units + PANGO_SCALE / 2) / PANGO_SCALE);
}

// Whole pixels as the toolkit's text extents give them: rounded up.
int64_t VeskExtentPixels(int64_t pango_units) {
  return static_cast<int64_t>(std::ceil(double(pango_units) / PANGO_SCALE));
}

void VeskInWholePixels(int64_t* ascent, int64_t* descent) {
  const int64_t height = VeskExtentPixels(*ascent + *descent);
  const int64_t below = VeskExtentPixels(*descent);
  *ascent = (height - below) * PANGO_SCALE;
  *descent = below * PANGO_SCALE;
}
