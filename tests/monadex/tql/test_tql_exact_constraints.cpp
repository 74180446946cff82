/*
 * Which constraints a block's pre-query states exactly: numbers compared
 * with numbers of their kind, stored texts compared with texts for
 * equality or matched by a pattern, and AND, OR, NOT of such comparisons,
 * but no other text comparison, string set (nor a pattern on one), list,
 * computed feature or object reference, and nothing where one part of the
 * tree is of those.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_exact_constraints.h"
#include "monadex/query/tql_query.h"
#include "support_typed_query.h"

namespace {

class ExactConstraints : public TypedWordDatabaseTest {};

}  // namespace

TEST_F(ExactConstraints, OnlyNumbersTextEqualitiesAndPatternsAreExact) {
  /* The block looked at is the last object block of the query. */
  const struct {
    const char* query;
    bool exact;
  } cases[] = {
      {"[Word]", true},
      {"[Word pos = noun]", true},
      {"[Word pos <> verb]", true},
      {"[Word pos > verb]", true},
      {"[Word n < 3]", true},
      {"[Word n >= -2]", true},
      {"[Word head = 5]", true},
      {"[Word n IN (1, 2)]", true},
      {"[Word pos IN (verb, noun)]", true},
      {"[Word pos = noun AND n > 1 OR NOT (cas = nom OR head <= 4)]", true},
      {"[Word lemma = 'a']", true},
      {"[Word lemma <> 'a']", true},
      {"[Word lemma = '']", true},
      {"[Word lemma < 'a']", false},
      {"[Word lemma >= 'a']", false},
      {"[Word surface = 'a']", false},
      {"[Word surface < 'a']", false},
      {"[Word lemma ~ 'a']", true},
      {"[Word lemma !~ '^a']", true},
      {"[Word surface ~ 'a']", false},
      {"[Word nums HAS 3]", false},
      {"[Word nums = (1, 2)]", false},
      {"[Word poss HAS noun]", false},
      {"[Word first_monad >= 10]", false},
      {"[Word pos = noun AND lemma = 'x']", true},
      {"[Word pos = noun AND lemma > 'x']", false},
      {"[Word pos = noun OR lemma ~ 'x']", true},
      {"[Word pos = noun OR surface ~ 'x']", false},
      {"[Word NOT (lemma = 'x') AND n = 1]", true},
      {"[Word NOT (surface = 'x') AND n = 1]", false},
      {"[Word AS w n = 1] [Word n = w.n]", false},
      {"[Word AS w n = 1] [Word pos = w.pos AND n = 2]", false},
  };
  for (const auto& c : cases) {
    TQLExecEnv env(s_db, nullptr);
    const CheckedQuery checked = checkQuery(env, c.query);
    ASSERT_TRUE(checked.db_success && checked.valid) << c.query << "\n" << checked.messages;
    ObjectBlock* block = nullptr;
    for (int32_t number = 0; number < env.getNodeCount(); ++number) {
      QueryNode* node = env.getNodeFromNodeNumber(number);
      if (node && node->getNodeKind() == kQNKObjectBlock) {
        block = static_cast<ObjectBlock*>(node);
      }
    }
    ASSERT_NE(block, nullptr) << c.query;
    ASSERT_EQ(block->getObjectTypeName(), "word") << c.query;
    EXPECT_EQ(prequeryIsExact(s_db, block), c.exact) << c.query;
  }
}
