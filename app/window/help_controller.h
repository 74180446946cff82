/*
 * MRDHelpController: the toolkit's HTML help controller, whose frame comes
 * up laid out.
 *
 * The toolkit's help frame holds a notebook of contents, index and search
 * pages.  It shows its frame with the pages not yet shown still at their
 * first size of 20 x 20 pixels; GTK then gives the index page's list less
 * room than its scroll bars need and writes two "Gtk-CRITICAL" lines on
 * the console.  This controller lays every page out at the notebook's
 * size before the frame is shown.  The help itself is the toolkit's,
 * unchanged.
 */
#ifndef HELP_CONTROLLER_H
#define HELP_CONTROLLER_H

#include <wx/html/helpctrl.h>

class MRDHelpController : public wxHtmlHelpController {
public:
  MRDHelpController();

protected:
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override;
};

#endif
