/*
 * MRDFrame: the program's one top-level window.
 *
 * From top to bottom it holds the owner-drawn toolbar (styled_toolbar.h)
 * and the page area (my_html_window.h), with the menu bar above and a
 * one-field status bar below.  Every page is XHTML text that the frame
 * hands to its page area; every menu command, tool, link and form ends in
 * one of the frame's handlers or in its URL router, GoToURL:
 *
 *   "#..."           scrolls the shown page to the anchor; not recorded
 *   "home:..."       the front page; recorded
 *   "quiz://..."     the quiz page of the URL (quiz_url.h); recorded
 *   "statistics://..." the statistics page; recorded
 *   "http://..."     the browser (browser_launcher.h); not recorded
 *
 * Anything else, "https://" and capital letters included, is reported in
 * a message box ("Error opening URL:" and the URL).  The router catches
 * every exception of a page builder and shows its text; a page the page
 * area refuses is reported with the widget's text.  Neither records a
 * visit.  Back and forward run the stored URL through the router again,
 * so a quiz page is built anew.  Each visit is recorded with the quiz run
 * it belongs to: a question asked from the start form (or any quiz page
 * visited outside a run) begins a new run, every other visit goes on in
 * the run of the page it leaves, and a page
 * from the history is built in its own run again; so an answer page built
 * again, or a question answered again, counts nothing a second time
 * (answer_counters.h).
 *
 * The frame owns the page history (page_history.h), the answer counters
 * with the sound and its setting (answer_counters.h), and the help
 * controller, made on first use.  While it lives it is the application
 * state's main window and its counters are the state's; destroyed, it
 * writes the sound setting and leaves the state without either.  Child
 * windows die with it in the toolkit's way.
 *
 * The window needs the application state (mrd_app_state.h) with the
 * language environment, and the "memory:" and "imgfs:" file systems, as
 * start-up makes them; its tools are the stored pictures of the language
 * database.
 */
#ifndef MRD_FRAME_H
#define MRD_FRAME_H

#include <cstdint>
#include <memory>
#include <string>

#include <wx/frame.h>

#include "page_history.h"

class MRDAnswerCounters;
class MyHtmlWindow;
class MyStyledToolBar;
class wxHtmlHelpController;
class wxMenu;
class wxMenuBar;
class wxStatusBar;

/* Command and window identifiers. */
enum {
  ID_QUIZ_GREEK = 10000,
  ID_QUIZ_HEBREW = 10001,
  ID_QUIZ_SPANISH = 10002,
  ID_QUIZ_ITALIAN = 10003,
  ID_QUIZ_LATIN = 10004,
  ID_QUIZ_ARAMAIC = 10005,
  ID_WEB_HOME = 10006,
  ID_GO_BACK = 10007,
  ID_GO_FORWARD = 10008,
  ID_GO_HOME = 10009,
  ID_CHECK_FOR_UPDATE = 10011,
  ID_VISIT_WEBSITE = 10012,
  ID_HTML_WINDOW = 10016
};

/* The caption of the router's message boxes. */
extern const char kRouterErrorCaption[]; /* "Something went wrong... oops..." */

class MRDFrame : public wxFrame {
public:
  MRDFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
           const wxSize& size, long style);
  ~MRDFrame() override;

  /* The stored picture of the name as a bitmap; an empty bitmap when its
   * data is no PNG picture.  Raises the language environment's
   * MonadexException when there is none. */
  static wxBitmap LoadStoredBitmap(const std::string& name);

  virtual void OnMaximize(wxMaximizeEvent& event);
  virtual void OnSize(wxSizeEvent& event);
  virtual void OnExit(wxCommandEvent& event);
  virtual void OnCheckForUpdateMenu(wxCommandEvent& event);
  virtual void OnCheckForUpdate();
  virtual void OnVisitWebsite(wxCommandEvent& event);
  virtual void OnHelp(wxCommandEvent& event);
  virtual void OnAbout(wxCommandEvent& event);
  virtual void OnHome(wxCommandEvent& event);
  virtual void OnQuizGreek(wxCommandEvent& event);
  virtual void OnQuizHebrew(wxCommandEvent& event);
  virtual void OnQuizLatin(wxCommandEvent& event);
  virtual void OnQuizAramaic(wxCommandEvent& event);
  virtual void OnQuizSpanish(wxCommandEvent& event);
  virtual void OnQuizItalian(wxCommandEvent& event);
  virtual void OnPreferences(wxCommandEvent& event);

  /* Remakes the application's renderer (MRDApp::CreateFontEnv) for this
   * window's screen: 96 device-independent pixels per inch converted for
   * the window, and the window's content scale factor (2 under
   * GDK_SCALE=2, where the page widget asks for "@2x" pictures).  Does
   * nothing when no application object has handed its CreateFontEnv over
   * (mrd_app_state.h). */
  virtual void InitFontEnv();

  /* The router; see the file's comment.  fromHistory: a step back or
   * forward, which records nothing. */
  void GoToURL(const std::string& url, bool fromHistory);
  void PushHistory(const std::string& url);

  void OnBack(wxCommandEvent& event);
  void OnForward(wxCommandEvent& event);
  void OnUpdateBack(wxUpdateUIEvent& event);
  void OnUpdateForward(wxUpdateUIEvent& event);
  void OnUpdatePreferences(wxUpdateUIEvent& event);

  /* The front and statistics pages into the page area. */
  void ShowHomePage();
  void ShowStatisticsPage();
  /* The statistics table from the application's statistics. */
  std::string BuildStatisticsTable();

  /* Opens the address in the browser; true when it started. */
  bool LaunchBrowser(const wxString& url);

  /* Shows the offer of an update (or upgrade) with its message, an XHTML
   * fragment; true when the user chose Yes. */
  bool AskUpdate(bool isUpgrade, const std::string& message);

  MyStyledToolBar* GetToolBarPanel() const { return m_toolBar; }
  MyHtmlWindow* GetHtmlWindow() const { return m_htmlWindow; }
  const PageHistory& GetHistory() const { return m_history; }
  MRDAnswerCounters& GetAnswerCounters() const { return *m_counters; }
  /* Null until the help is first asked for. */
  wxHtmlHelpController* GetHelpController() const { return m_helpController.get(); }

protected:
  /* Shows the page in the page area; a refused page is reported with the
   * prefix and the widget's text. */
  void SetPageOrReport(const wxString& page, const char* error_prefix);

private:
  void AddTools();
  void CreateMenus();
  /* The router without its exception guard. */
  void RouteURL(const std::string& url, bool fromHistory);
  /* The quiz run of a quiz page visited anew. */
  int32_t RunOfNewVisit(const std::string& url);

  wxMenuBar* m_menuBar;
  wxMenu* m_fileMenu;
  wxMenu* m_goMenu;
  wxMenu* m_toolsMenu;
  wxMenu* m_helpMenu;
  MyStyledToolBar* m_toolBar;
  wxStatusBar* m_statusBar;
  MyHtmlWindow* m_htmlWindow;
  std::unique_ptr<MRDAnswerCounters> m_counters;
  PageHistory m_history;
  int32_t m_lastRun = 0; /* the number of the newest quiz run */
  std::unique_ptr<wxHtmlHelpController> m_helpController;

  wxDECLARE_EVENT_TABLE();
};

#endif
