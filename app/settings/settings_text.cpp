/*
 * The settings file's text (settings_text.h): its lines read the way the
 * toolkit's file store reads them, on the bytes themselves, and one entry
 * edited in place.
 */
#include "settings_text.h"

#include <wx/strconv.h>
#include <wx/string.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/* Group and key names, as the toolkit compares them. */
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

/* Whether the bytes are UTF-8: each character in its shortest form, no
 * surrogate, nothing above U+10FFFF. */
bool isUtf8(const char* bytes, size_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length;) {
    const unsigned char lead = p[i];
    size_t more = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3, least = 0x10000;
    } else {
      return false;
    }
    if (length - i <= more) return false;
    uint32_t code = lead & (0x3F >> more);
    for (size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = code << 6 | (p[i + k] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

/* A name with its backslashes taken away, each keeping the byte after it. */
std::string unescapedName(const std::string& name) {
  std::string result;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && ++i == name.size()) break;
    result += name[i];
  }
  return result;
}

/* The toolkit's reading of a header's name as an absolute group path:
 * empty parts dropped, ".." goes up, and a "." part is dropped too but
 * stays in front of the part after it. */
std::string groupPath(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/') {
      part += name[i];
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      part.clear();
    } else if (part != "." && !part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  std::string path;
  for (const std::string& each : parts) path += (path.empty() ? "" : "/") + each;
  return path;
}

/* The length of the UTF-8 sequence that starts with the byte, or 1. */
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

/* The character a backslash escape stands for; '\0' for an escape the
 * toolkit does not know. */
char escaped(char c) {
  switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case '\\': return '\\';
    case '"': return '"';
    default: return '\0';
  }
}

/* The escape letter of a character that is written escaped; '\0' for
 * the others. */
char escapeLetter(char c) {
  switch (c) {
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\\': return '\\';
    default: return '\0';
  }
}

/* A value as written, without its quotes and escapes.  An escape the
 * toolkit does not know takes the character after it away. */
std::string unescapedValue(const std::string& written) {
  std::string value;
  const bool quoted = !written.empty() && written[0] == '"';
  for (size_t i = quoted ? 1 : 0; i < written.size(); ++i) {
    const char c = written[i];
    if (c == '\\') {
      if (++i == written.size()) break;
      const char meant = escaped(written[i]);
      if (meant != '\0') {
        value += meant;
      } else {
        i += sequenceLength(static_cast<unsigned char>(written[i])) - 1;
      }
    } else if (c != '"' || !quoted) {
      value += c;
    }
  }
  return value;
}

/* The value as the toolkit writes it: quoted when it starts with white
 * space or a quote, so that both survive a reading. */
std::string escapedValue(const std::string& value) {
  const bool quoted = !value.empty() && (isSpace(value[0]) || value[0] == '"');
  std::string written = quoted ? "\"" : "";
  for (const char c : value) {
    const char letter = c == '"' && quoted ? '"' : escapeLetter(c);
    if (letter != '\0') written += '\\';
    written += letter != '\0' ? letter : c;
  }
  return written + (quoted ? "\"" : "");
}

/* The UTF-8 form of UTF-16 bytes after their byte-order mark; false when
 * they are no UTF-16. */
bool decodeUtf16(const std::string& bytes, bool bigEndian, std::string& text) {
  const char* data = bytes.data() + 2;
  const size_t length = bytes.size() - 2;
  if (length == 0) return true;
  wxMBConvUTF16LE little;
  wxMBConvUTF16BE big;
  const wxMBConv& conv = bigEndian ? static_cast<const wxMBConv&>(big) : little;
  if (length % 2 != 0 || conv.ToWChar(nullptr, 0, data, length) == wxCONV_FAILED) return false;
  const wxString decoded(data, conv, length);
  const wxScopedCharBuffer utf8 = decoded.ToUTF8();
  text.assign(utf8.data(), utf8.length());
  return true;
}

}  // namespace

SettingsText::SettingsText(std::string bytes)
    : m_bytes(std::move(bytes)), m_editable(true), m_endOfLine("\n"), m_groupKnown(true) {
  const bool little = m_bytes.compare(0, 2, "\xFF\xFE") == 0;
  if (little || m_bytes.compare(0, 2, "\xFE\xFF") == 0) {
    m_editable = false;
    std::string text;
    if (decodeUtf16(m_bytes, !little, text)) ReadLines(text);
  } else {
    ReadLines(m_bytes);
  }
}

void SettingsText::ReadLines(const std::string& text) {
  size_t begin = text.compare(0, 3, kUtf8Mark) == 0 ? 3 : 0;
  bool first = true;
  while (begin < text.size()) {
    size_t end = begin;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    size_t lineEnd = end;
    if (lineEnd < text.size()) {
      lineEnd += text.compare(lineEnd, 2, "\r\n") == 0 ? 2 : 1;
      if (first) m_endOfLine = text.substr(end, lineEnd - end);
    }
    first = false;
    ReadLine(text, begin, end, lineEnd);
    begin = lineEnd;
  }
}

void SettingsText::ReadLine(const std::string& text, size_t begin, size_t end, size_t lineEnd) {
  while (begin < end && isSpace(text[begin])) ++begin;
  if (begin == end || text[begin] == ';' || text[begin] == '#') return;
  const bool header = text[begin] == '[';
  if (std::memchr(&text[begin], '\0', end - begin) != nullptr ||
      !isUtf8(&text[begin], end - begin)) {
    m_editable = false;
    if (header) m_groupKnown = false;
    return;
  }
  size_t i = begin;
  if (header) {
    for (++i; i < end && text[i] != ']'; ++i) {
      if (text[i] == '\\' && ++i == end) break;
    }
    if (i >= end) return; /* no "]": the toolkit passes the line over */
    m_group = groupPath(unescapedName(text.substr(begin + 1, i - begin - 1)));
    m_groupKnown = true;
    m_headers.push_back(Header{m_group, lineEnd});
    return;
  }
  for (; i < end && text[i] != '='; ++i) {
    if (text[i] == '\\' && ++i == end) break;
  }
  if (i >= end || !m_groupKnown) return; /* no "=": passed over */
  size_t keyEnd = i;
  while (keyEnd > begin && isSpace(text[keyEnd - 1])) --keyEnd;
  ++i; /* past the "=" */
  while (i < end && isSpace(text[i])) ++i;
  m_entries.push_back(Entry{m_group, unescapedName(text.substr(begin, keyEnd - begin)),
                            unescapedValue(text.substr(i, end - i)), i, end, lineEnd});
}

const SettingsText::Entry* SettingsText::FindEntry(const std::string& group,
                                                   const std::string& key) const {
  for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
    if (sameName(entry->group, group) && sameName(entry->key, key)) return &*entry;
  }
  return nullptr;
}

bool SettingsText::Find(const std::string& group, const std::string& key,
                        std::string& value) const {
  const Entry* entry = FindEntry(group, key);
  if (entry != nullptr) value = entry->value;
  return entry != nullptr;
}

std::string SettingsText::Edit(const std::string& group, const std::string& key,
                               const std::string& value) const {
  assert(m_editable);
  const std::string written = escapedValue(value);
  if (const Entry* entry = FindEntry(group, key)) {
    return m_bytes.substr(0, entry->valueBegin) + written + m_bytes.substr(entry->valueEnd);
  }
  /* After the group's last entry, else after its last header. */
  size_t at = std::string::npos;
  for (const Header& header : m_headers) {
    if (sameName(header.group, group)) at = header.lineEnd;
  }
  for (const Entry& entry : m_entries) {
    if (sameName(entry.group, group)) at = entry.lineEnd;
  }
  std::string line = key + "=" + written + m_endOfLine;
  if (at == std::string::npos) {
    at = m_bytes.size();
    line = "[" + group + "]" + m_endOfLine + line;
  }
  const size_t textBegin = m_bytes.compare(0, 3, kUtf8Mark) == 0 ? 3 : 0;
  const char last = m_bytes.empty() ? '\n' : m_bytes.back();
  if (at == m_bytes.size() && at > textBegin && last != '\n' && last != '\r') {
    line = m_endOfLine + line;
  }
  return m_bytes.substr(0, at) + line + m_bytes.substr(at);
}
