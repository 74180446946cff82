/*
 * The language environment over databases that the database builder
 * makes through the real engine: the document and the pictures come back
 * as they went in, databases that are not the edition's or lack what the
 * program reads are not kept, the key comes from the settings, and a
 * picture name with quotes and GO changes nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database_builder.h"
#include "database_key.h"
#include "language_config.h"
#include "mrd_env.h"
#include "settings_store.h"
#include "support_base64.h"
#include "support_language.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"
#include "tql_script.h"

namespace {

// A key other than kDefaultDatabaseKey, used to build a database that the built-in key cannot
// open.
const char kOtherKey[] = "0x11111111 0x00222222";

/* Lists are written last element first: the reader delivers them the other
 * way round.  The texts carry what a script must keep inside its strings. */
const char kDocument[] = R"({"spanish": {
  "imagelist": {
    "images": {"1": {"form": "hablo", "lemma": "10002", "tags": ":VIP1S:"}},
    "lemmas": {"10000": "?", "10002": "hablar"}
  },
  "strings": {"V": "Verb \"GO\" \\ ñ // GO", "mood-I": "indicative"},
  "tag_structure": {"tag_sequence": {"V": ["number", "person", "tense", "mood"]}}
}})";

// The first picture's bytes are built with an explicit length of 18 (8 signature bytes, 2 NUL
// bytes, then "gradient"). Built from a plain C string instead, they would stop at the first NUL.
// The other two pictures test a long run of 0xff bytes and an empty picture whose name is full of
// punctuation.
std::vector<StoredPicture> pictures() {
  return {{"gradient.png", std::string("\x89PNG\r\n\x1a\n\0\0gradient", 18)},
          {"Button-Spanish.png@2x", std::string(3000, '\xff') + "button"},
          {"a.b_c-d@e", ""}};
}

class LanguageDatabase : public ::testing::Test {
protected:
  std::string path() const { return m_root.databasePath(); }

  // Standard output is captured so a good build prints nothing. A failed build prints the
  // builder's error and what was captured. The ASSERT ends only this helper, not the calling test.
  void build(const std::string& script, const std::string& key = kDefaultDatabaseKey) {
    std::string error;
    CapturedStandardStreams quiet;
    ASSERT_TRUE(buildLanguageDatabase(script, path(), key, error)) << error << quiet.out();
  }

  void buildDocument(const std::string& dbname, const std::string& json,
                     const std::string& key = kDefaultDatabaseKey) {
    // Each document is built with the edition name "Test edition" and the same three pictures.
    build(makeDatabaseScript(dbname, "Test edition", json, pictures()), key);
  }

  /* Opens the edition database with what the engine writes captured. */
  MRDEnv& open() {
    // Whatever the engine writes while opening is kept in m_opened, so assertions can print it
    // when the database did not open.
    CapturedStandardStreams streams;
    MRDEnv& env = m_root.open();
    m_opened = streams.out();
    return env;
  }

  void storeKey(const char* key) {
    // The key setting's path is the group and the entry name joined together.
    WriteSetting(wxString(kDatabaseKeyGroup) + kDatabaseKeyEntry, wxString(key));
  }

  // Gives this test its own database path; open() opens the database found there.
  TestDataRoot m_root;
  std::string m_opened;
};

TEST_F(LanguageDatabase, TheDocumentComesBackAsWritten) {
  buildDocument("spanish", kDocument);
  MRDEnv& env = open();
  ASSERT_NE(env.getStrings("spanish"), nullptr) << m_opened;
  EXPECT_EQ(getLanguageString("spanish", "V"), "Verb \"GO\" \\ ñ // GO");
  EXPECT_EQ(getImageText("spanish", "1"), "hablo");
  // The document lists number, person, tense, mood; the reader gives them back in reverse.
  const std::vector<std::string> sequence = {"mood", "tense", "person", "number"};
  EXPECT_EQ(getTagStructureList("spanish", "tag_sequence", "V"), sequence);
  // A language that is not in the document has no section, so the result is null, not an empty
  // object.
  EXPECT_EQ(env.getLanguageSection("greek", "strings"), nullptr);
  // A key missing from tag_structure gives null.
  EXPECT_EQ(env.getTagStructure("spanish")->getObjectValue("tag_options"), nullptr);
}

TEST_F(LanguageDatabase, PicturesByName) {
  buildDocument("spanish", kDocument);
  MRDEnv& env = open();
  for (const StoredPicture& picture : pictures()) {
    EXPECT_EQ(decodedBase64(env.getImageData(picture.name)), picture.bytes) << picture.name;
    EXPECT_EQ(decodedBase64(loadImageData(picture.name)), picture.bytes) << picture.name;
  }
  // Lookups are exact: no case folding, no extension added or removed, and no "@2x" added.
  for (const char* name : {"missing.png", "gradient", "GRADIENT.PNG", "gradient.png@2x"}) {
    EXPECT_EQ(env.getImageData(name), "") << name;
  }
}

TEST_F(LanguageDatabase, HostileNamesChangeNothing) {
  buildDocument("spanish", kDocument);
  MRDEnv& env = open();
  // The database file's bytes are saved here, so the end of the test can show that no hostile name
  // wrote to it.
  const std::string before = readWholeFile(path());
  const char* names[] = {
      "gradient.png'",
      ("x' GO CREATE OBJECT FROM MONADS = { 100 } [image imagename := \"evil\"; imagedata := "
       "\"\";] GO SELECT ALL OBJECTS WHERE [image imagename='gradient.png"),
      "gradient.png' GET imagedata]GO DROP DATABASE 'spanish' GO //",
      "gradient.png\" GO",
      "gradient.png\nGO",
  };
  for (const char* name : names) {
    CapturedStandardStreams streams;
    EXPECT_EQ(env.getImageData(name), "") << name;
    // Nothing printed means the name was turned away before any query ran.
    EXPECT_EQ(streams.out(), "") << "no query ran for " << name;
  }
  // "evil" is the picture the second hostile name would create if it ran as a query.
  EXPECT_EQ(env.getImageData("evil"), "");
  EXPECT_EQ(decodedBase64(env.getImageData("gradient.png")), pictures()[0].bytes);
  // The file must be unchanged byte for byte.
  EXPECT_EQ(readWholeFile(path()), before);
}

TEST_F(LanguageDatabase, ADatabaseOfAnotherNameOpensButDoesNotAnswer) {
  // The document is stored under the database name "other". The environment opens it but answers
  // nothing for "spanish".
  buildDocument("other", kDocument);
  MRDEnv& env = open();
  EXPECT_EQ(env.getStrings("spanish"), nullptr);
  EXPECT_EQ(env.getImageData("gradient.png"), "");
}

TEST_F(LanguageDatabase, DatabasesThatAreNotKept) {
  // A script that declares the db object type but creates no db object.
  const std::string object_types =
      "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS\n[db\n  dbname : STRING;\n"
      "  editionname : STRING;\n  json : STRING;\n]\nGO\n";
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"no db object", object_types},
      {"a document that does not parse",
       makeDatabaseScript("spanish", "Test edition", R"({"spanish": {"strings": )",
                          pictures())},
      {"a document that is no JSON", makeDatabaseScript("spanish", "Test edition", "", {})},
  };
  // Each case builds the database at the same path and opens it again. The build succeeds, so only
  // the environment's check turns the database down.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.script);
    MRDEnv& env = open();
    EXPECT_EQ(env.getLanguageSection("spanish", "strings"), nullptr);
    EXPECT_EQ(env.getImageData("gradient.png"), "");
  }
}

TEST_F(LanguageDatabase, TheKeyComesFromTheSettings) {
  buildDocument("spanish", kDocument, kOtherKey);
  // The database was built under kOtherKey, so the built-in key does not open it.
  EXPECT_EQ(open().getStrings("spanish"), nullptr) << "opened under the built-in key";
  storeKey(kOtherKey);
  // After storing the other key, open() opens the database, so the key is read from the settings
  // each time the database is opened.
  EXPECT_NE(open().getStrings("spanish"), nullptr) << m_opened;
  // A setting of only one part is treated as broken, and the built-in key is used again.
  storeKey("0x11111111");
  EXPECT_EQ(open().getStrings("spanish"), nullptr)
      << "a broken setting means the built-in key";
}

}  // namespace
