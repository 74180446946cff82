// Value functions and number readers (values.h).
#include "veskhtml/reader/values.h"

#include <cmath>
#include <limits>

#include <wx/wxcrt.h>

// Converts between text and numbers for the reader: a saturating integer parser for entity
// references, strict whole-number and locale-tolerant decimal readers for attribute values, and
// clamps that hold lengths and 64-bit values within fixed bounds.
bool IsAllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int32_t StringToInt(const std::string& text) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  int64_t value = 0;
  // limit is one past INT32_MAX so '-2147483648' fits; growth stops once limit is reached, so long
  // digit runs cannot overflow. '99999999999' gives INT32_MAX, '-99999999999' INT32_MIN, 'abc' 0.
  const int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value < limit) value = value * 10 + (text[at] - '0');
  }
  if (value > limit) value = limit;
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value == limit ? limit - 1 : value);
}

std::string IntToString(int32_t value) { return std::to_string(value); }

bool IsWhiteSpace(wxChar c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Leading white space and one sign are allowed, but anything after the digits, trailing spaces
// included, fails, and an out-of-range value fails rather than saturating.
bool VeskReadWholeNumber(const wxString& text, int32_t* result) {
  size_t at = 0;
  const size_t length = text.length();
  while (at < length && wxIsspace(text[at])) ++at;
  bool negative = false;
  if (at < length && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at == length) return false;
  int64_t value = 0;
  for (; at < length; ++at) {
    wxUniChar c = text[at];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c.GetValue() - '0');
    // Stopping past INT32_MAX+1 keeps the int64 from overflowing on long input while still letting
    // '-2147483648' through.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() ||
      value < std::numeric_limits<int32_t>::min())
    return false;
  *result = static_cast<int32_t>(value);
  return true;
}

bool VeskReadCDecimal(const wxString& text, double* result) {
  double value;
  if (!text.ToCDouble(&value) || !std::isfinite(value)) return false;
  *result = value;
  return true;
}

bool VeskReadDecimal(const wxString& text, double* result) {
  // The C locale is tried first ('1.5'); the retry turns '.' into ',' for a current locale whose
  // decimal separator is a comma.
  if (VeskReadCDecimal(text, result)) return true;
  wxString with_commas(text);
  with_commas.Replace(".", ",");
  double value;
  if (!with_commas.ToDouble(&value) || !std::isfinite(value)) return false;
  *result = value;
  return true;
}

int32_t VeskClampLength(int64_t value) {
  if (value > kVeskMaxLength) return kVeskMaxLength;
  if (value < -kVeskMaxLength) return -kVeskMaxLength;
  return static_cast<int32_t>(value);
}

int32_t VeskClampLength(double value) {
  // The negated comparisons send NaN to kVeskMaxLength, as well as any value at or past the bound.
  if (!(value < kVeskMaxLength)) return kVeskMaxLength;
  if (!(value > -kVeskMaxLength)) return -kVeskMaxLength;
  return static_cast<int32_t>(value);
}

int32_t VeskClampToInt(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
