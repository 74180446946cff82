/*
 * The classes of the bytes of TQL text, looked up in one table by the
 * statement splitter and by the scanner: both read every byte of a
 * script, which may be hundreds of megabytes.
 */
#ifndef TQL_BYTE_CLASSES_H
#define TQL_BYTE_CLASSES_H

#include <cstdint>

enum : uint8_t {
  kTQLWordStart = 1,       /* a letter or '_' */
  kTQLWordByte = 2,        /* a word start or a digit */
  kTQLStartsSomething = 4, /* for the splitter: a word start, a quote, or '/' */
  kTQLBlank = 8,           /* a space, a tab, a line feed or a carriage return */
  kTQLDigit = 16
};

struct TQLByteClasses {
  uint8_t of[256];

  constexpr TQLByteClasses() : of() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      const bool digit = c >= '0' && c <= '9';
      const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      of[c] = static_cast<uint8_t>((letter ? kTQLWordStart | kTQLWordByte | kTQLStartsSomething
                                           : 0) |
                                   (digit ? kTQLWordByte | kTQLDigit : 0) |
                                   (c == '"' || c == '\'' || c == '/' ? kTQLStartsSomething : 0) |
                                   (blank ? kTQLBlank : 0));
    }
  }
};

inline constexpr TQLByteClasses kTQLByteClasses;

inline bool tqlByteIs(char c, uint8_t byte_class) {
  return (kTQLByteClasses.of[static_cast<unsigned char>(c)] & byte_class) != 0;
}

#endif
