/*
 * The main window's test fixture (support_main_window.h).
 */
#include "support_main_window.h"

#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>

#include <fstream>
#include <sstream>

#include "gui_test.h"
#include "monadex/foundation/base64.h"
#include "monadex/foundation/json_reader.h"
#include "mrd_app.h"
#include "mrd_env.h"
#include "my_html_window.h"
#include "support_fonts.h"
#include "support_imgfs.h"
#include "vesk_page.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/* Every drawn picture, as the database would hold it. */
void storeDrawnPictures(MRDEnv& env) {
  wxDir folder(MORPHODRILL_PICTURES_DIR);
  ASSERT_TRUE(folder.IsOpened()) << MORPHODRILL_PICTURES_DIR;
  wxString name;
  for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
       more = folder.GetNext(&name)) {
    const std::string bytes =
        readFile(std::string(MORPHODRILL_PICTURES_DIR) + "/" + std::string(name.utf8_str()));
    env.storePicture(
        std::string(name.utf8_str()),
        base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  }
}

}  // namespace

MainWindowFixture::MainWindowFixture()
    : m_launcher(new RecordingLauncher()), m_fetcher(new ScriptedFetcher()), m_frame(nullptr) {
  wxFileName::Mkdir(wxString::FromUTF8(m_root.file("bin")));
  wxFileName::Mkdir(wxString::FromUTF8(m_root.file("doc")));
  wxCopyFile(MORPHODRILL_STAGE_DIR "/doc/Users-Guide.htb",
             wxString::FromUTF8(m_root.file("doc/Users-Guide.htb")));
  m_state.m_programDir = wxString::FromUTF8(m_root.file("bin"));
  m_state.m_browserLauncher.reset(m_launcher);
  m_state.m_updateFetcher.reset(m_fetcher);
  m_state.m_fontEnv = programRenderer(96, 96, 1.0);
  registerImageHandlers();

  m_state.m_mrdEnv.reset(new MRDEnv());
  JSONReader reader;
  bool parsed = false;
  std::unique_ptr<JSONValue> document(
      reader.parse(readFile(MORPHODRILL_SPANISH_JSON), parsed));
  EXPECT_TRUE(parsed) << MORPHODRILL_SPANISH_JSON;
  m_state.m_mrdEnv->storeDatabase(kEditionDatabase, nullptr, std::move(document));
  storeDrawnPictures(*m_state.m_mrdEnv);

  m_frame =
      new TestFrame(nullptr, wxID_ANY, "Morphodrill", wxDefaultPosition, wxSize(1020, 730),
                    wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxBORDER_THEME);
  m_frame->Show(true);
  PumpEvents();
  m_frame->GoToURL("home:", false);
  PumpEvents();
}

MainWindowFixture::~MainWindowFixture() { destroyFrame(); }

TestFrame* MainWindowFixture::frame() const {
  return MRDApp::GetFrame() == nullptr ? nullptr : m_frame;
}

void MainWindowFixture::destroyFrame() {
  if (frame() != nullptr) delete m_frame;
  m_frame = nullptr;
  PumpEvents();
}

std::string MainWindowFixture::shownText() const {
  return pageText(*m_frame->GetHtmlWindow());
}

std::string MainWindowFixture::linkOf(const std::string& text) const {
  const VeskHtmlCell* word = findWord(text);
  if (word == nullptr || word->GetLink() == nullptr) return "";
  return std::string(word->GetLink()->GetHref().utf8_str());
}

const VeskHtmlCell* MainWindowFixture::findWord(const std::string& text) const {
  return findWordCell(*m_frame->GetHtmlWindow(), text);
}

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

void MainWindowFixture::command(int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(m_frame);
  m_frame->GetEventHandler()->ProcessEvent(event);
}

const std::vector<std::string>& MainWindowFixture::history() const {
  return m_frame->GetHistory().GetEntries();
}
