/*
 * The settings store on the homes a user's machine can have: a new
 * account without ~/.config, whose folder is made; a home or a folder
 * that cannot hold the file, where the program keeps its defaults and
 * says so of each change it drops; a file edited by hand while the program runs,
 * whose entries survive the program's writes; files the toolkit's own
 * reader reads differently, odd bytes, huge files, links and read-only
 * files; two copies of the program writing at the same moment; values
 * kept while another process holds the lock; files of another user,
 * group or with a second name; root started with a user's home, its
 * links and a ~/.config not made yet; the copies writers killed while
 * writing leave, beside a user's own files; what a failed write says,
 * and leaves, and what the program goes on with after it; and a writer
 * killed over and over.
 */
#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/log.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "answer_counters.h"
#include "calendar_date.h"
#include "database_key.h"
#include "settings_file.h"
#include "settings_store.h"
#include "support_config.h"
#include "update_settings.h"

namespace {

/* Everything under the folder, relative to it, sorted. */
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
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

/* How often the text occurs in what was said. */
size_t timesSaid(const std::string& said, const std::string& text) {
  size_t times = 0;
  for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) {
    ++times;
  }
  return times;
}

/* What two runs of the program said where neither could store anything:
 * each dropped change in a line that names the file and the entry, the
 * date and the sound choice of each run, after the lines of what a read
 * found (notices). */
void expectEachDroppedChangeSaid(const std::string& said, size_t notices) {
  EXPECT_EQ(lineCount(said), 4 + notices) << said;
  EXPECT_EQ(timesSaid(said, "The settings file " + GetSettingsFilePath() + " "), 4 + notices)
      << said;
  EXPECT_EQ(timesSaid(said, "the change of /Update/DateOfLastCheck is dropped"), 2u) << said;
  EXPECT_EQ(timesSaid(said, "the change of /Options/PlaySounds is dropped"), 2u) << said;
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

TEST(SettingsStore, AStoreThatCannotBeWrittenLeavesTheDefaultsAndSaysEachDroppedChange) {
  const struct {
    const char* what;
    const char* home;       /* under the test's home; "" the home itself */
    const char* configHome; /* under the test's home; null: unset */
    size_t notices;         /* of a file that cannot be read */
  } cases[] = {
      {"a home that is a file", "a-file", nullptr, 0},
      {"a settings folder that is a file", "", "a-file", 0},
      {"a home under a file", "a-file/home", nullptr, 0},
      {"a settings file that is a folder", "", "config", 1},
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
    expectEachDroppedChangeSaid(said, c.notices);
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
  expectEachDroppedChangeSaid(said, 0);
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

namespace {

/* The two settings a run reads and what it stores: the date of its start
 * and sounds switched off. */
struct RunSaw {
  bool sounds;
  wxString webSite;
};

RunSaw runWithSoundsOff() {
  std::unique_ptr<MRDAnswerCounters> counters = newRun();
  const RunSaw saw{counters->GetPlaySounds(), GetWebSiteAddress()};
  WriteDateOfLastCheck(daysSince2000(2024, 3, 5));
  counters->SetPlaySounds(false);
  counters->SavePreferences();
  return saw;
}

/* The file's place and state, to show that it was left alone. */
struct FileState {
  ino_t inode;
  off_t size;
  int64_t mtimeNs;
  int mode;
};

FileState stateOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return FileState{0, -1, 0, -1};
  return FileState{status.st_ino, status.st_size,
                   static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                       status.st_mtim.tv_nsec,
                   static_cast<int>(status.st_mode & 07777)};
}

void expectUntouched(const FileState& before, const std::string& path) {
  const FileState after = stateOf(path);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.mtimeNs, before.mtimeNs);
  EXPECT_EQ(after.mode, before.mode);
}

/* UTF-16, little-endian with its byte-order mark, of ASCII and Latin-1
 * text given as UTF-8. */
std::string utf16(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (const wxUniChar c : wxString::FromUTF8(utf8)) {
    bytes += static_cast<char>(c.GetValue() & 0xFF);
    bytes += static_cast<char>(c.GetValue() >> 8);
  }
  return bytes;
}

TEST(SettingsStore, EntriesTheProgramDoesNotChangeComeThroughByteForByte) {
  const std::string nul(1, '\0');
  const struct {
    const char* what;
    std::string before;
    bool sounds;          /* what the run reads */
    const char* webSite;  /* "": the default */
    std::string after;    /* "": the file is left untouched, and says so */
  } cases[] = {
      {"a NUL byte at the end of a comment",
       "# my notes" + nul + "\n[Update]\nWebSite=http://año.test/\n[Options]\nPlaySounds=1\n",
       true, "http://año.test/",
       "# my notes" + nul +
           "\n[Update]\nWebSite=http://año.test/\nDateOfLastCheck=2024-3-5\n"
           "[Options]\nPlaySounds=0\n"},
      {"a Latin-1 byte in a comment", "# caf\xE9\n[Update]\nWebSite=http://año.test/\n", true,
       "http://año.test/",
       "# caf\xE9\n[Update]\nWebSite=http://año.test/\nDateOfLastCheck=2024-3-5\n"
       "[Options]\nPlaySounds=0\n"},
      {"a byte-order mark, Windows ends of line, none at the end",
       "\xEF\xBB\xBF[Options]\r\n  PlaySounds = 1\r\n[Update]\r\nWebSite=http://año.test/",
       true, "http://año.test/",
       "\xEF\xBB\xBF[Options]\r\n  PlaySounds = 0\r\n[Update]\r\nWebSite=http://año.test/\r\n"
       "DateOfLastCheck=2024-3-5\r\n"},
      {"UTF-16 with a byte-order mark",
       utf16("[Options]\r\nPlaySounds=0\r\n[Update]\r\nWebSite=http://año.test/\r\n"), false,
       "http://año.test/", ""},
      {"a Latin-1 byte in an entry",
       "[Options]\nPlaySounds=0\n[Update]\nWebSite=http://caf\xE9.test/\n", false, "", ""},
      {"a NUL byte in an entry", "[Options]\nPlaySounds=0" + nul + "\n", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    writeWholeFile(home.storeFile(), c.before);
    const FileState before = stateOf(home.storeFile());

    testing::internal::CaptureStderr();
    const RunSaw saw = runWithSoundsOff();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saw.sounds, c.sounds);
    EXPECT_EQ(saw.webSite, c.webSite[0] == '\0' ? wxString(kDefaultWebSite)
                                                 : wxString::FromUTF8(c.webSite));
    if (c.after.empty()) {
      expectUntouched(before, home.storeFile());
      EXPECT_EQ(readWholeFile(home.storeFile()), c.before);
      /* What the read found, then each change dropped: the date, and the
       * sound choice where the file does not hold it already. */
      const size_t lines = c.sounds ? 3 : 2;
      EXPECT_EQ(lineCount(said), lines) << said;
      EXPECT_EQ(timesSaid(said, home.storeFile()), lines) << said;
      EXPECT_EQ(timesSaid(said, "the change of /Options/PlaySounds is dropped"), lines - 2)
          << said;
    } else {
      EXPECT_EQ(readWholeFile(home.storeFile()), c.after);
      EXPECT_EQ(said, "");
    }
  }
}

/* Lines the toolkit's format knows, and some it passes over. */
const char* const kToolkitLines[] = {
    "[Update]", "[update]", " [Options] ; sounds", "[Data]", "[a/b]", "[Update/..]",
    "[./Update]", "[Up\\]date]", "[Update", "Host=h1", "host = h2 ", "HOST\t=\t\"q\\\"x\\ty\"  ",
    "Host=a\\", "PlaySounds=0", "PlaySounds= 1", "playsounds=2 ", "PlaySounds=0x1",
    "PlaySounds=-0", "PlaySounds=\"0\"", "WebSite=http://año.test/", "K\\=y=3",
    " Ho\\st =4", "Host", "=x", "DatabaseKey=\\ñz", "c=d", "# c", "; c", "", "  \t",
};

std::string randomSettingsFile(std::mt19937& random) {
  const char* const ends[] = {"\n", "\r\n", "\r"};
  const char* const end = ends[random() % 3];
  std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
  const size_t count = random() % 10;
  for (size_t i = 0; i < count; ++i) {
    text += kToolkitLines[random() % (sizeof(kToolkitLines) / sizeof(kToolkitLines[0]))];
    if (i + 1 < count || random() % 2 == 0) text += end;
  }
  return text;
}

/* Paths no two of which name the same entry. */
const char* const kProbedPaths[] = {"/Update/Host", "/Options/PlaySounds", "/Data/DatabaseKey",
                                    "/a/b/c",       "/Update/WebSite",     "/Host",
                                    "/Update/K=y",  "/.Update/Host"};
const size_t kWritablePaths = 4; /* the first ones: plain names */

struct Readings {
  std::vector<std::string> texts; /* "-" for none */
  std::vector<int> flags;         /* -1 for none */
};

/* What the store reads at each path. */
Readings storeReadings() {
  Readings readings;
  for (const char* path : kProbedPaths) {
    wxString text;
    bool flag = false;
    readings.texts.push_back(ReadSetting(path, text) ? std::string(text.utf8_str()) : "-");
    readings.flags.push_back(ReadSetting(path, flag) ? flag : -1);
  }
  return readings;
}

/* What the toolkit's own file reader reads there. */
Readings toolkitReadings(const std::string& file) {
  const wxLogNull quiet;
  /* The toolkit asserts on a group that has two headers. */
  const wxAssertHandler_t handler = wxSetAssertHandler(nullptr);
  Readings readings;
  {
    wxFileConfig config(wxEmptyString, wxEmptyString, wxString::FromUTF8(file), wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    for (const char* path : kProbedPaths) {
      wxString text;
      bool flag = false;
      readings.texts.push_back(config.Read(path, &text) ? std::string(text.utf8_str()) : "-");
      readings.flags.push_back(config.Read(path, &flag) ? flag : -1);
    }
  }
  wxSetAssertHandler(handler);
  return readings;
}

/* The bytes an edit took away: those between the parts both texts share
 * at their start and at their end. */
std::string removedBytes(const std::string& before, const std::string& after) {
  size_t start = 0;
  while (start < before.size() && start < after.size() && before[start] == after[start]) ++start;
  size_t tail = 0;
  while (tail < before.size() - start && tail < after.size() - start &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  return before.substr(start, before.size() - start - tail);
}

/* Random files of the toolkit's format: the store reads every entry as
 * the toolkit's file reader does, and a write changes the bytes of at
 * most one line, after which the toolkit reads the new value and all
 * else as before. */
TEST(SettingsStore, ReadsAsTheToolkitReadsAndWritesOneLine) {
  const char* const values[] = {"0", "1", "2024-3-5", " lead", "\"quoted\"", "back\\slash",
                                "tab\there", "año", "", "trail "};
  std::mt19937 random(38);
  const TempConfigHome home;
  for (int round = 0; round < 300; ++round) {
    const std::string before = randomSettingsFile(random);
    SCOPED_TRACE(before);
    writeWholeFile(home.storeFile(), before);
    const Readings toolkit = toolkitReadings(home.storeFile());
    const Readings store = storeReadings();
    EXPECT_EQ(store.texts, toolkit.texts);
    EXPECT_EQ(store.flags, toolkit.flags);

    const size_t written = random() % kWritablePaths;
    const char* const value = values[random() % (sizeof(values) / sizeof(values[0]))];
    ASSERT_TRUE(WriteSetting(kProbedPaths[written], wxString::FromUTF8(value)));
    const std::string after = home.storeText();
    EXPECT_EQ(removedBytes(before, after).find_first_of("\r\n"), std::string::npos) << after;
    Readings expected = toolkit;
    expected.texts[written] = value;
    const Readings now = toolkitReadings(home.storeFile());
    expected.flags[written] = now.flags[written];
    EXPECT_EQ(now.texts, expected.texts) << after;
    EXPECT_EQ(now.flags, expected.flags) << after;
  }
}

/* A start reads four settings and stores one; it parses the file once.
 * An edit by hand is read all the same, even one of the same length
 * within the same tick of the clock. */
TEST(SettingsStore, AStartParsesTheFileOnceAndSeesEveryEdit) {
  const TempConfigHome home;
  const std::string sounds_off = "[Update]\nWebSite=http://a.test/\n[Options]\nPlaySounds=0\n";
  writeWholeFile(home.storeFile(), sounds_off);
  const size_t parses = SettingsParseCount();
  readDatabaseKey();
  std::unique_ptr<MRDAnswerCounters> counters = newRun();
  EXPECT_EQ(GetUpdateHost(), "");
  EXPECT_EQ(GetWebSiteAddress(), "http://a.test/");
  WriteDateOfLastCheck(daysSince2000(2024, 3, 5));
  EXPECT_EQ(SettingsParseCount() - parses, 1u);
  EXPECT_FALSE(counters->GetPlaySounds());

  writeWholeFile(home.storeFile(), sounds_off);
  EXPECT_FALSE(newRun()->GetPlaySounds());
  const FileState read = stateOf(home.storeFile());
  std::string sounds_on = sounds_off;
  sounds_on[sounds_on.size() - 2] = '1';
  writeWholeFile(home.storeFile(), sounds_on);
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(read.mtimeNs / 1000000000),
                                     static_cast<long>(read.mtimeNs % 1000000000)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, home.storeFile().c_str(), times, 0), 0);
  EXPECT_TRUE(newRun()->GetPlaySounds());
}

/* Over 1 MiB the file is no settings file: the program runs on its
 * defaults, parses nothing and leaves the file alone, which it says in
 * one line, and each change it drops in one more.  A file of 1 MiB is
 * read, and not written, for that would take it over, which the date's
 * change says; the sound choice is what the file holds already. */
TEST(SettingsStore, AFileOverOneMebibyteIsSetAside) {
  const std::string sounds_off = "[Options]\nPlaySounds=0\n";
  const struct {
    const char* what;
    off_t size;
    bool sparse;
    bool read;
  } cases[] = {
      {"1 MiB", 1 << 20, false, true},
      {"a byte more", (1 << 20) + 1, false, false},
      {"a sparse file of 1 GiB", off_t{1} << 30, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    std::string text = sounds_off;
    if (!c.sparse) {
      const size_t padding = static_cast<size_t>(c.size) - text.size() - 2;
      text += "#" + std::string(padding, 'x') + "\n";
    }
    writeWholeFile(home.storeFile(), text);
    ASSERT_EQ(::truncate(home.storeFile().c_str(), c.size), 0);
    const FileState before = stateOf(home.storeFile());
    const size_t parses = SettingsParseCount();

    testing::internal::CaptureStderr();
    const RunSaw saw = runWithSoundsOff();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saw.sounds, !c.read);
    EXPECT_EQ(SettingsParseCount() - parses, c.read ? 1u : 0u);
    const size_t lines = c.read ? 1 : 3;
    EXPECT_EQ(lineCount(said), lines) << said;
    EXPECT_EQ(timesSaid(said, home.storeFile()), lines) << said;
    expectUntouched(before, home.storeFile());
  }
}

/* The other copy of the program in the two-writer test. */
pid_t g_otherCopy = -1;
int g_otherCopyGo = -1;
std::string g_settingsFile;

/* Whether the process has the file open. */
bool hasOpen(pid_t pid, const std::string& file) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
  DIR* fds = ::opendir(folder.c_str());
  if (fds == nullptr) return false;
  bool open = false;
  while (const struct dirent* fd = ::readdir(fds)) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink((folder + fd->d_name).c_str(), target, sizeof(target));
    open = open || (length > 0 && std::string(target, static_cast<size_t>(length)) == file);
  }
  ::closedir(fds);
  return open;
}

/* Called by this copy's write between its reading and its renaming: the
 * other copy writes now, and this one goes on once the other has stored
 * its entry or waits for the lock, the file open. */
void letTheOtherCopyWrite() {
  ASSERT_EQ(::write(g_otherCopyGo, "w", 1), 1);
  for (int tries = 0; tries < 30000; ++tries) {
    if (hasOpen(g_otherCopy, g_settingsFile)) return;
    int status;
    if (::waitpid(g_otherCopy, &status, WNOHANG) == g_otherCopy) {
      g_otherCopy = -1;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      return;
    }
    ::usleep(1000);
  }
  ADD_FAILURE() << "the other copy neither wrote nor waited";
}

TEST(SettingsStore, TwoWritersAtTheSameMomentKeepBothEntries) {
  const TempConfigHome home;
  writeWholeFile(home.storeFile(), "[Update]\nHost=h.test\n");
  char* real = ::realpath(home.storeFile().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  g_settingsFile = real;
  std::free(real);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  g_otherCopy = ::fork();
  ASSERT_GE(g_otherCopy, 0);
  if (g_otherCopy == 0) {
    char word;
    const bool told = ::read(go[0], &word, 1) == 1;
    ::_exit(told && WriteSetting("/Options/PlaySounds", false) ? 0 : 1);
  }
  g_otherCopyGo = go[1];
  SetSettingsWritePause(letTheOtherCopyWrite);
  EXPECT_TRUE(WriteSetting("/Update/DateOfLastCheck", wxString("2024-3-5")));
  SetSettingsWritePause(nullptr);
  if (g_otherCopy > 0) {
    int status;
    ASSERT_EQ(::waitpid(g_otherCopy, &status, 0), g_otherCopy);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::close(go[0]);
  ::close(go[1]);
  EXPECT_EQ(home.storeText(),
            "[Update]\nHost=h.test\nDateOfLastCheck=2024-3-5\n[Options]\nPlaySounds=0\n");
  EXPECT_EQ(listing(home.home()), std::vector<std::string>{"MorphodrillSpanishApp.conf"});
}

/* A lock that another process never lets go of holds a write for a while
 * only: the write is dropped and said in one line, which tells that the
 * program goes on with what the file holds. */
TEST(SettingsStore, ALockHeldForeverHoldsAWriteForAWhileOnly) {
  const TempConfigHome home;
  writeWholeFile(home.storeFile(), "[Update]\nHost=h.test\n");
  const int held = holdLock(home.storeFile());
  ASSERT_GE(held, 0);
  const size_t waits = SettingsLockWaits();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteSetting("/Options/PlaySounds", false));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_GT(SettingsLockWaits(), waits);
  EXPECT_EQ(GetUpdateHost(), "h.test");
  ::close(held);
  EXPECT_EQ(said, lockedOutLine(home.storeFile(), "/Options/PlaySounds"));
  EXPECT_EQ(home.storeText(), "[Update]\nHost=h.test\n");
}

/* A value stored while another process holds the lock (the date a start
 * stores, a setting of the Options dialog) is kept without waiting and
 * without a word, and the program goes on with it.  Only the latest value
 * of an entry is kept, and one stored once the lock is free takes it
 * away, so an earlier value never lands after a later one.  A value the
 * lock keeps out to the last try is dropped with a line naming its entry. */
TEST(SettingsStore, AValueTheLockKeepsOutIsKeptReadAndStoredInOrder) {
  const TempConfigHome home;
  writeWholeFile(home.storeFile(), "[Update]\nHost=h.test\n");
  int held = holdLock(home.storeFile());
  ASSERT_GE(held, 0);
  const size_t waits = SettingsLockWaits();
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteDateOfLastCheck(daysSince2000(2024, 3, 5)), SettingWrite::kLocked);
  EXPECT_EQ(StoreSettingSoon("/Options/PlaySounds", "0"), SettingWrite::kLocked);
  EXPECT_EQ(StoreSettingSoon("/Update/Host", "first.test"), SettingWrite::kLocked);
  EXPECT_EQ(StoreSettingSoon("/Update/Host", "second.test"), SettingWrite::kLocked);
  EXPECT_EQ(SettingsLockWaits(), waits);
  EXPECT_EQ(home.storeText(), "[Update]\nHost=h.test\n");
  EXPECT_FALSE(newRun()->GetPlaySounds());
  EXPECT_EQ(GetUpdateHost(), "second.test");
  EXPECT_EQ(PendingSettingsCount(), 3u);

  ::close(held);
  EXPECT_EQ(StoreSettingSoon("/Options/PlaySounds", "1"), SettingWrite::kStored);
  FinishPendingSettings();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(PendingSettingsCount(), 0u);
  EXPECT_EQ(home.storeText(), "[Update]\nHost=second.test\nDateOfLastCheck=2024-3-5\n"
                              "[Options]\nPlaySounds=1\n");

  held = holdLock(home.storeFile());
  ASSERT_GE(held, 0);
  const std::string stored = home.storeText();
  EXPECT_EQ(StoreSettingSoon("/Options/PlaySounds", "0"), SettingWrite::kLocked);
  EXPECT_EQ(StoreSettingSoon("/Update/Host", "third.test"), SettingWrite::kLocked);
  testing::internal::CaptureStderr();
  FinishPendingSettings();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            lockedOutLine(home.storeFile(), "/Options/PlaySounds") +
                lockedOutLine(home.storeFile(), "/Update/Host"));
  ::close(held);
  EXPECT_EQ(home.storeText(), stored);
  EXPECT_EQ(GetUpdateHost(), "second.test"); /* the file's value again */
  EXPECT_TRUE(newRun()->GetPlaySounds());
}

/* A settings file that is a link (a dotfiles folder) stays a link, and
 * the file it leads to is written with its own mode; so is a plain file
 * that is not the user's alone. */
TEST(SettingsStore, ALinkStaysALinkAndTheFileKeepsItsMode) {
  const struct {
    const char* what;
    const char* link;   /* what the settings path links to; null: no link */
    const char* second; /* a second link on the way there; null: none */
    int mode;           /* of the file, made before the run; 0: none made */
    int modeAfter;
  } cases[] = {
      {"a plain file", nullptr, nullptr, 0640, 0640},
      {"a relative link", "dotfiles/morphodrill.conf", nullptr, 0644, 0644},
      {"two links", "dotfiles/link.conf", "morphodrill.conf", 0600, 0600},
      {"a link to a file not yet made", "dotfiles/morphodrill.conf", nullptr, 0, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    std::filesystem::create_directory(home.file("dotfiles"));
    const std::string target = home.file(c.link == nullptr ? "MorphodrillSpanishApp.conf"
                                                           : "dotfiles/morphodrill.conf");
    if (c.link != nullptr) {
      ASSERT_EQ(::symlink(c.link, home.storeFile().c_str()), 0);
    }
    if (c.second != nullptr) {
      ASSERT_EQ(::symlink(c.second, home.file("dotfiles/link.conf").c_str()), 0);
    }
    if (c.mode != 0) {
      writeWholeFile(target, "[Options]\nPlaySounds=1\n");
      ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.mode)), 0);
    }
    const std::vector<std::string> before = listing(home.home());

    testing::internal::CaptureStderr();
    runWithSoundsOff();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<std::string> after = before;
    if (c.mode == 0) after.push_back("dotfiles/morphodrill.conf");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(listing(home.home()), after); /* nothing new beside the file */
    if (c.link != nullptr) {
      EXPECT_EQ(std::filesystem::read_symlink(home.storeFile()).string(), c.link);
    }
    EXPECT_NE(readWholeFile(target).find("DateOfLastCheck=2024-3-5\n"), std::string::npos);
    EXPECT_FALSE(newRun()->GetPlaySounds());
    EXPECT_EQ(modeOf(target), c.modeAfter);

    writeWholeFile(target, "[Options]\nPlaySounds=1\n"); /* an edit of the target */
    EXPECT_TRUE(newRun()->GetPlaySounds());
  }
}

/* A read-only file is read and never written, also by root; the program
 * says so of each change it drops. */
TEST(SettingsStore, AReadOnlyFileIsLeftAlone) {
  const TempConfigHome home;
  const std::string text = "[Options]\nPlaySounds=0\n[Update]\nWebSite=http://a.test/\n";
  writeWholeFile(home.storeFile(), text);
  ASSERT_EQ(::chmod(home.storeFile().c_str(), 0444), 0);
  const FileState before = stateOf(home.storeFile());

  testing::internal::CaptureStderr();
  const RunSaw saw = runWithSoundsOff();
  newRun()->SetPlaySounds(true);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(saw.sounds);
  EXPECT_EQ(saw.webSite, "http://a.test/");
  const std::string why = "is read-only, so the program never changes it";
  EXPECT_EQ(said, droppedLine(home.storeFile(), why, "/Update/DateOfLastCheck") +
                      droppedLine(home.storeFile(), why, "/Options/PlaySounds"));
  expectUntouched(before, home.storeFile());
  EXPECT_EQ(readWholeFile(home.storeFile()), text);
  EXPECT_EQ(listing(home.home()), std::vector<std::string>{"MorphodrillSpanishApp.conf"});
}

struct Owner {
  uid_t uid;
  gid_t gid;
  int mode;
};

Owner ownerOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return Owner{0, 0, -1};
  return Owner{status.st_uid, status.st_gid, static_cast<int>(status.st_mode & 07777)};
}

void expectOwner(const Owner& expected, const std::string& path) {
  const Owner now = ownerOf(path);
  EXPECT_EQ(now.uid, expected.uid);
  EXPECT_EQ(now.gid, expected.gid);
  EXPECT_EQ(now.mode, expected.mode);
}

/* Root started with a user's home (as sudo -E starts it) stores its
 * settings in the user's file: the file stays the user's, with its group
 * and its mode, and holds the new text. */
TEST(SettingsStore, RootKeepsTheFilesOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const Owner cases[] = {{1234, 1234, 0600}, {1234, 0, 0640}, {0, 1234, 0660}};
  for (const Owner& c : cases) {
    SCOPED_TRACE(std::to_string(c.uid) + ":" + std::to_string(c.gid));
    const TempConfigHome home;
    writeWholeFile(home.storeFile(), "[Options]\nPlaySounds=1\n");
    ASSERT_EQ(::chown(home.storeFile().c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(home.storeFile().c_str(), static_cast<mode_t>(c.mode)), 0);

    testing::internal::CaptureStderr();
    runWithSoundsOff();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(home.storeText(),
              "[Options]\nPlaySounds=0\n[Update]\nDateOfLastCheck=2024-3-5\n");
    expectOwner(c, home.storeFile());
    EXPECT_EQ(listing(home.home()), std::vector<std::string>{"MorphodrillSpanishApp.conf"});
  }
}

/* Runs the write of the sound setting in a process of the user (one who
 * is not root, or the one running); its exit status: 0 stored, 1 not
 * stored, 2 the user cannot reach the folder. */
int writeAsUser(uid_t user, const std::string& folder, bool sounds = false) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (user != ::geteuid() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
      ::_exit(3);
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) ::_exit(2);
    ::_exit(WriteSetting("/Options/PlaySounds", sounds) ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

/* A user who may write another's file, in a folder it may write, but may
 * not give a file of its own that owner or group: the store leaves the
 * file as it is and says so in one line. */
TEST(SettingsStore, AFileWhoseOwnerCannotBeKeptIsLeftAndSaidInOneLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of two other users takes root";
  const uid_t writer = 1235;
  const struct {
    const char* what;
    uid_t uid;
    gid_t gid;
  } cases[] = {
      {"another user's file", 1234, 1234},
      {"the writer's file in a group not its own", writer, 1234},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    ASSERT_EQ(::chmod(home.home().c_str(), 0777), 0);
    const std::string text = "[Options]\nPlaySounds=1\n";
    writeWholeFile(home.storeFile(), text);
    ASSERT_EQ(::chown(home.storeFile().c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(home.storeFile().c_str(), 0666), 0);
    const FileState before = stateOf(home.storeFile());

    testing::internal::CaptureStderr();
    const int stored = writeAsUser(writer, home.home());
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(stored, 2) << "the test's folder is out of reach of user " << writer;
    EXPECT_EQ(stored, 1);
    expectUntouched(before, home.storeFile());
    expectOwner(Owner{c.uid, c.gid, 0666}, home.storeFile());
    EXPECT_EQ(readWholeFile(home.storeFile()), text);
    EXPECT_EQ(said, droppedLine(home.storeFile(),
                                "cannot be replaced without changing its owner or group",
                                "/Options/PlaySounds"));
    EXPECT_EQ(listing(home.home()), std::vector<std::string>{"MorphodrillSpanishApp.conf"});
  }
}

/* The user whose home root is started with in the tests below. */
const uid_t kUser = 1234;
const gid_t kUsersGroup = 4321;

/* A user's home in the test's home, "user", as root started with it
 * (sudo -E) finds it: HOME is the home and XDG_CONFIG_HOME unset. */
std::string usersHome(const TempConfigHome& home) {
  const std::string user_home = home.file("user");
  std::filesystem::create_directory(user_home);
  EXPECT_EQ(::chown(user_home.c_str(), kUser, kUsersGroup), 0);
  setenv("HOME", user_home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  return user_home;
}

/* A folder (no text) or a file of the user's, under the test's home, for
 * everyone to read or for the user alone. */
void makeUsers(const TempConfigHome& home, const std::string& name, const std::string& text) {
  if (text.empty()) {
    std::filesystem::create_directory(home.file(name));
  } else {
    writeWholeFile(home.file(name), text);
  }
  EXPECT_EQ(::chown(home.file(name).c_str(), kUser, kUsersGroup), 0);
  EXPECT_EQ(::chmod(home.file(name).c_str(), text.empty() ? 0755 : 0600), 0);
}

/* Root started with a user's home follows a link of the user's, of the
 * file or of ~/.config, to what the user owns, so the user's dotfiles
 * work as ever.  A link to root's file or folder is no way for the user to
 * have root write or make a file there: root reads the file through it,
 * changes nothing and says so of each change it drops. */
TEST(SettingsStore, RootFollowsAUsersLinkOnlyToWhatTheUserOwns) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root is led by another user's link";
  const std::string sounds_off = "[Options]\nPlaySounds=0\n";
  const struct {
    const char* what;
    const char* link;   /* under the user's home */
    const char* target; /* under the test's home: root's "root", the user's "user/dotfiles" */
    const char* file;   /* what the settings file is, under the test's home */
    bool followed;
  } cases[] = {
      {"the file, a link to root's file", ".config/MorphodrillSpanishApp.conf",
       "root/settings.conf", "root/settings.conf", false},
      {"~/.config, a link to root's folder", ".config", "root",
       "root/MorphodrillSpanishApp.conf", false},
      {"the file, a link to the user's file", ".config/MorphodrillSpanishApp.conf",
       "user/dotfiles/settings.conf", "user/dotfiles/settings.conf", true},
      {"~/.config, a link to the user's folder", ".config", "user/dotfiles",
       "user/dotfiles/MorphodrillSpanishApp.conf", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    const std::string user_home = usersHome(home);
    std::filesystem::create_directory(home.file("root"));
    writeWholeFile(home.file("root/settings.conf"), sounds_off);
    makeUsers(home, "user/dotfiles", "");
    makeUsers(home, "user/dotfiles/settings.conf", sounds_off);
    if (std::string(c.link) != ".config") makeUsers(home, "user/.config", "");
    const std::string link = user_home + "/" + c.link;
    ASSERT_EQ(::symlink(home.file(c.target).c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), kUser, kUsersGroup), 0);
    const std::vector<std::string> roots = listing(home.file("root"));
    const FileState before = stateOf(home.file(c.file));

    testing::internal::CaptureStderr();
    const RunSaw saw = runWithSoundsOff();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saw.sounds, before.size < 0); /* the file's value, where there is one */
    EXPECT_EQ(listing(home.file("root")), roots);
    if (c.followed) {
      EXPECT_EQ(said, "");
      EXPECT_NE(readWholeFile(home.file(c.file)).find("DateOfLastCheck=2024-3-5\n"),
                std::string::npos);
      expectOwner(Owner{kUser, kUsersGroup, 0600}, home.file(c.file));
      EXPECT_FALSE(newRun()->GetPlaySounds());
    } else {
      /* Each change is said, but sounds off where the file has them off. */
      const std::string line = "The settings file " + home.storeFile() +
                               " is reached through the link " + link +
                               ", whose owner does not own what it leads to, so the "
                               "program never changes it: the change of ";
      const std::string goes_on = before.size < 0 ? "its defaults.\n" : "the file's values.\n";
      std::string lines =
          line + "/Update/DateOfLastCheck is dropped and the program goes on with " + goes_on;
      if (before.size < 0) {
        lines +=
            line + "/Options/PlaySounds is dropped and the program goes on with " + goes_on;
      }
      EXPECT_EQ(said, lines);
      expectUntouched(before, home.file(c.file));
      EXPECT_EQ(readWholeFile(home.file("root/settings.conf")), sounds_off);
    }
  }
}

/* Root started with the home of a user who has no ~/.config yet makes the
 * folders and the file the user's, with the group of the home, so that
 * the user can use them as ever. */
TEST(SettingsStore, WhatRootMakesInAUsersHomeIsTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of another user";
  const struct {
    const char* configHome; /* under the user's home; null: unset */
    std::vector<std::string> made;
  } cases[] = {
      {nullptr, {".config"}},
      {"new/deeper/config", {"new", "new/deeper", "new/deeper/config"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made.back());
    const TempConfigHome home;
    const std::string user_home = usersHome(home);
    if (c.configHome != nullptr) {
      setenv("XDG_CONFIG_HOME", (user_home + "/" + c.configHome).c_str(), 1);
    }

    testing::internal::CaptureStderr();
    runWithSoundsOff();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readWholeFile(home.storeFile()),
              "[Update]\nDateOfLastCheck=2024-3-5\n[Options]\nPlaySounds=0\n");
    for (const std::string& folder : c.made) {
      SCOPED_TRACE(folder);
      expectOwner(Owner{kUser, kUsersGroup, 0700}, user_home + "/" + folder);
    }
    expectOwner(Owner{kUser, kUsersGroup, 0600}, home.storeFile());
  }
}

/* A user who may write into another user's folder, but cannot give that
 * user what it makes there, makes nothing there and says so in one line.
 * In a folder that every user may write into and that keeps their files
 * apart (sticky, as /tmp), it makes its own. */
TEST(SettingsStore, WhatCannotBeGivenToTheFoldersOwnerIsNotMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user takes root to make";
  const uid_t writer = 1235;
  const struct {
    const char* what;
    int mode;               /* of the other user's folder, "shared" */
    const char* configHome; /* under the test's home */
    bool made;
  } cases[] = {
      {"a folder in another user's folder", 0777, "shared/config", false},
      {"the file in another user's folder", 0777, "shared", false},
      {"a folder in a folder shared by all", 01777, "shared/config", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    ASSERT_EQ(::chmod(home.home().c_str(), 0755), 0);
    makeUsers(home, "shared", "");
    ASSERT_EQ(::chmod(home.file("shared").c_str(), static_cast<mode_t>(c.mode)), 0);
    setenv("XDG_CONFIG_HOME", home.file(c.configHome).c_str(), 1);

    testing::internal::CaptureStderr();
    const int stored = writeAsUser(writer, home.file("shared"));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(stored, 2) << "the test's folder is out of reach of user " << writer;
    if (c.made) {
      EXPECT_EQ(stored, 0);
      EXPECT_EQ(said, "");
      EXPECT_EQ(ownerOf(home.storeFile()).uid, writer);
    } else {
      EXPECT_EQ(stored, 1);
      EXPECT_EQ(said, "The settings file " + home.storeFile() +
                          " cannot be written: " + home.file("shared") +
                          " is another user's folder, and what the "
                          "program would make there cannot be given to that user: the "
                          "change of /Options/PlaySounds is dropped and the program goes "
                          "on with its defaults.\n");
      EXPECT_EQ(listing(home.file("shared")), std::vector<std::string>{});
    }
  }
}

/* A file with a second name (a hard link, say from a backup folder): a
 * new file in its place would leave the other name on the old text, so
 * the store leaves the file as it is and says so in one line. */
TEST(SettingsStore, AFileWithASecondNameIsLeftAndSaidInOneLine) {
  const TempConfigHome home;
  const std::string text = "[Options]\nPlaySounds=0\n";
  writeWholeFile(home.storeFile(), text);
  std::filesystem::create_directory(home.file("backup"));
  const std::string other = home.file("backup/morphodrill.conf");
  ASSERT_EQ(::link(home.storeFile().c_str(), other.c_str()), 0);
  const FileState before = stateOf(home.storeFile());

  testing::internal::CaptureStderr();
  const RunSaw saw = runWithSoundsOff();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(saw.sounds);
  expectUntouched(before, home.storeFile());
  EXPECT_EQ(stateOf(other).inode, before.inode);
  EXPECT_EQ(readWholeFile(home.storeFile()), text);
  EXPECT_EQ(said, droppedLine(home.storeFile(),
                              "has more than one name (hard links), so it is not replaced",
                              "/Update/DateOfLastCheck"));
  EXPECT_FALSE(newRun()->GetPlaySounds()); /* the file's value, not the default */
  EXPECT_EQ(listing(home.home()),
            (std::vector<std::string>{"MorphodrillSpanishApp.conf", "backup",
                                      "backup/morphodrill.conf"}));
}

/* Every change that cannot be stored is said, in a line of its own that
 * names its entry, whatever keeps it out: the date of the start and each
 * of the user's choices after it (the Options dialog's OK), a choice made
 * again as well.  Each is dropped, and the program goes on with the
 * file's value, which the next Options shows. */
TEST(SettingsStore, EveryChangeThatCannotBeStoredIsSaidInALineThatNamesIt) {
  const std::string sounds_off = "[Options]\nPlaySounds=0\n";
  const std::string comment = "# " + std::string(200 * 1024, 'x') + "\n";
  const struct {
    const char* what;
    std::string text;
    rlim_t sizeLimit; /* 0: none */
    int mode;         /* of the file */
    bool secondName;  /* a hard link beside it */
    const char* why;
  } cases[] = {
      {"a full disk", sounds_off + comment, 64 * 1024, 0600, false,
       "cannot be written (File too large)"},
      {"a file with lines that are not UTF-8", sounds_off + "[Update]\nWebSite=caf\xE9\n", 0,
       0600, false, "has lines that are not UTF-8 text, so the program never changes it"},
      {"a read-only file", sounds_off, 0, 0444, false,
       "is read-only, so the program never changes it"},
      {"a file with a second name", sounds_off, 0, 0600, true,
       "has more than one name (hard links), so it is not replaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    writeWholeFile(home.storeFile(), c.text);
    ASSERT_EQ(::chmod(home.storeFile().c_str(), static_cast<mode_t>(c.mode)), 0);
    if (c.secondName) {
      ASSERT_EQ(::link(home.storeFile().c_str(), home.file("backup.conf").c_str()), 0);
    }
    const std::vector<std::string> before = listing(home.home());
    std::unique_ptr<MRDAnswerCounters> counters = newRun();

    testing::internal::CaptureStderr();
    std::vector<bool> sounds;
    {
      const FileSizeLimit limit(c.sizeLimit);
      ASSERT_TRUE(limit.set());
      WriteDateOfLastCheck(daysSince2000(2024, 3, 5));
      for (int choice = 0; choice < 2; ++choice) {
        counters->SetPlaySounds(true);
        counters->SavePreferences();
        sounds.push_back(counters->GetPlaySounds());
      }
      EXPECT_FALSE(WriteSetting("/Update/Host", wxString("h.test")));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, droppedLine(home.storeFile(), c.why, "/Update/DateOfLastCheck") +
                        droppedLine(home.storeFile(), c.why, "/Options/PlaySounds") +
                        droppedLine(home.storeFile(), c.why, "/Options/PlaySounds") +
                        droppedLine(home.storeFile(), c.why, "/Update/Host"));
    EXPECT_EQ(sounds, (std::vector<bool>{false, false})); /* the file's, as said */
    EXPECT_EQ(home.storeText(), c.text);
    EXPECT_EQ(listing(home.home()), before);

    /* Quitting stores nothing more, and says nothing more. */
    testing::internal::CaptureStderr();
    counters.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ::chmod(home.storeFile().c_str(), 0600);
  }
}

/* With no settings file, a first write that fails leaves the folder as it
 * was: no file and no copy.  A folder made for the file on the way stays,
 * for other programs share it.  The next write that can be stored makes
 * the file as ever. */
TEST(SettingsStore, AFailedFirstWriteLeavesNoFile) {
  const struct {
    const char* what;
    const char* configHome; /* under the test's home */
    rlim_t sizeLimit;       /* 0: none */
    size_t valueSize;
    std::vector<std::string> left;
  } cases[] = {
      {"a full disk", "config", 64 * 1024, 100 * 1024, {"config"}},
      {"a value past the 1 MiB cap", "config", 0, size_t{1} << 20, {"config"}},
      {"a full disk, folders made",
       "new/config",
       64 * 1024,
       100 * 1024,
       {"config", "new", "new/config"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    std::filesystem::create_directory(home.file("config"));
    setenv("XDG_CONFIG_HOME", home.file(c.configHome).c_str(), 1);

    testing::internal::CaptureStderr();
    {
      const FileSizeLimit limit(c.sizeLimit);
      ASSERT_TRUE(limit.set());
      EXPECT_FALSE(WriteSetting("/Update/Host", wxString(c.valueSize, 'h')));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(said), 1u) << said;
    EXPECT_EQ(listing(home.home()), c.left);
    EXPECT_EQ(GetUpdateHost(), "");

    EXPECT_TRUE(WriteSetting("/Update/Host", wxString("h.test")));
    EXPECT_EQ(home.storeText(), "[Update]\nHost=h.test\n");
    EXPECT_EQ(modeOf(home.storeFile()), 0600);
  }
}

/* A write that fails says in its one line what the program goes on with:
 * the file's values where it could read the file, its defaults where it
 * could not. */
TEST(SettingsStore, AFailedWriteSaysWhatTheProgramGoesOnWith) {
  const std::string sounds_off = "[Options]\nPlaySounds=0\n";
  const std::string comment = "# " + std::string(200 * 1024, 'x') + "\n";
  const std::string at_the_cap =
      sounds_off + "#" + std::string((size_t{1} << 20) - sounds_off.size() - 2, 'x') + "\n";
  const struct {
    const char* what;
    std::string text; /* of the file; "": a folder in its place */
    rlim_t sizeLimit; /* 0: none */
    const char* line; /* after the file's name */
    bool sounds;      /* read after the write */
  } cases[] = {
      {"a full disk", sounds_off + comment, 64 * 1024,
       "cannot be written (File too large): the change of /Update/Host is dropped and the "
       "program goes on with the file's values.",
       false},
      {"a file at the 1 MiB cap", at_the_cap, 0,
       "cannot be written (File too large): the change of /Update/Host is dropped and the "
       "program goes on with the file's values.",
       false},
      {"a folder in the file's place", "", 0,
       "cannot be written (Is a directory): the change of /Update/Host is dropped and the "
       "program goes on with its defaults.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempConfigHome home;
    if (c.text.empty()) {
      std::filesystem::create_directory(home.storeFile());
    } else {
      writeWholeFile(home.storeFile(), c.text);
    }
    const std::vector<std::string> before = listing(home.home());

    testing::internal::CaptureStderr();
    bool stored = true;
    {
      const FileSizeLimit limit(c.sizeLimit);
      ASSERT_TRUE(limit.set());
      stored = WriteSetting("/Update/Host", wxString("h.test"));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stored);
    EXPECT_EQ(said, "The settings file " + home.storeFile() + " " + c.line + "\n");
    EXPECT_EQ(GetUpdateHost(), "");
    EXPECT_EQ(newRun()->GetPlaySounds(), c.sounds);
    EXPECT_EQ(listing(home.home()), before); /* no copy left beside it */
    if (!c.text.empty()) {
      EXPECT_EQ(home.storeText(), c.text);
    }
  }
}

/* A file that stands in for the copy a writer was writing when it was
 * killed: a part of the settings. */
void leaveCopy(const std::string& path) { writeWholeFile(path, "[Options]\nPlay"); }

/* Writers killed while they wrote leave their copies beside the file; the
 * next write removes them, but not the copy a live writer holds, nor any
 * file that is not named exactly as the store names its copies: a user's
 * backups, names near the store's, and the copies of the release before,
 * whose names (six letters or digits after the file's) a user may give a
 * file too. */
TEST(SettingsStore, TheNextWriteRemovesOnlyTheCopiesOfDeadWriters) {
  const TempConfigHome home;
  writeWholeFile(home.storeFile(), "[Options]\nPlaySounds=1\n");
  const char* const dead[] = {"MorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c3",
                              "MorphodrillSpanishApp.conf.morphodrill-tmp-ZZZZZZ",
                              "MorphodrillSpanishApp.conf.morphodrill-tmp-000000"};
  const char* const others[] = {
      "MorphodrillSpanishApp.conf.backup",
      "MorphodrillSpanishApp.conf.before",
      "MorphodrillSpanishApp.conf.240115",
      "MorphodrillSpanishApp.conf.bak",
      "MorphodrillSpanishApp.conf.old",
      "MorphodrillSpanishApp.conf.orig",
      "MorphodrillSpanishApp.conf.a1B2c3",
      "MorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c",
      "MorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c3d",
      "MorphodrillSpanishApp.conf.morphodrill-tmp-a1B-c3",
      "MorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c3~",
      "MorphodrillSpanishApp.conf.morphodrill-TMP-a1B2c3",
      "MorphodrillSpanishApp.conf.morphodrill-tmp-",
      "MorphodrillSpanishApp.confXmorphodrill-tmp-a1B2c3",
      "MorphodrillSpanishApp.conf~",
      "xMorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c3",
      "Other.conf.morphodrill-tmp-a1B2c3",
  };
  for (const char* name : dead) leaveCopy(home.file(name));
  for (const char* name : others) leaveCopy(home.file(name));
  const std::string live = "MorphodrillSpanishApp.conf.morphodrill-tmp-Live42";
  leaveCopy(home.file(live));
  const int held = holdLock(home.file(live));
  ASSERT_GE(held, 0);
  std::filesystem::create_directory(
      home.file("MorphodrillSpanishApp.conf.morphodrill-tmp-Dir123"));
  ASSERT_EQ(::symlink("Other.conf.morphodrill-tmp-a1B2c3",
                      home.file("MorphodrillSpanishApp.conf.morphodrill-tmp-Lnk123").c_str()),
            0);
  std::vector<std::string> kept = listing(home.home());
  for (const char* name : dead) kept.erase(std::find(kept.begin(), kept.end(), name));

  testing::internal::CaptureStderr();
  EXPECT_TRUE(WriteSetting("/Options/PlaySounds", false));
  EXPECT_EQ(listing(home.home()), kept);
  EXPECT_EQ(readWholeFile(home.file("Other.conf.morphodrill-tmp-a1B2c3")), "[Options]\nPlay");

  /* Its writer gone, the live copy goes with the next write. */
  ::close(held);
  EXPECT_TRUE(WriteSetting("/Options/PlaySounds", true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  kept.erase(std::find(kept.begin(), kept.end(), live));
  EXPECT_EQ(listing(home.home()), kept);
  EXPECT_EQ(home.storeText(), "[Options]\nPlaySounds=1\n");
}

/* Where the settings path is a link, the copies lie beside the file it
 * leads to, and are removed there. */
TEST(SettingsStore, TheCopiesOfDeadWritersAreRemovedBesideTheLinkedFile) {
  const TempConfigHome home;
  std::filesystem::create_directory(home.file("dotfiles"));
  writeWholeFile(home.file("dotfiles/morphodrill.conf"), "[Options]\nPlaySounds=1\n");
  ASSERT_EQ(::symlink("dotfiles/morphodrill.conf", home.storeFile().c_str()), 0);
  leaveCopy(home.file("dotfiles/morphodrill.conf.morphodrill-tmp-q1W2e3"));
  leaveCopy(home.file("dotfiles/MorphodrillSpanishApp.conf.morphodrill-tmp-q1W2e3"));

  EXPECT_TRUE(WriteSetting("/Options/PlaySounds", false));
  EXPECT_EQ(
      listing(home.home()),
      (std::vector<std::string>{"MorphodrillSpanishApp.conf", "dotfiles",
                                "dotfiles/MorphodrillSpanishApp.conf.morphodrill-tmp-q1W2e3",
                                "dotfiles/morphodrill.conf"}));
  EXPECT_FALSE(newRun()->GetPlaySounds());
}

/* The sweep takes only what a dead writer can have left under a copy's
 * name: a plain file of the user writing, with that one name, whose lock
 * no one holds (or a second name of the file itself, above).  A file so
 * named with a name outside the folder too (a hard link from a backup),
 * another user's file (root's in a user's folder, a user's where root
 * writes), or a second name of the file that has a third stays, with its
 * text and all its names.  Rows of another user take root to set. */
TEST(SettingsStore, TheSweepTakesOnlyWhatADeadWriterCanHaveLeft) {
  const std::string copy = "MorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c3";
  const std::string left = "[Options]\nPlay";
  const uid_t me = ::geteuid();
  const struct {
    const char* what;
    uid_t writer;      /* who writes */
    uid_t owner;       /* the copy-named file's */
    bool outsideName;  /* a second name in another folder */
    bool removed;
  } cases[] = {
      {"the writer's own file with one name", me, me, false, true},
      {"the writer's own file with a name outside the folder", me, me, true, false},
      {"a user's own file with one name", kUser, kUser, false, true},
      {"root's file in a user's folder", kUser, 0, false, false},
      {"a user's file where root writes", 0, kUser, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool as_root = c.writer != me || c.owner != me;
    if (as_root && me != 0) continue; /* making another user's files takes root */
    const TempConfigHome home;
    std::filesystem::create_directory(home.file("config"));
    std::filesystem::create_directory(home.file("backup"));
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    const std::string named = home.file("config/" + copy);
    const std::string outside = home.file("backup/settings.conf");
    writeWholeFile(named, left);
    ASSERT_EQ(::chmod(named.c_str(), 0644), 0);
    ASSERT_EQ(::chown(named.c_str(), c.owner, c.owner == me ? ::getegid() : c.owner), 0);
    if (c.outsideName) {
      ASSERT_EQ(::link(named.c_str(), outside.c_str()), 0);
    }
    if (c.writer != me) {
      ASSERT_EQ(::chmod(home.home().c_str(), 0755), 0);
      ASSERT_EQ(::chown(home.file("config").c_str(), c.writer, c.writer), 0);
    }

    testing::internal::CaptureStderr();
    const int stored = c.writer == me ? (WriteSetting("/Options/PlaySounds", false) ? 0 : 1)
                                      : writeAsUser(c.writer, home.file("config"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(stored, 2) << "the test's folder is out of reach of user " << c.writer;
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(home.storeText(), "[Options]\nPlaySounds=0\n");
    std::vector<std::string> names = {"MorphodrillSpanishApp.conf"};
    if (!c.removed) names.push_back(copy);
    EXPECT_EQ(listing(home.file("config")), names);
    if (!c.removed) {
      EXPECT_EQ(readWholeFile(named), left);
      EXPECT_EQ(ownerOf(named).uid, c.owner);
    }
    if (c.outsideName) {
      struct stat status;
      ASSERT_EQ(::stat(outside.c_str(), &status), 0);
      EXPECT_EQ(status.st_nlink, 2u);
    }
  }

  /* The file this writer locks, with the copy's name and a third. */
  SCOPED_TRACE("the file itself with a name outside the folder too");
  const TempConfigHome home;
  std::filesystem::create_directory(home.file("backup"));
  const std::string text = "[Options]\nPlaySounds=1\n";
  writeWholeFile(home.storeFile(), text);
  ASSERT_EQ(::link(home.storeFile().c_str(), home.file(copy).c_str()), 0);
  ASSERT_EQ(::link(home.storeFile().c_str(), home.file("backup/settings.conf").c_str()), 0);
  const std::vector<std::string> before = listing(home.home());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteSetting("/Options/PlaySounds", false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            droppedLine(home.storeFile(),
                        "has more than one name (hard links), so it is not replaced",
                        "/Options/PlaySounds"));
  EXPECT_EQ(listing(home.home()), before);
  EXPECT_EQ(home.storeText(), text);
}

/* A folder the user may write into but not read (mode 0300) can neither
 * be listed nor opened to be synced.  Every change is stored there all the
 * same, the file system synced whole in the folder's place: a first write,
 * the value held written again by another run, and a replace.  The copies
 * that killed writers left there stay, for no write can see them. */
TEST(SettingsStore, AFolderThatCannotBeReadStoresEveryChangeAndKeepsDeadWritersCopies) {
  const uid_t writer = ::geteuid() == 0 ? kUser : ::geteuid();
  const TempConfigHome home;
  const std::string folder = home.file("config");
  const std::string copy = "MorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c3";
  std::filesystem::create_directory(folder);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  leaveCopy(folder + "/" + copy);
  ASSERT_EQ(::chmod(home.home().c_str(), 0755), 0);
  ASSERT_EQ(::chown(folder.c_str(), writer, writer), 0);
  ASSERT_EQ(::chown((folder + "/" + copy).c_str(), writer, writer), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  testing::internal::CaptureStderr();
  std::vector<int> stored; /* a first write, the value held again, a replace */
  for (const bool sounds : {false, false, true}) {
    stored.push_back(writeAsUser(writer, folder, sounds));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(stored, (std::vector<int>{0, 0, 0}));
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(listing(folder), (std::vector<std::string>{"MorphodrillSpanishApp.conf", copy}));
  EXPECT_EQ(home.storeText(), "[Options]\nPlaySounds=1\n");
  EXPECT_EQ(readWholeFile(folder + "/" + copy), "[Options]\nPlay");
}

/* Waits until a name that the store gives its copies appears in the
 * watched folder; false when none does within the time. */
bool awaitCopy(int watch, int milliseconds) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  alignas(struct inotify_event) char events[4096];
  while (std::chrono::steady_clock::now() < give_up) {
    struct pollfd ready = {watch, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t length = ::read(watch, events, sizeof(events));
    for (ssize_t at = 0; at < length;) {
      const struct inotify_event* event = reinterpret_cast<struct inotify_event*>(events + at);
      const std::string name = event->len > 0 ? event->name : "";
      const std::string mark = "MorphodrillSpanishApp.conf.morphodrill-tmp-";
      if (name.size() == mark.size() + 6 && name.compare(0, mark.size(), mark) == 0)
        return true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
  return false;
}

/* The store's crash test: a writer of a 558 KB file killed over and over,
 * every other time the moment its copy of the file appears, else at a
 * random moment.  After every kill the file holds one whole text, one
 * that a write stored, and the next write leaves nothing beside it. */
TEST(SettingsStoreCrash, KilledWritersLeaveAWholeFileAndNoCopies) {
  const TempConfigHome home;
  const std::string head = "[Options]\nPlaySounds=1\n# " + std::string(558 * 1000, 'x') +
                           "\n[Update]\nDateOfLastCheck=";
  writeWholeFile(home.storeFile(), head + "2024-1-1\n");
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, 20);
  const int kills = 40;
  int copies_left = 0;
  for (int kill = 0; kill < kills; ++kill) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      ::close(started[0]);
      for (int day = 1;; day = day % 28 + 1) {
        if (!WriteSetting("/Update/DateOfLastCheck", wxString::Format("2024-2-%d", day))) {
          ::_exit(1);
        }
        if (started[1] >= 0 && ::write(started[1], "w", 1) == 1) started[1] = -1;
      }
    }
    ::close(started[1]);
    char word = 0;
    ASSERT_EQ(::read(started[0], &word, 1), 1) << "the writer ended before its first write";
    ::close(started[0]);
    if (kill % 2 == 0) {
      const int watch = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, home.home().c_str(), IN_CREATE), 0);
      EXPECT_TRUE(awaitCopy(watch, 30000)) << "the writer made no copy";
      ::close(watch);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    }
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed before its kill";

    const std::string text = home.storeText();
    const size_t end = text.find('\n', head.size());
    EXPECT_TRUE(text.compare(0, head.size(), head) == 0 && end + 1 == text.size() &&
                text.compare(head.size(), 5, "2024-") == 0)
        << "kill " << kill << " left " << text.size() << " bytes";
    copies_left += static_cast<int>(listing(home.home()).size()) - 1;
    ASSERT_TRUE(
        WriteSetting("/Update/DateOfLastCheck", wxString::Format("2024-1-%d", kill % 28 + 1)));
    ASSERT_EQ(listing(home.home()), std::vector<std::string>{"MorphodrillSpanishApp.conf"})
        << "after kill " << kill;
  }
  std::cout << kills << " kills left " << copies_left
            << " copies, each removed by the next write\n";
}

}  // namespace
