/*
 * Outside input in the enumeration and monad-set statements: names and
 * labels of 100 000 characters, monads and values at the edges of 32 bits,
 * a literal of 10 000 elements, a calculation of 5 000 steps.  Each is stored and read
 * back as itself, or refused with a message.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "support_tql_run.h"

namespace {

class HostileSetsAndEnums : public ::testing::Test {
protected:
  // Google Test builds a new fixture per test, so each test gets a new database.
  HostileSetsAndEnums() : m_engine(kOKConsole) {}

  OmfDB& db() { return m_engine.db(); }
  std::string error() { return m_engine.env().getExecEnv()->getError().getError(); }

  bool run(const std::string& text) {
    const TQLRun result = m_engine.run(text, false, false);
    return result.db_success && result.compiler_success;
  }

  // The checks use EXPECT because the helper returns the stored set.
  SetOfMonads storedSet(const std::string& name) {
    bool exists = false;
    SetOfMonads monads;
    EXPECT_TRUE(db().monadSetExists(name, exists, monads));
    EXPECT_TRUE(exists) << name.substr(0, 40);
    return monads;
  }

  EngineOnNewDatabase m_engine;
};

}  // namespace

TEST_F(HostileSetsAndEnums, LongEnumerationNamesAndLabels) {
  const std::string enum_name = "E" + std::string(99999, 'e');
  const std::string label = "L" + std::string(99999, 'l');
  // other has the same length as label and differs only in its last character, so the two names
  // are told apart by their full text.
  const std::string other = "L" + std::string(99998, 'l') + "m";
  ASSERT_TRUE(
      run("CREATE ENUMERATION " + enum_name + " = { " + label + ", " + other + " = 3 } GO"))
      << error().substr(0, 400);
  // After this update, other is the default with value 9 and label is gone, which the checks below
  // confirm.
  ASSERT_TRUE(run("UPDATE ENUMERATION " + enum_name + " = { UPDATE DEFAULT " + other +
                  " = 9, REMOVE " + label + " } GO"))
      << error().substr(0, 400);

  bool exists = false;
  id_d_t enum_id = 0;
  ASSERT_TRUE(db().enumExists(enum_name, exists, enum_id));
  ASSERT_TRUE(exists);
  std::list<EnumConstInfo> constants;
  ASSERT_TRUE(db().getEnumConstants(enum_id, constants));
  ASSERT_EQ(constants.size(), 1u);
  EXPECT_EQ(constants.front().getName(), other);
  EXPECT_EQ(constants.front().getValue(), 9);
  EXPECT_TRUE(constants.front().getIsDefault());

  EXPECT_FALSE(run("CREATE ENUM " + enum_name + " = { a } GO"));
  // The refusal message repeats the full 100 000-character name.
  EXPECT_EQ(error(), "Symbolchecking failed with compiler error\nEnumeration " + enum_name +
                         " exists already!\n");
  ASSERT_TRUE(run("DROP ENUM " + enum_name + " GO"));
  ASSERT_TRUE(db().enumExists(enum_name, exists, enum_id));
  EXPECT_FALSE(exists);
}

TEST_F(HostileSetsAndEnums, MonadsAtTheEdges) {
  const std::string name = "S" + std::string(99999, 's');
  // The open range 7- is closed at 2100000000, while 2147483647 is stored as its own range.
  ASSERT_TRUE(run("CREATE MONAD SET " + name + " WITH MONADS = { 2147483647, 1-2, 7- } GO"))
      << error();
  EXPECT_EQ(storedSet(name).toString(), " { 1-2, 7-2100000000, 2147483647 } ");
  // Taking away 8-2147483647 removes both the rest of the closed range and the single 2147483647,
  // leaving 1-2 and 7.
  ASSERT_TRUE(run("UPDATE MONAD SET " + name + " DIFFERENCE { 8-2147483647 } GO")) << error();
  EXPECT_EQ(storedSet(name).toString(), " { 1-2, 7 } ");

  /* 4294967295 is -1 in 32 bits: not a monad. */
  for (const char* literal : {"{ 4294967295 }", "{ 1-4294967295 }", "{ 0 }"}) {
    // 0, and any value that reads as -1 in 32 bits, must be refused during weeding.
    EXPECT_FALSE(run("CREATE MONAD SET other WITH MONADS = " + std::string(literal) + " GO"))
        << literal;
    // rfind with position 0 returning 0 is a prefix test on the message.
    EXPECT_EQ(error().rfind("Weeding failed with compiler error\n"
                            "All monads in a monad set must be positive",
                            0),
              0u)
        << error();
  }
  // 4294967297 is cut to 1, so the set is 1-2147483647. Taking away 2-2147483646 leaves the two
  // rows 1|1 and 2147483647|2147483647.
  ASSERT_TRUE(
      run("MONAD SET CALCULATION { 4294967297 - 2147483647 } DIFFERENCE { 2-2147483646 } "
          "GO"))
      << error();
  EXPECT_EQ(m_engine.resultRows(), (std::vector<std::string>{"1|1", "2147483647|2147483647"}));
}

TEST_F(HostileSetsAndEnums, LiteralsAndCalculationsOfManyElements) {
  // The literal holds the odd numbers 1 to 19999. No two are adjacent, so each one stays its own
  // range.
  const int count = 10000;
  std::string literal = "{ 1";
  for (int i = 1; i < count; ++i) {
    literal += ", " + std::to_string(2 * i + 1);
  }
  literal += " }";
  /* Every step of a calculation is a set operation on the whole result so
   * far: fewer steps. */
  const int steps = 5000;
  std::string calculation = "MONAD SET CALCULATION { 1 }";
  for (int i = 1; i < steps; ++i) {
    calculation += " UNION { " + std::to_string(2 * i + 1) + " }";
  }
  ASSERT_TRUE(run("CREATE MONAD SET many WITH MONADS = " + literal + " GO")) << error();
  const SetOfMonads stored = storedSet("many");
  EXPECT_EQ(stored.getCardinality(), count);
  EXPECT_EQ(stored.first(), 1);
  EXPECT_EQ(stored.last(), 2 * count - 1);

  // The 5000 unions of the singletons 1, 3, … 9999 give 5000 separate ranges, one row each,
  // reported as first|last.
  ASSERT_TRUE(run(calculation + " GO")) << error();
  const std::vector<std::string> ranges = m_engine.resultRows();
  ASSERT_EQ(ranges.size(), static_cast<size_t>(steps));
  EXPECT_EQ(ranges.front(), "1|1");
  EXPECT_EQ(ranges.back(),
            std::to_string(2 * steps - 1) + "|" + std::to_string(2 * steps - 1));
  // Intersecting with the same literal must leave the stored set unchanged.
  ASSERT_TRUE(run("UPDATE MONAD SET many INTERSECT " + literal + " GO")) << error();
  EXPECT_EQ(storedSet("many"), stored);
}
