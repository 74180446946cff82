/*
 * The program: a toolkit application that makes the application state as
 * start-up does (the program directory, the word-image renderer, the file
 * systems, the language environment), then the main window, and goes to
 * the front page.
 *
 * The start-up's remaining steps (private fonts, the renderer for the
 * screen, the gradient pictures, the window icon, "/TSet", the update
 * check at start and the date of the last check) join here with the
 * application object's own start-up.
 */
#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/fs_mem.h>
#include <wx/image.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "fh_font_env.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "mrd_frame.h"
#include "mrd_fs.h"
#include "program_dir.h"

namespace {

const char kApplicationName[] = "MorphodrillSpanishApp";
const char kMainWindowTitle[] = "Morphodrill";

}  // namespace

class MorphodrillApp : public wxApp {
public:
  bool OnInit() override {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    SetAppName(kApplicationName);
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);

    m_state.reset(new MRDAppState());
    m_state->m_programDir = locateProgramDir();
    std::unique_ptr<FHFontEnv> renderer(new FHFontEnv(90, 90, 1.0));
    renderer->addFont(GetDataRoot() + "font/SILEOT.ttf");
    renderer->addFont(GetDataRoot() + "font/GentiumPlus-R.ttf");
    renderer->setBackgroundColour(RGBAColour(255, 255, 255, 255));
    renderer->setForegroundColour(RGBAColour(0, 0, 0, 255));
    m_state->m_fontEnv = std::move(renderer);

    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxFileSystem::AddHandler(new MRDFSHandler);
    m_state->m_mrdEnv.reset(new MRDEnv());

    MRDFrame* frame =
        new MRDFrame(nullptr, wxID_ANY, kMainWindowTitle, wxDefaultPosition, wxSize(1020, 730),
                     wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxBORDER_THEME);
    frame->Show(true);
    SetTopWindow(frame);
    Yield(true);
    frame->GoToURL("home:", false);
    return true;
  }

  int OnExit() override {
    m_state.reset();
    return wxApp::OnExit();
  }

private:
  std::unique_ptr<MRDAppState> m_state;
};

wxIMPLEMENT_APP(MorphodrillApp);
