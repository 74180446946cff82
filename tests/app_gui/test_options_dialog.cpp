/*
 * The Options dialog, shown modally under a hook that plays the user: it
 * shows the stored setting, OK stores the check box's state, Cancel
 * changes nothing, in a configuration home of the test's own; and the
 * main window's Preferences while another process holds the settings
 * file's lock, which OK never waits for, and on a full disk.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/statline.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "answer_counters.h"
#include "gui_test.h"
#include "mrd_app_state.h"
#include "options_dialog.h"
#include "settings_file.h"
#include "settings_store.h"
#include "support_config.h"
#include "support_main_window.h"

namespace {

class SilentPlayer : public SoundPlayer {
public:
  bool Load(const wxString&) override { return true; }
  void Play() override {}
};

/* Answers every modal dialog as the user would: notes what the dialog
 * shows, sets its check box and ends it with the given button. */
class UserHook : public wxModalDialogHook {
public:
  UserHook(bool tick, int button) : m_tick(tick), m_button(button) { Register(); }
  ~UserHook() override { Unregister(); }

  int Enter(wxDialog* dialog) override {
    ++m_dialogs;
    m_title = dialog->GetTitle();
    for (wxWindow* child : dialog->GetChildren()) {
      if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(child)) {
        m_label = box->GetLabel();
        m_shown = box->GetValue();
        box->SetValue(m_tick);
      }
      if (dynamic_cast<wxStaticLine*>(child) != nullptr) ++m_lines;
      if (wxButton* button = dynamic_cast<wxButton*>(child)) m_buttons.insert(button->GetId());
    }
    return m_button;
  }
  void Exit(wxDialog*) override {}

  bool m_tick;
  int m_button;
  int m_dialogs = 0;
  wxString m_title;
  wxString m_label;
  bool m_shown = false;
  int m_lines = 0;
  std::set<int> m_buttons;
};

class OptionsDialog : public ::testing::Test {
protected:
  std::unique_ptr<MRDAnswerCounters> newRun() {
    return std::unique_ptr<MRDAnswerCounters>(
        new MRDAnswerCounters(std::unique_ptr<SoundPlayer>(new SilentPlayer())));
  }

  MRDAppState m_state;
  TempConfigHome m_home;
};

TEST_F(OptionsDialog, ShowsTheStoredSettingAndOkStoresTheNewOne) {
  std::unique_ptr<MRDAnswerCounters> counters = newRun();
  {
    UserHook user(false, wxID_OK);
    EXPECT_EQ(ShowOptionsDialog(nullptr, *counters), wxID_OK);
    EXPECT_EQ(user.m_dialogs, 1);
    EXPECT_EQ(user.m_title, "Options");
    EXPECT_EQ(user.m_label, "Play sounds");
    EXPECT_TRUE(user.m_shown);
    EXPECT_EQ(user.m_lines, 1);
    EXPECT_EQ(user.m_buttons, (std::set<int>{wxID_OK, wxID_CANCEL}));
  }
  EXPECT_FALSE(counters->GetPlaySounds());
  EXPECT_NE(m_home.storeText().find("PlaySounds=0"), std::string::npos) << m_home.storeText();

  /* The next run reads it, and the dialog shows it. */
  counters.reset();
  counters = newRun();
  EXPECT_FALSE(counters->GetPlaySounds());
  UserHook user(true, wxID_OK);
  ShowOptionsDialog(nullptr, *counters);
  EXPECT_FALSE(user.m_shown);
  EXPECT_TRUE(counters->GetPlaySounds());
  EXPECT_NE(m_home.storeText().find("PlaySounds=1"), std::string::npos);
}

TEST_F(OptionsDialog, CancelChangesNothing) {
  std::unique_ptr<MRDAnswerCounters> counters = newRun();
  counters->SetPlaySounds(false);
  counters->SavePreferences();
  const std::string stored = m_home.storeText();
  for (const int button : {wxID_CANCEL, wxID_CLOSE}) {
    UserHook user(true, button);
    EXPECT_EQ(ShowOptionsDialog(nullptr, *counters), button);
    EXPECT_FALSE(user.m_shown);
    EXPECT_FALSE(counters->GetPlaySounds());
    EXPECT_EQ(m_home.storeText(), stored);
  }
}

/* The main window's Preferences, as the user runs it, while another
 * process may hold the settings file's lock. */
class PreferencesUnderALock : public MainWindowFixture {
protected:
  PreferencesUnderALock() { writeWholeFile(m_home.storeFile(), kSoundsOn); }
  ~PreferencesUnderALock() override { FinishPendingSettings(); }

  /* Preferences: the user sets "Play sounds" and ends the dialog with the
   * button; answers what the dialog showed. */
  bool choose(bool tick, int button) {
    UserHook user(tick, button);
    command(wxID_PREFERENCES);
    EXPECT_EQ(user.m_dialogs, 1);
    return user.m_shown;
  }

  /* Lets the event loop run while the condition does not hold, for some
   * seconds at most; answers the condition. */
  static bool pumpUntil(const std::function<bool()>& done) {
    for (int turn = 0; turn < 400 && !done(); ++turn) PumpEvents();
    return done();
  }

  const std::string kSoundsOn = "[Options]\nPlaySounds=1\n";
};

/* OK returns while the lock is still held, without waiting for it; the
 * window goes on with the choice, which Options shows, and the store
 * writes it once the lock is let go, without a word. */
TEST_F(PreferencesUnderALock, OkNeverWaitsAndTheChoiceIsStoredOnceTheLockGoes) {
  const int held = holdLock(m_home.storeFile());
  ASSERT_GE(held, 0);
  const size_t waits = SettingsLockWaits();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(choose(false, wxID_OK));
  EXPECT_EQ(SettingsLockWaits(), waits);
  EXPECT_EQ(m_home.storeText(), kSoundsOn);
  EXPECT_FALSE(m_frame->GetAnswerCounters().GetPlaySounds());
  EXPECT_FALSE(choose(true, wxID_CANCEL));
  ::close(held);

  EXPECT_TRUE(pumpUntil([&] { return m_home.storeText() == "[Options]\nPlaySounds=0\n"; }))
      << m_home.storeText();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

/* A lock held for good: after the store's usual wait the choice is
 * dropped, in one line that names it. */
TEST_F(PreferencesUnderALock, AChoiceTheLockKeepsOutForGoodIsDroppedInOneLine) {
  const int held = holdLock(m_home.storeFile());
  ASSERT_GE(held, 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(choose(false, wxID_OK));
  PumpEventsFor(kLockWaitMs + 1000);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            lockedOutLine(m_home.storeFile(), "/Options/PlaySounds"));
  ::close(held);
  EXPECT_EQ(m_home.storeText(), kSoundsOn);
}

/* A choice kept for the lock never lands after a later one: neither when
 * the later one is kept too, nor when it is stored at once. */
TEST_F(PreferencesUnderALock, ALaterChoiceIsNeverOverwrittenByAnEarlierOne) {
  int held = holdLock(m_home.storeFile());
  ASSERT_GE(held, 0);
  choose(false, wxID_OK);
  choose(true, wxID_OK);
  choose(false, wxID_OK);
  ::close(held);
  EXPECT_TRUE(pumpUntil([&] { return m_home.storeText() == "[Options]\nPlaySounds=0\n"; }))
      << m_home.storeText();

  held = holdLock(m_home.storeFile());
  ASSERT_GE(held, 0);
  choose(true, wxID_OK);
  ::close(held);
  choose(false, wxID_OK);
  PumpEventsFor(500); /* several of the store's tries */
  EXPECT_EQ(m_home.storeText(), "[Options]\nPlaySounds=0\n");
  EXPECT_FALSE(m_frame->GetAnswerCounters().GetPlaySounds());
}

/* A full disk: each choice the user makes and confirms is dropped in a
 * line of its own that names the setting, and the window goes on with
 * the file's value, as the line says, which Options shows next. */
class PreferencesOnAFullDisk : public PreferencesUnderALock {};

TEST_F(PreferencesOnAFullDisk, EachChoiceIsSaidAndTheFileRules) {
  const std::string stored =
      "[Options]\nPlaySounds=0\n# " + std::string(200 * 1024, 'x') + "\n";
  writeWholeFile(m_home.storeFile(), stored);
  m_frame->GetAnswerCounters().LoadPreferences();
  testing::internal::CaptureStderr();
  std::vector<bool> shown;
  {
    const FileSizeLimit disk(64 * 1024);
    ASSERT_TRUE(disk.set());
    for (int choice = 0; choice < 2; ++choice) {
      shown.push_back(choose(true, wxID_OK));
      EXPECT_FALSE(m_frame->GetAnswerCounters().GetPlaySounds());
    }
  }
  const std::string line = droppedLine(
      m_home.storeFile(), "cannot be written (File too large)", "/Options/PlaySounds");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
  EXPECT_EQ(shown, (std::vector<bool>{false, false}));
  EXPECT_EQ(m_home.storeText(), stored);
}

}  // namespace
