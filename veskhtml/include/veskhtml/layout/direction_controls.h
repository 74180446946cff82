// What the display system's bidirectional algorithm (fribidi, under
// Pango) must not be handed as a page gives it: texts whose controls of
// direction would open past the deepest level, on which it reads memory it
// has freed, and first-strong isolates, each of which it resolves by
// reading on to the text's end (a text of many takes time that grows with
// the square of their number).  Every text of a page that reaches the
// display system (words, labels of form controls) goes through these.
#ifndef VESKHTML_DIRECTION_CONTROLS_H
#define VESKHTML_DIRECTION_CONTROLS_H

#include <cstdint>

#include <wx/string.h>

// Whether a character is an explicit control of direction: an embedding,
// override or isolate (LRE RLE PDF LRO RLO, LRI RLI FSI PDI).
inline bool VeskIsDirectionControl(uint32_t code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Whether an embedding, override or isolate of the text would open past
// the deepest level (125).
bool VeskPassesTheDeepestLevel(const wxString& text);

// The text with each first-strong isolate (U+2068) replaced by the
// left-to-right or right-to-left isolate (U+2066, U+2067) it resolves to,
// as the algorithm resolves it: laid out, it stands and draws as the text
// itself does.  The text itself when it holds none.
wxString VeskResolvedIsolates(const wxString& text);

#endif
