/*
 * The language environment without a working query engine behind it:
 * picture names, section lookups on a stored document, and databases that
 * cannot be opened, which leave the environment empty.
 */
#include <gtest/gtest.h>

#include <wx/filename.h>

#include <memory>
#include <string>

#include "database_key.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/monadex_exception.h"
#include "language_state.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "mrd_env.h"
#include "support_language.h"

namespace {

// The accepted names use only ASCII letters, digits, '_', '-', '.' and '@', at up to 128
// characters; empty names, 129 characters, quotes, spaces, slashes, backslashes, non-ASCII bytes,
// an embedded NUL and brackets are refused.
TEST(MRDEnv, PictureNames) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"gradient.png", true},
      {"home_banner@2x.png", true},
      {"A-Z_a-z.0-9@", true},
      {std::string(128, 'x'), true},
      {std::string(129, 'x'), false},
      {"", false},
      {"a'b.png", false},
      {"a' GO DROP DATABASE 'x' GO", false},
      {"a b.png", false},
      {"dir/file.png", false},
      {"a\\b", false},
      {"caf\xc3\xa9.png", false},
      {std::string("a\0b", 3), false},
      {"a\"b", false},
      {"[image]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidImageName(c.name), c.valid) << c.name;
}

// "greek" maps to a number, not an object, so section lookups under it answer null instead of
// throwing.
const char kDocument[] = R"({"spanish": {"strings": {"V": "Verb"}, "quizzes": {}},
                             "greek": 3})";

TEST(MRDEnv, SectionLookups) {
  LanguageFixture fixture(kDocument);
  // env refers into the fixture's state and is valid only while the fixture lives.
  const MRDEnv& env = *fixture.state().m_mrdEnv;
  ASSERT_NE(env.getStrings("spanish"), nullptr);
  EXPECT_EQ(env.getStrings("spanish")->getObjectValue("V")->getString(), "Verb");
  // getQuizzes answers the same pointer as the generic getLanguageSection with "quizzes"; sections
  // absent from the document, imagelist and tag_structure, answer null.
  EXPECT_EQ(env.getQuizzes("spanish"), env.getLanguageSection("spanish", "quizzes"));
  EXPECT_NE(env.getQuizzes("spanish"), nullptr);
  EXPECT_EQ(env.getImageList("spanish"), nullptr);
  EXPECT_EQ(env.getTagStructure("spanish"), nullptr);
  EXPECT_EQ(env.getLanguageSection("latin", "strings"), nullptr);
  EXPECT_EQ(env.getLanguageSection("greek", "strings"), nullptr);
}

// Lookups consult only a document stored under kEditionDatabase; one stored under "other" is
// ignored. The database handle is null throughout, so getImageData answers "" in every case.
TEST(MRDEnv, OnlyTheEditionDatabaseAnswers) {
  LanguageFixture fixture;
  MRDEnv& env = *fixture.state().m_mrdEnv;
  JSONReader reader;
  bool parsed = false;
  // storeDatabase takes ownership of the parsed document through the unique_ptr; parse reports
  // success through parsed.
  env.storeDatabase("other", nullptr,
                    std::unique_ptr<JSONValue>(reader.parse(kDocument, parsed)));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(env.getStrings("spanish"), nullptr);
  EXPECT_EQ(env.getImageData("gradient.png"), "");

  env.storeDatabase(kEditionDatabase, nullptr,
                    std::unique_ptr<JSONValue>(reader.parse(kDocument, parsed)));
  EXPECT_NE(env.getStrings("spanish"), nullptr);
  /* A second database of the same name replaces the first. */
  env.storeDatabase(kEditionDatabase, nullptr,
                    std::unique_ptr<JSONValue>(reader.parse(R"({"spanish": {}})", parsed)));
  // The replacement's spanish object has no strings, so the earlier document's strings are no
  // longer reachable.
  EXPECT_EQ(env.getStrings("spanish"), nullptr);
  EXPECT_EQ(env.getImageData("gradient.png"), "");
}

TEST(MRDEnv, PicturesNeedTheApplicationsEnvironment) {
  // Without a current LanguageState, loadImageData throws a MonadexException naming the file; once
  // a fixture exists without a picture database, it answers "" instead.
  ASSERT_EQ(LanguageState::GetCurrent(), nullptr);
  try {
    loadImageData("home@2x.png");
    ADD_FAILURE() << "no exception";
  } catch (const MonadexException& e) {
    EXPECT_EQ(e.text(),
              "MonadexException:mrdenv:379:MRDEnv not found for filename: home@2x.png");
  }
  const LanguageFixture fixture;
  EXPECT_EQ(loadImageData("home@2x.png"), "");
}

// Each test gets a fresh TestDataRoot. opens() reports whether the opened environment kept any
// spanish section, so a false result covers every way the open can fail.
class DataRoot : public ::testing::Test {
protected:
  /* A new, empty database at the edition database's path. */
  void createDatabase(const std::string& key) {
    SQLite3OmfDB db("omf", "");
    ASSERT_TRUE(db.createDatabase(databasePath(), kCSUTF8, key)) << db.errorMessage();
  }

  std::string databasePath() const { return m_root.databasePath(); }

  /* Opens the edition database; true when anything was kept. */
  bool opens() {
    const MRDEnv& env = m_root.open();
    return env.getStrings("spanish") != nullptr ||
           env.getLanguageSection("spanish", "imagelist") != nullptr;
  }

  TestDataRoot m_root;
};

TEST_F(DataRoot, AMissingDatabaseIsNotCreated) {
  // A failed open must not create the file: the path still does not exist afterwards.
  EXPECT_FALSE(opens());
  EXPECT_EQ(m_root.open().getImageData("gradient.png"), "");
  EXPECT_FALSE(wxFileName::Exists(wxString::FromUTF8(databasePath())));
}

TEST_F(DataRoot, AFileThatIsNoDatabase) {
  writeWholeFile(databasePath(), std::string(4096, 'x'));
  EXPECT_FALSE(opens());
  // The failed open leaves the file's bytes unchanged.
  EXPECT_EQ(readWholeFile(databasePath()), std::string(4096, 'x'));
}

TEST_F(DataRoot, ADatabaseUnderAnotherKey) {
  // The database is created under a key other than kDefaultDatabaseKey; opening must fail and
  // leave the file byte for byte as before.
  createDatabase("0x11111111 0x00222222");
  const std::string before = readWholeFile(databasePath());
  EXPECT_FALSE(opens());
  EXPECT_EQ(readWholeFile(databasePath()), before);
}

TEST_F(DataRoot, ADatabaseWithoutItsDbObject) {
  // The key matches, but the new database holds no stored document, so nothing is kept.
  createDatabase(kDefaultDatabaseKey);
  EXPECT_FALSE(opens());
}

}  // namespace
