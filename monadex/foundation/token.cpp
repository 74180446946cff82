/*
 * The token record and its description in syntax-error messages.
 */
#include "monadex/foundation/token.h"

#include <cstring>

#include "monadex/foundation/kept_records.h"
#include "monadex/foundation/string_func.h"

TokenObject::~TokenObject() {}

const char kTokenTextString[] = "*&$STRING$&*";
const char kTokenTextInteger[] = "*&$INTEGER$&*";
const char kTokenTextChar[] = "*&$CHAR$&*";

/* A token lives from the scanner to the action that takes it: few are
 * alive at a time. */
typedef KeptRecords<Token, 1024> KeptTokens;

void* Token::operator new(size_t size) { return KeptTokens::take(size); }

void Token::operator delete(void* record, size_t size) noexcept {
  KeptTokens::give(record, size);
}

Token* newToken() { return new Token(); }

static std::string twoHexDigits(uint8_t byte) {
  static const char digits[] = "0123456789abcdef";
  std::string hex(2, '0');
  hex[0] = digits[byte >> 4];
  hex[1] = digits[byte & 0x0F];
  return hex;
}

std::string Token::getTokenDescription() const {
  if (text == nullptr) {
    return "<<EOF>>";
  }
  if (std::strcmp(text, kTokenTextString) == 0) {
    return "the string '" + (stringValue ? *stringValue : std::string()) + "'";
  }
  if (std::strcmp(text, kTokenTextInteger) == 0) {
    return "the integer " + longlong2string(integerValue);
  }
  if (std::strcmp(text, kTokenTextChar) == 0) {
    return "the character 0x" + twoHexDigits(character);
  }
  return std::string("the token ") + text;
}
