/*
 * The small parts of the query tree: the feature list of an object block,
 * the parser's GET list, monad-set literals, and the checks the
 * constructors make.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_get_feature_list.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/query/tql_object.h"
#include "monadex/query/tql_query.h"
#include "support_exception.h"

/* One entry per human-readable name, compared exactly. */
TEST(TQLObject, OneEntryPerName) {
  TQLObject object;
  object.addFeature(FeatureInfo("pos", "", FEATURE_TYPE_INTEGER, "0"));
  // A second feature called pos is ignored. The integer one added first is kept, as the check on
  // the front entry's type shows.
  object.addFeature(FeatureInfo("pos", "", FEATURE_TYPE_STRING, ""));
  // Pos differs from pos only in case, so it gets an entry of its own.
  object.addFeature(FeatureInfo("Pos", "", FEATURE_TYPE_INTEGER, "0"));
  // An empty parameter is named first_monad(monads). The next line, which gives monads outright,
  // is therefore a duplicate and adds nothing.
  object.addFeature(FeatureInfo("first_monad", "", FEATURE_TYPE_INTEGER, "0"));
  object.addFeature(FeatureInfo("first_monad", "monads", FEATURE_TYPE_INTEGER, "0"));
  object.addFeature(FeatureInfo("first_monad", "other_set", FEATURE_TYPE_INTEGER, "0"));
  EXPECT_EQ(object.getFeatureNames(),
            (std::vector<std::string>{"pos", "Pos", "first_monad(monads)",
                                      "first_monad(other_set)"}));
  EXPECT_EQ(object.getFeatureInfos().front().getType(), FEATURE_TYPE_INTEGER);
  // Indices follow the kept entries: pos 0, Pos 1, first_monad(monads) 2, first_monad(other_set)
  // 3.
  EXPECT_EQ(object.getFeatureIndex("first_monad(other_set)"), 3);
  // Lookup compares names exactly, so POS is not found and throws.
  EXPECT_EQ(thrownMessage("tql_object", [&] { object.getFeatureIndex("POS"); }),
            "We shouldn't get here, since it should have been in m_feature_infos");
}

/* The parser's list holds the item written last first; the features come
 * out in the written order with their value indices. */
TEST(GetFeatureList, FeaturesInWrittenOrder) {
  GetFeatureList* list = new GetFeatureList(new std::string("a"), nullptr, nullptr);
  GetFeatureList* b = new GetFeatureList(new std::string("b"), new std::string("x"), nullptr);
  // Linking b in front of a, then c in front of b, gives the chain c, b, a. That is the parser's
  // form of a GET list written a, b(x), c.
  b->setNext(list);
  list = new GetFeatureList(new std::string("c"), nullptr, b);
  // makeFeatureList turns the chain round into written order and numbers the value indices from 0.
  // The chain is deleted before any feature is read.
  std::unique_ptr<Feature> features(makeFeatureList(list));
  delete list;
  std::string written;
  for (const Feature* f = features.get(); f; f = f->getNext()) {
    written += f->getFeatureName() + "(" + f->getParameter1() + ")" +
               std::to_string(f->getMatchedObjectValueIndex()) + " ";
  }
  EXPECT_EQ(written, "a()0 b(x)1 c()2 ");
  // A null chain gives a null feature list.
  EXPECT_EQ(makeFeatureList(nullptr), nullptr);
}

TEST(TQLMonadSetElement, Weeding) {
  /* Chains as the parser builds them: the element written last first. */
  const struct {
    monad_m ranges[3][2];
    int count;
    bool check_positive;
    const char* messages;
  } cases[] = {
      {{{1, 5}, {7, 7}}, 2, true, ""},
      {{{0, 5}},
       1,
       true,
       "All monads in a monad set must be positive (i.e., greater than or equal to 1).\nThe "
       "offending mse was 0-5.\n"},
      {{{0, 5}}, 1, false, ""},
      {{{5, 3}},
       1,
       true,
       "Range in monad set must be monotonic (i.e., in 'A - B',\nB must be greater than or "
       "equal to A).\nThe offending mse was 5-3.\n"},
      {{{9, 2}, {4, 1}, {-1, -1}},
       3,
       true,
       "All monads in a monad set must be positive (i.e., greater than or equal to 1).\nThe "
       "offending mse was -1--1.\n"},
      {{{9, 2}, {4, 1}, {1, 1}},
       3,
       false,
       "Range in monad set must be monotonic (i.e., in 'A - B',\nB must be greater than or "
       "equal to A).\nThe offending mse was 4-1.\n"},
  };
  for (const auto& c : cases) {
    TQLMonadSetElement* chain = nullptr;
    for (int i = 0; i < c.count; ++i) {
      // Each new element points to the one built before it. The last range in the row becomes the
      // head, and ranges[0] becomes the tail.
      chain = new TQLMonadSetElement(c.ranges[i][0], c.ranges[i][1], chain, false);
    }
    // Every element was built with false for its head flag, so only the front of the finished
    // chain is marked.
    chain->setIsHead(true);
    std::unique_ptr<TQLMonadSetElement> head(chain);
    TQLExecEnv env(nullptr, nullptr);
    bool result = true;
    // weed walks from the head and stops at the first bad element. For 9-2, 4-1, 1-1 without the
    // positivity check it reports 4-1 and never reaches 9-2; with the check on, -1--1 is the only
    // complaint. result starts true and ends false exactly when a message is written.
    head->weed(&env, c.check_positive, result);
    EXPECT_EQ(env.getError().getError(), c.messages);
    EXPECT_EQ(result, std::string(c.messages).empty());
    if (result) {
      // Only a chain that passed is turned into a set. Every passing case has at least one range,
      // so the set cannot be empty.
      SetOfMonads som;
      head->fillSetOfMonads(som);
      EXPECT_FALSE(som.isEmpty());
    }
  }
}

TEST(QueryTreeParts, ConstructorChecks) {
  EXPECT_EQ(thrownMessage("tql_query",
                          [] { Value value(new std::string("x"), kValObjectReferenceUsage); }),
            "value kind was neither enumconst nor string");
  ObjectBlock block(
      new std::string("Word"), nullptr, nullptr, kRetrieve, kFLNone,
      new MonadSetRelationClause(kMSOPartOf, new std::string("MONADS"), kSubstrate), nullptr,
      nullptr, nullptr, false);
  // The block was built with no object reference, so the getter throws.
  EXPECT_EQ(thrownMessage("tql_query", [&] { block.getObjectReference(); }),
            "object reference is 0");
  // MONADS is stored lower-cased.
  EXPECT_EQ(block.getMonadSetRelationClause()->getMonadSetName(), "monads");
  EXPECT_EQ(block.getMonadUniquenessType(), kMUTWithoutUniqueMonads);
  EXPECT_EQ(block.getFeatureCount(), 0);
}
