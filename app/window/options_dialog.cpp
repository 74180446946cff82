/*
 * The Options dialog (options_dialog.h).
 */
#include "options_dialog.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "answer_counters.h"

int ShowOptionsDialog(wxWindow* parent, MRDAnswerCounters& counters) {
  counters.LoadPreferences();
  wxDialog dialog(parent, wxID_ANY, "Options");
  wxCheckBox* play_sounds = new wxCheckBox(&dialog, wxID_ANY, "Play sounds");
  play_sounds->SetValue(counters.GetPlaySounds());

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(play_sounds, 1, wxALL, 10);
  sizer->Add(new wxStaticLine(&dialog, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL, 2);
  dialog.SetSizerAndFit(sizer);
  /* The standard buttons take the focus as they are made; the first key
   * belongs to the setting, so that Space ticks it rather than closing. */
  play_sounds->SetFocus();
  dialog.CentreOnScreen(wxBOTH);

  const int result = dialog.ShowModal();
  if (result == wxID_OK) {
    counters.SetPlaySounds(play_sounds->GetValue());
    counters.SavePreferences();
  }
  return result;
}
