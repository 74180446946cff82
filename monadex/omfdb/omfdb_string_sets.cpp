/*
 * String sets: a string feature declared FROM SET keeps each distinct text
 * once, in a table of its own (id_d, string_value), and its objects hold the
 * id_d.  The string-set cache maps both ways in memory, so that reading many
 * objects and writing repeated values run no query per value.
 *
 * Operations that take a feature name encode it ("ftr_" + lower case)
 * before they touch the cache; the others are given the column name.
 */
#include "monadex/omfdb/omfdb.h"

#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/string_set_cache.h"
#include "omfdb_rows.h"

namespace {

// Lower-cases the object type name and encodes the feature name, so a table name built from a
// feature name matches the one that getID_DFromStringSet and addStringToStringSetTable build from
// a column name.
std::string stringSetTableOfFeature(const std::string& object_type_name,
                                    const std::string& feature_name) {
  return OmfDB::stringSetTableName(lowercaseCopyOf(object_type_name),
                                   OmfDB::encodeFeatureName(feature_name));
}

}  // namespace

std::string OmfDB::stringSetTableName(const std::string& object_type_name,
                                      const std::string& feature_column) {
  // Plain concatenation with no checking or case change, so callers pass names already lowered and
  // encoded: "word" and "ftr_surface" give "word_ftr_surface_set".
  return object_type_name + "_" + feature_column + "_set";
}

/*
 * The cache alone.
 */

void OmfDB::addStringToStringSetCache(id_d_t object_type_id, const std::string& feature_column,
                                      id_d_t id_d, const std::string& text) {
  // The entry's addString clears its loaded flag, so after this call loadStringSetIntoCache reads
  // the whole table again before it reports the set as complete.
  m_stringSetCache->addString(object_type_id, feature_column, id_d, text);
}

bool OmfDB::findID_DInStringSetCache(id_d_t object_type_id, const std::string& feature_column,
                                     id_d_t id_d, std::string& text) {
  // False both when no entry exists for the type and column and when the id_d is not in it;
  // findString never creates an entry.
  return m_stringSetCache->findString(object_type_id, feature_column, id_d, text);
}

bool OmfDB::findStringInStringSetCache(id_d_t object_type_id,
                                       const std::string& feature_column,
                                       const std::string& text, id_d_t& id_d) {
  // The entry's reverse map is built on the first lookup by text, from every id_d cached so far.
  return m_stringSetCache->findID_D(object_type_id, feature_column, text, id_d);
}

void OmfDB::getStringSetFromCache(const std::string&, id_d_t object_type_id,
                                  const std::string& feature_column, SetOfMonads& id_ds) {
  // Adds each cached id_d as one monad, without reading the table; getEntry makes an empty entry
  // when there is none, and then nothing is added.
  m_stringSetCache->getEntry(object_type_id, feature_column)->addID_Ds(id_ds);
}

/*
 * The cache over the table.
 */

bool OmfDB::loadStringSetIntoCache(const std::string& object_type_name, id_d_t object_type_id,
                                   const std::string& feature_name) {
  static const char METHOD[] = "OmfDB::loadStringSetIntoCache";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_name)) {
    return false;
  }
  // The entry is keyed by the encoded feature name, the same key getID_DFromStringSet uses with
  // its column name, so both fill one entry.
  StringSetCacheEntry* entry =
      m_stringSetCache->getEntry(object_type_id, encodeFeatureName(feature_name));
  // Once loaded, no query runs until an addString clears the flag.
  if (entry->getIsLoaded()) {
    return true;
  }
  const std::string table =
      normalizeTableName(stringSetTableOfFeature(object_type_name, feature_name), true);
  // The entry pointer stays valid for the read as long as the cache is not cleared and this entry
  // is not erased while the rows are read.
  const auto add_row = [entry](OmfConnection& row) {
    id_d_t id_d = NIL;
    std::string text;
    // A row whose columns cannot be read stops the read and fails the load; the rows already added
    // stay cached, but the entry is not marked loaded.
    if (!row.accessTuple(0, id_d) || !row.accessTuple(1, text)) {
      return false;
    }
    entry->addString(id_d, text);
    return true;
  };
  // When the read fails the flag stays false, so the next call reads the table again.
  if (!forEachRow(*this, METHOD, "SELECT id_d, string_value FROM " + table, add_row)) {
    return false;
  }
  // This must follow the last addString, because each addString clears the flag.
  entry->setIsLoaded(true);
  return true;
}

bool OmfDB::getStringSetStrings(const std::string& object_type_name, id_d_t object_type_id,
                                const std::string& feature_name, Table& strings) {
  // The load comes first so that the strings come from the whole table and not just from the ones
  // cached by lookups.
  if (!loadStringSetIntoCache(object_type_name, object_type_id, feature_name)) {
    return failStep("OmfDB::getStringSetStrings", "loading all strings into cache.");
  }
  // Appends one line per id_d in ascending id_d order, so a text held under two id_ds appears
  // twice.
  m_stringSetCache->getEntry(object_type_id, encodeFeatureName(feature_name))
      ->appendStrings(strings);
  return true;
}

/* Find-or-add: the cache first, then the table; a string added to the
 * table is cached at once. */
bool OmfDB::getID_DFromStringSet(const std::string& object_type_name, id_d_t object_type_id,
                                 const std::string& feature_column,
                                 const std::string& sql_literal, const std::string& text,
                                 bool create, std::string& id_d_text) {
  static const char METHOD[] = "OmfDB::getID_DFromStringSet";
  if (!m_pConnection) {
    return false;
  }
  id_d_t id_d = NIL;
  // A cache hit returns without checking the identifiers or querying the table.
  if (findStringInStringSetCache(object_type_id, feature_column, text, id_d)) {
    id_d_text = long2string(id_d);
    return true;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_column)) {
    return false;
  }
  const std::string table =
      normalizeTableName(stringSetTableName(object_type_name, feature_column), false);
  // sql_literal is spliced in as it stands, so it must already be a quoted SQL literal; text is
  // its unquoted form and is used only as the cache key.
  const std::string sql = "SELECT id_d FROM " + table + " WHERE string_value = " + sql_literal;
  bool found = false;
  // found reports whether a row came back; id_d_text is read as text from the first row's id_d.
  if (!selectFirstRow(*this, METHOD, sql, found,
                      [&](OmfConnection& row) { return row.accessTuple(0, id_d_text); })) {
    return false;
  }
  if (!found) {
    // Without create, a missing string yields "0" and nothing is cached.
    if (!create) {
      id_d_text = "0";
      return true;
    }
    // On success id_d holds the id given to the new row.
    if (!addStringToStringSetTable(object_type_name, feature_column, sql_literal, id_d)) {
      return fail(std::string(METHOD) + ": Adding string to StringSet table " + table +
                  " failed.\n");
    }
    id_d_text = long2string(id_d);
  }
  // Both the found and the created id_d are cached, for example a row 42 becomes 42 mapped to
  // text; this also clears the entry's loaded flag.
  addStringToStringSetCache(object_type_id, feature_column, string2long(id_d_text), text);
  return true;
}

/*
 * The table.
 */

bool OmfDB::createStringSetTable(const std::string& object_type_name,
                                 const std::string& feature_name) {
  static const char METHOD[] = "OmfDB::createStringSetTable";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_name)) {
    return false;
  }
  const std::string table =
      normalizeTableName(stringSetTableOfFeature(object_type_name, feature_name), false);
  // The columns are id_d and then string_value, the order the INSERT in addStringToStringSetTable
  // relies on.
  const std::string sql = "CREATE TABLE " + table +
                          " (\n"
                          "  id_d INTEGER PRIMARY KEY NOT NULL,\n"
                          "  string_value " +
                          getTextColumnType() +
                          " NOT NULL\n"
                          ")";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  // If this fails, the method returns false with the table already created.
  if (!createIndicesOnStringSetTable(object_type_name, feature_name)) {
    return fail(std::string(METHOD) + ": creating indices on " + table + " failed.\n");
  }
  return true;
}

bool OmfDB::dropStringSetTable(const std::string& object_type_name,
                               const std::string& feature_name) {
  static const char METHOD[] = "OmfDB::dropStringSetTable";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_name)) {
    return false;
  }
  const std::string sql =
      "DROP TABLE " +
      normalizeTableName(stringSetTableOfFeature(object_type_name, feature_name), false);
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  return true;
}

/* The index operations shorten the names themselves. */
bool OmfDB::createIndicesOnStringSetTable(const std::string& object_type_name,
                                          const std::string& feature_name) {
  static const char METHOD[] = "OmfDB::createIndicesOnStringSetTable";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_name)) {
    return false;
  }
  const std::string table = stringSetTableOfFeature(object_type_name, feature_name);
  // One index named after the table plus "_i", over the first 20 characters of string_value, for
  // example "word_ftr_surface_set_i".
  if (!createIndexWithPrefixLengths(table + "_i", table, {{"string_value", 20}})) {
    return fail(std::string(METHOD) + ": creating index on " + table + " failed.\n");
  }
  return true;
}

/* Nothing calls it: dropping the table drops its index. */
bool OmfDB::dropIndicesOnStringSetTable(const std::string& object_type_name,
                                        const std::string& feature_name) {
  static const char METHOD[] = "OmfDB::dropIndicesOnStringSetTable";
  if (!checkIdentifiers(METHOD, object_type_name, feature_name)) {
    return false;
  }
  const std::string table = stringSetTableOfFeature(object_type_name, feature_name);
  // Returns true whatever dropIndex reports.
  dropIndex(table + "_i", table);
  return true;
}

/* Backends that let the database number the rows replace this. */
bool OmfDB::addStringToStringSetTable(const std::string& object_type_name,
                                      const std::string& feature_column,
                                      const std::string& sql_literal, id_d_t& id_d) {
  static const char METHOD[] = "OmfDB::addStringToStringSetTable";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_column)) {
    return false;
  }
  id_d_t new_id_d = NIL;
  if (!getNextOtherID(new_id_d)) {
    return failStep(METHOD, "getting id_d for string in set.");
  }
  const std::string table =
      normalizeTableName(stringSetTableName(object_type_name, feature_column), true);
  // The values follow the column order of createStringSetTable: the new id_d, then the literal.
  const std::string sql =
      "INSERT INTO " + table + " VALUES(" + id_d2string(new_id_d) + "," + sql_literal + ")";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  // id_d is written only after the insert succeeds; on any failure the caller's variable is left
  // as it was.
  id_d = new_id_d;
  return true;
}
