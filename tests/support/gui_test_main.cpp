// main() of every display test program: starts a wxApp without an event
// loop of its own, registers the image handlers, turns toolkit assertions
// into test failures (gui_test.h), then runs GoogleTest.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "gui_test.h"

namespace {

class GuiTestApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new GuiTestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
    fprintf(stderr, "The toolkit could not start (no display?)\n");
    return 1;
  }
  wxInitAllImageHandlers();
  wxSetAssertHandler(OnToolkitAssertion);
  int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
