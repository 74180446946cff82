/*
 * Tests the index layer of OmfDB over SQLite: the generic createIndex,
 * createIndexWithPrefixLengths and dropIndex calls, the standard and per-feature indices made when
 * an object type is created, and the bulk drop and re-create of a type's indices. Each test reads
 * back what SQLite stored, either the CREATE INDEX texts in sqlite_master or the catalogue of
 * names, and compares the layer's error text. That text grows by one line per failing call within
 * a test, so the expected strings list failures in call order. A name that is not an identifier is
 * refused before any SQL is sent, and with no connection every call fails without adding text.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "monadex/omfdb/omfdb.h"
#include "support_object_types.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Fixture whose helpers make single-range object types and dump the stored index texts for
// comparison.
class IndexTest : public ObjectTypesTest {
protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
  // returns a value; a failed creation is reported and the test goes on with the id left in place.
  id_d_t create(const std::string& name, eMonadUniquenessType uniqueness,
                const std::list<FeatureInfo>& features = {}) {
    // Starts at 0 so a caller never reads an unset id.
    id_d_t id = 0;
    EXPECT_TRUE(db().createObjectType(name, features, kORTSingleRange, uniqueness, id))
        << db().errorMessage();
    return id;
  }

  /* The CREATE INDEX texts SQLite keeps (as they were sent), sorted by
   * index name. */
  std::string indexTexts() {
    // Several rows come back joined by ';', as the expected strings show; indices SQLite makes
    // itself have no sql text and are left out.
    return db().rows("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                     "ORDER BY name");
  }
};

// The layer sends index name, table and column list on separate lines, each ending in a newline,
// and stores that text as sent; feature indices are named <type>_ftr_<feature>_i on the
// lower-cased table.
const char SURFACE_INDEX[] =
    "CREATE INDEX word_ftr_surface_i\nON word_objects\n(ftr_surface)\n";
const char COUNT_INDEX[] = "CREATE INDEX word_ftr_count_i\nON word_objects\n(ftr_count)\n";
// The standard index of a type without unique monads, on first_monad, named <type>o_fm_i.
const char FM_INDEX[] = "CREATE INDEX wordo_fm_i\nON word_objects\n(first_monad)\n";

}  // namespace

/*
 * Single indices.
 */

TEST_F(IndexTest, IndicesAreMadeAndDroppedByName) {
  db().run("CREATE TABLE t (a INT, b INT)");
  ASSERT_TRUE(db().createIndex("i", "t", {"a", "b"}));
  // A prefix length of 20 is given for column b.
  ASSERT_TRUE(db().createIndexWithPrefixLengths("j", "t", {{"b", 20}}));
  // The prefix length given for j does not show in the stored text: only the column name reaches
  // SQLite.
  EXPECT_EQ(indexTexts(), "CREATE INDEX i\nON t\n(a, b)\n;CREATE INDEX j\nON t\n(b)\n");

  // The table argument plays no part here: i is dropped although 'unused' names no table.
  db().dropIndex("i", "unused");
  EXPECT_EQ(indexTexts(), "CREATE INDEX j\nON t\n(b)\n");
  /* A missing index is the backend's business alone. */
  db().dropIndex("i", "t");
  // A missing index adds nothing to the layer's error text, while the connection still keeps its
  // own message.
  EXPECT_EQ(db().layerError(), "");
  EXPECT_NE(db().conn().getLocalError(), "");

  // Fails because the table does not exist.
  EXPECT_FALSE(db().createIndex("k", "missing", {"a"}));
  // Fails because j already exists; each failure appends one line quoting the exact query text,
  // wrapped in newlines.
  EXPECT_FALSE(db().createIndexWithPrefixLengths("j", "t", {{"a", 20}}));
  EXPECT_EQ(db().layerError(),
            "OmfDB::createIndex: Query '\nCREATE INDEX k\nON missing\n(a)\n\n' failed.\n"
            "OmfDB::createIndex: Query '\nCREATE INDEX j\nON t\n(a)\n\n' failed.\n");
}

// A 1030-character name is cut to 1024 by normalizeTableName; createIndex and dropIndex apply the
// same cut to both names, so the long names given still find the stored table and index.
TEST_F(IndexTest, LongIndexAndTableNamesAreShortened) {
  const std::string table(1030, 't');
  const std::string index(1030, 'i');
  const std::string stored_table = db().normalizeTableName(table, false);
  const std::string stored_index = db().normalizeTableName(index, false);
  ASSERT_EQ(stored_index.size(), 1024u);
  // The table is made under its stored, shortened name so that createIndex's own shortening lands
  // on it.
  db().run("CREATE TABLE " + stored_table + " (a INT)");
  ASSERT_TRUE(db().createIndex(index, table, {"a"})) << db().errorMessage();
  EXPECT_EQ(db().catalogue("index"), stored_index);
  EXPECT_EQ(db().createTextOf(stored_index),
            "CREATE INDEX " + stored_index + "\nON " + stored_table + "\n(a)\n");
  db().dropIndex(index, table);
  EXPECT_EQ(db().catalogue("index"), "");
}

// Every crafted name is refused before a query is sent, so table t and index i survive and the
// catalogue still holds only i.
TEST_F(IndexTest, OnlyIdentifiersReachSQLAsIndexNames) {
  db().run("CREATE TABLE t (a INT)");
  db().run("CREATE INDEX i ON t (a)");
  EXPECT_FALSE(db().createIndex("j ON t (a); DROP TABLE t; --", "t", {"a"}));
  EXPECT_FALSE(db().createIndex("j", "t (a); DROP TABLE t; --", {"a"}));
  EXPECT_FALSE(db().createIndexWithPrefixLengths("j", "t", {{"a); DROP TABLE t; --", 20}}));
  // dropIndex refuses the name as well and logs it under its own function name.
  db().dropIndex("i; DROP TABLE t", "t");
  EXPECT_EQ(
      db().layerError(),
      "OmfDB::createIndex: The name 'j ON t (a); DROP TABLE t; --' is not an identifier.\n"
      "OmfDB::createIndex: The name 't (a); DROP TABLE t; --' is not an identifier.\n"
      "OmfDB::createIndex: The name 'a); DROP TABLE t; --' is not an identifier.\n"
      "OmfDB::dropIndex: The name 'i; DROP TABLE t' is not an identifier.\n");
  EXPECT_EQ(db().catalogue("index"), "i");
}

// Name building needs no connection: type and feature names are lower-cased, so Word and Surface
// give word_objects and word_ftr_surface_i.
TEST(IndexNames, FeatureIndicesAreNamedByTypeAndColumn) {
  BareOmfDB db;
  std::string table;
  std::string index;
  db.getFeatureIndexNames("Word", "Surface", table, index);
  EXPECT_EQ(table, "word_objects");
  EXPECT_EQ(index, "word_ftr_surface_i");
}

/*
 * The indices of an objects table.
 */

TEST_F(IndexTest, TheStandardIndexFollowsTheMonadUniqueness) {
  // Without unique monads the only index made is the one on first_monad.
  create("Word", kMUTWithoutUniqueMonads);
  EXPECT_EQ(indexTexts(), FM_INDEX);
  ASSERT_TRUE(db().dropObjectType("Word", 65536));

  // With unique first monads, or unique first and last monads, the stored index texts show only an
  // index on object_id_d.
  for (eMonadUniquenessType uniqueness :
       {kMUTUniqueFirstMonads, kMUTUniqueFirstAndLastMonads}) {
    const id_d_t id = create("Word", uniqueness);
    EXPECT_EQ(indexTexts(), "CREATE INDEX wordo_id_d_i\nON word_objects\n(object_id_d)\n");
    ASSERT_TRUE(db().dropObjectType("Word", id));
  }
  EXPECT_EQ(db().layerError(), "");
}

// Only the string and integer features flagged WITH_INDEX get an index; the flagged enumeration
// gets none, and lemma has no flag.
TEST_F(IndexTest, FeaturesWithIndexGetOneUnlessTheyAreEnumerations) {
  const FEATURE_TYPE enumeration = 65536 | FEATURE_TYPE_ENUM;
  create("Word", kMUTWithoutUniqueMonads,
         {FeatureInfo("Surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX, ""),
          FeatureInfo("count", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0"),
          FeatureInfo("pos", "", enumeration | FEATURE_TYPE_WITH_INDEX, "noun"),
          FeatureInfo("lemma", "", FEATURE_TYPE_STRING, "")});
  EXPECT_EQ(db().catalogue("index"), "word_ftr_count_i;word_ftr_surface_i;wordo_fm_i");
  EXPECT_EQ(db().createTextOf("word_ftr_surface_i"), SURFACE_INDEX);
  EXPECT_EQ(db().createTextOf("word_ftr_count_i"), COUNT_INDEX);
}

TEST_F(IndexTest, DropAndCreateIndexesRemoveAndRemakeTheSameIndices) {
  create("Word", kMUTWithoutUniqueMonads,
         {FeatureInfo("Surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX, "")});
  const std::string made = indexTexts();
  ASSERT_EQ(made, std::string(SURFACE_INDEX) + ";" + FM_INDEX);

  // Reopening first makes the drop and the create run on a freshly opened file rather than on
  // state kept from creation.
  reopen();
  CaptureStderr();
  EXPECT_TRUE(db().dropIndicesOnObjectType("Word"));
  // The progress line names the table with the type's own case, Word_objects, though the table is
  // stored lower-cased.
  EXPECT_EQ(GetCapturedStderr(), "Dropping indices on Word_objects...!\n");
  EXPECT_EQ(indexTexts(), "");

  CaptureStderr();
  EXPECT_TRUE(db().createIndicesOnObjectType("Word"));
  EXPECT_EQ(GetCapturedStderr(), "Creating indices on Word_objects...!\n");
  // The re-created indices match the originals byte for byte.
  EXPECT_EQ(indexTexts(), made);
  EXPECT_EQ(db().layerError(), "");
}

/* Kept as it is: CREATE INDEXES reports success once the type is found. */
TEST_F(IndexTest, ASecondCreateIndexesFailsInsideAndSucceeds) {
  // Creating the type already made wordo_fm_i, so the second create's query fails.
  create("Word", kMUTWithoutUniqueMonads);
  CaptureStderr();
  EXPECT_TRUE(db().createIndicesOnObjectType("Word"));
  EXPECT_EQ(GetCapturedStderr(), "Creating indices on Word_objects...!\n");
  // The failure shows only in the error text, while the return value at the call above was true.
  EXPECT_EQ(db().layerError(), "OmfDB::createIndex: Query '\n"
                               "CREATE INDEX wordo_fm_i\nON word_objects\n(first_monad)\n"
                               "\n' failed.\n");
  EXPECT_EQ(indexTexts(), FM_INDEX);
}

TEST_F(IndexTest, IndicesOfAMissingTypeAreAFailure) {
  CaptureStderr();
  // When the type lookup fails no progress line is printed, unlike the cases that find the type.
  EXPECT_FALSE(db().createIndicesOnObjectType("Nothing"));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_FALSE(db().createIndicesOnOTObjects("Nothing"));
  EXPECT_FALSE(db().dropIndicesOnOTObjects("Nothing"));
  // Each of the three calls adds its own line, in call order.
  EXPECT_EQ(db().layerError(),
            "OmfDB::createIndicesOnObjectType: "
            "getting range type of object type Nothing failed.\n"
            "OmfDB::createIndicesOnOTObjects: object type Nothing did not exist.\n"
            "OmfDB::dropIndicesOnOTObjects: object type Nothing did not exist.\n");
}

TEST_F(IndexTest, AMonadIndexThatCannotBeDroppedFailsDropIndexesLast) {
  create("Word", kMUTWithoutUniqueMonads,
         {FeatureInfo("Surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX, "")});
  /* A view is no table: DROP TABLE refuses it. */
  db().run("CREATE VIEW word_monad_index AS SELECT 1");
  CaptureStderr();
  // The whole call fails, yet it still goes on to drop the other indices.
  EXPECT_FALSE(db().dropIndicesOnObjectType("Word"));
  EXPECT_EQ(GetCapturedStderr(), "Dropping indices on Word_objects...!\n");
  const std::string error = db().layerError();
  const std::string last =
      "OmfDB::dropIndicesOnOTObjects: Dropping monad index on OT_objects. failed.\n";
  // Checked first so that substr below cannot start before the beginning of the text.
  ASSERT_GE(error.size(), last.size());
  // The monad-index failure is the last line, after any others the drop may have logged.
  EXPECT_EQ(error.substr(error.size() - last.size()), last) << error;
  // The feature index and the standard index are gone despite the failure.
  EXPECT_EQ(indexTexts(), "");
}

TEST(IndicesWithoutConnection, OperationsFailAtOnceWithoutText) {
  // A BareOmfDB has no connection.
  BareOmfDB db;
  EXPECT_FALSE(db.createIndex("i", "t", {"a"}));
  EXPECT_FALSE(db.createIndexWithPrefixLengths("i", "t", {{"a", 20}}));
  EXPECT_FALSE(db.createIndicesOnOTObjects("word"));
  EXPECT_FALSE(db.dropIndicesOnOTObjects("word"));
  EXPECT_FALSE(db.createIndicesOnObjectType("word"));
  EXPECT_FALSE(db.dropIndicesOnObjectType("word"));
  db.dropIndex("i", "t");
  // No message is added: the local error holds only its trailing newline.
  EXPECT_EQ(db.getLocalError(), "\n");
}
