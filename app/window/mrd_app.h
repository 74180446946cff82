/*
 * MRDApp: the program's toolkit application object, its start-up and
 * shut-down, and the accessors through which the rest of the program
 * reaches the application's single objects.
 *
 * Start-up (OnInit) reads top to bottom as the program starts: the random
 * generator, the application name (the root of the settings store), the
 * picture handlers, the program directory and the private fonts, a first
 * renderer, the file systems, the language environment, the two gradient
 * pictures, "/TSet", the main window at its size with its icon, the
 * renderer for the real screen, the front page, the update check and the
 * date of the check.  Shut-down (OnExit) first gives the settings that
 * another process's lock kept out their last try, then undoes the
 * start-up in reverse.
 *
 * The object owns the application state (mrd_app_state.h) for its whole
 * life and makes it the current one; the static accessors read the
 * current state and answer null for what start-up has not made yet.  The
 * language lookups, the quiz pages and the image handler, below the
 * window, read the same objects through states of their own, which the
 * application's state is (mrd_app_state.h), so they find them the same
 * way in the program and in tests that make a state of their own.
 *
 * Settings live in the program's settings store (settings_store.h):
 * $XDG_CONFIG_HOME/MorphodrillSpanishApp.conf (~/.config when the
 * variable is unset), its folder made when missing; a store that cannot
 * be written leaves the program on the file's values, or on its defaults
 * where the file cannot be read either.  No exception of an event handler
 * leaves the event loop: its text goes to the standard error stream and
 * the program carries on.
 */
#ifndef MRD_APP_H
#define MRD_APP_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "calendar_date.h"
#include "settings_store.h"

class BrowserLauncher;
class MRDAppState;
class FontEnv;
class MRDAnswerCounters;
class MRDEnv;
class MRDFrame;
class UpdateFetcher;

/* The program's version, which the update check asks about. */
extern const char kProgramVersion[]; /* "1.8.0" */

/* The application name, the root of the settings store, is
 * kApplicationName (settings_store.h). */
/* The main window's title. */
extern const char kMainWindowTitle[]; /* "Morphodrill" */

class MRDApp : public wxApp {
public:
  /* Makes the application state and makes it current: no objects yet,
   * test mode off, statistics not computed, last check 1-1-1. */
  MRDApp();
  ~MRDApp() override;

  bool OnInit() override;
  int OnExit() override;
  /* Writes the exception's text to the standard error stream; true: the
   * event loop goes on. */
  bool OnExceptionInMainLoop() override;

  /* Replaces the renderer with a new one at the resolutions (dots per
   * inch) and the scale, with the data root's two word fonts, black on
   * white, and answers it.  Pictures served before stay as they were
   * drawn.  Writes a line to the standard error stream when the
   * "GentiumPlus" face is missing, without which word images of the
   * Latin-script languages are blank. */
  virtual FontEnv* CreateFontEnv(int xResolution, int yResolution, double scale);

  /* Keeps today's UTC date and writes it to "/Update/DateOfLastCheck"
   * (calendar_date.h's text) in the settings store, without waiting for
   * another process's lock on the file: while one holds it, the store
   * tries the date again on a timer for as long as a write would wait,
   * and at shut-down (StoreSettingSoon). */
  void StoreDateOfLastCheck();

  /* Sets the program directory from the process (program_dir.h).
   * Virtual so that a test can start the program on a data root of its
   * choosing. */
  virtual void LocateProgramDir();
  /* Registers every ".ttf" file of the data root's font folder, in name order,
   * with the toolkit as the application's own font, before any window
   * exists; each accepted path joins GetPrivateFonts. */
  void LoadPrivateFonts();
  /* The toolkit can neither unregister a private font nor announce a font
   * change on this platform, so this does nothing; the list stays. */
  void UnloadPrivateFonts();

  const std::vector<wxString>& GetPrivateFonts() const { return m_privateFonts; }
  const CalendarDate& GetLastCheckDate() const { return m_lastCheckDate; }
  bool GetTestMode() const;

  /* The language environment; null before start-up has made it. */
  static MRDEnv* GetMRDEnv();
  /* The word-image renderer; null before start-up has made it. */
  static FontEnv* GetFontEnv();
  /* The main window; null before it is made and after it is destroyed. */
  static MRDFrame* GetFrame();

  /* The main window's answer counters, sound and sound setting, which the
   * quiz pages read and update; null while no main window (and no test)
   * has registered them. */
  static MRDAnswerCounters* GetAnswerCounters();

  /* The browser and the update server as the state names them, or the
   * system's browser and HTTPS when it names none (and without a state). */
  static BrowserLauncher& GetBrowserLauncher();
  static UpdateFetcher& GetUpdateFetcher();

  /* Statistics (app_statistics.h).  getQuizStats leaves the numbers as
   * they were for a language without a slot; getTagStats raises
   * MonadexException ("MRDapp::getTagStats(): Unknown language: " + the
   * language) for one.  The lookups' TagsException passes through. */
  static void getQuizStats(const std::string& language, int32_t& total_quizzes,
                           int32_t& images_in_quizzes);
  static void getTagStats(const std::string& language, int32_t& forms, int32_t& lemmas);
  static void ResetStatistics();

  /* The update check (update_checker.h): a new checker replaces the last
   * one and fetches; true when an update or an upgrade is offered for
   * this version, with the six values copied out; false leaves them
   * untouched.  Not silent, a progress dialog shows while it waits. */
  static bool CheckForUpdate(bool& update_found, bool& upgrade_found,
                             std::string& update_version, std::string& upgrade_version,
                             std::string& update_message, std::string& upgrade_message,
                             bool silent);
  /* The download step of an accepted offer; closes the main window when
   * the browser was started on the download. */
  static void RunUpdate(bool upgrade);

private:
  std::unique_ptr<MRDAppState> m_state;
  std::vector<wxString> m_privateFonts;
  CalendarDate m_lastCheckDate;

  wxDECLARE_CLASS(MRDApp);
  wxDECLARE_EVENT_TABLE();
};

/* The application object; null when the process's toolkit application is
 * not an MRDApp (tests of single windows). */
MRDApp* GetMRDApp();

#endif
