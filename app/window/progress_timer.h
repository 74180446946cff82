/*
 * ProgDlgTimer: the progress dialog of an interactive update check, with
 * the timer that keeps it moving.
 *
 * While the update check waits for the server it shows this dialog
 * (parented to the main window) in its indeterminate mode: pulsed once
 * when made and again at every tick of its repeating 1000 ms timer.
 * Deleting it stops the timer and closes the dialog.
 */
#ifndef PROGRESS_TIMER_H
#define PROGRESS_TIMER_H

#include <memory>

#include <wx/progdlg.h>
#include <wx/timer.h>

class ProgDlgTimer : public wxTimer {
public:
  ProgDlgTimer(const wxString& message, const wxString& title, int maximum);
  ~ProgDlgTimer() override;

  /* Sets the dialog to the value, with an empty message. */
  virtual void SetValue(int value);

  /* A tick: the dialog pulses. */
  void Notify() override;

  wxProgressDialog* GetDialog() const { return m_dialog.get(); }

private:
  std::unique_ptr<wxProgressDialog> m_dialog;
};

/* The texts of the update check's progress dialog. */
extern const char kCheckingTitle[];   /* "Checking for update..." */
extern const char kCheckingMessage[]; /* "Now checking for update.  Please be ..." */

#endif
