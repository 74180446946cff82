/*
 * The tokens of a JSON text, one at a time, for the JSON parser.
 *
 * The dialect: integers only (at most ten digits a token), keywords in any
 * case, a few extra string escapes.  Anything the scanner does not know ends
 * the input there, so a value complete at that point is accepted.
 */
#ifndef JSON_SCANNER_H
#define JSON_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/token.h"

/* Token kinds; the parser's terminal codes are these numbers. */
enum eJSONTokenKind {
  kJSONTokenEnd = 0,
  kJSONTokenLeftBrace = 1,
  kJSONTokenRightBrace = 2,
  kJSONTokenComma = 3,
  kJSONTokenString = 4,
  kJSONTokenColon = 5,
  kJSONTokenLeftBracket = 6,
  kJSONTokenRightBracket = 7,
  kJSONTokenTrue = 8,
  kJSONTokenFalse = 9,
  kJSONTokenNull = 10,
  kJSONTokenInteger = 11
};

class JSONScanner {
public:
  /* Over its own copy of the text. */
  explicit JSONScanner(const std::string& text);
  /* Over no text until scanInPlace. */
  JSONScanner();
  virtual ~JSONScanner();

  /* Scans the caller's text from its start, without a copy: the text must
   * stay unchanged while tokens are fetched.  The JSON reader scans each
   * text it parses this way. */
  void scanInPlace(const std::string& text);

  JSONScanner(const JSONScanner&) = delete;
  JSONScanner& operator=(const JSONScanner&) = delete;

  /*
   * The kind of the next token.  For every kind but the end of input the
   * token object goes into *slot: one of the scanner's fixed tokens for
   * punctuation and keywords, else a new Token that belongs to the receiver.
   */
  int next(Token** slot);

  /* Fixed tokens belong to the scanner and must never be deleted. */
  bool isFixedToken(const Token* token) const;

  /* The other tokens belong to whoever receives them, who deletes them or
   * gives them back here, to be handed out again: a reader that gives its
   * tokens back makes no heap object per token. */
  void releaseToken(Token* token);

  /* The text of the current token. */
  std::string getTokenText() const;
  int64_t scanInteger() const;

private:
  enum {
    kFixedLeftBrace,
    kFixedRightBrace,
    kFixedLeftBracket,
    kFixedRightBracket,
    kFixedTrue,
    kFixedFalse,
    kFixedNull,
    kFixedComma,
    kFixedColon,
    kFixedCount
  };

  void setText(const char* text, size_t length);
  Token* takeToken();
  int fixed(int kind, int which, Token** slot);
  int keyword(const char* letters, int kind, int which, Token** slot);
  int integerToken(Token** slot);
  int stringToken(Token** slot);
  const char* escape(const char* backslash, std::string& out);

  std::string m_text;  /* our own copy, when we keep one */
  const char* m_start; /* of the current token */
  const char* m_end;
  const char* m_cursor;
  Token m_fixed[kFixedCount];
  std::vector<std::unique_ptr<Token>> m_spareTokens;
};

#endif
