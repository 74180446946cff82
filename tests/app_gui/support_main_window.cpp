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

/* The first page view among the window's descendants. */
MyHtmlWindow* findPageView(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (MyHtmlWindow* page = dynamic_cast<MyHtmlWindow*>(child)) return page;
    if (MyHtmlWindow* page = findPageView(child)) return page;
  }
  return nullptr;
}

wxNotebook* findNotebook(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (wxNotebook* notebook = dynamic_cast<wxNotebook*>(child)) return notebook;
  }
  return nullptr;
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

int DialogHook::Enter(wxDialog* dialog) {
  ShownDialog seen;
  seen.title = dialog->GetTitle();
  if (wxMessageDialogBase* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
    seen.message = box->GetMessage();
    seen.style = box->GetMessageDialogStyle();
  }
  if (MyHtmlWindow* page = findPageView(dialog)) seen.page = page->GetPageSource();
  if (wxNotebook* notebook = findNotebook(dialog)) {
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
      seen.tabs.push_back(notebook->GetPageText(i));
    }
    seen.notebookSize = notebook->GetSize();
  }
  shown.push_back(seen);
  if (m_answers.empty()) return wxID_OK;
  const int code = m_answers.front();
  m_answers.pop_front();
  return code;
}

std::vector<wxString> DialogHook::titles() const {
  std::vector<wxString> result;
  for (const ShownDialog& dialog : shown) result.push_back(dialog.title);
  return result;
}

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

namespace {

void appendWords(const VeskHtmlCell* cell, std::string& text) {
  for (; cell != nullptr; cell = cell->GetNext()) {
    if (const VeskHtmlWordCell* word = dynamic_cast<const VeskHtmlWordCell*>(cell)) {
      text += std::string(word->GetText().utf8_str());
    }
    appendWords(cell->GetFirstChild(), text);
  }
}

const VeskHtmlCell* findWordIn(const VeskHtmlCell* cell, const std::string& text) {
  for (; cell != nullptr; cell = cell->GetNext()) {
    if (const VeskHtmlWordCell* word = dynamic_cast<const VeskHtmlWordCell*>(cell)) {
      if (std::string(word->GetText().utf8_str()) == text) return word;
    }
    if (const VeskHtmlCell* found = findWordIn(cell->GetFirstChild(), text)) return found;
  }
  return nullptr;
}

}  // namespace

std::string MainWindowFixture::shownText() const {
  std::string text;
  appendWords(m_frame->GetHtmlWindow()->GetRootCell(), text);
  return text;
}

std::string MainWindowFixture::linkOf(const std::string& text) const {
  const VeskHtmlCell* word = findWord(text);
  if (word == nullptr || word->GetLink() == nullptr) return "";
  return std::string(word->GetLink()->GetHref().utf8_str());
}

const VeskHtmlCell* MainWindowFixture::findWord(const std::string& text) const {
  const VeskHtmlContainerCell* root = m_frame->GetHtmlWindow()->GetRootCell();
  return root == nullptr ? nullptr : findWordIn(root, text);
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
