/*
 * Exercises how an object-type database writes, changes, finds and drops objects and their
 * bookkeeping, mostly on its SQLite backend and partly through the layer's own bulk frame.
 * ObjectsTest builds three object types in SetUp, and its helpers read tables back through
 * db().rows, whose text joins columns with '|' and rows with ';'. Most failure tests first
 * sabotage the database with a trigger or a dropped table. They then check the exact accumulated
 * layerError text and compare snapshots of every table a writer could touch. BatchingDB overrides
 * the layer's batch hooks to count what the frame asks of them, so batch sizes and separators can
 * be checked without a backend that sends batches.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"
#include "support_object_types.h"

namespace {

// Columns of phrase_objects in a fixed order, ordered by id_d so that several rows always come
// back in the same text; first_monad_ftr_span is the stored first monad of the span feature's set.
const char PHRASE_ROWS[] =
    "SELECT object_id_d, first_monad, last_monad, monads, ftr_gloss, ftr_span, "
    "first_monad_ftr_span, ftr_heads, ftr_counts FROM phrase_objects ORDER BY object_id_d";

// The value is the type's default when creating a type and the object's value when writing an
// object; the second FeatureInfo argument is always empty here.
FeatureInfo feature(const std::string& name, FEATURE_TYPE type, const std::string& value) {
  return FeatureInfo(name, "", type, value);
}

// Each pair becomes one range of first and last monad; an empty list gives an empty set, which
// several tests use as an object without monads.
SetOfMonads setOf(std::initializer_list<std::pair<monad_m, monad_m>> ranges) {
  SetOfMonads set;
  for (const auto& range : ranges) {
    set.add(range.first, range.second);
  }
  return set;
}

// The list is built on the heap and its pointer goes into the OmfValue of the given kind; no
// elements gives an empty list, unlike the null list pointer one bulk test passes.
OmfValue listValue(eEVKind kind, std::initializer_list<int32_t> elements) {
  IntegerList* list = new IntegerList();
  for (int32_t element : elements) {
    list->addValueBack(element);
  }
  return OmfValue(kind, list);
}

/* The layer's error text ends with last: the texts of the operations that
 * failed inside come before it. */
void expectLastError(ObjectTypesDB& db, const std::string& last) {
  // The size check comes first so that the suffix offset below cannot wrap around when the error
  // is shorter than the expected tail.
  const std::string error = db.layerError();
  ASSERT_GE(error.size(), last.size()) << error;
  // Compares only the tail, e.g. "X failed.\nY failed.\n" passes for last "Y failed.\n", because
  // inner failures add their own lines before it.
  EXPECT_EQ(error.substr(error.size() - last.size()), last) << error;
}

/* Objects as CREATE OBJECTS makes them: monads and one value per feature. */
class ObjectList {
public:
  // The array gets at least one element even for no values, while the feature count passed stays
  // values.size(), so featureless objects are built the same way.
  void add(id_d_t id_d, const SetOfMonads& monads, std::vector<OmfValue> values = {}) {
    OmfValue* array = new OmfValue[values.empty() ? 1 : values.size()];
    for (size_t i = 0; i < values.size(); ++i) {
      array[i] = values[i];
    }
    // Each InstObject gets its own copy of the monads; the unique_ptr in m_owned destroys the
    // object when the list goes away.
    m_owned.emplace_back(new InstObject(id_d, new SetOfMonads(monads), array,
                                        static_cast<int32_t>(values.size()), true));
    // objects() hands out these raw pointers in the order they were added, which is the order
    // createObjects sees them.
    m_objects.push_back(m_owned.back().get());
  }
  const std::list<InstObject*>& objects() const { return m_objects; }

private:
  // Owns the objects so that they live as long as the ObjectList.
  std::vector<std::unique_ptr<InstObject>> m_owned;
  // The same objects as a list, the form that createObjects takes.
  std::list<InstObject*> m_objects;
};

/*
 * Three object types over one file: Word (single range, a FROM SET string
 * and an integer), Token (single monad, a string) and Phrase (multiple
 * range, one feature of every other kind).
 */
class ObjectsTest : public ObjectTypesTest {
protected:
  // The types are made in this order, so their ids and the rows of object_types follow it; the
  // error is cleared last because tests compare layerError exactly and must start from empty.
  void SetUp() override {
    ObjectTypesTest::SetUp();
    m_word = createType("Word", kORTSingleRange,
                        {feature("surface", FROM_SET_STRING, ""),
                         feature("frequency", FEATURE_TYPE_INTEGER, "0")});
    m_token = createType("Token", kORTSingleMonad, {feature("form", FEATURE_TYPE_STRING, "")});
    m_phrase = createType("Phrase", kORTMultipleRange,
                          {feature("gloss", FEATURE_TYPE_ASCII, ""),
                           feature("span", FEATURE_TYPE_SET_OF_MONADS, " { } "),
                           feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
                           feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")});
    db().clearLocalError();
  }

  // The id starts at 0, so a failed creation, which is already reported by EXPECT_TRUE, returns 0
  // rather than garbage.
  id_d_t createType(const std::string& name, eObjectRangeType range_type,
                    const std::list<FeatureInfo>& features) {
    id_d_t id = 0;
    EXPECT_TRUE(db().createObjectType(name, features, range_type, kMUTWithoutUniqueMonads, id))
        << db().errorMessage();
    return id;
  }

  // The frequency goes in as text, so tests can hand it values that are not integers; the surface
  // is a FROM SET string, stored as the id_d of its entry in word_ftr_surface_set.
  bool createWord(id_d_t id_d, const SetOfMonads& monads, const std::string& surface,
                  const std::string& frequency) {
    return db().createObject(id_d, "Word", m_word, monads, kORTSingleRange,
                             {feature("surface", FROM_SET_STRING, surface),
                              feature("frequency", FEATURE_TYPE_INTEGER, frequency)});
  }

  /* min_m, max_m, and the largest object length of a type. */
  std::string bookkeeping(const std::string& lower_name) {
    // On an empty database this reads "2100000000 0 0": min_m starts at the largest monad and
    // max_m at 0, so the first object narrows both. The name is spliced into the SQL and is always
    // a fixed lower-case test name.
    return db().rows("SELECT min_m FROM min_m") + " " + db().rows("SELECT max_m FROM max_m") +
           " " +
           db().rows(
               "SELECT largest_object_length FROM object_types WHERE object_type_name = '" +
               lower_name + "'");
  }

  // ftr_surface is the id_d into the surface set that surfaces() lists, not the text itself.
  std::string words() {
    return db().rows("SELECT object_id_d, first_monad, last_monad, ftr_surface, ftr_frequency "
                     "FROM word_objects ORDER BY object_id_d");
  }
  std::string surfaces() {
    return db().rows("SELECT id_d, string_value FROM word_ftr_surface_set ORDER BY id_d");
  }

  id_d_t m_word = 0;
  id_d_t m_token = 0;
  id_d_t m_phrase = 0;
};

/*
 * One object at a time.
 */

TEST_F(ObjectsTest, CreatingAnObjectWritesItsRowAndWidensTheBookkeeping) {
  // No object yet: the start values of min_m, max_m and the length.
  EXPECT_EQ(bookkeeping("word"), "2100000000 0 0");
  ASSERT_TRUE(createWord(17, setOf({{3, 5}}), "walk", "12")) << db().errorMessage();
  EXPECT_EQ(words(), "17|3|5|1|12");
  EXPECT_EQ(surfaces(), "1|walk");
  // One object over 3..5 gives min_m 3, max_m 5 and length 3 = 5 - 3 + 1.
  EXPECT_EQ(bookkeeping("word"), "3 5 3");

  // "Walk" differs from "walk" in case, so it gets a new set entry 2, while 19's "walk" reuses
  // entry 1.
  ASSERT_TRUE(createWord(18, setOf({{1, 10}}), "Walk", "1"));
  ASSERT_TRUE(createWord(19, setOf({{20, 21}}), "walk", "-4"));
  EXPECT_EQ(words(), "17|3|5|1|12;18|1|10|2|1;19|20|21|1|-4");
  EXPECT_EQ(surfaces(), "1|walk;2|Walk");
  // min_m 1 from object 18, max_m 21 from object 19, and the largest length 10 from 18's 1..10.
  EXPECT_EQ(bookkeeping("word"), "1 21 10");
  EXPECT_EQ(db().layerError(), "");
}

// A single-monad object over 7 gives max_m 7 and length 1 though the row holds only first_monad.
TEST_F(ObjectsTest, ASingleMonadObjectHasNeitherLastMonadNorMonadsYetCountsForMax_m) {
  ASSERT_TRUE(db().createObject(5, "Token", m_token, setOf({{7, 7}}), kORTSingleMonad,
                                {feature("form", FEATURE_TYPE_STRING, "casa")}));
  EXPECT_EQ(db().rows("SELECT object_id_d, first_monad, ftr_form FROM token_objects"),
            "5|7|casa");
  EXPECT_EQ(bookkeeping("token"), "7 7 1");
}

// The object's monads 1-2 and 5 span 1..5, so its last_monad is 5 and its length 5 even though
// only three monads are in the set.
TEST_F(ObjectsTest, AMultipleRangeObjectStoresItsWholeSetAndItsSpanAsLength) {
  const SetOfMonads monads = setOf({{1, 2}, {5, 5}});
  ASSERT_TRUE(
      db().createObject(3, "Phrase", m_phrase, monads, kORTMultipleRange,
                        {feature("gloss", FEATURE_TYPE_ASCII, "g"),
                         feature("span", FEATURE_TYPE_SET_OF_MONADS, " { 4-6, 9 } "),
                         feature("self", FEATURE_TYPE_ID_D, "0"),  // computed: no column
                         feature("heads", FEATURE_TYPE_LIST_OF_ID_D, " 1 2 "),
                         feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")}))
      << db().errorMessage();
  // The span's first monad, 4, goes into first_monad_ftr_span; heads keeps its blanks as " 1 2 "
  // and counts "" stays empty.
  const std::string span = setOf({{4, 6}, {9, 9}}).toCompactString();
  EXPECT_EQ(db().rows(PHRASE_ROWS),
            "3|1|5|" + monads.toCompactString() + "|g|" + span + "|4| 1 2 |");
  EXPECT_EQ(bookkeeping("phrase"), "1 5 5");
}

// An empty set value is stored as empty text, and its first monad as the same 2100000000 that
// min_m starts from.
TEST_F(ObjectsTest, AnEmptySetOfMonadsValueHasNoFirstMonad) {
  ASSERT_TRUE(db().createObject(3, "Phrase", m_phrase, setOf({{1, 1}}), kORTMultipleRange,
                                {feature("gloss", FEATURE_TYPE_ASCII, ""),
                                 feature("span", FEATURE_TYPE_SET_OF_MONADS, " { } "),
                                 feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
                                 feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")}));
  EXPECT_EQ(db().rows("SELECT ftr_span, first_monad_ftr_span FROM phrase_objects"),
            "|2100000000");
}

/* The statement as the backend saw it shows when the backend refuses it;
 * the string that was new to its set goes back with the transaction, and
 * the cache does not keep it. */
TEST_F(ObjectsTest, ARefusedInsertShowsItsStatementAndTakesNewStringsBack) {
  // A trigger that aborts every insert makes the backend refuse the statement after the string
  // "walk" has been given its set entry.
  db().run("CREATE TRIGGER refuse BEFORE INSERT ON word_objects "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(createWord(17, setOf({{3, 5}}), "walk", "12"));
  // The statement text is quoted with its surrounding newlines, and walk's surface is already the
  // id_d 1 it was given.
  EXPECT_EQ(db().layerError(),
            "OmfDB::createObject: Query '\n"
            "INSERT INTO word_objects (object_id_d, first_monad,last_monad,ftr_surface,"
            "ftr_frequency)\nVALUES ( 17,3,5,1,12)\n"
            "\n' failed.\n");
  // The new set entry went back with the insert, and the bookkeeping was never touched.
  EXPECT_EQ(surfaces(), "");
  EXPECT_EQ(bookkeeping("word"), "2100000000 0 0");

  db().run("DROP TRIGGER refuse");
  // Entry 1 now holds "run". If the cache still mapped "walk" to 1, the object would point at
  // "run"; instead "walk" is added anew as 2.
  db().run("INSERT INTO word_ftr_surface_set VALUES (1, 'run')");
  ASSERT_TRUE(createWord(17, setOf({{3, 5}}), "walk", "12"));
  EXPECT_EQ(surfaces(), "1|run;2|walk");
  EXPECT_EQ(words(), "17|3|5|2|12");
}

TEST_F(ObjectsTest, AStringThatCannotEnterItsSetFailsTheObjectBeforeAnyInsert) {
  // Without its set table the string gets no id_d, so the object fails before any row or
  // bookkeeping is written.
  db().run("DROP TABLE word_ftr_surface_set");
  EXPECT_FALSE(createWord(17, setOf({{3, 5}}), "walk", "12"));
  expectLastError(db(),
                  "OmfDB::createObject: Could not get ID_D from set in object type 'word' and "
                  "from feature 'surface'. failed.\n");
  EXPECT_EQ(words(), "");
  EXPECT_EQ(bookkeeping("word"), "2100000000 0 0");
}

TEST_F(ObjectsTest, BookkeepingFailuresAreNamedAndTakeTheObjectBack) {
  struct Case {
    const char* sabotage;
    const char* step;
  };
  // Each case breaks one of the three bookkeeping steps, paired with the name the error gives that
  // step.
  const Case cases[] = {{"DROP TABLE min_m", "Setting min_m"},
                        {"DROP TABLE max_m", "Setting max_m"},
                        {"CREATE TRIGGER refuse BEFORE UPDATE ON object_types "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         "Setting object type's largest object length"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // The sabotage runs inside this transaction, so the abort at the end of the case also brings
    // back the dropped table or removes the trigger, and the next case starts whole.
    ASSERT_TRUE(db().beginTransaction());
    db().run(c.sabotage);
    // Cleared so that the error tail checked below comes from createObject alone.
    db().clearLocalError();
    EXPECT_FALSE(createWord(17, setOf({{3, 5}}), "walk", "12"));
    expectLastError(db(), std::string("OmfDB::createObject: ") + c.step + " failed.\n");
    /* Inside the caller's transaction the object is still there for the
     * caller to roll back. */
    EXPECT_EQ(words(), "17|3|5|1|12");
    // Rolling back removes both the object row and the sabotage.
    ASSERT_TRUE(db().abortTransaction());
    EXPECT_EQ(words(), "");
  }
}

TEST_F(ObjectsTest, UpdatingChangesOnlyTheFeaturesListed) {
  // Only the frequency is listed, so the surface keeps its entry 1.
  ASSERT_TRUE(createWord(17, setOf({{3, 5}}), "walk", "12"));
  ASSERT_TRUE(db().updateObject(17, "Word", m_word,
                                {feature("frequency", FEATURE_TYPE_INTEGER, "40")}));
  EXPECT_EQ(words(), "17|3|5|1|40");
  // The type name is matched without regard to case, so "WORD" works like "Word".
  ASSERT_TRUE(
      db().updateObject(17, "WORD", m_word, {feature("surface", FROM_SET_STRING, "ran")}));
  // "ran" gets a new set entry 2, and "walk" stays in the set though no word uses it any more.
  EXPECT_EQ(words(), "17|3|5|2|40");
  EXPECT_EQ(surfaces(), "1|walk;2|ran");
  // An update leaves the monads, and with them the bookkeeping, as they were.
  EXPECT_EQ(bookkeeping("word"), "3 5 3");

  ASSERT_TRUE(db().createObject(3, "Phrase", m_phrase, setOf({{1, 1}}), kORTMultipleRange,
                                {feature("gloss", FEATURE_TYPE_ASCII, ""),
                                 feature("span", FEATURE_TYPE_SET_OF_MONADS, " { } "),
                                 feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
                                 feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")}));
  // Updating a set-of-monads feature also rewrites its derived first_monad_ftr_span, here to 8.
  ASSERT_TRUE(db().updateObject(3, "Phrase", m_phrase,
                                {feature("span", FEATURE_TYPE_SET_OF_MONADS, " { 8-9 } ")}));
  EXPECT_EQ(db().rows("SELECT ftr_span, first_monad_ftr_span FROM phrase_objects"),
            setOf({{8, 9}}).toCompactString() + "|8");
}

TEST_F(ObjectsTest, ARefusedUpdateShowsItsStatement) {
  ASSERT_TRUE(createWord(17, setOf({{3, 5}}), "walk", "12"));
  db().run("CREATE TRIGGER refuse BEFORE UPDATE ON word_objects "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The surface is written as its existing set id_d 1 and the frequency as a number.
  EXPECT_FALSE(db().updateObject(17, "Word", m_word,
                                 {feature("surface", FROM_SET_STRING, "walk"),
                                  feature("frequency", FEATURE_TYPE_INTEGER, "12")}));
  EXPECT_EQ(
      db().layerError(),
      "OmfDB::updateObject: Query '\n"
      "UPDATE word_objects\nSET ftr_surface = 1,\nftr_frequency = 12\nWHERE object_id_d = 17"
      "\n' failed.\n");

  // layerError adds to what is already there, so it is cleared before each exact comparison.
  db().clearLocalError();
  // With no features the statement has nothing between SET and WHERE, and the backend refuses it.
  EXPECT_FALSE(db().updateObject(17, "Word", m_word, {}));
  EXPECT_EQ(db().layerError(), "OmfDB::updateObject: Query '\n"
                               "UPDATE word_objects\nSET WHERE object_id_d = 17"
                               "\n' failed.\n");

  db().clearLocalError();
  // Without the set table the string gets no id_d, and the update fails before its statement is
  // made.
  db().run("DROP TABLE word_ftr_surface_set");
  EXPECT_FALSE(
      db().updateObject(17, "Word", m_word, {feature("surface", FROM_SET_STRING, "x")}));
  expectLastError(db(),
                  "OmfDB::updateObject: Could not get ID_D from set in object type 'word' and "
                  "from feature 'surface'. failed.\n");
}

/*
 * Values reach SQL only escaped or as numbers.
 */

const std::vector<std::string>& awkwardTexts() {
  // Built once: a text that closes a quoted literal and adds a statement, quotes and backslashes,
  // control characters, non-ASCII UTF-8, a very long text with a quote near its end, and the empty
  // text.
  static const std::vector<std::string> texts = {
      "'); DROP TABLE victims; --",
      "it's \"quoted\" '' and \\back\\slashed\\",
      "line one\nline two\r\n\ttabbed",
      "¿Dónde estás? — ñandú, 日本語, 🙂",
      std::string(200000, 'x') + "'" + std::string(100, 'y'),
      ""};
  return texts;
}

/*
 * Fetching the objects that start at one monad.
 */

/* Every object of an instance set as "id_d@monads", in the set's order,
 * with its first value when it has values. */
std::string instText(const Inst& inst, bool with_value) {
  // Each object is written as its id_d, '@', its monads' toString() and, if asked for, '=' and its
  // first value. toString() brings its own blanks, so expected strings have doubled spaces.
  std::string text;
  for (InstSkipListConstIterator it = inst.getBody()->getSkipList().begin(); it.hasNext();) {
    const InstObject* object = it.next();
    SetOfMonads monads;
    object->getMonads(monads);
    text += (text.empty() ? "" : " ") + std::to_string(object->getID_D()) + "@" +
            monads.toString();
    // Reads feature 0, so with_value needs an Inst built with at least one wanted feature.
    if (with_value) {
      text += "=" + object->getFeature(0)->toString();
    }
  }
  return text;
}

TEST_F(ObjectsTest, AStartFetchAddsTheObjectsThatStartAtEachMonadOnce) {
  // Object 18 starts at 3 but has frequency 1, so the condition keeps it out; 17 and 20 also start
  // at 3.
  ASSERT_TRUE(createWord(17, setOf({{3, 5}}), "walk", "12"));
  ASSERT_TRUE(createWord(18, setOf({{3, 3}}), "run", "1"));
  ASSERT_TRUE(createWord(19, setOf({{4, 4}}), "talk", "2"));
  ASSERT_TRUE(createWord(20, setOf({{3, 4}}), "sing", "7"));
  const std::list<FeatureInfo> wanted = {feature("surface", FROM_SET_STRING, "")};
  // The condition names the objects table as OS, and only the surface is read into the instance
  // set.
  std::unique_ptr<InstStartFetch> fetch(
      db().prepareInstStartFetch("Word", m_word, "OS.ftr_frequency >= 2", wanted));
  ASSERT_TRUE(fetch) << db().errorMessage();

  /* Each step: the monad asked for, and the whole set after it. */
  const struct {
    monad_m monad;
    const char* inst;
  } steps[] = {
      {3, "17@ { 3-5 } =walk 20@ { 3-4 } =sing"},
      {3, "17@ { 3-5 } =walk 20@ { 3-4 } =sing"},
      {5, "17@ { 3-5 } =walk 20@ { 3-4 } =sing"},
      {4, "17@ { 3-5 } =walk 20@ { 3-4 } =sing 19@ { 4 } =talk"},
      {1, "17@ { 3-5 } =walk 20@ { 3-4 } =sing 19@ { 4 } =talk"},
  };
  // One instance set is reused for all steps, so each fetch adds to what earlier fetches brought.
  Inst inst(wanted);
  for (const auto& step : steps) {
    ASSERT_TRUE(fetch->fetch(step.monad, &inst)) << db().errorMessage();
    EXPECT_EQ(instText(inst, true), step.inst) << "after monad " << step.monad;
  }
}

/* The string sets' entries it reads are dropped with the caches: it finds
 * them again. */
TEST_F(ObjectsTest, AStartFetchReadsStringSetsAfterTheCachesWereEmptied) {
  ASSERT_TRUE(createWord(17, setOf({{3, 3}}), "walk", "1"));
  ASSERT_TRUE(createWord(18, setOf({{4, 4}}), "talk", "2"));
  const std::list<FeatureInfo> wanted = {feature("surface", FROM_SET_STRING, "")};
  std::unique_ptr<InstStartFetch> fetch(db().prepareInstStartFetch("Word", m_word, "", wanted));
  ASSERT_TRUE(fetch) << db().errorMessage();
  Inst inst(wanted);
  // The first fetch brings 17 with "walk", which puts that set entry into the caches.
  ASSERT_TRUE(fetch->fetch(3, &inst));
  // Called for its emptying of the caches; its result is not the point here.
  db().abortTransaction();
  // The second fetch must read "talk" from the set table again rather than from an emptied cache.
  ASSERT_TRUE(fetch->fetch(4, &inst)) << db().errorMessage();
  EXPECT_EQ(instText(inst, true), "17@ { 3 } =walk 18@ { 4 } =talk");
}

TEST_F(ObjectsTest, AStartFetchKeepsTheSetsOfObjectsOfSeveralRanges) {
  const std::list<FeatureInfo> none;
  const std::list<FeatureInfo> features = {feature("gloss", FEATURE_TYPE_ASCII, ""),
                                           feature("span", FEATURE_TYPE_SET_OF_MONADS, " { } "),
                                           feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
                                           feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")};
  ASSERT_TRUE(db().createObject(30, "Phrase", m_phrase, setOf({{3, 4}, {8, 9}}),
                                kORTMultipleRange, features));
  // Object 30 has two ranges and starts at 3; object 31 starts at 2 and overlaps 30 at 3.
  ASSERT_TRUE(db().createObject(31, "Phrase", m_phrase, setOf({{2, 3}}), kORTMultipleRange,
                                features));
  std::unique_ptr<InstStartFetch> fetch(db().prepareInstStartFetch("Phrase", m_phrase, "", none));
  ASSERT_TRUE(fetch) << db().errorMessage();
  Inst inst(none);
  // The object keeps its whole set, including the range 8-9 that lies past the asked monad.
  ASSERT_TRUE(fetch->fetch(3, &inst));
  EXPECT_EQ(instText(inst, false), "30@ { 3-4, 8-9 } ");
  // Object 31 is added at 2 and stands before 30 in the set's order.
  ASSERT_TRUE(fetch->fetch(2, &inst));
  EXPECT_EQ(instText(inst, false), "31@ { 2-3 }  30@ { 3-4, 8-9 } ");
}

/* By ranges: a range that overlaps those asked for before, or lies
 * around them, adds only the objects of the monads between; a single
 * monad is a range of one. */
TEST_F(ObjectsTest, AStartFetchByRangesAddsTheObjectsOfEachRangeOnce) {
  // Twelve one-monad words: the word at monad m has id_d 100 + m.
  for (monad_m m = 1; m <= 12; ++m) {
    ASSERT_TRUE(createWord(100 + m, setOf({{m, m}}), "w", "1"));
  }
  const std::list<FeatureInfo> none;
  std::unique_ptr<InstStartFetch> fetch(db().prepareInstStartFetch("Word", m_word, "", none));
  ASSERT_TRUE(fetch) << db().errorMessage();
  // Switches the fetch to ranges, so fetchStartingIn adds objects starting anywhere in
  // first..last.
  fetch->byRanges();

  /* Each step: the range asked for (one monad through fetch when first
   * is last), and the first monads of the whole set after it. */
  const struct {
    monad_m first;
    monad_m last;
    std::vector<monad_m> monads;
  } steps[] = {
      {4, 6, {4, 5, 6}},
      {5, 8, {4, 5, 6, 7, 8}},
      {1, 2, {1, 2, 4, 5, 6, 7, 8}},
      {2, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {9, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {12, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}},
      {1, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  Inst inst(none);
  for (const auto& step : steps) {
    if (step.first == step.last) {
      ASSERT_TRUE(fetch->fetch(step.first, &inst)) << db().errorMessage();
    } else {
      ASSERT_TRUE(fetch->fetchStartingIn(step.first, step.last, &inst)) << db().errorMessage();
    }
    std::string expected;
    for (monad_m m : step.monads) {
      // Rebuilds the expected text in the same form instText writes: "id@ { m } " joined by single
      // spaces.
      expected += (expected.empty() ? "" : " ") + std::to_string(100 + m) + "@ { " +
                  std::to_string(m) + " } ";
    }
    EXPECT_EQ(instText(inst, false), expected)
        << "after " << step.first << ".." << step.last;
  }
}

TEST_F(ObjectsTest, AStartFetchOfATypeThatDoesNotExistIsNotMade) {
  // An unknown type gives a null fetch rather than one that fails later.
  EXPECT_FALSE(db().prepareInstStartFetch("Nothing", 99, "", std::list<FeatureInfo>()));
}

/* Reads every token's form back through an instance set, as queries do. */
std::vector<std::string> formsThroughInst(ObjectTypesDB& db, id_d_t token_type) {
  const std::list<FeatureInfo> wanted = {feature("form", FEATURE_TYPE_STRING, "")};
  Inst inst(wanted);
  SetOfMonads all_m_1;
  // Every monad of the database, as the set getInst looks in.
  EXPECT_TRUE(db.getAll_m_1(all_m_1));
  EXPECT_TRUE(db.getInst("token", token_type, 1, 100, all_m_1, "", wanted, "monads",
                         kORTSingleMonad, kMSOPartOf, &inst))
      << db.errorMessage();
  std::vector<std::string> forms;
  for (InstSkipListConstIterator it = inst.getBody()->getSkipList().begin(); it.hasNext();) {
    // getString() gives the raw string of the one wanted feature.
    forms.push_back(it.next()->getFeature(0)->getString());
  }
  return forms;
}

TEST_F(ObjectsTest, AwkwardTextsRoundTripThroughCreateUpdateAndBulkCreate) {
  // A table for the hostile text to target; it is checked to stay empty at the end.
  db().run("CREATE TABLE victims (a INTEGER)");
  const std::vector<std::string>& texts = awkwardTexts();
  const monad_m count = static_cast<monad_m>(texts.size());

  /* One by one, then updated to the next text, then in bulk. */
  for (monad_m i = 0; i < count; ++i) {
    // Token i + 1 sits at monad i + 1, so reading back in the set's order gives the texts in
    // order.
    ASSERT_TRUE(db().createObject(i + 1, "Token", m_token, setOf({{i + 1, i + 1}}),
                                  kORTSingleMonad,
                                  {feature("form", FEATURE_TYPE_STRING, texts[i])}))
        << db().errorMessage();
  }
  EXPECT_EQ(formsThroughInst(db(), m_token), texts);
  std::vector<std::string> rotated;
  for (monad_m i = 0; i < count; ++i) {
    // Each token takes the next text and the last wraps to the first; e.g. with six texts token 6
    // gets texts[0].
    const std::string& next = texts[(i + 1) % count];
    rotated.push_back(next);
    ASSERT_TRUE(db().updateObject(i + 1, "Token", m_token,
                                  {feature("form", FEATURE_TYPE_STRING, next)}));
  }
  EXPECT_EQ(formsThroughInst(db(), m_token), rotated);

  ObjectList bulk;
  for (monad_m i = 0; i < count; ++i) {
    // The bulk tokens follow at ids and monads count + 1 .. 2 * count, holding the texts
    // unrotated.
    bulk.add(count + i + 1, setOf({{count + i + 1, count + i + 1}}), {OmfValue(texts[i])});
  }
  int32_t written = 0;
  ASSERT_TRUE(db().createObjects("Token", m_token, {feature("form", FEATURE_TYPE_STRING, "")},
                                 bulk.objects(), kORTSingleMonad, written))
      << db().errorMessage();
  // written started at 0, so it now equals the number of objects just written.
  EXPECT_EQ(written, count);
  std::vector<std::string> all = rotated;
  // Rotated texts first, then the bulk ones, because the bulk tokens lie at higher monads.
  all.insert(all.end(), texts.begin(), texts.end());
  EXPECT_EQ(formsThroughInst(db(), m_token), all);
  /* And the same through SQLite itself. */
  EXPECT_EQ(db().rows("SELECT ftr_form FROM token_objects WHERE object_id_d = " +
                      std::to_string(count + 1)),
            texts[0]);
  EXPECT_EQ(db().rows("SELECT count(*) FROM victims"), "0");
}

TEST_F(ObjectsTest, AwkwardTextsRoundTripThroughStringSets) {
  const std::vector<std::string>& texts = awkwardTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    const monad_m m = static_cast<monad_m>(i + 1);
    // Single writes at ids and monads 1..6, each text entering the surface set once.
    ASSERT_TRUE(createWord(m, setOf({{m, m}}), texts[i], "0")) << db().errorMessage();
  }
  ObjectList bulk;
  for (size_t i = 0; i < texts.size(); ++i) {
    // The same texts again in bulk at 100 onwards, with frequency 0.
    const monad_m m = static_cast<monad_m>(100 + i);
    bulk.add(m, setOf({{m, m}}), {OmfValue(texts[i]), OmfValue(kEVInt, 0)});
  }
  int32_t written = 0;
  ASSERT_TRUE(db().createObjects("Word", m_word,
                                 {feature("surface", FROM_SET_STRING, ""),
                                  feature("frequency", FEATURE_TYPE_INTEGER, "0")},
                                 bulk.objects(), kORTSingleRange, written))
      << db().errorMessage();
  /* Each text is in the set once, and both writers point at it. */
  EXPECT_EQ(db().rows("SELECT count(*) FROM word_ftr_surface_set"),
            std::to_string(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    // The text is turned into an SQL literal by the layer's own escaping to match it exactly in
    // the set.
    EXPECT_EQ(db().rows("SELECT count(*) FROM word_objects W JOIN word_ftr_surface_set S "
                        "ON W.ftr_surface = S.id_d WHERE S.string_value = " +
                        db().escapeStringForSQL(texts[i])),
              "2");
  }
}

TEST_F(ObjectsTest, ANumberValueThatIsNoNumberIsRefused) {
  // The value looks like a number followed by more SQL; it is refused before any statement, and no
  // row is written.
  EXPECT_FALSE(createWord(17, setOf({{3, 5}}), "walk", "1); DROP TABLE word_objects; --"));
  EXPECT_EQ(db().layerError(),
            "OmfDB::createObject: The value '1); DROP TABLE word_objects; --' of feature "
            "'frequency' is not an integer. failed.\n");
  EXPECT_EQ(db().rows("SELECT count(*) FROM word_objects"), "0");
}

/*
 * What cannot be stored is refused before anything is written: an object
 * without monads or beyond the last monad, a string with a zero byte (its
 * text would be read back only up to it), a list that is not 32-bit
 * integers between blanks, a set of monads beyond the last monad.
 */

/* Everything the writers below could have touched: the three objects
 * tables, the string set, the bookkeeping and the id_d sequence. */
std::string everythingWritten(ObjectTypesDB& db) {
  // One line of text covering every table, the bookkeeping and the id_d sequence; comparing it
  // before and after shows whether anything was written.
  return db.rows("SELECT count(*) FROM word_objects") + " " +
         db.rows("SELECT count(*) FROM token_objects") + " " +
         db.rows("SELECT count(*) FROM phrase_objects") + " " +
         db.rows("SELECT count(*) FROM word_ftr_surface_set") + " " +
         db.rows("SELECT min_m FROM min_m") + " " + db.rows("SELECT max_m FROM max_m") + " " +
         db.rows("SELECT group_concat(largest_object_length) FROM object_types") + " " +
         db.rows("SELECT sequence_value FROM sequence_0");
}

std::list<FeatureInfo> phraseFeatures(const std::string& span, const std::string& counts) {
  return {feature("gloss", FEATURE_TYPE_ASCII, ""),
          feature("span", FEATURE_TYPE_SET_OF_MONADS, span),
          feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
          feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, counts)};
}

// In the same order as phraseFeatures: gloss, span, heads, counts.
std::vector<OmfValue> phraseValues(const SetOfMonads& span) {
  return {OmfValue("g"), OmfValue(span), listValue(kEVListOfID_D, {}),
          listValue(kEVListOfInteger, {})};
}

TEST_F(ObjectsTest, ObjectsWithoutMonadsOrBeyondTheLastMonadAreRefused) {
  struct Case {
    SetOfMonads monads;
    std::string reason;
  };
  // The allowed monads run from 1 to 2100000000; the message names the set's first and last monad.
  const std::string within = ", are not all within 1..2100000000.\n";
  const Case cases[] = {
      {SetOfMonads(), "The object with id_d 9 has no monads.\n"},
      {setOf({{0, 5}}), "The monads of the object with id_d 9, from 0 to 5" + within},
      {setOf({{-7, -3}}), "The monads of the object with id_d 9, from -7 to -3" + within},
      {setOf({{1, 2}, {2100000000, 2100000001}}),
       "The monads of the object with id_d 9, from 1 to 2100000001" + within},
      {setOf({{INT32_MAX, INT32_MAX}}),
       "The monads of the object with id_d 9, from 2147483647 to 2147483647" + within}};
  const std::string before = everythingWritten(db());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    db().clearLocalError();
    EXPECT_FALSE(db().createObject(9, "Phrase", m_phrase, c.monads, kORTMultipleRange,
                                   phraseFeatures(" { } ", "")));
    EXPECT_EQ(db().layerError(), "OmfDB::createObject: " + c.reason);

    /* In bulk, the good object before the bad one is not written either. */
    ObjectList phrases;
    phrases.add(5, setOf({{5, 6}}), phraseValues(SetOfMonads()));
    phrases.add(9, c.monads, phraseValues(SetOfMonads()));
    int32_t written = 0;
    db().clearLocalError();
    // This call goes to the SQLite backend's bulk writer, whose error names SQLite3OmfDB.
    EXPECT_FALSE(db().createObjects("Phrase", m_phrase, phraseFeatures("", ""),
                                    phrases.objects(), kORTMultipleRange, written));
    EXPECT_EQ(db().layerError(), "SQLite3OmfDB::createObjects: " + c.reason);
    db().clearLocalError();
    // The qualified call bypasses virtual dispatch and runs the layer's own bulk frame, which must
    // refuse the same way.
    EXPECT_FALSE(db().OmfDB::createObjects("Phrase", m_phrase, phraseFeatures("", ""),
                                           phrases.objects(), kORTMultipleRange, written));
    EXPECT_EQ(db().layerError(), "OmfDB::createObjects: " + c.reason);
    EXPECT_EQ(written, 0);
    // Neither path wrote anything across all three cases.
    EXPECT_EQ(everythingWritten(db()), before);
  }
  /* The bounds themselves are monads. */
  ASSERT_TRUE(db().createObject(9, "Phrase", m_phrase, setOf({{1, 1}, {MAX_MONAD, MAX_MONAD}}),
                                kORTMultipleRange, phraseFeatures(" { } ", "")))
      << db().errorMessage();
}

/* The same rule holds for the sets that set-of-monads features hold, which
 * may be empty. */
TEST_F(ObjectsTest, SetOfMonadsValuesBeyondTheLastMonadAreRefused) {
  // An existing phrase for the updates below to target.
  ASSERT_TRUE(db().createObject(3, "Phrase", m_phrase, setOf({{1, 1}}), kORTMultipleRange,
                                phraseFeatures(" { } ", "")));
  const std::string before = everythingWritten(db());
  // The value's set reaches 2100000001, one past the last monad; the message again names the set's
  // first and last monad.
  const std::string reason =
      "The monads of feature 'span', from 2 to 2100000001, are not all within "
      "1..2100000000. failed.\n";
  EXPECT_FALSE(db().createObject(9, "Phrase", m_phrase, setOf({{1, 1}}), kORTMultipleRange,
                                 phraseFeatures(" { 2, 2100000001 } ", "")));
  EXPECT_EQ(db().layerError(), "OmfDB::createObject: " + reason);
  db().clearLocalError();
  EXPECT_FALSE(
      db().updateObject(3, "Phrase", m_phrase,
                        {feature("span", FEATURE_TYPE_SET_OF_MONADS, " { 2, 2100000001 } ")}));
  EXPECT_EQ(db().layerError(), "OmfDB::updateObject: " + reason);
  db().clearLocalError();
  // 0 lies below the first monad and is refused the same way, even as the only monad.
  EXPECT_FALSE(db().updateObject(3, "Phrase", m_phrase,
                                 {feature("span", FEATURE_TYPE_SET_OF_MONADS, " { 0 } ")}));
  EXPECT_EQ(db().layerError(),
            "OmfDB::updateObject: The monads of feature 'span', from 0 to 0, are not all "
            "within 1..2100000000. failed.\n");

  ObjectList phrases;
  // The object's own monads are fine; only its span value passes the bound.
  phrases.add(9, setOf({{1, 1}}), phraseValues(setOf({{2, 2}, {2100000001, 2100000001}})));
  int32_t written = 0;
  db().clearLocalError();
  EXPECT_FALSE(db().createObjects("Phrase", m_phrase, phraseFeatures("", ""),
                                  phrases.objects(), kORTMultipleRange, written));
  // The bulk writer adds a second line naming the object whose check failed.
  EXPECT_EQ(db().layerError(),
            "SQLite3OmfDB::createObjects: " + reason +
                "SQLite3OmfDB::createObjects: Checking the object with id_d 9 "
                "failed.\n");
  EXPECT_EQ(everythingWritten(db()), before);
}

/* createObject once refused such a string as broken SQL, bulk creation
 * stored it whole and reading gave it back cut at the zero byte. */
TEST_F(ObjectsTest, StringsWithAZeroByteAreRefusedByEveryWriter) {
  // The length is given so the bytes after the zero byte are kept; a plain char pointer would stop
  // at it.
  const std::string zero("ab\0cd'e", 7);
  // One object of each type, for the updates below to target.
  ASSERT_TRUE(createWord(1, setOf({{1, 1}}), "walk", "1"));
  ASSERT_TRUE(db().createObject(2, "Token", m_token, setOf({{2, 2}}), kORTSingleMonad,
                                {feature("form", FEATURE_TYPE_STRING, "casa")}));
  ASSERT_TRUE(db().createObject(3, "Phrase", m_phrase, setOf({{3, 3}}), kORTMultipleRange,
                                phraseFeatures(" { } ", "")));
  // Taken after the three objects, so any later write shows as a difference.
  const std::string before = everythingWritten(db());

  struct Case {
    const char* type;
    id_d_t type_id;
    id_d_t existing;
    eObjectRangeType range_type;
    std::list<FeatureInfo> features;  // the bad value in the feature named
    std::vector<OmfValue> values;
    const char* feature;
  };
  // Each case gives the type, its existing object, its features with the bad value, the same
  // values for bulk creation, and the feature the error should name.
  const Case cases[] = {{"Token",
                         m_token,
                         2,
                         kORTSingleMonad,
                         {feature("form", FEATURE_TYPE_STRING, zero)},
                         {OmfValue(zero)},
                         "form"},
                        {"Phrase",
                         m_phrase,
                         3,
                         kORTMultipleRange,
                         {feature("gloss", FEATURE_TYPE_ASCII, zero),
                          feature("span", FEATURE_TYPE_SET_OF_MONADS, " { } "),
                          feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
                          feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")},
                         {OmfValue(zero), OmfValue(SetOfMonads()),
                          listValue(kEVListOfID_D, {}), listValue(kEVListOfInteger, {})},
                         "gloss"},
                        /* The new string "fresh" would enter the set first. */
                        {"Word",
                         m_word,
                         1,
                         kORTSingleRange,
                         {feature("frequency", FEATURE_TYPE_INTEGER, "1"),
                          feature("surface", FROM_SET_STRING, zero)},
                         {OmfValue(kEVInt, 1), OmfValue(zero)},
                         "surface"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string reason =
        std::string("The value of feature '") + c.feature + "' holds a zero byte. failed.\n";
    db().clearLocalError();
    // A new object at monad 20 carrying the bad value.
    EXPECT_FALSE(
        db().createObject(20, c.type, c.type_id, setOf({{20, 20}}), c.range_type, c.features));
    EXPECT_EQ(db().layerError(), "OmfDB::createObject: " + reason);
    db().clearLocalError();
    // The same features as an update of the existing object.
    EXPECT_FALSE(db().updateObject(c.existing, c.type, c.type_id, c.features));
    EXPECT_EQ(db().layerError(), "OmfDB::updateObject: " + reason);

    ObjectList objects;
    // A copy with every string replaced by "fresh"; sets of monads, lists and integers stay as
    // they are, so object 21 is valid.
    std::vector<OmfValue> fine = c.values;
    for (OmfValue& value : fine) {
      if (value.getKind() == kEVString) {
        value = OmfValue("fresh");
      }
    }
    objects.add(21, setOf({{21, 21}}), fine);
    // Object 22 carries the zero byte and comes after the valid object 21, which must not be
    // written either.
    objects.add(22, setOf({{22, 22}}), c.values);
    int32_t written = 0;
    db().clearLocalError();
    EXPECT_FALSE(db().createObjects(c.type, c.type_id, c.features, objects.objects(),
                                    c.range_type, written));
    EXPECT_EQ(db().layerError(), "SQLite3OmfDB::createObjects: " + reason +
                                     "SQLite3OmfDB::createObjects: Checking the object with "
                                     "id_d 22 failed.\n");
    EXPECT_EQ(written, 0);
    // Nothing was written in any case, and "fresh" did not enter the surface set.
    EXPECT_EQ(everythingWritten(db()), before);
  }
  // The three objects made before the cases keep their values.
  EXPECT_EQ(words(), "1|1|1|1|1");
  EXPECT_EQ(db().rows("SELECT ftr_form FROM token_objects"), "casa");
  EXPECT_EQ(db().rows("SELECT ftr_gloss FROM phrase_objects"), "");
}

/* An update opens no transaction of its own: its values are checked
 * before the first of them may add a string to its set. */
TEST_F(ObjectsTest, ARefusedUpdateLeavesNoNewStringInItsSet) {
  ASSERT_TRUE(createWord(1, setOf({{1, 1}}), "walk", "1"));
  // The surface comes first and would add "ran" to the set; the frequency after it is no integer.
  EXPECT_FALSE(db().updateObject(1, "Word", m_word,
                                 {feature("surface", FROM_SET_STRING, "ran"),
                                  feature("frequency", FEATURE_TYPE_INTEGER, "many")}));
  EXPECT_EQ(db().layerError(),
            "OmfDB::updateObject: The value 'many' of feature 'frequency' is not an integer. "
            "failed.\n");
  EXPECT_EQ(surfaces(), "1|walk");
  EXPECT_EQ(words(), "1|1|1|1|1");
}

/* A list is stored as its integers between blanks (" 1 2 3 "), which is
 * what reading and the HAS condition of queries rely on. */
TEST_F(ObjectsTest, ListValuesMustBe32BitIntegersBetweenBlanks) {
  // The existing phrase holds counts " 4 ", which must survive every refused update.
  ASSERT_TRUE(db().createObject(3, "Phrase", m_phrase, setOf({{1, 1}}), kORTMultipleRange,
                                phraseFeatures(" { } ", " 4 ")));
  const std::string before = everythingWritten(db());
  for (const char* refused :
       {"1'); DROP TABLE x; --", " 99999999999 ", " a b ", " 1 x 3 ", "1,2", " 2147483648 ",
        " -2147483649 ", "+1", "1-2", " - ", "1\t2", "0x10"}) {
    SCOPED_TRACE(refused);
    const std::string reason = std::string("The value '") + refused +
                               "' of feature 'counts' is not a list of integers. failed.\n";
    db().clearLocalError();
    EXPECT_FALSE(db().createObject(9, "Phrase", m_phrase, setOf({{1, 1}}), kORTMultipleRange,
                                   phraseFeatures(" { } ", refused)));
    EXPECT_EQ(db().layerError(), "OmfDB::createObject: " + reason);
    db().clearLocalError();
    EXPECT_FALSE(db().updateObject(
        3, "Phrase", m_phrase, {feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, refused)}));
    EXPECT_EQ(db().layerError(), "OmfDB::updateObject: " + reason);
  }
  EXPECT_EQ(everythingWritten(db()), before);
  EXPECT_EQ(db().rows("SELECT ftr_counts FROM phrase_objects"), " 4 ");

  /* What is taken is stored in the one form. */
  struct Taken {
    const char* text;
    const char* stored;
  };
  // Accepted texts are stored with single blanks around each integer; blanks alone become empty;
  // leading zeros and the sign of zero go; 32-bit bounds are kept.
  const Taken taken[] = {{"", ""},
                         {"   ", ""},
                         {"7", " 7 "},
                         {"1 2", " 1 2 "},
                         {"  -2147483648   0 2147483647 ", " -2147483648 0 2147483647 "},
                         {" 007 -0 ", " 7 0 "}};
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.text);
    // Both list kinds take the same text and store it the same way.
    ASSERT_TRUE(db().updateObject(3, "Phrase", m_phrase,
                                  {feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, t.text),
                                   feature("heads", FEATURE_TYPE_LIST_OF_ID_D, t.text)}))
        << db().errorMessage();
    EXPECT_EQ(db().rows("SELECT ftr_counts FROM phrase_objects"), t.stored);
    EXPECT_EQ(db().rows("SELECT ftr_heads FROM phrase_objects"), t.stored);
  }
}

/*
 * Looking objects up.
 */

TEST_F(ObjectsTest, ObjectsAreFoundInTheirOwnTypeOnly) {
  ASSERT_TRUE(createWord(17, setOf({{3, 5}}), "walk", "12"));
  bool exists = false;
  // The type name is matched without regard to case.
  ASSERT_TRUE(db().objectID_DExistsInType(17, "WORD", exists));
  EXPECT_TRUE(exists);
  ASSERT_TRUE(db().objectID_DExistsInType(17, "token", exists));
  EXPECT_FALSE(exists);

  id_d_t type_id = 0;
  // Looks through every type and reports the one holding the id_d.
  ASSERT_TRUE(db().objectID_DExists(17, exists, type_id));
  EXPECT_TRUE(exists);
  EXPECT_EQ(type_id, m_word);

  /* Not found: the id of the last type looked at. */
  std::list<std::string> names;
  // The last type in this list is the last one the lookup examines.
  ASSERT_TRUE(db().getObjectTypes(names));
  bool last_exists = false;
  eObjectRangeType range_type;
  eMonadUniquenessType uniqueness;
  id_d_t last_id = 0;
  ASSERT_TRUE(
      db().objectTypeExists(names.back(), last_exists, last_id, range_type, uniqueness));
  // A missing id_d still writes the id of the last type looked at.
  ASSERT_TRUE(db().objectID_DExists(99, exists, type_id));
  EXPECT_FALSE(exists);
  EXPECT_EQ(type_id, last_id);
}

TEST_F(ObjectTypesTest, WithoutObjectTypesNoObjectExists) {
  bool exists = true;
  id_d_t type_id = 42;
  // With no types, exists is set false but type_id keeps its old value 42.
  ASSERT_TRUE(db().objectID_DExists(1, exists, type_id));
  EXPECT_FALSE(exists);
  EXPECT_EQ(type_id, 42);
}

TEST_F(ObjectsTest, LookingUpInATypeWithoutTableFails) {
  bool exists = false;
  // A type without an objects table makes the lookup query fail, with the query in the error.
  EXPECT_FALSE(db().objectID_DExistsInType(1, "nothing", exists));
  EXPECT_EQ(db().layerError(),
            "OmfDB::objectID_DExistsInType: Query '\n"
            "SELECT object_id_d\nFROM nothing_objects\nWHERE object_id_d = 1\n' failed.\n");
}

/*
 * Dropping objects.
 */

TEST_F(ObjectsTest, DroppingAnObjectKeepsTheBookkeepingAWideEnoughBound) {
  ASSERT_TRUE(createWord(1, setOf({{2, 4}}), "a", "0"));
  ASSERT_TRUE(createWord(2, setOf({{5, 11}}), "b", "0"));
  ASSERT_TRUE(db().createObject(3, "Token", m_token, setOf({{1, 1}}), kORTSingleMonad,
                                {feature("form", FEATURE_TYPE_STRING, "")}));
  // min_m 1 comes from the token of another type, max_m 11 from word 2, and the word length 7 from
  // 5..11.
  EXPECT_EQ(bookkeeping("word"), "1 11 7");

  /* An id_d that is not there: nothing changes. */
  ASSERT_TRUE(db().dropObject(99, m_word, "Word", kORTSingleRange));
  EXPECT_EQ(bookkeeping("word"), "1 11 7");

  /* The longest word and the holder of max_m. */
  ASSERT_TRUE(db().dropObject(2, m_word, "Word", kORTSingleRange)) << db().errorMessage();
  EXPECT_EQ(words(), "1|2|4|1|0");
  EXPECT_EQ(bookkeeping("word"), "1 4 7");

  /* The holder of min_m, in another type. */
  ASSERT_TRUE(db().dropObject(3, m_token, "token", kORTSingleMonad));
  EXPECT_EQ(db().rows("SELECT count(*) FROM token_objects"), "0");
  EXPECT_EQ(bookkeeping("word"), "2 4 7");
}

TEST_F(ObjectsTest, AFailedDropLeavesTheObject) {
  ASSERT_TRUE(createWord(1, setOf({{2, 4}}), "a", "0"));
  // A trigger that refuses any change to min_m makes the bookkeeping step of the drop fail.
  db().run("CREATE TRIGGER refuse BEFORE UPDATE ON min_m "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(db().dropObject(1, m_word, "Word", kORTSingleRange));
  expectLastError(db(),
                  "OmfDB::dropObject: Setting min_m/max_m from all object types failed.\n");
  // The object is still there after the failed drop.
  EXPECT_EQ(words(), "1|2|4|1|0");
}

TEST_F(ObjectsTest, DroppingInMonadsTakesTheObjectsWhollyWithinARange) {
  // Word 1 lies within 10..20, word 2 passes 20 by one, word 3 lies within 30..40, and word 4 lies
  // outside both ranges.
  ASSERT_TRUE(createWord(1, setOf({{12, 20}}), "a", "0"));
  ASSERT_TRUE(createWord(2, setOf({{12, 21}}), "b", "0"));
  ASSERT_TRUE(createWord(3, setOf({{30, 31}}), "c", "0"));
  ASSERT_TRUE(createWord(4, setOf({{5, 5}}), "d", "0"));

  // The list starts with a stale 77, which is gone afterwards: the result replaces the list's
  // contents.
  std::list<id_d_t> dropped = {77};
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(db().dropObjectsInMonads(setOf({{10, 20}, {30, 40}}), "Word", m_word,
                                       kORTSingleRange, dropped))
      << db().errorMessage();
  const std::string progress = ::testing::internal::GetCapturedStderr();
  // Progress on stderr begins with "OT_objects..." and ends with "!\n".
  EXPECT_EQ(progress.rfind("OT_objects...", 0), 0u) << progress;
  EXPECT_EQ(progress.substr(progress.size() - 2), "!\n");
  dropped.sort();
  EXPECT_EQ(dropped, (std::list<id_d_t>{1, 3}));
  EXPECT_EQ(db().rows("SELECT object_id_d FROM word_objects ORDER BY object_id_d"), "2;4");
  /* Recomputed from what is left. */
  EXPECT_EQ(bookkeeping("word"), "5 21 10");
}

TEST_F(ObjectsTest, DroppingInAnEmptySetOrATypeWithoutObjectsDoesNothing) {
  std::list<id_d_t> dropped;
  ::testing::internal::CaptureStderr();
  // Three calls that drop nothing: an empty set, a type without objects, and an object outside the
  // range.
  ASSERT_TRUE(
      db().dropObjectsInMonads(SetOfMonads(), "Word", m_word, kORTSingleRange, dropped));
  ASSERT_TRUE(
      db().dropObjectsInMonads(setOf({{1, 100}}), "Word", m_word, kORTSingleRange, dropped));
  ASSERT_TRUE(createWord(1, setOf({{50, 60}}), "a", "0"));
  ASSERT_TRUE(
      db().dropObjectsInMonads(setOf({{1, 10}}), "Word", m_word, kORTSingleRange, dropped));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(words(), "1|50|60|1|0");
}

TEST_F(ObjectsTest, AFailedDropInMonadsReportsNoIdsAndKeepsTheObjects) {
  ASSERT_TRUE(createWord(1, setOf({{12, 20}}), "a", "0"));
  // A trigger that refuses the delete makes the statement fail after it has been built.
  db().run("CREATE TRIGGER refuse BEFORE DELETE ON word_objects "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  std::list<id_d_t> dropped;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(
      db().dropObjectsInMonads(setOf({{10, 20}}), "Word", m_word, kORTSingleRange, dropped));
  ::testing::internal::GetCapturedStderr();
  // No id is reported for a drop that failed.
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(db().layerError(), "OmfDB::dropObjectsInMonads: Query '\n"
                               "DELETE\nFROM word_objects\n"
                               "WHERE ((first_monad>=10 AND last_monad<=20))\n' failed.\n");
  EXPECT_EQ(words(), "1|12|20|1|0");
}

TEST(WithinMonadsCondition, OneTermPerRangeByRangeType) {
  // A layer without connection still builds condition text.
  BareOmfDB db;
  const SetOfMonads monads = setOf({{10, 20}, {30, 40}});
  // Single ranges must start and end within one asked range; ranges are joined by OR.
  EXPECT_EQ(db.makeWithinMonadsCondition(monads, kORTSingleRange),
            "((first_monad>=10 AND last_monad<=20) OR (first_monad>=30 AND last_monad<=40))");
  // A single-monad object has only first_monad, so only it is compared.
  EXPECT_EQ(db.makeWithinMonadsCondition(setOf({{7, 8}}), kORTSingleMonad),
            "((first_monad>=7 AND first_monad<=8))");
  // A multiple-range object starts in the range and ends no later than its last monad.
  EXPECT_EQ(db.makeWithinMonadsCondition(setOf({{7, 8}}), kORTMultipleRange),
            "((first_monad>=7 AND first_monad<=8 AND last_monad<=8))");
}

/*
 * In bulk, on SQLite 3: one INSERT per object with its values bound.
 */

TEST_F(ObjectsTest, BulkCreationWritesEveryKindOfValue) {
  ObjectList phrases;
  // Object 7 has two ranges, a gloss with a quote, a span, and three heads.
  phrases.add(7, setOf({{1, 3}, {10, 10}}),
              {OmfValue("it's"), OmfValue(setOf({{4, 6}})),
               listValue(kEVListOfID_D, {1, 2, 3}), listValue(kEVListOfInteger, {})});
  // Object 5 has an empty gloss, an empty span, a null list pointer for heads and one negative
  // count.
  phrases.add(5, setOf({{20, 22}}),
              {OmfValue(""), OmfValue(SetOfMonads()), OmfValue(kEVListOfInteger, nullptr),
               listValue(kEVListOfInteger, {-4})});
  // written starts at 2 and the two objects add to it, giving 4.
  int32_t written = 2;
  ASSERT_TRUE(db().createObjects("Phrase", m_phrase,
                                 {feature("gloss", FEATURE_TYPE_ASCII, ""),
                                  feature("span", FEATURE_TYPE_SET_OF_MONADS, ""),
                                  feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
                                  feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")},
                                 phrases.objects(), kORTMultipleRange, written))
      << db().errorMessage();
  EXPECT_EQ(written, 4);
  // Rows are ordered by id_d, so 5 comes first; its empty span gives empty text and 2100000000,
  // and its null heads list gives empty text.
  EXPECT_EQ(db().rows(PHRASE_ROWS),
            "5|20|22|" + setOf({{20, 22}}).toCompactString() + "|||2100000000|| -4 ;" +
                "7|1|10|" + setOf({{1, 3}, {10, 10}}).toCompactString() + "|it's|" +
                setOf({{4, 6}}).toCompactString() + "|4| 1 2 3 |");
  // Values are bound with their own SQLite types: the monad as integer and the list as text.
  EXPECT_EQ(db().rows("SELECT typeof(first_monad), typeof(ftr_counts) FROM phrase_objects "
                      "WHERE object_id_d = 5"),
            "integer|text");
  /* The length is last - first + 1: 10 for { 1-3, 10 }. */
  EXPECT_EQ(bookkeeping("phrase"), "1 22 10");
  id_d_t next = 0;
  // The next id_d is one past the largest written, 7.
  ASSERT_TRUE(db().getNextObjectID_D(next));
  EXPECT_EQ(next, 8);
}

TEST_F(ObjectsTest, BulkCreationRaisesTheIdSequenceAboveTheLargestId) {
  ObjectList tokens;
  // Ids out of order; each token sits at the monad of its id.
  for (id_d_t id : {5, 9, 7}) {
    tokens.add(id, setOf({{id, id}}), {OmfValue("t")});
  }
  int32_t written = 0;
  // The lower-case type name is accepted as well.
  ASSERT_TRUE(db().createObjects("token", m_token, {feature("form", FEATURE_TYPE_STRING, "")},
                                 tokens.objects(), kORTSingleMonad, written));
  EXPECT_EQ(written, 3);
  EXPECT_EQ(db().rows("SELECT object_id_d, first_monad, ftr_form FROM token_objects "
                      "ORDER BY object_id_d"),
            "5|5|t;7|7|t;9|9|t");
  EXPECT_EQ(bookkeeping("token"), "5 9 1");
  id_d_t next = 0;
  ASSERT_TRUE(db().getNextObjectID_D(next));
  // One past the largest id 9, not the last one written.
  EXPECT_EQ(next, 10);
}

TEST_F(ObjectsTest, BulkCreationOfNoObjectsChangesNothing) {
  int32_t written = 3;
  // With no objects, written keeps its 3 and neither bookkeeping nor sequence moves.
  ASSERT_TRUE(db().createObjects("Token", m_token, {feature("form", FEATURE_TYPE_STRING, "")},
                                 {}, kORTSingleMonad, written));
  EXPECT_EQ(written, 3);
  EXPECT_EQ(bookkeeping("token"), "2100000000 0 0");
  EXPECT_EQ(db().rows("SELECT sequence_value FROM sequence_0"), "0");
}

/* The failure names the statement with its values written in, as
 * escapeStringForSQL quotes them; the objects before it stay written. */
TEST_F(ObjectsTest, ARefusedBulkInsertShowsTheObjectsStatement) {
  // The trigger refuses only object 9, so the objects before it are written.
  db().run("CREATE TRIGGER refuse BEFORE INSERT ON token_objects WHEN NEW.object_id_d = 9 "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ObjectList tokens;
  tokens.add(5, setOf({{5, 5}}), {OmfValue("fine")});
  tokens.add(9, setOf({{9, 9}}), {OmfValue("it's\na line")});
  tokens.add(11, setOf({{11, 11}}), {OmfValue("never")});
  int32_t written = 0;
  EXPECT_FALSE(db().createObjects("Token", m_token, {feature("form", FEATURE_TYPE_STRING, "")},
                                  tokens.objects(), kORTSingleMonad, written));
  // Only object 5 was written; object 11 is never tried.
  EXPECT_EQ(written, 1);
  // The statement in the error shows the values written in: the quote doubled and the newline
  // kept.
  EXPECT_EQ(db().layerError(),
            "SQLite3OmfDB::createObjectsOT_objects: Query '\n"
            "INSERT INTO token_objects(object_id_d,first_monad,ftr_form)VALUES(9,9,'it''s\na "
            "line');\n"
            "' failed.\n"
            "SQLite3OmfDB::createObjects: creating data in OT_objects failed.\n");
  // The backend's own message is kept on the connection.
  EXPECT_EQ(db().conn().getLocalError(), "refused");
  // The bulk writer does not take back object 5.
  EXPECT_EQ(db().rows("SELECT object_id_d FROM token_objects"), "5");
}

TEST_F(ObjectsTest, BulkFailuresOfStringSetsAndBookkeepingAreNamed) {
  ObjectList words;
  words.add(1, setOf({{1, 2}}), {OmfValue("walk"), OmfValue(kEVInt, 3)});
  const std::list<FeatureInfo> features = {feature("surface", FROM_SET_STRING, ""),
                                           feature("frequency", FEATURE_TYPE_INTEGER, "0")};
  struct Case {
    const char* sabotage;
    const char* text;
  };
  // Each case breaks one step of bulk creation: the string set, min_m, max_m, the largest length
  // or the id_d sequence.
  const Case cases[] = {
      {"DROP TABLE word_ftr_surface_set",
       "SQLite3OmfDB::createObjectsOT_objects: Could not get ID_D from set in object type "
       "'word' and from feature 'surface'. failed.\n"
       "SQLite3OmfDB::createObjects: creating data in OT_objects failed.\n"},
      {"DROP TABLE min_m", "SQLite3OmfDB::createObjects: Setting min_m failed.\n"},
      {"DROP TABLE max_m", "SQLite3OmfDB::createObjects: Setting max_m failed.\n"},
      {"CREATE TRIGGER refuse BEFORE UPDATE ON object_types "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END",
       "SQLite3OmfDB::createObjects: Setting largest object length failed.\n"},
      {"DROP TABLE sequence_0",
       "SQLite3OmfDB::createObjects: Setting object id_d sequence failed.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sabotage);
    // Each sabotage runs inside a transaction so the abort below restores the database for the
    // next case.
    ASSERT_TRUE(db().beginTransaction());
    db().run(c.sabotage);
    db().clearLocalError();
    int32_t written = 0;
    EXPECT_FALSE(db().createObjects("Word", m_word, features, words.objects(), kORTSingleRange,
                                    written));
    expectLastError(db(), c.text);
    ASSERT_TRUE(db().abortTransaction());
  }
}

TEST_F(ObjectsTest, AListFeatureWithAValueOfAnotherKindIsAnInternalError) {
  ObjectList phrases;
  // heads is a list feature but gets an integer value, a kind the bulk writer does not accept.
  phrases.add(7, setOf({{1, 1}}),
              {OmfValue("g"), OmfValue(SetOfMonads()), OmfValue(kEVInt, 3), OmfValue("x")});
  int32_t written = 0;
  try {
    db().createObjects("Phrase", m_phrase,
                       {feature("gloss", FEATURE_TYPE_ASCII, ""),
                        feature("span", FEATURE_TYPE_SET_OF_MONADS, ""),
                        feature("heads", FEATURE_TYPE_LIST_OF_ID_D, ""),
                        feature("counts", FEATURE_TYPE_LIST_OF_INTEGER, "")},
                       phrases.objects(), kORTMultipleRange, written);
    ADD_FAILURE() << "no exception";
  } catch (const MonadexException& e) {
    const std::string text = e.text();
    // The text starts with the exception kind and the name of the backend source it came from.
    EXPECT_EQ(text.rfind("MonadexException:sqlite3omfdb:", 0), 0u) << text;
    const std::string message =
        "pValue's getKind() is neither kEVListOfInteger nor kEVListOfID_D";
    EXPECT_EQ(text.substr(text.size() - message.size()), message);
  }
}

/*
 * The bulk frame of the layer, for backends that send batches.
 */

/* Records what the frame asks of its hooks; each object adds its text. */
class BatchingDB : public ObjectTypesDB {
public:
  using ObjectTypesDB::ObjectTypesDB;

  // Records the lower-cased type name the frame passes and returns the configured result.
  bool lockTablesForCreateObjects(const std::string& name,
                                  const std::list<FeatureInfo>&) override {
    calls << "lock " << name << ";";
    return lockResult;
  }
  bool unlockTablesForCreateObjects(const std::string& name) override {
    calls << "unlock " << name << ";";
    return unlockResult;
  }
  // Adds the configured text for each object and counts it into the open batch.
  void createObjectsAppendObject(std::string, id_d_t, const InstObject*, const SetOfMonads&,
                                 const std::list<FeatureInfo>&, eObjectRangeType,
                                 std::string& batch) override {
    batch += objectText;
    ++pending;
  }
  // Records how many objects the batch held and starts the count again for the next one.
  bool createObjectsFlushBatch(const std::string&, const std::string&, eObjectRangeType,
                               const std::list<FeatureInfo>&) override {
    batches.push_back(pending);
    pending = 0;
    return true;
  }
  // Counts separators, which the frame adds only between objects of one batch.
  void createObjectsAppendSeparator(std::string& batch) override {
    batch += ",";
    ++separators;
  }

  // Calls to the lock hooks, in order, each followed by ';'.
  std::ostringstream calls;
  bool lockResult = true;
  bool unlockResult = true;
  std::string objectText = "(x)";
  // Objects appended since the last flush.
  int32_t pending = 0;
  int32_t separators = 0;
  // Object count of each flushed batch, in order.
  std::vector<int32_t> batches;
};

class BatchingTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fresh database file in a temporary folder, with one featureless single-monad type.
    m_db = std::make_unique<BatchingDB>("omf", "");
    ASSERT_TRUE(m_db->createDatabase(m_folder.file("batches.db"), kCSUTF8, ""));
    ASSERT_TRUE(m_db->createObjectType("Token", {}, kORTSingleMonad, kMUTWithoutUniqueMonads,
                                       m_token));
    m_db->clearLocalError();
  }

  /* The layer's own frame, not the backend's replacement. */
  bool createObjects(const ObjectList& objects, int32_t& count) {
    // The qualified call runs the layer's frame, which calls the hooks overridden above.
    return m_db->OmfDB::createObjects("Token", m_token, {}, objects.objects(), kORTSingleMonad,
                                      count);
  }

  TempFolder m_folder;
  std::unique_ptr<BatchingDB> m_db;
  id_d_t m_token = 0;
};

TEST_F(BatchingTest, BatchesHoldAtMostTenThousandObjects) {
  ObjectList objects;
  for (id_d_t i = 1; i <= 25000; ++i) {
    // 25000 objects with ids 101..25100 at monads 2..25001.
    objects.add(i + 100, setOf({{i + 1, i + 1}}));
  }
  int32_t count = 7;
  ASSERT_TRUE(createObjects(objects, count)) << m_db->errorMessage();
  // Batches close at 10000 objects; separators fall only within batches: 9999 + 9999 + 4999 =
  // 24997.
  EXPECT_EQ(m_db->batches, (std::vector<int32_t>{10000, 10000, 5000}));
  EXPECT_EQ(m_db->separators, 24997);
  // count started at 7, so 7 + 25000.
  EXPECT_EQ(count, 25007);
  EXPECT_EQ(m_db->calls.str(), "lock token;unlock token;");
  EXPECT_EQ(m_db->rows("SELECT min_m FROM min_m") + " " +
                m_db->rows("SELECT max_m FROM max_m") + " " +
                m_db->rows("SELECT largest_object_length FROM object_types"),
            "2 25001 1");
  id_d_t next = 0;
  ASSERT_TRUE(m_db->getNextObjectID_D(next));
  // One past the largest id 25100.
  EXPECT_EQ(next, 25101);
}

TEST_F(BatchingTest, ABatchIsClosedOnceItsTextPassesTheLimit) {
  // 400000 characters per object: after two objects a batch holds 800001 and stays open, and the
  // third object pushes it past the limit.
  m_db->objectText = std::string(400000, 'x');
  ObjectList objects;
  for (id_d_t i = 1; i <= 7; ++i) {
    objects.add(i, setOf({{i, i}}));
  }
  int32_t count = 0;
  ASSERT_TRUE(createObjects(objects, count));
  // So batches hold 3, 3 and 1 objects, with 2 + 2 + 0 separators.
  EXPECT_EQ(m_db->batches, (std::vector<int32_t>{3, 3, 1}));
  EXPECT_EQ(m_db->separators, 4);
  EXPECT_EQ(count, 7);
}

TEST_F(BatchingTest, NoObjectsRunOnlyTheLockHooksAndTheBookkeeping) {
  int32_t count = 0;
  // With no objects the tables are still locked and unlocked, and no batch is flushed.
  ASSERT_TRUE(createObjects(ObjectList(), count));
  EXPECT_TRUE(m_db->batches.empty());
  EXPECT_EQ(m_db->calls.str(), "lock token;unlock token;");
  EXPECT_EQ(count, 0);
}

TEST_F(BatchingTest, LockAndUnlockFailuresAreNamed) {
  ObjectList objects;
  objects.add(1, setOf({{1, 1}}));
  int32_t count = 0;
  // A failed lock stops the frame before any object is appended.
  m_db->lockResult = false;
  EXPECT_FALSE(createObjects(objects, count));
  EXPECT_EQ(m_db->layerError(), "OmfDB::createObjects: Locking tables failed.\n");
  EXPECT_TRUE(m_db->batches.empty());

  m_db->clearLocalError();
  m_db->lockResult = true;
  m_db->unlockResult = false;
  // Unlocking comes after the objects are written, so count already holds 1 when it fails.
  EXPECT_FALSE(createObjects(objects, count));
  EXPECT_EQ(m_db->layerError(), "OmfDB::createObjects: Unlocking tables failed.\n");
  EXPECT_EQ(count, 1);
}

/* The layer's own hooks say that the backend has no batches. */
TEST_F(ObjectTypesTest, TheLayersOwnHooksFailEveryObject) {
  id_d_t token = 0;
  ASSERT_TRUE(
      db().createObjectType("Token", {}, kORTSingleMonad, kMUTWithoutUniqueMonads, token));
  db().clearLocalError();
  ObjectList objects;
  objects.add(1, setOf({{1, 1}}));
  int32_t count = 0;
  // The backend's own hooks are the layer's defaults here, which fail; the error holds two lines
  // from them and one from the frame.
  EXPECT_FALSE(db().OmfDB::createObjects("Token", token, {}, objects.objects(),
                                         kORTSingleMonad, count));
  EXPECT_EQ(db().layerError(), "Error: createObjects is not implemented for your backend.\n"
                               "Error: createObjects is not implemented for your backend.\n"
                               "OmfDB::createObjects: creating data in OT_objects failed.\n");
  EXPECT_EQ(count, 0);
}

/*
 * Names reach SQL only as identifiers.
 */

TEST_F(ObjectsTest, NamesThatAreNoIdentifiersAreRefusedByEveryOperation) {
  // A table name followed by a second statement; every operation must refuse it as a type or
  // feature name.
  const std::string hostile = "word_objects; DROP TABLE object_types; --";
  const std::string refusal = ": The name '" + hostile + "' is not an identifier.\n";
  const std::list<FeatureInfo> bad_feature = {feature(hostile, FEATURE_TYPE_INTEGER, "1")};
  bool exists = false;
  std::list<id_d_t> dropped;
  int32_t count = 0;
  ObjectList one;
  one.add(1, setOf({{1, 1}}), {OmfValue(kEVInt, 1)});

  // No error is cleared between calls, so the check below sees each refusal in call order.
  EXPECT_FALSE(db().createObject(1, hostile, m_word, setOf({{1, 1}}), kORTSingleRange, {}));
  EXPECT_FALSE(
      db().createObject(1, "Word", m_word, setOf({{1, 1}}), kORTSingleRange, bad_feature));
  EXPECT_FALSE(db().updateObject(1, hostile, m_word, {}));
  EXPECT_FALSE(db().updateObject(1, "Word", m_word, bad_feature));
  EXPECT_FALSE(db().dropObject(1, m_word, hostile, kORTSingleRange));
  EXPECT_FALSE(
      db().dropObjectsInMonads(setOf({{1, 1}}), hostile, m_word, kORTSingleRange, dropped));
  EXPECT_FALSE(db().objectID_DExistsInType(1, hostile, exists));
  EXPECT_FALSE(db().createObjects(hostile, m_word, {}, one.objects(), kORTSingleRange, count));
  EXPECT_FALSE(
      db().createObjects("Word", m_word, bad_feature, one.objects(), kORTSingleRange, count));
  EXPECT_FALSE(
      db().OmfDB::createObjects(hostile, m_word, {}, one.objects(), kORTSingleRange, count));
  EXPECT_EQ(db().layerError(),
            "OmfDB::createObject" + refusal + "OmfDB::createObject" + refusal +
                "OmfDB::updateObject" + refusal + "OmfDB::updateObject" + refusal +
                "OmfDB::dropObject" + refusal + "OmfDB::dropObjectsInMonads" + refusal +
                "OmfDB::objectID_DExistsInType" + refusal + "SQLite3OmfDB::createObjects" +
                refusal + "SQLite3OmfDB::createObjects" + refusal + "OmfDB::createObjects" +
                refusal);
  EXPECT_EQ(count, 0);
  // Still the three types of SetUp: no statement built from the name ran.
  EXPECT_EQ(db().rows("SELECT count(*) FROM object_types"), "3");
}

TEST(ObjectsWithoutConnection, EveryOperationFailsSilently) {
  // A layer without a connection to any database.
  BareOmfDB db;
  bool exists = false;
  id_d_t type_id = 0;
  std::list<id_d_t> dropped;
  int32_t count = 0;
  EXPECT_FALSE(db.objectID_DExistsInType(1, "word", exists));
  EXPECT_FALSE(db.objectID_DExists(1, exists, type_id));
  EXPECT_FALSE(db.createObject(1, "word", 1, SetOfMonads(1, 1), kORTSingleRange, {}));
  EXPECT_FALSE(db.updateObject(1, "word", 1, {}));
  EXPECT_FALSE(db.dropObject(1, 1, "word", kORTSingleRange));
  EXPECT_FALSE(db.dropObjectsInMonads(SetOfMonads(1, 1), "word", 1, kORTSingleRange, dropped));
  EXPECT_FALSE(db.createObjects("word", 1, {}, {}, kORTSingleRange, count));
  // No operation added a message: the local error holds only a newline.
  EXPECT_EQ(db.getLocalError(), "\n");
}

}  // namespace
