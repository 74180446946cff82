/*
 * The cold-start benchmark's reference (bench_program.cpp): the least a
 * toolkit program does to show a window, an empty frame of the program's
 * size whose background is the colour the benchmark waits for, the
 * colour of the program's front-page heading.
 */
#include <wx/app.h>
#include <wx/frame.h>

class EmptyFrameApp : public wxApp {
public:
  bool OnInit() override {
    wxFrame* frame =
        new wxFrame(nullptr, wxID_ANY, "Empty frame", wxDefaultPosition, wxSize(1020, 730));
    frame->SetBackgroundColour(wxColour(0x24, 0x35, 0x6a));
    frame->Show(true);
    return true;
  }
};

wxIMPLEMENT_APP(EmptyFrameApp);
