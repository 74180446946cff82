/*
 * The update check's progress dialog (progress_timer.h).
 */
#include "progress_timer.h"

#include "mrd_app.h"
#include "mrd_frame.h"

const char kCheckingTitle[] = "Checking for update...";
const char kCheckingMessage[] =
    "Now checking for update.  Please be patient, even if the progress bar below doesn't "
    "move for a while.";

namespace {

const int kTickMs = 1000;

}  // namespace

// The dialog's parent is the main window from MRDApp::GetFrame(); wxPD_AUTO_HIDE hides the dialog
// once it reaches maximum, and wxPD_ELAPSED_TIME shows how long the check has run.
ProgDlgTimer::ProgDlgTimer(const wxString& message, const wxString& title, int maximum)
    : m_dialog(new wxProgressDialog(title, message, maximum, MRDApp::GetFrame(),
                                    wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH)) {
  // Pulses at once, so the gauge is in its indeterminate mode from the start, without waiting a
  // second for the first tick.
  m_dialog->Pulse(wxString());
  Start(kTickMs, wxTIMER_CONTINUOUS);
}

// The destructor body runs before the member is destroyed, so the timer is stopped before the
// dialog it pulses is deleted.
ProgDlgTimer::~ProgDlgTimer() { Stop(); }

void ProgDlgTimer::SetValue(int value) { m_dialog->Update(value, wxString()); }

void ProgDlgTimer::Notify() { m_dialog->Pulse(wxString()); }
