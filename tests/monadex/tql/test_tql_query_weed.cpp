/*
 * The weed pass of topographic queries: the structural rules with their
 * exact messages, the numbering of the nodes and what the pass stores on
 * them, and the compiling of regular expressions.  Nothing here needs a
 * database.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"
#include "support_tql_parse.h"

namespace {

/* Weeds "SELECT ALL OBJECTS WHERE " + query; the messages, "" when it
 * passes. */
std::string weedMessages(TQLExecEnv& env, const std::string& query) {
  // A parse failure comes back prefixed with "parse: ", so it can never equal any expected weed
  // message or the empty string of a passing case.
  const std::string text = "SELECT ALL OBJECTS WHERE " + query + " GO";
  if (parseStatement(env, text) != kParseSuccess) {
    return "parse: " + env.getError().getError();
  }
  bool valid = true;
  env.getStatement()->weed(valid);
  // The messages are read from the environment after the pass, since weed reports through the
  // valid flag and leaves its text in the environment's error.
  const std::string messages = env.getError().getError();
  // Keeps the flag and the text consistent: the pass must fail exactly when it left a message.
  EXPECT_EQ(valid, messages.empty()) << query;
  return messages;
}

// Shared messages that several cases below expect word for word.
const char kFirstIsPower[] =
    "The first block in a context cannot be a power block (i.e., \"..\").\n";
const char kTwoGaps[] =
    "Error: You cannot have two gap_blocks or opt_gap_blocks next to each other,\n"
    "       nor can you have an opt_gap_block next to a gap_block.\n";
const char kBadRestrictor[] =
    "Error: Something wrong with a restrictor on a power block (\"..\").\n"
    "If the restrictor is \"< integer\", the integer must not be 0.\n"
    "If the restrictor is \"between X and Y\", then X must be less than or\n"
    "equal to Y.\n";
const char kNegativeRestrictor[] =
    "Error: A restrictor on a power block (\"..\") cannot use negative numbers.\n";
const char kPowerFirstOrLast[] =
    "Error: The power block cannot appear at the beginning or end.\n";
const char kFirst[] =
    "The 'first' modifier must only be used for the first object block in a blocks.\n";
const char kLast[] =
    "The 'last' modifier must only be used for the last object block in a blocks.\n";
const char kFirstAndLast[] =
    "The 'first and last' modifier must only be used object blocks that are both first and "
    "last in their blocks.\n";

}  // namespace

// An empty messages string means the query must weed with no error; several cases show that the
// rules also hold inside brackets and alternatives, not only in the top context.
TEST(QueryWeed, StructuralRules) {
  const struct {
    const char* query;
    std::string messages;
  } cases[] = {
      /* Power blocks. */
      {"[A] .. [B]", ""},
      {"..", kFirstIsPower},
      {"[A] OR .. [B]", kFirstIsPower},
      {"[[A] OR [[.. [B]]]] [C]", kFirstIsPower},
      {"[A] [.. [B]]", kFirstIsPower},
      {"[A] .. ..",
       "Error: You cannot have two power blocks (i.e., \"..\") next to each other.\n"},
      {"[A] .. .. [B]",
       "Error: You cannot have two power blocks (i.e., \"..\") next to each other!\n"},
      {"[A] ..", kPowerFirstOrLast},
      {"[X] [[A] ..] [B]",
       "Error: You cannot have a power block (i.e., \"..\") at the end!\n"},
      {"[A] .. < 0 [B]", kBadRestrictor},
      {"[A] .. BETWEEN 5 AND 3 [B]", kBadRestrictor},
      {"[A] .. < 1 [B] .. <= 0 [C] .. BETWEEN 3 AND 3 [D]", ""},
      /* Bounds are read by their low 32 bits: 4294967295 is -1. */
      {"[A] .. BETWEEN 4294967295 AND 3 [B]", kNegativeRestrictor},
      {"[A] .. BETWEEN 4294967291 AND 4294967295 [B]", kNegativeRestrictor},
      {"[A] .. <= 4294967295 [B]", kBadRestrictor},
      {"[A] ..* [B]", ""},
      /* Gaps. */
      {"[gap] [gap?] [A]", kTwoGaps},
      {"[A] [gap?] [gap]", kTwoGaps},
      {"[A] [gap] [B] [gap?] [C]", ""},
      {"[A] [gap [gap] [B]] [C]", ""},
      {"[gap [B] ..]", kPowerFirstOrLast},
      /* First and last. */
      {"[A FIRST] [B] [C LAST]", ""},
      {"[A FIRST AND LAST]", ""},
      {"[A] [B FIRST]", kFirst},
      {"[A LAST] [B]", kLast},
      {"[A FIRST AND LAST] [B]", kFirstAndLast},
      {"[X] [[A FIRST AND LAST] OR [B FIRST]] [Y]", ""},
      {"[X] [[A FIRST]] [Y]", kFirst},
      {"[[A FIRST] [B LAST]]", ""},
      {"[A [B FIRST AND LAST]] [C]", ""},
      {"[UNORDEREDGROUP [A] [B FIRST]]", kFirst},
      {"[UNORDEREDGROUP [A LAST]]", kLast},
      /* RANGE: both messages may come; an unordered group's is not looked at. */
      {"RANGE(7, 7) [A]", ""},
      {"RANGE(4294967295, 4294967291) [A]",
       "The RANGE(-1,-5) cannot use negative numbers.\nThe RANGE(-1,-5) cannot have start > "
       "end.\n"},
      {"RANGE(5, 3) [A]", "The RANGE(5,3) cannot have start > end.\n"},
      {"[A RANGE(4294967295) [B]]",
       "The RANGE(0,-1) cannot use negative numbers.\nThe RANGE(0,-1) cannot have start > "
       "end.\n"},
      {"RANGE(5, 3) [UNORDEREDGROUP [A]]", ""},
      /* Stars. */
      {"[A]* {0-3}", ""},
      {"[A]* {3-1}",
       "Range in monad set must be monotonic (i.e., in 'A - B',\nB must be greater than or "
       "equal to A).\nThe offending mse was 3-1.\nAn error occurred in weeding the monad set "
       "related to a * (STAR) construct."},
      {"NOTEXIST [A]*", "You may not have a NOTEXIST on an object block with a * operator.\n"},
      {"[A AS a]*",
       "You may not have an object reference on an object block with a * operator.\n"},
      {"[NOTEXIST [A]]* [B AS b]*{2}",
       "You may not have an object reference on an object block with a * operator.\n"},
      {"[A [B AS b]]* [gap]* [C]", ""},
      /* Regular expressions want a string. */
      {"[A s ~ 3]",
       "The '~' and '!~' tilde operators (regular expression matching) can only be used with "
       "strings on the right-hand side.\n"},
      {"[A s !~ e]",
       "The '~' and '!~' tilde operators (regular expression matching) can only be used with "
       "strings on the right-hand side.\n"},
      {"[A AS a s !~ a.s]",
       "The '~' and '!~' tilde operators (regular expression matching) can only be used with "
       "strings on the right-hand side.\n"},
      {"[A s ~ 'a(b|c)*' AND NOT (t !~ '^x$' OR u = 'x')]", ""},
  };
  // One environment without a database serves every case, since weeding reads only the parsed
  // tree.
  TQLExecEnv env(nullptr, nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(weedMessages(env, c.query), c.messages) << c.query;
  }
}

/* PCRE2 words its errors its own way; the rest of the two messages is
 * fixed, and the position is where compiling failed. */
TEST(QueryWeed, PatternsThatDoNotCompile) {
  // Each offset is the character position that the fixed tail of the message must report for that
  // pattern.
  const struct {
    const char* pattern;
    int offset;
  } cases[] = {{"(", 1}, {"a)", 1}, {"[z-a]", 3}, {"x{2,1}", 5}, {"\\", 1}};
  TQLExecEnv env(nullptr, nullptr);
  const std::string head = "Error compiling regular expression.  PCRE reported:\n";
  for (const auto& c : cases) {
    const std::string messages = weedMessages(env, std::string("[A s ~ '") + c.pattern + "']");
    const std::string tail = "\nError occured at characterposition " +
                             std::to_string(c.offset) + " in the pattern.\n";
    // Requires some library text between the fixed head and tail, which also keeps the substr
    // calls below within bounds.
    ASSERT_GT(messages.size(), head.size() + tail.size()) << c.pattern;
    EXPECT_EQ(messages.substr(0, head.size()), head) << c.pattern;
    EXPECT_EQ(messages.substr(messages.size() - tail.size()), tail) << messages;
    // The library's own wording may differ between releases, so only the fact that it takes a
    // single line is checked.
    const std::string library_text =
        messages.substr(head.size(), messages.size() - head.size() - tail.size());
    EXPECT_EQ(library_text.find('\n'), std::string::npos) << messages;
  }
}

/* Hostile patterns from the text of a query: a megabyte is refused with
 * the library's words and the place; bytes that are no UTF-8 compile. */
TEST(QueryWeed, HostilePatterns) {
  TQLExecEnv env(nullptr, nullptr);
  const std::string head = "Error compiling regular expression.  PCRE reported:\n";
  const std::string tail = "\nError occured at characterposition 1048576 in the pattern.\n";
  // The pattern is 1 << 20 = 1048576 characters of 'a', so the reported position 1048576 is its
  // full length.
  const std::string messages =
      weedMessages(env, "[A s ~ '" + std::string(1 << 20, 'a') + "']");
  ASSERT_GT(messages.size(), head.size() + tail.size());
  EXPECT_EQ(messages.substr(0, head.size()), head);
  EXPECT_EQ(messages.substr(messages.size() - tail.size()), tail);
  // Both patterns hold bytes that are not valid UTF-8, yet they must weed without any message.
  EXPECT_EQ(weedMessages(env, "[A s ~ '\xff\xfe' OR s !~ '\xc3+']"), "");
}

/* Sequence elements register before what is inside them; an object block
 * first, its constraints after the first/last check, its inner blocks
 * last, which see the context the block itself was given. */
TEST(QueryWeed, NodesAreNumberedInWalkOrder) {
  TQLExecEnv env(nullptr, nullptr);
  // Numbering: 0 is the element of [A ...], 1 is block A, 2 is the inner element, 3 is block B, 4
  // is B's constraints, 5 is the element of [C] and 6 is block C, for seven nodes in all.
  ASSERT_EQ(weedMessages(env, "[A [B c = 1 AND d ~ '(x)(y)']] [C]"), "");
  ASSERT_EQ(env.getNodeCount(), 7);
  const eQueryNodeKind kinds[] = {kQNKBlockString2, kQNKObjectBlock, kQNKBlockString2,
                                  kQNKObjectBlock,  kQNKFFeatures,   kQNKBlockString2,
                                  kQNKObjectBlock};
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(env.getNodeFromNodeNumber(i)->getNodeKind(), kinds[i]) << i;
    EXPECT_EQ(env.getNodeFromNodeNumber(i)->getNodeNumber(), i);
  }
  auto element = [&](int32_t n) {
    return static_cast<BlockString2*>(env.getNodeFromNodeNumber(n));
  };
  auto block = [&](int32_t n) {
    return static_cast<ObjectBlock*>(env.getNodeFromNodeNumber(n));
  };
  // Top-level elements get -1; each object block gets the number of the element that holds it.
  EXPECT_EQ(element(0)->getEnclosingContext(), -1);
  EXPECT_EQ(element(5)->getEnclosingContext(), -1);
  EXPECT_EQ(block(1)->getEnclosingContext(), 0);
  // The inner element gets 0, the context block A was given, and not A's own number 1.
  EXPECT_EQ(element(2)->getEnclosingContext(), 0);
  EXPECT_EQ(block(3)->getEnclosingContext(), 2);
  EXPECT_EQ(block(6)->getEnclosingContext(), 5);

  FFeatures* constraints = static_cast<FFeatures*>(env.getNodeFromNodeNumber(4));
  EXPECT_EQ(constraints, block(3)->getFeatureConstraints());
  // Constraints share their block's context, 2, and not the block's own number.
  EXPECT_EQ(constraints->getEnclosingContext(), 2);
  const std::vector<FeatureComparison*> comparisons = constraints->comparisonsInWrittenOrder();
  ASSERT_EQ(comparisons.size(), 2u);
  // Each comparison records the number of the constraint node that owns it, here 4.
  EXPECT_EQ(comparisons[0]->getOwningExpression(), 4);
  EXPECT_EQ(comparisons[0]->getRegex(), nullptr);
  // A comparison without a regular expression gets no pattern and no offset room; '(x)(y)' has two
  // capturing groups and gets 9, which is three times (groups + 1).
  EXPECT_EQ(comparisons[0]->getOffsetVectorSize(), 0);
  EXPECT_NE(comparisons[1]->getRegex(), nullptr);
  EXPECT_EQ(comparisons[1]->getOffsetVectorSize(), 9);

  // First and last are judged within each context: B is both in the inner one, while A and C sit
  // at the two ends of the top one.
  EXPECT_TRUE(block(1)->getIsFirstInContext());
  EXPECT_FALSE(block(1)->getIsLastInContext());
  EXPECT_TRUE(block(3)->getIsFirstInContext());
  EXPECT_TRUE(block(3)->getIsLastInContext());
  EXPECT_FALSE(block(6)->getIsFirstInContext());
  EXPECT_TRUE(block(6)->getIsLastInContext());
}

/* A pattern with one capturing group leaves room for six offsets. */
TEST(QueryWeed, OffsetVectorOfAPattern) {
  TQLExecEnv env(nullptr, nullptr);
  ASSERT_EQ(weedMessages(env, "[A s ~ 'a(b)c']"), "");
  const FeatureComparison* comparison = static_cast<FFeatures*>(env.getNodeFromNodeNumber(2))
                                            ->comparisonsInWrittenOrder()
                                            .front();
  // One group gives 3 × (1 + 1) = 6, following the same rule as 9 for two groups.
  EXPECT_EQ(comparison->getOffsetVectorSize(), 6);
}

/* The walk stops at the first broken rule: later nodes stay unnumbered. */
TEST(QueryWeed, TheWalkStopsAtTheFirstError) {
  TQLExecEnv env(nullptr, nullptr);
  // The FIRST on B breaks the rule, so the error is raised at block B.
  EXPECT_EQ(weedMessages(env, "[A] [B FIRST] [C] [D]"), kFirst);
  // Four nodes: element 0, block A 1, element 2 and block B 3; B's check fails before anything
  // after it gets a number.
  EXPECT_EQ(env.getNodeCount(), 4);
}

TEST(QueryWeed, NotexistBlocksRetrieveNothing) {
  TQLExecEnv env(nullptr, nullptr);
  // Both NOTEXIST and NOTEXISTS appear, so both spellings are checked.
  ASSERT_EQ(weedMessages(env, "[A] NOTEXIST [B FOCUS] NOTEXISTS [C RETRIEVE] [D FOCUS]"), "");
  // Blocks under NOTEXIST get kNoRetrieve even when they ask for FOCUS or RETRIEVE; A has no
  // modifier and gets kRetrieve.
  const eRetrieval expected[] = {kRetrieve, kNoRetrieve, kNoRetrieve, kRetrieveFocus};
  int seen = 0;
  for (int32_t i = 0; i < env.getNodeCount(); ++i) {
    const QueryNode* node = env.getNodeFromNodeNumber(i);
    if (node->getNodeKind() == kQNKObjectBlock) {
      EXPECT_EQ(static_cast<const ObjectBlock*>(node)->getRetrieval(), expected[seen++]) << i;
    }
  }
  // Makes sure all four object blocks were numbered, so no expectation was skipped.
  EXPECT_EQ(seen, 4);
}

/* Sequences and the chains of constraints are walked in loops: the
 * longest sequence the parser takes and a long chain of comparisons weed
 * without deep recursion. */
TEST(QueryWeed, LongQueries) {
  std::string sequence;
  // 1983 elements: the 992 even indices give Words and the 991 odd ones give optional gaps.
  for (int i = 0; i < 1983; ++i) {
    sequence += i % 2 ? " [gap?]" : " [Word a = 1]";
  }
  std::string chain = "[Word a ~ 'x'";
  // 20000 alternating OR NOT and AND links after the first regex comparison form one long flat
  // chain.
  for (int i = 0; i < 20000; ++i) {
    chain += i % 2 ? " AND a = 2" : " OR NOT a = 1";
  }
  chain += "]";
  std::string nested;
  // 1900 brackets nest a single [Word] 1901 elements deep.
  for (int i = 0; i < 1900; ++i) {
    nested += "[";
  }
  nested += "[Word]";
  for (int i = 0; i < 1900; ++i) {
    nested += "]";
  }
  TQLExecEnv env(nullptr, nullptr);
  EXPECT_EQ(weedMessages(env, sequence), "");
  // Each element is one node and each Word adds a block and its constraints, two more, while
  // optional gap blocks add none: 1983 + 992 × 2 = 3967.
  EXPECT_EQ(env.getNodeCount(), 1983 + 992 * 2);
  EXPECT_EQ(weedMessages(env, chain), "");
  EXPECT_EQ(weedMessages(env, nested), "");
  // Counts only the last weed's nodes: 1901 elements and the one Word block; the Word has no
  // constraints, so no constraint node is added.
  EXPECT_EQ(env.getNodeCount(), 1901 + 1);
}
