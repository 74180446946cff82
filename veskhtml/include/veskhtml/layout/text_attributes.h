// VeskHtmlTextAttributes: the inline formatting in force at a point of a
// page (bold, italic, underline, script position, size, colour, face).
//
// The HTML handler keeps a stack of these records: each element that
// changes the formatting pushes a changed copy of the top, and its end tag
// pops it.  A record is a plain value; copies are independent.  Its font key
// names the font it needs, so the handler makes one font per key.
//
// Sizes are percent of the base size (100 is 13 points at magnification
// 100) and stay within 1..kVeskMaxSizePercent whatever the page nests.
#ifndef VESKHTML_TEXT_ATTRIBUTES_H
#define VESKHTML_TEXT_ATTRIBUTES_H

#include <cstdint>
#include <string>

#include <wx/colour.h>
#include <wx/string.h>

const int kVeskMaxSizePercent = 10000;

// Clamps a size in percent to 1..kVeskMaxSizePercent.
int VeskClampSizePercent(int64_t percent);

class VeskHtmlTextAttributes {
public:
  // The default record: upright, not bold, not underlined, no script, 100
  // percent, black, "Arial".
  VeskHtmlTextAttributes();
  VeskHtmlTextAttributes(bool bold, bool italic, bool underline, int script_baseline,
                         int script_mode, int size_percent, const wxColour& text_colour,
                         const wxString& face_name);

  // Sets the face name and its UTF-8 form together.
  void SetFace(const wxString& face_name);

  // "B" or "-", "I" or "-", "U" or "-", then "N", "B" or "P" for the script
  // mode, the script baseline, "|", the size percent, "#" and the face:
  // the default record's key is "---N0|100#Arial".
  std::string GetFontKey() const;

  bool m_bold;
  bool m_italic;
  bool m_underline;
  int m_scriptBaseline;  // pixels, accumulated over nested sup and sub
  int m_scriptMode;      // eScriptMode (cell.h)
  int m_sizePercent;
  wxColour m_textColour;
  wxString m_faceName;
  std::string m_faceNameUtf8;
};

#endif
