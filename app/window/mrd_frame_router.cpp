/*
 * The main window's URL router, its page history and its navigation
 * commands (mrd_frame.h).
 */
#include "mrd_frame.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <exception>

#include "answer_counters.h"
#include "monadex/foundation/monadex_exception.h"
#include "my_html_window.h"
#include "program_pages.h"
#include "quiz_url.h"

// Sends each URL by its prefix to a page builder, the browser or an error box. GoToURL wraps the
// routing so that any exception becomes one message box. Each visit to a quiz page is stored in
// the history with its quiz run, and the counters are switched to that run before the page is
// built. Back and forward replay stored URLs with fromHistory set, so they record nothing. This is
// the caption of every router message box.
const char kRouterErrorCaption[] = "Something went wrong... oops...";

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  // A text shorter than the prefix compares unequal, and the match is case-sensitive, so "HOME:"
  // falls through to the error box.
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

void showRouterError(const wxString& text) {
  wxMessageBox(text, kRouterErrorCaption, wxOK | wxCENTRE, nullptr);
}

}  // namespace

void MRDFrame::GoToURL(const std::string& url, bool fromHistory) {
  wxString failure;
  bool failed = false;
  {
    // The busy cursor ends with this block, before any error box is shown.
    wxBusyCursor busy;
    try {
      RouteURL(url, fromHistory);
    } catch (const MonadexException& exception) {
      failure = wxString::FromUTF8(exception.text());
      failed = true;
    } catch (const std::exception& exception) {
      failure = wxString::FromUTF8(exception.what());
      failed = true;
    } catch (...) {
      failure = "An unknown exception occurred.";
      failed = true;
    }
  }
  if (failed) showRouterError(failure);
}

void MRDFrame::RouteURL(const std::string& url, bool fromHistory) {
  const wxString wide_url = wxString::FromUTF8(url);
  if (startsWith(url, "#")) {
    std::string ignored;
    m_htmlWindow->LoadPage(wide_url, ignored);
  } else if (startsWith(url, "home:")) {
    ShowHomePage();
    if (!fromHistory) PushHistory(url);
  } else if (startsWith(url, "quiz://")) {
    // A page from the history keeps the run it was stored with, so a rebuilt answer page counts
    // nothing twice.
    const int32_t run = fromHistory ? m_history.GetRun() : RunOfNewVisit(url);
    // The run is set before HandleQuizUrl builds the page.
    m_counters->SetRun(run);
    SetPageOrReport(HandleQuizUrl(url), kPageErrorPrefix);
    const wxString anchor = GetQuizUrlAnchor(url);
    // Scrolling waits until the page is loaded, since the anchor is in it.
    if (!anchor.empty()) m_htmlWindow->ScrollToAnchor(anchor);
    if (!fromHistory) m_history.Push(url, run);
  } else if (startsWith(url, "statistics://")) {
    ShowStatisticsPage();
    if (!fromHistory) PushHistory(url);
  } else if (startsWith(url, "http://")) {
    // Failure to launch is not reported here, unlike the website command.
    LaunchBrowser(wide_url);
  } else {
    showRouterError("Error opening URL:" + wide_url);
  }
}

/* The start form is the only one that sends "question_limit": a question
 * asked with it begins a new run, and so does a quiz page visited from
 * outside any run.  Every other visit goes on in the run of the page it
 * comes from. */
int32_t MRDFrame::RunOfNewVisit(const std::string& url) {
  const QuizUrl parsed = ParseQuizUrl(url);
  const bool starts_run =
      parsed.command == "question" && parsed.params.count("question_limit") != 0;
  // A history run of 0 means the current page belongs to no run. With the history at run 3, a
  // plain answer stays in run 3; a question from the start form takes m_lastRun + 1.
  if (!starts_run && m_history.GetRun() != 0) return m_history.GetRun();
  // The addition is done unsigned so that it wraps without signed overflow. From -1 it reaches 0,
  // which is then skipped to 1.
  m_lastRun = static_cast<int32_t>(static_cast<uint32_t>(m_lastRun) + 1u);
  if (m_lastRun == 0) m_lastRun = 1; /* 0 stands for no run */
  return m_lastRun;
}

void MRDFrame::SetPageOrReport(const wxString& page, const char* error_prefix) {
  std::string error;
  if (m_htmlWindow->SetPage(page, error)) return;
  // MyHtmlWindow::SetPage answers false on a MonadexException without filling in the error, and
  // then only the prefix is shown.
  showRouterError(wxString::FromUTF8(error_prefix + error));
}

void MRDFrame::PushHistory(const std::string& url) { m_history.Push(url); }

void MRDFrame::OnBack(wxCommandEvent&) {
  std::string url;
  // At the start of the history Back answers false and nothing happens.
  if (m_history.Back(url)) GoToURL(url, true);
}

void MRDFrame::OnForward(wxCommandEvent&) {
  std::string url;
  if (m_history.Forward(url)) GoToURL(url, true);
}

void MRDFrame::OnUpdateBack(wxUpdateUIEvent& event) { event.Enable(m_history.CanGoBack()); }

void MRDFrame::OnUpdateForward(wxUpdateUIEvent& event) {
  event.Enable(m_history.CanGoForward());
}

// These are new visits and so are recorded. A choose page carries no "question_limit", so opening
// it while a run is current continues that run.
void MRDFrame::OnHome(wxCommandEvent&) { GoToURL("home:", false); }
void MRDFrame::OnQuizGreek(wxCommandEvent&) { GoToURL("quiz://greek/choose/", false); }
void MRDFrame::OnQuizHebrew(wxCommandEvent&) { GoToURL("quiz://hebrew/choose/", false); }
void MRDFrame::OnQuizSpanish(wxCommandEvent&) { GoToURL("quiz://spanish/choose/", false); }
void MRDFrame::OnQuizItalian(wxCommandEvent&) { GoToURL("quiz://italian/choose/", false); }
void MRDFrame::OnQuizLatin(wxCommandEvent&) { GoToURL("quiz://latin/choose/", false); }
void MRDFrame::OnQuizAramaic(wxCommandEvent&) { GoToURL("quiz://aramaic/choose/", false); }
