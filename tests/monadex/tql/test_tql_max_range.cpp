/*
 * Runs the MaxRange clause, the WITH MAX RANGE clause, through its passes against an execution
 * environment: weed, symbol, type, monads and exec. The named form looks up an object type and a
 * feature that must be 'monads', and takes its range from the type's largest object. The numeric
 * forms need no database. A failed database lookup makes symbol itself return false, and weed
 * refuses any number below 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_max_range.h"
#include "support_exec_env.h"

namespace {

/* Object types on a new database. */
class OnDatabase : public ExecEnvOnNewDatabase {};

}  // namespace

TEST_F(OnDatabase, MaxRangeFromTheLargestObjectOfAType) {
  const id_d_t phrase = createType("Phrase", kORTMultipleRange);
  SetOfMonads monads(3, 4);
  monads.add(10, 12);
  // The object spans monads 3 through 12, so the expected 10 is 12 - 3 + 1 and not the five monads
  // it holds.
  createObject("phrase", phrase, 20, monads, kORTMultipleRange);

  /* Each case runs the passes in order until one makes the flag false. */
  struct Case {
    std::string type_name;
    std::string feature_name;
    monad_m max_range; /* 0 when a pass fails */
    std::string messages;
  };
  const std::string not_monads =
      "On the WITH MAX RANGE clause, the feature surface\nis not 'monads'. Other monad sets "
      "have not yet been implemented.\n";
  // The second case shows that type and feature names match regardless of letter case.
  const Case cases[] = {
      {"Phrase", "monads", 10, ""},
      {"phrase", "MoNaDs", 10, ""},
      {"Phrase", "surface", 0, not_monads},
      {"Clause", "monads", 0, "Object type name 'Clause' does not exist.\n"},
  };
  for (const Case& c : cases) {
    // Messages pile up between passes, as the final check shows, so each case clears them before
    // comparing.
    m_env.getError().clearError();
    MaxRange clause(new std::string(c.type_name), new std::string(c.feature_name));
    bool valid = false;
    clause.weed(&m_env, valid);
    EXPECT_TRUE(valid);
    // Symbol's return value reports database success, not acceptance, so it is true even when
    // valid becomes false.
    ASSERT_TRUE(clause.symbol(&m_env, valid));
    if (valid) {
      ASSERT_TRUE(clause.type(&m_env, valid));
      ASSERT_TRUE(clause.monads(&m_env, valid));
      EXPECT_TRUE(valid);
      EXPECT_EQ(clause.getFeatureType(), FEATURE_TYPE_SET_OF_MONADS);
    }
    // A rejected case is compared as 0, because getMaxRange is never computed for it.
    EXPECT_EQ(valid ? clause.getMaxRange() : 0, c.max_range) << c.type_name << c.feature_name;
    EXPECT_EQ(error(), c.messages);
    // Exec succeeds for every case, rejected ones included.
    EXPECT_TRUE(clause.exec(&m_env));
  }

  /* The type pass refuses what symbol did not find to be a set of monads. */
  MaxRange surface(new std::string("Phrase"), new std::string("surface"));
  // Valid starts true here so that the false checked below must come from symbol or type.
  bool valid = true;
  m_env.getError().clearError();
  ASSERT_TRUE(surface.symbol(&m_env, valid));
  // Type still runs after symbol has refused, and it appends its own message to symbol's.
  ASSERT_TRUE(surface.type(&m_env, valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(error(), not_monads +
                         "On the WITH MAX RANGE clause, the feature surface\nis not of type "
                         "'SET OF MONADS'.\n");
}

TEST(MaxRange, TheNumericFormsNeedNoDatabase) {
  // Both pointers are null, which works because the numeric forms never use them.
  TQLExecEnv env(nullptr, nullptr);
  for (monad_m n : {MAX_MONAD, 7}) {
    MaxRange clause(n);
    bool valid = false;
    EXPECT_TRUE(clause.symbol(&env, valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(clause.getFeatureType(), FEATURE_TYPE_SET_OF_MONADS);
    EXPECT_TRUE(clause.type(&env, valid));
    EXPECT_TRUE(clause.monads(&env, valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(clause.getMaxRange(), n);
  }
  EXPECT_EQ(env.getError().getError(), "");
}

TEST(MaxRange, DatabaseFailuresEndThePass) {
  SQLite3OmfDB no_tables("omf", "");  // no schema: every lookup fails
  TQLExecEnv env(&no_tables, nullptr);
  MaxRange clause(new std::string("word"), new std::string("monads"));
  bool valid = true;
  // Unlike a name that is merely missing, a database error makes symbol return false.
  EXPECT_FALSE(clause.symbol(&env, valid));
  EXPECT_EQ(env.getError().getError(),
            "DB error checking existence of object type name 'word'.\n");
}

/* The weed pass takes a number of 1 or more; the low 32 bits of
 * 4294967295 are -1. */
TEST(MaxRange, TheWeedPassRefusesANumberBelowOne) {
  TQLExecEnv env(nullptr, nullptr);
  const struct {
    monad_m max_range;
    const char* messages;
  } cases[] = {
      {1, ""},
      {MAX_MONAD, ""},
      {0, "The WITH MAX RANGE 0 MONADS cannot use a number less than 1.\n"},
      {-1, "The WITH MAX RANGE -1 MONADS cannot use a number less than 1.\n"},
      {-2147483647 - 1,
       "The WITH MAX RANGE -2147483648 MONADS cannot use a number less than 1.\n"},
  };
  for (const auto& c : cases) {
    env.getError().clearError();
    MaxRange clause(c.max_range);
    bool valid = false;
    clause.weed(&env, valid);
    // A case passes weed exactly when it expects no message.
    EXPECT_EQ(valid, c.messages[0] == '\0') << c.max_range;
    EXPECT_EQ(env.getError().getError(), c.messages);
  }
}
