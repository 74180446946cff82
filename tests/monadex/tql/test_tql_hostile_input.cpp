/*
 * Texts from outside in names and string literals: quotes, backslashes,
 * GO, SQL, control characters, zero bytes and 100 000 characters are
 * stored and read back as themselves, or refused with a message; none of
 * them becomes SQL.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <list>
#include <string>

#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "support_tql_run.h"

namespace {

class HostileInput : public ::testing::Test {
protected:
  HostileInput() : m_engine(kOKConsole) {}

  OmfDB& db() { return m_engine.db(); }
  std::string error() { return m_engine.env().getExecEnv()->getError().getError(); }

  bool run(const std::string& text) {
    const TQLRun result = m_engine.run(text, false, false);
    return result.db_success && result.compiler_success;
  }

  bool typeExists(const std::string& name) { return m_engine.objectType(name).exists; }

  /* The stored default of a feature. */
  std::string storedDefault(const std::string& type_name, const std::string& feature_name) {
    const ObjectTypeFound found = m_engine.objectType(type_name);
    EXPECT_TRUE(found.exists) << type_name.substr(0, 40);
    bool exists = false;
    FEATURE_TYPE type = 0;
    std::string value;
    bool is_computed = false;
    EXPECT_TRUE(db().featureExists(feature_name, found.id, exists, type, value, is_computed));
    EXPECT_TRUE(exists) << feature_name.substr(0, 40);
    return value;
  }

  EngineOnNewDatabase m_engine;
};

bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

TEST_F(HostileInput, StringLiteralsAreStoredAsThemselves) {
  const std::string long_text(100000, 'x');
  const struct {
    std::string literal;
    std::string stored;
  } cases[] = {
      {"\"it's \\\"quoted\\\"\"", "it's \"quoted\""},
      {"'say \"hi\" \\ there'", "say \"hi\" \\ there"},
      {"\"a\\\\b\\\\\"", "a\\b\\"},
      {"\"GO\"", "GO"},
      {"'x GO y'", "x GO y"},
      {"\"'); DROP TABLE object_types; --\"", "'); DROP TABLE object_types; --"},
      {"'\"); DROP TABLE features; --'", "\"); DROP TABLE features; --"},
      {"\"tab\\tnew\\nline\\x01\\377\"", "tab\tnew\nline\x01\xff"},
      {"\"" + long_text + "\"", long_text},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string type_name = "t" + std::to_string(n++);
    ASSERT_TRUE(run("CREATE OBJECT TYPE [" + type_name + " plain : STRING DEFAULT " +
                    c.literal + "; in_set : ASCII FROM SET DEFAULT " + c.literal + ";] GO"))
        << c.literal.substr(0, 40) << "\n"
        << error();
    EXPECT_EQ(storedDefault(type_name, "plain"), c.stored);
    EXPECT_EQ(storedDefault(type_name, "in_set"), c.stored);
  }
  /* Nothing was dropped on the way. */
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(typeExists("t" + std::to_string(i)));
  }

  /* A zero byte could not be read back: refused. */
  EXPECT_FALSE(run("CREATE OBJECT TYPE [zero s : STRING DEFAULT \"a\\x00b\";] GO"));
  EXPECT_NE(db().errorMessage().find("holds a zero byte"), std::string::npos)
      << db().errorMessage();
  EXPECT_FALSE(typeExists("zero"));
}

TEST_F(HostileInput, LongNamesAreStoredAsThemselves) {
  const std::string type_name = "W" + std::string(99999, 'w');
  const std::string feature_name = "F" + std::string(99999, 'f');
  ASSERT_TRUE(run("CREATE OBJECT TYPE [" + type_name + " " + feature_name +
                  " : INTEGER WITH INDEX DEFAULT 3; GOx : STRING FROM SET;] GO"))
      << error().substr(0, 400);
  EXPECT_EQ(storedDefault(type_name, feature_name), "3");
  EXPECT_EQ(storedDefault(type_name, "gox"), "");
  ASSERT_TRUE(run("UPDATE OBJECT TYPE [" + type_name + " REMOVE " + feature_name + ";] GO"))
      << error().substr(0, 400);

  const std::string segment_name = std::string(100000, 's');
  ASSERT_TRUE(run("CREATE SEGMENT " + segment_name + " RANGE = 1-5 GO"));
  bool exists = false;
  SetOfMonads monads;
  ASSERT_TRUE(db().monadSetExists(segment_name, exists, monads));
  EXPECT_TRUE(exists);
  EXPECT_EQ(monads.toString(), " { 1-5 } ");
  EXPECT_TRUE(run("DROP OBJECT TYPE [" + type_name + "] GO"));
}

TEST_F(HostileInput, DatabaseNamesArePathsAndNothingElse) {
  const std::string sql_name = m_engine.folder() + "/'); DROP TABLE object_types; --";
  ASSERT_TRUE(run("CREATE DATABASE \"" + sql_name + "\" GO")) << error();
  EXPECT_TRUE(fileExists(sql_name));
  ASSERT_TRUE(run("CREATE OBJECT TYPE [word] GO"));
  ASSERT_TRUE(run("USE '" + m_engine.path() + "' GO"));
  ASSERT_TRUE(run("USE DATABASE \"" + sql_name + "\" GO"));
  EXPECT_TRUE(typeExists("word"));

  /* A zero byte would end the path early and name another file. */
  EXPECT_FALSE(run("CREATE DATABASE \"" + m_engine.folder() + "/x\\x00y\" GO"));
  EXPECT_EQ(error(), "Symbolchecking failed with compiler error\n"
                     "The database name is not a valid database name.\n");
  EXPECT_FALSE(fileExists(m_engine.folder() + "/x"));
  writeWholeFile(m_engine.folder() + "/keep", "");
  EXPECT_FALSE(run("DROP DATABASE \"" + m_engine.folder() + "/keep\\000.db\" GO"));
  EXPECT_TRUE(fileExists(m_engine.folder() + "/keep"));

  /* A name too long for the file system is the backend's failure. */
  EXPECT_FALSE(run("CREATE DATABASE \"" + m_engine.folder() + "/" + std::string(100000, 'd') +
                   "\" GO"));

  EXPECT_FALSE(run("CREATE DATABASE '" + m_engine.folder() +
                   "/e.db' USING ENCODING \"'); DROP TABLE x; --\" GO"));
  EXPECT_EQ(error(), "Executing failed with database error\n"
                     "The encoding name ''); DROP TABLE x; --' is unknown.\n");
  EXPECT_FALSE(fileExists(m_engine.folder() + "/e.db"));
}
