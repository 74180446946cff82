/*
 * The settings store on the homes a user's machine can have: a new
 * account without ~/.config, whose folder is made; a home or a folder
 * that cannot hold the file, where the program keeps its defaults and
 * says so in one line; and a file edited by hand while the program runs,
 * whose entries survive the program's writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "answer_counters.h"
#include "calendar_date.h"
#include "database_key.h"
#include "settings_store.h"
#include "support_config.h"
#include "update_settings.h"

namespace {

/* Everything under the folder, relative to it, sorted. */
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int modeOf(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

size_t lineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

/* Counters without a sound, as a run of the program reads and writes the
 * sound setting. */
std::unique_ptr<MRDAnswerCounters> newRun() {
  return std::unique_ptr<MRDAnswerCounters>(new MRDAnswerCounters(nullptr));
}

/* What a run of the program reads and stores: all defaults, the date of
 * its start, and a sound setting changed in the Options dialog. */
void runTheProgram() {
  EXPECT_EQ(GetUpdateHost(), "");
  EXPECT_EQ(GetWebSiteAddress(), kDefaultWebSite);
  EXPECT_EQ(readDatabaseKey(), kDefaultDatabaseKey);
  std::unique_ptr<MRDAnswerCounters> counters = newRun();
  EXPECT_TRUE(counters->GetPlaySounds());
  WriteDateOfLastCheck(daysSince2000(2024, 3, 5));
  counters->SetPlaySounds(false);
  counters->SavePreferences();
}

TEST(SettingsStore, AMissingFolderIsMadeWithItsParentsForTheUserAlone) {
  const struct {
    const char* configHome; /* null: unset; else under the home, "" itself */
    const char* file;       /* where the settings go, under the home */
    std::vector<std::string> made;
  } cases[] = {
      {nullptr, ".config/MorphodrillSpanishApp.conf", {".config"}},
      {"", ".config/MorphodrillSpanishApp.conf", {".config"}},
      {"new/deeper/config",
       "new/deeper/config/MorphodrillSpanishApp.conf",
       {"new", "new/deeper", "new/deeper/config"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TempConfigHome home; /* a new account: an empty home */
    if (c.configHome == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
    } else if (c.configHome[0] == '\0') {
      setenv("XDG_CONFIG_HOME", "", 1);
    } else {
      setenv("XDG_CONFIG_HOME", home.file(c.configHome).c_str(), 1);
    }
    EXPECT_EQ(GetSettingsFilePath(), home.file(c.file));

    testing::internal::CaptureStderr();
    runTheProgram();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readWholeFile(home.file(c.file)),
              "[Update]\nDateOfLastCheck=2024-3-5\n[Options]\nPlaySounds=0\n");
    std::vector<std::string> expected = c.made;
    expected.push_back(c.file);
    EXPECT_EQ(listing(home.home()), expected); /* no temporary file left */
    for (const std::string& folder : c.made)
      EXPECT_EQ(modeOf(home.file(folder)), 0700) << folder;
    EXPECT_FALSE(newRun()->GetPlaySounds());
  }
}

TEST(SettingsStore, AStoreThatCannotBeWrittenLeavesTheDefaultsAndSaysSoOnce) {
  const struct {
    const char* what;
    const char* home;       /* under the test's home; "" the home itself */
    const char* configHome; /* under the test's home; null: unset */
  } cases[] = {
      {"a home that is a file", "a-file", nullptr},
      {"a settings folder that is a file", "", "a-file"},
      {"a home under a file", "a-file/home", nullptr},
      {"a settings file that is a folder", "", "config"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    writeWholeFile(home.file("a-file"), "not a folder");
    std::filesystem::create_directories(home.file("config/MorphodrillSpanishApp.conf"));
    setenv("HOME", home.file(c.home).c_str(), 1);
    if (c.configHome == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", home.file(c.configHome).c_str(), 1);
    }
    const std::vector<std::string> before = listing(home.home());

    testing::internal::CaptureStderr();
    runTheProgram();
    runTheProgram();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(said), 1u) << said;
    EXPECT_NE(said.find(GetSettingsFilePath()), std::string::npos) << said;
    EXPECT_EQ(listing(home.home()), before); /* nothing made, nothing left */
    EXPECT_EQ(readWholeFile(home.file("a-file")), "not a folder");
  }
}

/* Only without the power to write anywhere: root writes into a read-only
 * folder all the same. */
TEST(SettingsStore, AReadOnlySettingsFolderLeavesTheDefaults) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  const TempConfigHome home;
  std::filesystem::create_directories(home.file("config"));
  ::chmod(home.file("config").c_str(), 0500);
  setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);

  testing::internal::CaptureStderr();
  runTheProgram();
  runTheProgram();
  const std::string said = testing::internal::GetCapturedStderr();
  ::chmod(home.file("config").c_str(), 0700);
  EXPECT_EQ(lineCount(said), 1u) << said;
  EXPECT_NE(said.find(GetSettingsFilePath()), std::string::npos) << said;
  EXPECT_EQ(listing(home.home()), std::vector<std::string>{"config"});
}

/* The README's way to set the update host or the key: an edit by hand
 * while the program runs, which the program reads from then on and whose
 * entries its own writes keep. */
TEST(SettingsStore, AnEditByHandWhileTheProgramRunsIsKept) {
  const TempConfigHome home;
  writeWholeFile(home.storeFile(), "[Update]\nWebSite=http://first.test/\n");
  EXPECT_EQ(GetWebSiteAddress(), "http://first.test/");
  std::unique_ptr<MRDAnswerCounters> counters = newRun();
  WriteDateOfLastCheck(daysSince2000(2024, 3, 5));

  writeWholeFile(home.storeFile(), "# my notes\n"
                                   "[Update]\n"
                                   "WebSite=http://second.test/\n"
                                   "Host=updates.example.test\n"
                                   "[Data]\n"
                                   "DatabaseKey=0x01020304 0x00050607\n");
  EXPECT_EQ(GetWebSiteAddress(), "http://second.test/");
  EXPECT_EQ(GetUpdateHost(), "updates.example.test");
  EXPECT_EQ(readDatabaseKey(), "0x01020304 0x00050607");

  WriteDateOfLastCheck(daysSince2000(2024, 3, 6));
  counters->SetPlaySounds(false);
  counters.reset();
  EXPECT_EQ(home.storeText(), "# my notes\n"
                              "[Update]\n"
                              "WebSite=http://second.test/\n"
                              "Host=updates.example.test\n"
                              "DateOfLastCheck=2024-3-6\n"
                              "[Data]\n"
                              "DatabaseKey=0x01020304 0x00050607\n"
                              "[Options]\n"
                              "PlaySounds=0\n");
}

/* A write of the value the file holds leaves the file as it is, so a
 * file the program may not replace is no failure then. */
TEST(SettingsStore, AWriteThatChangesNothingLeavesTheFileAlone) {
  const TempConfigHome home;
  WriteDateOfLastCheck(daysSince2000(2024, 3, 5));
  struct stat first;
  ASSERT_EQ(::stat(home.storeFile().c_str(), &first), 0);
  EXPECT_TRUE(WriteSetting("/Update/DateOfLastCheck", wxString("2024-3-5")));
  struct stat second;
  ASSERT_EQ(::stat(home.storeFile().c_str(), &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino);
  EXPECT_TRUE(WriteSetting("/Update/DateOfLastCheck", wxString("2024-3-6")));
  ASSERT_EQ(::stat(home.storeFile().c_str(), &second), 0);
  EXPECT_NE(second.st_ino, first.st_ino);
}

}  // namespace
