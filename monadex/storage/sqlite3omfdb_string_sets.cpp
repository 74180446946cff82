/*
 * String sets and upkeep on SQLite 3: the database numbers the strings of a
 * set itself, and VACUUM compacts the file.
 */
#include "monadex/storage/sqlite3omfdb.h"

#include <vector>

#include "monadex/storage/sqlite3conn.h"

bool SQLite3OmfDB::addStringToStringSetTable(const std::string& object_type_name,
                                             const std::string& feature_column,
                                             const std::string& sql_literal, id_d_t& id_d) {
  static const char METHOD[] = "SQLite3OmfDB::addStringToStringSetTable";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_column)) {
    return false;
  }
  const std::string table =
      normalizeTableName(stringSetTableName(object_type_name, feature_column), true);
  /* NULL in the INTEGER PRIMARY KEY: SQLite gives the next row id.  The
   * text is its own shape: the connection takes the literal out, so one
   * prepared statement adds every string of the set. */
  const std::string sql = "INSERT INTO " + table + " VALUES(NULL," + sql_literal + ")";
  if (!m_pConnection->execCommandBound(sql, sql, std::vector<int32_t>())) {
    return failQuery(METHOD, sql);
  }
  connection().getLastInsertRowID(id_d);
  return true;
}

bool SQLite3OmfDB::vacuum(bool analyze) {
  if (!m_pConnection) {
    return false;
  }
  return connection().vacuum(analyze);
}
