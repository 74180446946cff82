/*
 * Reading the hand-edited data sources under data/: tab-separated rows,
 * UTF-8 text, and the few text operations the data tools share.
 *
 * A source file is read as rows of fields separated by tabs.  Empty lines
 * and lines whose first character is "#" are comments.  Every row remembers
 * its file and line, so that a mistake in the data is reported where it is.
 * Reading problems raise SourceError; the tools print its text and fail.
 */
#ifndef SOURCE_TEXT_H
#define SOURCE_TEXT_H

#include <stdexcept>
#include <string>
#include <vector>

class SourceError : public std::runtime_error {
public:
  explicit SourceError(const std::string& message) : std::runtime_error(message) {}
};

struct SourceRow {
  std::string where; /* "file:line" */
  std::vector<std::string> fields;
  int indent = 0; /* leading blanks before the first field */

  /* The field, or a SourceError naming the row when there is none. */
  const std::string& field(size_t index) const;
  /* The field as a decimal number, or a SourceError. */
  int number(size_t index) const;
  [[noreturn]] void fail(const std::string& message) const;
};

/* The whole file as bytes; a SourceError when it cannot be read. */
std::string readFile(const std::string& path);

/* Writes the bytes, replacing the file; a SourceError when that fails. */
void writeFile(const std::string& path, const std::string& bytes);

/* The rows of a source file (see above); leading blanks are counted in
 * SourceRow::indent and trailing blanks and carriage returns dropped. */
std::vector<SourceRow> readRows(const std::string& path);

/* The text cut at every occurrence of the separator (empty pieces kept). */
std::vector<std::string> splitAt(const std::string& text, const std::string& separator);

/* Splits at runs of blanks; no empty pieces. */
std::vector<std::string> splitWords(const std::string& text);

std::string joinWith(const std::vector<std::string>& pieces, const std::string& separator);

/* UTF-8 to code points and back; invalid UTF-8 raises SourceError. */
std::u32string toCodePoints(const std::string& utf8);
std::string toUtf8(const std::u32string& text);

/* The text with the acute accents and the diaeresis of Spanish letters
 * removed (á to a, ü to u); ñ stays. */
std::string withoutAccents(const std::string& utf8);

#endif
