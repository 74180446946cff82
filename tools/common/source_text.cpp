/*
 * Reading the data sources: files, tab-separated rows and UTF-8 text.
 */
#include "source_text.h"

#include <fstream>
#include <sstream>

// Looks the field up by zero-based index but reports the count from one: a missing index 2 fails
// with "expected at least 3 fields", prefixed by fail with the row's "file:line".
const std::string& SourceRow::field(size_t index) const {
  if (index >= fields.size()) {
    fail("expected at least " + std::to_string(index + 1) + " fields");
  }
  return fields[index];
}

// Accepts only 1 to 9 ASCII digits, with no sign or blanks. The largest value, 999999999, fits in
// an int, so std::stoi cannot go out of range here. Leading zeros are allowed: "007" gives 7.
int SourceRow::number(size_t index) const {
  const std::string& text = field(index);
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    fail("\"" + text + "\" is not a number");
  }
  return std::stoi(text);
}

// Every row error goes through here, so each message starts with the row's "file:line".
void SourceRow::fail(const std::string& message) const {
  throw SourceError(where + ": " + message);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path + ": cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An open or write failure is only checked after close. The stream's error state is sticky, so a
// failed open, write or final flush all end in the same SourceError.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw SourceError(path + ": cannot be written");
}

std::vector<SourceRow> readRows(const std::string& path) {
  std::vector<SourceRow> rows;
  // A trailing newline leaves an empty last piece, and the empty-line rule drops it. n counts
  // every line, skipped ones included, so where gives the line number an editor shows.
  const std::vector<std::string> lines = splitAt(readFile(path), "\n");
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n];
    // Removes Windows carriage returns and trailing blanks. A trailing tab is removed too, so an
    // empty last field disappears instead of being counted.
    while (!line.empty() &&
           (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    // Only spaces count as indent; a leading tab belongs to the first field. Blank lines and lines
    // whose first non-space is "#" are skipped.
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent == line.size() || line[indent] == '#') continue;
    SourceRow row;
    row.where = path + ":" + std::to_string(n + 1);
    row.indent = static_cast<int>(indent);
    // Each tab separates fields, so two adjacent tabs give an empty field between them.
    row.fields = splitAt(line.substr(indent), "\t");
    rows.push_back(std::move(row));
  }
  return rows;
}

// Every occurrence is cut, and the text after the last one is always added. So "a,b," split at ","
// gives "a", "b", "" and empty text gives one empty piece.
std::vector<std::string> splitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t found = text.find(separator, start);
    if (found == std::string::npos) break;
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Stream extraction splits at any whitespace, tabs and newlines included.
std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string joinWith(const std::vector<std::string>& pieces, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += separator;
    text += pieces[i];
  }
  return text;
}

std::u32string toCodePoints(const std::string& utf8) {
  std::u32string text;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    int extra;
    char32_t point;
    // The lead byte fixes the number of continuation bytes and supplies the high bits. C0 and C1
    // (overlong two-byte forms), F5 and above, and stray continuation bytes are rejected.
    if (lead < 0x80) {
      extra = 0;
      point = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      extra = 1;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      extra = 3;
      point = lead & 0x07;
    } else {
      throw SourceError("invalid UTF-8 in \"" + utf8 + "\"");
    }
    // Checks that the last continuation byte, at i + extra, exists before any of them is read.
    if (i + extra >= utf8.size()) throw SourceError("truncated UTF-8 in \"" + utf8 + "\"");
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) throw SourceError("invalid UTF-8 in \"" + utf8 + "\"");
      // Each continuation byte adds six bits. For "é", bytes C3 A9: lead gives 0x03, then (0x03 <<
      // 6) | 0x29 = 0xE9.
      point = (point << 6) | (next & 0x3F);
    }
    text.push_back(point);
    i += 1 + extra;
  }
  return text;
}

// The inverse of toCodePoints, choosing 1 to 4 bytes by size. For example 0xE9 is below 0x800, so
// it gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
std::string toUtf8(const std::u32string& text) {
  std::string utf8;
  for (const char32_t point : text) {
    if (point < 0x80) {
      utf8.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (point >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | (point >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | (point >> 18)));
      utf8.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
  return utf8;
}

// Works on code points so that each two-byte letter matches as a whole. Only the lowercase letters
// listed are changed: "Á", "ñ" and everything else pass through. Invalid UTF-8 raises SourceError
// from toCodePoints.
std::string withoutAccents(const std::string& utf8) {
  std::u32string text = toCodePoints(utf8);
  for (char32_t& c : text) {
    switch (c) {
      case U'á':
        c = U'a';
        break;
      case U'é':
        c = U'e';
        break;
      case U'í':
        c = U'i';
        break;
      case U'ó':
        c = U'o';
        break;
      case U'ú':
      case U'ü':
        c = U'u';
        break;
      default:
        break;
    }
  }
  return toUtf8(text);
}
