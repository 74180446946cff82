/*
 * MRDApp's life cycle: construction, start-up, the renderer, the date of
 * the last check, private fonts and shut-down (mrd_app.h).
 */
#include "mrd_app.h"

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/display.h>
#include <wx/filesys.h>
#include <wx/font.h>
#include <wx/fs_arc.h>
#include <wx/fs_mem.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>

#include "app_pictures.h"
#include "fh_font_env.h"
#include "monadex/foundation/monadex_exception.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "mrd_frame.h"
#include "mrd_fs.h"
#include "program_dir.h"
#include "startup_rules.h"
#include "update_settings.h"

wxIMPLEMENT_CLASS(MRDApp, wxApp);

// clang-format off
wxBEGIN_EVENT_TABLE(MRDApp, wxApp)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
  /* The face without which the Latin-script word images are blank. */
  const char kWordFontName[] = "GentiumPlus";

  /* The toolkit always has a BMP handler, and a second start-up in one
   * process finds the others too: each type is registered once. */
  void addImageHandler(wxImageHandler * handler) {
    if (wxImage::FindHandler(handler->GetType()) != nullptr) {
      delete handler;
    } else {
      wxImage::AddHandler(handler);
    }
  }

  wxString fromUTF8(const std::string& text) { return wxString::FromUTF8(text); }

  /* Tells the user that the language database is not there; the pages
   * explain the rest. */
  void reportMissingDatabase() {
    const std::string path = MRDEnv::getDatabasePath(kEditionDatabase);
    wxMessageBox("The language database could not be opened:\n\n" + fromUTF8(path) +
                     "\n\nThe quizzes cannot be shown without it.",
                 kMainWindowTitle, wxOK | wxICON_ERROR, nullptr);
  }

}  // namespace

MRDApp::MRDApp() : m_state(new MRDAppState()), m_lastCheckDate{1, 1, 1} {
  m_state->m_createFontEnv = [this](int xResolution, int yResolution, double scale) {
    CreateFontEnv(xResolution, yResolution, scale);
  };
  ResetStatistics();
}

MRDApp::~MRDApp() = default;

bool MRDApp::OnInit() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  SetAppName(kApplicationName);
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  /* The settings are the program's own store (settings_store.h).  A
   * store of the toolkit's would rewrite the whole file from its copy at
   * exit, and tell of a failure in a message box. */
  wxConfigBase::DontCreateOnDemand();

  addImageHandler(new wxXPMHandler);
  addImageHandler(new wxPNGHandler);
  addImageHandler(new wxBMPHandler);
  addImageHandler(new wxJPEGHandler);
  addImageHandler(new wxGIFHandler);

  LocateProgramDir();
  LoadPrivateFonts();

  m_state->m_fontEnv.reset();
  CreateFontEnv(90, 90, 1.0);

  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  wxFileSystem::AddHandler(new wxMemoryFSHandler);
  wxFileSystem::AddHandler(new MRDFSHandler);

  m_state->m_mrdEnv.reset(new MRDEnv());
  if (!m_state->m_mrdEnv->hasEditionDocument()) reportMissingDatabase();

  addGradientPictures();

  m_state->m_testMode = commandLineAsksTestMode(argv.GetArguments());

  const wxSize size = mainWindowSize(wxGetClientDisplayRect().GetSize());
  MRDFrame* frame = new MRDFrame(nullptr, wxID_ANY, kMainWindowTitle, wxDefaultPosition, size,
                                 wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxBORDER_THEME);
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(makeWindowIconImage()));
  frame->SetIcon(icon);
  frame->Show(true);
  SetTopWindow(frame);

  Yield(true);

  frame->InitFontEnv();
  frame->GoToURL("home:", false);

  /* Without an update host the program never connects. */
  if (!GetUpdateHost().empty()) {
    bool update_found = false;
    bool upgrade_found = false;
    std::string versions[2];
    std::string messages[2];
    if (CheckForUpdate(update_found, upgrade_found, versions[0], versions[1], messages[0],
                       messages[1], true)) {
      frame->OnCheckForUpdate();
    }
  }
  StoreDateOfLastCheck();
  return true;
}

int MRDApp::OnExit() {
  FinishPendingSettings(); /* the last try of what a lock kept out */
  removeGradientPictures();
  m_state->m_mrdEnv.reset();
  UnloadPrivateFonts();
  m_state->m_fontEnv.reset();
  return wxApp::OnExit();
}

bool MRDApp::OnExceptionInMainLoop() {
  try {
    throw;
  } catch (const MonadexException& exception) {
    std::cerr << exception.text() << "\n";
  } catch (const std::exception& exception) {
    std::cerr << exception.what() << "\n";
  } catch (...) {
    std::cerr << "An unknown exception occurred.\n";
  }
  return true;
}

FontEnv* MRDApp::CreateFontEnv(int xResolution, int yResolution, double scale) {
  m_state->m_fontEnv.reset();
  std::unique_ptr<FHFontEnv> renderer(new FHFontEnv(xResolution, yResolution, scale));
  renderer->addFont(GetDataRoot() + "font/SILEOT.ttf");
  renderer->addFont(GetDataRoot() + "font/GentiumPlus-R.ttf");
  renderer->setBackgroundColour(RGBAColour(255, 255, 255, 255));
  renderer->setForegroundColour(RGBAColour(0, 0, 0, 255));
  if (renderer->getFontRecord(kWordFontName).faceIndex < 0) {
    std::cerr << "The font " << kWordFontName << " is missing (" << GetDataRoot()
              << "font/GentiumPlus-R.ttf): word images will be blank.\n";
  }
  m_state->m_fontEnv = std::move(renderer);
  return m_state->m_fontEnv.get();
}

void MRDApp::StoreDateOfLastCheck() {
  const int32_t day = today();
  m_lastCheckDate = dateFromDaysSince2000(day);
  /* The window must not wait on another process's lock. */
  WriteDateOfLastCheck(day);
}

void MRDApp::LocateProgramDir() { m_state->m_programDir = locateProgramDir(); }

void MRDApp::LoadPrivateFonts() {
  wxDir folder(fromUTF8(GetDataRoot() + "font"));
  if (!folder.IsOpened()) return;
  std::vector<wxString> paths;
  wxString name;
  for (bool more = folder.GetFirst(&name, "*.ttf", wxDIR_FILES); more;
       more = folder.GetNext(&name)) {
    paths.push_back(folder.GetNameWithSep() + name);
  }
  std::sort(paths.begin(), paths.end());
  for (const wxString& path : paths) {
    if (wxFont::AddPrivateFont(path)) m_privateFonts.push_back(path);
  }
}

void MRDApp::UnloadPrivateFonts() {}

bool MRDApp::GetTestMode() const { return m_state->m_testMode; }

MRDApp* GetMRDApp() { return wxDynamicCast(wxTheApp, MRDApp); }
