/*
 * The database key setting: a 21-character key in the settings store is
 * used, anything else falls back to the built-in key, and reading never
 * writes the store.
 */
#include <gtest/gtest.h>

#include <string>

#include "database_key.h"
#include "settings_store.h"
#include "support_config.h"

namespace {

const wxString kEntryPath = wxString(kDatabaseKeyGroup) + kDatabaseKeyEntry;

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
    const TempConfigHome home;
    if (c.stored != nullptr) WriteSetting(kEntryPath, wxString(c.stored));
    EXPECT_EQ(readDatabaseKey(), c.key) << (c.stored == nullptr ? "(none)" : c.stored);
  }
}

/* After reading the key, default or not, the file is as it was and holds
 * no key the program chose. */
TEST(DatabaseKey, ReadingWritesNothing) {
  for (const bool stored : {false, true}) {
    const TempConfigHome home;
    WriteSetting("/Options/PlaySounds", true);
    if (stored) WriteSetting(kEntryPath, wxString("0x01020304 0x00050607"));
    const std::string before = home.storeText();
    EXPECT_EQ(readDatabaseKey(), stored ? "0x01020304 0x00050607" : kDefaultDatabaseKey);
    const std::string after = home.storeText();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.find(kDefaultDatabaseKey), std::string::npos);
  }
}

TEST(DatabaseKey, NoSettingsFileMeansTheBuiltInKey) {
  const TempConfigHome home;
  EXPECT_EQ(readDatabaseKey(), kDefaultDatabaseKey);
  EXPECT_EQ(home.storeText(), "");
}

}  // namespace
