/*
 * What a database file holds, as one text: its catalogue (every table,
 * index and trigger with the SQL that made it) and every row of every
 * table, each table's rows sorted.  Two snapshots of a file are equal
 * exactly when nothing in it changed, which is how the tests show that a
 * statement failing half-way left the database as it was.  The file is
 * read through a connection of its own, opened and closed per snapshot,
 * under the file's key when it has one.
 */
#ifndef SUPPORT_DATABASE_SNAPSHOT_H
#define SUPPORT_DATABASE_SNAPSHOT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/storage/sqlite3conn.h"

/* Column 0 of every row of a query. */
inline std::vector<std::string> firstColumn(SQLite3OmfConnection& connection,
                                            const std::string& sql) {
  std::vector<std::string> values;
  EXPECT_TRUE(connection.execSelect(sql)) << sql;
  while (connection.hasMoreTuples()) {
    std::string value;
    connection.accessTuple(0, value);
    values.push_back(value);
    bool more = false;
    connection.getNextTuple(more);
  }
  connection.finalize();
  return values;
}

inline std::string databaseSnapshot(const std::string& path, const std::string& key = "") {
  SQLite3OmfConnection connection(path, key);
  EXPECT_TRUE(connection.connectionOk()) << path;
  std::string snapshot;
  for (const std::string& entry :
       firstColumn(connection, "SELECT type || ' ' || name || ': ' || coalesce(sql, '') "
                               "FROM sqlite_master ORDER BY type, name")) {
    snapshot += entry + "\n";
  }
  for (const std::string& table : firstColumn(
           connection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    std::string row = "''";
    for (const std::string& column :
         firstColumn(connection, "SELECT name FROM pragma_table_info('" + table + "')")) {
      row += " || '|' || quote(\"" + column + "\")";
    }
    snapshot += table + ":\n";
    for (const std::string& text :
         firstColumn(connection, "SELECT " + row + " FROM \"" + table + "\" ORDER BY 1")) {
      snapshot += "  " + text + "\n";
    }
  }
  return snapshot;
}

/* Runs SQL on the file beside the engine, as a test's hook; a file that
 * is not there yet is made. */
inline void runOnFile(const std::string& path, const std::string& sql) {
  SQLite3OmfConnection connection("omf", "");
  ASSERT_TRUE(connection.useDatabase(path, "", true)) << path;
  ASSERT_TRUE(connection.execCommand(sql)) << sql;
}

#endif
