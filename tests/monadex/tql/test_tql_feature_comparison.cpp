/*
 * Evaluation of feature comparisons: every type of feature under every
 * operator it admits, against values made here, including regular
 * expressions (and a match that gives up), IN lists, HAS, FROM SET
 * strings, enumerations and lists; OR, AND, NOT and parentheses against a
 * model; object reference usages that read the block's own object or the
 * object another block matched; and the internal errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_object.h"
#include "monadex/foundation/tql_regex.h"
#include "monadex/query/tql_sheaf.h"
#include "support_exception.h"
#include "support_temp_folder.h"
#include "support_typed_query.h"

namespace {

// Each helper tags a raw number with the value kind the comparisons read it as; integer, idd and
// constant differ only in that tag, so a probe of the wrong tag tests how a comparison treats that
// kind rather than the number.
OmfValue integer(int32_t n) { return OmfValue(kEVInt, n); }
OmfValue idd(int32_t n) { return OmfValue(kEVID_D, n); }
OmfValue constant(int32_t n) { return OmfValue(kEVEnum, n); }
OmfValue text(const std::string& s) { return OmfValue(s); }

// The integer list is built on the heap and passed to the OmfValue. Lists of enumeration constants
// use the default kind too, as the poss and cases probes below show; kEVListOfID_D is passed only
// for id_d lists.
OmfValue list(const std::vector<int32_t>& values, eEVKind kind = kEVListOfInteger) {
  IntegerList* integers = new IntegerList();
  for (int32_t value : values) {
    integers->addValueBack(value);
  }
  return OmfValue(kind, integers);
}

// The text is a compact monad set such as " { 1-3 } ", parsed by SetOfMonads.
OmfValue monads(const std::string& compact) { return OmfValue(SetOfMonads(compact)); }

/* A fetched object over monad 1 that owns copies of the values. */
std::unique_ptr<InstObject> fetched(const std::vector<OmfValue>& values) {
  // The values are copied into a new array, and the final true given to InstObject marks it as the
  // owner of that array and of the one-monad set.
  OmfValue* array = new OmfValue[values.size()];
  std::copy(values.begin(), values.end(), array);
  return std::unique_ptr<InstObject>(new InstObject(
      1, new SetOfMonads(1, 1), array, static_cast<int32_t>(values.size()), true));
}

// One execution environment on the shared typed database serves every query of a test. Each
// checkQuery call replaces the node tree, so block numbers and comparison pointers refer to the
// most recently checked query only.
class FeatureComparisonEvaluation : public TypedWordDatabaseTest {
protected:
  /* The constraints of object block number, after the checking passes. */
  FFeatures* constraints(const std::string& query, int32_t block_number) {
    // An invalid query is reported through EXPECT and yields nullptr, so callers must ASSERT_NE
    // before using the result.
    const CheckedQuery checked = checkQuery(m_env, query);
    EXPECT_TRUE(checked.db_success && checked.valid) << query << "\n" << checked.messages;
    if (!checked.valid) {
      return nullptr;
    }
    // Node numbers follow the tree's order: for "[Word ...]", node 0 is the element and node 1 the
    // object block.
    return block(block_number)->getFeatureConstraints();
  }

  /* The one comparison of "[Word constraint]". */
  FeatureComparison* comparison(const std::string& constraint) {
    // front() takes the first comparison in written order, so the constraint passed here should
    // hold exactly one comparison.
    FFeatures* features = constraints("[Word " + constraint + "]", 1);
    return features ? features->comparisonsInWrittenOrder().front() : nullptr;
  }

  // The cast is unchecked; the number must be that of an object block in the current tree.
  ObjectBlock* block(int32_t number) {
    return static_cast<ObjectBlock*>(m_env.getNodeFromNodeNumber(number));
  }

  TQLExecEnv m_env{s_db, nullptr};
};

}  // namespace

// Each case checks one parsed comparison against constant values, so no object reference binding
// is ever needed.
TEST_F(FeatureComparisonEvaluation, EveryTypeAndOperator) {
  struct Probe {
    OmfValue value;
    bool holds;
  };
  /* More a than any match limit allows to try against (a+)+$. */
  const std::string hard = std::string(40, 'a') + "b";
  // Boundary probes sit on both sides of each limit, e.g. n < 3 with 2, 3 and the smallest
  // int32_t, and surface > 'b' with the two-byte "\xc3\xa1", which is greater than 'b' because
  // bytes compare unsigned.
  const struct {
    const char* constraint;
    std::vector<Probe> probes;
  } cases[] = {
      /* Integers and id_ds. */
      {"n = 3", {{integer(3), true}, {integer(4), false}, {integer(-3), false}}},
      {"n < 3", {{integer(2), true}, {integer(3), false}, {integer(-2147483647 - 1), true}}},
      {"n > -3", {{integer(-2), true}, {integer(-3), false}, {integer(2147483647), true}}},
      {"n <> 3", {{integer(3), false}, {integer(4), true}}},
      {"n <= 3", {{integer(3), true}, {integer(4), false}}},
      {"n >= 3", {{integer(3), true}, {integer(2), false}}},
      {"head = 7", {{idd(7), true}, {idd(8), false}}},
      {"head < 7", {{idd(6), true}, {idd(7), false}}},
      {"first_monad >= 10", {{integer(10), true}, {integer(9), false}}},
      /* Integer lists on the right. */
      {"n IN (1, 2, 3)",
       {{integer(1), true},
        {integer(2), true},
        {integer(3), true},
        {integer(12), false},
        {integer(23), false},
        {integer(0), false}}},
      {"n IN (-1, 10)", {{integer(-1), true}, {integer(1), false}, {integer(10), true}}},
      {"head IN (5)", {{idd(5), true}, {idd(55), false}}},
      {"nums = (1, 2)",
       {{list({1, 2}), true}, {list({2, 1}), false}, {list({1}), false}, {list({}), false}}},
      {"heads = (4)",
       {{list({4}, kEVListOfID_D), true}, {list({4, 4}, kEVListOfID_D), false}}},
      {"nums = ()",
       {{list({}), true},
        {OmfValue(kEVListOfInteger, static_cast<IntegerList*>(nullptr)), true},
        {list({0}), false}}},
      {"poss = ()", {{list({}), true}, {list({1}), false}}},
      /* Enumerations: verb is 1, noun 2. */
      {"pos = verb", {{constant(1), true}, {constant(2), false}}},
      {"pos <> verb", {{constant(1), false}, {constant(2), true}}},
      {"pos > verb", {{constant(2), true}, {constant(1), false}}},
      {"pos IN (noun)", {{constant(2), true}, {constant(1), false}}},
      {"pos IN (verb, noun)",
       {{constant(1), true}, {constant(2), true}, {constant(3), false}}},
      {"poss = (verb, noun)",
       {{list({1, 2}), true}, {list({2, 1}), false}, {list({1, 2, 2}), false}}},
      {"poss HAS noun", {{list({1, 2}), true}, {list({1}), false}, {list({}), false}}},
      {"cases HAS nom", {{list({1}), true}, {list({2}), false}}},
      /* HAS on lists of integers and id_ds. */
      {"nums HAS 3", {{list({1, 3}), true}, {list({13}), false}, {list({}), false}}},
      {"heads HAS 3", {{list({3}, kEVListOfID_D), true}, {list({4}, kEVListOfID_D), false}}},
      /* Strings compare by their bytes, unsigned, shorter first on a common
       * prefix; surface is stored FROM SET and arrives as its string. */
      {"surface = 'b'", {{text("b"), true}, {text("B"), false}, {text("b "), false}}},
      {"surface < 'b'",
       {{text("a"), true}, {text("azz"), true}, {text(""), true}, {text("b"), false}}},
      {"surface > 'b'",
       {{text("ba"), true}, {text("\xc3\xa1"), true}, {text("B"), false}, {text("b"), false}}},
      {"surface <= 'b'", {{text("b"), true}, {text("ba"), false}}},
      {"surface >= 'b'", {{text("b"), true}, {text("a\xff"), false}}},
      {"surface <> 'b'", {{text("b"), false}, {text("c"), true}}},
      {"lemma = 'x'", {{text("x"), true}, {text("X"), false}}},
      /* Regular expressions, over the whole value; a match that gives up
       * is no match. */
      {"lemma ~ '^a.c$'", {{text("abc"), true}, {text("abcd"), false}, {text("xabc"), false}}},
      {"lemma ~ 'b'", {{text("abc"), true}, {text(""), false}}},
      {"surface !~ 'b'", {{text("abc"), false}, {text("xyz"), true}}},
      {"surface ~ '(a+)+$'", {{text("aaa"), true}, {text(hard), false}}},
      {"surface !~ '(a+)+$'", {{text("aaa"), false}, {text(hard), true}}},
  };
  // Forty a's followed by a b make (a+)+$ backtrack through exponentially many splits before it
  // can fail.
  FeatureComparison* backtracking = comparison("surface ~ '(a+)+$'");
  ASSERT_NE(backtracking, nullptr);
  // A result below -1 means the engine gave up, as distinct from -1 for a plain miss. The last two
  // cases only test the give-up path if this holds: ~ must then be false and !~ true.
  ASSERT_LT(backtracking->getRegex()->match(hard), -1) << "the match must give up, not fail";
  for (const auto& c : cases) {
    FeatureComparison* tested = comparison(c.constraint);
    ASSERT_NE(tested, nullptr) << c.constraint;
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(tested->compare(&m_env, probe.value, nullptr), probe.holds)
          << c.constraint << " with " << probe.value.toString();
    }
  }
}

/* (n < 3 AND NOT (head = 2 OR n = 0)) OR head > 5 over objects whose
 * values come in the block's feature order (n, then head). */
TEST_F(FeatureComparisonEvaluation, ConstraintsAgainstAModel) {
  // The model at the loop's heart shows the intended grouping, AND before OR, with NOT applying to
  // the parenthesised OR.
  FFeatures* features = constraints("[Word n < 3 AND NOT (head = 2 OR n = 0) OR head > 5]", 1);
  ASSERT_NE(features, nullptr);
  // fetched takes its values in this order, so n must come first and head second for the probes to
  // mean what the model assumes.
  ASSERT_EQ(block(1)->getObject()->getFeatureNames(), (std::vector<std::string>{"n", "head"}));
  // n from -1 to 4 and head from 0 to 7 give 48 objects crossing every limit. For example n = 0,
  // head = 6: NOT fails because n = 0, but head > 5 makes the whole hold.
  for (int32_t n = -1; n <= 4; ++n) {
    for (int32_t head = 0; head <= 7; ++head) {
      const std::unique_ptr<InstObject> object = fetched({integer(n), idd(head)});
      const bool model = (n < 3 && !(head == 2 || n == 0)) || head > 5;
      // The same constraints are run both on the raw InstObject and through the block's object
      // with it set as current; both paths must agree with the model.
      EXPECT_EQ(features->exec(&m_env, *object), model) << n << " " << head;
      block(1)->getObject()->setCurrentObject(*object);
      EXPECT_EQ(features->exec(&m_env, *block(1)->getObject(), nullptr), model);
    }
  }
}

/* A usage of the block's own reference reads the object being tested; a
 * usage of another block reads the object that block matched, handed in
 * the binding. */
TEST_F(FeatureComparisonEvaluation, ObjectReferenceUsages) {
  // w names this very block, so w.first_monad and w.lemma are read from the object under test.
  // Thus {-5, 0, "", "", true} holds, since -5 < 0 and "" equals "".
  FFeatures* local = constraints("[Word AS w n < w.first_monad AND surface = w.lemma]", 1);
  ASSERT_NE(local, nullptr);
  TQLObject* object = block(1)->getObject();
  const struct {
    int32_t n, first_monad;
    const char *surface, *lemma;
    bool holds;
  } own[] = {{1, 2, "a", "a", true},
             {2, 2, "a", "a", false},
             {1, 2, "a", "b", false},
             {-5, 0, "", "", true}};
  for (const auto& o : own) {
    // Slots are filled by getFeatureIndex rather than by position, because the object decides the
    // layout; the computed feature is keyed as "first_monad(monads)".
    std::vector<OmfValue> values(4);
    values[object->getFeatureIndex("n")] = integer(o.n);
    values[object->getFeatureIndex("first_monad(monads)")] = integer(o.first_monad);
    values[object->getFeatureIndex("surface")] = text(o.surface);
    values[object->getFeatureIndex("lemma")] = text(o.lemma);
    object->setCurrentObject(*fetched(values));
    EXPECT_EQ(local->exec(&m_env, *object, nullptr), o.holds) << o.n << " " << o.surface;
  }

  // Block 3 is the second Word block, whose constraints read w through three non-local usages.
  FFeatures* other =
      constraints("[Word AS w] [Word nums HAS w.n AND span = w.span AND pos IN w.poss]", 3);
  ASSERT_NE(other, nullptr);
  /* Nodes: element 0, w 1, element 2, Word 3, its constraints 4. */
  ObjectBlock* w = block(1);
  const std::vector<ObjectReferenceUsage*>& usages = other->getNonLocalUsages();
  // The usages come in written order, w.n, w.span then w.poss, which is how matched places each
  // value at the retrieval index its usage reads.
  ASSERT_EQ(usages.size(), 3u);
  auto matched = [&](int32_t n, const std::string& span, const std::vector<int32_t>& poss) {
    // The matched object is tied to block w, so the binding answers usages that name w.
    MatchedObject* mo = new MatchedObject(1, SetOfMonads(1, 1), nullptr, w);
    mo->addOmfValue(usages[0]->getFeatureRetrievalIndex(), new OmfValue(integer(n)));
    mo->addOmfValue(usages[1]->getFeatureRetrievalIndex(), new OmfValue(monads(span)));
    mo->addOmfValue(usages[2]->getFeatureRetrievalIndex(), new OmfValue(list(poss)));
    return std::unique_ptr<MatchedObject>(mo);
  };
  std::vector<OmfValue> values(3);
  TQLObject* candidate = block(3)->getObject();
  // The candidate is fixed: nums (1, 2), span {1-3}, pos noun (2). Each row of others breaks one
  // conjunct. For example n = 3 fails HAS, span {1-2} fails equality, and poss (1) lacks noun.
  values[candidate->getFeatureIndex("nums")] = list({1, 2});
  values[candidate->getFeatureIndex("span")] = monads(" { 1-3 } ");
  values[candidate->getFeatureIndex("pos")] = constant(2);
  candidate->setCurrentObject(*fetched(values));
  const struct {
    int32_t n;
    const char* span;
    std::vector<int32_t> poss;
    bool holds;
  } others[] = {{2, " { 1-3 } ", {2}, true},
                {3, " { 1-3 } ", {2}, false},
                {1, " { 1-2 } ", {1, 2}, false},
                {1, " { 1-3 } ", {1}, false}};
  for (const auto& o : others) {
    const std::unique_ptr<MatchedObject> mo = matched(o.n, o.span, o.poss);
    const ReferenceBinding binding{mo.get()};
    EXPECT_EQ(other->exec(&m_env, *candidate, &binding), o.holds) << o.n << o.span;
  }
  // Without a binding, or with one holding no matched object, the right value of w.n cannot be
  // found, and exec throws rather than answering false.
  EXPECT_EQ(thrownMessage("tql_query", [&] { other->exec(&m_env, *candidate, nullptr); }),
            "pRightValue was 0!");
  const ReferenceBinding without_w{nullptr};
  EXPECT_EQ(thrownMessage("tql_query", [&] { other->exec(&m_env, *candidate, &without_w); }),
            "pRightValue was 0!");
}

// A comparison given a value of a kind it cannot read throws from the OmfValue getter, and the
// test checks the source and text of that exception.
TEST_F(FeatureComparisonEvaluation, ValuesOfTheWrongKindRaise) {
  const struct {
    const char* constraint;
    OmfValue value;
    const char* source;
    const char* message;
  } cases[] = {
      {"lemma ~ 'a'", integer(1), "omf_value",
       "OmfValue::getString() called when the OmfValue is not a string."},
      {"nums = ()", integer(1), "omf_value",
       "OmfValue::getIntegerList() called when the OmfValue is neither a list of integer, nor "
       "a list of ID_D."},
  };
  for (const auto& c : cases) {
    FeatureComparison* tested = comparison(c.constraint);
    ASSERT_NE(tested, nullptr);
    EXPECT_EQ(thrownMessage(c.source, [&] { tested->compare(&m_env, c.value, nullptr); }),
              c.message)
        << c.constraint;
  }
  // The right side of n = 1 is a plain integer, so asking it for an object reference usage throws.
  FeatureComparison* tested = comparison("n = 1");
  ASSERT_NE(tested, nullptr);
  EXPECT_EQ(thrownMessage("tql_query",
                          [&] { tested->getValue()->getObjectReferenceValue(nullptr); }),
            "value kind was not object reference usage");
}
