/*
 * The main window's front and statistics pages and its About dialog
 * (mrd_frame.h).
 */
#include "mrd_frame.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "mrd_app.h"
#include "my_html_window.h"
#include "program_pages.h"
#include "update_settings.h"

// Builds the front and statistics pages and hands each to the page area through SetPageOrReport,
// with a prefix of its own for reporting a refusal. The About dialog shows the about text, with
// the web site address, in a one-tab notebook.
void MRDFrame::ShowHomePage() {
  SetPageOrReport(wxString::FromUTF8(BuildHomePage()), kFrontPageErrorPrefix);
}

void MRDFrame::ShowStatisticsPage() {
  const std::string page = BuildStatisticsPage(BuildStatisticsTable());
  SetPageOrReport(wxString::FromUTF8(page), kStatisticsPageErrorPrefix);
}

// The numbers come from the Spanish database only; the four counters start at zero before MRDApp
// fills them in.
std::string MRDFrame::BuildStatisticsTable() {
  int32_t forms = 0;
  int32_t lemmas = 0;
  int32_t total_quizzes = 0;
  int32_t images_in_quizzes = 0;
  MRDApp::getTagStats("spanish", forms, lemmas);
  MRDApp::getQuizStats("spanish", total_quizzes, images_in_quizzes);
  return ::BuildStatisticsTable(forms, lemmas, total_quizzes, images_in_quizzes);
}

void MRDFrame::OnAbout(wxCommandEvent&) {
  wxDialog dialog(this, wxID_ANY, "About the program");
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  wxNotebook* notebook =
      new wxNotebook(&dialog, wxID_ANY, wxDefaultPosition, wxSize(500, 400), wxNB_TOP);
  MyHtmlWindow* page = new MyHtmlWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        VESKHTML_SCROLLBAR_AUTO);
  page->SetBorderWidth(0);
  std::string ignored;
  const std::string website(GetWebSiteAddress().utf8_str());
  page->SetPage(wxString::FromUTF8(BuildAboutText(website)), ignored);
  notebook->AddPage(page, "About", true);

  sizer->Add(notebook, 1, wxALL, 10);
  sizer->Add(new wxStaticLine(&dialog, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  sizer->Add(new wxButton(&dialog, wxID_OK, "Ok"), 0, wxALIGN_CENTER | wxALL, 15);
  dialog.SetSizerAndFit(sizer);
  dialog.CentreOnScreen(wxBOTH);
  // The dialog lives on the stack, so it and its child windows go when the modal loop ends.
  dialog.ShowModal();
}
