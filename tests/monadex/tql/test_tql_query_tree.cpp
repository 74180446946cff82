/*
 * The accessors of the query tree that the passes and retrieval share, on
 * trees parsed from text: the power block after an element, whether an
 * element starts with one, the members of an unordered group, the features
 * an object block retrieves, and the names kept lower-cased.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature.h"
#include "monadex/query/tql_feature_constraints.h"
#include "support_exception.h"
#include "support_tql_parse.h"

namespace {

class QueryTree : public ::testing::Test {
protected:
  /* The top context of "SELECT ALL OBJECTS WHERE " + query. */
  Blocks& parse(const std::string& query) {
    const std::string text = "SELECT ALL OBJECTS WHERE " + query + " GO";
    EXPECT_EQ(parseStatement(m_env, text), kParseSuccess) << m_env.getError().getError();
    return *parsedSelect(m_env)->getTopograph()->getBlocks();
  }

  /* The n-th element of the first alternative of the top context. */
  BlockString2* element(Blocks& blocks, int n) {
    BlockString2* e = blocks.getBlockString()->getBlockString2();
    for (int i = 0; i < n; ++i) {
      e = e->getNext();
    }
    return e;
  }

  TQLExecEnv m_env{nullptr, nullptr};
};

}  // namespace

TEST_F(QueryTree, ThePowerBlockAfterAnElement) {
  Blocks& blocks = parse("[A] .. BETWEEN 2 AND 7 [B] [[C]] [D]");
  EXPECT_TRUE(element(blocks, 0)->nextIsPowerBlock());
  EXPECT_EQ(element(blocks, 0)->getPowerBlock()->getLower(), 2);
  EXPECT_EQ(element(blocks, 0)->getPowerBlock()->getUpper(), 7);
  EXPECT_FALSE(element(blocks, 1)->nextIsPowerBlock());
  EXPECT_FALSE(element(blocks, 2)->nextIsPowerBlock());
  EXPECT_EQ(thrownMessage("tql_query", [&] { element(blocks, 1)->getPowerBlock(); }),
            "BlockString2::getPowerBlock(): block should be a power block!");
  EXPECT_EQ(
      thrownMessage("tql_query", [&] { element(blocks, 2)->getPowerBlock(); }),
      "BlockString2::getPowerBlock() should not be called if this is not a sequence\nwith "
      "a power block at the beginning.");
  EXPECT_EQ(thrownMessage("tql_query", [&] { element(blocks, 4)->getPowerBlock(); }),
            "BlockString2::getPowerBlock() should not be called if this is not a sequence!");
  EXPECT_EQ(
      thrownMessage("tql_query", [&] { element(blocks, 4)->nextIsPowerBlock(); }),
      "BlockString2::nextIsPowerBlock() should not be called if this is not a sequence!");
}

/* A bracket starts with a power block when any of its alternatives does;
 * a star is not looked at. */
TEST_F(QueryTree, StartingWithAPowerBlock) {
  const struct {
    const char* query;
    bool starts;
  } cases[] = {
      {"..", true},
      {"..* [A]", true},
      {"[A] ..", false},
      {"[[A] OR [.. [B]]]", true},
      {"[[[A] OR [[C] OR [[.. [B]]]]]]", true},
      {"[[A] OR [B]] ..", false},
      {"[gap] ..", false},
  };
  for (const auto& c : cases) {
    Blocks& blocks = parse(c.query);
    EXPECT_EQ(blocks.getBlockString()->startsWithPowerBlock(), c.starts) << c.query;
    EXPECT_EQ(element(blocks, 0)->startsWithPowerBlock(), c.starts) << c.query;
  }
}

TEST_F(QueryTree, MembersOfAnUnorderedGroup) {
  Blocks& blocks = parse("[UNORDEREDGROUP [A] [B] [C]]");
  UnorderedGroupNode* first = blocks.getUnorderedGroup()->getFirst();
  EXPECT_EQ(first->countBlocks(), 3);
  EXPECT_EQ(first->getNext()->countBlocks(), 2);
  EXPECT_EQ(first->getNext()->getNext()->countBlocks(), 1);
  std::string written;
  for (UnorderedGroupNode* node : first->nodesInWrittenOrder()) {
    written += node->getObjectBlock()->getObjectTypeName();
  }
  EXPECT_EQ(written, "abc");
}

TEST_F(QueryTree, FeaturesToRetrieve) {
  Blocks& blocks = parse("[Word GET surface, first_monad, last_monad(span)]");
  const ObjectBlock* word =
      element(blocks, 0)->getBlockString1()->getBlockString0()->getBlock()->getObjectBlock();
  EXPECT_EQ(word->getFeatureCount(), 3);
  ASSERT_EQ(word->getNoOfFeatureRetrievalFeatures(), 3);
  EXPECT_EQ(word->getFeatureRetrievalFeature(1)->getFeatureName(), "first_monad");
  EXPECT_EQ(word->getFeatureRetrievalFeature(1)->getParameter1(), "monads");
  EXPECT_EQ(word->getFeatureRetrievalFeature(2)->getParameter1(), "span");
  for (int32_t index : {-1, 3}) {
    EXPECT_EQ(thrownMessage("tql_query", [&] { word->getFeatureRetrievalFeature(index); }),
              "ObjectBlockBase::getFeatureRetrievalFeature(): index " + std::to_string(index) +
                  " out of range, should be within 0-2");
  }
}

/* Names kept to match the database are lower-cased; a reference is kept as
 * written too; an integer list keeps its text for the query key. */
TEST_F(QueryTree, NamesAndTexts) {
  Blocks& blocks = parse("[WORD`Noun AS MyRef PART_OF(MySet, UNIVERSE) n IN (1, -2) AND "
                         "s = MyRef.Surface] [Phrase]");
  const ObjectBlock* word =
      element(blocks, 0)->getBlockString1()->getBlockString0()->getBlock()->getObjectBlock();
  EXPECT_EQ(word->getObjectTypeName(), "word");
  EXPECT_EQ(word->getMarks(), "`Noun");
  EXPECT_EQ(word->getObjectReferenceAsWritten(), "MyRef");
  EXPECT_EQ(word->getObjectReference(), "myref");
  EXPECT_EQ(word->getMonadSetRelationClause()->getMonadSetName(), "myset");
  const std::vector<FeatureComparison*> comparisons =
      word->getFeatureConstraints()->comparisonsInWrittenOrder();
  EXPECT_EQ(comparisons[0]->getIntegerListText(), " 1 -2 ");
  const ObjectReferenceUsage* usage = comparisons[1]->getValue()->getObjectReferenceUsage();
  EXPECT_EQ(usage->getObjectReference(), "MyRef");
  EXPECT_EQ(usage->getLowerCasedObjectReference(), "myref");
  EXPECT_EQ(usage->getFeatureName(), "Surface");

  const ObjectBlock* phrase =
      element(blocks, 1)->getBlockString1()->getBlockString0()->getBlock()->getObjectBlock();
  EXPECT_FALSE(phrase->hasObjectReference());
  EXPECT_EQ(phrase->getObjectReference(), "");
  EXPECT_EQ(phrase->getMarks(), "");
}
