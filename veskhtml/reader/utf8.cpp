// The lenient UTF-8 decoder and the encoders (utf8.h).
#include "veskhtml/reader/utf8.h"

namespace {

const wxUniChar kReplacement(0xFFFD);

// Length of a well-formed sequence starting at p (at most `left` bytes
// available) and its code point; 0 when the bytes there are not one.
size_t DecodeOne(const unsigned char* p, size_t left, uint32_t* code_point) {
  unsigned char lead = p[0];
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  size_t length;
  uint32_t value;
  uint32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (length > left) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[k] & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

// The character the decoder makes at p (`left` > 0 bytes available), and
// the bytes it reads for it: a malformed sequence and U+0000 become
// U+FFFD, and a malformed one is read as its first byte alone.
size_t ReadOne(const unsigned char* p, size_t left, uint32_t* character) {
  const size_t used = DecodeOne(p, left, character);
  if (used == 0 || *character == 0) {
    *character = kReplacement.GetValue();
    return used == 0 ? 1 : used;
  }
  return used;
}

// The bytes VeskWriteUTF8 writes for c, or for U+FFFD in its place.
size_t EncodedLength(uint32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000 || c > 0x10FFFF) return 3;
  return 4;
}

}  // namespace

wxString VeskFromUTF8(const char* bytes, size_t length) {
  wxString result;
  result.reserve(length);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t at = 0;
  while (at < length) {
    uint32_t character = 0;
    at += ReadOne(p + at, length - at, &character);
    result += wxUniChar(character);
  }
  return result;
}

size_t VeskUTF8CharacterLength(const char* bytes, size_t length) {
  if (length == 0) return 0;
  uint32_t character = 0;
  return ReadOne(reinterpret_cast<const unsigned char*>(bytes), length, &character);
}

wxString VeskFromUTF8(const std::string& bytes) {
  return VeskFromUTF8(bytes.data(), bytes.size());
}

void VeskAppendUTF8(std::string& target, uint32_t c) {
  char bytes[4];
  const char* end = VeskWriteUTF8(bytes, c);
  if (!end) end = VeskWriteUTF8(bytes, kReplacement.GetValue());
  target.append(bytes, static_cast<size_t>(end - bytes));
}

// Written in place rather than appended a character at a time: a page
// of a million characters comes through here each time it is set, and a
// call into the string's append for each one cost more than the writing
// itself.  The length is counted first, so that the string holds no more
// than the page needs.
std::string VeskToUTF8(const wxString& text) {
  size_t length = 0;
  for (wxUniChar c : text) length += EncodedLength(c.GetValue());
  std::string result(length, '\0');
  char* out = &result[0];
  for (wxUniChar c : text) {
    char* end = VeskWriteUTF8(out, c.GetValue());
    out = end ? end : VeskWriteUTF8(out, kReplacement.GetValue());
  }
  return result;
}
