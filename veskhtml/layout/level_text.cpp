// The text a piece of one direction level of a shaped text is handed to
// the display system as (shaped_text.h): the piece inside an override of
// its level's direction, with the context of joining the text around it
// gives it.
#include "shaped_text.h"
#include "veskhtml/layout/direction_controls.h"

#include <fribidi.h>
#include <glib.h>

namespace {

// The characters the shaping of joining scripts looks through: those of
// joining type T, and those Unicode leaves unlisted that are marks or
// invisible format characters (the controls of isolation among them),
// as the display system's shaper takes them; the zero-width non-joiner
// is listed as one that joins nothing.
bool IsTransparentToJoining(uint32_t code) {
  const FriBidiJoiningType type = fribidi_get_joining_type(code);
  if (FRIBIDI_IS_JOINING_TYPE_T(type)) return true;
  if (!FRIBIDI_IS_JOINING_TYPE_U(type) || code == 0x200C) return false;
  switch (g_unichar_type(code)) {
    case G_UNICODE_FORMAT:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// Whether the first character that is not transparent to joining among
// the five from `at` on (backwards for the text before the piece) joins
// towards the piece: the one before it joins what follows it (joining
// type D, L or C), the one after it what precedes it (D, R or C).
bool JoinsThePiece(const wchar_t* codes, size_t length, size_t at, bool backwards) {
  const FriBidiJoiningType side =
      backwards ? FRIBIDI_MASK_JOINS_LEFT : FRIBIDI_MASK_JOINS_RIGHT;
  for (int seen = 0; seen < 5 && at < length; ++seen) {
    const uint32_t code = static_cast<uint32_t>(codes[at]);
    if (!IsTransparentToJoining(code)) return (fribidi_get_joining_type(code) & side) != 0;
    if (backwards && at == 0) break;
    at = backwards ? at - 1 : at + 1;
  }
  return false;
}

}  // namespace

wxString VeskLevelText(const wxString& text, size_t from, size_t to, bool right_to_left,
                       size_t* lead) {
  const wchar_t* codes = text.wc_str();
  const size_t length = text.length();
  const wxUniChar joiner(0x200D);
  wxString handed;
  handed.reserve(to - from + 4);
  if (from > 0 && JoinsThePiece(codes, length, from - 1, true)) handed += joiner;
  handed += wxUniChar(right_to_left ? 0x202E : 0x202D);
  if (lead) *lead = handed.length();
  for (size_t i = from; i < to; ++i)
    handed += VeskIsDirectionControl(codes[i]) ? wxUniChar(0x200B) : wxUniChar(codes[i]);
  handed += wxUniChar(0x202C);
  if (JoinsThePiece(codes, length, to, false)) handed += joiner;
  return handed;
}
