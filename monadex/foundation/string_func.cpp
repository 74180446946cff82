/*
 * String and number helpers.
 */
#include "monadex/foundation/string_func.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "monadex/foundation/arena.h"

/*
 * Decimal text of a signed 64-bit value.  Digits come from the symmetric
 * table through 9 + remainder, so a negative value is never negated and the
 * most negative value is written correctly.
 */
static std::string int64ToDecimal(int64_t value) {
  // C++ division truncates toward zero, so a negative value's remainder is in -9..0. 9 + remainder
  // indexes the table: for -123 the first remainder is -3, which gives index 6 and digit '3'.
  static const char digitTable[] = "9876543210123456789";
  // 30 bytes hold the 19 digits of any int64 plus a sign.
  char buffer[30];
  int pos = sizeof(buffer);
  int64_t rest = value;
  do {
    int64_t remainder = rest % 10;
    rest /= 10;
    buffer[--pos] = digitTable[9 + remainder];
  } while (rest != 0);
  if (value < 0) {
    buffer[--pos] = '-';
  }
  return std::string(buffer + pos, sizeof(buffer) - pos);
}

std::string long2string(int32_t value) { return int64ToDecimal(value); }

std::string longlong2string(int64_t value) { return int64ToDecimal(value); }

std::string unsigned2string(uint32_t value) {
  // Every uint32 fits in int64, so the widening keeps the value.
  return int64ToDecimal(static_cast<int64_t>(value));
}

std::string id_d2string(id_d_t id_d) {
  // NIL is written as "nil" rather than as a number.
  return id_d == NIL ? std::string("nil") : int64ToDecimal(id_d);
}

std::string bool2string(bool b) { return b ? "1" : "0"; }

std::string bool2TrueFalse(bool b) { return b ? "true" : "false"; }

char bool2YN(bool b) { return b ? 'Y' : 'N'; }

std::string uint2hex8(uint32_t value) {
  static const char hexDigits[] = "0123456789abcdef";
  // Always exactly 8 digits, zero padded, filled from the right: 255 gives "000000ff".
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i) {
    text[i] = hexDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

int32_t string2long(const std::string& text) {
  // "nil" reads as 0.
  if (text == "nil") {
    return 0;
  }
  errno = 0;
  // strtoll skips leading whitespace and stops at the first non-digit, so text without a number
  // gives 0. Results outside int32 are clamped: "3000000000" gives INT32_MAX.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) {
    return INT32_MAX;
  }
  if (value < INT32_MIN) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

bool decimal2long(const std::string& text, int32_t& value) {
  // Strict form: an optional '-' then 1 to 10 decimal digits and nothing else. No '+' and no
  // blanks are accepted.
  const size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
  const size_t digits = text.size() - start;
  // At most 10 digits keeps number below 10^10, so it fits int64 until the range check.
  if (digits == 0 || digits > 10) {
    return false;
  }
  int64_t number = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    number = number * 10 + (text[i] - '0');
  }
  if (start == 1) {
    number = -number;
  }
  // "-2147483648" passes; "2147483648" fails and leaves value untouched.
  if (number < INT32_MIN || number > INT32_MAX) {
    return false;
  }
  value = static_cast<int32_t>(number);
  return true;
}

int64_t cstring2longlong(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
    ++p;
  }
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  /* Overflow wraps without a report, so the sum is kept unsigned. */
  uint64_t value = 0;
  // Stops at the first non-digit; text with no digits after the sign gives 0.
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    ++p;
  }
  if (negative) {
    // Negating in unsigned arithmetic lets "-9223372036854775808" work. 2^63 negated modulo 2^64
    // is still 2^63, which converts to the most negative int64.
    value = 0 - value;
  }
  return static_cast<int64_t>(value);
}

int64_t string2longlong(const std::string& text) { return cstring2longlong(text.c_str()); }

static uint32_t hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  // Any other byte counts as digit 0, so "1g" gives 16.
  return 0;
}

int32_t hexString2long(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    // Digits beyond the eighth shift the high ones out. The 32-bit result is then read as signed,
    // so "ffffffff" gives -1.
    value = value * 16 + hexDigitValue(c);
  }
  return static_cast<int32_t>(value);
}

bool string2bool(const std::string& text) { return text == "1"; }

bool YN2bool(char c) { return c == 'Y'; }

static int sign(int difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

int strcmpCase(const std::string& a, const std::string& b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    // Bytes compare as unsigned, so 0x80-0xFF sort after ASCII. The result is always -1, 0 or 1.
    int difference = static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
    if (difference != 0) {
      return sign(difference);
    }
  }
  // With a common prefix, the shorter string sorts first; equal lengths give 0.
  return sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

static char asciiLower(char c) {
  // Only ASCII A-Z are folded; bytes above 0x7F are left as they are.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/* Folded bytes compare as signed values: bytes 0x80-0xFF sort before ASCII. */
int strcmpNocase(const std::string& a, const std::string& b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    int difference =
        static_cast<int8_t>(asciiLower(a[i])) - static_cast<int8_t>(asciiLower(b[i]));
    if (difference != 0) {
      return sign(difference);
    }
  }
  return sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

void makeLowercase(std::string& text) {
  for (char& c : text) {
    c = asciiLower(c);
  }
}

void lowercaseCopy(const std::string& source, std::string& out) {
  out = source;
  makeLowercase(out);
}

std::string lowercaseCopyOf(const std::string& text) {
  std::string result;
  lowercaseCopy(text, result);
  return result;
}

void lowercaseInto(const std::string& source, std::string& out) {
  // At most the first 31 bytes are kept before lowering.
  out = source.substr(0, 31);
  makeLowercase(out);
}

static bool isStrippedSpace(char c) {
  // Form feed is not in the set, so it is never stripped.
  return c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' ';
}

std::string stripWhitespace(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isStrippedSpace(text[begin])) ++begin;
  while (end > begin && isStrippedSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

namespace {

/* The bytes of identifiers: 1 for a letter or '_', 2 for a digit.  Every
 * name that reaches SQL is checked, several times a statement. */
struct IdentifierBytes {
  uint8_t of[256];

  // A constexpr constructor, so the table is built at compile time and lookups cost one index.
  constexpr IdentifierBytes() : of() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      of[c] = letter ? 1 : (c >= '0' && c <= '9' ? 2 : 0);
    }
  }
};

constexpr IdentifierBytes kIdentifierBytes;

}  // namespace

bool isIdentifier(const std::string& text) {
  // The first byte must be a letter or '_'; later bytes may also be digits. "_a1" passes, while
  // "1a" and any byte above 0x7F fail.
  if (text.empty() || kIdentifierBytes.of[static_cast<unsigned char>(text[0])] != 1) {
    return false;
  }
  for (char c : text) {
    if (kIdentifierBytes.of[static_cast<unsigned char>(c)] == 0) {
      return false;
    }
  }
  return true;
}

std::string escapeString(const std::string& text) {
  static const char hexDigits[] = "0123456789abcdef";
  std::string result;
  // The worst case is every byte becoming \xHH, four bytes each.
  result.reserve(text.size() * 4);
  for (char c : text) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (c == '"') {
      result += "\\\"";
    } else if (c == '\\') {
      result += "\\\\";
    } else if (byte < 0x20 || byte > 0x7F) {
      result += "\\x";
      result += hexDigits[byte >> 4];
      result += hexDigits[byte & 0xF];
    } else {
      result += c;
    }
  }
  return result;
}

/*
 * Calls take(piece) for every piece of the text.  Runs of delimiters never
 * make empty pieces; a text with no byte outside the delimiters is one piece,
 * unchanged.
 */
template <typename Take>
static void forEachPiece(const std::string& text, const std::string& delimiters, Take take) {
  // With "," as delimiter, ",,a,,b," gives "a" and "b". ",," alone gives the one piece ",,", and
  // an empty text gives one empty piece.
  size_t start = text.find_first_not_of(delimiters);
  if (start == std::string::npos) {
    take(text);
    return;
  }
  while (start != std::string::npos) {
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string::npos) {
      take(text.substr(start));
      return;
    }
    take(text.substr(start, end - start));
    start = text.find_first_not_of(delimiters, end);
  }
}

void splitString(const std::string& text, const std::string& delimiters,
                 std::list<std::string>& pieces) {
  // Appends to pieces without clearing it first.
  forEachPiece(text, delimiters,
               [&pieces](const std::string& piece) { pieces.push_back(piece); });
}

void splitStringToVector(const std::string& text, const std::string& delimiters,
                         std::vector<std::string>& pieces) {
  std::vector<std::string> found;
  forEachPiece(text, delimiters,
               [&found](const std::string& piece) { found.push_back(piece); });
  // Replaces whatever pieces held, by swapping in the new vector.
  pieces.swap(found);
}

std::string joinList(const std::string& separator, const std::list<std::string>& elements,
                     int32_t chunkSize) {
  // The text is built in a Bigstring whose chunk size the caller chooses. An empty list gives the
  // empty string.
  Bigstring text(chunkSize);
  bool first = true;
  for (const std::string& element : elements) {
    if (!first) {
      text.append(separator.data(), separator.size());
    }
    text.append(element.data(), element.size());
    first = false;
  }
  return text.toString();
}

std::string replaceString(const std::string& text, const std::string& pattern,
                          const std::string& replacement) {
  if (pattern.empty()) {
    return text;
  }
  std::string result;
  size_t from = 0;
  size_t found;
  // Matches are found left to right and do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
  while ((found = text.find(pattern, from)) != std::string::npos) {
    result.append(text, from, found - from);
    result += replacement;
    from = found + pattern.size();
  }
  result.append(text, from, std::string::npos);
  return result;
}

void codepoint2utf8(int32_t codepoint, std::string& out) {
  uint32_t c = static_cast<uint32_t>(codepoint);
  out.clear();
  // Writes 1, 2, 3 or 4 bytes by range. For example, 0xE9 falls below 0x800 and gives 0xC3 0xA9:
  // 0xE9>>6 is 3, and 0xE9&0x3F is 0x29.
  if (codepoint < 0x80) {
    out += static_cast<char>(c & 0xFF);
  } else if (codepoint < 0x800) {
    out += static_cast<char>(0xC0 | ((c >> 6) & 0x1F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (codepoint < 0x10000) {
    out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
