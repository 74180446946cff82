/*
 * FHFontEnv: font records, the language tag's script and direction, face
 * opening, and makeImage through ShapedText.
 */
#include "fh_font_env.h"

#include "font_handles.h"
#include "shaped_text.h"

namespace {

/* What a language tag means for shaping. */
struct TagShaping {
  // The tag is matched exactly against the tag passed to setFont.
  const char* tag;
  // This is the HarfBuzz language text that setFont stores in m_language.
  const char* language;
  hb_script_t script;
  int32_t rightToLeft;
};

// A tag that is not listed keeps Latin script, left-to-right and the tag itself as the language:
// "lat" gives m_language "lat", HB_SCRIPT_LATIN and 0.
const TagShaping kTagShapings[] = {
    {"heb", "he", HB_SCRIPT_HEBREW, 1},
    {"ara", "ar", HB_SCRIPT_ARABIC, 1},
    {"grc", "grc", HB_SCRIPT_GREEK, 0},
};

// The handle closes the face with FT_Done_Face when it goes out of scope, and a FreeType error
// gives an empty handle.
FaceHandle newFace(FT_Library library, const std::string& path, FT_Long faceIndex) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), faceIndex, &face) != 0) {
    return nullptr;
  }
  return FaceHandle(face);
}

}  // namespace

bool selectUnicodeCharmap(FT_Face face) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    const FT_CharMap charmap = face->charmaps[i];
    // Pair (0, 3) is the Unicode platform's BMP map and pair (3, 1) is the Windows platform's
    // Unicode BMP map.
    const bool unicode = (charmap->platform_id == 0 && charmap->encoding_id == 3) ||
                         (charmap->platform_id == 3 && charmap->encoding_id == 1);
    if (unicode) {
      // The search stops at the first match, so a failed FT_Set_Charmap answers false without
      // trying later maps.
      return FT_Set_Charmap(face, charmap) == 0;
    }
  }
  return false;
}

FHFontEnv::FHFontEnv(int32_t xResolution, int32_t yResolution, double scale)
    : FontEnv(xResolution, yResolution, scale),
      m_size(0.0),
      m_library(nullptr),
      m_script(HB_SCRIPT_LATIN),
      m_rightToLeft(0) {
  if (FT_Init_FreeType(&m_library) != 0) {
    m_library = nullptr; /* no font will open */
  }
}

FHFontEnv::~FHFontEnv() {
  if (m_library != nullptr) {
    FT_Done_FreeType(m_library);
  }
}

bool FHFontEnv::addFont(const std::string& path) {
  /* Face index -1 only reads how many faces the file holds. */
  FaceHandle list = newFace(m_library, path, -1);
  if (!list) {
    return false;
  }
  const FT_Long faceCount = list->num_faces;
  // Each face index is opened on its own, and a face that fails is skipped without ending the
  // loop.
  for (FT_Long i = 0; i < faceCount; ++i) {
    FaceHandle face = newFace(m_library, path, i);
    if (!face || !selectUnicodeCharmap(face.get())) {
      continue;
    }
    const char* postScriptName = FT_Get_Postscript_Name(face.get());
    if (postScriptName != nullptr) {
      addFontRecord(FontRecord(path, postScriptName, static_cast<int32_t>(i)));
    }
  }
  return true;
}

bool FHFontEnv::setFont(const std::string& name, double size, const std::string& languageTag) {
  // Language, script and direction are set before the name is checked, so they change even when
  // setFont answers false.
  m_language = languageTag;
  m_script = HB_SCRIPT_LATIN;
  m_rightToLeft = 0;
  for (const TagShaping& shaping : kTagShapings) {
    if (languageTag == shaping.tag) {
      m_language = shaping.language;
      m_script = shaping.script;
      m_rightToLeft = shaping.rightToLeft;
      break;
    }
  }
  if (m_fonts.find(name) == m_fonts.end()) {
    return false;
  }
  m_fontName = name;
  m_size = size;
  return true;
}

FT_Face FHFontEnv::openFace() {
  // A name without a record reads an empty path and face index -1.
  const FontRecord record = getFontRecord(m_fontName);
  FaceHandle face = newFace(m_library, record.path, record.faceIndex);
  if (!face) {
    return nullptr;
  }
  /* Width 0 stands for the same value as the height. */
  const FT_F26Dot6 height = static_cast<FT_F26Dot6>(m_size * 64 * m_scale);
  if (FT_Set_Char_Size(face.get(), 0, height, static_cast<FT_UInt>(m_xResolution),
                       static_cast<FT_UInt>(m_yResolution)) != 0 ||
      !selectUnicodeCharmap(face.get())) {
    return nullptr;
  }
  // release() hands the face to the caller, while on the failure paths above the handle closes it.
  return face.release();
}

hb_script_t FHFontEnv::getScript() const { return m_script; }

void FHFontEnv::addFontRecord(const FontRecord& record) {
  // std::map::emplace leaves an existing key alone, so the first record filed under a PostScript
  // name stays.
  m_fonts.emplace(record.postScriptName, record);
}

FontRecord FHFontEnv::getFontRecord(const std::string& name) const {
  auto found = m_fonts.find(name);
  return found == m_fonts.end() ? FontRecord() : found->second;
}

std::unique_ptr<MRDBitmap> FHFontEnv::makeImage(const std::string& text, int pixelOrder,
                                                int margin, bool /* highResolution */) {
  // The direction chosen by the last setFont goes into ShapedText, and this renderer is passed to
  // it for shaping and for rendering in the current colours.
  ShapedText shaped(text, m_rightToLeft);
  shaped.shape(*this);
  return shaped.render(*this, m_foreground, m_background, pixelOrder, margin);
}
