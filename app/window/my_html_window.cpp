/*
 * The program's page view (my_html_window.h).
 */
#include "my_html_window.h"

#include <gtk/gtk.h>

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

  /* GTK's overlay scroll bars appear only while the pointer moves over the
   * page, so nothing would show that a page goes on below the window's
   * edge: the view keeps classic scroll bars, which stand beside the page
   * whenever it is taller or wider than the window. */
  void keepScrollBarsShown(wxWindow& window) {
    GtkWidget* widget = window.GetHandle();
    if (widget != nullptr && GTK_IS_SCROLLED_WINDOW(widget)) {
      gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
    }
  }

}  // namespace

MyHtmlWindow::MyHtmlWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style)
    : VeskHtmlWindow(parent, id, pos, size, style, "htmlWindow") {
  keepScrollBarsShown(*this);
}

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
