/*
 * Checks how the SQLite backend turns one fetched row into feature values, and which columns,
 * types and names it plans for a fetch. Each getFeatureValues test runs a SELECT of literals to
 * make a current row and builds the type, name and cache vectors by hand with vectorsFor. read
 * then fills a ValueRoom, whose destructor runs only for the values a successful read reports. The
 * getFeatureVectors tests call the planner directly and compare its strings and vectors whole. A
 * test that leaves a SELECT open ends it with finalize.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/string_set_cache.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"

namespace {

// Subclass used only to reach the probe's string-set cache, which the FROM SET test fills before
// reading.
class ValuesDB : public OmfDBProbe<SQLite3OmfDB> {
public:
  using OmfDBProbe<SQLite3OmfDB>::OmfDBProbe;
  // Hands out the cache's entry for the object type and column as a raw pointer; the test fills it
  // and never deletes it.
  StringSetCacheEntry* cacheEntry(id_d_t object_type_id, const std::string& column) {
    return m_stringSetCache->getEntry(object_type_id, column);
  }
};

/* The vectors of one fetch, as getFeatureVectors gives them. */
struct Vectors {
  std::string columns;
  std::vector<FEATURE_TYPE> types;
  std::vector<std::string> names;
  std::vector<StringSetCacheEntry*> caches;
  // join and from stay empty in vectorsFor; only getFeatureVectors fills them.
  std::string join;
  std::string from;
};

/* Room for the values of one row, destroyed with the values it holds. */
class ValueRoom {
public:
  // Allocates raw bytes for count values without constructing any, since getFeatureValues is given
  // the buffer to build them in; m_count starts at 0, so a room that never saw a successful read
  // destroys nothing.
  explicit ValueRoom(int32_t count)
      : m_room(new unsigned char[count * sizeof(OmfValue)]), m_count(0) {}
  // Destroys only the first m_count values; the byte buffer itself is freed afterwards by m_room.
  ~ValueRoom() {
    for (int32_t i = 0; i < m_count; ++i) {
      at(i).~OmfValue();
    }
  }
  // The buffer viewed as an array of OmfValue, the form getFeatureValues takes.
  OmfValue* values() { return reinterpret_cast<OmfValue*>(m_room.get()); }
  OmfValue& at(int32_t i) { return values()[i]; }
  /* After a successful read, count values are live. */
  void built(int32_t count) { m_count = count; }

private:
  std::unique_ptr<unsigned char[]> m_room;
  int32_t m_count;
};

// Copies the value's integer list into a vector so that EXPECT_EQ can compare it with a brace
// list.
std::vector<int32_t> listOf(const OmfValue& value) {
  const std::list<int32_t>& values = value.getIntegerList()->values();
  return std::vector<int32_t>(values.begin(), values.end());
}

/* On a backend that opened the file anew after creating it. */
class FeatureValuesTest : public NewDatabaseTest<ValuesDB> {
protected:
  // After the base creates the database, the file is opened again, so every test runs on a freshly
  // opened connection.
  void SetUp() override {
    NewDatabaseTest<ValuesDB>::SetUp();
    reopen();
  }

  /* Runs a SELECT of literals, so that its row is the current one. */
  void select(const std::string& sql) {
    // The connection's error text is printed if the SELECT fails; hasMoreTuples must then report a
    // row before getFeatureValues can read it.
    ASSERT_TRUE(db().conn().execSelect(sql)) << db().conn().getLocalError();
    ASSERT_TRUE(db().conn().hasMoreTuples());
  }

  /* The lists of getFeatureVectors, by hand: no table is needed. */
  static Vectors vectorsFor(const std::list<FeatureInfo>& features) {
    Vectors v;
    for (const FeatureInfo& f : features) {
      v.types.push_back(f.getRetrievedType());
      // self is read from the object id column, so its name becomes object_id_d, as the planner
      // does; every other name is used as retrieved.
      v.names.push_back(f.getRetrievedFeatureName() == "self" ? "object_id_d"
                                                              : f.getRetrievedFeatureName());
      // No cache entries by default; the FROM SET test replaces this vector itself.
      v.caches.push_back(nullptr);
    }
    return v;
  }

  // Reads features.size() values from the current row, starting at first_column. Only on success
  // is the room told the values are live, so a failed read leaves any partly built value to
  // getFeatureValues.
  bool read(const std::list<FeatureInfo>& features, const Vectors& v, eObjectRangeType range,
            int32_t first_column, ValueRoom& room) {
    const int32_t count = static_cast<int32_t>(features.size());
    const bool ok = db().getFeatureValues(count, range, first_column, features, v.types,
                                          v.names, v.caches, room.values());
    if (ok) {
      room.built(count);
    }
    return ok;
  }
};

}  // namespace

/*
 * getFeatureValues: one row's columns become values, by type code.
 */

TEST_F(FeatureValuesTest, EveryTypeCode) {
  // span is {3-5, 9}, four monads, sent below in compact form both as the span feature and as the
  // Monad_Count parameter.
  SetOfMonads span(3, 5);
  span.add(9);
  const std::list<FeatureInfo> features = {
      FeatureInfo("n", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0"),
      FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("code", "", FEATURE_TYPE_ASCII, ""),
      FeatureInfo("parent", "", FEATURE_TYPE_ID_D, "0"),
      FeatureInfo("pos", "", 0x30000 + FEATURE_TYPE_ENUM, ""),
      FeatureInfo("monads", "", FEATURE_TYPE_SET_OF_MONADS, ""),
      FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, ""),
      FeatureInfo("tags", "", FEATURE_TYPE_LIST_OF_INTEGER, ""),
      FeatureInfo("refs", "", FEATURE_TYPE_LIST_OF_ID_D, ""),
      FeatureInfo("kinds", "", 0x30000 + FEATURE_TYPE_LIST_OF_ENUM, ""),
      FeatureInfo("self", "", FEATURE_TYPE_INTEGER, ""),
      FeatureInfo("Monad_Count", "span", FEATURE_TYPE_INTEGER, ""),
      FeatureInfo("last_monad", "", FEATURE_TYPE_INTEGER, "")};
  // Sixteen columns for thirteen features: 77 at column 0 is skipped by first_column 1, then -7,
  // the string, the ASCII text, 12, 4, 20 and 24 for monads, span, three lists, 77 for self, span
  // for Monad_Count, and 20 and 24 for last_monad.
  select("SELECT 77, -7, 'don''t \xc3\xb1', 'asc', 12, 4, 20, 24, '" + span.toCompactString() +
         "', ' 1 2 3 ', ' 4 ', ' 1 2 3 ', 77, '" + span.toCompactString() + "', 20, 24");
  const Vectors v = vectorsFor(features);
  // Thirteen slots, one per feature, matching the count that read passes.
  ValueRoom room(13);
  /* Range type 1: "monads" takes two columns, and last_monad two more. */
  ASSERT_TRUE(read(features, v, kORTSingleRange, 1, room)) << db().getLocalError();
  EXPECT_EQ(room.at(0).getKind(), kEVInt);
  EXPECT_EQ(room.at(0).getInt(), -7);
  EXPECT_EQ(room.at(1).getString(), "don't \xc3\xb1");
  EXPECT_EQ(room.at(2).getString(), "asc");
  EXPECT_EQ(room.at(3).getKind(), kEVID_D);
  EXPECT_EQ(room.at(3).getID_D(), 12);
  EXPECT_EQ(room.at(4).getKind(), kEVEnum);
  EXPECT_EQ(room.at(4).getEnum(), 4);
  // The two range columns 20 and 24 together make one set.
  EXPECT_EQ(room.at(5).getSOM(), SetOfMonads(20, 24));
  EXPECT_EQ(room.at(6).getSOM(), span);
  EXPECT_EQ(room.at(7).getKind(), kEVListOfInteger);
  EXPECT_EQ(listOf(room.at(7)), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(room.at(8).getKind(), kEVListOfID_D);
  EXPECT_EQ(listOf(room.at(8)), (std::vector<int32_t>{4}));
  /* Enumeration constants come back as their values. */
  EXPECT_EQ(room.at(9).getKind(), kEVListOfInteger);
  EXPECT_EQ(listOf(room.at(9)), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(room.at(10).getKind(), kEVID_D);
  EXPECT_EQ(room.at(10).getID_D(), 77);
  EXPECT_EQ(room.at(11).getKind(), kEVInt);
  // Monad_Count of span counts monads 3, 4, 5 and 9, giving 4.
  EXPECT_EQ(room.at(11).getInt(), 4);
  // last_monad consumes both of its columns and takes the second, 24.
  EXPECT_EQ(room.at(12).getInt(), 24);
  // The local error holds only its newline, so the read reported nothing.
  EXPECT_EQ(db().getLocalError(), "\n");
  // Ends the SELECT so that no statement stays open on the connection.
  db().conn().finalize();
}

TEST_F(FeatureValuesTest, MonadsByRangeType) {
  const std::list<FeatureInfo> features = {
      FeatureInfo("MONADS", "", FEATURE_TYPE_SET_OF_MONADS, ""),
      FeatureInfo("first_monad", "", FEATURE_TYPE_INTEGER, ""),
      FeatureInfo("n", "", FEATURE_TYPE_INTEGER, "")};
  Vectors v = vectorsFor(features);
  // Both the set and first_monad are given the name monads, so each reads the object's monad
  // columns under whatever layout the range type gives.
  v.names[0] = v.names[1] = "monads";
  {
    // Single monad: each monad feature takes one column, so n is the third column.
    select("SELECT 8, 8, 5");
    ValueRoom room(3);
    ASSERT_TRUE(read(features, v, kORTSingleMonad, 0, room));
    EXPECT_EQ(room.at(0).getSOM(), SetOfMonads(8, 8));
    EXPECT_EQ(room.at(1).getInt(), 8);
    EXPECT_EQ(room.at(2).getInt(), 5);
  }
  {
    SetOfMonads monads(2, 4);
    monads.add(10, 11);
    select("SELECT '" + monads.toCompactString() + "', '" + monads.toCompactString() + "', 5");
    ValueRoom room(3);
    // Multiple range: both read the compact string; first_monad is its lowest monad, 2, and n is
    // still the third column.
    ASSERT_TRUE(read(features, v, kORTMultipleRange, 0, room));
    EXPECT_EQ(room.at(0).getSOM(), monads);
    EXPECT_EQ(room.at(1).getInt(), 2);
    EXPECT_EQ(room.at(2).getInt(), 5);
  }
  db().conn().finalize();
}

TEST_F(FeatureValuesTest, FromSetStringsThroughTheCache) {
  const std::list<FeatureInfo> features = {FeatureInfo("surface", "", FROM_SET_STRING, ""),
                                           FeatureInfo("lemma", "", FROM_SET_STRING, "")};
  Vectors v = vectorsFor(features);
  // One entry for object type 65536 and column ftr_surface serves both features; ids 0 and 2 are
  // filled, 5 is not.
  StringSetCacheEntry* entry = db().cacheEntry(65536, "ftr_surface");
  entry->addString(0, "zero");
  // Text with quotes and SQL words, which must come back from the cache byte for byte.
  entry->addString(2, "'); DROP TABLE x; --");
  v.caches = {entry, entry};
  {
    /* A stored "nil" is the id_d 0. */
    select("SELECT 2, 'nil'");
    ValueRoom room(2);
    // surface reads id 2, and lemma's nil reaches id 0, so both lookups hit the entry.
    ASSERT_TRUE(read(features, v, kORTSingleRange, 0, room));
    EXPECT_EQ(room.at(0).getString(), "'); DROP TABLE x; --");
    EXPECT_EQ(room.at(1).getString(), "zero");
  }
  {
    /* An id_d the set does not hold: the value built before is freed. */
    select("SELECT 2, 5");
    ValueRoom room(2);
    // Id 5 is not in the entry, so the read fails and the room, never told of live values,
    // destroys none.
    EXPECT_FALSE(read(features, v, kORTSingleRange, 0, room));
    EXPECT_EQ(db().getLocalError(),
              "OmfDB::getFeatureValues: Getting string from set. failed.\n\n");
  }
  db().conn().finalize();
}

TEST_F(FeatureValuesTest, Failures) {
  // Zero features with empty vectors and a null buffer succeed without touching any row.
  EXPECT_TRUE(db().getFeatureValues(0, kORTSingleRange, 1, {}, {}, {}, {}, nullptr));

  const std::list<FeatureInfo> string_then_null = {
      FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("n", "", FEATURE_TYPE_INTEGER, "")};
  {
    // The long text gives the first value its own heap storage by the time the NULL in the second
    // column throws.
    select("SELECT 'a long text that does not fit in a short string', NULL");
    ValueRoom room(2);
    // A NULL column throws OmfNULLValueException instead of making read return false.
    EXPECT_THROW(
        read(string_then_null, vectorsFor(string_then_null), kORTSingleRange, 0, room),
        OmfNULLValueException);
  }
  // For each of these type codes the reader throws instead of returning false, each time after a
  // string value has been built.
  for (FEATURE_TYPE type : {6, 7, 9, 10, 13}) {
    const std::list<FeatureInfo> features = {FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
                                             FeatureInfo("odd", "", type, "")};
    select("SELECT 'a long text that does not fit in a short string', 1");
    ValueRoom room(2);
    try {
      read(features, vectorsFor(features), kORTSingleRange, 0, room);
      ADD_FAILURE() << type;
    } catch (const MonadexException& e) {
      EXPECT_NE(e.text().find(":omfdb:"), std::string::npos) << e.text();
      // 22 is the length of ":Unknown FEATURE_TYPE.", so the message must end with exactly that
      // text.
      EXPECT_EQ(e.text().substr(e.text().size() - 22), ":Unknown FEATURE_TYPE.") << e.text();
    }
  }
  {
    /* No current row. */
    db().conn().finalize();
    // finalize above leaves no current row, so accessTuple fails and read returns false.
    ValueRoom room(2);
    EXPECT_FALSE(
        read(string_then_null, vectorsFor(string_then_null), kORTSingleRange, 0, room));
    EXPECT_EQ(db().getLocalError(), "OmfDB::getFeatureValues: accessTuple() failed.\n\n");
  }
}

/*
 * getFeatureVectors: what the SELECT fetches for each feature.  Tables are
 * only looked at for FROM SET features read through the cache.
 */

TEST_F(FeatureValuesTest, VectorsOfOrdinaryFeatures) {
  const std::list<FeatureInfo> features = {
      FeatureInfo("Self", "", FEATURE_TYPE_INTEGER, ""),
      FeatureInfo("MONADS", "", FEATURE_TYPE_SET_OF_MONADS, ""),
      FeatureInfo("Gender", "", 65536 | FEATURE_TYPE_ENUM, ""),
      FeatureInfo("first_monad", "span", FEATURE_TYPE_INTEGER, ""),
      FeatureInfo("gloss", "", FEATURE_TYPE_STRING, "")};
  // The three range types differ only in the monad columns fetched right after the object id.
  const struct {
    eObjectRangeType range;
    const char* monads;
  } cases[] = {{kORTMultipleRange, ", OS.monads"},
               {kORTSingleRange, ", OS.first_monad, OS.last_monad"},
               {kORTSingleMonad, ", OS.first_monad"}};
  for (const auto& c : cases) {
    Vectors v;
    ASSERT_TRUE(db().getFeatureVectors(features, "word", 65536, c.range, v.columns, v.types,
                                       v.names, v.caches, v.join, v.from));
    // Self becomes the object id, MONADS follows the range type, the enumeration keeps its own
    // column, and first_monad(span) fetches the span column itself; each column is prefixed ", ".
    EXPECT_EQ(v.columns, std::string(", OS.object_id_d") + c.monads +
                             ", OS.ftr_gender, OS.ftr_span, OS.ftr_gloss");
    // first_monad(span) is fetched as the set span, so its type is a set of monads and its name
    // span.
    EXPECT_EQ(v.types,
              (std::vector<FEATURE_TYPE>{FEATURE_TYPE_ID_D, FEATURE_TYPE_SET_OF_MONADS,
                                         65536 | FEATURE_TYPE_ENUM, FEATURE_TYPE_SET_OF_MONADS,
                                         FEATURE_TYPE_STRING}));
    EXPECT_EQ(v.names,
              (std::vector<std::string>{"object_id_d", "monads", "gender", "span", "gloss"}));
    // No feature here is FROM SET, so no cache entry is chosen and no join is added.
    EXPECT_EQ(v.caches, std::vector<StringSetCacheEntry*>(5, nullptr));
    EXPECT_EQ(v.join, "");
    EXPECT_EQ(v.from, "word_objects OS");
  }

  Vectors none;
  // An empty list still names the objects table with its alias OS.
  ASSERT_TRUE(db().getFeatureVectors({}, "word", 65536, kORTSingleRange, none.columns,
                                     none.types, none.names, none.caches, none.join,
                                     none.from));
  EXPECT_EQ(none.columns, "");
  EXPECT_TRUE(none.types.empty() && none.names.empty() && none.caches.empty());
  EXPECT_EQ(none.from, "word_objects OS");

  Vectors bad;
  try {
    // 7 is no range type the planner knows, so it throws rather than returning false.
    db().getFeatureVectors(features, "word", 65536, static_cast<eObjectRangeType>(7),
                           bad.columns, bad.types, bad.names, bad.caches, bad.join, bad.from);
    ADD_FAILURE();
  } catch (const MonadexException& e) {
    EXPECT_NE(e.text().find(":omfdb:"), std::string::npos);
    EXPECT_NE(e.text().find(":Logic error: Monadex has been extended with objectRangeType 7 "
                            "without changing this part of the code."),
              std::string::npos)
        << e.text();
  }
}

TEST_F(FeatureValuesTest, VectorsRefuseNamesThatAreNotIdentifiers) {
  Vectors v;
  // A name containing a space is refused and recorded; the next call adds its own line.
  EXPECT_FALSE(db().getFeatureVectors({FeatureInfo("a b", "", FEATURE_TYPE_INTEGER, "")},
                                      "word", 65536, kORTSingleRange, v.columns, v.types,
                                      v.names, v.caches, v.join, v.from));
  // The object type name is checked too: the whole text, SQL words included, is refused as not an
  // identifier.
  EXPECT_FALSE(db().getFeatureVectors({}, "word_objects; DROP TABLE x; --", 65536,
                                      kORTSingleRange, v.columns, v.types, v.names, v.caches,
                                      v.join, v.from));
  // Both refusals stay in the local error in call order, followed by the final newline.
  EXPECT_EQ(db().getLocalError(),
            "OmfDB::getFeatureVectors: The name 'a b' is not an identifier.\n"
            "OmfDB::getFeatureVectors: The name 'word_objects; DROP TABLE x; --' is not an "
            "identifier.\n\n");
}
