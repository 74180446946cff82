/*
 * Test access to a database layer from the inside, as its own operations
 * have it: the connection (to run SQL beside the layer) and the caches.
 */
#ifndef SUPPORT_OMFDB_H
#define SUPPORT_OMFDB_H

#include <gtest/gtest.h>

#include <string>

#include "enum_const_cache.h"
#include "omf_connection.h"
#include "omfdb.h"
#include "sqlite3conn.h"
#include "string_set_cache.h"
#include "table.h"

/* The layer's own operations over an SQLite file, without any of the SQLite
 * 3 backend's replacements. */
class BaseOmfDB : public OmfDB {
public:
  explicit BaseOmfDB(const std::string& path) : OmfDB(kSQLite3) {
    SQLite3OmfConnection* connection = new SQLite3OmfConnection("omf", "");
    m_pConnection.reset(connection);
    connection->useDatabase(path, "", true);
  }
};

/* The layer with no connection, as the absent backends have it. */
class BareOmfDB : public OmfDB {
public:
  BareOmfDB() : OmfDB(kSQLite3) {}
};

template <class DB>
class OmfDBProbe : public DB {
public:
  using DB::DB;

  OmfConnection& conn() { return *this->m_pConnection; }
  using DB::checkIdentifier;
  int32_t schemaVersionField() const { return this->m_schemaVersion; }

  /* Runs a command through the layer's connection. */
  void run(const std::string& sql) {
    ASSERT_TRUE(conn().execCommand(sql)) << sql << "\n" << conn().getLocalError();
  }

  /* Column 0 of the first row of a query, as text; "" when there is no
   * row. */
  std::string selectText(const std::string& sql) {
    std::string value;
    EXPECT_TRUE(conn().execSelect(sql)) << sql << "\n" << conn().getLocalError();
    if (conn().hasMoreTuples()) {
      conn().accessTuple(0, value);
    }
    conn().finalize();
    return value;
  }

  /* The CREATE text that SQLite keeps for a table. */
  std::string createTextOf(const std::string& table) {
    return selectText("SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
  }

  /* One entry in each of the five caches. */
  void fillCaches() {
    this->m_enumTableCache->append("65536");
    this->m_featureTableCache->append("65536");
    this->m_enumConstCache->addEnumConst(65536, "colour", EnumConstInfo("red", 1, true));
    this->m_objectTypeCache["word"] = ObjectTypeCacheEntry{131072, 8, 1};
    this->m_stringSetCache->addString(131072, "ftr_surface", 1, "walk");
  }

  /* How many of the five caches hold something. */
  int cachesInUse() {
    return (this->m_enumTableCache->iterator().hasNext() ? 1 : 0) +
           (this->m_featureTableCache->iterator().hasNext() ? 1 : 0) +
           (this->m_enumConstCache->findByValue(65536, 1) != nullptr ? 1 : 0) +
           (this->m_objectTypeCache.empty() ? 0 : 1) +
           (this->m_stringSetCache->entryCount() != 0 ? 1 : 0);
  }
};

#endif
