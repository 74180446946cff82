/*
 * The main window's construction, its event table, its size handlers and
 * its destruction (mrd_frame.h).  The router, the pages and the commands
 * are in mrd_frame_router.cpp, mrd_frame_pages.cpp and
 * mrd_frame_commands.cpp.
 */
#include "mrd_frame.h"

#include <wx/html/helpctrl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <gtk/gtk.h>

#include <cstdlib>

#include "answer_counters.h"
#include "monadex/foundation/base64.h"
#include "mrd_app.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "my_html_window.h"
#include "styled_toolbar.h"

// clang-format off
wxBEGIN_EVENT_TABLE(MRDFrame, wxFrame)
  EVT_MENU(wxID_PREFERENCES, MRDFrame::OnPreferences)
  EVT_UPDATE_UI(wxID_PREFERENCES, MRDFrame::OnUpdatePreferences)
  EVT_MENU(ID_CHECK_FOR_UPDATE, MRDFrame::OnCheckForUpdateMenu)
  EVT_MENU(ID_VISIT_WEBSITE, MRDFrame::OnVisitWebsite)
  EVT_MENU(wxID_ABOUT, MRDFrame::OnAbout)
  EVT_MENU(wxID_HELP, MRDFrame::OnHelp)
  EVT_MENU(wxID_EXIT, MRDFrame::OnExit)
  EVT_MENU(ID_WEB_HOME, MRDFrame::OnVisitWebsite)
  EVT_MENU(ID_GO_BACK, MRDFrame::OnBack)
  EVT_UPDATE_UI(ID_GO_BACK, MRDFrame::OnUpdateBack)
  EVT_MENU(ID_GO_FORWARD, MRDFrame::OnForward)
  EVT_UPDATE_UI(ID_GO_FORWARD, MRDFrame::OnUpdateForward)
  EVT_MENU(ID_GO_HOME, MRDFrame::OnHome)
  EVT_MENU(ID_QUIZ_GREEK, MRDFrame::OnQuizGreek)
  EVT_MENU(ID_QUIZ_HEBREW, MRDFrame::OnQuizHebrew)
  EVT_MENU(ID_QUIZ_ARAMAIC, MRDFrame::OnQuizAramaic)
  EVT_MENU(ID_QUIZ_LATIN, MRDFrame::OnQuizLatin)
  EVT_MENU(ID_QUIZ_SPANISH, MRDFrame::OnQuizSpanish)
  EVT_MENU(ID_QUIZ_ITALIAN, MRDFrame::OnQuizItalian)
  EVT_MAXIMIZE(MRDFrame::OnMaximize)
  EVT_SIZE(MRDFrame::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
  /* One button of the toolbar. */
  struct ToolSpec {
    int id;
    const char* picture;
    const char* shortHelp;
    const char* longHelp;
  };

  const ToolSpec kLeftTools[] = {
      {ID_GO_BACK, "left_arrow.png", "Go backwards", "Go backwards in the history"},
      {ID_GO_FORWARD, "right_arrow.png", "Go forwards", "Go forwards in the history"},
      {ID_GO_HOME, "home.png", "Go home", "Go home"},
      {ID_QUIZ_SPANISH, "nunio.png", "Choose Spanish quiz", "Choose Spanish quiz"}};

  const ToolSpec kWebTool = {ID_WEB_HOME, "toolbar_program_icon.png", "",
                             "Visit the web home page"};

  const wxColour kToolBarColour(74, 74, 74, 255);

  /* A window manager that reports its decorations on request (openbox)
   * makes the toolkit realize the frame before showing it, at a
   * placeholder of 2 x 1 pixels, and show it once the report has come;
   * GTK's first layout of the shown window then runs at that placeholder,
   * and the menu bar, whose titles need 168 pixels, gets 2 (a
   * Gtk-CRITICAL on the console).  Laid out at the frame's own size
   * before it is realized, the native window starts with room for every
   * child; the window manager's answer still sets the final size. */
  void layOutNativeWindowAtFrameSize(wxFrame & frame) {
    GtkWidget* widget = frame.GetHandle();
    if (widget == nullptr || gtk_widget_get_realized(widget)) return;
    const wxSize size = frame.GetSize();
    GtkAllocation allocation = {0, 0, size.x, size.y};
    gtk_widget_set_allocation(widget, &allocation);
  }

}  // namespace

MRDFrame::MRDFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style),
      m_menuBar(nullptr),
      m_fileMenu(nullptr),
      m_goMenu(nullptr),
      m_toolsMenu(nullptr),
      m_helpMenu(nullptr),
      m_toolBar(nullptr),
      m_statusBar(nullptr),
      m_htmlWindow(nullptr) {
  SetBackgroundColour(wxColour(255, 255, 255));
  m_counters.reset(new MRDAnswerCounters(makeSystemSoundPlayer()));
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  /* Owned here until it is the frame's: the stored pictures may throw. */
  std::unique_ptr<wxBoxSizer> sizer(new wxBoxSizer(wxVERTICAL));
  sizer->SetMinSize(15, 15);
  m_toolBar = new MyStyledToolBar(LoadStoredBitmap("toolbar_background.png"), kToolBarColour,
                                  this, wxID_ANY, wxDefaultPosition, 0);
  sizer->Add(m_toolBar, 0, wxEXPAND, 0);
  AddTools();
  CreateMenus();

  m_htmlWindow = new MyHtmlWindow(this, ID_HTML_WINDOW, wxDefaultPosition, wxDefaultSize,
                                  VESKHTML_SCROLLBAR_AUTO | VESKHTML_NO_SELECTION);
  sizer->Add(m_htmlWindow, 1, wxEXPAND, 0);

  SetSizer(sizer.release());
  m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY);
  SetMenuBar(m_menuBar);
  Layout();
  Centre(wxBOTH);
  layOutNativeWindowAtFrameSize(*this);

  /* Registered once whole: a construction that throws (no stored
   * pictures without a language environment) leaves nothing behind. */
  MRDAppState* state = MRDAppState::GetCurrent();
  if (state != nullptr) {
    state->m_frame = this;
    state->m_answerCounters = m_counters.get();
  }
}

/* The counters go after this; they write the sound setting only when it
 * was changed and not saved. */
MRDFrame::~MRDFrame() {
  MRDAppState* state = MRDAppState::GetCurrent();
  if (state != nullptr && state->m_frame == this) {
    state->m_frame = nullptr;
    state->m_answerCounters = nullptr;
  }
}

wxBitmap MRDFrame::LoadStoredBitmap(const std::string& name) {
  const std::string data = loadImageData(name);
  unsigned char* bytes = nullptr;
  size_t count = 0;
  try {
    base64Decode(data, bytes, count);
  } catch (...) {
    std::free(bytes);
    throw;
  }
  wxImage image;
  {
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes, count);
    image.LoadFile(stream, wxBITMAP_TYPE_PNG, 0);
  }
  std::free(bytes);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

void MRDFrame::AddTools() {
  for (const ToolSpec& tool : kLeftTools) {
    m_toolBar->AddTool(tool.id, wxString(), LoadStoredBitmap(tool.picture), wxNullBitmap,
                       wxITEM_NORMAL, tool.shortHelp, tool.longHelp);
  }
  m_toolBar->AddStretchableSpace();
  m_toolBar->AddTool(kWebTool.id, wxString(), LoadStoredBitmap(kWebTool.picture), wxNullBitmap,
                     wxITEM_NORMAL, kWebTool.shortHelp, kWebTool.longHelp);
}

void MRDFrame::CreateMenus() {
  m_menuBar = new wxMenuBar(0);

  m_fileMenu = new wxMenu();
  m_fileMenu->Append(wxID_EXIT, _("E&xit\tCtrl-Q"), _("Exit the program"), wxITEM_NORMAL);
  m_menuBar->Append(m_fileMenu, _("&File"));

  m_goMenu = new wxMenu();
  m_goMenu->Append(ID_GO_HOME, _("&Home") + "\tCtrl-A", _("Go to the front (home) page"),
                   wxITEM_NORMAL);
  m_goMenu->Append(ID_QUIZ_SPANISH, _("&Spanish") + "\tCtrl-G", _("Start a Spanish quiz"),
                   wxITEM_NORMAL);
  m_menuBar->Append(m_goMenu, _("&Go"));

  m_toolsMenu = new wxMenu();
  m_toolsMenu->Append(wxID_PREFERENCES, _("&Preferences...") + "\tCtrl+,", _("Preferences"),
                      wxITEM_NORMAL);
  m_menuBar->Append(m_toolsMenu, _("&Tools"));

  m_helpMenu = new wxMenu();
  m_helpMenu->Append(wxID_HELP, _("&Help\tF1"), _("See the User's Guide"), wxITEM_NORMAL);
  m_helpMenu->Append(ID_CHECK_FOR_UPDATE, _("&Check for update..."),
                     _("Close the program and check for update on the Internet"),
                     wxITEM_NORMAL);
  m_helpMenu->Append(ID_VISIT_WEBSITE, _("&Visit the program's website..."),
                     _("Visit the program's website in your favorite webbrowser"),
                     wxITEM_NORMAL);
  m_helpMenu->AppendSeparator();
  m_helpMenu->Append(wxID_ABOUT, _("&About Morphodrill"), _("See the About box"),
                     wxITEM_NORMAL);
  m_menuBar->Append(m_helpMenu, _("&Help"));
}

void MRDFrame::OnMaximize(wxMaximizeEvent& event) { event.Skip(); }

void MRDFrame::OnSize(wxSizeEvent& event) {
  if (m_toolBar != nullptr) m_toolBar->Refresh(true);
  event.Skip();
}

void MRDFrame::InitFontEnv() {
  const MRDAppState* state = MRDAppState::GetCurrent();
  if (state == nullptr || !state->m_createFontEnv) return;
  const wxSize resolution = FromDIP(wxSize(96, 96));
  state->m_createFontEnv(resolution.x, resolution.y, GetContentScaleFactor());
}
