/*
 * A fresh SQLite 3 database for the tests of object types and indices, with
 * what they read back: the layer's own error text, SQLite's catalogue and
 * the object-type cache.
 */
#ifndef SUPPORT_OBJECT_TYPES_H
#define SUPPORT_OBJECT_TYPES_H

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_exception.h"
#include "support_omfdb.h"

class ObjectTypesDB : public OmfDBProbe<SQLite3OmfDB> {
public:
  using OmfDBProbe<SQLite3OmfDB>::OmfDBProbe;

  /* What the object-type cache holds for a lower-cased name: "absent" or
   * "id flags length". */
  std::string cached(const std::string& lower_name) const {
    const auto entry = m_objectTypeCache.find(lower_name);
    if (entry == m_objectTypeCache.end()) {
      return "absent";
    }
    return std::to_string(entry->second.objectTypeId) + " " +
           std::to_string(entry->second.objectTypeFlags) + " " +
           std::to_string(entry->second.largestObjectLength);
  }
  size_t cachedTypes() const { return m_objectTypeCache.size(); }

  /* Rows of the feature cache for an object type id. */
  int featureCacheRows(id_d_t object_type_id) {
    const auto type = m_featureCache.find(object_type_id);
    return type == m_featureCache.end() ? 0 : static_cast<int>(type->second.size());
  }

  /* Every row of a query, its columns joined by "|", rows by ";". */
  std::string rows(const std::string& sql) {
    std::string text;
    EXPECT_TRUE(conn().execSelect(sql)) << sql << "\n" << conn().getLocalError();
    const int columns = selectColumns(sql);
    bool more = conn().hasMoreTuples();
    while (more) {
      if (!text.empty()) {
        text += ";";
      }
      for (int column = 0; column < columns; ++column) {
        std::string value;
        conn().accessTuple(column, value);
        text += (column == 0 ? "" : "|") + value;
      }
      EXPECT_TRUE(conn().getNextTuple(more));
    }
    conn().finalize();
    return text;
  }

  /* Names in SQLite's catalogue of one type ("table", "index"), sorted;
   * the indices SQLite makes for keys of its own are left out. */
  std::string catalogue(const std::string& type) {
    return rows("SELECT name FROM sqlite_master WHERE type = '" + type +
                "' AND sql IS NOT NULL ORDER BY name");
  }

private:
  /* The number of columns in a SELECT list without commas inside calls. */
  static int selectColumns(const std::string& sql) {
    const std::string list = sql.substr(0, sql.find("FROM"));
    int columns = 1;
    for (char c : list) {
      columns += c == ',' ? 1 : 0;
    }
    return columns;
  }
};

/* The tests start with no error text, the connection's neither. */
class ObjectTypesTest : public NewDatabaseTest<ObjectTypesDB> {
protected:
  void SetUp() override {
    NewDatabaseTest<ObjectTypesDB>::SetUp();
    m_db->clearLocalError();
  }
};

#define EXPECT_OMFDB_THROW(statement, message)    \
  try {                                           \
    statement;                                    \
    ADD_FAILURE() << "no exception: " #statement; \
  } catch (const MonadexException& e) {           \
    expectException(e, "omfdb", message);         \
  }

#endif
