/*
 * For checking the pieces of the syntax tree without the driver: an
 * execution environment over a new database file of its own, with object
 * types and objects made through the database layer, and monad-set
 * literals built as the parser builds them.
 */
#ifndef SUPPORT_EXEC_ENV_H
#define SUPPORT_EXEC_ENV_H

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_temp_folder.h"

typedef std::pair<monad_m, monad_m> MonadRange;

/* A literal as the parser builds it: prepended, its last-written element
 * the marked head. */
inline TQLMonadSetElement* monadSetLiteral(const std::vector<MonadRange>& written) {
  TQLMonadSetElement* head = nullptr;
  for (const MonadRange& range : written) {
    head = new TQLMonadSetElement(range.first, range.second, head, false);
  }
  head->setIsHead(true);
  return head;
}

class ExecEnvOnNewDatabase : public ::testing::Test {
protected:
  ExecEnvOnNewDatabase() : m_db("omf", ""), m_env(&m_db, nullptr) {
    EXPECT_TRUE(m_db.createDatabase(m_folder.file("t.db"), kCSUTF8, ""))
        << m_db.errorMessage();
  }

  id_d_t createType(const std::string& name, eObjectRangeType range_type,
                    const std::list<FeatureInfo>& features = {}) {
    id_d_t id = NIL;
    EXPECT_TRUE(m_db.createObjectType(name, features, range_type, kMUTWithoutUniqueMonads, id))
        << m_db.errorMessage();
    return id;
  }
  void createObject(const std::string& type_name, id_d_t type_id, id_d_t id_d,
                    const SetOfMonads& monads, eObjectRangeType range_type) {
    EXPECT_TRUE(m_db.createObject(id_d, type_name, type_id, monads, range_type, {}))
        << m_db.errorMessage();
  }
  std::string error() { return m_env.getError().getError(); }

  TempFolder m_folder;
  SQLite3OmfDB m_db;
  TQLExecEnv m_env;
};

#endif
