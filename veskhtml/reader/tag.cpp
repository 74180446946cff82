// VeskHtmlTag's construction and its number readers (tag.h).  The colour
// readers are in tag_colour.cpp, which needs wxCore.
#include "veskhtml/reader/tag.h"

#include <cstring>

#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

// Builds an HTML tag record from a parsed name and attribute map, storing the name and every
// attribute name and value upper-cased, and reads attribute values as numbers. Lookups go through
// VeskParamName, which matches against the stored upper-case names. The number readers find the
// attribute, strip a unit suffix, then hand the rest to the whole-number or decimal readers.
wxIMPLEMENT_CLASS(VeskHtmlTag, wxObject);

VeskHtmlTag::VeskHtmlTag(const wxString& name, const VeskAttributeMap& attributes)
    : m_name(name.Upper()) {
  for (const auto& attribute : attributes) {
    m_paramNames.Add(VeskFromUTF8(attribute.first).Upper());
    // Values are upper-cased as well, so GetParam returns 'RED' for red.
    m_paramValues.Add(VeskFromUTF8(attribute.second).Upper());
  }
}

VeskHtmlTag::~VeskHtmlTag() {}

int VeskParamName::FindIn(const wxArrayString& upper_names) const {
  if (upper_names.empty()) return wxNOT_FOUND;
  // A name held as wxString is upper-cased in full and compared; a plain C-string name is compared
  // byte by byte, raising only a-z, so no string is built per lookup.
  if (m_text) {
    const wxString wanted = m_text->Upper();
    for (size_t k = 0; k < upper_names.size(); ++k) {
      if (upper_names[k] == wanted) return static_cast<int>(k);
    }
    return wxNOT_FOUND;
  }
  const size_t length = std::strlen(m_ascii);
  for (size_t k = 0; k < upper_names.size(); ++k) {
    const wxString& candidate = upper_names[k];
    if (candidate.length() != length) continue;
    size_t at = 0;
    while (at < length) {
      const char c = m_ascii[at];
      const wxUniChar upper = c >= 'a' && c <= 'z' ? wxUniChar(c - 'a' + 'A') : wxUniChar(c);
      if (candidate[at] != upper) break;
      ++at;
    }
    if (at == length) return static_cast<int>(k);
  }
  return wxNOT_FOUND;
}

int VeskHtmlTag::FindParam(const VeskParamName& name) const {
  return name.FindIn(m_paramNames);
}

bool VeskHtmlTag::HasParam(const VeskParamName& name) const {
  return FindParam(name) != wxNOT_FOUND;
}

wxString VeskHtmlTag::GetParam(const VeskParamName& name) const {
  int at = FindParam(name);
  // A missing attribute and an empty value both give an empty string; HasParam tells them apart.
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

bool VeskHtmlTag::GetParamAsInt(const VeskParamName& name, int32_t* value) const {
  if (!HasParam(name)) return false;
  wxString text = GetParam(name);
  // '12px' reads as 12; the rest must be a whole number, so '12.5' and '12 PX' fail.
  StripSuffix(text, "PX");
  return VeskReadWholeNumber(text, value);
}

bool VeskHtmlTag::GetParamAsLength(const VeskParamName& name, int32_t* value,
                                   bool* is_percent) const {
  if (!HasParam(name)) return false;
  wxString text = GetParam(name);
  // A percent suffix rules out a PX suffix: '50%' gives 50 with is_percent set, while '50PX%'
  // leaves '50PX', which fails.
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
  // '2IN' at 96 pixels per inch gives 192; a bare number must end in a digit, so '12EM' is refused
  // before any parsing.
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

bool VeskHtmlTag::GetParamAsPixels(const VeskParamName& name, int32_t* value,
                                   double pixels_per_inch) const {
  if (!HasParam(name)) return false;
  return VeskReadPixels(GetParam(name), value, pixels_per_inch);
}
