/*
 * Tests TQLMonadSetElement chains and ByMonads. An element links to the one written before it.
 * Deleting the head frees the whole chain, even a very long one, while deleting any other element
 * frees only itself. weed checks positivity over the whole literal before monotony and reports one
 * offending element. fillSetOfMonads merges the ranges into an existing set. ByMonads turns an
 * optional literal into a set of monads and finds the objects that overlap it.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_by_monads.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_monad_set_element.h"
#include "support_exec_env.h"

namespace {

int g_deleted = 0;

// Counts destructor runs, so the tests can see which elements a delete reaches.
class CountedElement : public TQLMonadSetElement {
public:
  using TQLMonadSetElement::TQLMonadSetElement;
  ~CountedElement() override { ++g_deleted; }
};

/* Objects on a new database. */
class OnDatabase : public ExecEnvOnNewDatabase {};

}  // namespace

TEST(TQLMonadSetElement, TheHeadDeletesEveryElementOnceOthersOnlyThemselves) {
  g_deleted = 0;
  // The last constructor argument marks the head. Deleting the head made third deletes all three
  // elements.
  TQLMonadSetElement* first = new CountedElement(1, 3, nullptr, false);
  TQLMonadSetElement* second = new CountedElement(5, first, false);
  delete new CountedElement(7, 9, second, true);
  EXPECT_EQ(g_deleted, 3);

  g_deleted = 0;
  first = new CountedElement(1, 3, nullptr, false);
  second = new CountedElement(5, first, false);
  delete second;  // not the head: the element written before it stays
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(first->getFirst(), 1);
  delete first;
  EXPECT_EQ(g_deleted, 2);

  /* A long literal goes without deep recursion. */
  std::vector<MonadRange> many;
  // 200000 single-monad elements: deleting the head must not recurse once per element.
  for (monad_m m = 1; m <= 200000; ++m) {
    many.emplace_back(m, m);
  }
  delete monadSetLiteral(many);

  /* The owner's deleter marks what it deletes. */
  g_deleted = 0;
  // Resetting the owner runs its deleter on the head, which frees both elements.
  MonadSetElements owned(
      new CountedElement(5, new CountedElement(1, 3, nullptr, false), false));
  owned.reset();
  EXPECT_EQ(g_deleted, 2);
}

TEST(TQLMonadSetElement, WeedReportsOneOffendingElementTheLastWrittenFirst) {
  struct Case {
    std::vector<MonadRange> written;
    bool check_positive;
    bool valid;
    std::string messages;
  };
  const std::string positive =
      "All monads in a monad set must be positive (i.e., greater than or equal to 1).\n";
  const std::string monotonic = "Range in monad set must be monotonic (i.e., in 'A - B',\n"
                                "B must be greater than or equal to A).\n";
  const Case cases[] = {
      {{{7, 7}}, true, true, ""},
      {{{3, MAX_MONAD}}, true, true, ""},
      {{{0, 5}}, true, false, positive + "The offending mse was 0-5.\n"},
      {{{5, 3}}, true, false, monotonic + "The offending mse was 5-3.\n"},
      {{{4, 2}, {9, 7}}, true, false, monotonic + "The offending mse was 9-7.\n"},
      /* positivity over the whole literal before monotony */
      {{{0, 5}, {7, 3}}, true, false, positive + "The offending mse was 0-5.\n"},
      /* a number beyond 32 bits arrives as its low 32 bits */
      {{{-1, -1}}, true, false, positive + "The offending mse was -1--1.\n"},
      /* a STAR's set counts from 0 */
      {{{0, 5}}, false, true, ""},
      {{{0, 5}, {3, 2}}, false, false, monotonic + "The offending mse was 3-2.\n"},
  };
  for (const Case& c : cases) {
    // A fresh environment for each case, so the error text compared comes only from that case.
    TQLExecEnv env(nullptr, nullptr);
    std::unique_ptr<TQLMonadSetElement> chain(monadSetLiteral(c.written));
    bool valid = true;
    chain->weed(&env, c.check_positive, valid);
    EXPECT_EQ(valid, c.valid) << c.messages;
    EXPECT_EQ(env.getError().getError(), c.messages);
  }
}

TEST(TQLMonadSetElement, FillSetOfMonadsMergesRanges) {
  std::unique_ptr<TQLMonadSetElement> chain(
      monadSetLiteral({{1, 3}, {2, 5}, {10, 10}, {7, MAX_MONAD}}));
  // The set starts with 40-41. The ranges 1-3 and 2-5 merge into 1-5, and 10 and 40-41 are
  // swallowed by 7-MAX_MONAD, which prints as 2100000000.
  SetOfMonads som(40, 41);
  chain->fillSetOfMonads(som);
  EXPECT_EQ(som.toString(), " { 1-5, 7-2100000000 } ");
}

TEST(ByMonads, WeedMonadsAndAnAbsentLiteral) {
  TQLExecEnv env(nullptr, nullptr);
  bool valid = false;
  ByMonads none(nullptr);
  // With no literal, weed leaves valid alone, while monads sets it true and yields an empty set.
  none.weed(&env, valid);
  EXPECT_FALSE(valid);  // no literal leaves the flag alone
  EXPECT_TRUE(none.monads(&env, valid));
  EXPECT_TRUE(valid);
  EXPECT_TRUE(none.getSOM().isEmpty());

  ByMonads backwards(monadSetLiteral({{0, 4}, {6, 5}}));
  valid = false;
  backwards.weedMonotonic(&env, valid);  // only runs on a true flag
  EXPECT_EQ(env.getError().getError(), "");
  valid = true;
  backwards.weedMonotonic(&env, valid);
  EXPECT_FALSE(valid);
  EXPECT_NE(env.getError().getError().find("The offending mse was 6-5.\n"), std::string::npos);

  // A literal written out of order still yields an ordered set.
  ByMonads literal_set(monadSetLiteral({{5, 6}, {1, 2}}));
  valid = true;
  literal_set.weed(&env, valid);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(literal_set.monads(&env, valid));
  EXPECT_EQ(literal_set.getSOM().toString(), " { 1-2, 5-6 } ");
}

TEST_F(OnDatabase, ObjectsHavingMonadsInTheLiteral) {
  const id_d_t word = createType("word", kORTSingleRange);
  createObject("word", word, 11, SetOfMonads(1, 2), kORTSingleRange);
  createObject("word", word, 12, SetOfMonads(4, 6), kORTSingleRange);
  createObject("word", word, 13, SetOfMonads(9, 9), kORTSingleRange);
  // The objects lie at 1-2, 4-6 and 9. The range 2-4 overlaps 11 and 12, and 9-20 overlaps 13.
  ByMonads by_monads(monadSetLiteral({{2, 4}, {9, 20}}));
  bool valid = true;
  by_monads.monads(&m_env, valid);
  // The 99 put in first survives, so results are appended to the list. The list is sorted because
  // no order of results is checked.
  std::list<id_d_t> id_ds{99};
  ASSERT_TRUE(by_monads.getObjectsHavingMonadsIn(&m_env, "word", kORTSingleRange, id_ds));
  id_ds.sort();
  EXPECT_EQ(id_ds, (std::list<id_d_t>{11, 12, 13, 99}));
}
