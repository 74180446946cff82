/*
 * Tests the enumeration and enumeration-constant operations of the SQLite-backed database layer on
 * a new database. Each test checks both the stored rows and two caches: a table cache of
 * enumeration ids and names, and a constant cache indexed by value and by name. EnumProbe exposes
 * the two caches and runs raw SQL. EnumConstCacheTestAccess flattens the constant cache, and
 * EnumerationsTest builds a colour and size fixture and checks every cached entry against a row.
 * Tests fill the caches, reopen to empty them, or drop tables to prove that an answer came from a
 * cache, then use triggers, deferred foreign keys and transactions to check that the caches follow
 * the tables however a transaction ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/omfdb/infos.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"

// Query results as text: one inner vector per row, one string per column, in select order.
typedef std::vector<std::vector<std::string>> Rows;

/* Reads the whole constant cache, to hold it against the tables. */
class EnumConstCacheTestAccess {
public:
  // One cached constant together with the id of its enumeration, so it can be looked up again in
  // the constants table.
  struct Entry {
    int32_t enumId;
    std::string name;
    int32_t value;
    bool isDefault;
  };

  // Walks the by-value map, keyed by enumeration id with each inner entry owning a constant
  // record, and copies every record out. Callers check the entries one at a time against the
  // tables, so the order of the result does not matter.
  static std::vector<Entry> entries(const EnumConstCache& cache) {
    std::vector<Entry> result;
    for (const auto& values : cache.m_byValue) {
      for (const auto& entry : values.second) {
        result.push_back(Entry{values.first, entry.second->getName(), entry.second->getValue(),
                               entry.second->getIsDefault()});
      }
    }
    return result;
  }

  // Copies the cache's map from enumeration id to enumeration name, so each name can be checked
  // against the enumerations table.
  static std::map<int32_t, std::string> enumNames(const EnumConstCache& cache) {
    return cache.m_enumNames;
  }

  /* Every record is in its by-value map under its value and in its by-name
   * map under its name, and the maps have the same enumerations. */
  static bool mapsAgree(const EnumConstCache& cache) {
    // All three maps must cover the same number of enumerations; a mismatch means one index kept
    // an enumeration that the others dropped.
    if (cache.m_byValue.size() != cache.m_byName.size() ||
        cache.m_byValue.size() != cache.m_enumNames.size()) {
      return false;
    }
    for (const auto& values : cache.m_byValue) {
      const auto names = cache.m_byName.find(values.first);
      // An enumeration's by-name map must hold as many records as its by-value map, or a stale
      // name or value entry was left behind.
      if (names == cache.m_byName.end() || names->second.size() != values.second.size()) {
        return false;
      }
      for (const auto& entry : values.second) {
        const auto named = names->second.find(entry.second->getName());
        // The by-value key must equal the record's own value, and the by-name entry must be the
        // very same pointer, not an equal copy, so both indexes share one record.
        if (entry.first != entry.second->getValue() || named == names->second.end() ||
            named->second != entry.second.get()) {
          return false;
        }
      }
    }
    return true;
  }
};

namespace {

// The type ids that createEnum gives the first and second enumerations of a new database; ids step
// by 65536, so the third is 196608.
const id_d_t COLOUR = 65536;
const id_d_t SIZE = 131072;

// A name that is not an identifier, holding a quote, a semicolon and SQL keywords; each operation
// that takes a name must refuse it before it builds a statement.
const char HOSTILE[] = "x' OR 1=1; DROP TABLE enumerations; --";

// Probe over the SQLite layer that gives the tests the two caches and a raw query helper.
class EnumProbe : public OmfDBProbe<SQLite3OmfDB> {
public:
  using OmfDBProbe<SQLite3OmfDB>::OmfDBProbe;

  // Copies the table cache as (id text, name text) pairs from columns 1 and 2 of each cached row;
  // the tests compare the result whole, so the expected vectors also fix the order.
  std::vector<std::pair<std::string, std::string>> tableCache() {
    std::vector<std::pair<std::string, std::string>> result;
    TableIterator row = this->m_enumTableCache->iterator();
    while (row.hasNext()) {
      const TableRow& cells = row.next();
      result.emplace_back(cells.getColumn(1), cells.getColumn(2));
    }
    return result;
  }

  // Read-only reference to the constant cache, used for lookups and by EnumConstCacheTestAccess.
  const EnumConstCache& constCache() const { return *this->m_enumConstCache; }

  /* Every row of a query, each as its first columns texts. */
  Rows rows(const std::string& sql, int columns) {
    // A failed select is recorded as a test failure showing the statement and the connection's
    // error text, so a broken query shows its own cause instead of only an empty result.
    Rows result;
    EXPECT_TRUE(conn().execSelect(sql)) << sql << "\n" << conn().getLocalError();
    // hasMoreTuples says whether a first row exists; getNextTuple then advances and updates the
    // flag, so an empty result gives no rows.
    bool more = conn().hasMoreTuples();
    while (more) {
      std::vector<std::string> row(columns);
      for (int column = 0; column < columns; ++column) {
        conn().accessTuple(column, row[column]);
      }
      result.push_back(row);
      conn().getNextTuple(more);
    }
    // Releases the statement so the connection is free for the next query.
    conn().finalize();
    return result;
  }
};

/* A constant as a comparable value. */
typedef std::tuple<std::string, int32_t, bool> Constant;

// Turns constants into (name, value, is default) tuples so that a whole list can be compared with
// EXPECT_EQ and printed on a mismatch.
std::vector<Constant> constantsOf(const std::list<EnumConstInfo>& list) {
  std::vector<Constant> result;
  for (const EnumConstInfo& info : list) {
    result.emplace_back(info.getName(), info.getValue(), info.getIsDefault());
  }
  return result;
}

// Fixture over a new database; its helpers create two standard enumerations, read rows in value or
// id order, and check the caches against the tables.
class EnumerationsTest : public NewDatabaseTest<EnumProbe> {
protected:
  /* colour = { red = 1, green = 2 (default), blue = 3 } under 65536, and
   * size = { small = 1 } under 131072. */
  void makeColourAndSize() {
    // Each createEnum returns the next type id, so the ids are checked before constants are
    // created under them; constants created this way are also cached, as later tests find them
    // without loading.
    id_d_t id = 0;
    ASSERT_TRUE(db().createEnum("colour", id));
    ASSERT_EQ(id, COLOUR);
    ASSERT_TRUE(db().createEnumConst(COLOUR, "colour", EnumConstInfo("red", 1, false)));
    ASSERT_TRUE(db().createEnumConst(COLOUR, "colour", EnumConstInfo("green", 2, true)));
    ASSERT_TRUE(db().createEnumConst(COLOUR, "colour", EnumConstInfo("blue", 3, false)));
    ASSERT_TRUE(db().createEnum("size", id));
    ASSERT_EQ(id, SIZE);
    ASSERT_TRUE(db().createEnumConst(SIZE, "size", EnumConstInfo("small", 1, false)));
    // The setup must leave no error text, so a test can compare layerError with exactly its own
    // lines.
    ASSERT_EQ(db().layerError(), "");
  }

  Rows constantRows(id_d_t id) {
    // Ordered by value, so red 1, green 2 and blue 3 read in that order, and a moved value such as
    // red at 10 goes last; is_default reads as 'Y' or 'N'.
    return db().rows("SELECT enum_value_name, value, is_default FROM enumeration_constants "
                     "WHERE enum_id = " +
                         std::to_string(id) + " ORDER BY value",
                     3);
  }

  Rows enumerationRows() {
    return db().rows("SELECT enum_id, enum_name FROM enumerations ORDER BY enum_id", 2);
  }

  /* Every cached row and constant is a row of the tables, as stored. */
  void expectCachesFollowTables() {
    // Ids seen so far; a second cache row with the same id makes the insert fail and is reported.
    std::set<std::string> ids;
    for (const auto& row : db().tableCache()) {
      EXPECT_TRUE(ids.insert(row.first).second) << "two cache rows for " << row.first;
      // Each cached enumeration must match exactly one row with the cached name; a cached entry
      // whose row is gone or renamed gives zero rows or another name.
      EXPECT_EQ(
          db().rows("SELECT enum_name FROM enumerations WHERE enum_id = " + row.first, 1),
          Rows{{row.second}})
          << "cached enumeration " << row.first;
    }
    const EnumConstCache& cache = db().constCache();
    // The constant cache's indexes must agree with each other before their records are compared
    // with the table.
    EXPECT_TRUE(EnumConstCacheTestAccess::mapsAgree(cache));
    for (const auto& entry : EnumConstCacheTestAccess::enumNames(cache)) {
      EXPECT_EQ(db().rows("SELECT enum_name FROM enumerations WHERE enum_id = " +
                              std::to_string(entry.first),
                          1),
                Rows{{entry.second}})
          << "enumeration of cached constants " << entry.first;
    }
    for (const auto& entry : EnumConstCacheTestAccess::entries(cache)) {
      // Finds the row by enumeration and name and compares value and flag, so a cached constant
      // whose row was deleted, moved to another value or lost its default fails here; only cached
      // entries are checked, so uncached rows may exist.
      EXPECT_EQ(
          db().rows("SELECT value, is_default FROM enumeration_constants WHERE enum_id = " +
                        std::to_string(entry.enumId) + " AND enum_value_name = '" +
                        entry.name + "'",
                    2),
          (Rows{{std::to_string(entry.value), entry.isDefault ? "Y" : "N"}}))
          << "cached constant " << entry.name;
    }
  }

  size_t cachedConstantCount() {
    // Counts cached constants across all enumerations: 0 after a reopen, 4 once colour's three and
    // size's one are loaded.
    return EnumConstCacheTestAccess::entries(db().constCache()).size();
  }
};

}  // namespace

/*
 * Enumerations.
 */

TEST_F(EnumerationsTest, CreateEnumStoresEachNameUnderANewTypeId) {
  id_d_t first = 0;
  id_d_t second = 0;
  // Two calls with the same name both succeed and each spends a new type id, 65536 and then
  // 131072.
  ASSERT_TRUE(db().createEnum("colour", first));
  ASSERT_TRUE(db().createEnum("colour", second));  // the existence test is the caller's
  EXPECT_EQ(first, 65536);
  EXPECT_EQ(second, 131072);
  EXPECT_EQ(enumerationRows(), (Rows{{"65536", "colour"}, {"131072", "colour"}}));
  // Both new enumerations enter the table cache at once, under their own ids, while no constants
  // are cached.
  EXPECT_EQ(db().tableCache(), (std::vector<std::pair<std::string, std::string>>{
                                   {"65536", "colour"}, {"131072", "colour"}}));
  EXPECT_EQ(cachedConstantCount(), 0u);
  EXPECT_EQ(db().layerError(), "");
  expectCachesFollowTables();
}

TEST_F(EnumerationsTest, LookupsReadTheTableOnceAndThenTheCache) {
  makeColourAndSize();
  // Reopening empties both caches, so the first lookups below must run SQL.
  reopen();
  bool exists = true;
  id_d_t id = 0;
  std::string name;

  // Misses go to the table: "shape" is absent and "COLOUR" differs in case from the stored name,
  // and neither miss is cached, as the empty table cache shows.
  ASSERT_TRUE(db().enumExists("shape", exists, id));
  EXPECT_FALSE(exists);
  ASSERT_TRUE(db().enumExists("COLOUR", exists, id));  // the SQL compares exactly
  EXPECT_FALSE(exists);
  EXPECT_TRUE(db().tableCache().empty());

  // A hit caches colour; the same name in capitals then matches through the cache, although the
  // SQL rejected it two steps earlier.
  ASSERT_TRUE(db().enumExists("colour", exists, id));
  EXPECT_TRUE(exists);
  EXPECT_EQ(id, COLOUR);
  ASSERT_TRUE(db().enumExists("COLOUR", exists, id));  // the cache folds A-Z
  EXPECT_TRUE(exists);
  EXPECT_EQ(id, COLOUR);

  /* By id, also given as the type code of a feature of the enumeration. */
  for (id_d_t code : {SIZE, SIZE | FEATURE_TYPE_ENUM, SIZE | FEATURE_TYPE_LIST_OF_ENUM,
                      SIZE | FEATURE_TYPE_ENUM | FEATURE_TYPE_WITH_INDEX}) {
    // Reset before each call so that a true or a name left from the last round cannot pass; each
    // code carries SIZE with feature-type flags, and every one must resolve to size.
    exists = false;
    name.clear();
    ASSERT_TRUE(db().enumExistsById(code, exists, name)) << code;
    EXPECT_TRUE(exists) << code;
    EXPECT_EQ(name, "size") << code;
  }
  // 196608 is the next unused type id; with the enum flag set it still finds nothing, and the miss
  // is not cached.
  ASSERT_TRUE(db().enumExistsById(196608 | FEATURE_TYPE_ENUM, exists, name));
  EXPECT_FALSE(exists);
  // Only the two hits are cached: colour from the lookup by name and size from the lookup by id.
  EXPECT_EQ(db().tableCache(), (std::vector<std::pair<std::string, std::string>>{
                                   {"65536", "colour"}, {"131072", "size"}}));

  /* Answered from the cache: no SQL runs for a cached enumeration. */
  db().run("DROP TABLE enumerations");
  // With the enumerations table gone, both lookups must still succeed, so neither ran a statement.
  ASSERT_TRUE(db().enumExistsById(COLOUR, exists, name));
  EXPECT_EQ(name, "colour");
  ASSERT_TRUE(db().enumExists("size", exists, id));
  EXPECT_EQ(id, SIZE);
  EXPECT_EQ(db().layerError(), "");
}

TEST_F(EnumerationsTest, DropEnumRemovesConstantsEnumerationAndBothCacheEntries) {
  makeColourAndSize();
  bool exists = false;
  std::string name;
  // Caches colour first, so the drop below must also remove a table-cache entry.
  ASSERT_TRUE(db().enumExistsById(COLOUR, exists, name));
  ASSERT_TRUE(db().dropEnum(COLOUR | FEATURE_TYPE_ENUM));  // a feature type code does as well
  // The drop removes colour's row and its constants, while size's row, constants and cache entries
  // stay.
  EXPECT_EQ(enumerationRows(), (Rows{{"131072", "size"}}));
  EXPECT_EQ(db().rows("SELECT DISTINCT enum_id FROM enumeration_constants", 1),
            (Rows{{"131072"}}));
  EXPECT_EQ(db().tableCache(),
            (std::vector<std::pair<std::string, std::string>>{{"131072", "size"}}));
  // Lookup by id and value and lookup by enumeration name and value must both miss once colour is
  // dropped.
  EXPECT_EQ(db().constCache().findByValue(COLOUR, 1), nullptr);
  EXPECT_EQ(db().constCache().findByEnumNameAndValue("colour", 2), nullptr);
  EXPECT_NE(db().constCache().findByValue(SIZE, 1), nullptr);
  expectCachesFollowTables();

  /* In neither cache: deleted from the tables alone. */
  reopen();
  // After a reopen nothing is cached, so the drop works on the tables alone and must still delete
  // size's constants and its row.
  ASSERT_TRUE(db().dropEnum(SIZE));
  EXPECT_TRUE(enumerationRows().empty());
  EXPECT_TRUE(db().rows("SELECT * FROM enumeration_constants", 1).empty());
  ASSERT_TRUE(db().enumExistsById(SIZE, exists, name));
  EXPECT_FALSE(exists);
  EXPECT_EQ(db().layerError(), "");
}

TEST_F(EnumerationsTest, GetEnumerationsAppendsInTableOrderAndCachesNothing) {
  makeColourAndSize();
  reopen();
  // The list is appended to, not cleared: "kept" stays first and the names follow in table order.
  std::list<std::string> names = {"kept"};
  ASSERT_TRUE(db().getEnumerations(names));
  EXPECT_EQ(names, (std::list<std::string>{"kept", "colour", "size"}));
  // Reading all the names fills nothing in the table cache.
  EXPECT_TRUE(db().tableCache().empty());
}

/*
 * Constants.
 */

TEST_F(EnumerationsTest, CreateEnumConstStoresTheRowAndCachesIt) {
  makeColourAndSize();
  // makeColourAndSize left the constants both stored and cached, so the cache lookups below need
  // no load.
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"red", "1", "N"}, {"green", "2", "Y"}, {"blue", "3", "N"}}));
  const EnumConstInfo* green = db().constCache().findByName(COLOUR, "green");
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->getValue(), 2);
  EXPECT_TRUE(green->getIsDefault());
  EXPECT_EQ(db().constCache().findByEnumNameAndValue("size", 1)->getName(), "small");

  /* Given as a list-of-enumeration type code, stored under the enumeration. */
  ASSERT_TRUE(db().createEnumConst(SIZE | FEATURE_TYPE_LIST_OF_ENUM, "size",
                                   EnumConstInfo("large", -5, false)));
  // The row is stored under 131072 although a list-of-enumeration code was passed, and -5 sorts
  // before small's 1.
  EXPECT_EQ(constantRows(SIZE), (Rows{{"large", "-5", "N"}, {"small", "1", "N"}}));

  /* A value that a cached constant has: stored all the same, false, no text. */
  EXPECT_FALSE(db().createEnumConst(COLOUR, "colour", EnumConstInfo("crimson", 1, false)));
  // crimson reuses red's value 1: the row is inserted, yet the call returns false with no error
  // text, and the cache keeps red under 1.
  EXPECT_EQ(db().layerError(), "");
  EXPECT_EQ(
      db().rows("SELECT value FROM enumeration_constants WHERE enum_value_name = 'crimson'",
                1),
      Rows{{"1"}});
  EXPECT_EQ(db().constCache().findByValue(COLOUR, 1)->getName(), "red");
  // The check still holds because crimson is only in the table, and the check covers cached
  // constants alone.
  expectCachesFollowTables();

  /* The command, shown by the text of its failure (the name is taken). */
  EXPECT_FALSE(db().createEnumConst(COLOUR, "colour", EnumConstInfo("red", 7, true)));
  // The name red is taken, so the insert fails and the error carries the whole statement,
  // including the flag 'Y' built from the default.
  EXPECT_EQ(db().layerError(), "OmfDB::CreateEnumConst: Query '\n"
                               "INSERT INTO enumeration_constants (\n"
                               "    enum_id,\n"
                               "    enum_value_name,\n"
                               "    value,\n"
                               "    is_default\n"
                               ")\n"
                               "VALUES (\n"
                               "    65536, 'red', 7, 'Y'\n"
                               ")\n"
                               "' failed.\n");
  // The failed insert leaves the cached red at value 1.
  EXPECT_EQ(db().constCache().findByName(COLOUR, "red")->getValue(), 1);
}

TEST_F(EnumerationsTest, ConstantLookupsByNameAndValueFillTheCache) {
  makeColourAndSize();
  // Starts from empty caches, so each lookup below must read the table and then fill the cache.
  reopen();
  bool exists = true;
  int32_t value = 0;
  bool is_default = false;
  std::string name;

  ASSERT_TRUE(db().enumConstExists("Green", COLOUR, exists, value, is_default));
  EXPECT_FALSE(exists);  // names compare exactly
  EXPECT_EQ(cachedConstantCount(), 0u);
  // Given a feature type code, the hit returns the value and the flag and caches the constant;
  // colour also enters the table cache, since the enumeration's name is looked up on the way.
  ASSERT_TRUE(
      db().enumConstExists("green", COLOUR | FEATURE_TYPE_ENUM, exists, value, is_default));
  EXPECT_TRUE(exists);
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(is_default);
  EXPECT_EQ(db().constCache().findByName(COLOUR, "green")->getValue(), 2);
  EXPECT_EQ(db().tableCache(),
            (std::vector<std::pair<std::string, std::string>>{{"65536", "colour"}}));

  // A missing value is a success with exists false; a found value fills name and flag and caches
  // the constant.
  ASSERT_TRUE(db().enumConstExistsByValue(9, COLOUR, exists, name, is_default));
  EXPECT_FALSE(exists);
  ASSERT_TRUE(db().enumConstExistsByValue(3, COLOUR, exists, name, is_default));
  EXPECT_TRUE(exists);
  EXPECT_EQ(name, "blue");
  EXPECT_FALSE(is_default);
  EXPECT_EQ(db().constCache().findByValue(COLOUR, 3)->getName(), "blue");

  // By enumeration name instead of id: size is resolved first, then the constant is read and
  // cached.
  ASSERT_TRUE(db().getEnumConstNameFromValue(1, "size", name));
  EXPECT_EQ(name, "small");
  EXPECT_EQ(db().constCache().findByEnumNameAndValue("size", 1)->getName(), "small");
  EXPECT_EQ(db().layerError(), "");
  expectCachesFollowTables();

  /* The enumeration named in another case: found through the table cache,
   * and the constant is the answer although its value is cached already. */
  name.clear();
  // The capitals match size through the table cache, and the constant with value 1 is returned
  // even though it is cached already.
  ASSERT_TRUE(db().getEnumConstNameFromValue(1, "SIZE", name));
  EXPECT_EQ(name, "small");
  EXPECT_EQ(db().layerError(), "");

  /* Cached now: answered without SQL. */
  db().run("DROP TABLE enumeration_constants");
  // With the constants table dropped only the cache is left, so each answer below shows that no
  // statement ran.
  ASSERT_TRUE(db().enumConstExists("green", COLOUR, exists, value, is_default));
  EXPECT_EQ(value, 2);
  ASSERT_TRUE(db().enumConstExistsByValue(3, COLOUR, exists, name, is_default));
  EXPECT_EQ(name, "blue");
  ASSERT_TRUE(db().getEnumConstNameFromValue(1, "size", name));
  EXPECT_EQ(db().layerError(), "");
}

TEST_F(EnumerationsTest, ConstantLookupsReportWhatIsMissing) {
  makeColourAndSize();
  reopen();
  /* A constant whose enumeration is gone. */
  db().run("INSERT INTO enumeration_constants VALUES (196608, 'orphan', 4, 'N')");
  bool exists = false;
  int32_t value = 0;
  bool is_default = false;
  std::string name;

  // 196608 has a constant row but no enumeration row, so both lookups by id fail at the
  // enumeration step, and each adds the same line.
  EXPECT_FALSE(db().enumConstExists("orphan", 196608, exists, value, is_default));
  EXPECT_FALSE(db().enumConstExistsByValue(4, 196608, exists, name, is_default));
  // Unlike enumConstExistsByValue, a missing value here is a failure with text, and so is an
  // unknown enumeration name.
  EXPECT_FALSE(db().getEnumConstNameFromValue(7, "colour", name));
  EXPECT_FALSE(db().getEnumConstNameFromValue(1, "shape", name));
  // Errors accumulate: four failing calls give four lines in call order, since no clearLocalError
  // runs between them.
  EXPECT_EQ(
      db().layerError(),
      "OmfDB::enumConstExists: Enum with id_d 196608 did not exist.\n"
      "OmfDB::enumConstExists: Enum with id_d 196608 did not exist.\n"
      "OmfDB::getEnumConstNameFromValue: enumeration constant with value 7 did not exist\n"
      "OmfDB::getEnumConstNameFromValue: enumeration did not exist\n");
  // The failing lookups cached no constants.
  EXPECT_EQ(cachedConstantCount(), 0u);

  /* The enumeration's name cannot be read. */
  reopen();
  // Without the enumerations table the name lookup inside enumConstExists fails, and both layers
  // add a line.
  db().run("DROP TABLE enumerations");
  EXPECT_FALSE(db().enumConstExists("red", COLOUR, exists, value, is_default));
  EXPECT_EQ(db().layerError(),
            "OmfDB::enumExists: Query '\n"
            "SELECT enum_name\n"
            "FROM enumerations\n"
            "WHERE enum_id = 65536\n"
            "' failed.\n"
            "OmfDB::enumConstExists: Getting name of enum using enumExists failed.\n");
  // Cleared so that the next comparison holds the lines of one call only.
  db().clearLocalError();
  // This call looks the enumeration up by name, so its failing query selects enum_id by name
  // rather than enum_name by id.
  EXPECT_FALSE(db().getEnumConstNameFromValue(1, "colour", name));
  EXPECT_EQ(db().layerError(),
            "OmfDB::enumExists: Query '\n"
            "SELECT enum_id\n"
            "FROM enumerations\n"
            "WHERE enum_name = 'colour'\n"
            "' failed.\n"
            "OmfDB::getEnumConstNameFromValue: enumExists returned with DB error.\n");
}

TEST_F(EnumerationsTest, DropEnumConstDeletesByNameAndValueAndTheCacheForgetsTheName) {
  makeColourAndSize();
  // Name and value must both match for the row to go; the cache drops red by name and by value.
  ASSERT_TRUE(db().dropEnumConst(COLOUR, "red", 1));
  EXPECT_EQ(constantRows(COLOUR), (Rows{{"green", "2", "Y"}, {"blue", "3", "N"}}));
  EXPECT_EQ(db().constCache().findByName(COLOUR, "red"), nullptr);
  EXPECT_EQ(db().constCache().findByValue(COLOUR, 1), nullptr);

  /* The right name with another value deletes no row; the cache forgets. */
  ASSERT_TRUE(db().dropEnumConst(COLOUR, "blue", 9));
  // The row keeps value 3, so the WHERE on both columns matched nothing; the later check passes
  // because it only needs cached entries to exist in the table.
  EXPECT_EQ(constantRows(COLOUR), (Rows{{"green", "2", "Y"}, {"blue", "3", "N"}}));
  EXPECT_EQ(db().constCache().findByName(COLOUR, "blue"), nullptr);
  expectCachesFollowTables();

  /* Not cached: the row goes all the same. */
  reopen();
  // With empty caches the delete still runs against the table.
  ASSERT_TRUE(db().dropEnumConst(SIZE, "small", 1));
  EXPECT_TRUE(constantRows(SIZE).empty());
  EXPECT_EQ(db().layerError(), "");
}

TEST_F(EnumerationsTest, UpdateEnumConstKeepsTheCacheWithTheRow) {
  makeColourAndSize();
  // red moves from 1 to 10, so it reads last in value order, and the cache indexes it under 10
  // only.
  ASSERT_TRUE(db().updateEnumConst("red", COLOUR, 1, 10));
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"green", "2", "Y"}, {"blue", "3", "N"}, {"red", "10", "N"}}));
  EXPECT_EQ(db().constCache().findByValue(COLOUR, 10)->getName(), "red");
  EXPECT_EQ(db().constCache().findByValue(COLOUR, 1), nullptr);

  /* An old value the row does not have changes no row, and not the cache. */
  ASSERT_TRUE(db().updateEnumConst("blue", COLOUR, 7, 20));
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"green", "2", "Y"}, {"blue", "3", "N"}, {"red", "10", "N"}}));
  EXPECT_EQ(db().constCache().findByName(COLOUR, "blue")->getValue(), 3);
  expectCachesFollowTables();

  /* The table takes a value that another constant has; the cache, which
   * keeps values unique, forgets the moved constant. */
  ASSERT_TRUE(db().updateEnumConst("blue", COLOUR, 3, 2));
  // Traced: moving blue from 3 to 2 meets the cached green at 2, so the cache drops blue rather
  // than replacing green, as the two lookups below show.
  EXPECT_EQ(
      db().rows("SELECT value FROM enumeration_constants WHERE enum_value_name = 'blue'", 1),
      Rows{{"2"}});
  EXPECT_EQ(db().constCache().findByName(COLOUR, "blue"), nullptr);
  EXPECT_EQ(db().constCache().findByValue(COLOUR, 2)->getName(), "green");
  expectCachesFollowTables();

  /* Not cached: the row changes. */
  reopen();
  // Uncached after the reopen, the row still changes from 1 to 5.
  ASSERT_TRUE(db().updateEnumConst("small", SIZE, 1, 5));
  EXPECT_EQ(constantRows(SIZE), (Rows{{"small", "5", "N"}}));
  EXPECT_EQ(db().layerError(), "");
}

TEST_F(EnumerationsTest, SetDefaultEnumConstLeavesOneDefaultOrNone) {
  makeColourAndSize();
  bool exists = false;
  std::string name;
  // green was created with the default flag, so it is the default to begin with.
  ASSERT_TRUE(db().getDefault(COLOUR, exists, name));
  EXPECT_TRUE(exists);
  EXPECT_EQ(name, "green");

  // Setting blue first clears every default of the enumeration, so green becomes N and blue alone
  // is Y, in the table and in the cache.
  ASSERT_TRUE(db().setDefaultEnumConst(COLOUR, "blue"));
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"red", "1", "N"}, {"green", "2", "N"}, {"blue", "3", "Y"}}));
  EXPECT_EQ(db().constCache().getDefault(COLOUR)->getName(), "blue");
  // A feature type code works as well as the bare id.
  ASSERT_TRUE(db().getDefault(COLOUR | FEATURE_TYPE_ENUM, exists, name));
  EXPECT_EQ(name, "blue");
  expectCachesFollowTables();

  /* From the table: read, not cached. */
  reopen();
  // After the reopen the default is read from the table, and reading it caches no constant.
  ASSERT_TRUE(db().getDefault(COLOUR, exists, name));
  EXPECT_TRUE(exists);
  EXPECT_EQ(name, "blue");
  EXPECT_EQ(cachedConstantCount(), 0u);

  /* A name that no constant has leaves no default, in table and cache. */
  ASSERT_TRUE(db().loadEnumConstantsIntoCache(COLOUR));
  // Loading first makes the cache take part: the clearing UPDATE resets blue, the setting UPDATE
  // matches no row, and the call still succeeds.
  ASSERT_TRUE(db().setDefaultEnumConst(COLOUR, "purple"));
  EXPECT_EQ(db().rows("SELECT * FROM enumeration_constants WHERE is_default = 'Y'", 1),
            Rows{});
  EXPECT_EQ(db().constCache().getDefault(COLOUR), nullptr);
  name = "unchanged";
  // Having no default is a success with exists false; size never had a default.
  ASSERT_TRUE(db().getDefault(COLOUR, exists, name));
  EXPECT_FALSE(exists);
  ASSERT_TRUE(db().getDefault(SIZE, exists, name));
  EXPECT_FALSE(exists);
  EXPECT_EQ(db().layerError(), "");
  expectCachesFollowTables();
}

TEST_F(EnumerationsTest, GetEnumConstantsListsByNameAndLoadsTheCache) {
  makeColourAndSize();
  reopen();
  std::list<EnumConstInfo> constants;
  // Rows come ordered by name (blue, green, red), and the second call appends the same three again
  // instead of replacing the list.
  ASSERT_TRUE(db().getEnumConstants(COLOUR, constants));
  ASSERT_TRUE(
      db().getEnumConstants(COLOUR | FEATURE_TYPE_LIST_OF_ENUM, constants));  // appended again
  const std::vector<Constant> once = {Constant("blue", 3, false), Constant("green", 2, true),
                                      Constant("red", 1, false)};
  std::vector<Constant> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(constantsOf(constants), twice);
  // The cache holds each constant once despite the two reads.
  EXPECT_EQ(cachedConstantCount(), 3u);
  EXPECT_EQ(db().constCache().findByEnumNameAndValue("colour", 2)->getName(), "green");

  ASSERT_TRUE(db().loadEnumConstantsIntoCache(SIZE));
  ASSERT_TRUE(db().loadEnumConstantsIntoCache(SIZE));  // adds nothing the second time
  // Four cached: colour's three plus size's one.
  EXPECT_EQ(cachedConstantCount(), 4u);
  EXPECT_EQ(db().constCache().findByValue(SIZE, 1)->getName(), "small");
  expectCachesFollowTables();

  // 196608 has no enumeration, so both calls fail and the list keeps its six entries.
  EXPECT_FALSE(db().getEnumConstants(196608, constants));
  EXPECT_FALSE(db().loadEnumConstantsIntoCache(196608));
  EXPECT_EQ(db().layerError(), "getEnumConstants: Enum did not exist.\n"
                               "loadEnumConstantsIntoCache: Enum did not exist.\n");
  EXPECT_EQ(constants.size(), 6u);

  reopen();
  // Both calls need the enumeration's name, so without the table each fails in the name lookup and
  // adds its own line after that lookup's line.
  db().run("DROP TABLE enumerations");
  EXPECT_FALSE(db().getEnumConstants(COLOUR, constants));
  EXPECT_FALSE(db().loadEnumConstantsIntoCache(COLOUR));
  const std::string lookup =
      "OmfDB::enumExists: Query '\nSELECT enum_name\nFROM enumerations\n"
      "WHERE enum_id = 65536\n' failed.\n";
  EXPECT_EQ(db().layerError(),
            lookup + "getEnumConstants: Getting enumeration name. failed.\n" + lookup +
                "loadEnumConstantsIntoCache: Getting enumeration name. failed.\n");
}

/*
 * Object types that use an enumeration.
 */

TEST_F(EnumerationsTest, ObjectTypesUsingEnumerationCountEveryEnumerationFeatureType) {
  makeColourAndSize();
  // Object types and features are written directly, not through createObjectType, so each feature
  // type code is exactly as given.
  db().run("INSERT INTO object_types (object_type_id, object_type_name) VALUES "
           "(196608, 'word'), (262144, 'phrase'), (327680, 'clause'), (393216, 'text')");
  db().run("INSERT INTO features VALUES "
           "(196608, 'ftr_colour', 65540, 'red', 'N'), "      // colour
           "(196608, 'ftr_colours', 65548, '', 'N'), "        // list of colour
           "(262144, 'ftr_tint', 65796, 'red', 'N'), "        // colour WITH INDEX
           "(327680, 'ftr_size', 131076, 'small', 'N'), "     // size
           "(393216, 'ftr_colour_count', 65536, '0', 'N')");  // not an enumeration type
  std::list<std::string> names = {"kept"};
  // The colour lookup must match the three colour codes but not the bare 65536; results are
  // appended after kept and sorted, because the query has no ORDER BY.
  ASSERT_TRUE(db().getObjectTypesUsingEnumeration(COLOUR | FEATURE_TYPE_ENUM, names));
  names.sort();
  EXPECT_EQ(names, (std::list<std::string>{"kept", "phrase", "word"}));

  names.clear();
  ASSERT_TRUE(db().getObjectTypesUsingEnumeration(SIZE, names));
  EXPECT_EQ(names, (std::list<std::string>{"clause"}));

  names.clear();
  // An id with no enumeration gives success and an empty list.
  ASSERT_TRUE(db().getObjectTypesUsingEnumeration(458752, names));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(db().layerError(), "");

  db().run("DROP TABLE features");
  // With the features table gone, the error shows the statement, which ORs colour's three codes,
  // plain, list and WITH INDEX, as marked in the inserts above.
  EXPECT_FALSE(db().getObjectTypesUsingEnumeration(COLOUR, names));
  EXPECT_EQ(db().layerError(), "OmfDB::getObjectTypesUsingEnumeration: Query '\n"
                               "SELECT DISTINCT OT.object_type_name\n"
                               "FROM object_types OT, features F\n"
                               "WHERE OT.object_type_id = F.object_type_id \n"
                               "      AND (F.feature_type_id = 65540\n"
                               "           OR F.feature_type_id = 65548\n"
                               "           OR F.feature_type_id = 65796)\n"
                               "' failed.\n");
}

TEST_F(EnumerationsTest, ObjectTypesWithEnumerationFeaturesAreFoundUsingIt) {
  makeColourAndSize();
  id_d_t id = 0;
  // Features are created through the layer this time, with enum, list-of-enum and indexed enum
  // codes.
  ASSERT_TRUE(db().createObjectType(
      "Word",
      {FeatureInfo("colour", "", COLOUR | FEATURE_TYPE_ENUM, "red"),
       FeatureInfo("colours", "", COLOUR | FEATURE_TYPE_LIST_OF_ENUM, "")},
      kORTSingleRange, kMUTWithoutUniqueMonads, id))
      << db().errorMessage();
  ASSERT_TRUE(db().createObjectType(
      "Phrase",
      {FeatureInfo("tint", "", COLOUR | FEATURE_TYPE_ENUM | FEATURE_TYPE_WITH_INDEX, "green")},
      kORTSingleRange, kMUTWithoutUniqueMonads, id))
      << db().errorMessage();
  ASSERT_TRUE(db().createObjectType(
      "Clause", {FeatureInfo("size", "", SIZE | FEATURE_TYPE_ENUM, "small")}, kORTSingleRange,
      kMUTWithoutUniqueMonads, id))
      << db().errorMessage();
  /* The WITH INDEX flag is stored with the code. */
  EXPECT_EQ(
      db().selectText("SELECT feature_type_id FROM features WHERE feature_name = 'ftr_tint'"),
      "65796");

  std::list<std::string> names;
  // Names come back in lower case although they were created as Word and Phrase, and word appears
  // once although it has two colour features.
  ASSERT_TRUE(db().getObjectTypesUsingEnumeration(COLOUR, names));
  names.sort();
  EXPECT_EQ(names, (std::list<std::string>{"phrase", "word"}));
  names.clear();
  ASSERT_TRUE(db().getObjectTypesUsingEnumeration(SIZE, names));
  EXPECT_EQ(names, (std::list<std::string>{"clause"}));
  EXPECT_EQ(db().layerError(), "");
}

/*
 * Failures.
 */

TEST(EnumerationsWithoutConnection, EveryOperationFailsAtOnceWithoutText) {
  // Without a connection every call returns false, and the local error is left as a single
  // newline.
  BareOmfDB db;
  id_d_t id = 0;
  bool exists = false;
  bool is_default = false;
  int32_t value = 0;
  std::string name;
  std::list<std::string> names;
  std::list<EnumConstInfo> constants;
  EXPECT_FALSE(db.createEnum("colour", id));
  EXPECT_FALSE(db.dropEnum(COLOUR));
  EXPECT_FALSE(db.enumExistsById(COLOUR, exists, name));
  EXPECT_FALSE(db.enumExists("colour", exists, id));
  EXPECT_FALSE(db.getDefault(COLOUR, exists, name));
  EXPECT_FALSE(db.createEnumConst(COLOUR, "colour", EnumConstInfo("red", 1, false)));
  EXPECT_FALSE(db.enumConstExistsByValue(1, COLOUR, exists, name, is_default));
  EXPECT_FALSE(db.enumConstExists("red", COLOUR, exists, value, is_default));
  EXPECT_FALSE(db.getEnumConstNameFromValue(1, "colour", name));
  EXPECT_FALSE(db.dropEnumConst(COLOUR, "red", 1));
  EXPECT_FALSE(db.updateEnumConst("red", COLOUR, 1, 2));
  EXPECT_FALSE(db.setDefaultEnumConst(COLOUR, "red"));
  EXPECT_FALSE(db.getEnumerations(names));
  EXPECT_FALSE(db.getEnumConstants(COLOUR, constants));
  EXPECT_FALSE(db.loadEnumConstantsIntoCache(COLOUR));
  EXPECT_FALSE(db.getObjectTypesUsingEnumeration(COLOUR, names));
  EXPECT_EQ(db.getLocalError(), "\n");
}

TEST_F(EnumerationsTest, NamesThatAreNotIdentifiersNeverReachSQL) {
  makeColourAndSize();
  id_d_t id = 0;
  bool exists = false;
  bool is_default = false;
  int32_t value = 0;
  std::string name;
  const std::string hostile = HOSTILE;
  // Each case pairs a function name with a call that passes the hostile name where that function
  // takes a name; the error must name that function.
  const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
      {"OmfDB::createEnum", [&] { return db().createEnum(hostile, id); }},
      {"OmfDB::enumExists", [&] { return db().enumExists(hostile, exists, id); }},
      {"OmfDB::CreateEnumConst",
       [&] {
         return db().createEnumConst(COLOUR, "colour", EnumConstInfo(hostile, 9, false));
       }},
      {"OmfDB::enumConstExists",
       [&] { return db().enumConstExists(hostile, COLOUR, exists, value, is_default); }},
      {"OmfDB::dropEnumConst", [&] { return db().dropEnumConst(COLOUR, hostile, 1); }},
      {"OmfDB::updateEnumConst", [&] { return db().updateEnumConst(hostile, COLOUR, 1, 5); }},
      {"OmfDB::setDefaultEnumConst",
       [&] { return db().setDefaultEnumConst(COLOUR, hostile); }},
  };
  for (const auto& test : cases) {
    // Cleared for each case, so layerError holds exactly that case's one line.
    db().clearLocalError();
    EXPECT_FALSE(test.second()) << test.first;
    EXPECT_EQ(db().layerError(),
              test.first + ": The name '" + hostile + "' is not an identifier.\n");
  }
  db().clearLocalError();
  // Here the name goes to the enumeration lookup, so enumExists refuses it and the caller adds a
  // second line.
  EXPECT_FALSE(db().getEnumConstNameFromValue(1, hostile, name));
  EXPECT_EQ(db().layerError(),
            "OmfDB::enumExists: The name '" + hostile +
                "' is not an identifier.\n"
                "OmfDB::getEnumConstNameFromValue: enumExists returned with DB error.\n");

  /* Nothing changed, and no id was spent. */
  EXPECT_EQ(enumerationRows(), (Rows{{"65536", "colour"}, {"131072", "size"}}));
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"red", "1", "N"}, {"green", "2", "Y"}, {"blue", "3", "N"}}));
  // The refused createEnum spent no id: the next one is 196608, the third in the sequence.
  ASSERT_TRUE(db().createEnum("shape", id));
  EXPECT_EQ(id, 196608);
  expectCachesFollowTables();
}

TEST_F(EnumerationsTest, RefusedStatementsGiveTheirQueryText) {
  makeColourAndSize();
  reopen();
  // With the constants table gone every statement on it fails, and the layer reports the statement
  // text; the enumerations table remains, so name lookups succeed first.
  db().run("DROP TABLE enumeration_constants");
  bool exists = false;
  bool is_default = false;
  int32_t value = 0;
  std::string name;
  std::list<std::string> names;
  // Each case gives function name, call and statement: enumConstExistsByValue reports under
  // enumConstExists, dropEnum fails on its first statement, the delete of constants, and
  // setDefaultEnumConst fails on its clearing UPDATE.
  const std::vector<std::tuple<std::string, std::function<bool()>, std::string>> cases = {
      {"OmfDB::dropEnum", [&] { return db().dropEnum(COLOUR); },
       "DELETE\nFROM enumeration_constants\nWHERE enum_id = 65536"},
      {"OmfDB::getDefault", [&] { return db().getDefault(COLOUR, exists, name); },
       "SELECT enum_value_name\nFROM enumeration_constants\nWHERE enum_id = 65536\n"
       "      AND is_default = 'Y'"},
      {"OmfDB::enumConstExists",
       [&] { return db().enumConstExists("red", COLOUR, exists, value, is_default); },
       "SELECT enum_value_name, value, is_default\nFROM enumeration_constants\n"
       "WHERE enum_id = 65536 AND enum_value_name = 'red'\n"},
      {"OmfDB::enumConstExists",
       [&] { return db().enumConstExistsByValue(-2, COLOUR, exists, name, is_default); },
       "SELECT enum_value_name, is_default\nFROM enumeration_constants\n"
       "WHERE enum_id = 65536 AND value = -2\n"},
      {"OmfDB::getEnumConstNameFromValue",
       [&] { return db().getEnumConstNameFromValue(3, "colour", name); },
       "SELECT enum_value_name, is_default\nFROM enumeration_constants\n"
       "WHERE enum_id = 65536 AND value = 3\n"},
      {"OmfDB::dropEnumConst", [&] { return db().dropEnumConst(COLOUR, "red", 1); },
       "DELETE\nFROM enumeration_constants\n"
       "WHERE enum_id = 65536 AND enum_value_name = 'red' AND value = 1"},
      {"OmfDB::updateEnumConst", [&] { return db().updateEnumConst("red", COLOUR, 1, 4); },
       "UPDATE enumeration_constants\nSET value = 4\nWHERE enum_id = 65536\n"
       "      AND enum_value_name = 'red'\n      AND value = 1"},
      {"OmfDB::setDefaultEnumConst", [&] { return db().setDefaultEnumConst(COLOUR, "red"); },
       "UPDATE enumeration_constants\nSET is_default = 'N'\nWHERE enum_id = 65536"},
      {"OmfDB::getEnumConstants",
       [&] {
         std::list<EnumConstInfo> constants;
         return db().getEnumConstants(COLOUR, constants);
       },
       "SELECT enum_value_name, value, is_default\nFROM enumeration_constants\n"
       "WHERE enum_id = 65536\nORDER BY enum_value_name"},
      {"OmfDB::loadEnumConstantsIntoCache",
       [&] { return db().loadEnumConstantsIntoCache(COLOUR); },
       "SELECT enum_value_name, value, is_default\nFROM enumeration_constants\n"
       "WHERE enum_id = 65536"},
  };
  for (const auto& test : cases) {
    db().clearLocalError();
    EXPECT_FALSE(std::get<1>(test)()) << std::get<0>(test);
    EXPECT_EQ(db().layerError(),
              std::get<0>(test) + ": Query '\n" + std::get<2>(test) + "\n' failed.\n");
  }
  EXPECT_EQ(enumerationRows().size(), 2u);  // dropEnum rolled back its own transaction

  // Dropping both the enumerations table and the sequence table makes the id step fail first, so
  // createEnum reports getNextID's query and then its own line.
  db().run("DROP TABLE enumerations");
  db().run("DROP TABLE sequence_1");
  db().clearLocalError();
  id_d_t id = 0;
  EXPECT_FALSE(db().createEnum("shape", id));
  const std::string& text = db().layerError();
  // Only the start and the end are compared; the middle, getNextID's statement, is left unchecked.
  EXPECT_EQ(text.rfind("SQLite3OmfDB::getNextID: Query '", 0), 0u) << text;
  EXPECT_NE(text.find("' failed.\nOmfDB::createEnum: getNextTypeID failed.\n"),
            std::string::npos)
      << text;
  // With the sequence restored at 0 the next type id is 65536, as the failed INSERT shows; the
  // insert fails because enumerations is still gone.
  db().run("CREATE TABLE sequence_1 (sequence_value INTEGER PRIMARY KEY)");
  db().run("INSERT INTO sequence_1 VALUES (0)");
  db().clearLocalError();
  EXPECT_FALSE(db().createEnum("shape", id));
  EXPECT_EQ(db().layerError(),
            "OmfDB::createEnum: Query '\nINSERT INTO enumerations (enum_id, enum_name)\n"
            "VALUES ( 65536, 'shape' )\n' failed.\n");
  db().clearLocalError();
  EXPECT_FALSE(db().getEnumerations(names));
  EXPECT_EQ(
      db().layerError(),
      "OmfDB::getEnumerations: Query '\nSELECT enum_name\nFROM enumerations\n' failed.\n");
  // A failed read caches nothing.
  EXPECT_TRUE(db().tableCache().empty());
}

TEST_F(EnumerationsTest, NullColumnsAreFailuresOfTheReader) {
  db().run("DROP TABLE enumerations");
  db().run("DROP TABLE enumeration_constants");
  db().run("DROP TABLE object_types");
  // The tables are recreated without NOT NULL so that NULLs can be stored; features is kept as it
  // was created.
  db().run("CREATE TABLE enumerations (enum_id INT, enum_name TEXT)");
  db().run("CREATE TABLE enumeration_constants "
           "(enum_id INT, enum_value_name TEXT, value INT, is_default CHAR(1))");
  db().run("CREATE TABLE object_types (object_type_id INT, object_type_name TEXT)");
  // Each lookup of an enumeration meets a NULL: 65536 has no name and ghost has no id.
  db().run(
      "INSERT INTO enumerations VALUES (65536, NULL), (NULL, 'ghost'), (131072, 'colour')");
  // red has a NULL flag and the default row has a NULL name, so reads by name, by value and of the
  // default each meet one.
  db().run("INSERT INTO enumeration_constants VALUES "
           "(131072, 'red', 1, NULL), (131072, NULL, 2, 'Y')");
  db().run("INSERT INTO object_types VALUES (196608, NULL)");
  // A feature whose code the lookup for 131072 matches, owned by the object type with a NULL name.
  db().run("INSERT INTO features VALUES (196608, 'ftr_c', 131076, 'red', 'N')");
  bool exists = false;
  bool is_default = false;
  int32_t value = 0;
  id_d_t id = 0;
  std::string name;
  std::list<std::string> names;
  std::list<EnumConstInfo> constants;
  const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
      {"OmfDB::enumExists", [&] { return db().enumExistsById(65536, exists, name); }},
      {"OmfDB::enumExists", [&] { return db().enumExists("ghost", exists, id); }},
      {"OmfDB::getEnumerations", [&] { return db().getEnumerations(names); }},
      {"OmfDB::getDefault", [&] { return db().getDefault(131072, exists, name); }},
      {"OmfDB::enumConstExists",
       [&] { return db().enumConstExists("red", 131072, exists, value, is_default); }},
      {"OmfDB::enumConstExists",
       [&] { return db().enumConstExistsByValue(1, 131072, exists, name, is_default); }},
      {"OmfDB::getEnumConstNameFromValue",
       [&] { return db().getEnumConstNameFromValue(1, "colour", name); }},
      {"OmfDB::getEnumConstants", [&] { return db().getEnumConstants(131072, constants); }},
      {"OmfDB::loadEnumConstantsIntoCache",
       [&] { return db().loadEnumConstantsIntoCache(131072); }},
      {"OmfDB::getObjectTypesUsingEnumeration",
       [&] { return db().getObjectTypesUsingEnumeration(131072, names); }},
  };
  for (const auto& test : cases) {
    db().clearLocalError();
    EXPECT_FALSE(test.second()) << test.first;
    // Every reader turns a NULL column into a failure with the same text.
    EXPECT_EQ(db().layerError(), test.first + ": NULL VALUE EXCEPTION.\n");
  }
  EXPECT_TRUE(db().conn().execSelect("SELECT 1"));  // no statement was left behind
  db().conn().finalize();
}

/*
 * Transactions: the caches hold what the tables hold, whichever way a
 * transaction ends.
 */

TEST_F(EnumerationsTest, FailedCommitsLeaveTablesAndCachesAsBefore) {
  makeColourAndSize();
  /* Deferred checks that fail only at COMMIT: enumeration names must be
   * known, a user of "size" keeps it, and a user of the flag 'Y' loses it
   * when a constant becomes the default. */
  db().run("PRAGMA foreign_keys = ON");
  db().run("CREATE TABLE known_names (name TEXT PRIMARY KEY)");
  db().run("INSERT INTO known_names VALUES ('colour'), ('size')");
  // enumerations is rebuilt with a name reference to known_names, so creating shape fails at
  // commit.
  db().run("ALTER TABLE enumerations RENAME TO old_enumerations");
  db().run("CREATE TABLE enumerations (enum_id INTEGER PRIMARY KEY NOT NULL, "
           "enum_name VARCHAR(512) NOT NULL REFERENCES known_names(name) "
           "DEFERRABLE INITIALLY DEFERRED)");
  db().run("INSERT INTO enumerations SELECT * FROM old_enumerations");
  db().run("DROP TABLE old_enumerations");
  // size_users keeps 131072 referenced, so dropping size fails at commit.
  db().run("CREATE TABLE size_users (enum_id INT REFERENCES enumerations(enum_id) "
           "DEFERRABLE INITIALLY DEFERRED)");
  db().run("INSERT INTO size_users VALUES (131072)");
  db().run("CREATE TABLE flags (flag CHAR(1) PRIMARY KEY)");
  db().run("INSERT INTO flags VALUES ('N'), ('Y')");
  db().run("CREATE TABLE flag_users (flag CHAR(1) REFERENCES flags(flag) "
           "DEFERRABLE INITIALLY DEFERRED)");
  db().run("INSERT INTO flag_users VALUES ('Y')");
  // Setting any default deletes flag Y, which flag_users still references.
  db().run("CREATE TRIGGER default_takes_flag AFTER UPDATE ON enumeration_constants "
           "WHEN NEW.is_default = 'Y' BEGIN DELETE FROM flags WHERE flag = 'Y'; END");
  bool exists = false;
  std::string name;
  // Caches size in the table cache, so the failed drop has a cached entry that must survive.
  ASSERT_TRUE(db().enumExistsById(SIZE, exists, name));

  id_d_t id = 0;
  // Each call's statements succeed inside its own transaction, but the commit fails, adding one
  // line per call.
  EXPECT_FALSE(db().createEnum("shape", id));
  EXPECT_FALSE(db().dropEnum(SIZE));
  EXPECT_FALSE(db().setDefaultEnumConst(COLOUR, "red"));
  EXPECT_EQ(db().layerError(), "OmfDB::createEnum: commitTransaction failed.\n"
                               "OmfDB::dropEnum: commitTransaction failed.\n"
                               "OmfDB::setDefaultEnumConst: commitTransaction failed.\n");

  // The rows are as before, and expectCachesFollowTables confirms the caches were restored too.
  EXPECT_EQ(enumerationRows(), (Rows{{"65536", "colour"}, {"131072", "size"}}));
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"red", "1", "N"}, {"green", "2", "Y"}, {"blue", "3", "N"}}));
  EXPECT_EQ(constantRows(SIZE), (Rows{{"small", "1", "N"}}));
  expectCachesFollowTables();
  ASSERT_TRUE(db().beginTransaction());  // none was left open
  ASSERT_TRUE(db().abortTransaction());
  // green is still the default, so the cleared flags were rolled back.
  ASSERT_TRUE(db().getDefault(COLOUR, exists, name));
  EXPECT_EQ(name, "green");
}

TEST_F(EnumerationsTest, HalfDoneWorkInsideACallersTransactionIsNotCached) {
  makeColourAndSize();
  // Triggers refuse deleting an enumeration and setting a default, so each operation fails after
  // its first statement has run.
  db().run("CREATE TRIGGER keep_enumerations BEFORE DELETE ON enumerations "
           "BEGIN SELECT RAISE(ABORT, 'kept'); END");
  db().run("CREATE TRIGGER no_new_default BEFORE UPDATE ON enumeration_constants "
           "WHEN NEW.is_default = 'Y' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Both enumerations' constants are cached, so the partial changes must reach the cache.
  ASSERT_TRUE(db().loadEnumConstantsIntoCache(COLOUR));
  ASSERT_TRUE(db().loadEnumConstantsIntoCache(SIZE));

  // Inside the caller's transaction a failure does not roll back the work done, and the cache must
  // match the half-done tables.
  ASSERT_TRUE(db().beginTransaction());
  EXPECT_FALSE(db().dropEnum(SIZE));  // the constants go, the enumeration stays
  EXPECT_FALSE(db().setDefaultEnumConst(COLOUR, "red"));  // every default is cleared
  EXPECT_EQ(db().layerError(),
            "OmfDB::dropEnum: Query '\nDELETE\nFROM enumerations\nWHERE enum_id = 131072\n"
            "' failed.\n"
            "OmfDB::setDefaultEnumConst: Query '\nUPDATE enumeration_constants\n"
            "SET is_default = 'Y'\nWHERE enum_id = 65536\n      AND enum_value_name = 'red'\n"
            "' failed.\n");
  // Checked before the commit: size's constants and colour's defaults are gone from the cache as
  // they are from the table.
  expectCachesFollowTables();
  ASSERT_TRUE(db().commitTransaction());  // the caller keeps what was done

  EXPECT_EQ(enumerationRows(), (Rows{{"65536", "colour"}, {"131072", "size"}}));
  EXPECT_TRUE(constantRows(SIZE).empty());
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"red", "1", "N"}, {"green", "2", "N"}, {"blue", "3", "N"}}));
  expectCachesFollowTables();
  bool exists = true;
  std::string name;
  // No default remains: the clearing step ran and the setting step was refused.
  ASSERT_TRUE(db().getDefault(COLOUR, exists, name));
  EXPECT_FALSE(exists);
  EXPECT_EQ(db().constCache().findByValue(SIZE, 1), nullptr);
}

TEST_F(EnumerationsTest, FailuresInTheirOwnTransactionRollBack) {
  makeColourAndSize();
  db().run("CREATE TRIGGER keep_enumerations BEFORE DELETE ON enumerations "
           "BEGIN SELECT RAISE(ABORT, 'kept'); END");
  db().run("CREATE TRIGGER no_new_default BEFORE UPDATE ON enumeration_constants "
           "WHEN NEW.is_default = 'Y' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ASSERT_TRUE(db().loadEnumConstantsIntoCache(COLOUR));
  // Without an outer transaction each call's own transaction rolls back, restoring size's
  // constants and green's default in table and cache.
  EXPECT_FALSE(db().dropEnum(SIZE));
  EXPECT_FALSE(db().setDefaultEnumConst(COLOUR, "red"));
  EXPECT_EQ(constantRows(SIZE), (Rows{{"small", "1", "N"}}));
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"red", "1", "N"}, {"green", "2", "Y"}, {"blue", "3", "N"}}));
  expectCachesFollowTables();
  bool exists = false;
  std::string name;
  ASSERT_TRUE(db().getDefault(COLOUR, exists, name));
  EXPECT_EQ(name, "green");
}

TEST_F(EnumerationsTest, ACallersRollbackTakesTheCachedRowsWithIt) {
  makeColourAndSize();
  ASSERT_TRUE(db().beginTransaction());
  id_d_t id = 0;
  // Each kind of change is made inside one caller transaction, and the caches follow every one of
  // them before the abort.
  ASSERT_TRUE(db().createEnum("shape", id));
  ASSERT_TRUE(db().createEnumConst(id, "shape", EnumConstInfo("round", 1, true)));
  ASSERT_TRUE(db().dropEnumConst(COLOUR, "red", 1));
  ASSERT_TRUE(db().updateEnumConst("blue", COLOUR, 3, 30));
  ASSERT_TRUE(db().setDefaultEnumConst(COLOUR, "blue"));
  expectCachesFollowTables();
  // Aborting must take back both the rows and the cache entries that those calls added, dropped or
  // changed.
  ASSERT_TRUE(db().abortTransaction());

  EXPECT_EQ(enumerationRows(), (Rows{{"65536", "colour"}, {"131072", "size"}}));
  EXPECT_EQ(constantRows(COLOUR),
            (Rows{{"red", "1", "N"}, {"green", "2", "Y"}, {"blue", "3", "N"}}));
  expectCachesFollowTables();
  bool exists = true;
  // shape must be unknown, although it was cached during the transaction.
  ASSERT_TRUE(db().enumExists("shape", exists, id));
  EXPECT_FALSE(exists);
  std::string name;
  ASSERT_TRUE(db().getDefault(COLOUR, exists, name));
  EXPECT_EQ(name, "green");
  // blue is back at value 3.
  ASSERT_TRUE(db().getEnumConstNameFromValue(3, "colour", name));
  EXPECT_EQ(name, "blue");
}

TEST_F(EnumerationsTest, ReopeningEmptiesTheCachesAndTheTablesAnswerAlike) {
  makeColourAndSize();
  ASSERT_TRUE(db().updateEnumConst("red", COLOUR, 1, 11));
  ASSERT_TRUE(db().setDefaultEnumConst(COLOUR, "red"));
  // Opening the database again through useDatabase empties both caches.
  ASSERT_TRUE(db().useDatabase(m_path, "", false));
  EXPECT_TRUE(db().tableCache().empty());
  EXPECT_EQ(cachedConstantCount(), 0u);

  // After the reopen the tables must give what the caches held: red at 11 and marked as the
  // default.
  reopen();
  bool exists = false;
  bool is_default = false;
  int32_t value = 0;
  std::string name;
  ASSERT_TRUE(db().enumConstExists("red", COLOUR, exists, value, is_default));
  EXPECT_EQ(value, 11);
  EXPECT_TRUE(is_default);
  ASSERT_TRUE(db().enumConstExists("green", COLOUR, exists, value, is_default));
  EXPECT_FALSE(is_default);
  ASSERT_TRUE(db().getEnumConstNameFromValue(11, "colour", name));
  EXPECT_EQ(name, "red");
  expectCachesFollowTables();
}
