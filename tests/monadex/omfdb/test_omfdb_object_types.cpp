/*
 * Tests the OmfDB object-type layer: building a type's objects table and its object_types row,
 * looking types up by name or id through a cache, keeping the largest object length, and dropping
 * types along with their feature tables. The fixture ObjectTypeTest extends ObjectTypesTest with
 * two helpers: one writes a type directly in SQL and the other creates it through
 * createObjectType. The free helpers byName, byId and largestLength wrap single lookups and record
 * a test failure whenever the call returns false. Many tests inspect the cache through db().cached
 * and the accumulated error text through layerError. Several end by expecting a bare
 * commitTransaction on the connection to fail.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "support_object_types.h"

namespace {

// Outputs of one lookup. Each field starts at a sentinel (-1 or "untouched"), so a test can tell
// whether the lookup wrote it; AMissingTypeLeavesTheOutputsAlone depends on these presets.
struct TypeLookup {
  bool exists = false;
  id_d_t id = -1;
  eObjectRangeType rangeType = static_cast<eObjectRangeType>(-1);
  eMonadUniquenessType uniqueness = static_cast<eMonadUniquenessType>(-1);
  std::string name = "untouched";
};

// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros only work in functions
// returning void. On failure the error message is attached and the untouched struct is still
// returned.
TypeLookup byName(OmfDB& db, const std::string& name) {
  TypeLookup found;
  EXPECT_TRUE(
      db.objectTypeExists(name, found.exists, found.id, found.rangeType, found.uniqueness))
      << db.errorMessage();
  return found;
}

// Same as byName but keyed by id, so the name field is filled instead of the id field.
TypeLookup byId(OmfDB& db, id_d_t id) {
  TypeLookup found;
  EXPECT_TRUE(
      db.objectTypeExistsById(id, found.exists, found.name, found.rangeType, found.uniqueness))
      << db.errorMessage();
  return found;
}

// Returns -1 if the call never writes the length, which no test expects as a real value.
int32_t largestLength(OmfDB& db, const std::string& name, eObjectRangeType range_type) {
  int32_t length = -1;
  EXPECT_TRUE(db.getLargestObjectLength(name, range_type, length)) << db.errorMessage();
  return length;
}

// Fixture whose db() comes from ObjectTypesTest; reopen() in the tests starts a fresh connection,
// which empties the type cache.
class ObjectTypeTest : public ObjectTypesTest {
protected:
  /* A type made with plain SQL: its object_types row and an objects table
   * with the monad columns only. */
  void insertType(const std::string& name, id_d_t id, int32_t flags, int32_t length) {
    // Values go in the object_types column order (id, name, flags, largest length), as the table
    // rebuilt at 262 spells out. Callers pass lowercase names so the table matches what the layer
    // derives, e.g. "WORD" → word_objects.
    db().run("INSERT INTO object_types VALUES (" + long2string(id) + ", '" + name + "', " +
             long2string(flags) + ", " + long2string(length) + ")");
    db().run("CREATE TABLE " + name +
             "_objects (object_id_d INT, first_monad INT, last_monad INT, monads TEXT)");
  }

  // id starts at 0, so a failed creation returns 0. The defaults store flags 1, as checked at 413.
  id_d_t create(const std::string& name, const std::list<FeatureInfo>& features,
                eObjectRangeType range_type = kORTSingleRange,
                eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads) {
    id_d_t id = 0;
    EXPECT_TRUE(db().createObjectType(name, features, range_type, uniqueness, id))
        << db().errorMessage();
    return id;
  }
};

}  // namespace

/*
 * The objects table.
 */

TEST_F(ObjectTypeTest, ObjectsTablesFollowRangeTypeAndUniqueness) {
  struct Case {
    eObjectRangeType rangeType;
    eMonadUniquenessType uniqueness;
    const char* text;
  };
  // Only multiple-range types get a monads column, and single monads have no last_monad. Without
  // uniqueness object_id_d is the INTEGER PRIMARY KEY. Unique first monads move the key to
  // first_monad, and unique first and last give a composite key.
  const Case cases[] = {
      {kORTMultipleRange, kMUTWithoutUniqueMonads,
       "CREATE TABLE word_objects (\n"
       "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n"
       "    first_monad INT NOT NULL,\n"
       "    last_monad INT NOT NULL,\n"
       "    monads TEXT NOT NULL\n"
       ")"},
      {kORTSingleRange, kMUTUniqueFirstMonads,
       "CREATE TABLE word_objects (\n"
       "    object_id_d INT NOT NULL,\n"
       "    first_monad INTEGER PRIMARY KEY NOT NULL,\n"
       "    last_monad INT NOT NULL\n"
       ")"},
      {kORTMultipleRange, kMUTUniqueFirstAndLastMonads,
       "CREATE TABLE word_objects (\n"
       "    object_id_d INT NOT NULL,\n"
       "    first_monad INT NOT NULL,\n"
       "    last_monad INT NOT NULL,\n"
       "    monads TEXT NOT NULL,\n"
       "    PRIMARY KEY (first_monad, last_monad)\n"
       ")"},
      /* Unique first and last monads of single monads are unique first
       * monads. */
      {kORTSingleMonad, kMUTUniqueFirstAndLastMonads,
       "CREATE TABLE word_objects (\n"
       "    object_id_d INT NOT NULL,\n"
       "    first_monad INTEGER PRIMARY KEY NOT NULL\n"
       ")"},
      {kORTSingleMonad, kMUTWithoutUniqueMonads,
       "CREATE TABLE word_objects (\n"
       "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n"
       "    first_monad INT NOT NULL\n"
       ")"},
  };
  // Every case reuses the name, so each case drops word_objects before the next one creates it
  // again.
  for (const Case& c : cases) {
    ASSERT_TRUE(db().createObjectTypeOT_objects("Word", c.rangeType, c.uniqueness, {}))
        << db().errorMessage();
    // The given "Word" is lowercased into word_objects.
    EXPECT_EQ(db().createTextOf("word_objects"), c.text);
    // This call creates no index; the first-monad index comes from createObjectType (see 426).
    EXPECT_EQ(db().catalogue("index").find("word"), std::string::npos);
    db().run("DROP TABLE word_objects");
  }
}

TEST_F(ObjectTypeTest, FeatureColumnsFollowTheMonadColumnsInListOrder) {
  // Feature columns get lowercased names with an ftr_ prefix. A set-of-monads feature adds
  // first_monad_ftr_<name> INT right after its TEXT column, and a FROM SET string is stored as
  // INT. The default " { 1 } " does not appear in the DDL.
  ASSERT_TRUE(db().createObjectTypeOT_objects(
      "Word", kORTSingleRange, kMUTWithoutUniqueMonads,
      {FeatureInfo("Surface", "", FEATURE_TYPE_STRING, ""),
       FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 1 } "),
       FeatureInfo("lemma", "", FROM_SET_STRING, "")}))
      << db().errorMessage();
  // The space before each comma and before the closing newline is part of the text the layer
  // generates.
  EXPECT_EQ(db().createTextOf("word_objects"),
            "CREATE TABLE word_objects (\n"
            "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n"
            "    first_monad INT NOT NULL,\n"
            "    last_monad INT NOT NULL,\n"
            "    ftr_surface TEXT NOT NULL ,\n"
            "    ftr_span TEXT NOT NULL ,\n"
            "    first_monad_ftr_span INT NOT NULL,\n"
            "    ftr_lemma INT NOT NULL \n"
            ")");
}

TEST_F(ObjectTypeTest, AnExistingObjectsTableIsAQueryFailure) {
  // Occupying the table name makes the CREATE fail. The error quotes the whole query between
  // newlines, with "WORD" already lowercased.
  db().run("CREATE TABLE word_objects (a INT)");
  EXPECT_FALSE(
      db().createObjectTypeOT_objects("WORD", kORTSingleMonad, kMUTWithoutUniqueMonads, {}));
  EXPECT_EQ(db().layerError(), "OmfDB::createObjectTypeOT_objects: Query '\n"
                               "CREATE TABLE word_objects (\n"
                               "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n"
                               "    first_monad INT NOT NULL\n"
                               ")\n"
                               "' failed.\n");
}

// Out-of-range enum values throw rather than return false, both from the table builder and from
// createObjectType.
TEST_F(ObjectTypeTest, InvalidRangeTypesAndUniquenessesAreProgrammingErrors) {
  EXPECT_OMFDB_THROW(db().createObjectTypeOT_objects("word", static_cast<eObjectRangeType>(3),
                                                     kMUTWithoutUniqueMonads, {}),
                     "Unknown object range type");
  EXPECT_OMFDB_THROW(db().createObjectTypeOT_objects("word", kORTSingleRange,
                                                     static_cast<eMonadUniquenessType>(2), {}),
                     "Unknown monad uniqueness type");
  id_d_t id = 0;
  EXPECT_OMFDB_THROW(db().createObjectType("word", {}, kORTSingleRange,
                                           static_cast<eMonadUniquenessType>(2), id),
                     "Unknown monad uniqueness type");
  EXPECT_OMFDB_THROW(db().createObjectType("word", {}, static_cast<eObjectRangeType>(7),
                                           kMUTWithoutUniqueMonads, id),
                     "Unknown object range type");
  /* The type ids taken before the throws went back with their transactions. */
  EXPECT_EQ(db().selectText("SELECT sequence_value FROM sequence_1"), "0");
  // No object_types row survives the throws either.
  EXPECT_EQ(db().rows("SELECT object_type_name FROM object_types"), "");
  EXPECT_FALSE(db().conn().commitTransaction());
}

/*
 * Looking types up, on rows written with plain SQL.
 */

TEST_F(ObjectTypeTest, FlagsDecodeToRangeTypeAndUniqueness) {
  struct Case {
    const char* name;
    int32_t flags;
    eObjectRangeType rangeType;
    eMonadUniquenessType uniqueness;
  };
  // Decodings checked here: 0 is multiple range without unique monads, 16 is multiple range with
  // unique first and last, 2|8 is single monad with unique first, and 1 is single range without.
  const Case cases[] = {{"phrase", 0, kORTMultipleRange, kMUTWithoutUniqueMonads},
                        {"clause", 16, kORTMultipleRange, kMUTUniqueFirstAndLastMonads},
                        {"word", 2 | 8, kORTSingleMonad, kMUTUniqueFirstMonads},
                        {"verse", 1, kORTSingleRange, kMUTWithoutUniqueMonads}};
  // Ids step by 65536, like the ids createObjectType hands out (65536, 131072, 196608 in later
  // tests).
  id_d_t id = 65536;
  for (const Case& c : cases) {
    insertType(c.name, id, c.flags, 3);
    const TypeLookup found = byName(db(), c.name);
    EXPECT_TRUE(found.exists) << c.name;
    EXPECT_EQ(found.id, id) << c.name;
    EXPECT_EQ(found.rangeType, c.rangeType) << c.name;
    EXPECT_EQ(found.uniqueness, c.uniqueness) << c.name;
    // A cache entry reads "id flags length", so the lookup stores the raw flags and not the
    // decoded enums.
    EXPECT_EQ(db().cached(c.name), long2string(id) + " " + long2string(c.flags) + " 3");
    id += 65536;
  }
  // Flags 3 decode to no known range, and 1|24 (25) carry an unknown uniqueness; each lookup
  // throws.
  db().run("INSERT INTO object_types VALUES (393216, 'bad_range', 3, 0)");
  db().run("INSERT INTO object_types VALUES (458752, 'bad_uniqueness', 1 | 24, 0)");
  EXPECT_OMFDB_THROW(byName(db(), "bad_range"), "Unknown OT range");
  EXPECT_OMFDB_THROW(byId(db(), 458752), "Unknown monad uniqueness");
  // A throwing lookup leaves nothing in the cache.
  EXPECT_EQ(db().cached("bad_range"), "absent");
}

TEST_F(ObjectTypeTest, NamesAreFoundWhateverTheirCaseAndByIdThroughTheCache) {
  insertType("word", 65536, 1, 4);
  insertType("phrase", 131072, 0, 9);

  // Lookup lowercases the name, and the cache entry is keyed by the lowercase form.
  const TypeLookup upper = byName(db(), "WORD");
  EXPECT_TRUE(upper.exists);
  EXPECT_EQ(upper.id, 65536);
  EXPECT_EQ(db().cached("word"), "65536 1 4");

  /* From the database, then from the cache: the same answer. */
  for (int pass = 0; pass < 2; ++pass) {
    // The first pass reads the database and the second must give identical outputs.
    const TypeLookup found = byId(db(), 131072);
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.name, "phrase");
    EXPECT_EQ(found.rangeType, kORTMultipleRange);
    EXPECT_EQ(found.uniqueness, kMUTWithoutUniqueMonads);
    EXPECT_EQ(db().cached("phrase"), "131072 0 9");
  }
  // With the rows deleted, both lookups still succeed, which shows they are answered from the
  // cache.
  db().run("DELETE FROM object_types");
  EXPECT_TRUE(byName(db(), "Word").exists);
  EXPECT_EQ(byId(db(), 65536).name, "word");

  // getObjectTypes appends to the list and does not clear it, so "kept" stays first.
  std::list<std::string> names = {"kept"};
  reopen();
  db().run("INSERT INTO object_types VALUES (65536, 'word', 1, 4)");
  db().run("INSERT INTO object_types VALUES (196608, 'clause', 16, 0)");
  ASSERT_TRUE(db().getObjectTypes(names));
  EXPECT_EQ(names, (std::list<std::string>{"kept", "word", "clause"}));
  EXPECT_EQ(db().cachedTypes(), 0u);
}

TEST_F(ObjectTypeTest, AMissingTypeLeavesTheOutputsAlone) {
  TypeLookup found;
  // exists is preset to true to show that a missing type writes false into it, while id, range and
  // uniqueness keep their -1 sentinels.
  found.exists = true;
  ASSERT_TRUE(db().objectTypeExists("nothing", found.exists, found.id, found.rangeType,
                                    found.uniqueness));
  EXPECT_FALSE(found.exists);
  EXPECT_EQ(found.id, -1);
  EXPECT_EQ(found.rangeType, -1);
  EXPECT_EQ(found.uniqueness, -1);
  const TypeLookup missing = byId(db(), 65536);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.name, "untouched");

  eObjectRangeType range_type = kORTSingleMonad;
  // A missing type makes getOTObjectRangeType return false, with no error text, no cache entry and
  // range_type unchanged.
  EXPECT_FALSE(db().getOTObjectRangeType("nothing", range_type));
  EXPECT_EQ(range_type, kORTSingleMonad);
  EXPECT_EQ(db().layerError(), "");
  EXPECT_EQ(db().cachedTypes(), 0u);

  insertType("verse", 65536, 1, 0);
  // The lookup succeeds for "Verse" even though the row was written as "verse".
  EXPECT_TRUE(db().getOTObjectRangeType("Verse", range_type));
  EXPECT_EQ(range_type, kORTSingleRange);
}

TEST_F(ObjectTypeTest, UnreadableRowsAreFailuresOfTheLookups) {
  // The rebuilt table allows NULLs, so one row has NULL flags and another a NULL name.
  db().run("DROP TABLE object_types");
  db().run("CREATE TABLE object_types (object_type_id INT, object_type_name TEXT, "
           "object_type_flags INT, largest_object_length INT)");
  db().run("INSERT INTO object_types VALUES (65536, 'word', NULL, 0)");
  db().run("INSERT INTO object_types VALUES (131072, NULL, 0, 0)");
  TypeLookup found;
  EXPECT_FALSE(db().objectTypeExists("word", found.exists, found.id, found.rangeType,
                                     found.uniqueness));
  eObjectRangeType range_type = kORTSingleMonad;
  EXPECT_FALSE(db().getOTObjectRangeType("word", range_type));
  std::list<std::string> names;
  EXPECT_FALSE(db().getObjectTypes(names));
  // objectTypeExists fails twice: once directly and once inside getOTObjectRangeType, which adds
  // its own line. getObjectTypes fails at the NULL name after it has already appended "word"
  // (278).
  EXPECT_EQ(db().layerError(),
            "OmfDB::objectTypeExists: NULL VALUE EXCEPTION.\n"
            "OmfDB::objectTypeExists: NULL VALUE EXCEPTION.\n"
            "OmfDB::getOTObjectRangeType: checking whether word existed failed.\n"
            "OmfDB::getObjectTypes: NULL VALUE EXCEPTION.\n");
  EXPECT_EQ(names, (std::list<std::string>{"word"}));
  // After the failed read the connection has no tuples left to fetch.
  EXPECT_FALSE(db().conn().hasMoreTuples());

  db().clearLocalError();
  db().run("DROP TABLE object_types");
  // The by-id lookup reports under the objectTypeExists prefix and quotes its query filtered on
  // the id.
  EXPECT_FALSE(db().objectTypeExistsById(65536, found.exists, found.name, found.rangeType,
                                         found.uniqueness));
  EXPECT_EQ(db().layerError(),
            "OmfDB::objectTypeExists: Query '\n"
            "SELECT object_type_name, object_type_flags, largest_object_length\n"
            "FROM object_types\n"
            "WHERE object_type_id = 65536\n"
            "' failed.\n");
}

/*
 * Objects and the largest object length.
 */

TEST_F(ObjectTypeTest, LargestLengthsAreComputedFromTheObjects) {
  // By the decoding at 183, flags 0 make phrase multiple range and flags 2 make word single monad.
  insertType("phrase", 65536, 0, 0);
  insertType("word", 131072, 2, 0);
  int32_t length = -1;
  bool has_objects = true;
  ASSERT_TRUE(db().objectTypeHasObjects("Phrase", has_objects));
  EXPECT_FALSE(has_objects);
  // A type with no objects has length 0.
  ASSERT_TRUE(db().getLargestObjectLengthFromOT_objects("phrase", kORTMultipleRange, length));
  EXPECT_EQ(length, 0);

  /* Monads { 3-4, 9 }: the extent counts the gap. */
  db().run("INSERT INTO phrase_objects VALUES (1, 3, 9, ' { 3-4, 9 } ')");
  db().run("INSERT INTO phrase_objects VALUES (2, 20, 21, ' { 20-21 } ')");
  db().run("INSERT INTO word_objects VALUES (3, 5, 5, '')");
  ASSERT_TRUE(db().objectTypeHasObjects("PHRASE", has_objects));
  EXPECT_TRUE(has_objects);
  // Length is last minus first plus one per object, then the maximum: 9-3+1 = 7 and 21-20+1 = 2
  // give 7.
  ASSERT_TRUE(db().getLargestObjectLengthFromOT_objects("Phrase", kORTMultipleRange, length));
  EXPECT_EQ(length, 7);
  // Every single-monad object has length 1, whatever its row holds.
  ASSERT_TRUE(db().getLargestObjectLengthFromOT_objects("word", kORTSingleMonad, length));
  EXPECT_EQ(length, 1);

  db().clearLocalError();
  // With no such table, the has-objects select fails, and the length call adds its own line on
  // top.
  EXPECT_FALSE(db().getLargestObjectLengthFromOT_objects("nothing", kORTSingleRange, length));
  EXPECT_EQ(db().layerError(), "OmfDB::objectTypeHasObjects: executing LIMIT select. failed.\n"
                               "OmfDB::getLargestObjectLengthFromOT_objects: "
                               "finding out whether object type had objects failed.\n");
}

TEST_F(ObjectTypeTest, TheStoredLengthOnlyGrowsUnlessForced) {
  insertType("word", 65536, 1, 4);
  // The stored 4 comes from the row, and this read does not fill the cache.
  EXPECT_EQ(largestLength(db(), "Word", kORTSingleRange), 4);
  EXPECT_EQ(db().cached("word"), "absent");

  /* Not yet cached: the table alone changes. */
  ASSERT_TRUE(db().setLargestObjectLength("WORD", 6, kORTSingleRange, false));
  EXPECT_EQ(db().selectText("SELECT largest_object_length FROM object_types"), "6");
  // A lookup afterwards caches the row, already holding 6.
  ASSERT_TRUE(byName(db(), "word").exists);
  EXPECT_EQ(db().cached("word"), "65536 1 6");

  // Without force, a smaller value leaves both the table and the reported length at 6.
  ASSERT_TRUE(db().setLargestObjectLength("word", 2, kORTSingleRange, false));
  EXPECT_EQ(db().selectText("SELECT largest_object_length FROM object_types"), "6");
  EXPECT_EQ(largestLength(db(), "word", kORTSingleRange), 6);

  // Force writes 2 even though it is smaller, and updates the cache too.
  ASSERT_TRUE(db().setLargestObjectLength("word", 2, kORTSingleRange, true));
  EXPECT_EQ(db().selectText("SELECT largest_object_length FROM object_types"), "2");
  EXPECT_EQ(db().cached("word"), "65536 1 2");
  EXPECT_EQ(largestLength(db(), "word", kORTSingleRange), 2);

  ASSERT_TRUE(db().setLargestObjectLength("word", 8, kORTSingleRange, false));
  // reopen discards the cache, so this 8 must have reached the table.
  reopen();
  EXPECT_EQ(largestLength(db(), "word", kORTSingleRange), 8);
  EXPECT_EQ(db().layerError(), "");
  EXPECT_FALSE(db().conn().commitTransaction());
}

TEST_F(ObjectTypeTest, ARolledBackLengthLeavesNoTraceInTheCache) {
  insertType("word", 65536, 1, 4);
  ASSERT_TRUE(byName(db(), "word").exists);
  ASSERT_TRUE(db().beginTransaction());
  // With the entry cached, the new length is written into the cache inside the open transaction.
  ASSERT_TRUE(db().setLargestObjectLength("word", 10, kORTSingleRange, false));
  EXPECT_EQ(db().cached("word"), "65536 1 10");
  ASSERT_TRUE(db().abortTransaction());
  // The abort removes the entry instead of restoring 4, so the next read comes from the table.
  EXPECT_EQ(db().cached("word"), "absent");
  EXPECT_EQ(largestLength(db(), "word", kORTSingleRange), 4);
}

TEST_F(ObjectTypeTest, AFailedLengthQueryFallsBackOnTheObjects) {
  insertType("word", 65536, 1, 4);
  // Without the column, the length query fails and the value is computed from the objects: 7-5+1 =
  // 3. The query's error stays recorded even though the call returns true.
  db().run("ALTER TABLE object_types DROP COLUMN largest_object_length");
  db().run("INSERT INTO word_objects VALUES (1, 5, 7, '')");
  EXPECT_EQ(largestLength(db(), "word", kORTSingleRange), 3);
  EXPECT_EQ(db().layerError(), "OmfDB::getLargestObjectLength: Query '\n"
                               "SELECT largest_object_length\n"
                               "FROM object_types\n"
                               "WHERE object_type_name = 'word'\n"
                               "' failed.\n");

  db().clearLocalError();
  int32_t length = 0;
  // For an unknown type both calls fail, and the set call's error includes the failed get; only
  // that line is checked.
  EXPECT_FALSE(db().setLargestObjectLength("nothing", 3, kORTSingleRange, false));
  EXPECT_FALSE(db().getLargestObjectLength("nothing", kORTSingleRange, length));
  const std::string error = db().layerError();
  EXPECT_NE(
      error.find("OmfDB::setLargestObjectLength: getting largest object length failed.\n"),
      std::string::npos)
      << error;
}

TEST_F(ObjectTypeTest, AnOlderSchemaComputesTheLengthAndCachesWhatItIsTold) {
  insertType("word", 65536, 1, 0);
  db().run("INSERT INTO word_objects VALUES (1, 5, 9, '')");
  db().run("ALTER TABLE object_types DROP COLUMN largest_object_length");
  // At schema version 11 the object_types row is read without a largest_object_length column.
  ASSERT_TRUE(db().setSchemaVersion(11));
  reopen();
  EXPECT_EQ(db().schemaVersionField(), 11);

  const TypeLookup found = byName(db(), "word");
  EXPECT_TRUE(found.exists);
  // The lookup computes 9-5+1 = 5 from the objects and caches it.
  EXPECT_EQ(db().cached("word"), "65536 1 5");
  // With no column to write, 12 lives only in the cache, and no error is raised.
  ASSERT_TRUE(db().setLargestObjectLength("word", 12, kORTSingleRange, false));
  EXPECT_EQ(largestLength(db(), "word", kORTSingleRange), 12);
  EXPECT_EQ(db().layerError(), "");

  reopen();
  // After reopen the cached 12 is gone, and the length is computed again as 5.
  EXPECT_EQ(largestLength(db(), "word", kORTSingleRange), 5);
  EXPECT_EQ(byId(db(), 65536).name, "word");
  EXPECT_EQ(db().cached("word"), "65536 1 5");
}

/*
 * Creating and dropping whole types.
 */

TEST_F(ObjectTypeTest, ATypeIsCreatedWithItsRowFeaturesTableAndIndex) {
  // The first created type gets 65536, its name is lowercased, and default range and uniqueness
  // give flags 1 with length 0.
  const id_d_t id = create("Word", {FeatureInfo("Surface", "", FEATURE_TYPE_STRING, "")});
  EXPECT_EQ(id, 65536);
  EXPECT_EQ(db().rows("SELECT object_type_id, object_type_name, object_type_flags, "
                      "largest_object_length FROM object_types"),
            "65536|word|1|0");
  // Besides the given feature (type id 1, empty default, not computed), creation records a
  // computed ftr_self with type id 3 and default 0.
  EXPECT_EQ(db().rows("SELECT object_type_id, feature_name, feature_type_id, default_value, "
                      "computed FROM features ORDER BY feature_name"),
            "65536|ftr_self|3|0|Y;65536|ftr_surface|1||N");
  EXPECT_EQ(db().createTextOf("word_objects"),
            "CREATE TABLE word_objects (\n"
            "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n"
            "    first_monad INT NOT NULL,\n"
            "    last_monad INT NOT NULL,\n"
            "    ftr_surface TEXT NOT NULL \n"
            ")");
  // Creation adds an index on first_monad named <name>o_fm_i.
  EXPECT_EQ(db().createTextOf("wordo_fm_i"),
            "CREATE INDEX wordo_fm_i\nON word_objects\n(first_monad)\n");
  EXPECT_EQ(db().cached("word"), "65536 1 0");
  EXPECT_EQ(db().layerError(), "");
  EXPECT_FALSE(db().conn().commitTransaction());

  reopen();
  EXPECT_EQ(db().cachedTypes(), 0u);
  const TypeLookup found = byName(db(), "word");
  EXPECT_EQ(found.id, 65536);
  EXPECT_EQ(found.rangeType, kORTSingleRange);
  EXPECT_EQ(found.uniqueness, kMUTWithoutUniqueMonads);
  // After reopen the next id is 131072, and the stored flags 16 match the decoding at 183.
  EXPECT_EQ(create("Phrase", {}, kORTMultipleRange, kMUTUniqueFirstAndLastMonads), 131072);
  EXPECT_EQ(db().cached("phrase"), "131072 16 0");
}

TEST_F(ObjectTypeTest, AFailedCreationLeavesNothingAndGivesItsIdBack) {
  // The occupied table name makes the creation fail; id stays 0 and both the inner and outer
  // layers add an error line.
  db().run("CREATE TABLE word_objects (a INT)");
  id_d_t id = 0;
  EXPECT_FALSE(
      db().createObjectType("Word", {}, kORTSingleMonad, kMUTWithoutUniqueMonads, id));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(db().layerError(),
            "OmfDB::createObjectTypeOT_objects: Query '\n"
            "CREATE TABLE word_objects (\n"
            "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n"
            "    first_monad INT NOT NULL\n"
            ")\n"
            "' failed.\n"
            "OmfDB::createObjectType: OmfDB::createObjectTypeOT_objects failed.\n");
  EXPECT_EQ(db().rows("SELECT object_type_name FROM object_types"), "");
  EXPECT_EQ(db().cached("word"), "absent");
  EXPECT_FALSE(byName(db(), "word").exists);

  /* A feature that cannot be recorded: its string-set table is taken. */
  db().clearLocalError();
  // A FROM SET string feature needs a <type>_ftr_<feature>_set table, so occupying it makes
  // recording the feature fail. The objects table and features rows are gone afterwards.
  db().run("CREATE TABLE verse_ftr_lemma_set (a INT)");
  EXPECT_FALSE(db().createObjectType("verse", {FeatureInfo("lemma", "", FROM_SET_STRING, "")},
                                     kORTSingleRange, kMUTWithoutUniqueMonads, id));
  const std::string error = db().layerError();
  EXPECT_NE(error.find("OmfDB::createObjectType: Creating feature failed.\n"),
            std::string::npos)
      << error;
  EXPECT_EQ(db().catalogue("table").find("verse_objects"), std::string::npos);
  EXPECT_EQ(db().rows("SELECT count(*) FROM features"), "0");
  EXPECT_FALSE(db().conn().commitTransaction());

  // The failed creations used no id: the next type still gets 65536.
  EXPECT_EQ(create("Clause", {}), 65536);
}

TEST_F(ObjectTypeTest, InsideAnOpenTransactionTheCallerDecides) {
  ASSERT_TRUE(db().beginTransaction());
  // Inside the caller's transaction, creation does not commit; the abort removes the row, the
  // table, the type cache entry and the feature cache rows.
  const id_d_t id = create("word", {FeatureInfo("pos", "", FEATURE_TYPE_INTEGER, "0")});
  EXPECT_EQ(db().cached("word"), "65536 1 0");
  ASSERT_TRUE(db().abortTransaction());
  EXPECT_EQ(db().cachedTypes(), 0u);
  EXPECT_EQ(db().featureCacheRows(id), 0);
  EXPECT_FALSE(byName(db(), "word").exists);
  EXPECT_EQ(db().catalogue("table").find("word_objects"), std::string::npos);

  ASSERT_TRUE(db().beginTransaction());
  // The same id comes back, and after commit and reopen the type is still there.
  EXPECT_EQ(create("word", {}), 65536);
  ASSERT_TRUE(db().commitTransaction());
  reopen();
  EXPECT_TRUE(byName(db(), "word").exists);
}

TEST_F(ObjectTypeTest, DroppingATypeRemovesItsTablesRowsAndCacheEntries) {
  const id_d_t id = create(
      "Word", {FeatureInfo("lemma", "", FROM_SET_STRING, ""),
               FeatureInfo("surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX, "")});
  const id_d_t kept = create("Phrase", {FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  ASSERT_TRUE(byName(db(), "word").exists);
  ASSERT_GT(db().featureCacheRows(id), 0);
  const int kept_rows = db().featureCacheRows(kept);
  ASSERT_GT(kept_rows, 0);
  std::string walk;
  std::string kept_walk;
  // Puts 'walk' into both types' string sets, and so into the string-set cache, so the drop can be
  // shown to clear only the dropped type's entries.
  ASSERT_TRUE(
      db().getID_DFromStringSet("word", id, "ftr_lemma", "'walk'", "walk", true, walk));
  ASSERT_TRUE(db().getID_DFromStringSet("phrase", kept, "ftr_lemma", "'walk'", "walk", true,
                                        kept_walk));

  // The drop finds the type under "WORD".
  ASSERT_TRUE(db().dropObjectType("WORD", id)) << db().errorMessage();
  // No word_* table is left, while phrase's objects and set tables remain.
  EXPECT_EQ(db().catalogue("table"),
            "enumeration_constants;enumerations;features;max_m;min_m;monad_sets;"
            "monad_sets_monads;object_types;phrase_ftr_lemma_set;phrase_objects;"
            "schema_version;sequence_0;sequence_1;sequence_2");
  EXPECT_EQ(db().catalogue("index").find("word"), std::string::npos);
  EXPECT_EQ(db().rows("SELECT object_type_name FROM object_types"), "phrase");
  EXPECT_EQ(
      db().rows("SELECT count(*) FROM features WHERE object_type_id = " + long2string(id)),
      "0");
  EXPECT_EQ(db().cached("word"), "absent");
  EXPECT_EQ(db().featureCacheRows(id), 0);
  // The other type's feature cache rows and string-set cache entries are untouched.
  EXPECT_EQ(db().featureCacheRows(kept), kept_rows);
  id_d_t cached_id_d = NIL;
  EXPECT_FALSE(db().findStringInStringSetCache(id, "ftr_lemma", "walk", cached_id_d));
  EXPECT_TRUE(db().findStringInStringSetCache(kept, "ftr_lemma", "walk", cached_id_d));
  EXPECT_EQ(long2string(cached_id_d), kept_walk);
  EXPECT_FALSE(byName(db(), "word").exists);
  EXPECT_FALSE(byId(db(), id).exists);
  EXPECT_FALSE(db().conn().commitTransaction());

  /* Its name is free again, FROM SET features included. */
  const id_d_t again = create("word", {FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  // Ids are not reused after a drop: 65536 and 131072 were taken, so the next is 196608.
  EXPECT_EQ(again, 196608);
  EXPECT_NE(db().catalogue("table").find("word_ftr_lemma_set"), std::string::npos);
}

TEST_F(ObjectTypeTest, FailedDropsNameTheirStepAndKeepTheType) {
  // A missing type fails at the drop's first step, reading its range type.
  EXPECT_FALSE(db().dropObjectType("Nothing", 65536));
  EXPECT_EQ(db().layerError(),
            "OmfDB::dropObjectType: getting range type of object type Nothing failed.\n");

  const std::string string_set_step =
      "OmfDB::dropObjectType: dropping OT_ftr_FEATURE_NAME_set table for object type "
      "'Word' and feature 'lemma' failed.\n";
  const id_d_t id = create("word", {FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  // With the set table removed beforehand, the drop fails at that step, which is the last error
  // line. The type and its objects table are still there.
  db().run("DROP TABLE word_ftr_lemma_set");
  db().clearLocalError();
  EXPECT_FALSE(db().dropObjectType("Word", id));
  std::string error = db().layerError();
  ASSERT_GE(error.size(), string_set_step.size());
  EXPECT_EQ(error.substr(error.size() - string_set_step.size()), string_set_step) << error;
  EXPECT_TRUE(byName(db(), "word").exists);
  EXPECT_NE(db().catalogue("table").find("word_objects"), std::string::npos);

  /* The features are read before anything is dropped. */
  reopen();
  // The renamed features table makes reading the features fail, and word_objects still exists
  // afterwards.
  db().run("ALTER TABLE features RENAME TO features_elsewhere");
  EXPECT_FALSE(db().dropObjectType("word", id));
  error = db().layerError();
  const std::string features_step = "OmfDB::dropObjectType: Getting all features failed.\n";
  ASSERT_GE(error.size(), features_step.size());
  EXPECT_EQ(error.substr(error.size() - features_step.size()), features_step) << error;
  EXPECT_NE(db().catalogue("table").find("word_objects"), std::string::npos);
  EXPECT_FALSE(db().conn().commitTransaction());
}

TEST_F(ObjectTypeTest, ARolledBackDropLeavesTheTypeAsItWas) {
  const id_d_t id = create("word", {FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  ASSERT_TRUE(db().beginTransaction());
  // Inside the caller's transaction the drop removes the cache entry at once.
  ASSERT_TRUE(db().dropObjectType("word", id));
  EXPECT_EQ(db().cached("word"), "absent");
  ASSERT_TRUE(db().abortTransaction());
  // After the abort the row is back, and this lookup caches it again.
  const TypeLookup found = byName(db(), "word");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.id, id);
  EXPECT_EQ(db().cached("word"), "65536 1 0");
  EXPECT_NE(db().catalogue("table").find("word_ftr_lemma_set"), std::string::npos);
  EXPECT_NE(db().catalogue("table").find("word_objects"), std::string::npos);
  // The two rows are the computed ftr_self and ftr_lemma.
  EXPECT_EQ(db().rows("SELECT count(*) FROM features"), "2");
}

/*
 * Names.
 */

TEST_F(ObjectTypeTest, OnlyIdentifiersReachSQLAsNames) {
  insertType("word", 65536, 1, 0);
  // The name contains quotes and spaces, so it is not an identifier.
  const std::string hostile = "word' OR '1'='1";
  const std::string refused = ": The name '" + hostile + "' is not an identifier.\n";
  TypeLookup found;
  id_d_t id = 0;
  bool has_objects = false;
  int32_t length = 0;
  // Each call refuses the name with one error line under its own method prefix. The feature name
  // "a INT, b" is refused in the same way.
  EXPECT_FALSE(db().objectTypeExists(hostile, found.exists, found.id, found.rangeType,
                                     found.uniqueness));
  EXPECT_FALSE(
      db().createObjectType(hostile, {}, kORTSingleRange, kMUTWithoutUniqueMonads, id));
  EXPECT_FALSE(
      db().createObjectTypeOT_objects(hostile, kORTSingleRange, kMUTWithoutUniqueMonads, {}));
  EXPECT_FALSE(db().createObjectTypeOT_objects(
      "verse", kORTSingleRange, kMUTWithoutUniqueMonads,
      {FeatureInfo("a INT, b", "", FEATURE_TYPE_INTEGER, "0")}));
  EXPECT_FALSE(db().dropObjectType(hostile, 65536));
  EXPECT_FALSE(db().objectTypeHasObjects(hostile, has_objects));
  EXPECT_FALSE(db().getLargestObjectLength(hostile, kORTSingleRange, length));
  EXPECT_FALSE(db().setLargestObjectLength(hostile, 5, kORTSingleRange, true));
  EXPECT_EQ(
      db().layerError(),
      "OmfDB::objectTypeExists" + refused + "OmfDB::createObjectType" + refused +
          "OmfDB::createObjectTypeOT_objects" + refused +
          "OmfDB::createObjectTypeOT_objects: The name 'a INT, b' is not an identifier.\n"
          "OmfDB::dropObjectType" +
          refused + "OmfDB::objectTypeHasObjects" + refused + "OmfDB::getLargestObjectLength" +
          refused + "OmfDB::setLargestObjectLength" + refused);
  // The forced length set was refused, so the row still has 0, and no verse table was created.
  EXPECT_EQ(db().rows("SELECT largest_object_length FROM object_types"), "0");
  EXPECT_EQ(db().catalogue("table").find("verse"), std::string::npos);
}

TEST_F(ObjectTypeTest, LongNamesAreShortenedAndWorkEndToEnd) {
  /* Table and index names of 1020 + 8 bytes and more: above SQLite's limit
   * of this layer. */
  const std::string name = "W" + std::string(1019, 'x');
  const std::string lower = lowercaseCopyOf(name);
  const std::string feature = "F" + std::string(1030, 'y');
  // lower + "_objects" is 1028 bytes; normalizing gives 1024 bytes that start with the first 1015
  // bytes of the name.
  const std::string table = db().normalizeTableName(lower + "_objects", false);
  ASSERT_EQ(table.size(), 1024u);
  ASSERT_EQ(table.substr(0, 1015), lower.substr(0, 1015));

  // The 1031-byte feature has an index, so its index name must be shortened too.
  const id_d_t id = create(
      name, {FeatureInfo(feature, "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0"),
             FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  ASSERT_EQ(id, 65536);
  const std::string tables = db().catalogue("table");
  EXPECT_NE(tables.find(table), std::string::npos);
  const std::string indices = db().catalogue("index");
  const std::string standard_index = db().normalizeTableName(lower + "o_fm_i", false);
  std::string feature_table;
  std::string feature_index;
  // getFeatureIndexNames returns names before shortening, so the test normalizes them to match the
  // catalogue.
  db().getFeatureIndexNames(name, feature, feature_table, feature_index);
  feature_index = db().normalizeTableName(feature_index, false);
  ASSERT_EQ(feature_index.size(), 1024u);
  EXPECT_NE(indices.find(standard_index), std::string::npos);
  EXPECT_NE(indices.find(feature_index), std::string::npos);

  // The insert must use the shortened table name; this object's length is 8-4+1 = 5.
  db().run("INSERT INTO " + table + " (object_id_d, first_monad, last_monad, ftr_" +
           lowercaseCopyOf(feature) + ", ftr_lemma) VALUES (1, 4, 8, 0, 0)");
  bool has_objects = false;
  ASSERT_TRUE(db().objectTypeHasObjects(name, has_objects));
  EXPECT_TRUE(has_objects);
  int32_t length = 0;
  ASSERT_TRUE(db().getLargestObjectLengthFromOT_objects(name, kORTSingleRange, length));
  EXPECT_EQ(length, 5);
  ASSERT_TRUE(db().setLargestObjectLength(name, length, kORTSingleRange, false));

  reopen();
  EXPECT_EQ(byName(db(), name).id, 65536);
  EXPECT_EQ(largestLength(db(), name, kORTSingleRange), 5);
  // Indices are found again through the shortened names, and recreating them restores exactly the
  // earlier catalogue.
  ASSERT_TRUE(db().dropIndicesOnObjectType(name));
  EXPECT_EQ(db().catalogue("index").find(standard_index), std::string::npos);
  EXPECT_EQ(db().catalogue("index").find(feature_index), std::string::npos);
  ASSERT_TRUE(db().createIndicesOnObjectType(name));
  EXPECT_EQ(db().catalogue("index"), indices);
  ASSERT_TRUE(db().dropObjectType(name, id)) << db().errorMessage();
  // No table starting with the first 1000 bytes of the name survives the drop.
  EXPECT_EQ(db().catalogue("table").find(lower.substr(0, 1000)), std::string::npos);
  EXPECT_EQ(db().layerError(), "");
}

/*
 * Without a connection.
 */

TEST(ObjectTypesWithoutConnection, OperationsFailAtOnceWithoutText) {
  // Without a connection every call returns false, id keeps its 7, and the local error holds only
  // a newline.
  BareOmfDB db;
  id_d_t id = 7;
  bool flag = false;
  std::string name;
  eObjectRangeType range_type = kORTSingleRange;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  int32_t length = 0;
  std::list<std::string> names;
  EXPECT_FALSE(db.createObjectType("word", {}, range_type, uniqueness, id));
  EXPECT_FALSE(db.createObjectTypeOT_objects("word", range_type, uniqueness, {}));
  EXPECT_FALSE(db.dropObjectType("word", 65536));
  EXPECT_FALSE(db.objectTypeExists("word", flag, id, range_type, uniqueness));
  EXPECT_FALSE(db.objectTypeExistsById(65536, flag, name, range_type, uniqueness));
  EXPECT_FALSE(db.getOTObjectRangeType("word", range_type));
  EXPECT_FALSE(db.getObjectTypes(names));
  EXPECT_FALSE(db.objectTypeHasObjects("word", flag));
  EXPECT_FALSE(db.getLargestObjectLength("word", range_type, length));
  EXPECT_FALSE(db.getLargestObjectLengthFromOT_objects("word", range_type, length));
  EXPECT_FALSE(db.setLargestObjectLength("word", 3, range_type, true));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(db.getLocalError(), "\n");
}
