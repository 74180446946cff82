/*
 * Looking at a database file from outside (fault_file_look.h).
 */
#include "fault_file_look.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "monadex/storage/sqlite3conn.h"

namespace {

/* Column 0 of every row of a query; false when it cannot be read. */
bool readColumn(SQLite3OmfConnection& connection, const std::string& sql,
                std::vector<std::string>& values) {
  // Rows read before a later failure stay in values; the caller sees false but may keep a partial
  // list.
  if (!connection.execSelect(sql)) {
    return false;
  }
  while (connection.hasMoreTuples()) {
    std::string value;
    bool more = false;
    // Each row is read at column 0 and then stepped past; finalize runs on both paths so the next
    // query on this connection starts clean.
    if (!connection.accessTuple(0, value) || !connection.getNextTuple(more)) {
      connection.finalize();
      return false;
    }
    values.push_back(value);
  }
  connection.finalize();
  return true;
}

/* Every table's rows, sorted, and the catalogue, read through the
 * connection. */
std::string snapshotThrough(SQLite3OmfConnection& connection) {
  std::vector<std::string> catalogue;
  std::vector<std::string> tables;
  // Either read failing collapses the whole snapshot into one line holding the connection's
  // message, so any comparison with a readable snapshot shows a difference.
  if (!connection.connectionOk() ||
      !readColumn(connection,
                  "SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master "
                  "ORDER BY type, name",
                  catalogue) ||
      !readColumn(connection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                  tables)) {
    std::string why;
    connection.errorMessage(why);
    return "(unreadable: " + why + ")";
  }
  std::string text;
  for (const std::string& entry : catalogue) {
    text += entry + "\n";
  }
  for (const std::string& table : tables) {
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    // Each row becomes one text: with columns a and b the select is '' || '|' || quote("a") || '|'
    // || quote("b"), giving a row such as |1|'x', and ORDER BY 1 sorts rows by that text so their
    // stored order does not matter.
    std::string row = "''";
    readColumn(connection, "SELECT name FROM pragma_table_info('" + table + "')", columns);
    for (const std::string& column : columns) {
      row += " || '|' || quote(\"" + column + "\")";
    }
    if (!readColumn(connection, "SELECT " + row + " FROM \"" + table + "\" ORDER BY 1", rows)) {
      return "(unreadable table " + table + ")";
    }
    text += table + ":\n";
    for (const std::string& r : rows) {
      text += "  " + r + "\n";
    }
  }
  return text;
}

}  // namespace

FileSeen lookAtFile(const std::string& path, const std::string& key) {
  FileSeen seen;
  // With no file, the FileSeen keeps its defaults.
  if (!fileExists(path)) {
    return seen;
  }
  SQLite3OmfConnection other(path, key);
  // A zero timeout makes a lock held elsewhere fail at once instead of waiting.
  other.setBusyTimeout(0);
  // locked is set when the write lock cannot be taken and released right away.
  seen.locked = !(other.execCommand("BEGIN IMMEDIATE") && other.execCommand("ROLLBACK"));
  seen.held = snapshotThrough(other);
  std::vector<std::string> result;
  // The file counts as whole only when the check reads and returns exactly one row, "ok".
  seen.whole = readColumn(other, "PRAGMA integrity_check", result) &&
               result == std::vector<std::string>{"ok"};
  return seen;
}


uint32_t changeCounter(const std::string& path) {
  // The four header bytes at offset 24 are read big-endian: 00 00 01 02 gives 258. An unopenable
  // file or a short read leaves the unread bytes zero.
  unsigned char bytes[4] = {0, 0, 0, 0};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)!pread(fd, bytes, sizeof bytes, 24);
    close(fd);
  }
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

std::string differences(const std::string& expected, const std::string& found) {
  // Both texts are split into sorted lines so set_difference compares them as multisets: a line
  // found twice but expected once shows as extra.
  auto lines = [](const std::string& text) {
    std::vector<std::string> all;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
      all.push_back(line);
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> want = lines(expected);
  const std::vector<std::string> have = lines(found);
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::back_inserter(missing));
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::back_inserter(extra));
  std::string text;
  // At most six missing and six extra lines are listed.
  for (size_t i = 0; i < missing.size() && i < 6; ++i) {
    text += "  - " + missing[i] + "\n";
  }
  for (size_t i = 0; i < extra.size() && i < 6; ++i) {
    text += "  + " + extra[i] + "\n";
  }
  return text.empty() ? "  (the same lines, in another order)\n" : text;
}


bool fileExists(const std::string& path) {
  struct stat seen;
  return stat(path.c_str(), &seen) == 0;
}

std::string readFile(const std::string& path) {
  // The whole file is read as raw bytes; an unopenable file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/* In one call: a point copies its file so. */
void writeFile(const std::string& path, const std::string& bytes) {
  // O_TRUNC drops any earlier contents, and errors from open or write are ignored.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    (void)!write(fd, bytes.data(), bytes.size());
    close(fd);
  }
}
