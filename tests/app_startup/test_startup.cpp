/*
 * The program's own start-up and shut-down under Xvfb, on data roots made
 * by the tests, without a language database: the box that names the
 * missing database and then the pages' own messages, the window, its
 * icon and pictures, private fonts, the renderer for the screen and its
 * replacement, the settings file of a brand-new account, a home that
 * cannot hold it, what others store in it while the program runs, its one
 * parse at start and a huge one, its lock held by another process at the
 * start and at the exit, a full disk, an exception in an event handler,
 * and what shut-down takes away.
 */
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/msgdlg.h>
#include <wx/stream.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "answer_counters.h"
#include "calendar_date.h"
#include "font_env.h"
#include "gui_test.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/monadex_exception.h"
#include "mrd_app.h"
#include "mrd_env.h"
#include "mrd_frame.h"
#include "my_html_window.h"
#include "settings_file.h"
#include "settings_store.h"
#include "support_base64.h"
#include "support_config.h"
#include "support_pages.h"
#include "support_startup.h"
#include "word_image.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/* The bytes of an opened file; "" for none. */
std::string readAll(wxFSFile* file) {
  std::unique_ptr<wxFSFile> owned(file);
  if (!owned) return "";
  std::string bytes;
  char buffer[4096];
  wxInputStream* in = owned->GetStream();
  while (in->Read(buffer, sizeof(buffer)).LastRead() > 0) bytes.append(buffer, in->LastRead());
  return bytes;
}

/* The width of a BMP file's picture. */
int32_t bmpWidth(const std::string& bytes) {
  if (bytes.size() < 26) return 0;
  return static_cast<int32_t>(static_cast<uint8_t>(bytes[18]) |
                              static_cast<uint8_t>(bytes[19]) << 8 |
                              static_cast<uint8_t>(bytes[20]) << 16);
}

/* A data root of the test's own: bin/ and font/ with the two word fonts
 * (and, when asked, a file that is no font); no db/. */
class DataRoot {
public:
  explicit DataRoot(bool with_fonts) {
    wxFileName::Mkdir(wxString::FromUTF8(m_folder.file("bin")));
    wxFileName::Mkdir(wxString::FromUTF8(m_folder.file("font")));
    if (with_fonts) {
      for (const char* name : {"SILEOT.ttf", "GentiumPlus-R.ttf"}) {
        wxCopyFile(wxString(MORPHODRILL_TEST_FONT_DIR "/") + name,
                   wxString::FromUTF8(m_folder.file("font/")) + name);
      }
      writeWholeFile(m_folder.file("font/Broken.ttf"), "no font at all");
      writeWholeFile(m_folder.file("font/notes.txt"), "not a font file name");
    }
    startupApp().programDir = wxString::FromUTF8(m_folder.file("bin"));
  }
  std::string file(const std::string& name) const { return m_folder.path() + "/" + name; }

private:
  TempFolder m_folder;
};

/* Shut-down as the event loop leaves it: the window destroyed, then
 * OnExit. */
void shutDown() {
  if (MRDFrame* frame = MRDApp::GetFrame()) frame->Destroy();
  PumpEventsFor(50);
  startupApp().OnExit();
}

bool memoryFileExists(const char* name) {
  wxFileSystem files;
  return std::unique_ptr<wxFSFile>(files.OpenFile(wxString("memory:") + name)) != nullptr;
}

TEST(Startup, WithoutTheDatabaseTheBoxThenThePagesOwnMessages) {
  const SettingsHome home;
  const DataRoot root(true);
  DialogHook dialogs;
  ASSERT_TRUE(startupApp().OnInit());

  ASSERT_GE(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].title, "Morphodrill");
  EXPECT_NE(dialogs.shown[0].message.Find(wxString::FromUTF8(root.file("db/spanish"))),
            wxNOT_FOUND)
      << dialogs.shown[0].message;
  EXPECT_TRUE(dialogs.shown[0].style & wxICON_ERROR);
  /* The front page is there; what is missing the pages say themselves. */
  MRDFrame* frame = MRDApp::GetFrame();
  ASSERT_NE(frame, nullptr);
  const size_t boxes = dialogs.shown.size();
  frame->GoToURL("quiz://spanish/choose/", false);
  const std::string choose = pageText(*frame->GetHtmlWindow());
  EXPECT_EQ(dialogs.shown.size(), boxes);
  EXPECT_NE(choose.find("spanish"), std::string::npos) << choose;

  /* The window as start-up makes it. */
  EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetTitle(), "Morphodrill");
  EXPECT_EQ(frame->GetSize(), wxSize(1020, 730)); /* the 1280 x 1024 screen has room */
  EXPECT_EQ(frame->GetWindowStyleFlag() & (wxTAB_TRAVERSAL | wxBORDER_THEME),
            wxTAB_TRAVERSAL | wxBORDER_THEME);
  ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
  EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetWidth(), 64);
  EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetHeight(), 64);
  EXPECT_TRUE(memoryFileExists("gradient.xpm"));
  EXPECT_TRUE(memoryFileExists("gradient1px.xpm"));
  EXPECT_FALSE(startupApp().GetTestMode());

  /* The renderer for this screen, 96 dots per inch at scale 1. */
  ASSERT_NE(MRDApp::GetFontEnv(), nullptr);
  EXPECT_EQ(MRDApp::GetFontEnv()->getXResolution(), 96);
  EXPECT_EQ(MRDApp::GetFontEnv()->getYResolution(), 96);
  EXPECT_EQ(MRDApp::GetFontEnv()->getScale(), 1.0);

  /* The date of this start, in the settings file the README names. */
  const CalendarDate date = startupApp().GetLastCheckDate();
  const int32_t day = daysSince2000(date.year, date.month, date.day);
  EXPECT_LE(today() - day, 1);
  EXPECT_EQ(readFile(home.settingsFile()),
            "[Update]\nDateOfLastCheck=" + dateText(day) + "\n");

  shutDown();
  EXPECT_FALSE(memoryFileExists("gradient.xpm"));
  EXPECT_FALSE(memoryFileExists("gradient1px.xpm"));
  EXPECT_EQ(MRDApp::GetMRDEnv(), nullptr);
  EXPECT_EQ(MRDApp::GetFontEnv(), nullptr);
  EXPECT_EQ(MRDApp::GetFrame(), nullptr);
  /* Shut-down stores nothing that the run did not change. */
  EXPECT_EQ(readFile(home.settingsFile()),
            "[Update]\nDateOfLastCheck=" + dateText(day) + "\n");
}

/* A start and its shut-down: whether it started, whether sounds were on
 * and what it wrote to the standard error stream. */
struct StartAndQuit {
  bool started;
  bool sounds;
  std::string said;
};

StartAndQuit startAndQuit() {
  testing::internal::CaptureStderr();
  StartAndQuit start;
  start.started = startupApp().OnInit();
  start.sounds = start.started && MRDApp::GetAnswerCounters()->GetPlaySounds();
  if (start.started) shutDown();
  start.said = testing::internal::GetCapturedStderr();
  return start;
}

/* A home that cannot hold the settings folder (a file, which stops root
 * as well): the program starts and ends as ever on its defaults, says so
 * in one line and shows no box but the database's. */
TEST(Startup, AHomeThatCannotHoldTheSettingsIsNoObstacle) {
  const SettingsHome home;
  const std::string file = home.path() + "/a-file";
  writeWholeFile(file, "");
  setenv("HOME", file.c_str(), 1);
  const DataRoot root(true);
  DialogHook dialogs;
  const StartAndQuit start = startAndQuit();
  ASSERT_TRUE(start.started);
  EXPECT_TRUE(start.sounds);
  EXPECT_EQ(dialogs.shown.size(), 1u); /* the missing database */
  ExpectLinesNamingTheSettings(start.said, file, 1);
  EXPECT_EQ(readFile(file), "");
}

/* While the program runs the user sets the update host and the key by
 * hand, as the README tells; the program then changes the sound setting.
 * Its exit keeps the hand edit. */
TEST(Startup, AnEditByHandSurvivesTheExit) {
  const SettingsHome home;
  const DataRoot root(true);
  DialogHook dialogs;
  ASSERT_TRUE(startupApp().OnInit());
  const std::string edited = readFile(home.settingsFile()) +
                             "Host=updates.example.test\n"
                             "[Data]\n"
                             "DatabaseKey=0x01020304 0x00050607\n";
  writeWholeFile(home.settingsFile(), edited);
  MRDApp::GetAnswerCounters()->SetPlaySounds(false);
  shutDown();
  EXPECT_EQ(readFile(home.settingsFile()), edited + "[Options]\nPlaySounds=0\n");
}

/* Another copy of the program, started later, turns sounds off; this one
 * changed nothing and does not turn them on again as it quits. */
TEST(Startup, AnotherCopysSoundSettingSurvivesTheExit) {
  const SettingsHome home;
  const DataRoot root(true);
  DialogHook dialogs;
  ASSERT_TRUE(startupApp().OnInit());
  EXPECT_TRUE(MRDApp::GetAnswerCounters()->GetPlaySounds());
  const std::string stored = readFile(home.settingsFile()) + "[Options]\nPlaySounds=0\n";
  writeWholeFile(home.settingsFile(), stored);
  shutDown();
  EXPECT_EQ(readFile(home.settingsFile()), stored);
}

/* A start reads its settings from one parse of the file. */
TEST(Startup, TheSettingsFileIsParsedOnce) {
  const SettingsHome home;
  wxFileName::Mkdir(wxString::FromUTF8(home.path() + "/.config"));
  writeWholeFile(home.settingsFile(), "[Options]\nPlaySounds=0\n[Update]\nWebSite=http://a.test/\n");
  const DataRoot root(true);
  DialogHook dialogs;
  const size_t parses = SettingsParseCount();
  ASSERT_TRUE(startupApp().OnInit());
  EXPECT_EQ(SettingsParseCount() - parses, 1u);
  EXPECT_FALSE(MRDApp::GetAnswerCounters()->GetPlaySounds());
  shutDown();
}

/* A settings file of 1 GiB (sparse) holds the start up no more than a
 * missing one: it is set aside in one line and left as it is; the date
 * the start cannot store is said in one more. */
TEST(Startup, AHugeSettingsFileIsSetAside) {
  const SettingsHome home;
  wxFileName::Mkdir(wxString::FromUTF8(home.path() + "/.config"));
  writeWholeFile(home.settingsFile(), "[Options]\nPlaySounds=0\n");
  ASSERT_EQ(::truncate(home.settingsFile().c_str(), off_t{1} << 30), 0);
  struct stat before;
  ASSERT_EQ(::stat(home.settingsFile().c_str(), &before), 0);
  const DataRoot root(true);
  DialogHook dialogs;
  const StartAndQuit start = startAndQuit();
  ASSERT_TRUE(start.started);
  EXPECT_TRUE(start.sounds);
  ExpectLinesNamingTheSettings(start.said, home.path(), 2);
  struct stat after;
  ASSERT_EQ(::stat(home.settingsFile().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

/* Takes the settings file's lock as another process would (another copy
 * in the middle of a write, a backup tool) until it goes. */
class HeldSettingsLock {
public:
  explicit HeldSettingsLock(const std::string& file)
      : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
  }
  ~HeldSettingsLock() { Release(); }
  HeldSettingsLock(const HeldSettingsLock&) = delete;
  HeldSettingsLock& operator=(const HeldSettingsLock&) = delete;
  void Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

private:
  int m_fd;
};

/* The lines of what a start said that speak of the settings file. */
std::string settingsLines(const std::string& said) {
  std::istringstream lines(said);
  std::string settings;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("settings file") != std::string::npos) settings += line + "\n";
  }
  return settings;
}

/* The settings file's lock is held as the program starts: the start only
 * tries it, so the window is not held back, and stores the date of the
 * start once the lock is let go, without a word. */
TEST(Startup, ALockedSettingsFileDoesNotHoldTheStartBack) {
  const SettingsHome home;
  wxFileName::Mkdir(wxString::FromUTF8(home.path() + "/.config"));
  const std::string sounds_off = "[Options]\nPlaySounds=0\n";
  writeWholeFile(home.settingsFile(), sounds_off);
  HeldSettingsLock lock(home.settingsFile());
  const DataRoot root(true);
  DialogHook dialogs;
  const size_t waits = SettingsLockWaits();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(startupApp().OnInit());
  EXPECT_EQ(SettingsLockWaits(), waits); /* tried, never waited for */
  EXPECT_FALSE(MRDApp::GetAnswerCounters()->GetPlaySounds());
  EXPECT_EQ(readFile(home.settingsFile()), sounds_off);

  lock.Release();
  const CalendarDate date = startupApp().GetLastCheckDate();
  const std::string stored = sounds_off + "[Update]\nDateOfLastCheck=" +
                             dateText(daysSince2000(date.year, date.month, date.day)) + "\n";
  for (int turn = 0; turn < 200 && readFile(home.settingsFile()) != stored; ++turn) {
    PumpEventsFor(50);
  }
  EXPECT_EQ(readFile(home.settingsFile()), stored);
  shutDown();
  EXPECT_EQ(settingsLines(testing::internal::GetCapturedStderr()), "");
  EXPECT_EQ(readFile(home.settingsFile()), stored);
}

/* A lock held for good: the program runs as ever, and after the store's
 * usual wait drops the date in one line that says what it goes on with;
 * a sound setting changed later (as the Options dialog's OK changes it)
 * goes on in the window and, dropped in its turn, is said in a line of its
 * own, after which the window goes on with the file's value; shut-down
 * says nothing more. */
TEST(Startup, ALockHeldForGoodDropsTheDateInOneLine) {
  const SettingsHome home;
  wxFileName::Mkdir(wxString::FromUTF8(home.path() + "/.config"));
  const std::string sounds_off = "[Options]\nPlaySounds=0\n";
  writeWholeFile(home.settingsFile(), sounds_off);
  const HeldSettingsLock lock(home.settingsFile());
  const DataRoot root(true);
  DialogHook dialogs;
  const size_t waits = SettingsLockWaits();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(startupApp().OnInit());
  EXPECT_EQ(SettingsLockWaits(), waits);
  PumpEventsFor(kLockWaitMs + 1000);
  EXPECT_EQ(settingsLines(testing::internal::GetCapturedStderr()),
            "The settings file " + home.settingsFile() +
                " is locked by another process: the change of /Update/DateOfLastCheck is "
                "dropped and the program goes on with the file's values.\n");
  testing::internal::CaptureStderr();
  MRDAnswerCounters* counters = MRDApp::GetAnswerCounters();
  counters->SetPlaySounds(true);
  counters->SavePreferences();
  EXPECT_EQ(SettingsLockWaits(), waits);
  EXPECT_TRUE(MRDApp::GetAnswerCounters()->GetPlaySounds());
  PumpEventsFor(kLockWaitMs + 1000);
  EXPECT_EQ(settingsLines(testing::internal::GetCapturedStderr()),
            "The settings file " + home.settingsFile() +
                " is locked by another process: the change of /Options/PlaySounds is "
                "dropped and the program goes on with the file's values.\n");
  EXPECT_FALSE(MRDApp::GetAnswerCounters()->GetPlaySounds()); /* the file's, as said */
  testing::internal::CaptureStderr();
  shutDown();
  EXPECT_EQ(settingsLines(testing::internal::GetCapturedStderr()), "");
  EXPECT_EQ(readFile(home.settingsFile()), sounds_off);
}

/* A full disk: the date of the start is dropped in a line that names it;
 * each sound setting changed later (as the Options dialog's OK changes
 * it) is dropped in a line of its own, and the window goes on with the
 * file's value, as the line says.  Shut-down says nothing more and leaves
 * the file as it was. */
TEST(Startup, OnAFullDiskEachChangeIsSaidAndTheFileRules) {
  const SettingsHome home;
  wxFileName::Mkdir(wxString::FromUTF8(home.path() + "/.config"));
  const std::string stored =
      "[Options]\nPlaySounds=0\n# " + std::string(200 * 1024, 'x') + "\n";
  writeWholeFile(home.settingsFile(), stored);
  const DataRoot root(true);
  DialogHook dialogs;
  testing::internal::CaptureStderr();
  {
    const FileSizeLimit disk(64 * 1024);
    ASSERT_TRUE(disk.set());
    ASSERT_TRUE(startupApp().OnInit());
    MRDAnswerCounters* counters = MRDApp::GetAnswerCounters();
    EXPECT_FALSE(counters->GetPlaySounds());
    for (int choice = 0; choice < 2; ++choice) {
      counters->SetPlaySounds(true);
      counters->SavePreferences();
      EXPECT_FALSE(counters->GetPlaySounds());
    }
    shutDown();
  }
  const std::string why = "cannot be written (File too large)";
  EXPECT_EQ(settingsLines(testing::internal::GetCapturedStderr()),
            droppedLine(home.settingsFile(), why, "/Update/DateOfLastCheck") +
                droppedLine(home.settingsFile(), why, "/Options/PlaySounds") +
                droppedLine(home.settingsFile(), why, "/Options/PlaySounds"));
  EXPECT_EQ(readFile(home.settingsFile()), stored);
}

/* A change of the sound setting that the lock keeps out as the window
 * goes, with the date of the start, gets its last try as the program
 * quits: let go by then, the file takes both, without a word. */
TEST(Startup, WhatTheLockKeptOutGetsALastTryAtTheExit) {
  const SettingsHome home;
  wxFileName::Mkdir(wxString::FromUTF8(home.path() + "/.config"));
  writeWholeFile(home.settingsFile(), "[Options]\nPlaySounds=1\n");
  HeldSettingsLock lock(home.settingsFile());
  const DataRoot root(true);
  DialogHook dialogs;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(startupApp().OnInit());
  MRDApp::GetAnswerCounters()->SetPlaySounds(false); /* not saved: the window's end saves it */
  MRDApp::GetFrame()->Destroy();
  PumpEventsFor(50);
  ASSERT_EQ(MRDApp::GetFrame(), nullptr);
  EXPECT_EQ(readFile(home.settingsFile()), "[Options]\nPlaySounds=1\n");

  lock.Release();
  startupApp().OnExit();
  const CalendarDate date = startupApp().GetLastCheckDate();
  EXPECT_EQ(readFile(home.settingsFile()),
            "[Options]\nPlaySounds=0\n[Update]\nDateOfLastCheck=" +
                dateText(daysSince2000(date.year, date.month, date.day)) + "\n");
  EXPECT_EQ(settingsLines(testing::internal::GetCapturedStderr()), "");
}

TEST(Startup, PrivateFontsAndARendererReplacedWhole) {
  const SettingsHome home;
  const DataRoot root(true);
  DialogHook dialogs;
  ASSERT_TRUE(startupApp().OnInit());
  /* Every accepted .ttf file, in name order; the file that is no font is
   * refused. */
  EXPECT_EQ(startupApp().GetPrivateFonts(),
            (std::vector<wxString>{wxString::FromUTF8(root.file("font/GentiumPlus-R.ttf")),
                                   wxString::FromUTF8(root.file("font/SILEOT.ttf"))}));

  /* A word picture served by the first renderer ... */
  JSONReader reader;
  bool parsed = false;
  std::unique_ptr<JSONValue> document(
      reader.parse(readFile(MORPHODRILL_SPANISH_JSON), parsed));
  ASSERT_TRUE(parsed);
  MRDApp::GetMRDEnv()->storeDatabase(kEditionDatabase, nullptr, std::move(document));
  wxFileSystem files;
  const std::string first = readAll(files.OpenFile("imgfs:spanish/2223"));
  ASSERT_GT(bmpWidth(first), 0);

  /* ... stays as it was when the renderer is made again, for a screen of
   * twice the resolution at scale 2; the new one draws larger. */
  FontEnv* renderer = startupApp().CreateFontEnv(192, 192, 2.0);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(MRDApp::GetFontEnv(), renderer);
  EXPECT_EQ(renderer->getXResolution(), 192);
  EXPECT_EQ(renderer->getScale(), 2.0);
  EXPECT_EQ(renderer->getForegroundColour(), RGBAColour(0, 0, 0, 255));
  EXPECT_EQ(renderer->getBackgroundColour(), RGBAColour(255, 255, 255, 255));
  EXPECT_EQ(readAll(files.OpenFile("imgfs:spanish/2223")), first);
  const std::string again = decodedBase64(renderWordImage("spanish", 2223, false, false));
  EXPECT_GT(bmpWidth(again), 3 * bmpWidth(first));
  /* The first renderer is gone: LeakSanitizer reports one left behind. */

  shutDown();
  EXPECT_EQ(startupApp().GetPrivateFonts().size(), 2u); /* the list stays */
}

TEST(Startup, ARendererWithoutItsWordFontSaysSo) {
  const DataRoot root(false);
  startupApp().LocateProgramDir();
  testing::internal::CaptureStderr();
  startupApp().CreateFontEnv(96, 96, 1.0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("GentiumPlus"), std::string::npos) << said;
  EXPECT_NE(said.find(root.file("font/GentiumPlus-R.ttf")), std::string::npos) << said;
  ASSERT_NE(MRDApp::GetFontEnv(), nullptr);
  EXPECT_EQ(MRDApp::GetFontEnv()->getXResolution(), 96);
}

TEST(Startup, AnExceptionInAnEventHandlerIsWrittenAndTheLoopGoesOn) {
  const struct {
    void (*raise)();
    const char* text;
  } cases[] = {
      {[] { throw MonadexException("MonadexException:mrdfs:90:bad url"); },
       "MonadexException:mrdfs:90:bad url\n"},
      {[] { throw std::runtime_error("out of order"); }, "out of order\n"},
      {[] { throw 42; }, "An unknown exception occurred.\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    bool goes_on = false;
    try {
      c.raise();
    } catch (...) {
      goes_on = startupApp().OnExceptionInMainLoop();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    EXPECT_TRUE(goes_on);
  }
}

TEST(Startup, TheApplicationObjectIsKnownByItsClass) {
  EXPECT_EQ(GetMRDApp(), &startupApp());
  EXPECT_EQ(wxString(wxClassInfo::FindClass("MRDApp")->GetBaseClassName1()), "wxApp");
  EXPECT_FALSE(wxClassInfo::FindClass("MRDApp")->IsDynamic()); /* no default construction */
  const CalendarDate never = startupApp().GetLastCheckDate();
  EXPECT_EQ(never.year * 10000 + never.month * 100 + never.day, 10101);
  EXPECT_FALSE(startupApp().GetTestMode());
}

}  // namespace
