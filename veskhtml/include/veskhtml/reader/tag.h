// VeskHtmlTag: one start tag seen as presentation attributes.
//
// The tag name and every attribute name and value are decoded from UTF-8
// and upper-cased, so lookups ignore case and values read in upper case.
// Values whose case matters (link targets, image sources, form values) are
// read from the raw attribute map with getAttribute (minidom.h) instead.
// The readers write their integer or colour result only when they answer
// true; none of them throws.
//
// The colour readers need wxCore and live in the layout library
// (layout/tag_colour.cpp); the rest is wxBase only.
#ifndef VESKHTML_TAG_H
#define VESKHTML_TAG_H

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/object.h>
#include <wx/string.h>

#include "veskhtml/reader/minidom.h"

class wxColour;

// The name of a parameter as the readers take it.  The widget's own names
// are ASCII literals, looked up as they are: making a string of each, the
// way a page of many blocks asks for them, would cost more than the look
// up.  Any other name is a string, looked up upper-cased.  Either is only
// referred to: it must outlive the call.
class VeskParamName {
public:
  VeskParamName(const char* ascii) : m_ascii(ascii), m_text(nullptr) {}
  VeskParamName(const wxString& text) : m_ascii(nullptr), m_text(&text) {}
  // The index of the first of these upper-cased names that is this name
  // without regard to case; wxNOT_FOUND when none is.
  int FindIn(const wxArrayString& upper_names) const;

private:
  const char* m_ascii;
  const wxString* m_text;
};

class VeskHtmlTag : public wxObject {
public:
  VeskHtmlTag(const wxString& name, const VeskAttributeMap& attributes);
  ~VeskHtmlTag() override;

  wxString GetName() const { return m_name; }
  bool HasParam(const VeskParamName& name) const;
  // The first value whose name matches without regard to case; empty when
  // there is none.
  wxString GetParam(const VeskParamName& name) const;

  // A whole number with an optional "PX" suffix.
  bool GetParamAsInt(const VeskParamName& name, int32_t* value) const;
  // A whole number with a "%" (percent flag set) or "PX" suffix.  The
  // percent flag is written whenever the parameter is present.
  bool GetParamAsLength(const VeskParamName& name, int32_t* value, bool* is_percent) const;
  // A length in inches ("IN"), pixels ("PX") or a bare decimal number,
  // truncated toward zero and clamped to +-kVeskMaxLength (values.h).
  bool GetParamAsPixels(const VeskParamName& name, int32_t* value,
                        double pixels_per_inch) const;
  // GetStringAsColour of GetParam(name).
  bool GetParamAsColour(const VeskParamName& name, wxColour* colour) const;

private:
  int FindParam(const VeskParamName& name) const;

  wxString m_name;
  wxArrayString m_paramNames;
  wxArrayString m_paramValues;

  wxDECLARE_CLASS(VeskHtmlTag);
};

// One of the sixteen HTML colour names (case-insensitive), or whatever the
// toolkit reads from the text ("#RRGGBB", "rgb(...)", its own names).
bool GetStringAsColour(const wxString& text, wxColour* colour);

// A length in pixels as GetParamAsPixels reads it, from a bare value.
bool VeskReadPixels(const wxString& value, int32_t* result, double pixels_per_inch);

#endif
