/*
 * What the start-up tests share: the program's own application object
 * with the program directory the test chooses, and settings in a home of
 * the test's own.
 *
 * The test programs' main makes a StartupTestApp the toolkit's application
 * and starts the toolkit without running the start-up; each test runs
 * MRDApp::OnInit and MRDApp::OnExit itself, on a data root of its own and
 * on an application object that never started: the main gives each test
 * a new one, as a process of its own would.  CTest runs every test in a
 * process of its own, and each program whole in a shuffled order.
 * Toolkit assertions fail the test (gui_test.h); a main that selected no
 * test fails.
 *
 * SettingsHome makes the process a brand-new account while it lives:
 * HOME is an empty folder of its own, without .config, and
 * XDG_CONFIG_HOME is unset; both are as they were once it is gone.
 */
#ifndef SUPPORT_STARTUP_H
#define SUPPORT_STARTUP_H

#include <string>

#include <wx/string.h>

#include "mrd_app.h"
#include "support_config.h"
#include "support_temp_folder.h"

class StartupTestApp : public MRDApp {
public:
  void LocateProgramDir() override;

  /* The directory LocateProgramDir sets. */
  wxString programDir;
};

StartupTestApp& startupApp();

class SettingsHome {
public:
  SettingsHome();
  ~SettingsHome();
  SettingsHome(const SettingsHome&) = delete;
  SettingsHome& operator=(const SettingsHome&) = delete;

  const std::string& path() const { return m_home.path(); }
  /* Where the README says the settings are. */
  std::string settingsFile() const {
    return m_home.file(".config/MorphodrillSpanishApp.conf");
  }

private:
  TempFolder m_home;
  SavedVariable m_savedHome;
  SavedVariable m_savedConfigHome;
};

/* Checks what a start said on its standard error stream where the
 * settings file under home cannot be used: the lines that name the file
 * (one, or one for what a read found and one for the date the start
 * stores), and none of the toolkit's own complaints about it. */
void ExpectLinesNamingTheSettings(const std::string& said, const std::string& home, int count);

#endif
