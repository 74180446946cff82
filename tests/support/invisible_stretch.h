// Long Arabic words joined across a stretch of invisible characters: the
// letter before the stretch joins the one after it, however many word
// joiners or zero-width spaces stand between.  Where a piece of such a
// word ends inside the stretch, the piece shapes that letter unjoined.
#ifndef TESTS_SUPPORT_INVISIBLE_STRETCH_H
#define TESTS_SUPPORT_INVISIBLE_STRETCH_H

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// Arabic letters (which join on both sides), `before` of them, a stretch
// of `count` copies of the invisible character `invisible`, then letters
// up to `length` characters.
inline wxString LettersAroundAnInvisibleStretch(size_t before, uint32_t invisible, size_t count,
                                                size_t length) {
  wxString text;
  text.reserve(length);
  while (text.length() < before) text += wxUniChar(0x0628);
  for (size_t k = 0; k < count; ++k) text += wxUniChar(invisible);
  while (text.length() < length) text += wxUniChar(0x0628);
  return text;
}

// Stretches one shorter than, as long as and one longer than the reach a
// piece holds past its own characters.
struct InvisibleStretch {
  const char* name;
  uint32_t invisible;
  size_t count;
};
inline constexpr InvisibleStretch kStretchesAroundTheReach[] = {
    {"63 word joiners", 0x2060, 63},
    {"64 word joiners", 0x2060, 64},
    {"65 zero-width spaces", 0x200B, 65}};

#endif
