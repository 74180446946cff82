/*
 * Tests the Feature list made from a GET list: its written order, the value indices shared between
 * repeated features, and deep copies. Also tests how TQLObject keeps one entry per name and
 * parameter and copies the current object's values into a MatchedObject. On a new database, the
 * weed, symbol and lookupEnumerations passes run in that order against an object type. They fill
 * in stored, retrieved and column types, enum names and table headers, and they report the first
 * missing feature or a database error.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_get_feature_list.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_exception.h"
#include "support_exec_env.h"
#include "support_sheaves.h"

namespace {

/* The parser's GET list for the features written, each "name" or
 * "name(parameter)". */
GetFeatureList* getList(const std::vector<std::string>& written) {
  // Each node is made with the list built so far as its last argument, so the last written feature
  // ends up at the head. makeFeatureList still yields the features in written order, as the first
  // test shows.
  GetFeatureList* list = nullptr;
  for (const std::string& text : written) {
    // The parameter is what lies between '(' and the final character. For "first_monad(monads)",
    // '(' is at index 11 and the string has 19 characters, so the parameter is substr(12, 19 - 11
    // - 2 = 6), which is "monads", and the name is "first_monad". Without '(', substr(0, npos)
    // keeps the whole text as the name.
    const size_t open = text.find('(');
    std::string* parameter =
        open == std::string::npos
            ? nullptr
            : new std::string(text.substr(open + 1, text.size() - open - 2));
    list = new GetFeatureList(new std::string(text.substr(0, open)), parameter, list);
  }
  return list;
}

std::unique_ptr<Feature> featureList(const std::vector<std::string>& written) {
  // The GET list is deleted as soon as the Feature list is made, and the tests go on using the
  // Feature list after that.
  std::unique_ptr<GetFeatureList> list(getList(written));
  return std::unique_ptr<Feature>(makeFeatureList(list.get()));
}

/* GET lists against a new database. */
class FeatureOnDatabase : public ExecEnvOnNewDatabase {};

}  // namespace

TEST(Feature, TheListInWrittenOrderSharingFetchedValues) {
  std::unique_ptr<Feature> list = featureList({"pos", "first_monad(monads)", "pos"});
  std::vector<std::string> names;
  std::vector<int32_t> value_indices;
  for (const Feature* node = list.get(); node; node = node->getNext()) {
    names.push_back(node->getFeatureName() + "|" + node->getParameter1());
    // The matched-object value index counts every written feature, so the repeated "pos" still
    // gets its own index: 0, 1, 2.
    value_indices.push_back(node->getMatchedObjectValueIndex());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"pos|", "first_monad|monads", "pos|"}));
  EXPECT_EQ(value_indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(list->countFeatures(0), 2);
  // The feature count stays -1 until setFeatureCount is called.
  EXPECT_EQ(list->getFeatureCount(), -1);
  // findValueIndex ignores case here and returns -1 for a name that is not in the list.
  EXPECT_EQ(list->findValueIndex("FIRST_MONAD"), 1);
  EXPECT_EQ(list->findValueIndex("surface"), -1);
  EXPECT_EQ(makeFeatureList(nullptr), nullptr);

  TQLObject object;
  // Each distinct name and parameter is registered once on the object. The second "pos" shares
  // slot 0, so the inst indices are 0, 1, 0 and the object lists two names.
  list->addToObjectFeatures(object);
  std::vector<int16_t> inst_indices;
  for (const Feature* node = list.get(); node; node = node->getNext()) {
    inst_indices.push_back(node->getInstValueIndex());
  }
  EXPECT_EQ(inst_indices, (std::vector<int16_t>{0, 1, 0}));
  EXPECT_EQ(object.getFeatureNames(),
            (std::vector<std::string>{"pos", "first_monad(monads)"}));

  /* A copy is deep and keeps the indices. */
  list->setFeatureCount(3);
  // The copy keeps both the inst index of the third node and the feature count that was set.
  Feature copy(*list);
  EXPECT_EQ(copy.getNext()->getNext()->getInstValueIndex(), 0);
  EXPECT_EQ(copy.getFeatureCount(), 3);
}

TEST(TQLObject, OneEntryPerNameAsResultsShowIt) {
  TQLObject object;
  // The first entry for a name wins: the second "pos" with string type is dropped. Case matters
  // here, unlike findValueIndex, so "Pos" is its own entry, and so is the same name with another
  // parameter.
  object.addFeature(FeatureInfo("pos", "", FEATURE_TYPE_INTEGER, ""));
  object.addFeature(FeatureInfo("pos", "", FEATURE_TYPE_STRING, "x"));
  object.addFeature(FeatureInfo("Pos", "", FEATURE_TYPE_INTEGER, ""));
  object.addFeature(FeatureInfo("first_monad", "monads", FEATURE_TYPE_SET_OF_MONADS, ""));
  object.addFeature(FeatureInfo("first_monad", "other_set", FEATURE_TYPE_SET_OF_MONADS, ""));
  EXPECT_EQ(object.getFeatureNames(),
            (std::vector<std::string>{"pos", "Pos", "first_monad(monads)",
                                      "first_monad(other_set)"}));
  EXPECT_EQ(object.getFeatureInfos().front().getType(), FEATURE_TYPE_INTEGER);
  EXPECT_EQ(object.getFeatureIndex("first_monad(other_set)"), 3);
  // getFeatureIndex wants the full "name(parameter)" form, and a bare name throws.
  EXPECT_EQ(thrownMessage("tql_object", [&] { object.getFeatureIndex("first_monad"); }),
            "We shouldn't get here, since it should have been in m_feature_infos");
  EXPECT_EQ(object.getCurrentValue(0), nullptr);  // no object yet

  TQLObject none;
  EXPECT_TRUE(none.getFeatureNames().empty());
  // An InstObject with no value array and a count of 0 gives the object nothing to load.
  InstObject without_values(7, 1, 1, nullptr, 0);
  none.setCurrentObject(without_values);  // loads nothing
}

TEST(Feature, ValuesOfTheCurrentObjectGoToTheMatchedObject) {
  std::unique_ptr<Feature> list = featureList({"surface", "pos", "surface"});
  TQLObject object;
  list->addToObjectFeatures(object);

  OmfValue values[2] = {OmfValue(std::string("walk")), OmfValue(kEVInt, 3)};
  InstObject fetched(7, 1, 1, values, 2);
  object.setCurrentObject(fetched);
  // The value read below is still "walk", so setCurrentObject kept its own copy.
  values[0] = OmfValue(std::string("changed"));  // the object holds copies

  std::unique_ptr<ObjectBlockBase> block(
      makeBlock("word", 1, kRetrieve,
                {{"surface", FEATURE_TYPE_STRING, "", {}},
                 {"pos", FEATURE_TYPE_INTEGER, "", {}},
                 {"surface", FEATURE_TYPE_STRING, "", {}}}));
  MatchedObject all(7, SetOfMonads(1, 1), nullptr, block.get());
  // With true, every node from this one to the end fills its matched-object slot. Both "surface"
  // nodes read inst slot 0.
  list->addValuesToMatchedObject(&all, object, true);
  EXPECT_EQ(all.getFeatureAsString(0), "walk");
  EXPECT_EQ(all.getFeatureAsString(1), "3");
  EXPECT_EQ(all.getFeatureAsString(2), "walk");

  MatchedObject one(7, SetOfMonads(1, 1), nullptr, block.get());
  // With false, only the node called fills its slot (1), and slots 0 and 2 stay null.
  list->getNext()->addValuesToMatchedObject(&one, object, false);
  EXPECT_EQ(one.getOmfValue(0), nullptr);
  EXPECT_EQ(one.getFeatureAsString(1), "3");
  EXPECT_EQ(one.getOmfValue(2), nullptr);

  TQLObject empty_object;
  empty_object.addFeature(FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""));
  // This object has the feature registered but no current object, so the value is missing and the
  // call throws.
  EXPECT_EQ(thrownMessage("tql_feature",
                          [&] { list->addValuesToMatchedObject(&one, empty_object, false); }),
            "pOtherValue is 0");
}

TEST_F(FeatureOnDatabase, SymbolAndTypePassesAgainstTheObjectType) {
  id_d_t psp = NIL;
  ASSERT_TRUE(m_db.createEnum("psp", psp));
  // psp gets noun = 1 and verb = 2, and word's pos feature uses noun as its default.
  ASSERT_TRUE(m_db.createEnumConst(psp, "psp", EnumConstInfo("noun", 1, true)));
  ASSERT_TRUE(m_db.createEnumConst(psp, "psp", EnumConstInfo("verb", 2, false)));
  const id_d_t word = createType("word", kORTSingleRange,
                                 {FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
                                  FeatureInfo("pos", "", psp | FEATURE_TYPE_ENUM, "noun")});

  std::unique_ptr<Feature> list =
      featureList({"surface", "pos", "first_monad(monads)", "self"});
  bool valid = false;
  // The passes share one valid flag and run weed, then symbol, then lookupEnumerations, as the
  // compiler stages would.
  list->weed(&m_env, valid);
  EXPECT_TRUE(valid);
  ASSERT_TRUE(list->symbol(&m_env, word, valid));
  EXPECT_TRUE(valid);
  ASSERT_TRUE(list->lookupEnumerations(&m_env, valid));
  EXPECT_TRUE(valid);

  const Feature* pos = list->getNext();
  // An enum feature's stored type is the enum's id_d ORed with FEATURE_TYPE_ENUM. After
  // lookupEnumerations, value 2 reads back as "verb".
  EXPECT_EQ(pos->getStoredType(), psp | FEATURE_TYPE_ENUM);
  EXPECT_EQ(pos->getEnumConstName(2), "verb");
  EXPECT_EQ(pos->getColumnType(), kTCEnum);
  EXPECT_EQ(pos->getEnumName(), "psp");
  const Feature* first_monad = pos->getNext();
  EXPECT_EQ(first_monad->getStoredType(), FEATURE_TYPE_SET_OF_MONADS);
  // first_monad(monads) is computed from a stored set of monads and is retrieved and shown as an
  // integer.
  EXPECT_EQ(first_monad->getRetrievedType(), FEATURE_TYPE_INTEGER);
  EXPECT_TRUE(first_monad->getIsComputed());
  EXPECT_EQ(first_monad->getColumnType(), kTCInteger);
  // self gets an id_d column.
  EXPECT_EQ(first_monad->getNext()->getColumnType(), kTCID_D);

  std::vector<std::string> names;
  list->appendHumanReadableNames(names);
  EXPECT_EQ(names,
            (std::vector<std::string>{"surface", "pos", "first_monad(monads)", "self"}));
  std::list<FeatureInfo> infos;
  list->appendFeatureInfos(infos);
  EXPECT_EQ(infos.size(), 4u);
  EXPECT_EQ(infos.front().getName(), "surface");
  Table table;
  // The header caption drops the parameter ("first_monad"), enum columns also carry enum_type, and
  // trows stays empty because no rows were added.
  list->appendTableHeaders(table);
  std::ostringstream headers;
  {
    // The block ends the writer's life before the text is compared.
    OmfOutput out(kCSUTF8, &headers, kOKCompactJSON, 3);
    table.printJSON(out);
  }
  EXPECT_EQ(headers.str(),
            "\"table\":{\"theader\":[{\"tcaption\":\"surface\",\"ttype\":\"string\"},"
            "{\"tcaption\":\"pos\",\"ttype\":\"enum\",\"enum_type\":\"psp\"},"
            "{\"tcaption\":\"first_monad\",\"ttype\":\"integer\"},"
            "{\"tcaption\":\"self\",\"ttype\":\"id_d\"}],\"trows\":[]}");

  /* The first missing feature ends the pass. */
  std::unique_ptr<Feature> missing = featureList({"surface", "gloss", "lemma"});
  valid = true;
  // symbol still returns true because no database call failed. It clears valid at "gloss" and
  // reports only that feature, never "lemma".
  ASSERT_TRUE(missing->symbol(&m_env, word, valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(error(), "Feature 'gloss' does not exist for the given object type.\n");

  SQLite3OmfDB no_tables("omf", "");
  TQLExecEnv broken(&no_tables, nullptr);
  // On a database without tables, the very first feature fails, so symbol returns false with a DB
  // error message instead of clearing valid.
  EXPECT_FALSE(missing->symbol(&broken, word, valid));
  EXPECT_EQ(broken.getError().getError(),
            "Feature 'surface' caused\na DB error during symbol checking.\n");
}
