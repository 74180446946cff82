/*
 * Token values for the grammar's actions.
 */
#include "tql_grammar_values.h"

#include <memory>

#include "monadex/foundation/token.h"

std::string* takeTokenString(Token* token) {
  // A token without a string gives a new empty string, so the caller always gets a string to own
  // and delete.
  std::string* value = token->stringValue ? token->stringValue.release() : new std::string();
  deleteToken(token);
  return value;
}

int32_t takeTokenInteger(Token* token) {
  // Going through uint32_t keeps the low 32 bits, so a scanned 4294967295 comes out as -1.
  const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(token->integerValue));
  deleteToken(token);
  return value;
}

int32_t negated(int32_t value) {
  // Negating in unsigned arithmetic wraps, so -2147483648 negates to itself rather than
  // overflowing signed arithmetic.
  return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

Token* newTokenWithString(const std::string& text) {
  Token* token = newToken();
  token->stringValue.reset(new std::string(text));
  return token;
}
