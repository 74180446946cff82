/*
 * MyHtmlWindow: the program's page view, the Vesk widget tied to the main
 * window's URL router.
 *
 * Every HTML view of the program is one: the main window's page area, the
 * About dialog's page and the update dialog's page (which routes nothing,
 * update_message_window.h).  It adds three things
 * to the widget: a page that makes the engine throw while it is set is
 * reported as a page the window refused (false, the widget's error text,
 * no focus taken); a clicked link, left or right button alike, goes to
 * MRDFrame::GoToURL as a new visit, and the widget never loads it itself;
 * a submitted form becomes its URL (form_url.h) and goes the same way.
 * Without a main window links and forms go nowhere.  Its scroll bars are
 * classic ones, shown whenever the page is larger than the view, not
 * GTK's overlay bars, which show only while the pointer moves.
 *
 * The router replaces the page that sent the link or form, so nothing of
 * that page is used after the call.
 */
#ifndef MY_HTML_WINDOW_H
#define MY_HTML_WINDOW_H

#include <string>

#include "veskhtml/window/window.h"

class MyHtmlWindow : public VeskHtmlWindow {
public:
  MyHtmlWindow(wxWindow* parent, wxWindowID id = wxID_ANY,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = VESKHTML_SCROLLBAR_AUTO);

  /* The widget's page setting, then the keyboard focus (also when the
   * page was refused); an engine exception gives false without focus. */
  bool SetPage(const wxString& source, std::string& error) override;

  /* The form's URL to the router; the method is not used. */
  void OnFormSubmit(const VeskHtmlFormValues& values, const std::string& method,
                    const std::string& action) override;

  /* The link's href to the router.  A view that must not route its links
   * (update_message_window.h) overrides it. */
  virtual void OnLinkEvent(VeskHtmlLinkEvent& event);

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
