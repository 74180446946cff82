/*
 * The type pass of topographic queries over a database with features of
 * every type (support_typed_query.h): which comparisons go together with their features and
 * the exact messages of those that do not, the optional gaps put between blocks (checked
 * against the same query with the gaps written out), the feature lists completed for
 * retrieval, and a database failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_object.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_query_shape.h"
#include "support_temp_folder.h"
#include "support_tql_parse.h"
#include "support_typed_query.h"

namespace {

/* Fails enumExistsById when told to. */
class FailingDB : public SQLite3OmfDB {
public:
  using SQLite3OmfDB::SQLite3OmfDB;

  bool failing = false;

  // Reports failure by returning false without reading the database while failing is set;
  // otherwise forwards to the real lookup, so only enumeration lookups by id can be made to fail.
  bool enumExistsById(id_d_t id, bool& exists, std::string& name) override {
    return !failing && SQLite3OmfDB::enumExistsById(id, exists, name);
  }
};

// The database and its folder are static and shared by every test in the suite, while gtest builds
// a fresh fixture, and so a fresh m_env, for each test.
class QueryType : public ::testing::Test {
protected:
  // Runs once for the whole suite: the folder must exist before the typed Word database is written
  // into it, and the file must be written before FailingDB opens it.
  static void SetUpTestSuite() {
    s_folder = new TempFolder();
    createTypedWordDatabase(s_folder->file("query.db"));
    s_db = new FailingDB(s_folder->file("query.db"), "");
  }

  // Deletes in the reverse order of creation, the database object before the folder that holds its
  // file.
  static void TearDownTestSuite() {
    delete s_db;
    delete s_folder;
  }

  // The database is shared, so a failing flag left set by DatabaseFailure would otherwise make
  // every later test's enumeration lookups fail.
  void SetUp() override { s_db->failing = false; }

  // The result carries db_success, valid and the exact messages the passes left; the tests require
  // valid to be true exactly when messages is empty.
  CheckedQuery type(const std::string& query) { return checkQuery(m_env, query); }

  /* The shape of the query the last parse left. */
  std::string shape() {
    // Reads whatever tree the last parse in m_env left, so called after type() it shows the typed
    // tree, gaps included, and called right after a parse it shows the tree as written.
    return query_shape::context(*parsedSelect(m_env)->getTopograph()->getBlocks());
  }

  // Node numbers come from the weed walk; the cast is right only for a number that names an object
  // block, such as 1 in FeaturesToRetrieve.
  ObjectBlock* block(int32_t number) {
    return static_cast<ObjectBlock*>(m_env.getNodeFromNodeNumber(number));
  }

  static TempFolder* s_folder;
  static FailingDB* s_db;
  // Built per test with the shared database, so each test starts with no parsed statement and no
  // registered nodes.
  TQLExecEnv m_env{s_db, nullptr};
};

TempFolder* QueryType::s_folder = nullptr;
FailingDB* QueryType::s_db = nullptr;

// Appended to every message that rejects a HAS whose two sides are both lists or both atoms.
const char kHasIsForLists[] =
    "The HAS operator is only for comparing lists with atomic values.\n";
// Appended to every message that rejects an IN whose two sides are both lists or both atoms.
const char kInIsForAtoms[] =
    "The IN operator is only for comparing atomic values with lists.\n";

// For example notAList("n", "an integer") yields "The feature n is being compared with an integer
// using the HAS operator,\nbut the feature is not a list.\n" followed by kHasIsForLists.
std::string notAList(const std::string& f, const std::string& what) {
  return "The feature " + f + " is being compared with " + what +
         " using the HAS operator,\nbut the feature is not a list.\n" + kHasIsForLists;
}

std::string listOfIntegers(const std::string& f) {
  return "The feature " + f +
         " is being compared with a list of integers.  The feature is neither of type "
         "INTEGER, nor of type ID_D, or of type LIST OF INTEGER, nor of type LIST OF ID_D.\n";
}

// The rest text starts with a space or with a newline, depending on the case, so callers pass it
// exactly as the pass words it.
std::string usageHas(const std::string& f, const std::string& rest) {
  return "The feature " + f + " is being compared\nusing HAS and an object reference usage." +
         rest;
}

std::string usageIn(const std::string& f, const std::string& rest) {
  return "The feature " + f + " is being compared\nusing IN and an object reference usage." +
         rest;
}

// Used for the plain operators, where both sides must have the same type; n = w.head fails because
// n is an integer and head an id_d.
std::string differentType(const std::string& f) {
  return "The feature " + f +
         " is being compared with an object reference usage whose feature is of a different "
         "type.\n";
}

}  // namespace

/* Every right-hand side against the features it fits and some it does
 * not; "" marks a comparison that passes.  w is a Word declared before. */
TEST_F(QueryType, ComparisonsAndTheirFeatures) {
  // An empty messages string means the comparison must type; any other text must match the pass's
  // output byte for byte, newlines included.
  const struct {
    const char* constraint;
    std::string messages;
  } cases[] = {
      /* An integer. */
      {"n = 3", ""},
      {"head >= 3", ""},
      {"n <> -3", ""},
      {"first_monad < 9", ""},
      {"nums HAS 3", ""},
      {"heads HAS 3", ""},
      {"nums = 3",
       "The list feature nums is being compared with an integer, but the comparison operator "
       "is not HAS, as it should be.\n"},
      {"poss HAS 3",
       "The list feature poss is being compared with a integer using the HAS operator, but "
       "the list is neither a list of integers, nor a list of id_ds.\n"},
      {"n HAS 3", notAList("n", "an integer")},
      {"head HAS 3", notAList("head", "an integer")},
      {"span = 3",
       "The set-of-monads feature span is being compared with\nan integer.\nCannot compare a "
       "set of monads with an integer.\n"},
      {"span >= 3",
       "The set-of-monads feature span is being compared with\nan integer.\nCannot compare a "
       "set of monads with an integer.\n"},
      {"span HAS 3",
       "The computed feature span is being compared with a integer,\nbut the comparison "
       "operator is not one of: =, <>, <, <=, >, >=.\n"},
      {"surface = 3",
       "The feature surface is being compared with an integer.  The feature is neither an "
       "integer nor an id_d.\n"},
      {"pos = 1",
       "The feature pos is being compared with an integer.  The feature is neither an integer "
       "nor an id_d.\n"},
      /* An enumeration constant. */
      {"pos = verb", ""},
      {"pos > verb", ""},
      {"poss HAS noun", ""},
      {"poss = noun",
       "The list feature poss is being compared with an enumeration constant, but the "
       "comparison operator is not HAS, as it should be.\n"},
      {"pos HAS verb", notAList("pos", "an enumeration constant")},
      /* A string. */
      {"surface = 'x'", ""},
      {"surface < 'x'", ""},
      {"lemma ~ '^a'", ""},
      {"surface !~ 'a'", ""},
      {"n = 'x'",
       "The feature n is being compared with a string.  The feature is not a string.\n"},
      {"nums ~ 'x'",
       "The feature nums is being compared with a string.  The feature is not a string.\n"},
      {"surface HAS 'x'", notAList("surface", "a string")},
      /* A list of integers. */
      {"n IN (1, 2)", ""},
      {"head IN (1)", ""},
      {"nums = (1, 2)", ""},
      {"heads = ()", ""},
      {"poss = ()", ""},
      {"poss = (1)", listOfIntegers("poss")},
      {"n = (1)", listOfIntegers("n")},
      {"surface IN (1)", listOfIntegers("surface")},
      {"first_monad(span) IN (1, 2)", ""},
      {"span IN (1, 2)",
       "The set-of-monads feature span is being compared with a list of integer, using "
       "IN.\nCannot compare a set of monads with a list of integer.\n"},
      /* A list of enumeration constants. */
      {"pos IN (verb, noun)", ""},
      {"poss = (verb, noun)", ""},
      {"poss IN (verb)",
       std::string("The list feature poss is being compared with a list of enumeration "
                   "constants using IN.\n") +
           kInIsForAtoms},
      {"pos = (verb)",
       "The feature pos is being compared with a list of enumeration constants using =,\nbut "
       "the feature is not a list.  Use IN to compare it with the constants of a list.\n"},
      /* An object reference usage under HAS. */
      {"nums HAS w.n", ""},
      {"heads HAS w.head", ""},
      {"poss HAS w.pos", ""},
      {"nums HAS w.head",
       usageHas("nums",
                " The feature is a list of integer, but\nthe object reference usage is not an "
                "integer.\n")},
      {"heads HAS w.n",
       usageHas("heads",
                " The feature is a list of id_d, but\nthe object reference usage is not an "
                "id_d.\n")},
      {"poss HAS w.cas",
       usageHas("poss",
                " The feature is a list of enum\nconstants, but the object reference usage is "
                "not the same enum.\n")},
      {"poss HAS w.n",
       usageHas("poss",
                " The feature is a list of enum\nconstants, but the object reference usage is "
                "not an enum.\n")},
      {"nums HAS w.nums",
       usageHas("nums", "\nThe feature is a list, but so is the object reference usage.\n") +
           kHasIsForLists},
      {"n HAS w.n", usageHas("n", "\nThe feature is not a list.\n") + kHasIsForLists},
      /* Under IN. */
      {"n IN w.nums", ""},
      {"head IN w.heads", ""},
      {"pos IN w.poss", ""},
      {"n IN w.heads",
       usageIn("n",
               " The feature is an integer, but\nthe object reference usage is not a list of "
               "integer.\n")},
      {"head IN w.nums",
       usageIn("head",
               " The feature is an id_d, but\nthe object reference usage is not a list of "
               "id_d.\n")},
      {"pos IN w.cases",
       usageIn("pos",
               " The feature is an enum,\n but the object reference usage is not the same "
               "enum.\n")},
      {"pos IN w.nums",
       usageIn("pos",
               " The feature is an enum,\nbut the object reference usage is not a list of "
               "enum.\n")},
      {"surface IN w.nums",
       usageIn("surface",
               " The feature is a string, but\nthe object reference usage is a list, which "
               "holds no strings.\n")},
      {"span IN w.nums",
       "The set-of-monads feature span is being compared\nusing IN and an object reference "
       "usage.\nCannot compare a set of monads with a list of integer.\n"},
      {"n IN w.n",
       usageIn("n", "\nThe object reference usage is not a list.\n") + kInIsForAtoms},
      {"nums IN w.nums",
       usageIn("nums", "\nThe object reference usage is a list, but so is the feature.\n") +
           kInIsForAtoms},
      /* Under every other operator. */
      {"n < w.n", ""},
      {"head = w.head", ""},
      {"surface <> w.lemma", ""},
      {"pos >= w.pos", ""},
      {"nums = w.nums", ""},
      {"poss = w.poss", ""},
      {"span = w.span", ""},
      {"n = w.first_monad", ""},
      {"n = w.head", differentType("n")},
      {"pos = w.cas", differentType("pos")},
      {"poss = w.cases", differentType("poss")},
      {"nums = w.heads", differentType("nums")},
      {"surface = w.n", differentType("surface")},
      {"nums <> w.nums",
       "The feature nums is being compared with an object reference usage. Both are lists, so "
       "you must use either IN, HAS, or = as the comparison operator.\n"},
      {"span <> w.span",
       "The feature span is being compared with an object reference usage. Both are sets of "
       "monads, so you must use = as the comparison operator.\n"},
      {"span = w.n",
       "The set-of-monads feature span is being compared with\nan object reference whose "
       "type is INTEGER.\nCannot compare a set of monads with an integer.\n"},
  };
  // Each constraint goes on a second Word block, so every reference such as w.n or w.cases reads a
  // Word declared earlier in the same sequence.
  for (const auto& c : cases) {
    const std::string query = std::string("[Word AS w] [Word ") + c.constraint + "]";
    const CheckedQuery outcome = type(query);
    // Only type mismatches are tested here, so the database must always answer; a failed lookup
    // would surface as db_success false instead.
    EXPECT_TRUE(outcome.db_success) << query;
    EXPECT_EQ(outcome.valid, c.messages.empty()) << query;
    EXPECT_EQ(outcome.messages, c.messages) << query;
  }
}

/* The first comparison that fails ends the pass, wherever it stands:
 * after NOT, inside parentheses, in a later block, in inner blocks. */
TEST_F(QueryType, TheWalkStopsAtTheFirstError) {
  // Built once here because several cases below expect the same text.
  const std::string has_n = notAList("n", "an integer");
  const std::string has_head = notAList("head", "an integer");
  const struct {
    const char* query;
    std::string messages;
  } cases[] = {
      {"[Word n = 1 AND NOT (head = 2 OR n HAS 1) OR head HAS 2]", has_n},
      {"[Word n = 1] [Word head HAS 2] [Word n HAS 1]", has_head},
      {"[Phrase [Word n HAS 1]] OR [Word head HAS 1]", has_n},
      {"[gap [Word n HAS 1]]", has_n},
      {"[UNORDEREDGROUP [Word head HAS 1] [Word n HAS 1]]", has_head},
      {"[Word PART_OF(n, SUBSTRATE)]",
       "Although the feature n exists\non the object type of the object block with a monad "
       "set relation clause,\nit is not of the type SET OF MONADS and therefore cannot be used "
       "in the\nmonad set relation clause.\n"},
      {"[Word PART_OF(span, SUBSTRATE)] [Word OVERLAP(monads, UNIVERSE)]", ""},
  };
  // Every case must still reach the database, so a wrong message can only come from the walk order
  // and not from a lookup failure.
  for (const auto& c : cases) {
    const CheckedQuery outcome = type(c.query);
    EXPECT_TRUE(outcome.db_success) << c.query;
    EXPECT_EQ(outcome.valid, c.messages.empty()) << c.query;
    EXPECT_EQ(outcome.messages, c.messages) << c.query;
  }
}

/* Each query, typed, has the shape of the second text, weeded only. */
TEST_F(QueryType, OptionalGapsBetweenBlocks) {
  // Each pair holds a query and the same query with its optional gaps written out; a [gap?]
  // appears only between two adjacent blocks of one context that are not already separated by a
  // gap, a power block, a ! or an enclosing Phrase or Morpheme.
  const struct {
    const char* query;
    const char* with_gaps;
  } cases[] = {
      {"[Word] [Phrase]", "[Word] [gap?] [Phrase]"},
      {"[Word] [Phrase] [Morpheme]", "[Word] [gap?] [Phrase] [gap?] [Morpheme]"},
      {"[Word] ! [Phrase] [Morpheme]", "[Word] ! [Phrase] [gap?] [Morpheme]"},
      {"[Word] [gap] [Phrase]", "[Word] [gap] [Phrase]"},
      {"[Word] [gap?] [Phrase]", "[Word] [gap?] [Phrase]"},
      {"[Word] .. [Phrase]", "[Word] .. [Phrase]"},
      {"[Word] [[Phrase] OR [Morpheme]]", "[Word] [gap?] [[Phrase] OR [Morpheme]]"},
      {"[[Word] [Phrase]]", "[[Word] [gap?] [Phrase]]"},
      {"[Word]* [Phrase]", "[Word]* [gap?] [Phrase]"},
      {"NOTEXIST [Word] [Phrase]", "NOTEXIST [Word] [gap?] [Phrase]"},
      {"[Word] OR [Word] [Phrase]", "[Word] OR [Word] [gap?] [Phrase]"},
      {"[Word [Phrase] [Morpheme]]", "[Word [Phrase] [gap?] [Morpheme]]"},
      {"[Phrase [Word] [Word]]", "[Phrase [Word] [Word]]"},
      {"[Morpheme [Word] [Word]]", "[Morpheme [Word] [Word]]"},
      {"[gap [Word] [Phrase]]", "[gap [Word] [Phrase]]"},
      {"[gap? [Word] [Phrase]] [Word]", "[gap? [Word] [Phrase]] [Word]"},
      {"[gap [Word [Phrase] [Phrase]]]", "[gap [Word [Phrase] [gap?] [Phrase]]]"},
      {"[UNORDEREDGROUP [Word] [Phrase]]", "[UNORDEREDGROUP [Word] [Phrase]]"},
  };
  for (const auto& c : cases) {
    // The written-out form is parsed and weeded only, then its shape becomes the expected one, so
    // the comparison does not depend on how the typed tree was built.
    ASSERT_EQ(
        parseStatement(m_env, std::string("SELECT ALL OBJECTS WHERE ") + c.with_gaps + " GO"),
        kParseSuccess)
        << c.with_gaps;
    bool weeded = true;
    m_env.getStatement()->weed(weeded);
    const std::string expected = shape();
    // Typing the plain query must insert exactly the gaps the second text spells out; for example
    // "[Word] [Phrase]" must come out shaped as "[Word] [gap?] [Phrase]".
    const CheckedQuery outcome = type(c.query);
    ASSERT_TRUE(outcome.db_success && outcome.valid) << c.query << "\n" << outcome.messages;
    // Taken after typing so the check below shows that computing the shape registers no further
    // nodes.
    const int32_t registered = m_env.getNodeCount();
    EXPECT_EQ(shape(), expected) << c.query;
    EXPECT_EQ(m_env.getNodeCount(), registered) << c.query;
  }
}

/* A query that fails the pass gets no gaps. */
TEST_F(QueryType, NoGapsAfterAnError) {
  // The second block breaks a HAS rule, so the type pass rejects the query before any gap is
  // inserted.
  const char query[] = "[Word] [Word n HAS 1]";
  EXPECT_FALSE(type(query).valid);
  const std::string typed = shape();
  // Parsing the same text again, with no pass run, gives the untouched tree; equal shapes show
  // that the failed pass left no [gap?] between the two Words.
  ASSERT_EQ(parseStatement(m_env, std::string("SELECT ALL OBJECTS WHERE ") + query + " GO"),
            kParseSuccess);
  EXPECT_EQ(typed, shape());
}

/* The features to retrieve (the GET list, then what references read)
 * are numbered in order, and each knows its place in the block's
 * TQLObject, its column type and its enumeration. */
TEST_F(QueryType, FeaturesToRetrieve) {
  // Block w both tests n and has a GET list, and the second block reads w.head and w.n through its
  // references, so w must retrieve all five features.
  const CheckedQuery outcome =
      type("[Word AS w n > 1 GET pos, surface, first_monad] [Word head = w.head AND nums HAS "
           "w.n]");
  ASSERT_TRUE(outcome.db_success && outcome.valid) << outcome.messages;
  /* Nodes: element 0, w 1, its constraints 2, element 3, Word 4. */
  const ObjectBlock* w = block(1);
  // The block's TQLObject keeps its own order of feature names, so its indices differ from the
  // retrieval numbers checked below.
  const TQLObject* object = w->getObject();
  // In retrieval order: the GET list as written, with first_monad given its default parameter
  // monads, then head and n, which the references read.
  const struct {
    const char* name;
    TableColumnType column;
    const char* enumeration;
  } expected[] = {{"pos", kTCEnum, "pos_e"},
                  {"surface", kTCString, ""},
                  {"first_monad(monads)", kTCInteger, ""},
                  {"head", kTCID_D, ""},
                  {"n", kTCInteger, ""}};
  // Five features: the three in the GET list and the two the second block's references read.
  ASSERT_EQ(w->getNoOfFeatureRetrievalFeatures(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    const Feature* feature = w->getFeatureRetrievalFeature(i);
    EXPECT_EQ(feature->getHumanReadableFeatureName(), expected[i].name);
    // The matched-object index is the retrieval position itself, 0 through 4.
    EXPECT_EQ(feature->getMatchedObjectValueIndex(), i);
    // The instance index is the feature's place in the TQLObject, not in the retrieval list: head
    // is retrieval feature 3 but sits at index 1 in the names listed at the end.
    EXPECT_EQ(feature->getInstValueIndex(), object->getFeatureIndex(expected[i].name));
    EXPECT_EQ(feature->getColumnType(), expected[i].column) << expected[i].name;
    // Only pos has an enumeration, pos_e; the other features give the empty name.
    EXPECT_EQ(feature->getEnumName(), expected[i].enumeration);
  }
  /* The tested feature first, then those the references read, then the
   * GET list. */
  EXPECT_EQ(object->getFeatureNames(),
            (std::vector<std::string>{"n", "head", "pos", "surface", "first_monad(monads)"}));
}

// Weed and symbol are run by hand, so the database is made to fail only for the type pass and not
// for the earlier passes.
TEST_F(QueryType, DatabaseFailure) {
  ASSERT_EQ(parseStatement(m_env, "SELECT ALL OBJECTS WHERE [Word GET pos] [Word] GO"),
            kParseSuccess);
  bool valid = true;
  m_env.getStatement()->weed(valid);
  // The symbol pass must succeed before failing is set; otherwise the type pass would never be
  // reached.
  ASSERT_TRUE(m_env.getStatement()->symbol(valid) && valid);
  const std::string before = shape();
  s_db->failing = true;
  // The pass reports the database failure through its return value; the query itself is well
  // typed.
  EXPECT_FALSE(m_env.getStatement()->type(valid));
  // With the database failing, no [gap?] is put between the two Words, although a successful pass
  // would insert one there, as in the first case of OptionalGapsBetweenBlocks.
  EXPECT_EQ(shape(), before);
}
