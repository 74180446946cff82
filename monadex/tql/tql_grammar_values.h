/*
 * What the grammar's actions do with the values of tokens: a name's
 * string is taken over and the token deleted; a number keeps the low 32
 * bits of the scanned integer; the empty rules make tokens of their
 * defaults ("" for no key, "monads", "all").
 */
#ifndef MONADEX_TQL_TQL_GRAMMAR_VALUES_H
#define MONADEX_TQL_TQL_GRAMMAR_VALUES_H

#include <cstdint>
#include <string>

struct Token;

/* The token's string (an empty one when it has none); deletes the token. */
std::string* takeTokenString(Token* token);
/* The low 32 bits of the token's integer, signed; deletes the token. */
int32_t takeTokenInteger(Token* token);
/* -value in 32 bits, wrapping as the scanned numbers do. */
int32_t negated(int32_t value);
/* A token whose string value is text. */
Token* newTokenWithString(const std::string& text);

#endif
