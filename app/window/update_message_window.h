/*
 * UpdateMessageWindow: the page view of an update offer, which shows the
 * message that came with the update description.
 *
 * The message is the update server's text, not the program's, so its
 * links do not go to the main window's router as the program's own pages'
 * links do: a link opens the browser only on an https address of the
 * update host (IsUpdateHostAddress, update_checker.h), and does nothing
 * otherwise; no link and no form of the message reaches the router, the
 * quiz pages or the main window's history.
 */
#ifndef UPDATE_MESSAGE_WINDOW_H
#define UPDATE_MESSAGE_WINDOW_H

#include <string>

#include "my_html_window.h"

class UpdateMessageWindow : public MyHtmlWindow {
public:
  UpdateMessageWindow(wxWindow* parent, const wxSize& size);

  /* Forms of the message go nowhere. */
  void OnFormSubmit(const VeskHtmlFormValues& values, const std::string& method,
                    const std::string& action) override;

  /* The browser on the link's address when it is the update host's. */
  void OnLinkEvent(VeskHtmlLinkEvent& event) override;
};

#endif
