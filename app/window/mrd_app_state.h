/*
 * The application's state: the program directory, the language
 * environment, the word-image renderer, the main window and its answer
 * counters, the statistics caches, the last update check and the ways out
 * to the browser and the update server, which every part of the program
 * reaches through MRDApp (mrd_app.h) and GetDataRoot.
 *
 * The application object owns one state and makes it current for its
 * whole life: constructing a state makes it the current one, destroying
 * it deletes the language environment, then the renderer, and leaves no
 * current state.  There
 * is one current state at a time.  Tests construct a state of their own to
 * stand where the application object will stand.
 *
 * While no state is current the accessors answer as before start-up: no
 * language environment, no renderer, an empty program directory (data
 * root "/").
 */
#ifndef MRD_APP_STATE_H
#define MRD_APP_STATE_H

#include <cstdint>
#include <memory>
#include <string>

#include <wx/string.h>

#include "app_statistics.h"

class BrowserLauncher;
class FontEnv;
class MRDAnswerCounters;
class MRDEnv;
class MRDFrame;
class UpdateChecker;
class UpdateFetcher;

class MRDAppState {
public:
  MRDAppState();
  ~MRDAppState();

  MRDAppState(const MRDAppState&) = delete;
  MRDAppState& operator=(const MRDAppState&) = delete;

  /* The state the application (or a test) has made; null when none. */
  static MRDAppState* GetCurrent();

  /* The directory of the executable, without a trailing "/"; empty when it
   * could not be found (program_dir.h). */
  wxString m_programDir;

  /* The language environment; made during start-up, deleted at shut-down
   * before the fonts are released. */
  std::unique_ptr<MRDEnv> m_mrdEnv;

  /* The word-image renderer; made during start-up (and remade for the
   * screen's resolution), deleted at shut-down after the fonts. */
  std::unique_ptr<FontEnv> m_fontEnv;

  /* The main window's answer counters, not owned: the main window (or a
   * test) sets it while its counters live and clears it before they go. */
  MRDAnswerCounters* m_answerCounters = nullptr;

  /* The main window, not owned: the toolkit destroys it.  The window sets
   * it when it is made and clears it when it is destroyed. */
  MRDFrame* m_frame = nullptr;

  /* Set by the command-line argument "/TSet": the update check asks for
   * the test description. */
  bool m_testMode = false;

  /* The statistics pages' numbers, computed at most once per run. */
  MRDStatisticsSlots m_statistics;

  /* The most recent update checker; replaced by every check. */
  std::unique_ptr<UpdateChecker> m_updateChecker;

  /* How URLs reach the browser and how the update description is fetched;
   * null: the system's browser (xdg-open) and HTTPS through libcurl.
   * Tests put recorders of their own here. */
  std::unique_ptr<BrowserLauncher> m_browserLauncher;
  std::unique_ptr<UpdateFetcher> m_updateFetcher;
};

/* The data root of the current state: the program directory's parent,
 * normalised, ending in "/", as UTF-8. */
std::string GetDataRoot();

/* The documentation folder: the data root + "doc/". */
wxString GetDocDir();

#endif
