/*
 * The shape of a query: string literals taken out as parameters.
 */
#include "query_shape.h"

#include <cstring>

namespace {

bool isIdentifierByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         u == '_' || u >= 0x80;
}

/* Whether the text's first word, after white space, is keyword (upper
 * case), in any case. */
bool startsWithWord(const std::string& text, size_t at, const char* keyword) {
  const size_t length = std::strlen(keyword);
  if (text.size() - at < length) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    char c = text[at + i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    if (c != keyword[i]) {
      return false;
    }
  }
  return at + length == text.size() || !isIdentifierByte(text[at + length]);
}

/* A query, or a command that writes rows, where a literal is a value. */
bool isShapeable(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
    ++at;
  }
  return startsWithWord(text, at, "SELECT") || startsWithWord(text, at, "WITH") ||
         startsWithWord(text, at, "INSERT") || startsWithWord(text, at, "UPDATE");
}

/* Just past the quote that closes the one at open; a doubled closing
 * quote stands for itself (but in [...]).  npos when none closes it. */
size_t quotedEnd(const std::string& text, size_t open, char close) {
  size_t at = open + 1;
  for (;;) {
    at = text.find(close, at);
    if (at == std::string::npos) {
      return at;
    }
    if (close != ']' && at + 1 < text.size() && text[at + 1] == close) {
      at += 2;
      continue;
    }
    return at + 1;
  }
}

/* The next parameter of the shape; one left from an earlier query lends
 * its text's room. */
SQLite3Parameter& nextParameter(std::vector<SQLite3Parameter>& parameters, size_t& used) {
  if (used == parameters.size()) {
    parameters.emplace_back();
  }
  return parameters[used++];
}

}  // namespace

bool makeQueryShape(const std::string& text, const std::vector<int32_t>* numbers,
                    std::string& shape, std::vector<SQLite3Parameter>& parameters) {
  if (!isShapeable(text)) {
    return false;
  }
  shape.clear();
  size_t used = 0;
  size_t number = 0;
  size_t copied = 0; /* text before this is in shape */
  size_t at = 0;
  const size_t size = text.size();
  while (at < size) {
    /* The bytes that matter are few; the library skips the others fast. */
    at += std::strcspn(text.c_str() + at, "'\"`[-/?;:@$");
    if (at >= size) {
      break;
    }
    const char c = text[at];
    const char next = at + 1 < size ? text[at + 1] : '\0';
    if (c == '\'') {
      const size_t end = quotedEnd(text, at, '\'');
      if (end == std::string::npos) {
        return false;
      }
      const bool blob = at > 0 && (text[at - 1] == 'x' || text[at - 1] == 'X') &&
                        (at == 1 || !isIdentifierByte(text[at - 2]));
      if (!blob) {
        SQLite3Parameter& parameter = nextParameter(parameters, used);
        parameter.isText = true;
        parameter.number = 0;
        parameter.text.clear();
        for (size_t i = at + 1; i + 1 < end; ++i) {
          if (text[i] == '\'') {
            ++i; /* the first of a doubled quote */
          }
          parameter.text += text[i];
        }
        if (parameter.text.find('\0') != std::string::npos) {
          return false;
        }
        shape.append(text, copied, at - copied);
        shape += '?';
        copied = end;
      }
      at = end;
    } else if (c == '"' || c == '`' || c == '[') {
      at = quotedEnd(text, at, c == '[' ? ']' : c);
      if (at == std::string::npos) {
        return false;
      }
    } else if (c == '-' && next == '-') {
      at = text.find('\n', at);
      if (at == std::string::npos) {
        at = size;
      }
    } else if (c == '/' && next == '*') {
      at = text.find("*/", at + 2);
      if (at == std::string::npos) {
        return false;
      }
      at += 2;
    } else if (c == '?') {
      if (isIdentifierByte(next) || numbers == nullptr || number == numbers->size()) {
        return false;
      }
      SQLite3Parameter& parameter = nextParameter(parameters, used);
      parameter.isText = false;
      parameter.number = (*numbers)[number++];
      ++at;
    } else if (c == ';' || c == ':' || c == '@' || c == '$' || c == '\0') {
      return false;
    } else {
      ++at;
    }
  }
  if (number != (numbers == nullptr ? 0 : numbers->size())) {
    return false;
  }
  shape.append(text, copied, std::string::npos);
  parameters.resize(used);
  return true;
}
