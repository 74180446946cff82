/*
 * TQLScanner: turns the text of one statement into tokens for the parser.
 *
 * Keywords match in any case and are named in lower case; identifiers,
 * strings and marks keep their bytes; integers have one to ten digits.
 * Double-quoted strings know the C escapes (octal with three digits, hex
 * with two); single-quoted strings take every byte as it stands.  Strings
 * may be of any length and may hold NUL bytes.  A byte that starts no
 * token is an unknown-character token, whose code no rule of the grammar
 * accepts, so the parser reports it.
 *
 * The scanner borrows the text: it must outlive the scanner, and be
 * followed by a NUL byte (as a std::string's is).  The driver makes one
 * scanner per statement and keeps it in the execution environment.
 */
#ifndef MONADEX_TQL_TQL_SCANNER_H
#define MONADEX_TQL_TQL_SCANNER_H

#include <cstddef>
#include <string>

#include "monadex/foundation/token.h"

class TQLExecEnv;

class TQLScanner {
public:
  explicit TQLScanner(const std::string& text);
  /* The bytes from begin to limit, where *limit is a NUL byte. */
  TQLScanner(const char* begin, const char* limit);
  TQLScanner(const TQLScanner&) = delete;
  TQLScanner& operator=(const TQLScanner&) = delete;
  virtual ~TQLScanner();

  /* Fills token with the next token and gives its code; 0 at the end of
   * the text, at a stray NUL byte and in an unterminated string. */
  int scan(Token* token);

  /* The shared record of fixed text (Token::shared) that stands for the
   * last token scanned when it was a keyword or a punctuation mark, which
   * the parser may be fed instead of the token filled; null otherwise.
   * Nobody changes or deletes it. */
  Token* sharedToken() const { return m_shared; }

  /* Where the last token began and ended, as offsets into the text. */
  size_t getTokenStart() const { return static_cast<size_t>(m_tokenStart - m_text); }
  size_t getTokenEnd() const { return static_cast<size_t>(m_cursor - m_text); }

  /* Gives the scanner to the environment, which deletes the one it held. */
  static void handOver(TQLExecEnv* env, TQLScanner* scanner);

private:
  void setStringValue();
  int scanWord();
  int scanInteger();
  int scanDoubleQuoted();
  int scanSingleQuoted();
  int scanMarks();
  int punctuation(int mark);
  int unknownCharacter();

  Token* m_token; /* not owned */
  Token* m_shared; /* the last token's shared record, or null */
  const char* m_text;
  const char* m_limit;
  const char* m_cursor;
  const char* m_tokenStart;
};

/* The parser driver's entry: the next token of the environment's scanner. */
int tqlLex(Token* token, TQLExecEnv* env);

#endif
