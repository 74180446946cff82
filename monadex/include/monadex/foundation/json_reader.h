/*
 * The JSON reader: a JSON text in, a tree of JSONValues out.
 *
 * Beside standard JSON it accepts the engine's dialect (json_scanner.h) and
 * a comma after the last element of a list or member of an object.  Every
 * list comes out in the reverse of its order in the text, which is the order
 * in which the stored configurations are read; of two members with one name
 * the one written last wins.
 */
#ifndef JSON_READER_H
#define JSON_READER_H

#include <memory>
#include <string>

#include "monadex/foundation/json.h"

class JSONScanner;
struct Token;

class JSONReader {
public:
  JSONReader();
  ~JSONReader();

  JSONReader(const JSONReader&) = delete;
  JSONReader& operator=(const JSONReader&) = delete;

  /*
   * The tree of the text, owned by the caller from then on, with ok true; or
   * null with ok false and the error text filled.  A reader can parse
   * several texts in turn.
   */
  JSONValue* parse(const std::string& text, bool& ok);

  /* "Parsing failed", an empty line and the "syntax error near" line. */
  const std::string& getError() const { return m_error; }

  void appendError(const std::string& message);  /* with a line feed */
  void prependError(const std::string& message); /* with a line feed */

  /* Keeps the value, destroying a previous one. */
  void setResult(JSONValue* value);

  /* What the JSON parser reports to the reader. */
  void syntaxError(const Token* token);
  void setErrorFlag() { m_failed = true; }
  void setStackOverflow() { m_stack_overflow = true; }

  /* Deletes a token unless it is one of the scanner's fixed tokens. */
  void destroyToken(Token* token);

private:
  /* Feeds one token, refusing the text when the stack overflowed. */
  void push(void* parser, int kind, Token* token);

  std::string m_error;
  std::unique_ptr<JSONValue> m_result;
  std::unique_ptr<JSONScanner> m_scanner;
  bool m_failed;
  bool m_stack_overflow;
};

#endif
