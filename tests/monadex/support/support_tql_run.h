/*
 * Running TQL text the way the application does, through MonadexEnv on a
 * new database, with the standard output and error streams captured: the
 * engine writes its result documents to the one and its error banners to
 * the other.
 */
#ifndef SUPPORT_TQL_RUN_H
#define SUPPORT_TQL_RUN_H

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/monadex_environment.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_scanner.h"
#include "monadex/tql/tql_statement.h"
#include "support_temp_folder.h"

/* Points std::cout and std::cerr at strings while it lives. */
class CapturedStandardStreams {
public:
  CapturedStandardStreams()
      : m_out(std::cout.rdbuf(m_outText.rdbuf())), m_err(std::cerr.rdbuf(m_errText.rdbuf())) {}
  ~CapturedStandardStreams() {
    std::cout.flush();
    std::cout.rdbuf(m_out);
    std::cerr.rdbuf(m_err);
  }
  CapturedStandardStreams(const CapturedStandardStreams&) = delete;
  CapturedStandardStreams& operator=(const CapturedStandardStreams&) = delete;

  std::string out() {
    std::cout.flush();
    return m_outText.str();
  }
  std::string err() { return m_errText.str(); }

private:
  std::ostringstream m_outText;
  std::ostringstream m_errText;
  std::streambuf* m_out;
  std::streambuf* m_err;
};

struct TQLRun {
  std::string out;
  std::string err;
  bool db_success;
  bool compiler_success;
};

/* " WITH KEY '...'" for a key, else "". */
inline std::string withKey(const std::string& key) {
  return key.empty() ? "" : " WITH KEY '" + key + "'";
}

/* What the database layer knows of an object type. */
struct ObjectTypeFound {
  bool exists = false;
  id_d_t id = NIL;
  eObjectRangeType range_type = kORTMultipleRange;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
};

/* A backend that does not wait for a lock another connection holds: it
 * tries every lock once. */
class ImpatientDB : public SQLite3OmfDB {
public:
  explicit ImpatientDB(const std::string& path, const std::string& key = "")
      : SQLite3OmfDB(path, key) {
    connection().setBusyTimeout(0);
  }
};

/* An engine environment on the database file at path, opened under key
 * when one is given. */
class EngineOnDatabase {
public:
  EngineOnDatabase(eOutputKind kind, const std::string& path, const std::string& key = "")
      : m_path(path) {
    CapturedStandardStreams quiet;
    m_env.reset(new MonadexEnv(kind, kCSUTF8, "", "", key, m_path, kSQLite3));
  }

  MonadexEnv& env() { return *m_env; }
  const std::string& path() const { return m_path; }
  /* The engine's database layer, to read back what statements stored. */
  OmfDB& db() { return *m_env->getExecEnv()->getDB(); }

  ObjectTypeFound objectType(const std::string& name) {
    ObjectTypeFound found;
    EXPECT_TRUE(db().objectTypeExists(name, found.exists, found.id, found.range_type,
                                      found.uniqueness));
    return found;
  }

  /* The rows of the last statement's result, each row's cells joined by
   * '|'; none without a result. */
  std::vector<std::string> resultRows() {
    std::vector<std::string> texts;
    Statement* statement = m_env->getExecEnv()->getStatement();
    TQLResult* result = statement ? statement->getResult() : nullptr;
    if (!result) {
      return texts;
    }
    for (TableIterator it = result->iterator(); it.hasNext();) {
      std::string text;
      bool first = true;
      for (TableRowIterator cell(&it.next()); cell.hasNext(); first = false) {
        text += (first ? "" : "|") + cell.next();
      }
      texts.push_back(text);
    }
    return texts;
  }

  TQLRun run(const std::string& text, bool print, bool report) {
    CapturedStandardStreams streams;
    TQLRun result;
    result.db_success = m_env->executeString(text, result.compiler_success, print, report);
    result.out = streams.out();
    result.err = streams.err();
    return result;
  }

private:
  std::string m_path;
  std::unique_ptr<MonadexEnv> m_env;
};

/* A new, empty database file in a folder of its own. */
class NewDatabaseFile {
public:
  explicit NewDatabaseFile(const std::string& key) : m_path(m_folder.file("tql.db")) {
    SQLite3OmfDB creator("omf", "");
    EXPECT_TRUE(creator.createDatabase(m_path, kCSUTF8, key)) << creator.errorMessage();
  }

protected:
  TempFolder m_folder;
  std::string m_path;
};

/* An engine environment on a new, empty database of its own, kept through
 * the page codec under key when one is given. */
class EngineOnNewDatabase : private NewDatabaseFile, public EngineOnDatabase {
public:
  explicit EngineOnNewDatabase(eOutputKind kind, const std::string& key = "")
      : NewDatabaseFile(key), EngineOnDatabase(kind, NewDatabaseFile::m_path, key) {}

  /* The folder of the database, where a test may make more files. */
  const std::string& folder() const { return m_folder.path(); }
  using EngineOnDatabase::path;
};

/* Parses the text alone, in an environment cleaned first; nothing runs. */
inline eParseOutcome parseOnly(TQLExecEnv& env, const std::string& text) {
  env.clean();
  env.getError().clearError();
  TQLScanner::handOver(&env, new TQLScanner(text));
  return parseTQL(&env);
}

#endif
