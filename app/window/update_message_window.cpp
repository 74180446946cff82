/*
 * The page view of an update offer (update_message_window.h).
 */
#include "update_message_window.h"

#include "browser_launcher.h"
#include "mrd_app.h"
#include "update_checker.h"
#include "update_settings.h"

UpdateMessageWindow::UpdateMessageWindow(wxWindow* parent, const wxSize& size)
    : MyHtmlWindow(parent, wxID_ANY, wxDefaultPosition, size, VESKHTML_SCROLLBAR_AUTO) {}

// The body is empty, so a form in an offer's message does nothing.
void UpdateMessageWindow::OnFormSubmit(const VeskHtmlFormValues&, const std::string&,
                                       const std::string&) {}

void UpdateMessageWindow::OnLinkEvent(VeskHtmlLinkEvent& event) {
  const wxString href = event.GetLinkInfo().GetHref();
  // The host is read again at each click, and a relative, http or other-host link fails the check
  // and does nothing.
  if (IsUpdateHostAddress(GetUpdateHost(), std::string(href.utf8_str()))) {
    LaunchBrowser(MRDApp::GetBrowserLauncher(), href);
  }
}
