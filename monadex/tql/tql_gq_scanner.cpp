/*
 * The statement splitter.
 */
#include "monadex/tql/tql_gq_scanner.h"

#include <cstring>

namespace {

/* Blocks of this size are read into a buffer of twice the size. */
const size_t kReadSize = 0x4000;
const size_t kBufferSize = 0x8000;

bool isWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isWordByte(char c) { return isWordStart(c) || (c >= '0' && c <= '9'); }

/* The words compared are ASCII letters only. */
bool equalsNocase(const char* text, size_t length, const char* lower_word) {
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != lower_word[i]) {
      return false;
    }
  }
  return lower_word[length] == '\0';
}

/* What follows a backslash in a double-quoted string so that the two are
 * one escape: the string goes on behind them. */
bool isEscapedByte(char c) { return c != '\0' && std::strchr("\"'?\\abfnrtv", c) != nullptr; }

}  // namespace

TQLGQScanner::TQLGQScanner(std::istream& input)
    : m_input(&input),
      m_buffer(new char[kBufferSize]),
      m_cursor(0),
      m_end(0),
      m_inputDone(false),
      m_atEnd(false) {}

TQLGQScanner::~TQLGQScanner() {}

bool TQLGQScanner::ensure(size_t n) {
  while (m_end - m_cursor < n && !m_inputDone) {
    std::memmove(m_buffer.get(), m_buffer.get() + m_cursor, m_end - m_cursor);
    m_end -= m_cursor;
    m_cursor = 0;
    m_input->read(m_buffer.get() + m_end, static_cast<std::streamsize>(kReadSize));
    const size_t got = static_cast<size_t>(m_input->gcount());
    m_end += got;
    if (got < kReadSize) {
      m_inputDone = true;
    }
  }
  return m_end - m_cursor >= n;
}

std::string TQLGQScanner::scan() {
  std::string statement;
  for (;;) {
    if (!ensure(1)) {
      m_atEnd = true;
      return statement;
    }
    const char c = m_buffer[m_cursor];
    if (isWordStart(c)) {
      if (copyWord(statement)) {
        return statement;
      }
    } else if (c == '"') {
      copyDoubleQuoted(statement);
    } else if (c == '\'') {
      copySingleQuoted(statement);
    } else if (c == '/' && ensure(2) && m_buffer[m_cursor + 1] == '*') {
      skipBlockComment(statement);
    } else if (c == '/' && ensure(2) && m_buffer[m_cursor + 1] == '/') {
      skipLineComment(statement);
    } else {
      copyOther(statement);
    }
  }
}

/* The word is copied as it is read; GO is taken back out again. */
bool TQLGQScanner::copyWord(std::string& statement) {
  const size_t start = statement.size();
  do {
    const size_t run = m_cursor;
    while (m_cursor < m_end && isWordByte(m_buffer[m_cursor])) {
      ++m_cursor;
    }
    statement.append(m_buffer.get() + run, m_cursor - run);
  } while (m_cursor == m_end && ensure(1) && isWordByte(m_buffer[m_cursor]));

  const size_t length = statement.size() - start;
  if (equalsNocase(statement.data() + start, length, "go")) {
    statement.resize(start);
    return true;
  }
  return equalsNocase(statement.data() + start, length, "quit");
}

void TQLGQScanner::copyDoubleQuoted(std::string& statement) {
  statement += m_buffer[m_cursor++];
  while (ensure(1)) {
    const size_t run = m_cursor;
    while (m_cursor < m_end && m_buffer[m_cursor] != '"' && m_buffer[m_cursor] != '\\') {
      ++m_cursor;
    }
    statement.append(m_buffer.get() + run, m_cursor - run);
    if (m_cursor == m_end) {
      continue;
    }
    if (m_buffer[m_cursor] == '"') {
      statement += m_buffer[m_cursor++];
      return;
    }
    /* A backslash: with the byte after it when the two are an escape,
     * alone otherwise (octal and hex escapes hold no quote). */
    statement += m_buffer[m_cursor++];
    if (ensure(1) && isEscapedByte(m_buffer[m_cursor])) {
      statement += m_buffer[m_cursor++];
    }
  }
}

void TQLGQScanner::copySingleQuoted(std::string& statement) {
  statement += m_buffer[m_cursor++];
  while (ensure(1)) {
    const char* begin = m_buffer.get() + m_cursor;
    const char* quote = static_cast<const char*>(std::memchr(begin, '\'', m_end - m_cursor));
    const size_t length = quote ? static_cast<size_t>(quote - begin) + 1 : m_end - m_cursor;
    statement.append(begin, length);
    m_cursor += length;
    if (quote) {
      return;
    }
  }
}

/* Only the new lines of a comment are kept. */
void TQLGQScanner::skipBlockComment(std::string& statement) {
  m_cursor += 2;
  while (ensure(1)) {
    const char c = m_buffer[m_cursor];
    if (c == '*' && ensure(2) && m_buffer[m_cursor + 1] == '/') {
      m_cursor += 2;
      return;
    }
    if (c == '\n') {
      statement += c;
    }
    ++m_cursor;
  }
}

void TQLGQScanner::skipLineComment(std::string& statement) {
  m_cursor += 2;
  while (ensure(1)) {
    const char* begin = m_buffer.get() + m_cursor;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_cursor));
    if (newline) {
      m_cursor += static_cast<size_t>(newline - begin) + 1;
      statement += '\n';
      return;
    }
    m_cursor = m_end;
  }
}

/* A run of bytes that start nothing: blanks, digits, punctuation. */
void TQLGQScanner::copyOther(std::string& statement) {
  const size_t run = m_cursor++;
  while (m_cursor < m_end) {
    const char c = m_buffer[m_cursor];
    if (isWordStart(c) || c == '"' || c == '\'' || c == '/') {
      break;
    }
    ++m_cursor;
  }
  statement.append(m_buffer.get() + run, m_cursor - run);
}
