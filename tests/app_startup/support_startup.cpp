/*
 * The start-up tests' application object, settings home and main
 * (support_startup.h).
 */
#include "support_startup.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "gui_test.h"
#include "mrd_app_state.h"

void StartupTestApp::LocateProgramDir() {
  MRDAppState::GetCurrent()->m_programDir = programDir;
}

StartupTestApp& startupApp() { return *static_cast<StartupTestApp*>(wxTheApp); }

SettingsHome::SettingsHome() {
  setenv("HOME", m_home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

SettingsHome::~SettingsHome() = default;

void ExpectLinesNamingTheSettings(const std::string& said, const std::string& home,
                                  int count) {
  std::istringstream lines(said);
  int naming = 0;
  for (std::string line; std::getline(lines, line);) {
    naming += line.find(home + "/.config/MorphodrillSpanishApp.conf") != std::string::npos;
  }
  EXPECT_EQ(naming, count) << said;
  EXPECT_EQ(said.find("configuration file"), std::string::npos) << said;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new StartupTestApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "The toolkit could not start (no display?)\n");
    return 1;
  }
  wxSetAssertHandler(OnToolkitAssertion);
  /* Log messages to the standard error stream: no message box waits for a
   * user at the end. */
  delete wxLog::SetActiveTarget(new wxLogStderr());
  const int result = RUN_ALL_TESTS();
  const int selected = testing::UnitTest::GetInstance()->test_to_run_count();
  wxEntryCleanup();
  if (selected == 0) {
    std::fprintf(stderr, "No test selected\n");
    return 1;
  }
  return result;
}
