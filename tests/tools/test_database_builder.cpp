/*
 * The database builder: the file it makes is a database scrambled under
 * the key, a failed build leaves nothing where the program looks (and an
 * older database there untouched), and the key shows in no message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "database_builder.h"
#include "database_key.h"
#include "monadex/tql/monadex_environment.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kOtherKey[] = "0x11111111 0x00222222";

/* A script the engine runs on every database. */
const char kTransactionScript[] = "BEGIN TRANSACTION GO\nCOMMIT TRANSACTION GO\n";

bool opensWith(const std::string& path, const std::string& key) {
  CapturedStandardStreams quiet;
  MonadexEnv env(kOKConsole, kCSUTF8, "", "", key, path, kSQLite3);
  return env.connectionOk();
}

class DatabaseBuilder : public ::testing::Test {
protected:
  DatabaseBuilder() {
    /* The engine's writer unties the standard streams once, when the first
     * environment is made; after that they can be captured. */
    MonadexEnv first(kOKConsole, kCSUTF8, "", "", "", "omf", kSQLite3);
  }

  /* Builds with the streams captured; the key must not show in them. */
  bool build(const std::string& script, const std::string& path, std::string& error) {
    CapturedStandardStreams streams;
    const bool built = buildLanguageDatabase(script, path, kDefaultDatabaseKey, error);
    const std::string said = streams.out() + streams.err() + error;
    EXPECT_EQ(said.find(kDefaultDatabaseKey), std::string::npos) << said;
    EXPECT_EQ(said.find("5d3c8a71"), std::string::npos) << said;
    return built;
  }

  TempFolder m_folder;
  const std::string m_path = m_folder.file("spanish");
};

TEST_F(DatabaseBuilder, MakesADatabaseScrambledUnderTheKey) {
  std::string error;
  ASSERT_TRUE(build(kTransactionScript, m_path, error)) << error;
  const std::string file = readWholeFile(m_path);
  ASSERT_GT(file.size(), 100u);
  EXPECT_EQ(file.compare(0, 16, std::string("SQLite format 3\0", 16)), 0);
  EXPECT_EQ(file[60], 1) << "the mark of a scrambled file";
  EXPECT_TRUE(opensWith(m_path, kDefaultDatabaseKey));
  EXPECT_FALSE(opensWith(m_path, kOtherKey));
  EXPECT_FALSE(opensWith(m_path, ""));
  EXPECT_FALSE(std::filesystem::exists(m_path + ".building"));
  EXPECT_FALSE(std::filesystem::exists(m_path + ".building-journal"));
}

TEST_F(DatabaseBuilder, ReplacesAnOlderDatabase) {
  writeWholeFile(m_path, "an older file");
  std::string error;
  ASSERT_TRUE(build(kTransactionScript, m_path, error)) << error;
  EXPECT_TRUE(opensWith(m_path, kDefaultDatabaseKey));
}

TEST_F(DatabaseBuilder, AFailedBuildLeavesWhatWasThere) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"NOT A STATEMENT GO\n", "the script does not compile"},
      {"BEGIN TRANSACTION GO\nNOT A STATEMENT GO\n", "the script does not compile"},
  };
  for (const bool older : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.script);
      if (older) writeWholeFile(m_path, "an older file");
      std::string error;
      EXPECT_FALSE(build(c.script, m_path, error));
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(std::filesystem::exists(m_path), older);
      if (older) {
        EXPECT_EQ(readWholeFile(m_path), "an older file");
      }
      EXPECT_FALSE(std::filesystem::exists(m_path + ".building"));
      EXPECT_FALSE(std::filesystem::exists(m_path + ".building-journal"));
    }
  }
}

TEST_F(DatabaseBuilder, AFolderThatIsNotThere) {
  std::string error;
  EXPECT_FALSE(build(kTransactionScript, m_folder.file("missing/spanish"), error));
  EXPECT_EQ(
      error.rfind("could not create the database " + m_folder.file("missing/spanish.building"),
                  0),
      0u)
      << error;
}

}  // namespace
