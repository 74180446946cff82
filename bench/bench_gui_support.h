/*
 * What the benchmarks that need a display share: the toolkit started
 * without an application of its own, and widgets shown in frames of their
 * own that live for the whole run.
 */
#ifndef MORPHODRILL_BENCH_GUI_SUPPORT_H
#define MORPHODRILL_BENCH_GUI_SUPPORT_H

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cstdint>
#include <cstdio>

namespace bench_gui_support {

class BenchApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

/* Starts the toolkit on the display; false, and says why, without one.
 * Only the program's name reaches the toolkit: the rest of the command
 * line is the benchmark library's. */
inline bool startToolkit(char** argv) {
  wxApp::SetInstance(new BenchApp);
  int wx_argc = 1;
  if (!wxEntryStart(wx_argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr,
                 "The toolkit could not start: this benchmark needs a display (xvfb-run)\n");
    return false;
  }
  return true;
}

/* A widget of the given kind in a shown frame of its own, made on the
 * first call and kept for the run; each slot is a widget of its own. */
template <class Window, int Slot = 0>
Window* keptWindow(const char* title, const wxSize& client) {
  static Window* window = [&] {
    auto* frame = new wxFrame(nullptr, wxID_ANY, title);
    frame->SetClientSize(client);
    auto* shown = new Window(frame, wxID_ANY, wxDefaultPosition, client);
    frame->Show();
    wxTheApp->Yield(true);
    return shown;
  }();
  return window;
}

/* Counts the paints of a window; its own paint handler runs after. */
class PaintCounter {
public:
  explicit PaintCounter(wxWindow* window) : m_window(window) {
    m_window->Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
  }
  ~PaintCounter() { m_window->Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }
  int64_t count() const { return m_count; }

private:
  void OnPaint(wxPaintEvent& event) {
    ++m_count;
    event.Skip();
  }
  wxWindow* m_window;
  int64_t m_count = 0;
};

/* Lets the toolkit deliver its events until the window has painted once
 * (a frame just shown may not be on the display yet), for two seconds at
 * most; false when it did not paint. */
inline bool waitUntilPainted(wxWindow* window) {
  PaintCounter painted(window);
  for (int k = 0; k < 200 && painted.count() == 0; ++k) {
    window->Refresh();
    window->Update();
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  return painted.count() > 0;
}

}  // namespace bench_gui_support

#endif
