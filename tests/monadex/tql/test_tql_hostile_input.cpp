/*
 * Texts from outside in names and string literals: quotes, backslashes,
 * GO, SQL, control characters, zero bytes and 100 000 characters are
 * stored and read back as themselves, or refused with a message; none of
 * them becomes SQL.  The values of objects keep the same rules.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <list>
#include <string>
#include <vector>

#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "support_database_snapshot.h"
#include "support_tql_run.h"

namespace {

class HostileInput : public ::testing::Test {
protected:
  // Google Test builds a new fixture for each test, so every test starts with its own engine on a
  // new database.
  HostileInput() : m_engine(kOKConsole) {}

  OmfDB& db() { return m_engine.db(); }
  // This reads the message of the compiler and execution stages; the backend keeps its own text in
  // db().errorMessage(), and some checks below look at that one instead.
  std::string error() { return m_engine.env().getExecEnv()->getError().getError(); }

  // A run counts as success only when both the compiler stage and the database stage succeed. The
  // two false arguments are passed as they stand.
  bool run(const std::string& text) {
    const TQLRun result = m_engine.run(text, false, false);
    return result.db_success && result.compiler_success;
  }

  bool typeExists(const std::string& name) { return m_engine.objectType(name).exists; }

  /* The stored default of a feature. */
  std::string storedDefault(const std::string& type_name, const std::string& feature_name) {
    // The checks in this helper use EXPECT rather than ASSERT because it returns a value. The name
    // in a failure message is cut to 40 characters so that 100 000-character names stay readable.
    const ObjectTypeFound found = m_engine.objectType(type_name);
    EXPECT_TRUE(found.exists) << type_name.substr(0, 40);
    bool exists = false;
    FEATURE_TYPE type = 0;
    std::string value;
    bool is_computed = false;
    // featureExists reports through its reference arguments; value receives the stored default as
    // text.
    EXPECT_TRUE(db().featureExists(feature_name, found.id, exists, type, value, is_computed));
    EXPECT_TRUE(exists) << feature_name.substr(0, 40);
    return value;
  }

  EngineOnNewDatabase m_engine;
};

// This is true for any path that stat can reach, whether file or folder.
bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

// Each literal is written in C++ escapes of TQL escapes. For example, the C++ text
// "\"a\\\\b\\\\\"" reaches TQL as "a\\b\\", which must be stored as a\b\.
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
  // n gives each case a fresh type t0, t1 and so on, so no case collides with an earlier one.
  int n = 0;
  for (const auto& c : cases) {
    const std::string type_name = "t" + std::to_string(n++);
    // The same literal goes both to a plain STRING feature and to a FROM SET feature, because the
    // set form is kept in a separate string table and takes its own write path.
    ASSERT_TRUE(run("CREATE OBJECT TYPE [" + type_name + " plain : STRING DEFAULT " +
                    c.literal + "; in_set : ASCII FROM SET DEFAULT " + c.literal + ";] GO"))
        << c.literal.substr(0, 40) << "\n"
        << error();
    EXPECT_EQ(storedDefault(type_name, "plain"), c.stored);
    EXPECT_EQ(storedDefault(type_name, "in_set"), c.stored);
  }
  /* Nothing was dropped on the way. */
  for (int i = 0; i < n; ++i) {
    // Every type is still present after all the cases, so none of the DROP TABLE texts ran as SQL.
    EXPECT_TRUE(typeExists("t" + std::to_string(i)));
  }

  /* A zero byte could not be read back: refused. */
  EXPECT_FALSE(run("CREATE OBJECT TYPE [zero s : STRING DEFAULT \"a\\x00b\";] GO"));
  // The zero-byte refusal is reported by the backend, so the check reads db().errorMessage() and
  // not error().
  EXPECT_NE(db().errorMessage().find("holds a zero byte"), std::string::npos)
      << db().errorMessage();
  // The refused statement must leave no partly created type behind.
  EXPECT_FALSE(typeExists("zero"));
}

TEST_F(HostileInput, LongNamesAreStoredAsThemselves) {
  const std::string type_name = "W" + std::string(99999, 'w');
  const std::string feature_name = "F" + std::string(99999, 'f');
  // Both names are 100 000 characters long. The feature GOx checks that a name beginning with GO
  // does not end the batch.
  ASSERT_TRUE(run("CREATE OBJECT TYPE [" + type_name + " " + feature_name +
                  " : INTEGER WITH INDEX DEFAULT 3; GOx : STRING FROM SET;] GO"))
      << error().substr(0, 400);
  EXPECT_EQ(storedDefault(type_name, feature_name), "3");
  // The feature is found under the lower-case name gox. It has no DEFAULT, so its stored default
  // is empty.
  EXPECT_EQ(storedDefault(type_name, "gox"), "");
  ASSERT_TRUE(run("UPDATE OBJECT TYPE [" + type_name + " REMOVE " + feature_name + ";] GO"))
      << error().substr(0, 400);

  const std::string segment_name = std::string(100000, 's');
  // The segment name is also 100 000 characters. Its range reads back in the set's text form, with
  // a space before and after the braces.
  ASSERT_TRUE(run("CREATE SEGMENT " + segment_name + " RANGE = 1-5 GO"));
  bool exists = false;
  SetOfMonads monads;
  ASSERT_TRUE(db().monadSetExists(segment_name, exists, monads));
  EXPECT_TRUE(exists);
  EXPECT_EQ(monads.toString(), " { 1-5 } ");
  EXPECT_TRUE(run("DROP OBJECT TYPE [" + type_name + "] GO"));
}

// A database name holding SQL text must only name a file; here it must create a file with that
// exact name.
TEST_F(HostileInput, DatabaseNamesArePathsAndNothingElse) {
  const std::string sql_name = m_engine.folder() + "/'); DROP TABLE object_types; --";
  ASSERT_TRUE(run("CREATE DATABASE \"" + sql_name + "\" GO")) << error();
  EXPECT_TRUE(fileExists(sql_name));
  ASSERT_TRUE(run("CREATE OBJECT TYPE [word] GO"));
  // Leaving for the engine's own database and coming back by the hostile name, then finding word,
  // shows that the name opens the same file each time.
  ASSERT_TRUE(run("USE '" + m_engine.path() + "' GO"));
  ASSERT_TRUE(run("USE DATABASE \"" + sql_name + "\" GO"));
  EXPECT_TRUE(typeExists("word"));

  /* A zero byte would end the path early and name another file. */
  EXPECT_FALSE(run("CREATE DATABASE \"" + m_engine.folder() + "/x\\x00y\" GO"));
  EXPECT_EQ(error(), "Symbolchecking failed with compiler error\n"
                     "The database name is not a valid database name.\n");
  // Had the zero byte cut the path, a file named x would exist.
  EXPECT_FALSE(fileExists(m_engine.folder() + "/x"));
  // keep is what "keep\000.db" would name if the path were cut at the zero byte, so it must
  // survive the refused DROP.
  writeWholeFile(m_engine.folder() + "/keep", "");
  EXPECT_FALSE(run("DROP DATABASE \"" + m_engine.folder() + "/keep\\000.db\" GO"));
  EXPECT_TRUE(fileExists(m_engine.folder() + "/keep"));

  /* A name too long for the file system is the backend's failure. */
  EXPECT_FALSE(run("CREATE DATABASE \"" + m_engine.folder() + "/" + std::string(100000, 'd') +
                   "\" GO"));

  // The encoding name is refused as unknown and quoted verbatim in the message, and the refusal
  // leaves no e.db file.
  EXPECT_FALSE(run("CREATE DATABASE '" + m_engine.folder() +
                   "/e.db' USING ENCODING \"'); DROP TABLE x; --\" GO"));
  EXPECT_EQ(error(), "Executing failed with database error\n"
                     "The encoding name ''); DROP TABLE x; --' is unknown.\n");
  EXPECT_FALSE(fileExists(m_engine.folder() + "/e.db"));
}

/* Values of objects: texts as themselves in plain columns and in string
 * sets, through every statement that writes them; numbers cut to 32 bits
 * as the grammar reads them; a zero byte, monads out of range and negative
 * id_ds refused, leaving no object and no string behind. */
TEST_F(HostileInput, ObjectValuesAreStoredAsThemselvesOrRefused) {
  ASSERT_TRUE(run("CREATE OBJECT TYPE [t plain : STRING; in_set : ASCII FROM SET; n : INTEGER;"
                  " who : ID_D; parts : LIST OF INTEGER; place : SET OF MONADS;] GO"))
      << error();
  const std::string long_text(100000, 'x');
  const struct {
    std::string literal;
    std::string stored;
  } texts[] = {
      {"\"it's \\\"quoted\\\"\"", "it's \"quoted\""},
      {"'x GO y'", "x GO y"},
      {"\"'); DROP TABLE object_types; --\"", "'); DROP TABLE object_types; --"},
      {"\"tab\\tnew\\nline\\x01\\377\"", "tab\tnew\nline\x01\xff"},
      {"\"" + long_text + "\"", long_text},
  };
  // This opens the database file directly, so the stored columns are read as SQLite holds them and
  // not through the engine.
  SQLite3OmfConnection file(m_engine.path(), "");
  // The lambda returns the plain column and the set string that in_set refers to only when each
  // gives exactly one row and the two agree. Otherwise it returns a marker that matches no
  // expected text.
  auto storedTexts = [&](int id_d) {
    const std::string object = " FROM t_objects WHERE object_id_d = " + std::to_string(id_d);
    const std::vector<std::string> plain = firstColumn(file, "SELECT ftr_plain" + object);
    const std::vector<std::string> in_set = firstColumn(
        file, "SELECT string_value FROM t_ftr_in_set_set WHERE id_d = (SELECT ftr_in_set" +
                  object + ")");
    return plain.size() == 1 && in_set.size() == 1 && plain[0] == in_set[0]
               ? plain[0]
               : std::string("not stored alike");
  };
  // Each text uses three id_ds, one for each write path. The first text uses 1 for CREATE OBJECT,
  // 2 for CREATE OBJECTS and 3 for UPDATE OBJECTS.
  int id_d = 0;
  for (const auto& t : texts) {
    const std::string values = "plain := " + t.literal + "; in_set := " + t.literal + ";";
    ASSERT_TRUE(run("CREATE OBJECT FROM MONADS = {1} WITH ID_D = " + std::to_string(++id_d) +
                    " [t " + values + "] GO"))
        << error().substr(0, 400);
    EXPECT_EQ(storedTexts(id_d), t.stored);
    ASSERT_TRUE(run("CREATE OBJECTS WITH OBJECT TYPE [t] CREATE OBJECT FROM MONADS = {2}"
                    " WITH ID_D = " +
                    std::to_string(++id_d) + " [" + values + "] GO"))
        << error().substr(0, 400);
    EXPECT_EQ(storedTexts(id_d), t.stored);
    const std::string updated = std::to_string(++id_d);
    // The object is created without values, so the stored texts can only come from the UPDATE.
    ASSERT_TRUE(run("CREATE OBJECT FROM MONADS = {3} WITH ID_D = " + updated +
                    " [t] GO UPDATE OBJECTS BY ID_DS = " + updated + " [t " + values + "] GO"))
        << error().substr(0, 400);
    EXPECT_EQ(storedTexts(id_d), t.stored);
  }

  ASSERT_TRUE(run("CREATE OBJECT FROM MONADS = {9} WITH ID_D = 100 [t n := 4294967297;"
                  " who := 2147483647; parts := (2147483647, -2147483648, 4294967296);] GO"))
      << error();
  // The values are cut to 32 bits: 4294967297 is stored as 1 and 4294967296 as 0. The list is
  // stored space-separated, with a space at each end.
  EXPECT_EQ(firstColumn(file, "SELECT ftr_n || '|' || ftr_who || '|' || ftr_parts "
                              "FROM t_objects WHERE object_id_d = 100"),
            std::vector<std::string>{"1|2147483647| 2147483647 -2147483648 0 "});

  // Every statement below must fail. Comparing the whole database afterwards shows that none of
  // them left an object or a set string behind, even when an earlier object in a batch, or an
  // earlier value in an update, was valid.
  const std::string before = databaseSnapshot(m_engine.path());
  const struct {
    std::string statement;
    std::string why;
  } refused[] = {
      {"CREATE OBJECT FROM MONADS = {1} [t plain := \"a\\x00b\";]", "holds a zero byte"},
      {"CREATE OBJECT FROM MONADS = {1} [t in_set := \"new\\x00\";]", "holds a zero byte"},
      {"CREATE OBJECTS WITH OBJECT TYPE [t] CREATE OBJECT FROM MONADS = {1} [in_set := \"b\";]"
       " CREATE OBJECT FROM MONADS = {2} [plain := \"\\x00\";]",
       "holds a zero byte"},
      {"UPDATE OBJECTS BY ID_DS = 1 [t in_set := \"c\"; plain := \"\\x00\";]",
       "holds a zero byte"},
      {"CREATE OBJECT FROM MONADS = {1} [t place := {2100000001};]", "are not all within"},
      {"CREATE OBJECT FROM MONADS = {2100000001} [t]", "are not all within"},
      {"CREATE OBJECTS WITH OBJECT TYPE [t] CREATE OBJECT FROM MONADS = {5-2100000001} []",
       "are not all within"},
      {"CREATE OBJECT FROM MONADS = {1} [t who := -1;]",
       "You cannot assign a number below 0 to an id_d."},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(run(r.statement + " GO")) << r.statement;
    // The reason may be reported by either stage, so the check searches both messages joined
    // together.
    EXPECT_NE((error() + db().errorMessage()).find(r.why), std::string::npos)
        << r.statement << "\n"
        << error() << db().errorMessage();
  }
  EXPECT_EQ(databaseSnapshot(m_engine.path()), before);
}
