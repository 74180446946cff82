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

SettingsHome::SettingsHome() : m_savedHome("HOME"), m_savedConfigHome("XDG_CONFIG_HOME") {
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

namespace {

/* Every test starts the program on an application object that has never
 * started, as a process of its own would: the object a test used is
 * replaced before the next test.  What the toolkit keeps for the whole
 * process (fonts, picture and file handlers) stays, as the program's
 * start-up expects of a second start in one process. */
class NewApplicationForEachTest : public testing::EmptyTestEventListener {
public:
  NewApplicationForEachTest(int argc, char** argv) : m_argc(argc), m_argv(argv) {}
  void OnTestStart(const testing::TestInfo&) override {
    if (m_used) {
      delete wxTheApp;
      StartupTestApp* app = new StartupTestApp;
      wxApp::SetInstance(app);
      app->argc = m_argc;
      app->argv.Init(m_argc, m_argv);
    }
    m_used = true;
  }

private:
  int m_argc;
  char** m_argv;
  bool m_used = false;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new StartupTestApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "The toolkit could not start (no display?)\n");
    return 1;
  }
  testing::UnitTest::GetInstance()->listeners().Append(
      new NewApplicationForEachTest(argc, argv));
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
