/*
 * Exercises how features of object types are named, declared, recorded, looked up, added, dropped
 * and fetched, through the SQLite backend and, where a test says so, through the base layer's own
 * column operations. Probe exposes the feature and string-set caches. FeatureTest wraps each
 * database fact in a query whose cells join by ":" and rows by "|", so each check is one string
 * comparison. AddColumnTest starts from a bare word_objects table with three objects. EnumAnswers
 * answers enumeration lookups itself, and FeatureValuesProbe stands in for enumeration loading
 * while counting the batches of getFeaturesExec.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/string_set_cache.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"

namespace {

// Object type id used for word throughout; the features table stores it as 65536.
const id_d_t WORD = 65536;

/* The backend with the layer's own error text and its caches in reach. */
class Probe : public OmfDBProbe<SQLite3OmfDB> {
public:
  using OmfDBProbe<SQLite3OmfDB>::OmfDBProbe;
  // The cache itself, not a copy, so tests can count its entries after drops and rollbacks.
  StringSetCache& stringSets() { return *m_stringSetCache; }

  /* The feature cache's rows of one type, "name:type:default:computed"
   * joined by "|", in cache order. */
  std::string cachedFeatures(id_d_t object_type_id) {
    std::string rows;
    // A type with no cache entry gives "", the form tests use to see that a cache was emptied.
    const auto type = m_featureCache.find(object_type_id);
    if (type == m_featureCache.end()) {
      return rows;
    }
    for (const CachedFeature& feature : type->second) {
      // Rows come in the cache's own order, which tests compare with the table's name order;
      // computed shows as 1 or 0.
      rows += (rows.empty() ? "" : "|") + feature.lowerName + ":" +
              std::to_string(feature.type) + ":" + feature.defaultValue + ":" +
              (feature.isComputed ? "1" : "0");
    }
    return rows;
  }
};

// Joins name and numeric type code, as in "surface:1,self:3", in list order.
std::string namesOf(const std::list<FeatureInfo>& features) {
  std::string names;
  for (const FeatureInfo& feature : features) {
    names +=
        (names.empty() ? "" : ",") + feature.getName() + ":" + long2string(feature.getType());
  }
  return names;
}

class FeatureTest : public NewDatabaseTest<Probe> {
protected:
  /* On the same backend: opening the file again must empty its caches. */
  void reopen() { ASSERT_TRUE(db().useDatabase(m_path, "", false)) << db().errorMessage(); }

  /* The stored rows of a query, cells joined by ":" and rows by "|". */
  std::string rows(const std::string& sql) {
    // The wrapped query must name its single column r; group_concat gives NULL when there are no
    // rows, and ifnull turns that into "".
    return db().selectText("SELECT ifnull(group_concat(r, '|'), '') FROM (" + sql + ")");
  }

  std::string featureRows(id_d_t object_type_id) {
    // Ordered by column name, so ftr_self comes before ftr_surface whatever the insert order;
    // computed is stored as Y or N.
    return rows("SELECT feature_name || ':' || feature_type_id || ':' || default_value || ':' "
                "|| computed AS r FROM features WHERE object_type_id = " +
                long2string(object_type_id) + " ORDER BY feature_name");
  }

  /* Column names of a table in their order. */
  std::string columnsOf(const std::string& table) {
    // cid is the column's position, so the names come out as the table declares them.
    return rows("SELECT name AS r FROM pragma_table_info('" + table + "') ORDER BY cid");
  }

  /* Named indices of a table as "name:columns", by name. */
  std::string indexColumnsOf(const std::string& table) {
    // origin 'c' keeps the indices made by CREATE INDEX and leaves out those SQLite makes for
    // UNIQUE and PRIMARY KEY constraints.
    return rows("SELECT il.name || ':' || (SELECT group_concat(name) FROM "
                "pragma_index_info(il.name)) AS r FROM pragma_index_list('" +
                table + "') il WHERE il.origin = 'c' ORDER BY il.name");
  }

  std::string indicesOf(const std::string& table) {
    // Indices without stored SQL are SQLite's automatic ones; the rest are listed with their exact
    // definition text.
    return rows("SELECT name || '=' || sql AS r FROM sqlite_master WHERE type = 'index' "
                "AND sql IS NOT NULL AND tbl_name = '" +
                table + "' ORDER BY name");
  }

  struct Found {
    // Start values that stay as they are unless featureExists writes them, so a test can see what
    // a lookup left untouched.
    bool exists = false;
    FEATURE_TYPE type = -1;
    std::string defaultValue = "unset";
    bool computed = false;
  };

  Found lookUp(const std::string& name, id_d_t object_type_id = WORD) {
    Found found;
    // The call itself must succeed; a missing feature shows only in exists.
    EXPECT_TRUE(db().featureExists(name, object_type_id, found.exists, found.type,
                                   found.defaultValue, found.computed))
        << name << "\n"
        << db().errorMessage();
    return found;
  }

  /* An object type made through the layer; its id. */
  id_d_t makeType(const std::string& name, const std::list<FeatureInfo>& features,
                  eObjectRangeType range_type = kORTSingleRange,
                  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads) {
    // NIL is returned when creation fails, next to the reported failure.
    id_d_t id = NIL;
    EXPECT_TRUE(db().createObjectType(name, features, range_type, uniqueness, id))
        << db().errorMessage();
    return id;
  }
};

}  // namespace

/*
 * Names, types and column declarations.
 */

TEST(FeatureNames, ColumnsAreLowerCasedWithAPrefix) {
  EXPECT_EQ(OmfDB::encodeFeatureName("Surface"), "ftr_surface");
  EXPECT_EQ(OmfDB::encodeFeatureName("GLOSS_2"), "ftr_gloss_2");
}

TEST(FeatureNames, FlagsAreReadFromTheCode) {
  for (FEATURE_TYPE type :
       {FROM_SET_STRING, FEATURE_TYPE_ASCII | FEATURE_TYPE_FROM_SET,
        FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX | FEATURE_TYPE_FROM_SET,
        FEATURE_TYPE_ASCII | FEATURE_TYPE_WITH_INDEX | FEATURE_TYPE_FROM_SET}) {
    // FROM SET is read only on a string or ASCII base type, with or without the index flag.
    EXPECT_TRUE(OmfDB::featureTypeIsFromSet(type)) << type;
  }
  for (FEATURE_TYPE type : {FEATURE_TYPE_STRING, FEATURE_TYPE_INTEGER | FEATURE_TYPE_FROM_SET,
                            FEATURE_TYPE_ID_D | FEATURE_TYPE_FROM_SET,
                            FEATURE_TYPE_SET_OF_MONADS | FEATURE_TYPE_FROM_SET,
                            0x10000 | FEATURE_TYPE_ENUM | FEATURE_TYPE_FROM_SET}) {
    // The same flag on integer, id_d, set or enumeration types is not read as FROM SET.
    EXPECT_FALSE(OmfDB::featureTypeIsFromSet(type)) << type;
  }
  for (FEATURE_TYPE type :
       {FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX,
        FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX,
        FEATURE_TYPE_ID_D | FEATURE_TYPE_WITH_INDEX,
        FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX | FEATURE_TYPE_FROM_SET}) {
    EXPECT_TRUE(OmfDB::featureTypeIsWithIndex(type)) << type;
  }
  /* An enumeration declared WITH INDEX gets none. */
  for (FEATURE_TYPE type : {FEATURE_TYPE_INTEGER, FROM_SET_STRING,
                            0x10000 | FEATURE_TYPE_ENUM | FEATURE_TYPE_WITH_INDEX,
                            0x20000 | FEATURE_TYPE_ENUM | FEATURE_TYPE_WITH_INDEX}) {
    EXPECT_FALSE(OmfDB::featureTypeIsWithIndex(type)) << type;
  }
}

TEST(FeatureNames, ColumnDeclarationsFollowTheType) {
  // Built without opening a file; only the declaration writer is used.
  Probe db("omf", "");
  const struct {
    FeatureInfo feature;
    bool notNull;
    const char* declaration;
  } cases[] = {
      {FeatureInfo("Surface", "", FEATURE_TYPE_STRING, ""), true,
       "    ftr_surface TEXT NOT NULL "},
      {FeatureInfo("gloss", "", FEATURE_TYPE_ASCII, ""), false, "    ftr_gloss TEXT"},
      {FeatureInfo("lemma", "", FROM_SET_STRING, ""), true, "    ftr_lemma INT NOT NULL "},
      {FeatureInfo("count", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0"), false,
       "    ftr_count INT"},
      {FeatureInfo("parent", "", FEATURE_TYPE_ID_D, "0"), false, "    ftr_parent INT"},
      {FeatureInfo("pos", "", 0x10000 | FEATURE_TYPE_ENUM, "noun"), false, "    ftr_pos INT"},
      {FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, ""), false, "    ftr_span TEXT"},
      {FeatureInfo("ints", "", FEATURE_TYPE_LIST_OF_INTEGER, ""), false, "    ftr_ints TEXT"},
      {FeatureInfo("ids", "", FEATURE_TYPE_LIST_OF_ID_D, ""), false, "    ftr_ids TEXT"},
      {FeatureInfo("tags", "", 0x10000 | FEATURE_TYPE_LIST_OF_ENUM, ""), false,
       "    ftr_tags TEXT"},
      {FeatureInfo("self", "", FEATURE_TYPE_ID_D, "0"), true, ""},
      {FeatureInfo("first_monad", "span", FEATURE_TYPE_INTEGER, "0"), true, ""},
  };
  // Each declaration is compared whole, with its four leading spaces and any trailing space; self
  // and first_monad(span) get no column at all.
  for (const auto& c : cases) {
    std::ostringstream out;
    db.makeFeatureColumnDeclaration(out, c.feature, c.notNull);
    EXPECT_EQ(out.str(), c.declaration) << c.feature.getName();
  }
  // Codes the writer does not know throw, and rfind at 0 checks the text begins with the exception
  // prefix.
  for (FEATURE_TYPE type : {6, 7, 9, 13}) {
    std::ostringstream out;
    try {
      db.makeFeatureColumnDeclaration(out, FeatureInfo("x", "", type, ""), true);
      FAIL() << type;
    } catch (const MonadexException& e) {
      EXPECT_EQ(e.text().rfind("MonadexException:omfdb:", 0), 0u);
      EXPECT_NE(e.text().find(":Unknown FEATURE_TYPE"), std::string::npos) << e.text();
    }
  }
}

/*
 * Recording and looking features up.
 */

TEST_F(FeatureTest, AFeatureIsOneRowAndOneCacheRow) {
  // createFeature writes the features row and the cache entry; no objects table exists in this
  // test.
  ASSERT_TRUE(db().createFeature("word", WORD,
                                 FeatureInfo("Surface", "", FEATURE_TYPE_STRING, "it's")))
      << db().errorMessage();
  ASSERT_TRUE(
      db().createFeature("word", WORD, FeatureInfo("self", "", FEATURE_TYPE_ID_D, "0")));
  // Table order is by column name; the default keeps its quote as stored, and self is marked
  // computed with default 0.
  EXPECT_EQ(featureRows(WORD), "ftr_self:3:0:Y|ftr_surface:1:it's:N");
  // The cache holds lower-case names without the ftr_ prefix, in the order they were created.
  EXPECT_EQ(db().cachedFeatures(WORD), "surface:1:it's:0|self:3:0:1");

  std::list<FeatureInfo> features;
  EXPECT_TRUE(db().getFeaturesForObjectType(WORD, features));
  EXPECT_EQ(namesOf(features), "surface:1,self:3");

  /* Read again from the table after reopening: in type order. */
  reopen();
  // Reopening empties the cache; the next read fills it again from the table.
  EXPECT_EQ(db().cachedFeatures(WORD), "");
  features.clear();
  EXPECT_TRUE(db().getFeaturesForObjectType(WORD, features));
  // surface (type 1) still comes before self (type 3).
  EXPECT_EQ(namesOf(features), "surface:1,self:3");
  EXPECT_EQ(db().cachedFeatures(WORD), "surface:1:it's:0|self:3:0:1");
  /* The list is added to, not replaced. */
  EXPECT_TRUE(db().getFeaturesForObjectType(WORD, features));
  // Two more entries, so a caller must clear the list before reading again.
  EXPECT_EQ(features.size(), 4u);
}

TEST_F(FeatureTest, LookupsFoldCaseThroughTheCacheAndTheTable) {
  ASSERT_TRUE(db().createFeature("word", WORD,
                                 FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "noun")));
  // Any case finds the feature: the name is folded before both the cache and the table lookup.
  Found found = lookUp("POS");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.type, 0x20000 | FEATURE_TYPE_ENUM);
  EXPECT_EQ(found.defaultValue, "noun");
  EXPECT_FALSE(found.computed);

  reopen();
  found = lookUp("Pos");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.type, 0x20000 | FEATURE_TYPE_ENUM);
  // After reopening, the lookup went to the table and put the row into the cache under its
  // lower-case name; 0x20000 | FEATURE_TYPE_ENUM is stored as 131076.
  EXPECT_EQ(db().cachedFeatures(WORD), "pos:131076:noun:0");

  found = lookUp("lemma");
  EXPECT_FALSE(found.exists);
  // A missing feature leaves defaultValue as Found set it and reports no error.
  EXPECT_EQ(found.defaultValue, "unset");
  EXPECT_EQ(db().layerError(), "");
}

TEST_F(FeatureTest, MonadFeaturesExistWhereTheirSetDoes) {
  ASSERT_TRUE(
      db().createFeature("word", WORD, FeatureInfo("lemma", "", FEATURE_TYPE_STRING, "")));
  // span has the empty set as default, giving the parameter lookups below a set to refer to.
  ASSERT_TRUE(db().createFeature(
      "word", WORD, FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { } ")));
  // Each monad function of a set exists as a computed integer with default 1; MONADS itself is a
  // set with default { 1 } and is not computed.
  const struct {
    const char* name;
    FEATURE_TYPE type;
    const char* defaultValue;
    bool computed;
  } existing[] = {
      {"MONADS", FEATURE_TYPE_SET_OF_MONADS, " { 1 } ", false},
      {"first_monad", FEATURE_TYPE_INTEGER, "1", true},
      {"monad_count(monads)", FEATURE_TYPE_INTEGER, "1", true},
      {"LAST_MONAD(span)", FEATURE_TYPE_INTEGER, "1", true},
      {"monad_set_length(span)", FEATURE_TYPE_INTEGER, "1", true},
      {"span", FEATURE_TYPE_SET_OF_MONADS, " { } ", false},
  };
  for (const auto& c : existing) {
    const Found found = lookUp(c.name);
    EXPECT_TRUE(found.exists) << c.name;
    EXPECT_EQ(found.type, c.type) << c.name;
    EXPECT_EQ(found.defaultValue, c.defaultValue) << c.name;
    EXPECT_EQ(found.computed, c.computed) << c.name;
  }
  EXPECT_EQ(db().layerError(), "");

  // lemma is a string and gloss does not exist: both give exists false with the reason in the
  // layer error, cleared first so each check sees one line.
  for (const std::string name : {"last_monad(lemma)", "first_monad(gloss)"}) {
    db().clearLocalError();
    EXPECT_FALSE(lookUp(name).exists);
    EXPECT_EQ(db().layerError(), "OmfDB::featureExists: parameter1 of " + name +
                                     " did not exist, or was not a set of monads.\n");
  }
  try {
    // Text after the closing parenthesis is no known form and throws.
    lookUp("a(b)c");
    FAIL() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_NE(e.text().find(":Unknown feature name structure: a(b)c"), std::string::npos);
  }
}

/* The parameter's lookup failing is a database failure, not a missing
 * feature. */
TEST_F(FeatureTest, AFailedParameterLookupFails) {
  bool exists = true;
  FEATURE_TYPE type = -1;
  std::string default_value;
  bool computed = false;
  // With the table gone the parameter's lookup fails, and the query failure is followed by the
  // parameter line.
  db().run("DROP TABLE features");
  EXPECT_FALSE(
      db().featureExists("first_monad(span)", WORD, exists, type, default_value, computed));
  EXPECT_EQ(
      db().layerError(),
      queryFailed("OmfDB::featureExists", "SELECT feature_type_id, default_value, computed\n"
                                          "FROM features\n"
                                          "WHERE object_type_id = 65536\n"
                                          "      AND feature_name = 'ftr_span'") +
          "OmfDB::featureExists: parameter1 feature did not exist for feature "
          "first_monad(span)\n");
  // exists keeps its start value true: it is not written on this failure.
  EXPECT_TRUE(exists);

  db().clearLocalError();
  // A parameter that is not an identifier is refused, with the same parameter line after it.
  EXPECT_FALSE(
      db().featureExists("monad_count(it's)", WORD, exists, type, default_value, computed));
  EXPECT_EQ(db().layerError(),
            "OmfDB::featureExists: The name 'it's' is not an identifier.\n"
            "OmfDB::featureExists: parameter1 feature did not exist for feature "
            "monad_count(it's)\n");
}

TEST_F(FeatureTest, ReadFailuresAreReported) {
  // This row goes into the table dropped next; the replacement declares no NOT NULL, so a NULL
  // default can be stored.
  db().run("INSERT INTO features VALUES (65536, 'ftr_gloss', 1, 'x', 'N')");
  db().run("DROP TABLE features");
  db().run("CREATE TABLE features (object_type_id INT, feature_name TEXT, "
           "feature_type_id INT, default_value TEXT, computed CHAR(1))");
  db().run("INSERT INTO features VALUES (65536, 'ftr_gloss', 1, NULL, 'N')");
  std::list<FeatureInfo> features;
  // The NULL default makes the reader fail with its NULL VALUE text; featureExists meets the same
  // row.
  EXPECT_FALSE(db().getFeaturesForObjectType(WORD, features));
  EXPECT_EQ(db().layerError(), "OmfDB::getFeaturesForObjectType: NULL VALUE EXCEPTION.\n");
  db().clearLocalError();
  bool exists = false;
  FEATURE_TYPE type = 0;
  std::string default_value;
  bool computed = false;
  EXPECT_FALSE(db().featureExists("gloss", WORD, exists, type, default_value, computed));
  EXPECT_EQ(db().layerError(), "OmfDB::featureExists: NULL VALUE EXCEPTION.\n");
  db().clearLocalError();
  // The quote makes the name fail the identifier check, which is reported instead of the NULL.
  EXPECT_FALSE(db().featureExists("gloss'", WORD, exists, type, default_value, computed));
  EXPECT_EQ(db().layerError(),
            "OmfDB::featureExists: The name 'gloss'' is not an identifier.\n");
}

/*
 * Adding a column on SQLite: the default goes into every existing row.
 */

class AddColumnTest : public FeatureTest {
protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // Three objects exist before any column is added, so each test can see the default copied into
    // every row; no features rows are made.
    db().run("CREATE TABLE word_objects (object_id_d INTEGER PRIMARY KEY NOT NULL, "
             "first_monad INT NOT NULL, last_monad INT NOT NULL)");
    db().run("INSERT INTO word_objects VALUES (1, 1, 1), (2, 2, 3), (3, 4, 4)");
  }

  bool add(const FeatureInfo& feature) {
    // "Word" reaches the table word_objects, so the type name is lower-cased.
    return db().addFeatureToOT_objects("Word", WORD, kORTSingleRange, kMUTWithoutUniqueMonads,
                                       feature);
  }

  /* The column's stored default and its distinct values. */
  std::string defaultAndValues(const std::string& column) {
    // The column name is spliced into the query text; dflt_value is SQLite's stored default
    // expression, with text quoted.
    return db().selectText("SELECT dflt_value FROM pragma_table_info('word_objects') "
                           "WHERE name = '" +
                           column + "'") +
           " / " + rows("SELECT DISTINCT " + column + " AS r FROM word_objects");
  }
};

TEST_F(AddColumnTest, ScalarsListsAndStringsGetTheirDefault) {
  // The default contains a quote, which must be doubled in the column's DDL.
  ASSERT_TRUE(add(FeatureInfo("gloss", "", FEATURE_TYPE_STRING, "it's")))
      << db().errorMessage();
  ASSERT_TRUE(add(FeatureInfo("count", "", FEATURE_TYPE_INTEGER, "-7")));
  ASSERT_TRUE(add(FeatureInfo("ints", "", FEATURE_TYPE_LIST_OF_INTEGER, " 1 2 ")));
  ASSERT_TRUE(add(FeatureInfo("parent", "", FEATURE_TYPE_ID_D, "12")));
  // The string default is stored as the literal 'it''s', and each row holds it's.
  EXPECT_EQ(defaultAndValues("ftr_gloss"), "'it''s' / it's");
  EXPECT_EQ(defaultAndValues("ftr_count"), "-7 / -7");
  EXPECT_EQ(defaultAndValues("ftr_ints"), "'' / ");
  EXPECT_EQ(defaultAndValues("ftr_parent"), "12 / 12");
  // ALTER TABLE neither adds nor loses rows.
  EXPECT_EQ(db().selectText("SELECT count(*) FROM word_objects"), "3");
  // The two spaces before DEFAULT come from the declaration's trailing space after NOT NULL.
  EXPECT_NE(db().createTextOf("word_objects").find("ftr_gloss TEXT NOT NULL  DEFAULT 'it''s'"),
            std::string::npos);
}

/* A number's default reaches SQL as the number it reads. */
TEST_F(AddColumnTest, ANumbersDefaultIsWrittenAsANumber) {
  // Only the leading number 5 ends up as the column's default; the rest of the text is not run, so
  // the features table is still there.
  ASSERT_TRUE(add(FeatureInfo("count", "", FEATURE_TYPE_INTEGER, "5; DROP TABLE features")));
  EXPECT_EQ(defaultAndValues("ftr_count"), "5 / 5");
  EXPECT_NE(db().createTextOf("features"), "");
}

/* Sets are stored in compact form, which the readers decode. */
TEST_F(AddColumnTest, ASetOfMonadsGetsItsCompactFormAndFirstMonad) {
  ASSERT_TRUE(add(FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 3-5 } ")))
      << db().errorMessage();
  ASSERT_TRUE(add(FeatureInfo("gap", "", FEATURE_TYPE_SET_OF_MONADS, " { } ")));
  const std::string compact = SetOfMonads(3, 5).toCompactString();
  // Stored as quoted compact text; first_monad_ftr_span gets 3, the set's lowest monad.
  EXPECT_EQ(defaultAndValues("ftr_span"), "'" + compact + "' / " + compact);
  EXPECT_EQ(defaultAndValues("first_monad_ftr_span"), "3 / 3");
  // Reading the compact text back gives the original set.
  EXPECT_EQ(SetOfMonads(db().selectText("SELECT ftr_span FROM word_objects")).toString(),
            " { 3-5 } ");
  EXPECT_EQ(defaultAndValues("ftr_gap"), "'' / ");
  // The empty set gets empty text, and its first-monad column gets 2100000000.
  EXPECT_EQ(defaultAndValues("first_monad_ftr_gap"), "2100000000 / 2100000000");
  // Each set adds two columns after the existing ones: its own, then first_monad_ftr_ and its
  // name.
  EXPECT_EQ(columnsOf("word_objects"),
            "object_id_d|first_monad|last_monad|ftr_span|first_monad_ftr_span|ftr_gap|"
            "first_monad_ftr_gap");
}

/* Existing objects hold the id_d of the default string in the set. */
TEST_F(AddColumnTest, AStringFromASetGetsTheIdOfItsDefault) {
  // The set table is made beforehand with go at id 1, so the default be must be inserted as a new
  // string.
  db().run("CREATE TABLE word_ftr_lemma_set (id_d INTEGER PRIMARY KEY NOT NULL, "
           "string_value TEXT NOT NULL)");
  db().run("INSERT INTO word_ftr_lemma_set VALUES (1, 'go')");
  ASSERT_TRUE(add(FeatureInfo("lemma", "", FROM_SET_STRING, "be"))) << db().errorMessage();
  // be gets id 2, the next after go, and that id is both the column default and every row's value.
  EXPECT_EQ(defaultAndValues("ftr_lemma"), "2 / 2");
  EXPECT_EQ(rows("SELECT id_d || ':' || string_value AS r FROM word_ftr_lemma_set"),
            "1:go|2:be");
  std::string text;
  // The new string also went into the string-set cache.
  EXPECT_TRUE(db().findID_DInStringSetCache(WORD, "ftr_lemma", 2, text));
  EXPECT_EQ(text, "be");
}

TEST_F(AddColumnTest, AFailedStatementChangesNothing) {
  ASSERT_TRUE(add(FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 2 } ")));
  // Snapshot before the conflicting column exists.
  const std::string before = db().createTextOf("word_objects");
  /* The second column of a set already exists: the first is rolled back. */
  db().run("ALTER TABLE word_objects ADD COLUMN first_monad_ftr_other INT");
  // Snapshot with the hand-made first_monad_ftr_other column, the state the failed add must return
  // to.
  const std::string before_second = db().createTextOf("word_objects");
  // The set's first ALTER succeeds and the second collides; the failure text shows the second
  // query.
  EXPECT_FALSE(add(FeatureInfo("other", "", FEATURE_TYPE_SET_OF_MONADS, " { 2 } ")));
  EXPECT_EQ(db().layerError(),
            queryFailed("SQLite3OmfDB::addFeatureToOT_objects",
                        "ALTER TABLE word_objects ADD COLUMN  first_monad_ftr_other INT "
                        "DEFAULT 2"));
  // Equal to the snapshot just before, so the ftr_other column added by the first step is gone
  // again.
  EXPECT_EQ(db().createTextOf("word_objects"), before_second);
  EXPECT_NE(before, before_second);

  db().clearLocalError();
  // A quote in the feature name is refused as not an identifier.
  EXPECT_FALSE(add(FeatureInfo("x'", "", FEATURE_TYPE_STRING, "")));
  EXPECT_EQ(db().layerError(),
            "SQLite3OmfDB::addFeatureToOT_objects: The name 'x'' is not an identifier.\n");
}

/*
 * The index map of the table rebuild.
 */

TEST(IndexMapTest, IndexTextsAreParsedWordByWord) {
  IndexMap map;
  // Leading whitespace and newlines are accepted; columns are stored with ", " between names and a
  // trailing space.
  EXPECT_TRUE(SQLite3OmfDB::parseIndexSQL("  CREATE UNIQUE INDEX u ON t (a,\n b)\n", map));
  EXPECT_TRUE(SQLite3OmfDB::parseIndexSQL("CREATE INDEX wordo_fm_i\nON word_objects\n"
                                          "(first_monad)\n",
                                          map));
  // Keywords must be upper case and in the order CREATE [UNIQUE] INDEX name ON table (...);
  // anything else, empty or blank text included, returns false and adds nothing.
  for (const char* refused :
       {"create index i on t (a)", "CREATE TABLE t (a)", "CREATE UNIQUE i ON t (a)",
        "CREATE INDEX i OF t (a)", "CREATE INDEX i", "CREATE", "", "   "}) {
    EXPECT_FALSE(SQLite3OmfDB::parseIndexSQL(refused, map)) << refused;
  }
  // Only the two accepted texts are in the map.
  ASSERT_EQ(map.size(), 2u);
  EXPECT_TRUE(map["u"].isUnique);
  EXPECT_EQ(map["u"].columns, "(a, b) ");
  EXPECT_FALSE(map["wordo_fm_i"].isUnique);
  EXPECT_EQ(map["wordo_fm_i"].columns, "(first_monad) ");

  /* The same name again replaces the entry. */
  EXPECT_TRUE(SQLite3OmfDB::parseIndexSQL("CREATE INDEX u ON t (c)", map));
  EXPECT_FALSE(map["u"].isUnique);
  EXPECT_EQ(map["u"].columns, "(c) ");
}

TEST(IndexMapTest, AnIndexGoesWithEveryColumnContainingTheFeatures) {
  // Keys are index names; values hold the unique flag and column text in parseIndexSQL's form.
  IndexMap map = {{"w_a", {false, "(ftr_a) "}},
                  {"w_ab", {false, "(FTR_AB) "}},
                  {"w_b", {true, "(ftr_b, first_monad) "}},
                  {"w_ba", {false, "(ftr_ba) "}}};
  // ftr_a is matched anywhere in the column text, ignoring case: w_a and w_ab (FTR_AB) go, while
  // ftr_b and ftr_ba do not contain it and stay.
  SQLite3OmfDB::removeIndicesOnFeature("A", map);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.count("w_b"), 1u);
  EXPECT_EQ(map.count("w_ba"), 1u);

  std::list<FeatureInfo> features = {
      FeatureInfo("self", "", FEATURE_TYPE_ID_D, "0"),
      FeatureInfo("Gloss", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("lemma", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("first_monad", "span", FEATURE_TYPE_INTEGER, "")};
  // Only lemma remains: Gloss goes despite its case, and self and first_monad(span) are taken out
  // of the list as well.
  SQLite3OmfDB::removeFeatureFromList(features, "gloss");
  EXPECT_EQ(namesOf(features), "lemma:1");
}

TEST_F(FeatureTest, IndicesAreSavedAndMadeAgain) {
  // The UNIQUE constraint makes an automatic index without SQL and other_i belongs to another
  // table; neither may enter the map.
  db().run("CREATE TABLE word_objects (object_id_d INTEGER PRIMARY KEY, first_monad INT, "
           "ftr_a INT, ftr_ab INT, UNIQUE (first_monad, ftr_a))");
  db().run("CREATE INDEX word_ftr_ab_i\nON word_objects\n(ftr_ab)\n");
  db().run("CREATE UNIQUE INDEX wordo_fm_i ON word_objects (first_monad, ftr_ab)");
  db().run("CREATE TABLE other (a INT)");
  db().run("CREATE INDEX other_i ON other (a)");
  IndexMap map;
  // "Word" finds word_objects' two created indices.
  ASSERT_TRUE(db().getIndices("Word", map)) << db().errorMessage();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map["word_ftr_ab_i"].columns, "(ftr_ab) ");
  EXPECT_TRUE(map["wordo_fm_i"].isUnique);

  const std::string before = indicesOf("word_objects");
  db().run("DROP INDEX word_ftr_ab_i");
  db().run("DROP INDEX wordo_fm_i");
  // Each entry is made again as CREATE [UNIQUE] INDEX name, a newline, ON table, a newline, then
  // its column text.
  ASSERT_TRUE(db().createIndicesFromIndexMap("word", map)) << db().errorMessage();
  EXPECT_EQ(indicesOf("word_objects"),
            "word_ftr_ab_i=CREATE INDEX word_ftr_ab_i\nON word_objects\n(ftr_ab) |"
            "wordo_fm_i=CREATE UNIQUE INDEX wordo_fm_i\nON word_objects\n"
            "(first_monad, ftr_ab) ");
  EXPECT_NE(before, "");
  // An empty map has nothing to create and succeeds.
  EXPECT_TRUE(db().createIndicesFromIndexMap("word", IndexMap()));

  db().clearLocalError();
  // The index already exists again, so CREATE fails and the query is reported.
  EXPECT_FALSE(
      db().createIndicesFromIndexMap("word", {{"word_ftr_ab_i", {false, "(ftr_ab) "}}}));
  EXPECT_EQ(db().layerError(),
            queryFailed("SQLite3OmfDB::createIndicesFromIndexMap",
                        "CREATE INDEX word_ftr_ab_i\nON word_objects\n(ftr_ab) "));
}

/* Index definitions come back out of the file: each is run as exactly one
 * statement. */
TEST_F(FeatureTest, TextAfterAnIndexDefinitionIsRefusedUnrun) {
  db().run("CREATE TABLE word_objects (object_id_d INTEGER PRIMARY KEY, ftr_a INT)");
  db().run("CREATE TABLE victim (a INT)");
  // Column text that carries a second statement after the first.
  const IndexMap map = {{"word_ftr_a_i", {false, "(ftr_a); DROP TABLE victim; "}}};
  // The query fails as a whole: victim keeps its table and no index is made.
  EXPECT_FALSE(db().createIndicesFromIndexMap("word", map));
  EXPECT_EQ(db().layerError(), queryFailed("SQLite3OmfDB::createIndicesFromIndexMap",
                                           "CREATE INDEX word_ftr_a_i\nON word_objects\n"
                                           "(ftr_a); DROP TABLE victim; "));
  EXPECT_NE(db().createTextOf("victim"), "");
  EXPECT_EQ(indicesOf("word_objects"), "");

  /* A stored definition that does not parse stops the reading. */
  db().clearLocalError();
  // Both stored texts parse, so reading succeeds; the lower-case text made after them does not,
  // and getIndices then returns false without an error message.
  db().run("CREATE INDEX word_x_i ON word_objects(ftr_a)");
  db().run("CREATE INDEX Word_y_i ON word_objects (ftr_a)");
  IndexMap read;
  EXPECT_TRUE(db().getIndices("word", read));
  db().run("DROP INDEX Word_y_i");
  db().run("create index word_z_i on word_objects (ftr_a)");
  EXPECT_FALSE(db().getIndices("word", read));
  EXPECT_EQ(db().layerError(), "");
}

/*
 * The monad index.
 */

TEST_F(FeatureTest, TheMonadIndexIsAnRTreeTableMadeAndDroppedOnDemand) {
  // Expected stored text of the R-tree table, with id and the two monad bounds.
  const std::string created = "CREATE VIRTUAL TABLE word_monad_index USING rtree(\n"
                              "   id,\n"
                              "   first_monad,\n"
                              "   last_monad)";
  ASSERT_TRUE(db().createMonadIndexOnOTObjects("Word", kORTSingleRange))
      << db().errorMessage();
  EXPECT_EQ(db().createTextOf("word_monad_index"), created);
  // A row that the next create must remove.
  db().run("INSERT INTO word_monad_index VALUES (1, 2, 3)");
  /* Made again: empty. */
  ASSERT_TRUE(db().createMonadIndexOnOTObjects("word", kORTMultipleRange));
  EXPECT_EQ(db().selectText("SELECT count(*) FROM word_monad_index"), "0");
  // Table names fold case: WORD drops word_monad_index.
  EXPECT_TRUE(db().dropMonadIndexOnOTObjects("WORD"));
  EXPECT_EQ(db().createTextOf("word_monad_index"), "");
  // Dropping an index that is already gone still succeeds and leaves no error.
  EXPECT_TRUE(db().dropMonadIndexOnOTObjects("word"));
  EXPECT_EQ(db().layerError(), "");

  // Parentheses in the type name fail the identifier check.
  EXPECT_FALSE(db().createMonadIndexOnOTObjects("w(x)", kORTSingleRange));
  EXPECT_EQ(db().layerError(),
            "SQLite3OmfDB::createMonadIndexOnOTObjects: The name 'w(x)' is not an "
            "identifier.\n");
}

/*
 * Features of object types, end to end.
 */

TEST_F(FeatureTest, ATypesFeaturesListInTypeOrder) {
  // makeType lists pos before lemma; the order read back below differs.
  const id_d_t word =
      makeType("Word", {FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "noun"),
                        FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  reopen();
  std::list<FeatureInfo> features;
  EXPECT_TRUE(db().getFeaturesForObjectType(word, features));
  // After reopening, features come back by ascending type code: self 3, lemma 513, pos 131076;
  // self is added by createObjectType.
  EXPECT_EQ(namesOf(features), "self:3,lemma:513,pos:131076");
  // lemma has an empty default; self is the only computed row.
  EXPECT_EQ(featureRows(word), "ftr_lemma:513::N|ftr_pos:131076:noun:N|ftr_self:3:0:Y");
}

TEST_F(FeatureTest, AddingToAMissingTypeFailsAndRollsBack) {
  // The caches are filled first, so the failure can be seen to empty them.
  db().fillCaches();
  EXPECT_FALSE(
      db().addFeature("Nothing", WORD, FeatureInfo("gloss", "", FEATURE_TYPE_STRING, "")));
  EXPECT_EQ(db().layerError(),
            "OmfDB::addFeature: : object type Nothing did not exist failed.\n");
  // The failed add left no cache in use.
  EXPECT_EQ(db().cachesInUse(), 0);
  EXPECT_EQ(featureRows(WORD), "");
  // A transaction can begin, so the failed add left none open.
  EXPECT_TRUE(db().beginTransaction());
  db().clearLocalError();
  EXPECT_FALSE(
      db().addFeature("word x", WORD, FeatureInfo("gloss", "", FEATURE_TYPE_STRING, "")));
  EXPECT_EQ(db().layerError(), "OmfDB::addFeature: The name 'word x' is not an identifier.\n");
}

TEST_F(FeatureTest, AddedFeaturesReachTableRowsAndCacheInOneTransaction) {
  const id_d_t word = makeType("Word", {FeatureInfo("surface", "", FEATURE_TYPE_STRING, "")});
  db().run("INSERT INTO word_objects (object_id_d, first_monad, last_monad, ftr_surface) "
           "VALUES (1, 1, 1, 'a'), (2, 2, 2, 'b')");
  // An upper-case type name and a mixed-case feature name, both folded.
  ASSERT_TRUE(db().addFeature(
      "WORD", word,
      FeatureInfo("Lemma", "",
                  FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX | FEATURE_TYPE_FROM_SET,
                  "be")))
      << db().errorMessage();
  ASSERT_TRUE(db().addFeature(
      "word", word,
      FeatureInfo("count", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "4")));
  // Both old objects got lemma id 1, the first string of the new set, and count 4.
  EXPECT_EQ(rows("SELECT ftr_surface || ':' || ftr_lemma || ':' || ftr_count AS r "
                 "FROM word_objects ORDER BY object_id_d"),
            "a:1:4|b:1:4");
  EXPECT_EQ(rows("SELECT string_value AS r FROM word_ftr_lemma_set"), "be");
  // Type codes are stored with their flags: count 256, lemma 769.
  EXPECT_EQ(featureRows(word),
            "ftr_count:256:4:N|ftr_lemma:769:be:N|ftr_self:3:0:Y|ftr_surface:1::N");
  // The WITH INDEX flag also gives the set table an index.
  EXPECT_NE(indicesOf("word_ftr_lemma_set"), "");
  // Cache in creation order: surface and self from makeType, then the two added features.
  EXPECT_EQ(db().cachedFeatures(word), "surface:1::0|self:3:0:1|lemma:769:be:0|count:256:4:0");
  reopen();
  std::list<FeatureInfo> features;
  EXPECT_TRUE(db().getFeaturesForObjectType(word, features));
  // After reopening, type-code order again: 1, 3, 256, 769.
  EXPECT_EQ(namesOf(features), "surface:1,self:3,count:256,lemma:769");
}

/* Inside a caller's transaction that is then rolled back, nothing of the
 * feature stays: not the column, the row, the set, nor a cache entry. */
TEST_F(FeatureTest, ARolledBackAddLeavesNeitherRowsNorCache) {
  const id_d_t word = makeType("Word", {});
  const std::string before = db().createTextOf("word_objects");
  ASSERT_TRUE(db().beginTransaction());
  // The add runs inside the caller's transaction and fills the cache before the caller decides.
  ASSERT_TRUE(db().addFeature("word", word, FeatureInfo("lemma", "", FROM_SET_STRING, "x")));
  EXPECT_NE(db().cachedFeatures(word), "");
  // The abort must also drop the feature cache entry and the string-set entry filled during the
  // transaction.
  ASSERT_TRUE(db().abortTransaction());
  EXPECT_EQ(db().cachedFeatures(word), "");
  EXPECT_EQ(db().stringSets().entryCount(), 0u);
  EXPECT_EQ(db().createTextOf("word_objects"), before);
  EXPECT_EQ(db().createTextOf("word_ftr_lemma_set"), "");
  // The table no longer knows lemma either.
  EXPECT_FALSE(lookUp("lemma", word).exists);
}

/* A string default enters the database as the features row, as the value
 * of existing objects and, FROM SET, into the set: with a zero byte it
 * could not be read back whole, so it is refused. */
TEST_F(FeatureTest, AStringDefaultWithAZeroByteIsRefused) {
  const id_d_t word = makeType("Word", {});
  db().run("INSERT INTO word_objects (object_id_d, first_monad, last_monad) VALUES (1, 1, 1)");
  // Three bytes with a zero in the middle; the length constructor keeps all of them.
  const std::string zero("a\0b", 3);
  const std::string reason = "The value of feature 'gloss' holds a zero byte. failed.\n";
  const std::string columns = columnsOf("word_objects");
  const std::string features = featureRows(word);
  // Each string type, plain or FROM SET, with or without index.
  for (FEATURE_TYPE type :
       {FEATURE_TYPE_STRING, FEATURE_TYPE_ASCII, FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET,
        FEATURE_TYPE_ASCII | FEATURE_TYPE_FROM_SET | FEATURE_TYPE_WITH_INDEX}) {
    SCOPED_TRACE(type);
    const FeatureInfo gloss("gloss", "", type, zero);
    db().clearLocalError();
    // createFeature refuses, so no features row is written.
    EXPECT_FALSE(db().createFeature("word", word, gloss));
    EXPECT_EQ(db().layerError(), "OmfDB::createFeature: " + reason);
    db().clearLocalError();
    EXPECT_FALSE(db().addFeatureToOT_objects("word", word, kORTSingleRange,
                                             kMUTWithoutUniqueMonads, gloss));
    EXPECT_EQ(db().layerError(), "SQLite3OmfDB::addFeatureToOT_objects: " + reason);
    db().clearLocalError();
    // addFeature's text holds the reason among its other lines.
    EXPECT_FALSE(db().addFeature("word", word, gloss));
    EXPECT_NE(db().layerError().find(reason), std::string::npos) << db().layerError();
    id_d_t phrase = NIL;
    db().clearLocalError();
    // createObjectType's failure text begins with createFeature's refusal.
    EXPECT_FALSE(db().createObjectType("Phrase", {gloss}, kORTSingleRange,
                                       kMUTWithoutUniqueMonads, phrase));
    EXPECT_EQ(db().layerError().find("OmfDB::createFeature: " + reason), 0u)
        << db().layerError();
    // After all four refusals nothing changed: columns and rows as before, no set table and no
    // phrase table.
    EXPECT_EQ(columnsOf("word_objects"), columns);
    EXPECT_EQ(featureRows(word), features);
    EXPECT_EQ(db().createTextOf("word_ftr_gloss_set"), "");
    EXPECT_EQ(db().createTextOf("phrase_objects"), "");
  }
  /* The layer's own column operation takes the same rule. */
  db().clearLocalError();
  // Calls the base layer's implementation directly, passing over the SQLite override.
  EXPECT_FALSE(db().OmfDB::addFeatureToOT_objects(
      "word", word, kORTSingleRange, kMUTWithoutUniqueMonads,
      FeatureInfo("gloss", "", FEATURE_TYPE_STRING, zero)));
  EXPECT_EQ(db().layerError(), "OmfDB::addFeatureToOT_objects: " + reason);
  EXPECT_EQ(columnsOf("word_objects"), columns);
}

TEST_F(FeatureTest, DroppingAFeatureKeepsEveryObjectValueAndIndex) {
  // Multiple range gives word_objects a monads column; four indexed features sit beside the set
  // and the FROM SET column.
  const id_d_t word =
      makeType("Word",
               {FeatureInfo("surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX, ""),
                FeatureInfo("lemma", "", FROM_SET_STRING, ""),
                FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, ""),
                FeatureInfo("a", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0"),
                FeatureInfo("ab", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0"),
                FeatureInfo("b", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0")},
               kORTMultipleRange, kMUTWithoutUniqueMonads);
  db().run("INSERT INTO word_ftr_lemma_set VALUES (1, 'go'), (2, 'be')");
  // Values by column: id, first_monad, last_monad, monads, surface, lemma id 1 or 2, span,
  // first_monad_ftr_span, then ftr_a, ftr_ab and ftr_b as 2i, 3i and 4i.
  db().run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
           "INSERT INTO word_objects SELECT i, i, i + 1, 'x' || i, 's' || i, i % 2 + 1, "
           "'y' || i, i, i * 2, i * 3, i * 4 FROM n");
  // A hand-made index that does not mention ftr_a and must survive the rebuild.
  db().run("CREATE INDEX word_extra_i ON word_objects (ftr_b, first_monad)");
  // Every column except ftr_a and ftr_ab, concatenated per row, so any value lost or moved by the
  // rebuild changes the string.
  const std::string survivors =
      "SELECT object_id_d || ':' || first_monad || ':' || last_monad || ':' || monads || ':' "
      "|| ftr_surface || ':' || ftr_lemma || ':' || ftr_span || ':' || first_monad_ftr_span "
      "|| ':' || ftr_b AS r FROM word_objects ORDER BY object_id_d";
  const std::string before = rows(survivors);
  // Before: four indices from WITH INDEX, the hand-made one and wordo_fm_i.
  ASSERT_EQ(indexColumnsOf("word_objects"),
            "word_extra_i:ftr_b,first_monad|word_ftr_a_i:ftr_a|word_ftr_ab_i:ftr_ab|"
            "word_ftr_b_i:ftr_b|word_ftr_surface_i:ftr_surface|wordo_fm_i:first_monad");

  // "A" in upper case still names ftr_a.
  ASSERT_TRUE(
      db().dropFeature("Word", "A", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, word))
      << db().errorMessage();
  // Values match row for row after the rebuild.
  EXPECT_EQ(rows(survivors), before);
  EXPECT_EQ(db().selectText("SELECT count(*) FROM word_objects"), "1000");
  EXPECT_EQ(columnsOf("word_objects"),
            "object_id_d|first_monad|last_monad|monads|ftr_surface|ftr_lemma|ftr_span|"
            "first_monad_ftr_span|ftr_ab|ftr_b");
  /* Every index but those mentioning ftr_a, also as part of ftr_ab. */
  EXPECT_EQ(indexColumnsOf("word_objects"),
            "word_extra_i:ftr_b,first_monad|word_ftr_b_i:ftr_b|"
            "word_ftr_surface_i:ftr_surface|wordo_fm_i:first_monad");
  // No table under the backup name is left behind.
  EXPECT_EQ(db().createTextOf("word_objects_backup"), "");
  // Only ftr_a's row is gone; surface shows as 257, its index flag included.
  EXPECT_EQ(featureRows(word),
            "ftr_ab:256:0:N|ftr_b:256:0:N|ftr_lemma:513::N|ftr_self:3:0:Y|ftr_span:5::N|"
            "ftr_surface:257::N");
  EXPECT_FALSE(lookUp("a", word).exists);

  /* A set of monads takes both of its columns along. */
  ASSERT_TRUE(db().dropFeature("word", "span", FEATURE_TYPE_SET_OF_MONADS, word))
      << db().errorMessage();
  EXPECT_EQ(columnsOf("word_objects"),
            "object_id_d|first_monad|last_monad|monads|ftr_surface|ftr_lemma|ftr_ab|ftr_b");
  EXPECT_EQ(db().selectText("SELECT count(*) FROM word_objects"), "1000");
}

TEST_F(FeatureTest, DroppingAStringFromASetDropsItsTableAndForgetsIt) {
  const id_d_t word = makeType("Word", {FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  std::string id_d;
  // The true argument lets go be added to the set, so both the set table and the cache have an
  // entry.
  ASSERT_TRUE(db().getID_DFromStringSet("word", word, "ftr_lemma", "'go'", "go", true, id_d));
  EXPECT_TRUE(lookUp("lemma", word).exists);
  ASSERT_TRUE(db().dropFeature("word", "lemma", FROM_SET_STRING, word)) << db().errorMessage();
  EXPECT_EQ(db().createTextOf("word_ftr_lemma_set"), "");
  // The string-set cache has no entry left for the dropped column.
  EXPECT_EQ(db().stringSets().entryCount(), 0u);
  EXPECT_EQ(db().cachedFeatures(word), "self:3:0:1");
  EXPECT_FALSE(lookUp("lemma", word).exists);

  /* Made again under the same name: a new, empty set. */
  ASSERT_TRUE(db().addFeature("word", word, FeatureInfo("lemma", "", FROM_SET_STRING, "be")));
  id_d = "unset";
  // With creation off, go is not found in the new set and the id is "0".
  ASSERT_TRUE(db().getID_DFromStringSet("word", word, "ftr_lemma", "'go'", "go", false, id_d));
  EXPECT_EQ(id_d, "0");
}

TEST_F(FeatureTest, DropFailuresNameTheirStep) {
  const id_d_t word = makeType("Word", {FeatureInfo("lemma", "", FROM_SET_STRING, "")});
  // The set table is removed by hand so that the drop fails at that step.
  db().run("DROP TABLE word_ftr_lemma_set");
  EXPECT_FALSE(db().dropFeature("word", "lemma", FROM_SET_STRING, word));
  EXPECT_EQ(db().layerError(),
            queryFailed("OmfDB::dropStringSetTable", "DROP TABLE word_ftr_lemma_set") +
                "OmfDB::dropFeature: dropping OT_ftr_FEATURE_NAME_set table for object type "
                "'word' and feature 'lemma' failed.\n");
  // The column and the features row are both still there after this failure.
  EXPECT_EQ(columnsOf("word_objects"), "object_id_d|first_monad|last_monad|ftr_lemma");
  EXPECT_TRUE(lookUp("lemma", word).exists);

  db().clearLocalError();
  // A table under the backup name blocks the rebuild's CREATE.
  db().run("CREATE TABLE word_objects_backup (a INT)");
  EXPECT_FALSE(db().dropFeature("word", "lemma", FROM_SET_STRING, word));
  // The set table is still missing, yet the failure reported is the rebuild's, so the columns are
  // handled before the set table.
  EXPECT_EQ(db().layerError().rfind("SQLite3OmfDB::dropFeatureFromOT_objects: Query '\n"
                                    "CREATE TABLE word_objects_backup (\n",
                                    0),
            0u);
  EXPECT_NE(db().layerError().find("OmfDB::dropFeature: dropFeatureFromOT_objects failed.\n"),
            std::string::npos);

  db().clearLocalError();
  // The feature name is refused as not an identifier.
  EXPECT_FALSE(db().dropFeature("word", "lemma; --", FROM_SET_STRING, word));
  EXPECT_EQ(db().layerError(),
            "OmfDB::dropFeature: The name 'lemma; --' is not an identifier.\n");
}

/* An object type and a feature whose tables pass the backend's limit work
 * under their shortened names. */
TEST_F(FeatureTest, OverlongNamesAreShortenedAndWorkEndToEnd) {
  // 1020 characters plus "_objects" pass the limit; both table names are cut to 1024 characters.
  const std::string type(1020, 'w');
  const std::string feature(40, 'f');
  const std::string objects = db().normalizeTableName(type + "_objects", false);
  const std::string set = db().normalizeTableName(type + "_ftr_" + feature + "_set", false);
  ASSERT_EQ(objects.size(), 1024u);
  ASSERT_EQ(set.size(), 1024u);

  const id_d_t id = makeType(type, {FeatureInfo("gloss", "", FEATURE_TYPE_STRING, "")});
  // The shortened name is the one the objects table was created under.
  db().run("INSERT INTO " + objects + " VALUES (1, 1, 2, 'g')");
  ASSERT_TRUE(db().addFeature(type, id, FeatureInfo(feature, "", FROM_SET_STRING, "x")))
      << db().errorMessage();
  // The one object gets id 1 of the new set, whose only string is the default x.
  EXPECT_EQ(db().selectText("SELECT ftr_" + feature + " FROM " + objects), "1");
  EXPECT_EQ(rows("SELECT string_value AS r FROM " + set), "x");

  // Dropping gloss rebuilds the table under its shortened name; the new feature's column remains.
  ASSERT_TRUE(db().dropFeature(type, "gloss", FEATURE_TYPE_STRING, id)) << db().errorMessage();
  EXPECT_EQ(columnsOf(objects), "object_id_d|first_monad|last_monad|ftr_" + feature);
  ASSERT_TRUE(db().dropFeature(type, feature, FROM_SET_STRING, id)) << db().errorMessage();
  EXPECT_EQ(db().createTextOf(set), "");
  EXPECT_EQ(db().selectText("SELECT count(*) FROM " + objects), "1");
  // Only self stays in features.
  EXPECT_EQ(featureRows(id), "ftr_self:3:0:Y");
}

/*
 * Enumeration defaults, with the constants answered here.
 */

namespace {

/* Knows the constant "noun" (7); "broken" makes the lookup fail. */
template <class DB>
class EnumAnswers : public DB {
public:
  using DB::DB;
  // Records enum_id; broken fails the lookup itself, noun exists as the default with value 7, and
  // any other name returns true with exists false.
  bool enumConstExists(const std::string& name, id_d_t enum_id, bool& exists, int32_t& value,
                       bool& is_default) override {
    askedWith = enum_id;
    if (name == "broken") {
      return false;
    }
    exists = name == "noun";
    if (exists) {
      value = 7;
      is_default = true;
    }
    return true;
  }
  // Every escape goes through a fresh SQLite3OmfDB.
  std::string escapeStringForSQL(const std::string& text) override {
    return SQLite3OmfDB("omf", "").escapeStringForSQL(text);
  }
  // Last enum_id passed in, 0 until a lookup happens.
  id_d_t askedWith = 0;
};

// EnumBackend tests the SQLite override, EnumLayer the base layer's own operations.
typedef EnumAnswers<OmfDBProbe<SQLite3OmfDB>> EnumBackend;
typedef EnumAnswers<OmfDBProbe<BaseOmfDB>> EnumLayer;

}  // namespace

TEST_F(AddColumnTest, AnEnumerationDefaultIsItsConstantsValue) {
  // Releases the fixture's connection so that the new backend alone uses the file.
  m_db.reset();
  EnumBackend backend(m_path, "");
  const std::string before = backend.createTextOf("word_objects");
  // verb is unknown, so exists comes back false.
  EXPECT_FALSE(backend.addFeatureToOT_objects(
      "word", WORD, kORTSingleRange, kMUTWithoutUniqueMonads,
      FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "verb")));
  EXPECT_EQ(backend.layerError(),
            "SQLite3OmfDB::addFeatureToOT_objects: Enum constant with name 'verb' did not "
            "exist.\n");
  EXPECT_FALSE(backend.addFeatureToOT_objects(
      "word", WORD, kORTSingleRange, kMUTWithoutUniqueMonads,
      FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "broken")));
  // The first line of the error is cut off here; the rest is the failed lookup's text.
  EXPECT_EQ(backend.layerError().substr(backend.layerError().find('\n') + 1),
            "SQLite3OmfDB::addFeatureToOT_objects: Database error: Could not find "
            "enumeration constant with name 'broken'.\n");
  // Neither failure changed the table.
  EXPECT_EQ(backend.createTextOf("word_objects"), before);

  ASSERT_TRUE(backend.addFeatureToOT_objects(
      "word", WORD, kORTSingleRange, kMUTWithoutUniqueMonads,
      FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "noun")));
  // The id passed to the lookup is the feature's full type code, 0x20000 | FEATURE_TYPE_ENUM.
  EXPECT_EQ(backend.askedWith, 0x20000 | FEATURE_TYPE_ENUM);
  // Every existing row got 7, the constant's value.
  EXPECT_EQ(backend.selectText("SELECT group_concat(DISTINCT ftr_pos) FROM word_objects"),
            "7");
}

/* The layer's own column operations, for backends that keep them. */
TEST_F(AddColumnTest, TheLayersOwnColumnOperations) {
  m_db.reset();
  EnumLayer layer(m_path);
  const auto columns = [&layer]() {
    return layer.selectText("SELECT group_concat(name, '|') FROM pragma_table_info("
                            "'word_objects')");
  };
  ASSERT_TRUE(layer.addFeatureToOT_objects(
      "Word", WORD, kORTSingleRange, kMUTWithoutUniqueMonads,
      FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "noun")))
      << layer.errorMessage();
  EXPECT_EQ(layer.selectText("SELECT group_concat(DISTINCT ftr_pos) FROM word_objects"), "7");
  // The base layer appends the column as INT with the constant's value as default.
  EXPECT_NE(layer.createTextOf("word_objects").find(", ftr_pos INT DEFAULT 7"),
            std::string::npos)
      << layer.createTextOf("word_objects");
  EXPECT_FALSE(layer.addFeatureToOT_objects(
      "word", WORD, kORTSingleRange, kMUTWithoutUniqueMonads,
      FeatureInfo("case", "", 0x20000 | FEATURE_TYPE_ENUM, "dative")));
  EXPECT_EQ(
      layer.layerError(),
      "OmfDB::addFeatureToOT_objects: Enum constant with name 'dative' did not exist.\n");
  // Type code 6 throws here too.
  EXPECT_THROW(
      layer.addFeatureToOT_objects("word", WORD, kORTSingleRange, kMUTWithoutUniqueMonads,
                                   FeatureInfo("odd", "", 6, "")),
      MonadexException);

  /* Dropping asks whether the feature exists; a set takes both columns. */
  layer.run("ALTER TABLE word_objects ADD COLUMN ftr_span TEXT");
  // The set's two columns and the features rows are made by hand, because dropping looks the
  // feature up first.
  layer.run("ALTER TABLE word_objects ADD COLUMN first_monad_ftr_span INT");
  ASSERT_TRUE(layer.createFeature("word", WORD,
                                  FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, "")));
  ASSERT_TRUE(layer.createFeature(
      "word", WORD, FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "noun")));
  layer.clearLocalError();
  // gloss has no features row: false, with no error text.
  EXPECT_FALSE(layer.dropFeatureFromOT_objects("word", "gloss", kORTSingleRange,
                                               kMUTWithoutUniqueMonads, WORD));
  EXPECT_EQ(layer.layerError(), "");
  // span takes ftr_span and first_monad_ftr_span with it.
  ASSERT_TRUE(layer.dropFeatureFromOT_objects("word", "span", kORTSingleRange,
                                              kMUTWithoutUniqueMonads, WORD))
      << layer.errorMessage();
  // The feature name's case is folded.
  ASSERT_TRUE(layer.dropFeatureFromOT_objects("word", "POS", kORTSingleRange,
                                              kMUTWithoutUniqueMonads, WORD));
  EXPECT_EQ(columns(), "object_id_d|first_monad|last_monad");
}

/*
 * GET FEATURES.
 */

namespace {

/* Knows the enumeration 0x20000 with noun (1) and verb (2); counts the
 * batches. */
class FeatureValuesProbe : public Probe {
public:
  using Probe::Probe;
  // Records every id asked for; with enumsLoad false it fails before adding constants.
  bool loadEnumConstantsIntoCache(id_d_t enum_id) override {
    loadedEnums.push_back(enum_id);
    if (!enumsLoad) {
      return false;
    }
    m_enumConstCache->addEnumConst(enum_id, "pos", EnumConstInfo("noun", 1, true));
    m_enumConstCache->addEnumConst(enum_id, "pos", EnumConstInfo("verb", 2, false));
    return true;
  }
  // Records how many id_ds each batch passes, then runs the real query.
  bool getFeaturesExec(const std::string& object_type_name, id_d_t object_type_id,
                       eObjectRangeType range_type, const std::list<FeatureInfo>& features,
                       const SetOfMonads& all_m_1, const IntegerList& id_ds,
                       std::list<std::list<std::string>>& rows) override {
    batches.push_back(id_ds.length());
    return Probe::getFeaturesExec(object_type_name, object_type_id, range_type, features,
                                  all_m_1, id_ds, rows);
  }
  std::list<id_d_t> loadedEnums;
  std::list<size_t> batches;
  bool enumsLoad = true;
};

// Cells joined by ",", rows by "|".
std::string joined(const std::list<std::list<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (const std::string& cell : row) {
      line += (line.empty() ? "" : ",") + cell;
    }
    text += (text.empty() ? "" : "|") + line;
  }
  return text;
}

}  // namespace

TEST_F(FeatureTest, GetFeaturesReadsObjectsInBatchesOfTwenty) {
  const std::list<FeatureInfo> declared = {
      FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("lemma", "", FROM_SET_STRING, ""),
      FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "noun"),
      FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, ""),
      FeatureInfo("ints", "", FEATURE_TYPE_LIST_OF_INTEGER, "")};
  const id_d_t word = makeType("Word", declared);
  db().run("INSERT INTO word_ftr_lemma_set VALUES (1, 'go'), (2, 'be')");
  /* Object i lies at monad 100 - i: within a batch, higher id_ds come
   * first. */
  db().run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 45) "
           "INSERT INTO word_objects SELECT i, 100 - i, 100 - i, 's' || i, i % 2 + 1, "
           "i % 2 + 1, '" +
           SetOfMonads(1, 2).toCompactString() + "', 1, ' ' || i || ' ' FROM n");
  // getFeatures loads all_m_1 from these tables (dropping min_m makes that step fail in the next
  // test); here they span 55 to 99, the monads of objects 45 down to 1.
  db().run("UPDATE min_m SET min_m = 55");
  db().run("UPDATE max_m SET max_m = 99");
  // Released so that the probe alone opens the file.
  m_db.reset();
  FeatureValuesProbe probe(m_path, "");

  // 46 id_ds: 1 to 45, which are objects, and 50, which is not.
  SetOfMonads id_ds(1, 45);
  id_ds.add(50);
  // Starts non-empty; 45 rows afterwards show the result is replaced, not appended to.
  std::list<std::list<std::string>> rows = {{"stale"}};
  const std::list<FeatureInfo> wanted = {
      FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("lemma", "", FROM_SET_STRING, ""),
      FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, ""),
      FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, ""),
      FeatureInfo("ints", "", FEATURE_TYPE_LIST_OF_INTEGER, ""),
      FeatureInfo("self", "", FEATURE_TYPE_ID_D, "")};
  ASSERT_TRUE(probe.getFeatures("word", word, kORTSingleRange, wanted, id_ds, rows))
      << probe.errorMessage();
  // 46 id_ds in batches of 20 give 20, 20 and 6; the last holds 41 to 45 and 50.
  EXPECT_EQ(probe.batches, (std::list<size_t>{20, 20, 6}));
  // One enumeration, loaded once for all batches.
  EXPECT_EQ(probe.loadedEnums, (std::list<id_d_t>{0x20000}));
  // 50 has no object and gives no row.
  ASSERT_EQ(rows.size(), 45u);
  // Within a batch, rows follow monad order, so higher ids come first: row 0 is 20 at monad 80,
  // row 19 is 1. lemma and pos are both i % 2 + 1, so 20 gives go and noun, and 1 gives be and
  // verb.
  EXPECT_EQ(joined({rows.front()}), "20,s20,go,noun, { 1-2 } , 20 ,20");
  EXPECT_EQ(joined({*std::next(rows.begin(), 19)}), "1,s1,be,verb, { 1-2 } , 1 ,1");
  // The second batch starts with 40; the third ends with 41.
  EXPECT_EQ(joined({*std::next(rows.begin(), 20)}), "40,s40,go,noun, { 1-2 } , 40 ,40");
  EXPECT_EQ(joined({rows.back()}), "41,s41,be,verb, { 1-2 } , 41 ,41");

  /* Without features every id_d gives its row, whether or not it is an
   * object's. */
  probe.batches.clear();
  SetOfMonads few(3, 3);
  few.add(99);
  // Without features, ids 3 and 99 come back as rows with no query, whether or not they are
  // objects.
  ASSERT_TRUE(probe.getFeatures("word", word, kORTSingleRange, {}, few, rows));
  EXPECT_EQ(joined(rows), "3|99");
  EXPECT_TRUE(probe.batches.empty());
}

TEST_F(FeatureTest, GetFeaturesFailuresNameTheirStep) {
  const id_d_t word =
      makeType("Word", {FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "noun")});
  m_db.reset();
  FeatureValuesProbe probe(m_path, "");
  std::list<std::list<std::string>> rows;
  const std::list<FeatureInfo> wanted = {
      FeatureInfo("pos", "", 0x20000 | FEATURE_TYPE_ENUM, "")};
  // Enumeration loading is made to fail first.
  probe.enumsLoad = false;
  EXPECT_FALSE(
      probe.getFeatures("word", word, kORTSingleRange, wanted, SetOfMonads(1, 2), rows));
  EXPECT_EQ(probe.layerError(),
            "getFeatures: Loading enumeration constants into cache failed.\n");

  probe.clearLocalError();
  probe.enumsLoad = true;
  // With the objects table gone the query step fails, its error followed by getFeatures' own line.
  probe.run("DROP TABLE word_objects");
  EXPECT_FALSE(
      probe.getFeatures("word", word, kORTSingleRange, wanted, SetOfMonads(1, 2), rows));
  const std::string text = probe.layerError();
  EXPECT_NE(text.find("OmfDB::getFeaturesExec: quering the DB. failed.\n"
                      "OmfDB::getFeatures: getting features. failed.\n"),
            std::string::npos)
      << text;

  probe.clearLocalError();
  // Without min_m the all_m_1 step fails.
  probe.run("DROP TABLE min_m");
  EXPECT_FALSE(
      probe.getFeatures("word", word, kORTSingleRange, wanted, SetOfMonads(1, 2), rows));
  EXPECT_NE(probe.layerError().find("getFeatures: Loading all_m_1 failed.\n"),
            std::string::npos);
}

TEST_F(FeatureTest, AnAddedEnumerationFeatureGivesObjectsItsDefaultsValue) {
  id_d_t pos = NIL;
  // createEnum returns the new id; noun is the default with 1, verb has 5.
  ASSERT_TRUE(db().createEnum("pos", pos)) << db().errorMessage();
  ASSERT_TRUE(db().createEnumConst(pos, "pos", EnumConstInfo("noun", 1, true)));
  ASSERT_TRUE(db().createEnumConst(pos, "pos", EnumConstInfo("verb", 5, false)));
  const id_d_t word = makeType("Word", {});
  db().run("INSERT INTO word_objects VALUES (1, 1, 1), (2, 2, 2)");
  // Type code pos + 4 with default verb: objects get 5, verb's value, not the enumeration's
  // default.
  ASSERT_TRUE(db().addFeature("word", word, FeatureInfo("pos", "", pos + 4, "verb")))
      << db().errorMessage();
  EXPECT_EQ(rows("SELECT ftr_pos AS r FROM word_objects"), "5|5");
  EXPECT_EQ(lookUp("pos", word).type, pos + 4);

  // The unknown constant gives the backend's error, then addFeature's line; no column or row is
  // added.
  EXPECT_FALSE(db().addFeature("word", word, FeatureInfo("case", "", pos + 4, "dative")));
  EXPECT_EQ(db().layerError(),
            "SQLite3OmfDB::addFeatureToOT_objects: Enum constant with name 'dative' did not "
            "exist.\n"
            "OmfDB::addFeature: addFeatureToOT_objects failed.\n");
  EXPECT_EQ(columnsOf("word_objects"), "object_id_d|first_monad|last_monad|ftr_pos");
  EXPECT_FALSE(lookUp("case", word).exists);
}
