/*
 * The JSON scanner.
 */
#include "monadex/foundation/json_scanner.h"

#include <functional>
#include <memory>

#include "monadex/foundation/string_func.h"

JSONScanner::JSONScanner() {
  static const char* const texts[kFixedCount] = {"{",     "}",    "[", "]", "true",
                                                 "false", "null", ",", ":"};
  for (int i = 0; i < kFixedCount; ++i) {
    m_fixed[i].text = texts[i];
  }
  setText("", 0);
}

JSONScanner::JSONScanner(const std::string& text) : JSONScanner() {
  m_text = text;
  setText(m_text.c_str(), m_text.size());
}

JSONScanner::~JSONScanner() {}

void JSONScanner::scanInPlace(const std::string& text) {
  m_text.clear();
  setText(text.c_str(), text.size());
}

/* The text is followed by a zero byte (as a std::string's is). */
void JSONScanner::setText(const char* text, size_t length) {
  m_start = text;
  m_cursor = text;
  m_end = text + length;
}

Token* JSONScanner::takeToken() {
  if (m_spareTokens.empty()) {
    return newToken();
  }
  Token* token = m_spareTokens.back().release();
  m_spareTokens.pop_back();
  return token;
}

/* A string value stays for the next string token to fill. */
void JSONScanner::releaseToken(Token* token) {
  token->object.reset();
  token->integerValue = 0;
  token->text = nullptr;
  token->character = 0;
  m_spareTokens.emplace_back(token);
}

bool JSONScanner::isFixedToken(const Token* token) const {
  /* std::less orders unrelated pointers too. */
  std::less<const Token*> before;
  return !before(token, &m_fixed[0]) && before(token, &m_fixed[kFixedCount]);
}

std::string JSONScanner::getTokenText() const { return std::string(m_start, m_cursor); }

int64_t JSONScanner::scanInteger() const { return cstring2longlong(getTokenText().c_str()); }

/* The byte at p; the text is followed by a zero byte, so *m_end reads 0. */
static inline uint8_t byteAt(const char* p) { return static_cast<uint8_t>(*p); }

static inline bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

static int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* The value of count hexadecimal digits at p, or -1 when fewer are there.
 * A zero byte is no digit, so this never reads past the end. */
static int32_t hexDigits(const char* p, int count) {
  int32_t value = 0;
  for (int i = 0; i < count; ++i) {
    int digit = hexValue(byteAt(p + i));
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

int JSONScanner::next(Token** slot) {
  for (;;) {
    m_start = m_cursor;
    switch (byteAt(m_cursor)) {
      case '\t':
      case '\n':
      case '\r':
      case ' ':
        ++m_cursor;
        break;
      case '{':
        return fixed(kJSONTokenLeftBrace, kFixedLeftBrace, slot);
      case '}':
        return fixed(kJSONTokenRightBrace, kFixedRightBrace, slot);
      case '[':
        return fixed(kJSONTokenLeftBracket, kFixedLeftBracket, slot);
      case ']':
        return fixed(kJSONTokenRightBracket, kFixedRightBracket, slot);
      case ',':
        return fixed(kJSONTokenComma, kFixedComma, slot);
      case ':':
        return fixed(kJSONTokenColon, kFixedColon, slot);
      case 't':
      case 'T':
        return keyword("rue", kJSONTokenTrue, kFixedTrue, slot);
      case 'f':
      case 'F':
        return keyword("alse", kJSONTokenFalse, kFixedFalse, slot);
      case 'n':
      case 'N':
        return keyword("ull", kJSONTokenNull, kFixedNull, slot);
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return integerToken(slot);
      case '"':
        return stringToken(slot);
      default:
        /* The end of the text, and every byte that starts no token. */
        return kJSONTokenEnd;
    }
  }
}

int JSONScanner::fixed(int kind, int which, Token** slot) {
  ++m_cursor;
  *slot = &m_fixed[which];
  return kind;
}

/* The first letter is matched already; the others may be in either case.
 * Nothing needs to follow the keyword. */
int JSONScanner::keyword(const char* letters, int kind, int which, Token** slot) {
  const char* p = m_cursor + 1;
  for (; *letters != '\0'; ++letters, ++p) {
    /* Setting bit 5 folds exactly the capital letters onto small ones. */
    if ((byteAt(p) | 0x20) != static_cast<uint8_t>(*letters)) {
      return kJSONTokenEnd;
    }
  }
  m_cursor = p;
  *slot = &m_fixed[which];
  return kind;
}

/* An optional minus and up to ten digits; an eleventh digit begins the next
 * integer. */
int JSONScanner::integerToken(Token** slot) {
  const char* p = m_cursor;
  if (*p == '-') {
    ++p;
  }
  if (!isDigit(byteAt(p))) {
    return kJSONTokenEnd;
  }
  for (int digits = 0; digits < 10 && isDigit(byteAt(p)); ++digits) {
    ++p;
  }
  m_cursor = p;

  Token* token = takeToken();
  token->integerValue = scanInteger();
  token->text = kTokenTextInteger;
  *slot = token;
  return kJSONTokenInteger;
}

/* From the opening double quote to the closing one.  Runs of plain bytes
 * are copied whole; a string that the text ends inside is dropped. */
int JSONScanner::stringToken(Token** slot) {
  Token* token = takeToken();
  if (!token->stringValue) {
    token->stringValue.reset(new std::string());
  }
  std::string* text = token->stringValue.get();
  text->clear();
  const char* p = m_cursor + 1;
  for (;;) {
    const char* run = p;
    uint8_t c = byteAt(p);
    while (c != '"' && c != '\\' && c != 0) {
      c = byteAt(++p);
    }
    text->append(run, p - run);
    if (p == m_end) {
      m_cursor = p;
      releaseToken(token);
      return kJSONTokenEnd;
    }
    if (c == '"') {
      break;
    }
    if (c == 0) {
      text->push_back('\0'); /* a zero byte inside the text is kept */
      ++p;
    } else {
      p = escape(p, *text);
    }
  }
  m_cursor = p + 1;

  token->text = kTokenTextString;
  *slot = token;
  return kJSONTokenString;
}

/*
 * Appends what the escape at the backslash gives and answers where reading
 * goes on.  A backslash that starts no escape stays in the string, and the
 * bytes after it are read as ordinary string bytes.
 */
const char* JSONScanner::escape(const char* backslash, std::string& out) {
  const char* p = backslash + 1;
  switch (byteAt(p)) {
    case '"':
    case '\'':
    case '?':
    case '\\':
      out.push_back(*p);
      return p + 1;
    case 'b':
      out.push_back('\b');
      return p + 1;
    case 'f':
      out.push_back('\f');
      return p + 1;
    case 'n':
      out.push_back('\n');
      return p + 1;
    case 'r':
      out.push_back('\r');
      return p + 1;
    case 't':
      out.push_back('\t');
      return p + 1;
    case 'u': {
      /* Each escape is encoded by itself, surrogate halves included. */
      int32_t codepoint = hexDigits(p + 1, 4);
      if (codepoint >= 0) {
        std::string utf8;
        codepoint2utf8(codepoint, utf8);
        out += utf8;
        return p + 5;
      }
      break;
    }
    case 'x': {
      int32_t byte = hexDigits(p + 1, 2);
      if (byte >= 0) {
        out.push_back(static_cast<char>(byte));
        return p + 3;
      }
      break;
    }
    /* A backslash before a line end joins the lines. */
    case '\n':
      return p + 1;
    case '\r':
      return *(p + 1) == '\n' ? p + 2 : p + 1;
    case 0xE2:
      /* U+2028 and U+2029 in UTF-8 */
      if (byteAt(p + 1) == 0x80 && (byteAt(p + 2) == 0xA8 || byteAt(p + 2) == 0xA9)) {
        return p + 3;
      }
      break;
    default:
      break;
  }
  out.push_back('\\');
  return p;
}
