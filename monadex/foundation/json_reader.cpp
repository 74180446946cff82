/*
 * The JSON reader.
 */
#include "monadex/foundation/json_reader.h"

#include <cstdlib>
#include <new>

#include "json_parser_glue.h"
#include "monadex/foundation/json_scanner.h"
#include "monadex/foundation/token.h"

JSONReader::JSONReader() : m_failed(false), m_stack_overflow(false) {}

JSONReader::~JSONReader() {}

void JSONReader::appendError(const std::string& message) {
  m_error += message;
  m_error += '\n';
}

void JSONReader::prependError(const std::string& message) {
  m_error.insert(0, message + '\n');
}

void JSONReader::setResult(JSONValue* value) { m_result.reset(value); }

/* The end of the input is pushed without a token, hence "<<EOF>>". */
void JSONReader::syntaxError(const Token* token) {
  m_failed = true;
  appendError("syntax error near " +
              (token ? token->getTokenDescription() : std::string("<<EOF>>")));
}

/* Tokens go back to the scanner, which hands them out again. */
void JSONReader::destroyToken(Token* token) {
  if (token == nullptr) {
    return;
  }
  if (!m_scanner) {
    delete token;
  } else if (!m_scanner->isFixedToken(token)) {
    m_scanner->releaseToken(token);
  }
}

namespace {

/* Frees the parser with whatever its stack still holds. */
struct ParserRelease {
  void operator()(void* parser) const { jsonParserFree(parser, std::free); }
};

}  // namespace

/*
 * The parser has no room for a token when the text nests deeper than its
 * stack, or when a reduction at the end of the input needs one entry more;
 * it then empties its stack and drops the token.  Going on from the start
 * would read the rest of a deep text as a value of its own, and an end of
 * input that finds an empty stack would pass for success, so the text is
 * refused with the token that found no room ("<<EOF>>" at the end).
 */
void JSONReader::push(void* parser, int kind, Token* token) {
  jsonParserPush(parser, kind, token, this);
  if (m_stack_overflow) {
    m_stack_overflow = false;
    syntaxError(token);
    destroyToken(token);
  }
}

/* The scanner reads the caller's text in place, and is kept for the next
 * text with its spare tokens. */
JSONValue* JSONReader::parse(const std::string& text, bool& ok) {
  if (!m_scanner) {
    m_scanner.reset(new JSONScanner());
  }
  m_scanner->scanInPlace(text);
  m_error.clear();
  m_result.reset();
  m_failed = false;
  m_stack_overflow = false;

  std::unique_ptr<void, ParserRelease> parser(jsonParserCreate(std::malloc));
  if (!parser) {
    throw std::bad_alloc();
  }
  for (;;) {
    Token* token = nullptr;
    int kind = m_scanner->next(&token);
    if (kind == kJSONTokenEnd) {
      break;
    }
    push(parser.get(), kind, token);
    if (m_failed) {
      break; /* only the end of the input follows a syntax error */
    }
  }
  /* The scanner hands out no token object with the end of the input. */
  push(parser.get(), kJSONTokenEnd, nullptr);
  parser.reset();
  /* The text is the caller's: nothing may read it after this call. */
  static const std::string no_text;
  m_scanner->scanInPlace(no_text);

  ok = !m_failed;
  if (!ok) {
    prependError("Parsing failed\n");
    m_result.reset();
    return nullptr;
  }
  return m_result.release();
}
