/*
 * The condition that keeps of a fetch the objects that given objects
 * follow: which objects a fetch with it returns.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/omfdb/omfdb.h"
#include "support_object_types.h"

namespace {

const FEATURE_TYPE FROM_SET_STRING = FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET;

FeatureInfo feature(const std::string& name, FEATURE_TYPE type,
                    const std::string& value = "") {
  return FeatureInfo(name, "", type, value);
}

/*
 * Tokens (single monads) at monads 1 to 7 with their form, lemma (from a
 * string set) and count, and clauses (single ranges) with a level:
 *
 *   monad  1    2    3    4    5    6    7
 *   form   el   el   OS.x la   la   casa la
 *   lemma  el   el   x    el   el   casa el
 *   count  1    2    3    2    1    2    3
 *   clause 21: 1-2 (level 2), 22: 3-5 (level 1), 23: 6-6 (level 3)
 */
class FollowingTest : public ObjectTypesTest {
protected:
  void SetUp() override {
    ObjectTypesTest::SetUp();
    ASSERT_TRUE(db().createObjectType("Token", tokenFeatures(), kORTSingleMonad,
                                      kMUTWithoutUniqueMonads, m_token))
        << db().errorMessage();
    ASSERT_TRUE(db().createObjectType("Clause", {feature("level", FEATURE_TYPE_INTEGER, "0")},
                                      kORTSingleRange, kMUTWithoutUniqueMonads, m_clause))
        << db().errorMessage();
    const char* const forms[] = {"el", "el", "OS.x", "la", "la", "casa", "la"};
    const char* const lemmas[] = {"el", "el", "x", "el", "el", "casa", "el"};
    const char* const counts[] = {"1", "2", "3", "2", "1", "2", "3"};
    for (monad_m m = 1; m <= 7; ++m) {
      ASSERT_TRUE(db().createObject(10 + m, "Token", m_token, SetOfMonads(m, m),
                                    kORTSingleMonad,
                                    {feature("form", FEATURE_TYPE_STRING, forms[m - 1]),
                                     feature("lemma", FROM_SET_STRING, lemmas[m - 1]),
                                     feature("count", FEATURE_TYPE_INTEGER, counts[m - 1])}))
          << db().errorMessage();
    }
    const struct {
      id_d_t id_d;
      monad_m first;
      monad_m last;
      const char* level;
    } clauses[] = {{21, 1, 2, "2"}, {22, 3, 5, "1"}, {23, 6, 6, "3"}};
    for (const auto& c : clauses) {
      ASSERT_TRUE(db().createObject(c.id_d, "Clause", m_clause, SetOfMonads(c.first, c.last),
                                    kORTSingleRange,
                                    {feature("level", FEATURE_TYPE_INTEGER, c.level)}))
          << db().errorMessage();
    }
  }

  static std::list<FeatureInfo> tokenFeatures() {
    return {feature("form", FEATURE_TYPE_STRING), feature("lemma", FROM_SET_STRING),
            feature("count", FEATURE_TYPE_INTEGER, "0")};
  }

  ObjectTypesDB& db() { return *m_db; }

  /* feature = value as a whole filter. */
  OmfFFeatures* where(const std::string& name, FEATURE_TYPE type, OmfValue* value) {
    OmfFFeatures* filter = db().newOmfFFeatures(
        nullptr,
        db().newOmfFTerm(nullptr, db().newOmfFFactor(db().newOmfComparison(
                                      name, "", type, "Token", m_token, kEqual, value))));
    m_filters.emplace_back(filter);
    return filter;
  }
  OmfFFeatures* countIs(int32_t n) {
    return where("count", FEATURE_TYPE_INTEGER, new OmfValue(kEVInt, n));
  }

  /* The id_ds of the objects of a type that a fetch of the whole database
   * returns with condition as its pre-query. */
  std::string kept(const std::string& type, id_d_t type_id, eObjectRangeType range_type,
                   const std::string& condition) {
    SetOfMonads all_m_1;
    EXPECT_TRUE(db().getAll_m_1(all_m_1));
    const std::list<FeatureInfo> none;
    Inst inst(none);
    EXPECT_TRUE(db().getInst(type, type_id, 1, 7, all_m_1, condition, none, "monads",
                             range_type, kMSOPartOf, &inst))
        << db().errorMessage();
    std::string text;
    for (InstSkipListConstIterator it = inst.getBody()->getSkipList().begin(); it.hasNext();) {
      text += (text.empty() ? "" : " ") + std::to_string(it.next()->getID_D());
    }
    return text;
  }

  id_d_t m_token = 0;
  id_d_t m_clause = 0;
  std::vector<std::unique_ptr<OmfFFeatures>> m_filters;
};

FollowingObject token(int32_t distance, OmfFFeatures* filter = nullptr) {
  FollowingObject object;
  object.objectTypeName = "Token";
  object.distance = distance;
  object.filter = filter;
  return object;
}

FollowingObject sharing(FollowingObject object, const FeatureInfo& own,
                        const FeatureInfo& other) {
  object.sharedFeatures.emplace_back(own, other);
  return object;
}

TEST_F(FollowingTest, AFetchKeepsTheObjectsThatTheGivenObjectsFollow) {
  const FeatureInfo form = feature("form", FEATURE_TYPE_STRING);
  const FeatureInfo lemma = feature("lemma", FROM_SET_STRING);
  const FeatureInfo count = feature("count", FEATURE_TYPE_INTEGER);
  const FeatureInfo level = feature("level", FEATURE_TYPE_INTEGER);
  const FeatureInfo first_monad =
      FeatureInfo("first_monad", "monads", FEATURE_TYPE_INTEGER, "");
  const struct {
    const char* label;
    bool clauses;
    OmfFFeatures* filter;
    std::vector<FollowingObject> following;
    const char* kept;
  } cases[] = {
      {"next count 2", false, nullptr, {token(1, countIs(2))}, "11 13 15"},
      {"count 2 two on", false, nullptr, {token(2, countIs(2))}, "12 14"},
      {"both", false, nullptr, {token(1, countIs(2)), token(2, countIs(3))}, "11 15"},
      /* The fetch's own filter is part of the join. */
      {"count 1 then count 2", false, countIs(1), {token(1, countIs(2))}, "11 15"},
      /* The filter's own text is not touched by the name of the table. */
      {"next form OS.x",
       false,
       nullptr,
       {token(1, where("form", FEATURE_TYPE_STRING, new OmfValue(std::string("OS.x"))))},
       "12"},
      /* A text equal to the next one's, byte for byte. */
      {"same form", false, nullptr, {sharing(token(1), form, form)}, "11 14"},
      {"same count two on", false, nullptr, {sharing(token(2), count, count)}, "12 14"},
      {"same form and count 1",
       false,
       nullptr,
       {sharing(token(1, countIs(1)), form, form)},
       "14"},
      /* The ids of a string set, and computed features, are not compared:
       * nothing is left to ask, and every token is kept. */
      {"same lemma",
       false,
       nullptr,
       {sharing(token(1), lemma, lemma)},
       "11 12 13 14 15 16 17"},
      {"same first monad",
       false,
       nullptr,
       {sharing(token(1), first_monad, first_monad)},
       "11 12 13 14 15 16 17"},
      /* After the last monad of an object of one range. */
      {"clause then count 2", true, nullptr, {token(1, countIs(2))}, "22"},
      {"clause then count = level", true, nullptr, {sharing(token(1), count, level)}, "23"},
      {"clause then two tokens",
       true,
       nullptr,
       {token(1, countIs(3)), token(2, countIs(2))},
       "21"},
  };
  for (const auto& c : cases) {
    const std::string condition = db().makeFollowingCondition(
        c.clauses ? "Clause" : "Token", c.clauses ? kORTSingleRange : kORTSingleMonad,
        c.filter, c.following);
    EXPECT_EQ(kept(c.clauses ? "Clause" : "Token", c.clauses ? m_clause : m_token,
                   c.clauses ? kORTSingleRange : kORTSingleMonad, condition),
              c.kept)
        << c.label << ": " << condition;
  }
}

/* A following object's filter too large to stand in a subquery leaves it
 * nothing to test, and it is left out. */
TEST_F(FollowingTest, AFilterTooLargeToNestIsLeftOut) {
  OmfFFeatures* large = nullptr;
  for (int32_t i = 0; i < 100; ++i) {
    large = db().newOmfFFeatures(
        large, db().newOmfFTerm(nullptr, db().newOmfFFactor(db().newOmfComparison(
                                             "count", "", FEATURE_TYPE_INTEGER, "Token",
                                             m_token, kEqual, new OmfValue(kEVInt, 2)))));
  }
  m_filters.emplace_back(large);
  ASSERT_FALSE(large->getPrequeryString(&db()).empty());
  const std::string condition =
      db().makeFollowingCondition("Token", kORTSingleMonad, nullptr, {token(1, large)});
  EXPECT_EQ(kept("Token", m_token, kORTSingleMonad, condition), "11 12 13 14 15 16 17")
      << condition;
  /* The fetch's own filter cannot be left out of the join: nothing is
   * asked then. */
  EXPECT_EQ(
      db().makeFollowingCondition("Token", kORTSingleMonad, large, {token(1, countIs(2))}),
      "");
}

/* Objects of several ranges have no single last monad to count from. */
TEST_F(FollowingTest, NothingIsAskedOfObjectsOfSeveralRanges) {
  EXPECT_EQ(db().makeFollowingCondition("Phrase", kORTMultipleRange, nullptr,
                                        {token(1, countIs(2))}),
            "");
}

}  // namespace
