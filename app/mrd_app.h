/*
 * MRDApp's accessors to the application's single objects and its
 * application-wide operations.
 *
 * The application object (its start-up and shut-down, its windows) owns
 * the application state, mrd_app_state.h; the accessors read the current
 * state and answer null for what start-up has not made yet, so the
 * language lookups, the quiz pages, the image handler and the main window
 * reach the application's objects the same way in the program and in the
 * tests.
 */
#ifndef MRD_APP_H
#define MRD_APP_H

#include <cstdint>
#include <string>

class BrowserLauncher;
class FontEnv;
class MRDAnswerCounters;
class MRDEnv;
class MRDFrame;
class UpdateFetcher;

/* The program's version, which the update check asks about. */
extern const char kProgramVersion[]; /* "1.8.0" */

class MRDApp {
public:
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
};

#endif
