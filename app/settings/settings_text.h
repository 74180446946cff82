/*
 * SettingsText: one reading of the settings file's bytes, in the
 * toolkit's file-store format, and the edit of one entry in them.
 *
 * The format is the toolkit's: lines of "[group]" headers, "key=value"
 * entries, blank lines and comments (";" or "#" first); group and key
 * names compare without regard to ASCII case; a later entry of the same
 * key wins; values lose their quotes and backslash escapes.  A line the
 * toolkit would not take (no "=", a header without "]") is passed over,
 * as the toolkit passes it over.  For a UTF-8 file every reading here
 * gives what the toolkit's own file reader gives, but for the lines with a
 * NUL byte (below).
 *
 * The bytes are read as UTF-8 (a byte-order mark is allowed) and never
 * decoded as anything else, so one odd byte cannot change how the rest is
 * read.  Comments and blank lines are not decoded at all.  A header or
 * entry line that is no UTF-8 or holds a NUL byte cannot be read: an
 * entry there reads as absent, and after such a header the entries up to
 * the next header belong to no group.  A file that starts with a UTF-16
 * byte-order mark is decoded from UTF-16 and read the same way.
 *
 * The settings store (settings_store.h) only edits a text that is
 * editable: UTF-8, every header and entry line read.  An edit changes the
 * bytes of one entry's value, or adds one line (and a header when the
 * group has none); every other byte stays as it was.
 */
#ifndef SETTINGS_TEXT_H
#define SETTINGS_TEXT_H

#include <string>
#include <vector>

class SettingsText {
public:
  /* Reads the file's bytes. */
  explicit SettingsText(std::string bytes);

  /* The file's bytes, as given. */
  const std::string& bytes() const { return m_bytes; }

  /* Whether every line could be read and the bytes are UTF-8, so that
   * Edit keeps every entry as the file has it. */
  bool editable() const { return m_editable; }

  /* The value of the entry named by group ("Update", or "a/b" for a group
   * inside a group, "" for none) and key, UTF-8, quotes and escapes
   * removed; false when the file holds no such entry. */
  bool Find(const std::string& group, const std::string& key, std::string& value) const;

  /* The bytes with the entry's value replaced, or the entry added after
   * the group's last entry, or the group added at the end with the entry.
   * Only for an editable text; group and key are plain names. */
  std::string Edit(const std::string& group, const std::string& key,
                   const std::string& value) const;

private:
  struct Entry {
    std::string group; /* the group's path, its parts joined by "/" */
    std::string key;
    std::string value;
    size_t valueBegin; /* the value as written: [valueBegin, valueEnd) */
    size_t valueEnd;
    size_t lineEnd; /* after the line's end of line, if it has one */
  };
  struct Header {
    std::string group;
    size_t lineEnd;
  };

  void ReadLines(const std::string& text);
  void ReadLine(const std::string& text, size_t begin, size_t end, size_t lineEnd);
  const Entry* FindEntry(const std::string& group, const std::string& key) const;

  std::string m_bytes;
  bool m_editable;
  std::vector<Entry> m_entries; /* in file order */
  std::vector<Header> m_headers;
  std::string m_endOfLine; /* the first line's, "\n" when it has none */
  bool m_groupKnown;       /* while reading: the last header could be read */
  std::string m_group;     /* while reading: the group of the lines read */
};

#endif
