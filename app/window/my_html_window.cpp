/*
 * The program's page view (my_html_window.h).
 */
#include "my_html_window.h"

#include "form_url.h"
#include "monadex/foundation/monadex_exception.h"
#include "mrd_app.h"
#include "mrd_frame.h"

// clang-format off
wxBEGIN_EVENT_TABLE(MyHtmlWindow, VeskHtmlWindow)
  EVT_VESKHTML_LINK_CLICKED(wxID_ANY, MyHtmlWindow::OnLinkEvent)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
  void goToUrl(const std::string& url) {
    if (MRDFrame* frame = MRDApp::GetFrame()) frame->GoToURL(url, false);
  }

}  // namespace

MyHtmlWindow::MyHtmlWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style)
    : VeskHtmlWindow(parent, id, pos, size, style, "htmlWindow") {}

bool MyHtmlWindow::SetPage(const wxString& source, std::string& error) {
  bool result;
  try {
    result = VeskHtmlWindow::SetPage(source, error);
  } catch (const MonadexException&) {
    return false;
  }
  SetFocus();
  return result;
}

void MyHtmlWindow::OnFormSubmit(const VeskHtmlFormValues& values, const std::string&,
                                const std::string& action) {
  goToUrl(MakeFormUrl(values, action));
}

void MyHtmlWindow::OnLinkEvent(VeskHtmlLinkEvent& event) {
  goToUrl(std::string(event.GetLinkInfo().GetHref().utf8_str()));
}
