/*
 * Test access to a database layer from the inside, as its own operations
 * have it: the connection (to run SQL beside the layer), the layer's own
 * error text and the caches; and a test that starts on a new database.
 */
#ifndef SUPPORT_OMFDB_H
#define SUPPORT_OMFDB_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/omfdb/string_set_cache.h"
#include "monadex/storage/sqlite3conn.h"
#include "support_temp_folder.h"

/* The type code of a string feature whose texts live in a string set. */
const FEATURE_TYPE FROM_SET_STRING = FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET;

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
  /* This layer's own error text, without the connection's. */
  const std::string& layerError() const { return this->m_localError; }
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
    this->m_featureCache[65536].push_back({"colour", 0, "", false});
    this->m_enumConstCache->addEnumConst(65536, "colour", EnumConstInfo("red", 1, true));
    this->m_objectTypeCache["word"] = ObjectTypeCacheEntry{131072, 8, 1};
    this->m_stringSetCache->addString(131072, "ftr_surface", 1, "walk");
  }

  /* How many of the five caches hold something. */
  int cachesInUse() {
    return (this->m_enumTableCache->iterator().hasNext() ? 1 : 0) +
           (this->m_featureCache.empty() ? 0 : 1) +
           (this->m_enumConstCache->findByValue(65536, 1) != nullptr ? 1 : 0) +
           (this->m_objectTypeCache.empty() ? 0 : 1) +
           (this->m_stringSetCache->entryCount() != 0 ? 1 : 0);
  }
};

/* The text of a failed query, as the layer appends it. */
inline std::string queryFailed(const std::string& method, const std::string& sql) {
  return method + ": Query '\n" + sql + "\n' failed.\n";
}

/* A new SQLite 3 database in a folder of the test's own, and the backend
 * DB (a probe) that created it and stands on it. */
template <class DB>
class NewDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_path = m_folder.file("omf.db");
    m_db = std::make_unique<DB>("omf", "");
    ASSERT_TRUE(m_db->createDatabase(m_path, kCSUTF8, "")) << m_db->errorMessage();
  }

  DB& db() { return *m_db; }

  /* A new backend on the file, as a new program run would have it:
   * nothing is cached. */
  void reopen() {
    m_db.reset();
    m_db = std::make_unique<DB>(m_path, "");
    ASSERT_TRUE(m_db->connectionOk());
  }

  TempFolder m_folder;
  std::string m_path;
  std::unique_ptr<DB> m_db;
};

#endif
