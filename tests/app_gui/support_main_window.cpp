/*
 * The main window's test fixture (support_main_window.h).
 */
#include "support_main_window.h"

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>

#include "gui_test.h"
#include "mrd_app.h"
#include "mrd_env.h"
#include "my_html_window.h"
#include "support_fonts.h"
#include "support_imgfs.h"
#include "vesk_page.h"

// m_launcher and m_fetcher keep raw pointers to objects that m_state takes ownership of below. The
// pointers stay valid only as long as m_state holds them.
MainWindowFixture::MainWindowFixture()
    : m_launcher(new RecordingLauncher()), m_fetcher(new ScriptedFetcher()), m_frame(nullptr) {
  // A bin, doc and db folder are made under the test's own root, and the staged help book and
  // database are copied into them, so each test works on its own copies.
  wxFileName::Mkdir(wxString::FromUTF8(m_root.file("bin")));
  wxFileName::Mkdir(wxString::FromUTF8(m_root.file("doc")));
  wxFileName::Mkdir(wxString::FromUTF8(m_root.file("db")));
  wxCopyFile(MORPHODRILL_STAGE_DIR "/doc/Users-Guide.htb",
             wxString::FromUTF8(m_root.file("doc/Users-Guide.htb")));
  wxCopyFile(MORPHODRILL_STAGE_DIR "/db/spanish",
             wxString::FromUTF8(m_root.file("db/spanish")));
  // The program directory points at the copy's bin folder, beside the doc and db folders just
  // filled.
  m_state.m_programDir = wxString::FromUTF8(m_root.file("bin"));
  m_state.m_browserLauncher.reset(m_launcher);
  m_state.m_updateFetcher.reset(m_fetcher);
  m_state.m_fontEnv = programRenderer(96, 96, 1.0);
  registerImageHandlers();

  // MRDEnv is made after the program directory is set. If no edition document is found, the
  // expected database path is printed.
  m_state.m_mrdEnv.reset(new MRDEnv());
  EXPECT_TRUE(m_state.m_mrdEnv->hasEditionDocument()) << MRDEnv::getDatabasePath("spanish");

  m_frame =
      new TestFrame(nullptr, wxID_ANY, "Morphodrill", wxDefaultPosition, wxSize(1020, 730),
                    wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxBORDER_THEME);
  // Events are pumped after showing the window and again after going home, so layout and page
  // loading are finished before a test starts.
  m_frame->Show(true);
  PumpEvents();
  m_frame->GoToURL("home:", false);
  PumpEvents();
}

MainWindowFixture::~MainWindowFixture() { destroyFrame(); }

// Returns null once the application no longer knows any frame, for example after the Exit command
// closed the window itself. m_frame may then point at a window that is already gone.
TestFrame* MainWindowFixture::frame() const {
  return MRDApp::GetFrame() == nullptr ? nullptr : m_frame;
}

void MainWindowFixture::destroyFrame() {
  // The frame is deleted only while the application still knows it, so a frame that closed itself
  // is not deleted twice. Calling this again is harmless.
  if (frame() != nullptr) delete m_frame;
  m_frame = nullptr;
  PumpEvents();
}

std::string MainWindowFixture::shownText() const {
  return pageText(*m_frame->GetHtmlWindow());
}

// Returns "" when no word cell has the text or when the cell has no link.
std::string MainWindowFixture::linkOf(const std::string& text) const {
  const VeskHtmlCell* word = findWord(text);
  if (word == nullptr || word->GetLink() == nullptr) return "";
  return std::string(word->GetLink()->GetHref().utf8_str());
}

const VeskHtmlCell* MainWindowFixture::findWord(const std::string& text) const {
  return findWordCell(*m_frame->GetHtmlWindow(), text);
}

// Aims at the word's middle: its absolute corner plus half its size, changed into window
// coordinates. Example: corner (10, 20), width 40, height 12 gives (30, 26) before scrolling. If
// the word is missing, the ASSERT ends only this helper.
void MainWindowFixture::releaseOver(const std::string& text, wxEventType type) {
  const VeskHtmlCell* word = findWord(text);
  ASSERT_NE(word, nullptr) << text;
  MyHtmlWindow* html = m_frame->GetHtmlWindow();
  const wxPoint corner = word->GetAbsPos();
  const wxPoint point = html->CalcScrolledPosition(
      wxPoint(corner.x + word->GetWidth() / 2, corner.y + word->GetHeight() / 2));
  wxMouseEvent event(type);
  event.SetPosition(point);
  event.SetEventObject(html);
  html->GetEventHandler()->ProcessEvent(event);
}

// Sends a menu event to the frame's handler, the same event a menu item or its accelerator sends.
void MainWindowFixture::command(int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(m_frame);
  m_frame->GetEventHandler()->ProcessEvent(event);
}

const std::vector<std::string>& MainWindowFixture::history() const {
  return m_frame->GetHistory().GetEntries();
}
