/*
 * The Options dialog, shown modally under a hook that plays the user: it
 * shows the stored setting, OK stores the check box's state, Cancel
 * changes nothing, in a configuration home of the test's own.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/statline.h>

#include <memory>
#include <set>
#include <string>

#include "answer_counters.h"
#include "mrd_app_state.h"
#include "options_dialog.h"
#include "support_config.h"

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

}  // namespace
