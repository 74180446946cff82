/*
 * The statement splitter.
 */
#include "monadex/tql/tql_gq_scanner.h"

#include <cstdint>
#include <cstring>

#include "tql_byte_classes.h"

namespace {

/* Blocks of this size are read into a buffer of twice the size. */
const size_t kReadSize = 0x4000;
const size_t kBufferSize = 0x8000;

bool isWordStart(char c) { return tqlByteIs(c, kTQLWordStart); }

bool isWordByte(char c) { return tqlByteIs(c, kTQLWordByte); }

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
      m_data(m_buffer.get()),
      m_cursor(0),
      m_end(0),
      m_inputDone(false),
      m_atEnd(false),
      m_statement(nullptr),
      m_runStart(0),
      m_refills(0) {}

TQLGQScanner::TQLGQScanner(const std::string& text)
    : m_input(nullptr),
      m_data(text.data()),
      m_cursor(0),
      m_end(text.size()),
      m_inputDone(true),
      m_atEnd(false),
      m_statement(nullptr),
      m_runStart(0),
      m_refills(0) {}

TQLGQScanner::~TQLGQScanner() {}

/* The bytes read past since the last flush go to the statement. */
void TQLGQScanner::flush() {
  if (m_statement != nullptr && m_cursor > m_runStart) {
    m_statement->append(m_data + m_runStart, m_cursor - m_runStart);
  }
  m_runStart = m_cursor;
}

/* The bytes still to be copied are copied before the buffer moves. */
bool TQLGQScanner::ensure(size_t n) {
  while (m_end - m_cursor < n && !m_inputDone) {
    flush();
    std::memmove(m_buffer.get(), m_buffer.get() + m_cursor, m_end - m_cursor);
    m_end -= m_cursor;
    m_cursor = 0;
    m_runStart = 0;
    ++m_refills;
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
  scan(statement);
  return statement;
}

/* The statement's bytes are not copied one by one as they are read, but a
 * run at a time: up to a comment, the GO, the end of the buffer or the
 * end of the statement. */
void TQLGQScanner::scan(std::string& statement) {
  statement.clear();
  m_statement = &statement;
  m_runStart = m_cursor;
  for (;;) {
    if (m_cursor == m_end && !ensure(1)) {
      flush();
      m_atEnd = true;
      break;
    }
    const char c = m_data[m_cursor];
    if (isWordStart(c)) {
      if (skipPlainWord()) {
        continue;
      }
      if (copyWord(statement)) {
        flush();
        break;
      }
    } else if (c == '"') {
      copyDoubleQuoted();
    } else if (c == '\'') {
      copySingleQuoted();
    } else if (c == '/' && ensure(2) && m_data[m_cursor + 1] == '*') {
      skipBlockComment(statement);
    } else if (c == '/' && ensure(2) && m_data[m_cursor + 1] == '/') {
      skipLineComment(statement);
    } else {
      copyOther();
    }
  }
  m_statement = nullptr;
}

/* Most words end within the buffer and cannot be GO or QUIT by their
 * length: those are read past here, the rest are left to copyWord. */
bool TQLGQScanner::skipPlainWord() {
  size_t end = m_cursor + 1;
  while (end < m_end && isWordByte(m_data[end])) {
    ++end;
  }
  const size_t length = end - m_cursor;
  if (end == m_end || length == 2 || length == 4) {
    return false;
  }
  m_cursor = end;
  return true;
}

/* A word is read past; GO is left out of the statement. */
bool TQLGQScanner::copyWord(std::string& statement) {
  const size_t at = statement.size() + (m_cursor - m_runStart);
  const size_t refills = m_refills;
  const size_t start = m_cursor;
  do {
    while (m_cursor < m_end && isWordByte(m_data[m_cursor])) {
      ++m_cursor;
    }
  } while (m_cursor == m_end && ensure(1) && isWordByte(m_data[m_cursor]));

  /* The word lies in the buffer, unless the buffer moved while it was
   * read; then what was read of it is in the statement already. */
  const char* word;
  size_t length;
  if (refills == m_refills) {
    word = m_data + start;
    length = m_cursor - start;
  } else {
    flush();
    word = statement.data() + at;
    length = statement.size() - at;
  }
  if (length == 2 && equalsNocase(word, length, "go")) {
    if (refills == m_refills) {
      const size_t end = m_cursor;
      m_cursor = start;
      flush();
      m_cursor = end;
      m_runStart = end;
    } else {
      statement.resize(at);
    }
    return true;
  }
  return length == 4 && equalsNocase(word, length, "quit");
}

void TQLGQScanner::copyDoubleQuoted() {
  ++m_cursor;
  while (ensure(1)) {
    while (m_cursor < m_end && m_data[m_cursor] != '"' && m_data[m_cursor] != '\\') {
      ++m_cursor;
    }
    if (m_cursor == m_end) {
      continue;
    }
    if (m_data[m_cursor++] == '"') {
      return;
    }
    /* A backslash: with the byte after it when the two are an escape,
     * alone otherwise (octal and hex escapes hold no quote). */
    if (ensure(1) && isEscapedByte(m_data[m_cursor])) {
      ++m_cursor;
    }
  }
}

void TQLGQScanner::copySingleQuoted() {
  ++m_cursor;
  while (ensure(1)) {
    const char* begin = m_data + m_cursor;
    const char* quote = static_cast<const char*>(std::memchr(begin, '\'', m_end - m_cursor));
    m_cursor += quote ? static_cast<size_t>(quote - begin) + 1 : m_end - m_cursor;
    if (quote) {
      return;
    }
  }
}

/* Only the new lines of a comment are kept: nothing of it is left to be
 * copied at any time. */
void TQLGQScanner::skipBlockComment(std::string& statement) {
  flush();
  m_cursor += 2;
  m_runStart = m_cursor;
  while (ensure(1)) {
    const char c = m_data[m_cursor];
    if (c == '*' && ensure(2) && m_data[m_cursor + 1] == '/') {
      m_cursor += 2;
      m_runStart = m_cursor;
      return;
    }
    if (c == '\n') {
      statement += c;
    }
    m_runStart = ++m_cursor;
  }
}

void TQLGQScanner::skipLineComment(std::string& statement) {
  flush();
  m_cursor += 2;
  m_runStart = m_cursor;
  while (ensure(1)) {
    const char* begin = m_data + m_cursor;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_cursor));
    if (newline) {
      m_cursor += static_cast<size_t>(newline - begin) + 1;
      m_runStart = m_cursor;
      statement += '\n';
      return;
    }
    m_cursor = m_end;
    m_runStart = m_cursor;
  }
}

/* A run of bytes that start nothing: blanks, digits, punctuation. */
void TQLGQScanner::copyOther() {
  ++m_cursor;
  while (m_cursor < m_end && !tqlByteIs(m_data[m_cursor], kTQLStartsSomething)) {
    ++m_cursor;
  }
}
