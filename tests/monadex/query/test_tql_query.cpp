/*
 * The checks the query tree's constructors make, and what an object block
 * built without the parser holds.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_query.h"
#include "support_exception.h"

TEST(QueryTreeParts, ConstructorChecks) {
  // A string value given the object-reference usage is refused by the Value constructor itself,
  // and the thrown text is compared exactly.
  EXPECT_EQ(thrownMessage("tql_query",
                          [] { Value value(new std::string("x"), kValObjectReferenceUsage); }),
            "value kind was neither enumconst nor string");
  ObjectBlock block(
      new std::string("Word"), nullptr, nullptr, kRetrieve, kFLNone,
      new MonadSetRelationClause(kMSOPartOf, new std::string("MONADS"), kSubstrate), nullptr,
      nullptr, nullptr, false);
  // With no object reference set, the getter throws instead of handing back a null.
  EXPECT_EQ(thrownMessage("tql_query", [&] { block.getObjectReference(); }),
            "object reference is 0");
  // The block keeps the monad-set name lower-cased, so MONADS is read back as monads.
  EXPECT_EQ(block.getMonadSetRelationClause()->getMonadSetName(), "monads");
  EXPECT_EQ(block.getMonadUniquenessType(), kMUTWithoutUniqueMonads);
  EXPECT_EQ(block.getFeatureCount(), 0);
}
