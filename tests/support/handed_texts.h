// What the programs that include this hand the display system's text
// layout: every text set on a layout (pango_layout_set_text, through which
// the toolkit's text calls and the widget's own layouts pass) is counted
// on its way to the display system's own function.  For tests that bound
// what a paint or a measure hands over, in texts, bytes and characters.
// Link handed_texts.cpp into the test program (once per program).
#ifndef TESTS_SUPPORT_HANDED_TEXTS_H
#define TESTS_SUPPORT_HANDED_TEXTS_H

#include <cstddef>

struct HandedTexts {
  size_t texts = 0;           // how many texts were handed over
  size_t characters = 0;      // their characters, all told
  size_t longest = 0;         // the longest, in bytes
  size_t mostCharacters = 0;  // the longest, in characters
  size_t mostIsolates = 0;    // the most first-strong isolates (U+2068) in one
};

// The counts since the program started, or since a test set them back.
extern HandedTexts g_handed;

#endif
