// The count of the texts handed to the display system's layout
// (handed_texts.h): this program's own pango_layout_set_text, which counts
// and calls the display system's.
#include "handed_texts.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

struct _PangoLayout;

HandedTexts g_handed;

extern "C" void pango_layout_set_text(_PangoLayout* layout, const char* text, int length) {
  typedef void (*SetText)(_PangoLayout*, const char*, int);
  static const SetText set_text =
      reinterpret_cast<SetText>(dlsym(RTLD_NEXT, "pango_layout_set_text"));
  const size_t bytes = length < 0 ? std::strlen(text) : size_t(length);
  size_t isolates = 0, characters = 0;
  for (size_t at = 0; at < bytes; ++at) {
    // A character starts at every byte that does not continue one.
    characters += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    isolates += at + 2 < bytes && std::memcmp(text + at, "\xE2\x81\xA8", 3) == 0;
  }
  g_handed.characters += characters;
  g_handed.mostCharacters = std::max(g_handed.mostCharacters, characters);
  g_handed.mostIsolates = std::max(g_handed.mostIsolates, isolates);
  g_handed.longest = std::max(g_handed.longest, bytes);
  ++g_handed.texts;
  set_text(layout, text, length);
}
