// VeskHtmlTag's construction and its number readers (tag.h).  The colour
// readers are in tag_colour.cpp, which needs wxCore.
#include "veskhtml/reader/tag.h"

#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

wxIMPLEMENT_CLASS(VeskHtmlTag, wxObject);

VeskHtmlTag::VeskHtmlTag(const wxString& name, const VeskAttributeMap& attributes)
    : m_name(name.Upper()) {
  for (const auto& attribute : attributes) {
    m_paramNames.Add(VeskFromUTF8(attribute.first).Upper());
    m_paramValues.Add(VeskFromUTF8(attribute.second).Upper());
  }
}

VeskHtmlTag::~VeskHtmlTag() {}

int VeskHtmlTag::FindParam(const wxString& name) const {
  wxString wanted = name.Upper();
  for (size_t k = 0; k < m_paramNames.size(); ++k) {
    if (m_paramNames[k] == wanted) return static_cast<int>(k);
  }
  return wxNOT_FOUND;
}

bool VeskHtmlTag::HasParam(const wxString& name) const {
  return FindParam(name) != wxNOT_FOUND;
}

wxString VeskHtmlTag::GetParam(const wxString& name) const {
  int at = FindParam(name);
  return at == wxNOT_FOUND ? wxString() : m_paramValues[at];
}

namespace {

// Removes a two-letter unit suffix (compared upper-cased) when present.
bool StripSuffix(wxString& value, const char* suffix) {
  if (value.length() >= 2 && value.Right(2).Upper() == suffix) {
    value.RemoveLast(2);
    return true;
  }
  return false;
}

}  // namespace

bool VeskHtmlTag::GetParamAsInt(const wxString& name, int32_t* value) const {
  if (!HasParam(name)) return false;
  wxString text = GetParam(name);
  StripSuffix(text, "PX");
  return VeskReadWholeNumber(text, value);
}

bool VeskHtmlTag::GetParamAsLength(const wxString& name, int32_t* value,
                                   bool* is_percent) const {
  if (!HasParam(name)) return false;
  wxString text = GetParam(name);
  if (text.EndsWith("%")) {
    *is_percent = true;
    text.RemoveLast();
  } else {
    *is_percent = false;
    StripSuffix(text, "PX");
  }
  return VeskReadWholeNumber(text, value);
}

bool VeskReadPixels(const wxString& value, int32_t* result, double pixels_per_inch) {
  wxString text = value;
  double number;
  double factor = 1.0;
  if (StripSuffix(text, "IN")) {
    factor = pixels_per_inch;
  } else if (StripSuffix(text, "PX")) {
  } else if (text.empty() || text.Last() < '0' || text.Last() > '9') {
    return false;
  }
  if (!VeskReadDecimal(text, &number)) return false;
  *result = VeskClampLength(number * factor);
  return true;
}

bool VeskHtmlTag::GetParamAsPixels(const wxString& name, int32_t* value,
                                   double pixels_per_inch) const {
  if (!HasParam(name)) return false;
  return VeskReadPixels(GetParam(name), value, pixels_per_inch);
}
