/*
 * The database layer on SQLite 3: one database is one file, whose name is
 * its path ("omf" stands for no file).  With a key the file is kept through
 * the page codec, which scrambles its pages: that keeps casual readers out
 * and is not encryption.
 *
 * The layer builds nearly all SQL; this backend replaces what SQLite does
 * differently: opening, creating and dropping files, the id sequences (kept
 * in the tables sequence_0 to sequence_2), the charset rules, quoting, and
 * the schema-change and bulk-writing operations.
 */
#ifndef SQLITE3OMFDB_H
#define SQLITE3OMFDB_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "monadex/omfdb/omfdb.h"
#include "monadex/storage/sqlite3conn.h"

/* One named index of an objects table as its CREATE statement has it: the
 * column text is the rest of the statement after the table name, each word
 * followed by one blank. */
struct IndexInfo {
  bool isUnique;
  std::string columns;
};

/* By index name. */
typedef std::map<std::string, IndexInfo> IndexMap;

class SQLite3OmfDB : public OmfDB {
public:
  /* Opens db_name (which must exist, unless it is "omf").  A failed open
   * shows only in the local error text and in connectionOk. */
  SQLite3OmfDB(const std::string& db_name, const std::string& key);
  ~SQLite3OmfDB() override;

  /* The operations this backend replaces, in the order of OmfDB's. */
  bool setNextObjectID_DIfNotHigher(id_d_t next_id_d) override;
  bool getNextID(int sequence, int32_t& id) override;
  bool createDatabase(const std::string& db_name, eCharset charset,
                      const std::string& key) override;
  /* Removes the file and its journal; the backend is on "omf" afterwards. */
  bool dropDatabase(const std::string& db_name) override;
  /* A name is a path, and every path is valid; a zero byte, which would
   * end the path early and name another file, is not. */
  void isValidDatabaseName(const std::string& db_name, bool& is_valid) override;
  /* A missing file is created only with create set.  A file that opens but
   * is not a database of ours (or not under this key) is let go again. */
  bool useDatabase(const std::string& db_name, const std::string& key, bool create) override;
  bool addFeatureToOT_objects(const std::string& object_type_name, id_d_t object_type_id,
                              eObjectRangeType range_type, eMonadUniquenessType uniqueness,
                              const FeatureInfo& feature) override;
  bool dropFeatureFromOT_objects(const std::string& object_type_name,
                                 const std::string& feature_name, eObjectRangeType range_type,
                                 eMonadUniquenessType uniqueness,
                                 id_d_t object_type_id) override;
  bool addStringToStringSetTable(const std::string& object_type_name,
                                 const std::string& feature_column,
                                 const std::string& sql_literal, id_d_t& id_d) override;
  bool createObjects(const std::string& object_type_name, id_d_t object_type_id,
                     const std::list<FeatureInfo>& features,
                     const std::list<InstObject*>& objects, eObjectRangeType range_type,
                     int32_t& object_count) override;
  bool vacuum(bool analyze) override;
  /* UTF-8 only. */
  eCharset getDefaultCharset() override;
  bool canUseCharset(eCharset charset) override;
  /* Apostrophes doubled; nothing else changes. */
  std::string escapeStringForSQL(const std::string& text) override;
  /* Regular expressions too, on strings: the connection has REGEXP. */
  bool comparisonOpIsSupported(eComparisonOp op, eEVKind kind) override;
  /* None: FROM SET strings are read through the string-set cache. */
  uint32_t getMaxStringSetJoins() override;
  bool createMonadIndexOnOTObjects(const std::string& object_type_name,
                                   eObjectRangeType range_type) override;
  bool dropMonadIndexOnOTObjects(const std::string& object_type_name) override;
  bool createSequenceTables() override;
  /* Counted in the index itself (sqlite3omfdb_index_ranges.cpp). */
  bool featureIndexNarrows(const std::string& object_type_name,
                           const std::string& feature_name, const std::string& lower,
                           const std::string& upper) override;

  /* Writes one object of createObjects. */
  virtual bool createObjectsOT_objects(const std::string& object_type_name_lower,
                                       id_d_t object_type_id, const InstObject* pObject,
                                       const SetOfMonads& monads, eObjectRangeType range_type,
                                       const std::list<FeatureInfo>& features);

  /* The named indices of a type's objects table, which a rebuild of the
   * table saves and makes again.  Indices that SQLite made for a key have
   * no text and are left to the new table. */
  bool getIndices(const std::string& object_type_name, IndexMap& index_map);
  /* False for a text that is not CREATE [UNIQUE] INDEX name ON table ... */
  static bool parseIndexSQL(const std::string& create_index_sql, IndexMap& index_map);
  bool createIndicesFromIndexMap(const std::string& object_type_name,
                                 const IndexMap& index_map);
  /* Takes out every computed feature and every feature of that name. */
  static void removeFeatureFromList(std::list<FeatureInfo>& features,
                                    const std::string& feature_name);
  /* Takes out every index whose column text mentions the feature's column,
   * also as part of a longer name. */
  static void removeIndicesOnFeature(const std::string& feature_name, IndexMap& index_map);

protected:
  /* The connection this backend installed. */
  SQLite3OmfConnection& connection();

private:
  void letGoOfUnfinished(const std::string& db_name, const MadeFiles& made);

  /* The INSERT of the objects of one createObjects call. */
  struct InsertPlan {
    std::string objectTypeName;
    eObjectRangeType rangeType = kORTMultipleRange;
    const std::list<FeatureInfo>* features = nullptr;
    std::string head; /* up to "VALUES(", for the texts of failures */
    std::string sql;  /* with a "?" for each value */
  };
  InsertPlan makeInsertPlan(const std::string& object_type_name_lower,
                            eObjectRangeType range_type,
                            const std::list<FeatureInfo>& features);

  bool findMonadIndex(const std::string& method, const std::string& object_type_name,
                      std::string& table, bool& exists);
  bool makeDefaultLiterals(const std::string& object_type_name, id_d_t object_type_id,
                           const FeatureInfo& feature, std::string& value,
                           std::string& first_monad);

  void addFeatureValue(std::vector<SQLite3Parameter>& values,
                       const std::string& object_type_name_lower, id_d_t object_type_id,
                       const FeatureInfo& feature, const OmfValue& value);
  std::string valuesAsSQL(const std::vector<SQLite3Parameter>& values);

  /* The values of the object being written; kept, so that a bulk write
   * does not allocate the array again for every object. */
  std::vector<SQLite3Parameter> m_objectValues;
  /* Set while createObjects runs. */
  std::unique_ptr<InsertPlan> m_insertPlan;

  /* featureIndexNarrows counts in the index; its answers are kept, by
   * type, feature, lower and upper bound, with the version of the database
   * they were counted in (OmfConnection::readVersion), and taken only
   * while the database is still that version. */
  bool countIndexNarrows(const std::string& object_type_name, const std::string& feature_name,
                         const std::string& lower, const std::string& upper, bool& narrows);
  struct NarrowingAnswer {
    uint64_t version;
    bool narrows;
  };
  typedef std::tuple<std::string, std::string, std::string, std::string> NarrowingKey;
  std::map<NarrowingKey, NarrowingAnswer> m_narrowingAnswers;
};

#endif
