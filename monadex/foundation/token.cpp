/*
 * The token record and its description in syntax-error messages.
 */
#include "monadex/foundation/token.h"

#include <cstring>
#include <new>

#include "monadex/foundation/string_func.h"

TokenObject::~TokenObject() {}

const char kTokenTextString[] = "*&$STRING$&*";
const char kTokenTextInteger[] = "*&$INTEGER$&*";
const char kTokenTextChar[] = "*&$CHAR$&*";

/*
 * The records of tokens dropped, for reuse: a chain through their first
 * bytes, at most kKeptTokens long, freed when the thread ends.  Under
 * AddressSanitizer every record goes to the heap, so that a token used
 * after it was dropped is still caught.
 */
#if defined(__SANITIZE_ADDRESS__)
#define TOKEN_RECORDS_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOKEN_RECORDS_KEPT 0
#endif
#endif
#ifndef TOKEN_RECORDS_KEPT
#define TOKEN_RECORDS_KEPT 1
#endif

namespace {

const size_t kKeptTokens = 1024;

struct KeptTokens {
  void* head = nullptr;
  size_t count = 0;

  ~KeptTokens() {
    while (head != nullptr) {
      void* next = *static_cast<void**>(head);
      ::operator delete(head);
      head = next;
    }
    count = 0;
  }
};

#if TOKEN_RECORDS_KEPT
thread_local KeptTokens t_keptTokens;
#endif

}  // namespace

void* Token::operator new(size_t size) {
#if TOKEN_RECORDS_KEPT
  KeptTokens& kept = t_keptTokens;
  if (size == sizeof(Token) && kept.head != nullptr) {
    void* record = kept.head;
    kept.head = *static_cast<void**>(record);
    --kept.count;
    return record;
  }
#endif
  return ::operator new(size);
}

void Token::operator delete(void* record, size_t size) noexcept {
#if TOKEN_RECORDS_KEPT
  KeptTokens& kept = t_keptTokens;
  if (record != nullptr && size == sizeof(Token) && kept.count < kKeptTokens) {
    *static_cast<void**>(record) = kept.head;
    kept.head = record;
    ++kept.count;
    return;
  }
#else
  (void)size;
#endif
  ::operator delete(record);
}

Token* newToken() { return new Token(); }

void Token::clear() {
  stringValue.reset();
  object.reset();
  integerValue = 0;
  text = nullptr;
  character = 0;
}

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
