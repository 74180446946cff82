/*
 * GET FEATURES and GET MONADS FROM OBJECTS over objects stored through the
 * database layer: each named object is reported once, in the database's
 * order (first monad, then id_d) whatever the written order, with its
 * values as stored; hostile texts come back as themselves; missing types
 * and features are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "support_tql_run.h"

namespace {

// Holds the values a test expects back for one stored object; id_ds run 1 to 4 so object() can
// index by id_d - 1.
struct StoredObject {
  id_d_t id_d;
  SetOfMonads monads;
  std::string surface;
  int32_t lemma;
  std::string kind; /* the constant's name */
  int32_t kind_value;
};

class ObjectReads : public ::testing::Test {
protected:
  ObjectReads() : m_engine(kOKConsole) {}

  void SetUp() override {
    // The data below records noun as 1 and verb as 7.
    ASSERT_TRUE(run("CREATE ENUM pos = { noun, verb = 7 } GO CREATE OBJECT TYPE [word "
                    "surface : STRING FROM SET; lemma : INTEGER; kind : pos;] GO"));
    const ObjectTypeFound word = m_engine.objectType("word");
    const std::string long_text(100000, 'x');
    /* Monads and id_ds run in opposite orders. */
    m_objects = {
        {1, SetOfMonads(20, 22), "it's \"quoted\" \\ GO", -2147483647 - 1, "verb", 7},
        {2, SetOfMonads(1, 2), "'); DROP TABLE object_types; --", 2147483647, "noun", 1},
        {3, SetOfMonads(10, 10), "tab\tnew\nline", 0, "noun", 1},
        {4, SetOfMonads(5, 6), long_text, 4, "verb", 7},
    };
    // This gives object 1 two separate ranges, which GET MONADS must report as two rows.
    m_objects[0].monads.add(30, 31);
    for (const StoredObject& o : m_objects) {
      // Every value is passed as text, and the integer and the enum value are converted with
      // long2string.
      const std::list<FeatureInfo> values = {
          FeatureInfo("surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET, o.surface),
          FeatureInfo("lemma", "", FEATURE_TYPE_INTEGER, long2string(o.lemma)),
          FeatureInfo("kind", "", FEATURE_TYPE_ENUM, long2string(o.kind_value))};
      // Objects go straight through the database layer with chosen id_ds instead of through a
      // CREATE statement.
      ASSERT_TRUE(
          db().createObject(o.id_d, "word", word.id, o.monads, word.range_type, values))
          << db().errorMessage();
    }
  }

  OmfDB& db() { return m_engine.db(); }
  std::string error() { return m_engine.env().getExecEnv()->getError().getError(); }

  bool run(const std::string& text) {
    const TQLRun result = m_engine.run(text, false, false);
    // A run counts as successful only when both the database and the compiler report success.
    return result.db_success && result.compiler_success;
  }

  std::vector<std::string> rows() { return m_engine.resultRows(); }

  const StoredObject& object(id_d_t id_d) const { return m_objects[id_d - 1]; }

  EngineOnNewDatabase m_engine;
  std::vector<StoredObject> m_objects;
};

}  // namespace

TEST_F(ObjectReads, GetFeaturesReportsEachObjectOnceInTheDatabasesOrder) {
  const struct {
    const char* id_ds;
    std::vector<id_d_t> expected; /* by first monad */
  } cases[] = {
      {"ID_DS = 1, 2, 3, 4", {2, 4, 3, 1}},
      {"ID_D = 3, 1, 3, 3", {3, 1}},
      {"ID_DS = 4", {4}},
      {"ID_DS = 99, 2", {2}},
  };
  for (const auto& c : cases) {
    // Surface is asked for twice, so each row repeats that column, and the columns follow the
    // order of the request.
    ASSERT_TRUE(
        run(std::string("GET FEATURES surface, kind, lemma, surface FROM OBJECTS WITH ") +
            c.id_ds + " [word] GO"))
        << c.id_ds << "\n"
        << error();
    std::vector<std::string> expected;
    for (id_d_t id_d : c.expected) {
      const StoredObject& o = object(id_d);
      // A row is the id_d and then each feature, with the enum shown by its constant's name.
      expected.push_back(long2string(id_d) + "|" + o.surface + "|" + o.kind + "|" +
                         long2string(o.lemma) + "|" + o.surface);
    }
    EXPECT_EQ(rows(), expected) << c.id_ds;
  }
}

TEST_F(ObjectReads, GetMonadsGivesEveryRangeOfEachObjectOnce) {
  // The capitalised [Word] still finds the type. Id_d 1 is given twice but its ranges appear once,
  // as id|first|last rows.
  ASSERT_TRUE(run("GET MONADS FROM OBJECTS WITH ID_DS = 1, 4, 1, 99 [Word] GO")) << error();
  EXPECT_EQ(rows(), (std::vector<std::string>{"1|20|22", "1|30|31", "4|5|6"}));

  /* Id_ds that no object has, NIL and one that is negative in 32 bits,
   * find nothing. */
  ASSERT_TRUE(run("GET MONADS FROM OBJECT WITH ID_D = NIL, 4294967295 [word] GO")) << error();
  EXPECT_TRUE(rows().empty());
}

TEST_F(ObjectReads, MissingTypesAndFeaturesAreRefused) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"GET FEATURES lemma FROM OBJECT WITH ID_D = 1 [nosuch] GO",
       "Symbolchecking failed with compiler error\n"
       "Object type name 'nosuch' does not exist.\n"},
      {"GET MONADS FROM OBJECT WITH ID_D = 1 [nosuch] GO",
       "Symbolchecking failed with compiler error\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(run(c.text)) << c.text;
    EXPECT_EQ(error(), c.message) << c.text;
  }
  // An unknown feature on a type that does exist is refused too, and the message names that
  // feature.
  EXPECT_FALSE(run("GET FEATURES lemma, nosuch FROM OBJECT WITH ID_D = 1 [word] GO"));
  EXPECT_NE(error().find("nosuch"), std::string::npos) << error();
}

TEST_F(ObjectReads, GetSetFromFeatureGivesTheStoredStrings) {
  ASSERT_TRUE(run("GET SET FROM FEATURE surface [word] GO")) << error();
  std::vector<std::string> got = rows();
  std::vector<std::string> expected;
  for (const StoredObject& o : m_objects) {
    expected.push_back(o.surface);
  }
  // Both lists are sorted so the comparison ignores order, leaving one stored string per object.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}
