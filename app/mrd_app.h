/*
 * MRDApp's accessors to the application's single objects.
 *
 * The application object (its start-up and shut-down, its windows) owns
 * the application state, mrd_app_state.h; the accessors read the current
 * state and answer null for what start-up has not made yet, so the
 * language lookups, the quiz pages and the image handler reach the
 * language environment and the renderer the same way in the program and
 * in the tests.
 */
#ifndef MRD_APP_H
#define MRD_APP_H

class FontEnv;
class MRDAnswerCounters;
class MRDEnv;

class MRDApp {
public:
  /* The language environment; null before start-up has made it. */
  static MRDEnv* GetMRDEnv();
  /* The word-image renderer; null before start-up has made it. */
  static FontEnv* GetFontEnv();

  /* The main window's answer counters, sound and sound setting, which the
   * quiz pages read and update; null while no main window (and no test)
   * has registered them. */
  static MRDAnswerCounters* GetAnswerCounters();
};

#endif
