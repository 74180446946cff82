// The widget's one UTF-8 decoder, for tag names, attribute values and text,
// and its one encoder, for page sources and texts that go back into tags.
//
// It is lenient: a malformed sequence (a stray continuation byte, a cut-off
// sequence, an overlong form, a surrogate, a value above U+10FFFF) and the
// character U+0000 each become U+FFFD, and decoding goes on with the next
// byte.  A non-empty input therefore never decodes to an empty text, unlike
// the toolkit's converter, which gives up on the whole string.
//
// wxBase only.
#ifndef VESKHTML_UTF8_H
#define VESKHTML_UTF8_H

#include <string>

#include <wx/string.h>

wxString VeskFromUTF8(const std::string& bytes);
wxString VeskFromUTF8(const char* bytes, size_t length);

// How many bytes the decoder reads for the first character it makes of
// `bytes`: those of a well-formed sequence, or the one byte it replaces;
// 0 when there are none.
size_t VeskUTF8CharacterLength(const char* bytes, size_t length);

// Writes the UTF-8 form of a code point at `out`, which has room for 4
// bytes, and returns the end of what it wrote; null, having written
// nothing, for a value that is no Unicode scalar value (a surrogate, a
// value above U+10FFFF).  Inline, and with the ranges tested in the order
// of the encoding, since words of a million characters are written through
// it one at a time.
inline char* VeskWriteUTF8(char* out, uint32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) return nullptr;
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    return nullptr;
  }
  return out;
}

// Appends the UTF-8 form of a code point to a byte string; a value that
// is no Unicode scalar value becomes U+FFFD.
void VeskAppendUTF8(std::string& target, uint32_t code_point);

// The UTF-8 form of a wide text.  A character that is no Unicode scalar
// value (a lone surrogate, a value above U+10FFFF) becomes U+FFFD, so the
// result is always valid UTF-8 and never shorter than the text.
std::string VeskToUTF8(const wxString& text);

#endif
