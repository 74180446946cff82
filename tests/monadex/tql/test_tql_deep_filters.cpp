/*
 * Feature conditions of every depth and length: each answers as a short
 * one does.  The database is handed the condition as its pre-query while
 * SQLite can parse it, and nothing (the empty pre-query) once it could
 * not: then the comparisons decide in memory alone.  Each shape is grown
 * one step at a time past SQLite's limits (1000 levels of expression, a
 * parser stack of 100 entries), over each kind of comparison text: a
 * column and a value, an IN list, and the subquery of a FROM SET string
 * compared by order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <sstream>
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/omfdb/infos.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"
#include "support_temp_folder.h"

namespace {

/* Keeps the pre-query of the last fetch. */
class PrequeryKeepingDB : public SQLite3OmfDB {
public:
  using SQLite3OmfDB::SQLite3OmfDB;

  std::string lastPrequery;

  bool getInst(const std::string& name, id_d_t id, const SetOfMonads& monads,
               const SetOfMonads& all_m_1, const std::string& pre_query, OmfFFeatures* filter,
               const std::list<FeatureInfo>& features, const std::string& monad_set_name,
               int32_t operation, Inst* inst) override {
    lastPrequery = pre_query;
    return SQLite3OmfDB::getInst(name, id, monads, all_m_1, pre_query, filter, features,
                                 monad_set_name, operation, inst);
  }
  bool getObjectsHavingMonadsIn(std::string name, id_d_t id, eObjectRangeType range_type,
                                const SetOfMonads& monads, const SetOfMonads& all_m_1,
                                const std::string& pre_query, OmfFFeatures* filter,
                                const std::list<FeatureInfo>& features,
                                const std::string& monad_set_name, Inst* inst) override {
    lastPrequery = pre_query;
    return SQLite3OmfDB::getObjectsHavingMonadsIn(name, id, range_type, monads, all_m_1,
                                                  pre_query, filter, features, monad_set_name,
                                                  inst);
  }
};

/* Words 1-3 at monads 1-3: n is 1, 2, 3 and t (FROM SET) "a", "b", "c". */
class DeepFilters : public ::testing::Test {
protected:
  DeepFilters()
      : m_db("omf", ""), m_out(kCSUTF8, &m_text, kOKConsole, 3), m_env(&m_db, &m_out) {
    EXPECT_TRUE(m_db.createDatabase(m_folder.file("deep.db"), kCSUTF8, ""));
    const FEATURE_TYPE t_type = FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET;
    id_d_t word = 0;
    EXPECT_TRUE(m_db.createObjectType(
        "Word",
        {FeatureInfo("n", "", FEATURE_TYPE_INTEGER, "0"), FeatureInfo("t", "", t_type, "")},
        kORTSingleMonad, kMUTWithoutUniqueMonads, word))
        << m_db.errorMessage();
    const char* texts[] = {"a", "b", "c"};
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(
          m_db.createObject(i + 1, "Word", word, SetOfMonads(i + 1, i + 1), kORTSingleMonad,
                            {FeatureInfo("n", "", FEATURE_TYPE_INTEGER, std::to_string(i + 1)),
                             FeatureInfo("t", "", t_type, texts[i])}))
          << m_db.errorMessage();
    }
  }

  struct Run {
    bool db_success = false;
    bool compiler_success = false;
    std::string ids;       /* "1 3": the words found */
    bool filtered = false; /* the database had a pre-query */
  };

  Run select(const std::string& condition) {
    Run result;
    m_env.getError().clearError();
    m_db.lastPrequery = "(no fetch)";
    try {
      result.db_success =
          executeTQLText(&m_env, "SELECT ALL OBJECTS WHERE [Word " + condition + "] GO",
                         result.compiler_success, false, false, nullptr);
    } catch (const MonadexException& e) {
      ADD_FAILURE() << condition.substr(0, 200) << "\n" << e.text();
      return result;
    }
    result.filtered = !m_db.lastPrequery.empty();
    Statement* statement = m_env.getStatement();
    if (statement && statement->getResult() && statement->getResult()->isSheaf() &&
        !statement->getResult()->getSheaf()->isFail()) {
      SheafConstIterator straws = statement->getResult()->getSheaf()->constIterator();
      while (straws.hasNext()) {
        StrawConstIterator mos = straws.next()->constIterator();
        while (mos.hasNext()) {
          result.ids +=
              (result.ids.empty() ? "" : " ") + std::to_string(mos.next()->getID_D());
        }
      }
    }
    return result;
  }

  TempFolder m_folder;
  PrequeryKeepingDB m_db;
  std::ostringstream m_text;
  OmfOutput m_out;
  TQLExecEnv m_env;
};

std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) {
    all += text;
  }
  return all;
}

}  // namespace

TEST_F(DeepFilters, EveryDepthAnswersAndOnlyWhatSQLiteParsesIsHandedToIt) {
  /* Each comparison text finds word 2 alone. */
  const char* leaves[] = {"n = 2", "n IN (2, 9)", "t > 'a' AND t < 'c'"};
  struct Shape {
    const char* name;
    std::function<std::string(const std::string& leaf, int size)> make;
    int largest;
    int step;
  };
  const Shape shapes[] = {
      {"parentheses",
       [](const std::string& leaf, int size) {
         return repeated("(", size) + leaf + repeated(")", size);
       },
       100, 1},
      {"NOT",
       [](const std::string& leaf, int size) {
         return repeated("NOT NOT ", size) + "(" + leaf + ")";
       },
       50, 1},
      {"OR and AND around parentheses",
       [](const std::string& leaf, int size) {
         return repeated("n = 7 OR n > 0 AND (", size) + leaf + repeated(")", size);
       },
       25, 1},
      {"AND chain",
       [](const std::string& leaf, int size) {
         return "(" + leaf + ")" + repeated(" AND n > 0", size);
       },
       1050, 50},
      {"OR chain",
       [](const std::string& leaf, int size) {
         return repeated("n = 7 OR ", size) + "(" + leaf + ")";
       },
       1050, 50},
  };
  for (const Shape& shape : shapes) {
    for (const char* leaf : leaves) {
      bool was_filtered = true;
      for (int size = 0; size <= shape.largest; size += shape.step) {
        SCOPED_TRACE(std::string(shape.name) + " of " + std::to_string(size) + " over " +
                     leaf);
        const Run run = select(shape.make(leaf, size));
        EXPECT_TRUE(run.db_success);
        EXPECT_TRUE(run.compiler_success);
        EXPECT_EQ(run.ids, "2");
        if (size == 0) {
          EXPECT_TRUE(run.filtered);
        }
        /* Once too deep, deeper stays too deep. */
        EXPECT_TRUE(was_filtered || !run.filtered);
        was_filtered = run.filtered;
        if (!run.db_success || run.ids != "2") {
          break;
        }
      }
      /* Past SQLite's limits. */
      EXPECT_FALSE(was_filtered) << shape.name << " over " << leaf;
    }
  }
}
