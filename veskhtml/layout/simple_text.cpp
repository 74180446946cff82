// Which characters a word may be cut anywhere between, and which the
// display system draws as nothing (shaped_text.h): tables of Unicode
// ranges, read for every word a page holds.
#include "shaped_text.h"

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

// Unicode's Default_Ignorable_Code_Point (DerivedCoreProperties, Unicode
// 15.0), inclusive ranges.
const struct {
  uint32_t first, last;
} kIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

bool IsIgnorable(uint32_t code) {
  for (const auto& range : kIgnorable) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

}  // namespace

bool VeskIsSimpleText(const wxString& text, size_t from, size_t to) {
  wxString::const_iterator it = text.begin() + from;
  for (size_t i = from; i < to; ++i, ++it) {
    if (!IsSimpleCharacter((*it).GetValue())) return false;
  }
  return true;
}

bool VeskIsDefaultIgnorable(uint32_t code) { return IsIgnorable(code); }

bool VeskHasIgnorableStretch(const wxString& text, size_t length) {
  size_t stretch = 0;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    stretch = IsIgnorable((*it).GetValue()) ? stretch + 1 : 0;
    if (stretch >= length) return true;
  }
  return false;
}
