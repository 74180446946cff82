/*
 * base64 encoding and decoding.
 *
 * Both directions work from tables fixed at compile time, so calls share no
 * state and need no set-up.
 */
#include "monadex/foundation/base64.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "monadex/foundation/monadex_exception.h"

namespace {

const char SOURCE[] = "base64";

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const size_t kLineLength = 72;

/* What a byte of base64 text means to the decoder: 0 to 63 for the alphabet,
 * or one of these.  kPad is 64 so that masking with 63 gives "=" its
 * value 0. */
const uint8_t kPad = 64;
const uint8_t kSkip = 65;
const uint8_t kIllegal = 66;

struct DecodeTable {
  uint8_t codes[256];
  constexpr DecodeTable() : codes() {
    /* Skipped are the bytes that are 32 or less as signed bytes: blank and
     * the control characters, and every byte of 0x80 and above. */
    for (int byte = 0; byte < 256; ++byte) {
      int8_t as_signed = static_cast<int8_t>(static_cast<uint8_t>(byte));
      codes[byte] = as_signed <= 32 ? kSkip : kIllegal;
    }
    for (uint8_t value = 0; value < 64; ++value) {
      codes[static_cast<uint8_t>(kAlphabet[value])] = value;
    }
    codes[static_cast<uint8_t>('=')] = kPad;
  }
};

constexpr DecodeTable kDecodeTable;

/* Writes the four characters of the group b0 b1 b2. */
inline void putGroup(char* out, uint32_t b0, uint32_t b1, uint32_t b2) {
  out[0] = kAlphabet[b0 >> 2];
  out[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
  out[2] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
  out[3] = kAlphabet[b2 & 63];
}

/* Writes the three bytes of the group of values p q r s. */
inline void putBytes(unsigned char* out, uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
  out[0] = static_cast<unsigned char>((p << 2) | (q >> 4));
  out[1] = static_cast<unsigned char>(((q << 4) | (r >> 2)) & 255);
  out[2] = static_cast<unsigned char>(((r << 6) | s) & 255);
}

[[noreturn]] void throwIllegalCharacter(char c) {
  std::string message("Illegal character '");
  message += c;
  message += "' in input file.\n";
  MONADEX_THROW(MonadexException, SOURCE, message);
}

[[noreturn]] void throwIncomplete() {
  MONADEX_THROW(MonadexException, SOURCE, "Input file incomplete.\n");
}

}  // namespace

std::string base64Encode(const unsigned char* bytes, size_t count) {
  /* Every line holds a whole number of groups (72 characters are 18 groups),
   * so the line check is made after each group.  A full last line gets its
   * line feed like every other, and then the final one follows. */
  const size_t characters = (count + 2) / 3 * 4;
  std::string text(characters + characters / kLineLength + 1, '\0');
  char* out = &text[0];
  size_t on_line = 0;
  auto group_written = [&]() {
    out += 4;
    on_line += 4;
    if (on_line == kLineLength) {
      *out++ = '\n';
      on_line = 0;
    }
  };

  size_t i = 0;
  for (; count - i >= 3; i += 3) {
    putGroup(out, bytes[i], bytes[i + 1], bytes[i + 2]);
    group_written();
  }
  const size_t rest = count - i;
  if (rest > 0) {
    putGroup(out, bytes[i], rest == 2 ? bytes[i + 1] : 0, 0);
    out[3] = '=';
    if (rest == 1) out[2] = '=';
    group_written();
  }
  *out = '\n';
  return text;
}

void base64Decode(const std::string& text, unsigned char*& bytes, size_t& count) {
  /* Only whole groups write bytes, at most three each.  One spare byte keeps
   * the buffer a real allocation for texts shorter than a group. */
  bytes = static_cast<unsigned char*>(std::malloc(text.size() / 4 * 3 + 1));
  count = 0;
  if (bytes == nullptr) throw std::bad_alloc();

  const uint8_t* in = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = in + text.size();
  uint8_t group[4];
  int filled = 0;
  while (in < end) {
    /* Fast path: a whole group of alphabet characters at a group start,
     * as between the line feeds of every text the encoder writes. */
    if (filled == 0 && end - in >= 4) {
      const uint8_t* codes = kDecodeTable.codes;
      const uint32_t p = codes[in[0]], q = codes[in[1]];
      const uint32_t r = codes[in[2]], s = codes[in[3]];
      if ((p | q | r | s) < 64) {
        putBytes(bytes + count, p, q, r, s);
        count += 3;
        in += 4;
        continue;
      }
    }

    const uint8_t byte = *in++;
    const uint8_t code = kDecodeTable.codes[byte];
    if (code == kSkip) continue;
    if (code == kIllegal) throwIllegalCharacter(static_cast<char>(byte));
    group[filled++] = code;
    if (filled < 4) continue;
    filled = 0;

    putBytes(bytes + count, group[0] & 63, group[1] & 63, group[2] & 63, group[3] & 63);
    /* Padding in the third or fourth place ends the text; whatever
     * follows it is ignored. */
    if (group[2] == kPad) {
      count += 1;
      return;
    }
    if (group[3] == kPad) {
      count += 2;
      return;
    }
    count += 3;
  }
  if (filled != 0) throwIncomplete();
}
