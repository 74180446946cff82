/*
 * The program's entry: the toolkit's debug assertions off and its log at
 * information level, then the toolkit's own entry, which makes the
 * application object (mrd_app.h) and runs it.
 */
#include <wx/app.h>
#include <wx/log.h>

#include "mrd_app.h"

wxIMPLEMENT_APP_NO_MAIN(MRDApp);

int main(int argc, char** argv) {
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
