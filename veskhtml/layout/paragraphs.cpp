// The paragraphs of a text as the display system lays it out
// (shaped_text.h): Pango ends a paragraph at a line feed, a carriage
// return (and a line feed after it) or a paragraph separator, and hands
// each to the bidirectional algorithm alone.  Used by the direction
// levels and by the word cells that cut a word into lines.
#include "bidi_types.h"
#include "shaped_text.h"

#include <cwchar>

// Every word that is cut is read so, and most are one paragraph of up to
// millions of characters: each of the three enders is looked for with
// wmemchr (which reads many characters at a time), only as far as the
// nearest one found before it.
size_t VeskParagraphEnd(const wxString& text, size_t from, size_t* next) {
  const size_t length = text.length();
  const wchar_t* codes = text.wc_str();
  size_t end = length;
  for (const wchar_t ender : {L'\n', L'\r', wchar_t(0x2029)}) {
    const wchar_t* found =
        end > from ? std::wmemchr(codes + from, ender, end - from) : nullptr;
    if (found) end = size_t(found - codes);
  }
  *next = end == length
              ? length
              : end + 1 + (codes[end] == '\r' && end + 1 < length && codes[end + 1] == '\n');
  return end;
}

// Pango lays a text out in paragraphs, each ended by a line feed, a
// carriage return (and a line feed after it) or a paragraph separator
// (U+2029), on lines of their own: each paragraph takes the direction of
// its first strong character, one without takes that of the paragraph
// before it (the first, the text's own: VeskIsRightToLeft), and none's
// controls reach into the next: the algorithm is handed each alone.
std::vector<VeskParagraph> VeskParagraphsOf(const wxString& text) {
  std::vector<VeskParagraph> paragraphs;
  FriBidiParType direction = FRIBIDI_PAR_WLTR;
  for (size_t from = 0, next = 0;; from = next) {
    const size_t end = VeskParagraphEnd(text, from, &next);
    if (paragraphs.empty() && end == text.length()) {
      // Most texts are one paragraph, read once.
      paragraphs.push_back(VeskParagraph{0, end, end, VeskIsRightToLeft(text)});
      break;
    }
    if (paragraphs.empty()) direction = VeskTypesOf(text).direction;
    direction = VeskTypesOf(text.substr(from, end - from), direction).direction;
    paragraphs.push_back(VeskParagraph{from, end, next, FRIBIDI_IS_RTL(direction) != 0});
    if (end == text.length()) break;
  }
  return paragraphs;
}
