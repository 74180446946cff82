// Small value functions shared by the parser, the HTML handler, the block
// styles and the program's quiz pages.
//
// Whole numbers: optional leading white space, an optional sign, then
// decimal digits to the very end, within 32 bits.  Decimal numbers are read
// in the C locale, so "1.5" means one and a half whatever the user's locale;
// a text that does not read is tried once more with every "." made a ","
// in the user's locale.  Infinities and NaN never read.
//
// Lengths taken from a page, in pixels or in percent, are clamped to
// +-kVeskMaxLength so that no attribute can overflow a sum in layout.
//
// wxBase only.
#ifndef VESKHTML_VALUES_H
#define VESKHTML_VALUES_H

#include <cstdint>
#include <string>

#include <wx/string.h>

// The largest length, indent or descent a page can ask for, in pixels.
const int32_t kVeskMaxLength = 100000;

// True when the string is not empty and every byte is one of "0123456789".
bool IsAllDigits(const std::string& text);

// The leading decimal integer: an optional sign, then digits up to the first
// other byte; no digits give 0.  Values beyond 32 bits saturate.
int32_t StringToInt(const std::string& text);

// Decimal digits, with a leading "-" for a negative value.
std::string IntToString(int32_t value);

// Tab, LF, CR and space only.
bool IsWhiteSpace(wxChar c);

// A whole number as described above; the result is written only on success.
bool VeskReadWholeNumber(const wxString& text, int32_t* result);

// A finite decimal number in the C locale, with the comma retry.
bool VeskReadDecimal(const wxString& text, double* result);

// A finite decimal number in the C locale, without a retry.
bool VeskReadCDecimal(const wxString& text, double* result);

// Clamps to [-kVeskMaxLength, kVeskMaxLength].
int32_t VeskClampLength(int64_t value);

// Truncates toward zero and clamps to [-kVeskMaxLength, kVeskMaxLength].
int32_t VeskClampLength(double value);

// Clamps a 64-bit sum back into 32 bits.
int32_t VeskClampToInt(int64_t value);

#endif
