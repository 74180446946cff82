// The text-attributes record and its font key (text_attributes.h).
#include "veskhtml/layout/text_attributes.h"

#include "veskhtml/layout/cell.h"
#include "veskhtml/reader/utf8.h"

// Clamps to the range from 1 to kVeskMaxSizePercent, so 0 or a negative percent gives 1, and the
// narrowing cast cannot overflow.
int VeskClampSizePercent(int64_t percent) {
  if (percent < 1) return 1;
  if (percent > kVeskMaxSizePercent) return kVeskMaxSizePercent;
  return static_cast<int>(percent);
}

VeskHtmlTextAttributes::VeskHtmlTextAttributes()
    : VeskHtmlTextAttributes(false, false, false, 0, kScriptNormal, 100, wxColour(0, 0, 0),
                             "Arial") {}

VeskHtmlTextAttributes::VeskHtmlTextAttributes(bool bold, bool italic, bool underline,
                                               int script_baseline, int script_mode,
                                               int size_percent, const wxColour& text_colour,
                                               const wxString& face_name)
    : m_bold(bold),
      m_italic(italic),
      m_underline(underline),
      m_scriptBaseline(script_baseline),
      m_scriptMode(script_mode),
      m_sizePercent(size_percent),
      m_textColour(text_colour) {
  // Goes through SetFace so that the UTF-8 copy of the face, which GetFontKey reads, is filled as
  // well.
  SetFace(face_name);
}

void VeskHtmlTextAttributes::SetFace(const wxString& face_name) {
  m_faceName = face_name;
  m_faceNameUtf8 = VeskToUTF8(face_name);
}

// Bold, underline, superscript, baseline -3, 80 percent and face "Arial" give "B-UP-3|80#Arial".
// Any script mode other than sub or sup writes 'N'. The colour is not part of the key, so
// attributes that differ only in colour share one key.
std::string VeskHtmlTextAttributes::GetFontKey() const {
  std::string key = "---.";
  if (m_bold) key[0] = 'B';
  if (m_italic) key[1] = 'I';
  if (m_underline) key[2] = 'U';
  key[3] = m_scriptMode == kScriptSub ? 'B' : m_scriptMode == kScriptSup ? 'P' : 'N';
  key += std::to_string(m_scriptBaseline);
  key += '|';
  key += std::to_string(m_sizePercent);
  key += '#';
  key += m_faceNameUtf8;
  return key;
}
