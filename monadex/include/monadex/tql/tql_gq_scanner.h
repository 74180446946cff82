/*
 * TQLGQScanner: cuts a TQL text into the texts of single statements.
 *
 * A statement ends at the word GO (in any case, as a whole word), which is
 * dropped, and after the word QUIT, which is kept; at the end of the input
 * the last statement ends without either.  Comments are dropped (the new
 * lines inside them stay, so that line numbers keep), string literals are
 * copied as they stand, escapes included, so a GO inside a string, a
 * comment or a longer word ends nothing.
 *
 * A stream is read in blocks into a small buffer, however long the text;
 * a text already in memory is scanned where it lies.  A string literal or
 * word may be of any length, and a NUL byte inside the text is an ordinary
 * byte.  The statement loop of the driver asks for one statement at a
 * time.
 */
#ifndef MONADEX_TQL_TQL_GQ_SCANNER_H
#define MONADEX_TQL_TQL_GQ_SCANNER_H

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

class TQLGQScanner {
public:
  /* The stream is read, not owned. */
  explicit TQLGQScanner(std::istream& input);
  /* The text is read in place, not copied: it must outlive the scanner. */
  explicit TQLGQScanner(const std::string& text);
  TQLGQScanner(const TQLGQScanner&) = delete;
  TQLGQScanner& operator=(const TQLGQScanner&) = delete;
  virtual ~TQLGQScanner();

  /* The next statement's text, without the GO that ends it; possibly
   * empty or blank. */
  std::string scan();
  /* The same into statement, whose earlier contents go; its room stays,
   * so that a loop over the statements of a long script reuses one
   * buffer instead of growing a new one for every statement. */
  void scan(std::string& statement);
  /* Whether a scan has reached the end of the input. */
  bool atEnd() const { return m_atEnd; }

private:
  /* Whether n bytes are ready at the cursor, reading more when needed. */
  bool ensure(size_t n);
  /* Appends the bytes from m_runStart to the cursor to the statement. */
  void flush();
  /* Whether the word at the cursor was read past as one that cannot end
   * the statement. */
  bool skipPlainWord();
  /* Whether the word ended the statement. */
  bool copyWord(std::string& statement);
  void copyDoubleQuoted();
  void copySingleQuoted();
  void skipBlockComment(std::string& statement);
  void skipLineComment(std::string& statement);
  void copyOther();

  std::istream* m_input; /* not owned; null for a text in memory */
  std::unique_ptr<char[]> m_buffer;
  const char* m_data; /* the buffer, or the text in memory */
  size_t m_cursor;
  size_t m_end;     /* of the bytes read */
  bool m_inputDone; /* the stream has nothing more */
  bool m_atEnd;
  std::string* m_statement; /* the one being scanned */
  size_t m_runStart;        /* of the bytes read but not yet copied */
  size_t m_refills;         /* how often the buffer has moved */
};

#endif
