/*
 * The literal prefix of a regular expression (see regex_prefix.h).
 *
 * The run of literal bytes is read by hand, over the few items that are
 * plainly literal; everything else ends it.  What the rest of the pattern
 * means is left to PCRE2: a bar there is an alternation at the top level
 * unless the pattern up to the bar fails to compile for want of what
 * would enclose the bar (a group's closing parenthesis, a class's closing
 * bracket, a comment's end, or the byte an escape takes).  PCRE2 reads a
 * pattern from left to right, so a construct still open there holds the
 * bar in the whole pattern too; any other outcome counts as a top-level
 * bar, which costs only the narrowing.
 */
#include "monadex/foundation/regex_prefix.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

/* More bars than this after the run: the pattern is not examined. */
const size_t kMostBarsExamined = 16;

/* With PCRE2, a backslash before a character that is not a letter or a
 * digit stands for the character itself. */
bool isAsciiPunctuation(unsigned char c) {
  return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
         !(c >= 'A' && c <= 'Z');
}

/* The metacharacters outside a class, the brackets that are literal only
 * when unpaired, and the zero byte, which no SQL text can hold. */
bool endsTheRun(unsigned char c) {
  return c == 0 || std::strchr("\\^$.[]|()?*+{}", c) != nullptr;
}

/* Whether the item that ended the run at `at` leaves the run's last byte
 * in every match: the end, or an item of its own, which a quantifier
 * after it would repeat instead of that byte.  A quantifier does not, and
 * neither does what a quantifier may follow while it still takes the byte
 * before (a comment, an option setting, a verb) or whatever else begins
 * with a parenthesis. */
bool keepsTheByteBefore(const std::string& pattern, size_t at) {
  if (at >= pattern.size()) {
    return true;
  }
  const auto byte = [&pattern](size_t i) -> char {
    return i < pattern.size() ? pattern[i] : 0;
  };
  switch (pattern[at]) {
    case '$':
    case '.':
    case '[':
    case '|':
    case '^':
    case '\\':
      return true;
    case '(':
      if (byte(at + 1) != '?') {
        return byte(at + 1) != '*';
      }
      if (byte(at + 2) != 0 && std::strchr(":=!>|", byte(at + 2)) != nullptr) {
        return true;
      }
      return byte(at + 2) == '<' && (byte(at + 3) == '=' || byte(at + 3) == '!');
    default:
      return false;
  }
}

/* Whether the bar at `bar` is enclosed in a construct that the pattern
 * before it leaves open. */
bool barIsEnclosed(const std::string& pattern, size_t bar) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), bar, 0,
                                   &error, &offset, nullptr);
  if (code != nullptr) {
    pcre2_code_free(code);
    return false;
  }
  return error == PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS ||
         error == PCRE2_ERROR_MISSING_SQUARE_BRACKET ||
         error == PCRE2_ERROR_MISSING_COMMENT_CLOSING || error == PCRE2_ERROR_END_BACKSLASH;
}

/* No bar from `from` on is an alternation at the top level.  The run
 * before it holds none: its bars are escaped or quoted. */
bool hasOneTopLevelBranch(const std::string& pattern, size_t from) {
  size_t examined = 0;
  for (size_t bar = pattern.find('|', from); bar != std::string::npos;
       bar = pattern.find('|', bar + 1)) {
    if (++examined > kMostBarsExamined || !barIsEnclosed(pattern, bar)) {
      return false;
    }
  }
  return true;
}

/* The pattern compiles, PCRE2 finds it anchored, and it knows first_byte
 * as the first byte of every match. */
bool compiledAgrees(const std::string& pattern, unsigned char first_byte) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                   pattern.size(), 0, &error, &offset, nullptr);
  if (code == nullptr) {
    return false;
  }
  uint32_t options = 0;
  uint32_t first_type = 0;
  uint32_t first_unit = 0;
  const bool agrees = pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &options) == 0 &&
                      (options & PCRE2_ANCHORED) != 0 &&
                      pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &first_type) == 0 &&
                      first_type == 1 &&
                      pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &first_unit) == 0 &&
                      first_unit == first_byte;
  pcre2_code_free(code);
  return agrees;
}

}  // namespace

std::string regexLiteralPrefix(const std::string& pattern) {
  size_t at;
  if (pattern.compare(0, 1, "^") == 0) {
    at = 1;
  } else if (pattern.compare(0, 2, "\\A") == 0) {
    at = 2;
  } else {
    return "";
  }
  std::string prefix;
  bool quoted = false; /* between \Q and \E */
  while (at < pattern.size()) {
    const unsigned char c = static_cast<unsigned char>(pattern[at]);
    if (c == 0) {
      break;
    }
    if (quoted) {
      if (pattern.compare(at, 2, "\\E") == 0) {
        quoted = false;
        at += 2;
      } else {
        prefix += static_cast<char>(c);
        ++at;
      }
      continue;
    }
    if (c == '\\' && at + 1 < pattern.size()) {
      const unsigned char escaped = static_cast<unsigned char>(pattern[at + 1]);
      /* \Q begins a quotation; \E outside one stands for nothing. */
      if (escaped == 'Q' || escaped == 'E') {
        quoted = escaped == 'Q';
        at += 2;
        continue;
      }
      if (!isAsciiPunctuation(escaped)) {
        break;
      }
      prefix += static_cast<char>(escaped);
      at += 2;
      continue;
    }
    if (endsTheRun(c)) {
      break;
    }
    prefix += static_cast<char>(c);
    ++at;
  }
  if (!prefix.empty() && !keepsTheByteBefore(pattern, at)) {
    prefix.pop_back();
  }
  if (prefix.empty() || !hasOneTopLevelBranch(pattern, at) ||
      !compiledAgrees(pattern, static_cast<unsigned char>(prefix[0]))) {
    return "";
  }
  return prefix;
}

bool prefixUpperBound(const std::string& prefix, std::string& upper) {
  upper = prefix;
  while (!upper.empty() && static_cast<unsigned char>(upper.back()) == 0xFF) {
    upper.pop_back();
  }
  if (upper.empty()) {
    return false;
  }
  upper.back() = static_cast<char>(static_cast<unsigned char>(upper.back()) + 1);
  return true;
}
