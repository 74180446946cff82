/*
 * The TQL scanner: one dispatch on the first byte of a token, then a loop
 * over the bytes of its kind.  Words are looked up among the keywords in a
 * small table of their lower-case spellings.
 */
#include "monadex/tql/tql_scanner.h"

#include <cstdint>
#include <cstring>

#include "monadex/query/tql_execution_environment.h"
#include "tql_byte_classes.h"
#include "tql_grammar.h"

static const char kTokenTextMark[] = "mark";

namespace {

bool isWordStart(unsigned char c) { return tqlByteIs(static_cast<char>(c), kTQLWordStart); }

bool isWordByte(unsigned char c) { return tqlByteIs(static_cast<char>(c), kTQLWordByte); }

bool isDigit(unsigned char c) { return tqlByteIs(static_cast<char>(c), kTQLDigit); }

bool isOctal(unsigned char c) { return c >= '0' && c <= '7'; }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Keyword {
  const char* spelling; /* lower case; also the token's text */
  int code;
};

const Keyword kKeywords[] = {
    {"abort", TQL_ABORT},
    {"add", TQL_ADD},
    {"aggregate", TQL_AGGREGATE},
    {"all", TQL_ALL},
    {"analyze", TQL_ANALYZE},
    {"and", TQL_AND},
    {"as", TQL_AS},
    {"ascii", TQL_ASCII},
    {"at", TQL_AT},
    {"begin", TQL_BEGIN},
    {"between", TQL_BETWEEN},
    {"by", TQL_BY},
    {"calculation", TQL_CALCULATION},
    {"commit", TQL_COMMIT},
    {"computed", TQL_COMPUTED},
    {"constants", TQL_CONSTANTS},
    {"count", TQL_COUNT},
    {"create", TQL_CREATE},
    {"database", TQL_DATABASE},
    {"default", TQL_DEFAULT},
    {"delete", TQL_DELETE},
    {"difference", TQL_DIFFERENCE},
    {"drop", TQL_DROP},
    {"encoding", TQL_ENCODING},
    {"enum", TQL_ENUM},
    {"enumeration", TQL_ENUMERATION},
    {"enumerations", TQL_ENUMERATIONS},
    {"exists", TQL_EXISTS},
    {"feature", TQL_FEATURE},
    {"features", TQL_FEATURES},
    {"first", TQL_FIRST},
    {"flat", TQL_FLAT},
    {"focus", TQL_FOCUS},
    {"from", TQL_FROM},
    {"full", TQL_FULL},
    {"gap", TQL_GAP},
    {"get", TQL_GET},
    {"go", TQL_GO},
    {"has", TQL_HAS},
    {"having", TQL_HAVING},
    {"id_d", TQL_ID_D},
    {"id_ds", TQL_ID_DS},
    {"if", TQL_IF},
    {"in", TQL_IN},
    {"index", TQL_INDEX},
    {"indexes", TQL_INDEXES},
    {"initialize", TQL_INITIALIZE},
    {"insert", TQL_INSERT},
    {"integer", TQL_INTEGER},
    {"intersect", TQL_INTERSECT},
    {"key", TQL_KEY},
    {"last", TQL_LAST},
    {"list", TQL_LIST},
    {"max", TQL_MAX},
    {"max_m", TQL_MAX_M},
    {"min", TQL_MIN},
    {"min_m", TQL_MIN_M},
    {"monad", TQL_MONAD},
    {"monads", TQL_MONADS},
    {"multiple", TQL_MULTIPLE},
    {"nil", TQL_NIL},
    {"noretrieve", TQL_NORETRIEVE},
    {"not", TQL_NOT},
    {"notexist", TQL_NOTEXIST},
    {"notexists", TQL_NOTEXISTS},
    {"object", TQL_OBJECT},
    {"objects", TQL_OBJECTS},
    {"of", TQL_OF},
    {"on", TQL_ON},
    {"or", TQL_OR},
    {"overlap", TQL_OVERLAP},
    {"part_of", TQL_PART_OF},
    {"quit", TQL_QUIT},
    {"range", TQL_RANGE},
    {"remove", TQL_REMOVE},
    {"replace", TQL_REPLACE},
    {"retrieve", TQL_RETRIEVE},
    {"returning", TQL_RETURNING},
    {"segment", TQL_SEGMENT},
    {"select", TQL_SELECT},
    {"set", TQL_SET},
    {"sets", TQL_SETS},
    {"sheaf", TQL_SHEAF},
    {"single", TQL_SINGLE},
    {"starts_in", TQL_STARTS_IN},
    {"string", TQL_STRING},
    {"substrate", TQL_SUBSTRATE},
    {"sum", TQL_SUM},
    {"transaction", TQL_TRANSACTION},
    {"type", TQL_TYPE},
    {"types", TQL_TYPES},
    {"union", TQL_UNION},
    {"unique", TQL_UNIQUE},
    {"universe", TQL_UNIVERSE},
    {"unorderedgroup", TQL_UNORDEREDGROUP},
    {"update", TQL_UPDATE},
    {"use", TQL_USE},
    {"using", TQL_USING},
    {"vacuum", TQL_VACUUM},
    {"where", TQL_WHERE},
    {"with", TQL_WITH},
    {"without", TQL_WITHOUT},
};

/* The longest keyword, "unorderedgroup". */
const size_t kMaxKeywordLength = 14;

/*
 * A word of at most 16 bytes packed into two 64-bit numbers for the
 * keyword lookup: its bytes, then zero bytes, with bit 0x20 set in every
 * byte.  That bit maps an upper-case letter to its lower case and leaves
 * lower-case letters and digits alone; '_' becomes 0x7F and a padding
 * byte 0x20, which no byte of a word becomes.  So two words pack to the
 * same numbers exactly when they are equal but for the case of their
 * letters.
 */
struct PackedWord {
  uint64_t low;
  uint64_t high;

  bool operator==(const PackedWord& other) const {
    return low == other.low && high == other.high;
  }
};

const size_t kMaxPackedLength = 16;

PackedWord packWord(const char* word, size_t length) {
  const uint64_t kFold = 0x2020202020202020ull;
  unsigned char bytes[kMaxPackedLength] = {};
  std::memcpy(bytes, word, length);
  PackedWord packed;
  std::memcpy(&packed.low, bytes, sizeof packed.low);
  std::memcpy(&packed.high, bytes + sizeof packed.low, sizeof packed.high);
  packed.low |= kFold;
  packed.high |= kFold;
  return packed;
}

/*
 * The keywords by a hash of their packed spelling, open addressing.  A
 * word is packed once it is scanned and looked up here with two compares per
 * slot, without copying it.
 */
class KeywordTable {
public:
  struct Slot {
    const Keyword* keyword = nullptr;
    Token* token = nullptr;
    PackedWord packed = {0, 0};
  };

  KeywordTable() : m_slots(), m_tokens() {
    static_assert(kMaxKeywordLength <= kMaxPackedLength, "every keyword packs");
    for (size_t i = 0; i < kKeywordCount; ++i) {
      const Keyword& keyword = kKeywords[i];
      const PackedWord packed = packWord(keyword.spelling, std::strlen(keyword.spelling));
      size_t slot = slotOf(packed);
      while (m_slots[slot].keyword) {
        slot = (slot + 1) % kSlots;
      }
      m_tokens[i].text = keyword.spelling;
      m_tokens[i].shared = true;
      m_slots[slot].keyword = &keyword;
      m_slots[slot].token = &m_tokens[i];
      m_slots[slot].packed = packed;
    }
  }

  /* The keyword's slot, or null. */
  const Slot* find(const PackedWord& packed) const {
    for (size_t slot = slotOf(packed); m_slots[slot].keyword; slot = (slot + 1) % kSlots) {
      if (m_slots[slot].packed == packed) {
        return &m_slots[slot];
      }
    }
    return nullptr;
  }

private:
  static const size_t kSlots = 512;
  static const size_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];

  static size_t slotOf(const PackedWord& packed) {
    const uint64_t mixed = (packed.low ^ (packed.high * 0xFF51AFD7ED558CCDull)) *
                           0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 55); /* the top 9 bits: 0 to 511 */
  }

  Slot m_slots[kSlots];
  /* The shared token of each keyword (Token::shared). */
  Token m_tokens[kKeywordCount];
};

const KeywordTable& keywordTable() {
  static const KeywordTable table;
  return table;
}

/* The punctuation marks and operators, each with the text that names it
 * in messages: an operator is named as written ("=<" as well as "<="). */
struct Punctuation {
  int code;
  const char* spelling;
  int length; /* of the spelling, the bytes it stands for */
};

enum ePunctuation : int {
  kMarkOpenSquareBracket,
  kMarkCloseSquareBracket,
  kMarkOpenBracket,
  kMarkCloseBracket,
  kMarkOpenBrace,
  kMarkCloseBrace,
  kMarkComma,
  kMarkSemicolon,
  kMarkDash,
  kMarkStar,
  kMarkTilde,
  kMarkBecomes,
  kMarkColon,
  kMarkLessThanOrEqual,
  kMarkUnequal,
  kMarkLessThan,
  kMarkGreaterThanOrEqual,
  kMarkGreaterThan,
  kMarkEqualsLess,
  kMarkEqualsGreater,
  kMarkEquals,
  kMarkNotTilde,
  kMarkExclamation,
  kMarkDotDot,
  kMarkDot,
  kPunctuationCount
};

const Punctuation kPunctuation[kPunctuationCount] = {
    {TQL_OPEN_SQUARE_BRACKET, "[", 1},
    {TQL_CLOSE_SQUARE_BRACKET, "]", 1},
    {TQL_OPEN_BRACKET, "(", 1},
    {TQL_CLOSE_BRACKET, ")", 1},
    {TQL_OPEN_BRACE, "{", 1},
    {TQL_CLOSE_BRACE, "}", 1},
    {TQL_COMMA, ",", 1},
    {TQL_SEMICOLON, ";", 1},
    {TQL_DASH, "-", 1},
    {TQL_STAR, "*", 1},
    {TQL_TILDE, "~", 1},
    {TQL_BECOMES, ":=", 2},
    {TQL_COLON, ":", 1},
    {TQL_LESS_THAN_OR_EQUAL, "<=", 2},
    {TQL_UNEQUAL, "<>", 2},
    {TQL_LESS_THAN, "<", 1},
    {TQL_GREATER_THAN_OR_EQUAL, ">=", 2},
    {TQL_GREATER_THAN, ">", 1},
    {TQL_LESS_THAN_OR_EQUAL, "=<", 2},
    {TQL_GREATER_THAN_OR_EQUAL, "=>", 2},
    {TQL_EQUALS, "=", 1},
    {TQL_NOT_TILDE, "!~", 2},
    {TQL_EXCLAMATION, "!", 1},
    {TQL_DOT_DOT, "..", 2},
    {TQL_DOT, ".", 1},
};

/*
 * The tokens of fixed text other than keywords, one shared record each
 * (Token::shared): the parser takes no value from a keyword or a
 * punctuation mark, so one record of each serves every parse.
 */
struct FixedTokens {
  Token punctuation[kPunctuationCount];
  Token gapWithOpt;

  FixedTokens() : punctuation(), gapWithOpt() {
    for (int i = 0; i < kPunctuationCount; ++i) {
      punctuation[i].text = kPunctuation[i].spelling;
      punctuation[i].shared = true;
    }
    gapWithOpt.text = "gap?";
    gapWithOpt.shared = true;
  }
};

FixedTokens& fixedTokens() {
  static FixedTokens tokens;
  return tokens;
}

}  // namespace

TQLScanner::TQLScanner(const std::string& text)
    : TQLScanner(text.c_str(), text.c_str() + text.size()) {}

TQLScanner::TQLScanner(const char* begin, const char* limit)
    : m_token(nullptr),
      m_shared(nullptr),
      m_text(begin),
      m_limit(limit),
      m_cursor(begin),
      m_tokenStart(begin) {}

TQLScanner::~TQLScanner() {}

static void deleteScanner(TQLScanner* scanner) { delete scanner; }

void TQLScanner::handOver(TQLExecEnv* env, TQLScanner* scanner) {
  env->setScanner(scanner, deleteScanner);
}

void TQLScanner::setStringValue() {
  m_token->stringValue.reset(new std::string(m_tokenStart, m_cursor));
}

int TQLScanner::scan(Token* token) {
  m_token = token;
  m_shared = nullptr;
  while (m_cursor < m_limit && tqlByteIs(*m_cursor, kTQLBlank)) {
    ++m_cursor;
  }
  m_tokenStart = m_cursor;
  if (m_cursor >= m_limit) {
    return 0;
  }
  const unsigned char c = static_cast<unsigned char>(*m_cursor);
  if (isWordStart(c)) {
    return scanWord();
  }
  if (isDigit(c)) {
    return scanInteger();
  }
  /* Two-byte operators are tried before their one-byte prefixes. */
  const char next = m_cursor[1];
  int mark;
  switch (c) {
    case '\0':
      /* A NUL byte ends the text early; a message names it. */
      m_token->text = kTokenTextChar;
      m_token->character = 0;
      return 0;
    case '"':
      return scanDoubleQuoted();
    case '\'':
      return scanSingleQuoted();
    case '`':
      return scanMarks();
    case '[':
      mark = kMarkOpenSquareBracket;
      break;
    case ']':
      mark = kMarkCloseSquareBracket;
      break;
    case '(':
      mark = kMarkOpenBracket;
      break;
    case ')':
      mark = kMarkCloseBracket;
      break;
    case '{':
      mark = kMarkOpenBrace;
      break;
    case '}':
      mark = kMarkCloseBrace;
      break;
    case ',':
      mark = kMarkComma;
      break;
    case ';':
      mark = kMarkSemicolon;
      break;
    case '-':
      mark = kMarkDash;
      break;
    case '*':
      mark = kMarkStar;
      break;
    case '~':
      mark = kMarkTilde;
      break;
    case ':':
      mark = next == '=' ? kMarkBecomes : kMarkColon;
      break;
    case '<':
      mark = next == '=' ? kMarkLessThanOrEqual : next == '>' ? kMarkUnequal : kMarkLessThan;
      break;
    case '>':
      mark = next == '=' ? kMarkGreaterThanOrEqual : kMarkGreaterThan;
      break;
    case '=':
      mark = next == '<' ? kMarkEqualsLess : next == '>' ? kMarkEqualsGreater : kMarkEquals;
      break;
    case '!':
      mark = next == '~' ? kMarkNotTilde : kMarkExclamation;
      break;
    case '.':
      mark = next == '.' ? kMarkDotDot : kMarkDot;
      break;
    default:
      return unknownCharacter();
  }
  return punctuation(mark);
}

int TQLScanner::punctuation(int mark) {
  const Punctuation& punctuation = kPunctuation[mark];
  m_token->text = punctuation.spelling;
  m_shared = &fixedTokens().punctuation[mark];
  m_cursor += punctuation.length;
  return punctuation.code;
}

int TQLScanner::scanWord() {
  const char* end = m_cursor + 1;
  while (end < m_limit && isWordByte(static_cast<unsigned char>(*end))) {
    ++end;
  }
  const size_t length = static_cast<size_t>(end - m_cursor);
  if (length <= kMaxKeywordLength) {
    if (const KeywordTable::Slot* slot = keywordTable().find(packWord(m_cursor, length))) {
      m_cursor = end;
      if (slot->keyword->code == TQL_GAP && m_cursor < m_limit && *m_cursor == '?') {
        ++m_cursor;
        m_token->text = fixedTokens().gapWithOpt.text;
        m_shared = &fixedTokens().gapWithOpt;
        return TQL_GAP_WITH_OPT;
      }
      m_token->text = slot->keyword->spelling;
      m_shared = slot->token;
      return slot->keyword->code;
    }
  }
  m_cursor = end;
  setStringValue();
  m_token->text = kTokenTextString;
  return TQL_IDENTIFIER;
}

/* At most ten digits, which no 64-bit value overflows: the rest of a
 * longer run is the next integer. */
int TQLScanner::scanInteger() {
  const char* end = m_cursor;
  int64_t value = 0;
  while (end < m_limit && end - m_cursor < 10 && isDigit(static_cast<unsigned char>(*end))) {
    value = value * 10 + (*end - '0');
    ++end;
  }
  m_cursor = end;
  m_token->integerValue = value;
  m_token->text = kTokenTextInteger;
  return TQL_INTEGER_LITERAL;
}

/* Runs of plain bytes are copied in one piece; escapes are decoded. */
int TQLScanner::scanDoubleQuoted() {
  std::unique_ptr<std::string> value(new std::string());
  const char* p = m_cursor + 1;
  for (;;) {
    const char* run = p;
    while (p < m_limit && *p != '"' && *p != '\\') {
      ++p;
    }
    value->append(run, p);
    if (p >= m_limit) {
      /* Unterminated: the end of the text, with what was collected. */
      m_cursor = m_limit;
      m_token->stringValue = std::move(value);
      return 0;
    }
    if (*p == '"') {
      break;
    }
    /* A backslash: an escape, or a backslash that stands for itself (the
     * byte after it is then read as an ordinary byte). */
    const unsigned char e = static_cast<unsigned char>(p[1]);
    const char* after = p + 2;
    int byte = -1;
    switch (e) {
      case 'n':
        byte = '\n';
        break;
      case 't':
        byte = '\t';
        break;
      case 'r':
        byte = '\r';
        break;
      case 'a':
        byte = '\a';
        break;
      case 'b':
        byte = '\b';
        break;
      case 'f':
        byte = '\f';
        break;
      case 'v':
        byte = '\v';
        break;
      case '?':
      case '\\':
      case '"':
      case '\'':
        byte = e;
        break;
      case 'x':
        if (p + 3 < m_limit && hexValue(p[2]) >= 0 && hexValue(p[3]) >= 0) {
          byte = hexValue(p[2]) * 16 + hexValue(p[3]);
          after = p + 4;
        }
        break;
      default:
        if (e >= '0' && e <= '3' && p + 3 < m_limit && isOctal(p[2]) && isOctal(p[3])) {
          byte = (e - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0');
          after = p + 4;
        }
        break;
    }
    if (byte >= 0 && p + 1 < m_limit) {
      value->push_back(static_cast<char>(byte));
      p = after;
    } else {
      value->push_back('\\');
      p = p + 1;
    }
  }
  m_cursor = p + 1;
  m_token->stringValue = std::move(value);
  m_token->text = kTokenTextString;
  return TQL_STRING_LITERAL;
}

/* No escapes: every byte up to the next single quote. */
int TQLScanner::scanSingleQuoted() {
  const char* begin = m_cursor + 1;
  const char* end =
      static_cast<const char*>(std::memchr(begin, '\'', static_cast<size_t>(m_limit - begin)));
  if (end == nullptr) {
    m_token->stringValue.reset(new std::string(begin, m_limit));
    m_cursor = m_limit;
    return 0;
  }
  m_token->stringValue.reset(new std::string(begin, end));
  m_cursor = end + 1;
  m_token->text = kTokenTextString;
  return TQL_STRING_LITERAL;
}

/* `a`b is one token: marks written together. */
int TQLScanner::scanMarks() {
  const char* p = m_cursor;
  while (p + 1 < m_limit && *p == '`' && isWordStart(static_cast<unsigned char>(p[1]))) {
    p += 2;
    while (p < m_limit && isWordByte(static_cast<unsigned char>(*p))) {
      ++p;
    }
  }
  if (p == m_cursor) {
    return unknownCharacter();
  }
  m_cursor = p;
  setStringValue();
  m_token->text = kTokenTextMark;
  return TQL_MARKS;
}

int TQLScanner::unknownCharacter() {
  m_token->character = static_cast<uint8_t>(*m_cursor);
  m_token->text = kTokenTextChar;
  ++m_cursor;
  return TQL_UNKNOWN_CHARACTER;
}

int tqlLex(Token* token, TQLExecEnv* env) { return env->getScanner()->scan(token); }
