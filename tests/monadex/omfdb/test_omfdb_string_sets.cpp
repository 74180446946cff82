/*
 * Tests how the SQLite backend keeps string sets: one table per object type and feature, holding
 * an id_d and a string_value, with an index on the string. The fixture gets each test a new
 * database through a Probe that also exposes the string-set cache, and helpers look up strings and
 * dump table rows as text. Tests cover how tables and indices are named, created and dropped,
 * which names are refused, how strings are found or added, and how the cache keeps up with
 * rollback, reopening and changes. Overlong names, SQL quoting and vacuuming are tested as well.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/string_set_cache.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"
#include "support_temp_folder.h"

namespace {

// Object type id that every cache call in these tests is keyed by, next to the type name "word".
const id_d_t WORD = 65536;

/* The backend over a new database, with the layer's own error text and the
 * string-set cache in reach. */
class Probe : public OmfDBProbe<SQLite3OmfDB> {
public:
  using OmfDBProbe<SQLite3OmfDB>::OmfDBProbe;
  // Lets tests count or inspect cache entries directly, for example to check that a failed insert
  // or a rollback leaves entryCount() at zero.
  StringSetCache& cache() { return *m_stringSetCache; }
};

/* The layer's own string-set insert, with SQLite's quoting. */
class BaseProbe : public OmfDBProbe<BaseOmfDB> {
public:
  using OmfDBProbe<BaseOmfDB>::OmfDBProbe;
  // Wraps text in apostrophes without doubling any, which is enough for the plain literals such as
  // 'a' that the base-layer test passes.
  std::string escapeStringForSQL(const std::string& text) override { return "'" + text + "'"; }
};

class StringSetTest : public NewDatabaseTest<Probe> {
protected:
  /* word_ftr_surface_set, made as the layer makes it. */
  void makeSurfaceSet() {
    // An ASSERT inside a void helper ends the calling test when creation fails. The mixed-case
    // "Word" and "Surface" still give word_ftr_surface_set.
    ASSERT_TRUE(db().createStringSetTable("Word", "Surface")) << db().errorMessage();
  }

  // The "unset" start value shows whether the call wrote an id at all. A string that is missing
  // and not created comes back as "0".
  std::string idOf(const std::string& text, bool create) {
    std::string id_d = "unset";
    EXPECT_TRUE(db().getID_DFromStringSet("word", WORD, "ftr_surface",
                                          db().escapeStringForSQL(text), text, create, id_d))
        << db().errorMessage();
    return id_d;
  }

  // Renders the table as id:value pairs joined by '|' in id order, so rows (1,walk) and (2,Walk)
  // give "1:walk|2:Walk". ifnull turns the NULL that group_concat gives for an empty table into
  // "".
  std::string rowsOf(const std::string& table) {
    return db().selectText(
        "SELECT ifnull(group_concat(id_d || ':' || string_value, '|'), '') FROM "
        "(SELECT * FROM " +
        table + " ORDER BY id_d)");
  }
};

}  // namespace

/*
 * The table and its index.
 */

TEST_F(StringSetTest, TheTableAndItsIndexAreNamedByTypeAndColumn) {
  makeSurfaceSet();
  // The table name is the lowercased type, "_ftr_", the lowercased feature and "_set".
  EXPECT_EQ(db().createTextOf("word_ftr_surface_set"), "CREATE TABLE word_ftr_surface_set (\n"
                                                       "  id_d INTEGER PRIMARY KEY NOT NULL,\n"
                                                       "  string_value TEXT NOT NULL\n"
                                                       ")");
  EXPECT_EQ(db().selectText("SELECT tbl_name || ':' || sql FROM sqlite_master "
                            "WHERE name = 'word_ftr_surface_set_i'"),
            "word_ftr_surface_set:CREATE INDEX word_ftr_surface_set_i\n"
            "ON word_ftr_surface_set\n"
            "(string_value)\n");

  // The uppercase "WORD" here and "SURFACE" below reach the same table, so case in the names given
  // is ignored.
  EXPECT_TRUE(db().dropIndicesOnStringSetTable("WORD", "surface"));
  EXPECT_EQ(db().createTextOf("word_ftr_surface_set_i"), "");
  EXPECT_TRUE(db().dropStringSetTable("Word", "SURFACE"));
  EXPECT_EQ(db().selectText("SELECT count(*) FROM sqlite_master WHERE name LIKE 'word%'"),
            "0");
  EXPECT_EQ(db().layerError(), "");
}

TEST_F(StringSetTest, AFailedIndexLeavesTheTableAndFails) {
  db().run("CREATE TABLE other (a INT)");
  // Takes the index name the layer will choose, on another table, so the table is made but its
  // index fails.
  db().run("CREATE INDEX word_ftr_surface_set_i ON other (a)");
  EXPECT_FALSE(db().createStringSetTable("word", "surface"));
  const std::string index_sql = "CREATE INDEX word_ftr_surface_set_i\n"
                                "ON word_ftr_surface_set\n"
                                "(string_value)\n";
  // Each layer appends its own line after the inner failure, so the text runs from the innermost
  // call outward.
  EXPECT_EQ(
      db().layerError(),
      queryFailed("OmfDB::createIndex", index_sql) +
          "OmfDB::createIndicesOnStringSetTable: creating index on word_ftr_surface_set "
          "failed.\n"
          "OmfDB::createStringSetTable: creating indices on word_ftr_surface_set failed.\n");
  EXPECT_NE(db().createTextOf("word_ftr_surface_set"), "");
}

TEST_F(StringSetTest, TableFailuresAreReported) {
  makeSurfaceSet();
  // The table already exists, so the second create fails with the CREATE TABLE text.
  EXPECT_FALSE(db().createStringSetTable("word", "surface"));
  const std::string create = "CREATE TABLE word_ftr_surface_set (\n"
                             "  id_d INTEGER PRIMARY KEY NOT NULL,\n"
                             "  string_value TEXT NOT NULL\n"
                             ")";
  EXPECT_EQ(db().layerError(), queryFailed("OmfDB::createStringSetTable", create));
  // Clearing first makes the next check see only the drop's error.
  db().clearLocalError();
  EXPECT_FALSE(db().dropStringSetTable("word", "lemma"));
  EXPECT_EQ(db().layerError(),
            queryFailed("OmfDB::dropStringSetTable", "DROP TABLE word_ftr_lemma_set"));
}

/* Names reach SQL only as identifiers. */
TEST_F(StringSetTest, NamesThatAreNoIdentifiersAreRefused) {
  // Each method must refuse this name before any SQL runs; otherwise the features table checked at
  // the end could be dropped.
  const std::string hostile = "x_set; DROP TABLE features; --";
  struct Case {
    const char* method;
    // Captureless lambdas convert to this plain function pointer, so one array holds all seven
    // calls.
    bool (*call)(Probe&, const std::string&);
  };
  const Case cases[] = {
      {"OmfDB::createStringSetTable",
       [](Probe& d, const std::string& n) { return d.createStringSetTable("word", n); }},
      {"OmfDB::dropStringSetTable",
       [](Probe& d, const std::string& n) { return d.dropStringSetTable(n, "surface"); }},
      {"OmfDB::createIndicesOnStringSetTable",
       [](Probe& d, const std::string& n) { return d.createIndicesOnStringSetTable(n, "s"); }},
      {"OmfDB::dropIndicesOnStringSetTable",
       [](Probe& d, const std::string& n) { return d.dropIndicesOnStringSetTable("w", n); }},
      {"OmfDB::loadStringSetIntoCache",
       [](Probe& d, const std::string& n) { return d.loadStringSetIntoCache("w", WORD, n); }},
      {"OmfDB::getID_DFromStringSet",
       [](Probe& d, const std::string& n) {
         std::string id_d;
         return d.getID_DFromStringSet(n, WORD, "ftr_surface", "'a'", "a", true, id_d);
       }},
      {"SQLite3OmfDB::addStringToStringSetTable",
       [](Probe& d, const std::string& n) {
         id_d_t id_d = 0;
         return d.addStringToStringSetTable("word", n, "'a'", id_d);
       }},
  };
  // The error is cleared per case, so layerError must hold exactly the one refusal line naming
  // that method.
  for (const Case& c : cases) {
    db().clearLocalError();
    EXPECT_FALSE(c.call(db(), hostile)) << c.method;
    EXPECT_EQ(db().layerError(),
              std::string(c.method) + ": The name '" + hostile + "' is not an identifier.\n");
  }
  EXPECT_NE(db().createTextOf("features"), "");
}

/*
 * Finding and adding strings.
 */

TEST_F(StringSetTest, AMissingStringIsAddedOnlyWhenAskedAndThenCached) {
  makeSurfaceSet();
  // With create false a missing string gives "0" and touches neither the cache nor the table.
  EXPECT_EQ(idOf("walk", false), "0");
  EXPECT_EQ(db().cache().entryCount(), 0u);
  EXPECT_EQ(rowsOf("word_ftr_surface_set"), "");

  // Ids are handed out from 1. Lookup is case-sensitive, so "Walk" is a new string, and "it's"
  // reaches SQL through escapeStringForSQL.
  EXPECT_EQ(idOf("walk", true), "1");
  EXPECT_EQ(idOf("Walk", true), "2");
  EXPECT_EQ(idOf("it's", true), "3");
  EXPECT_EQ(rowsOf("word_ftr_surface_set"), "1:walk|2:Walk|3:it's");

  /* Found again in the cache: the table is no longer asked. */
  db().run("DROP TABLE word_ftr_surface_set");
  // The table is gone, so these lookups can only succeed from the cache.
  EXPECT_EQ(idOf("walk", false), "1");
  EXPECT_EQ(idOf("it's", true), "3");
  std::string text;
  // The cache answers in both directions: id to string and string to id.
  EXPECT_TRUE(db().findID_DInStringSetCache(WORD, "ftr_surface", 3, text));
  EXPECT_EQ(text, "it's");
  id_d_t id_d = 0;
  EXPECT_TRUE(db().findStringInStringSetCache(WORD, "ftr_surface", "Walk", id_d));
  EXPECT_EQ(id_d, 2);
}

TEST_F(StringSetTest, StringsInTheTableAreFoundExactly) {
  makeSurfaceSet();
  // Explicit ids 7 and 9; the SQL literal doubles the apostrophe in o'clock.
  db().run("INSERT INTO word_ftr_surface_set VALUES (7, 'go'), (9, 'o''clock')");
  EXPECT_EQ(idOf("go", false), "7");
  EXPECT_EQ(idOf("o'clock", false), "9");
  EXPECT_EQ(idOf("Go", false), "0");
  // The trailing space makes "go " a new string; SQLite gives it one past the largest id, 9, so
  // 10.
  EXPECT_EQ(idOf("go ", true), "10");
  std::string text;
  // A string found in the table was put in the cache under its table id.
  EXPECT_TRUE(db().findID_DInStringSetCache(WORD, "ftr_surface", 9, text));
  EXPECT_EQ(text, "o'clock");
}

TEST_F(StringSetTest, LookupFailuresAreReported) {
  // No table exists yet, so the SELECT itself fails.
  std::string id_d = "unset";
  EXPECT_FALSE(
      db().getID_DFromStringSet("word", WORD, "ftr_surface", "'a'", "a", false, id_d));
  EXPECT_EQ(db().layerError(),
            queryFailed("OmfDB::getID_DFromStringSet",
                        "SELECT id_d FROM word_ftr_surface_set WHERE string_value = 'a'"));

  /* A set whose insert is refused. */
  db().clearLocalError();
  // The CHECK constraint makes SQLite reject the insert of 'bad'.
  db().run("CREATE TABLE word_ftr_surface_set (id_d INTEGER PRIMARY KEY, string_value TEXT "
           "CHECK (string_value <> 'bad'))");
  EXPECT_FALSE(
      db().getID_DFromStringSet("word", WORD, "ftr_surface", "'bad'", "bad", true, id_d));
  EXPECT_EQ(db().layerError(),
            queryFailed("SQLite3OmfDB::addStringToStringSetTable",
                        "INSERT INTO word_ftr_surface_set VALUES(NULL,'bad')") +
                "OmfDB::getID_DFromStringSet: Adding string to StringSet table "
                "word_ftr_surface_set failed.\n");
  // A failed insert leaves nothing in the cache.
  EXPECT_EQ(db().cache().entryCount(), 0u);

  db().clearLocalError();
  // A NULL string_value makes the whole load fail, and the entry stays marked not loaded.
  db().run("INSERT INTO word_ftr_surface_set VALUES (4, NULL)");
  EXPECT_FALSE(db().loadStringSetIntoCache("word", WORD, "surface"));
  EXPECT_EQ(db().layerError(), "OmfDB::loadStringSetIntoCache: NULL VALUE EXCEPTION.\n");
  EXPECT_FALSE(db().cache().getEntry(WORD, "ftr_surface")->getIsLoaded());
}

TEST_F(StringSetTest, TheBackendNumbersNewStringsFromOne) {
  makeSurfaceSet();
  // The backend inserts NULL as id_d and reports the id SQLite assigned: 1, 2, 3 in turn.
  for (id_d_t expected = 1; expected <= 3; ++expected) {
    id_d_t id_d = 0;
    EXPECT_TRUE(db().addStringToStringSetTable("word", "ftr_surface",
                                               "'s" + std::to_string(expected) + "'", id_d));
    EXPECT_EQ(id_d, expected);
  }
  EXPECT_EQ(rowsOf("word_ftr_surface_set"), "1:s1|2:s2|3:s3");
  id_d_t id_d = 0;
  // No lemma table exists, so the insert fails with its exact statement.
  EXPECT_FALSE(db().addStringToStringSetTable("word", "ftr_lemma", "'x'", id_d));
  EXPECT_EQ(db().layerError(), queryFailed("SQLite3OmfDB::addStringToStringSetTable",
                                           "INSERT INTO word_ftr_lemma_set VALUES(NULL,'x')"));
}

/* The layer's own insert numbers strings from the sequence of other ids. */
TEST(BaseStringSetTest, TheLayersInsertTakesTheNextOtherId) {
  TempFolder folder;
  // Uses the base layer's insert, which must first get a new id_d before inserting.
  BaseProbe db(folder.file("base.db"));
  db.run("CREATE TABLE word_ftr_surface_set (id_d INTEGER PRIMARY KEY, string_value TEXT)");
  id_d_t id_d = 0;
  // Getting the id fails, so false is returned and no row is written.
  EXPECT_FALSE(db.addStringToStringSetTable("word", "ftr_surface", "'a'", id_d));
  EXPECT_EQ(db.layerError(),
            "OmfDB::addStringToStringSetTable: getting id_d for string in set. failed.\n");
  EXPECT_EQ(db.selectText("SELECT count(*) FROM word_ftr_surface_set"), "0");
}

/*
 * Whole sets in the cache.
 */

TEST_F(StringSetTest, ALoadedSetIsNotReadAgainUntilItChanges) {
  makeSurfaceSet();
  db().run("INSERT INTO word_ftr_surface_set VALUES (1, 'b'), (2, 'a')");
  Table strings;
  // Takes the bare feature name, in any case; rows come back in id order here, with the string in
  // column 1.
  EXPECT_TRUE(db().getStringSetStrings("Word", WORD, "Surface", strings));
  TableIterator row = strings.iterator();
  ASSERT_TRUE(row.hasNext());
  EXPECT_EQ(row.next().getColumn(1), "b");
  ASSERT_TRUE(row.hasNext());
  EXPECT_EQ(row.next().getColumn(1), "a");
  EXPECT_FALSE(row.hasNext());

  /* Loaded: no query runs, so a vanished table goes unnoticed. */
  db().run("ALTER TABLE word_ftr_surface_set RENAME TO hidden");
  // The set is already loaded, so no query runs and the missing table goes unnoticed.
  EXPECT_TRUE(db().loadStringSetIntoCache("word", WORD, "surface"));
  /* Changed: the next load reads the table again. */
  db().addStringToStringSetCache(WORD, "ftr_surface", 3, "c");
  EXPECT_FALSE(db().loadStringSetIntoCache("word", WORD, "surface"));
  EXPECT_EQ(db().layerError(),
            queryFailed("OmfDB::loadStringSetIntoCache",
                        "SELECT id_d, string_value FROM word_ftr_surface_set"));
  db().clearLocalError();
  Table none;
  // The load failure is passed on with one more line from getStringSetStrings.
  EXPECT_FALSE(db().getStringSetStrings("word", WORD, "surface", none));
  EXPECT_EQ(db().layerError(),
            queryFailed("OmfDB::loadStringSetIntoCache",
                        "SELECT id_d, string_value FROM word_ftr_surface_set") +
                "OmfDB::getStringSetStrings: loading all strings into cache. failed.\n");
}

TEST_F(StringSetTest, AnEmptySetGivesNoRowsAndIdsFormASet) {
  makeSurfaceSet();
  Table strings;
  // An empty table loads fine and yields no rows.
  EXPECT_TRUE(db().getStringSetStrings("word", WORD, "surface", strings));
  EXPECT_FALSE(strings.iterator().hasNext());

  // Ids 1, 2, 3 and 7 collapse into the monad set { 1-3, 7 }.
  for (id_d_t id_d : {1, 2, 3, 7}) {
    db().addStringToStringSetCache(WORD, "ftr_surface", id_d, "s");
  }
  SetOfMonads id_ds;
  // Unlike getStringSetStrings, this call takes the feature name with its "ftr_" prefix.
  db().getStringSetFromCache("word", WORD, "ftr_surface", id_ds);
  EXPECT_EQ(id_ds.toString(), " { 1-3, 7 } ");
}

/*
 * The cache follows the data.
 */

TEST_F(StringSetTest, ARolledBackStringIsForgotten) {
  makeSurfaceSet();
  EXPECT_EQ(idOf("kept", true), "1");
  ASSERT_TRUE(db().beginTransaction());
  EXPECT_EQ(idOf("undone", true), "2");
  // Aborting clears every cache entry, "kept" included, since the cache cannot tell which rows the
  // rollback removed.
  ASSERT_TRUE(db().abortTransaction());
  EXPECT_EQ(db().cache().entryCount(), 0u);
  EXPECT_EQ(rowsOf("word_ftr_surface_set"), "1:kept");
  EXPECT_EQ(idOf("undone", false), "0");
  // "kept" is still found, now by reading the table again.
  EXPECT_EQ(idOf("kept", false), "1");
}

TEST_F(StringSetTest, ReopeningForgetsEveryEntry) {
  makeSurfaceSet();
  EXPECT_EQ(idOf("walk", true), "1");
  // Reopening the same file empties the cache.
  ASSERT_TRUE(db().useDatabase(m_path, "", false));
  EXPECT_EQ(db().cache().entryCount(), 0u);
  db().run("UPDATE word_ftr_surface_set SET string_value = 'run'");
  // This lookup reads the table after the UPDATE, so "walk" is no longer found.
  EXPECT_EQ(idOf("walk", false), "0");
  EXPECT_EQ(idOf("run", false), "1");
}

/* A set whose table name passes the backend's limit works under its
 * shortened name. */
TEST_F(StringSetTest, AnOverlongSetNameIsShortenedEverywhere) {
  const std::string type(1000, 't');
  const std::string feature(30, 'f');
  // 1000 + 5 + 30 + 4 = 1039 characters, over the 1024 limit.
  const std::string full = type + "_ftr_" + feature + "_set";
  ASSERT_GT(full.size(), 1024u);
  // normalizeTableName cuts the name to 1024 characters; every call below must reach the table
  // under that name.
  const std::string stored = db().normalizeTableName(full, false);
  ASSERT_EQ(stored.size(), 1024u);

  ASSERT_TRUE(db().createStringSetTable(type, feature)) << db().errorMessage();
  EXPECT_EQ(
      db().selectText("SELECT count(*) FROM sqlite_master WHERE name = '" + stored + "'"),
      "1");
  // The index is built on the shortened table name.
  EXPECT_EQ(db().selectText("SELECT tbl_name FROM sqlite_master WHERE type = 'index' "
                            "AND name LIKE 'ttt%'"),
            stored);

  std::string id_d;
  // The "ftr_"-prefixed feature name must map to the same shortened table.
  EXPECT_TRUE(db().getID_DFromStringSet(type, WORD, "ftr_" + feature, "'x'", "x", true, id_d));
  EXPECT_EQ(id_d, "1");
  EXPECT_EQ(rowsOf(stored), "1:x");
  // Reopening empties the cache, so the read below has to find the shortened table on disk.
  ASSERT_TRUE(db().useDatabase(m_path, "", false));
  Table strings;
  EXPECT_TRUE(db().getStringSetStrings(type, WORD, feature, strings));
  EXPECT_EQ(strings.iterator().next().getColumn(1), "x");
  EXPECT_TRUE(db().dropStringSetTable(type, feature));
  EXPECT_EQ(db().selectText("SELECT count(*) FROM sqlite_master WHERE name LIKE 'ttt%'"), "0");
}

/*
 * Quoting and upkeep.
 */

TEST_F(StringSetTest, QuotingDoublesApostrophesOnly) {
  // Only apostrophes are doubled; backslashes, newlines and a NUL byte pass through as they are.
  const struct {
    std::string text;
    std::string literal;
  } cases[] = {
      {"", "''"},
      {"it's", "'it''s'"},
      {"''", "''''''"},
      {"a\\b\nc", "'a\\b\nc'"},
      {std::string("z\0y", 3), std::string("'z\0y'", 5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db().escapeStringForSQL(c.text), c.literal);
  }
}

TEST_F(StringSetTest, VacuumCompactsAndAnalyzes) {
  db().run("CREATE TABLE big (a TEXT)");
  // 2000 rows of 200-character zero-padded numbers fill many pages. Deleting all but 10 rows frees
  // most of them, so vacuuming must lower page_count.
  db().run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
           "INSERT INTO big SELECT printf('%0200d', i) FROM n");
  db().run("CREATE INDEX big_i ON big (a)");
  db().run("DELETE FROM big WHERE rowid > 10");
  const int before = std::stoi(db().selectText("PRAGMA page_count"));
  EXPECT_TRUE(db().vacuum(false));
  EXPECT_LT(std::stoi(db().selectText("PRAGMA page_count")), before);
  // vacuum(false) only compacts, so no statistics table appears.
  EXPECT_EQ(db().createTextOf("sqlite_stat1"), "");
  EXPECT_TRUE(db().vacuum(true));
  // vacuum(true) also analyzes, which creates sqlite_stat1.
  EXPECT_NE(db().createTextOf("sqlite_stat1"), "");

  // A probe built on a path with no database behind it cannot vacuum, so the call returns false.
  Probe closed(m_folder.file("missing.db"), "");
  EXPECT_FALSE(closed.vacuum(true));
}
