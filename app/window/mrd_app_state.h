/*
 * The application's state: the program directory, the language
 * environment, the word-image renderer, the main window and its answer
 * counters, the statistics caches, the last update check and the ways out
 * to the browser and the update server, which every part of the program
 * reaches through MRDApp (mrd_app.h) and GetDataRoot.
 *
 * The folders below the window find what the application has made through
 * a state of their own: the language environment and the program
 * directory (language_state.h), the renderer (renderer_state.h) and the
 * answer counters (quiz_state.h).  The application's state is each of
 * those, so that making it hands them all over at once.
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

#include <functional>
#include <memory>

#include "app_statistics.h"
#include "current_instance.h"
#include "language_state.h"
#include "quiz_state.h"
#include "renderer_state.h"

class BrowserLauncher;
class MRDFrame;
class UpdateChecker;
class UpdateFetcher;

class MRDAppState : public LanguageState,
                    public RendererState,
                    public QuizState,
                    public CurrentInstance<MRDAppState> {
public:
  MRDAppState();
  ~MRDAppState();

  /* The state the application (or a test) has made; null when none. */
  using CurrentInstance<MRDAppState>::GetCurrent;

  /* The main window, not owned: the toolkit destroys it.  The window sets
   * it when it is made and clears it when it is destroyed. */
  MRDFrame* m_frame = nullptr;

  /* How the main window remakes the renderer for the screen it shows on:
   * the application object's MRDApp::CreateFontEnv, which it hands over
   * when it is made.  Empty without an application object (tests of
   * single windows), where the renderer stays as it is. */
  std::function<void(int xResolution, int yResolution, double scale)> m_createFontEnv;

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

#endif
