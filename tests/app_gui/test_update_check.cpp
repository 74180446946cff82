/*
 * The update check from the main window's command, with the update server
 * played by a fetcher that answers a description: the offers in both
 * orders, the download step, no host, no answer, no browser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test.h"
#include "mrd_app.h"
#include "mrd_app_state.h"
#include "progress_timer.h"
#include "settings_store.h"
#include "support_main_window.h"
#include "update_checker.h"

namespace {

typedef std::vector<wxString> Titles;

const char kHost[] = "updates.morphodrill.test";
const char kUpdateUri[] = "https://updates.morphodrill.test/u/update-1.9.0.exe";
const char kUpgradeUri[] = "https://updates.morphodrill.test/u/upgrade-2.0.0.exe";

std::string entry(const std::string& uri, const std::string& version, const std::string& kind,
                  const std::string& message, const std::string& from = "1.8.0") {
  // Builds one offer of the description: its download uri, version, English message, and a list
  // named by kind ("updatefrom" or "upgradefrom") that holds the version it is offered from.
  // Nothing is escaped, so arguments must hold no double quotes or backslashes.
  return "{\"uri\": \"" + uri + "\", \"version\": \"" + version +
         "\", \"messages\": {\"en\": \"" + message + "\"}, \"" + kind + "\": [\"" + from +
         "\"]}";
}

class UpdateCheck : public MainWindowFixture {
protected:
  UpdateCheck() {
    // Each test starts with a host, so the check reaches the fetcher.
    WriteSetting("/Update/Host", wxString(kHost));
    // Both offers start from 1.8.0, in this order: the update first, then the upgrade.
    m_fetcher->answer =
        "{\"Win32\": [" + entry(kUpdateUri, "1.9.0", "updatefrom", "<p>An <b>update</b></p>") +
        ", " + entry(kUpgradeUri, "2.0.0", "upgradefrom", "<p>An upgrade</p>") + "]}";
  }
};

TEST_F(UpdateCheck, DecliningTheUpdateOffersTheUpgrade) {
  // DialogHook hands out its answers in order, one per dialog shown.
  DialogHook user;
  user.answer(wxID_CANCEL); /* the update */
  user.answer(wxID_YES);    /* the upgrade */
  user.answer(wxID_YES);    /* close and upgrade? */
  user.answer(wxID_OK);     /* the instructions */
  command(ID_CHECK_FOR_UPDATE);
  EXPECT_EQ(user.titles(), (Titles{"Update available", "Upgrade available",
                                   "Do you want to upgrade?", "Instructions"}));
  // The offer's message is shown as the body of an HTML page.
  EXPECT_NE(user.shown[0].page.find("<body><p>An <b>update</b></p></body>"), wxString::npos);
  EXPECT_NE(user.shown[1].page.find("<body><p>An upgrade</p></body>"), wxString::npos);
  EXPECT_EQ(user.shown[2].message,
            wxString("Would you like to close the program and upgrade it to the following "
                     "version 2.0.0?\n\n") +
                kUpgradeUri);
  EXPECT_EQ(user.shown[2].style & wxICON_QUESTION, wxICON_QUESTION);
  EXPECT_EQ(user.shown[3].message.rfind("The program will now close, and your favorite web "
                                        "browser will open to download the new version.",
                                        0),
            0u);
  // Only the upgrade's uri reaches the launcher; the declined update opens nothing.
  EXPECT_EQ(m_launcher->urls, (std::vector<wxString>{kUpgradeUri}));
  /* Asked twice: the check, and again before the download. */
  ASSERT_EQ(m_fetcher->urls.size(), 2u);
  // The address is the host setting plus a fixed path; test mode appends ".test"
  // (TestModeAsksForTheTestDescription).
  EXPECT_EQ(m_fetcher->urls[0],
            std::string("https://") + kHost + "/updates/version1x/mrdesp/remote_esp.json");
  EXPECT_EQ(m_fetcher->userAgents[0], GetUserAgent());
  /* The program closes for the installer. */
  PumpEvents();
  EXPECT_EQ(MRDApp::GetFrame(), nullptr);
}

TEST_F(UpdateCheck, AnAcceptedUpdateEndsTheCommand) {
  DialogHook user;
  user.answer(wxID_YES); /* the update */
  // After an accepted update no upgrade is offered; "No" ends everything, and the launcher stays
  // unused while the frame stays open.
  user.answer(wxID_NO);  /* not now */
  command(ID_CHECK_FOR_UPDATE);
  EXPECT_EQ(user.titles(), (Titles{"Update available", "Do you want to update?"}));
  EXPECT_EQ(user.shown[1].message,
            wxString("Would you like to close the program and update it to the following "
                     "version 1.9.0?\n\n") +
                kUpdateUri);
  EXPECT_TRUE(m_launcher->urls.empty());
  EXPECT_NE(MRDApp::GetFrame(), nullptr);
}

TEST_F(UpdateCheck, TheCloseBoxDeclines) {
  DialogHook user;
  user.answer(wxID_CANCEL);
  // The close box at the upgrade offer acts as a refusal: no confirmation follows, and no second
  // fetch is made for the download.
  user.answer(wxID_CLOSE);
  command(ID_CHECK_FOR_UPDATE);
  EXPECT_EQ(user.titles(), (Titles{"Update available", "Upgrade available"}));
  EXPECT_EQ(m_fetcher->urls.size(), 1u);
}

TEST_F(UpdateCheck, TestModeAsksForTheTestDescription) {
  m_state.m_testMode = true;
  DialogHook user;
  user.answer(wxID_CANCEL);
  user.answer(wxID_CANCEL);
  command(ID_CHECK_FOR_UPDATE);
  ASSERT_EQ(m_fetcher->urls.size(), 1u);
  EXPECT_EQ(m_fetcher->urls[0], std::string("https://") + kHost +
                                    "/updates/version1x/mrdesp/remote_esp.json.test");
}

TEST_F(UpdateCheck, NothingOffered) {
  struct Case {
    const char* what;
    const char* host;
    bool fetches;
    std::string answer;
    size_t fetched;
  } const cases[] = {
      /* No host: nothing is asked of anybody. */
      {"no host", "", true, "{}", 0},
      {"no answer", kHost, false, "", 1},
      {"no JSON", kHost, true, "<html>", 1},
      {"no entry for this version", kHost, true,
       "{\"Win32\": [" + entry(kUpdateUri, "1.9.0", "updatefrom", "x", "1.7.0") + "]}", 1},
      {"a download elsewhere", kHost, true,
       "{\"Win32\": [" + entry("https://elsewhere.test/x.exe", "1.9.0", "updatefrom", "x") +
           "]}",
       1},
  };
  for (const Case& c : cases) {
    WriteSetting("/Update/Host", wxString(c.host));
    m_fetcher->fetches = c.fetches;
    m_fetcher->answer = c.answer;
    // Reset per case so the count checked below belongs to this case alone.
    m_fetcher->urls.clear();
    DialogHook user;
    command(ID_CHECK_FOR_UPDATE);
    ASSERT_EQ(user.shown.size(), 1u) << c.what;
    EXPECT_EQ(user.shown[0].title, "No Update Available") << c.what;
    EXPECT_EQ(user.shown[0].message, "No update is currently available.") << c.what;
    EXPECT_EQ(m_fetcher->urls.size(), c.fetched) << c.what;
  }
  /* The silent check says nothing at all. */
  WriteSetting("/Update/Host", wxString());
  DialogHook user;
  bool update = false, upgrade = false;
  std::string texts[4];
  // The last argument makes the check silent: with no host it answers false and shows no dialog,
  // not even "No Update Available".
  EXPECT_FALSE(
      MRDApp::CheckForUpdate(update, upgrade, texts[0], texts[1], texts[2], texts[3], true));
  EXPECT_TRUE(user.shown.empty());
}

TEST_F(UpdateCheck, ABrowserThatDoesNotStart) {
  m_launcher->starts = false;
  DialogHook user;
  user.answer(wxID_YES); /* the update */
  user.answer(wxID_YES); /* close and update */
  user.answer(wxID_OK);  /* the instructions */
  command(ID_CHECK_FOR_UPDATE);
  EXPECT_EQ(user.titles(),
            (Titles{"Update available", "Do you want to update?", "Instructions", "Fejl"}));
  EXPECT_EQ(user.shown[3].message,
            wxString("Unfortunately, the program could not open the URL.  Instead, please try "
                     "to copy+paste the following URL into your web browser:\n\n") +
                kUpdateUri +
                "\n\nThen close the program and install from the downloaded file.");
  EXPECT_NE(MRDApp::GetFrame(), nullptr);
}

TEST_F(UpdateCheck, TheDownloadStepChecksAgain) {
  /* The description changed between the offer and the download. */
  DialogHook user;
  m_fetcher->answer =
      "{\"Win32\": [" + entry(kUpgradeUri, "2.0.0", "upgradefrom", "<p>An upgrade</p>") + "]}";
  // RunUpdate(false) looks for the update, and true for the upgrade: each finds only the other
  // kind here and says so in a message box.
  MRDApp::RunUpdate(false);
  m_fetcher->answer =
      "{\"Win32\": [" + entry(kUpdateUri, "1.9.0", "updatefrom", "<p>An update</p>") + "]}";
  MRDApp::RunUpdate(true);
  // A failed fetch at the download step gives the error message, not "none available".
  m_fetcher->fetches = false;
  MRDApp::RunUpdate(true);
  EXPECT_EQ(user.titles(), (Titles{"Message", "Message", "Message"}));
  ASSERT_EQ(user.shown.size(), 3u);
  EXPECT_EQ(user.shown[0].message, "No updates are available.");
  EXPECT_EQ(user.shown[1].message, "No upgrades are available.");
  EXPECT_EQ(user.shown[2].message,
            "An error occurred while checking for updates.\n\nPlease try again later.");
  EXPECT_TRUE(m_launcher->urls.empty());
}

TEST_F(UpdateCheck, TheProgressDialogPulsesAtEveryTick) {
  // The dialog is parented to the main frame; the timer it starts repeats every 1000 ms.
  ProgDlgTimer progress(kCheckingMessage, kCheckingTitle, 100);
  wxProgressDialog* dialog = progress.GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetParent(), m_frame);
  EXPECT_EQ(dialog->GetTitle(), "Checking for update...");
  EXPECT_EQ(dialog->GetMessage(), kCheckingMessage);
  EXPECT_TRUE(progress.IsRunning());
  EXPECT_EQ(progress.GetInterval(), 1000);
  EXPECT_FALSE(progress.IsOneShot());
  progress.SetValue(40);
  EXPECT_EQ(dialog->GetValue(), 40);
  /* A tick pulses and keeps the dialog and the timer going. */
  progress.Notify();
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_TRUE(progress.IsRunning());
}

}  // namespace
