/*
 * The main window's remaining commands: exit, help, the web site, the
 * update check with its offer dialog, and the preferences
 * (mrd_frame.h).
 */
#include "mrd_frame.h"

#include <wx/dialog.h>
#include <wx/html/helpctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "answer_counters.h"
#include "browser_launcher.h"
#include "help_controller.h"
#include "mrd_app.h"
#include "mrd_app_state.h"
#include "my_html_window.h"
#include "options_dialog.h"
#include "update_message_window.h"
#include "update_settings.h"

// Handles the window's remaining commands. Exit closes the frame. Help makes its controller on
// first use from the user's guide under the data root. The website command falls back on a message
// box that names the address when the browser does not start. The update check asks MRDApp, offers
// what it found in a modal dialog and runs whatever the user accepts. Preferences open the options
// dialog over the frame's own answer counters.
void MRDFrame::OnExit(wxCommandEvent&) { Close(true); }

void MRDFrame::OnHelp(wxCommandEvent&) {
  // The controller is made and given its book once; every later call only shows the contents
  // again.
  if (!m_helpController) {
    m_helpController.reset(new MRDHelpController());
    m_helpController->AddBook(wxString::FromUTF8(GetDataRoot() + "doc/Users-Guide.htb"),
                              false);
  }
  m_helpController->DisplayContents();
}

void MRDFrame::OnVisitWebsite(wxCommandEvent&) {
  const wxString website = GetWebSiteAddress();
  if (LaunchBrowser(website)) return;
  wxMessageBox("Sorry, I could not launch the web browser.\nPlease open your web browser and "
               "visit:\n\n" +
                   website,
               "Could not launch web browser", wxOK | wxICON_INFORMATION, this);
}

bool MRDFrame::LaunchBrowser(const wxString& url) {
  // Goes through the free function of the same name, with the application's launcher, so a
  // launcher put into the state decides what happens to the address.
  return ::LaunchBrowser(MRDApp::GetBrowserLauncher(), url);
}

void MRDFrame::OnCheckForUpdateMenu(wxCommandEvent&) { OnCheckForUpdate(); }

void MRDFrame::OnCheckForUpdate() {
  bool update_found = false;
  bool upgrade_found = false;
  std::string update_version;
  std::string upgrade_version;
  std::string update_message;
  std::string upgrade_message;
  if (!MRDApp::CheckForUpdate(update_found, upgrade_found, update_version, upgrade_version,
                              update_message, upgrade_message, false)) {
    wxMessageBox("No update is currently available.", "No Update Available",
                 wxOK | wxICON_INFORMATION, this);
    return;
  }
  // The update is offered first. The upgrade is offered only when no update was found or the user
  // declined it: with both found and the update cancelled, the upgrade dialog follows.
  if (update_found && AskUpdate(false, update_message)) {
    MRDApp::RunUpdate(false);
  } else if (upgrade_found && AskUpdate(true, upgrade_message)) {
    MRDApp::RunUpdate(true);
  }
}

bool MRDFrame::AskUpdate(bool isUpgrade, const std::string& message) {
  // An upgrade gets the larger message area, 450 x 350 against 300 x 200.
  wxDialog dialog(this, wxID_ANY, isUpgrade ? "Upgrade available" : "Update available");
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  /* The message is the update server's text: its links open nothing but
   * the update host's pages. */
  MyHtmlWindow* page =
      new UpdateMessageWindow(&dialog, isUpgrade ? wxSize(450, 350) : wxSize(300, 200));
  page->SetBorderWidth(0);
  sizer->Add(page, 1, wxALL, 10);
  sizer->Add(new wxStaticLine(&dialog, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxYES | wxCANCEL), 0, wxRIGHT, 10);
  std::string ignored;
  // The server's fragment is wrapped into a whole XHTML document. A refused message is not
  // reported, and the dialog still opens.
  page->SetPage(wxString::FromUTF8("<?xml version=\"1.0\" encoding=\"utf-8\"?><html><head>"
                                   "</head><body>" +
                                   message + "</body></html>"),
                ignored);
  dialog.SetSizerAndFit(sizer);
  dialog.CentreOnScreen(wxBOTH);
  // Only Yes counts; Cancel or closing the dialog answers false.
  return dialog.ShowModal() == wxID_YES;
}

void MRDFrame::OnPreferences(wxCommandEvent&) { ShowOptionsDialog(this, *m_counters); }

// Preferences stay enabled at all times.
void MRDFrame::OnUpdatePreferences(wxUpdateUIEvent& event) { event.Enable(true); }
