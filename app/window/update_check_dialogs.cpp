/*
 * The update check with the user: the progress dialog while the server is
 * asked, the offer, the instructions and the browser start
 * (update_checker.h), and MRDApp's check and download step (mrd_app.h).
 */
#include "update_checker.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "browser_launcher.h"
#include "mrd_app.h"
#include "mrd_app_state.h"
#include "mrd_frame.h"
#include "progress_timer.h"
#include "update_fetcher.h"
#include "update_settings.h"

namespace {

// Both MRDApp entry points ask for this language, and messageKey falls back from it when a message
// lacks it.
const char kLanguage[] = "en";

const char kInstructions[] =
    "The program will now close, and your favorite web browser will open to download the "
    "new version.\n\nOnce downloaded, please run the installer that your web browser will "
    "download. The program will then be updated/upgraded to the new version.\n\nPlease do "
    "not run the old version of the program while installing the program. Doing so may "
    "result in installation failure.";

/* A new checker in the state, replacing the last one; null without a
 * state. */
UpdateChecker* newChecker() {
  MRDAppState* state = MRDAppState::GetCurrent();
  if (state == nullptr) return nullptr;
  // The old checker is destroyed before the new one is built, so at most one exists at a time;
  // reset(new ...) alone would build the new one first.
  state->m_updateChecker.reset();
  state->m_updateChecker.reset(
      new UpdateChecker(GetUpdateHost(), state->m_testMode, MRDApp::GetUpdateFetcher()));
  return state->m_updateChecker.get();
}

wxString fromUTF8(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

bool UpdateChecker::Fetch(const std::string& language, bool silent) {
  // Earlier results go first, so after any failure the getters answer empty strings and false.
  Clear();
  m_reader.reset(new JSONReader());
  const std::string url = GetUpdateUrl();
  // Without a host this returns before any dialog is shown or any connection is made.
  if (url.empty()) return false;
  std::unique_ptr<ProgDlgTimer> progress;
  // The dialog lives in the unique_ptr, so every early return below closes it by leaving scope.
  if (!silent) progress.reset(new ProgDlgTimer(kCheckingMessage, kCheckingTitle, 100));
  // The fetch below blocks this thread, and yielding first lets the progress dialog paint; the
  // true asks wxWidgets to yield only if it is not already yielding.
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
  std::string text;
  if (!m_fetcher.Fetch(url, GetUserAgent(), text)) return false;
  // A body that does not parse also drops the reader, leaving the checker as empty as after Clear.
  if (!ReadDescription(text)) {
    Clear();
    return false;
  }
  progress.reset();
  // Evaluate answers false when nothing matched, so Fetch's false covers both a failed fetch and a
  // fetch with no match.
  return Evaluate(language);
}

bool UpdateChecker::Check(const std::string& language, bool& update_found, bool& upgrade_found,
                          std::string& update_version, std::string& upgrade_version,
                          std::string& update_message, std::string& upgrade_message) {
  if (!Fetch(language, false)) return false;
  CopyResults(update_found, upgrade_found, update_version, upgrade_version, update_message,
              upgrade_message);
  return true;
}

bool UpdateChecker::Run(const std::string& language, bool upgrade) {
  bool update_found = false;
  bool upgrade_found = false;
  std::string versions[2];
  std::string messages[2];
  if (!Check(language, update_found, upgrade_found, versions[0], versions[1], messages[0],
             messages[1])) {
    wxMessageBox("An error occurred while checking for updates.\n\nPlease try again later.",
                 "Message", wxOK);
    return false;
  }
  // Check succeeded, so at least one kind matched; this catches the case where the requested kind
  // is not among them.
  if (!(upgrade ? upgrade_found : update_found)) {
    wxMessageBox(upgrade ? "No upgrades are available." : "No updates are available.",
                 "Message", wxOK);
    return false;
  }
  // These are references to the members that Check just filled through Fetch and Evaluate.
  const std::string& version = upgrade ? m_upgradeVersion : m_updateVersion;
  const std::string& uri = upgrade ? m_upgradeURI : m_updateURI;
  const wxString kind = upgrade ? "upgrade" : "update";
  wxWindow* frame = MRDApp::GetFrame();
  const int answer = wxMessageBox(
      "Would you like to close the program and " + kind + " it to the following version " +
          fromUTF8(version) + "?\n\n" + fromUTF8(uri),
      "Do you want to " + kind + "?", wxYES_NO | wxICON_QUESTION, frame);
  if (answer != wxYES) return false;
  wxMessageBox(kInstructions, "Instructions", wxOK | wxICON_INFORMATION, frame);
  // Returning true here is what lets RunUpdate close the main window.
  if (LaunchBrowser(MRDApp::GetBrowserLauncher(), fromUTF8(uri))) return true;
  // When the browser does not start, the address is shown for copying and the program stays open.
  wxMessageBox("Unfortunately, the program could not open the URL.  Instead, please try to "
               "copy+paste the following URL into your web browser:\n\n" +
                   fromUTF8(uri) +
                   "\n\nThen close the program and install from the downloaded file.",
               "Fejl", wxOK | wxICON_ERROR, frame);
  return false;
}

bool MRDApp::CheckForUpdate(bool& update_found, bool& upgrade_found,
                            std::string& update_version, std::string& upgrade_version,
                            std::string& update_message, std::string& upgrade_message,
                            bool silent) {
  UpdateChecker* checker = newChecker();
  // On false the out parameters are left untouched, so callers must initialise them.
  if (checker == nullptr || !checker->Fetch(kLanguage, silent)) return false;
  checker->CopyResults(update_found, upgrade_found, update_version, upgrade_version,
                       update_message, upgrade_message);
  return true;
}

void MRDApp::RunUpdate(bool upgrade) {
  UpdateChecker* checker = newChecker();
  if (checker == nullptr || !checker->Run(kLanguage, upgrade)) return;
  // Close(true) forces the frame to close without a veto, and this happens only after the browser
  // has started.
  if (MRDFrame* frame = GetFrame()) frame->Close(true);
}
