/*
 * The database key setting: a 21-character key in the settings store is
 * used, anything else falls back to the built-in key, and reading never
 * writes the store.
 */
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/memconf.h>

#include <memory>
#include <string>

#include "database_key.h"
#include "support_temp_folder.h"

namespace {

const wxString kEntryPath = wxString(kDatabaseKeyGroup) + kDatabaseKeyEntry;

/* A store of the test's own, made current while it lives. */
class TestStore {
public:
  TestStore() : m_previous(wxConfigBase::Set(&m_store)) {}
  ~TestStore() { wxConfigBase::Set(m_previous); }
  wxConfigBase& store() { return m_store; }

private:
  wxMemoryConfig m_store;
  wxConfigBase* m_previous;
};

TEST(DatabaseKey, TheSettingIsUsedWhenItIsAKey) {
  const struct {
    const char* stored; /* null: no entry */
    std::string key;
  } cases[] = {
      {nullptr, kDefaultDatabaseKey},
      {"0x01020304 0x00050607", "0x01020304 0x00050607"},
      {"0xdeadbeef 0x00c0ffee", "0xdeadbeef 0x00c0ffee"},
      /* Not 21 characters, or not two hexadecimal numbers. */
      {"", kDefaultDatabaseKey},
      {"0x01020304 0x0005060", kDefaultDatabaseKey},
      {"0x01020304 0x000506070", kDefaultDatabaseKey},
      {"0x01020304          ", kDefaultDatabaseKey},
      {"zz01020304 0x00050607", kDefaultDatabaseKey},
      {"abcdefg", kDefaultDatabaseKey},
  };
  for (const auto& c : cases) {
    TestStore store;
    if (c.stored != nullptr) store.store().Write(kEntryPath, wxString(c.stored));
    EXPECT_EQ(readDatabaseKey(), c.key) << (c.stored == nullptr ? "(none)" : c.stored);
  }
}

/* A store in a file: after reading the key, default or not, and saving,
 * the file holds no key. */
TEST(DatabaseKey, ReadingWritesNothing) {
  const TempFolder folder;
  const wxString file = wxString::FromUTF8(folder.file("settings.ini"));
  for (const bool stored : {false, true}) {
    {
      wxFileConfig store("MorphodrillSpanishApp", "", file, "", wxCONFIG_USE_LOCAL_FILE);
      store.Write("/Options/PlaySounds", true);
      if (stored) store.Write(kEntryPath, wxString("0x01020304 0x00050607"));
      store.Flush();
    }
    const std::string before = readWholeFile(folder.file("settings.ini"));
    {
      wxFileConfig store("MorphodrillSpanishApp", "", file, "", wxCONFIG_USE_LOCAL_FILE);
      wxConfigBase* previous = wxConfigBase::Set(&store);
      EXPECT_EQ(readDatabaseKey(), stored ? "0x01020304 0x00050607" : kDefaultDatabaseKey);
      wxConfigBase::Set(previous);
      store.Flush();
    }
    const std::string after = readWholeFile(folder.file("settings.ini"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.find(kDefaultDatabaseKey), std::string::npos);
  }
}

/* The test program makes no store on demand (main.cpp). */
TEST(DatabaseKey, NoStoreMeansTheBuiltInKey) {
  wxConfigBase* previous = wxConfigBase::Set(nullptr);
  EXPECT_EQ(readDatabaseKey(), kDefaultDatabaseKey);
  wxConfigBase::Set(previous);
}

}  // namespace
