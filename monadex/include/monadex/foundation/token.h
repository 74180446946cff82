/*
 * The record of one scanned token, shared by the TQL scanner and parser and
 * by the JSON scanner and parser.
 */
#ifndef TOKEN_H
#define TOKEN_H

#include <cstdint>
#include <memory>
#include <string>

/* Something a parser hangs on a token for a while; owned by the token. */
class TokenObject {
public:
  virtual ~TokenObject();
};

/* The class texts of the tokens that carry a value.  Descriptions compare
 * against their characters, not their addresses. */
extern const char kTokenTextString[];  /* "*&$STRING$&*" */
extern const char kTokenTextInteger[]; /* "*&$INTEGER$&*" */
extern const char kTokenTextChar[];    /* "*&$CHAR$&*" */

/*
 * A plain record: every field is zero when it is made.  A grammar action
 * that keeps the string value takes it over (release) and leaves null behind.
 */
struct Token {
  std::unique_ptr<std::string> stringValue; /* identifiers, strings, marks */
  std::unique_ptr<TokenObject> object;
  int64_t integerValue = 0;   /* integer tokens */
  const char* text = nullptr; /* names the token in messages; null at the end */
  uint8_t character = 0;      /* the byte of an unknown-character token */
  /* A token of fixed text (a keyword or a punctuation mark) that a scanner
   * shares between all parses: it carries no value, nothing changes it,
   * and it is never deleted (deleteToken). */
  bool shared = false;

  /* Deletes the string value and the object; the record stays. */
  void clear() {
    stringValue.reset();
    object.reset();
    integerValue = 0;
    text = nullptr;
    character = 0;
  }

  /* What follows "syntax error near " in a parser message. */
  std::string getTokenDescription() const;

  /* A script of many statements makes and drops tokens by the million;
   * the records dropped are kept, a bounded number per thread, for the
   * next ones made, instead of going through the heap every time. */
  static void* operator new(size_t size);
  static void operator delete(void* record, size_t size) noexcept;
};

Token* newToken();

/* Deletes the token unless it is a shared one. */
inline void deleteToken(Token* token) {
  if (token != nullptr && !token->shared) {
    delete token;
  }
}

#endif
