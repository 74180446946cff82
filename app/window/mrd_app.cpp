/*
 * MRDApp's accessors (mrd_app.h); its life cycle is in mrd_app_startup.cpp,
 * with the program's windows.
 */
#include "mrd_app.h"

#include "browser_launcher.h"
#include "font_env.h"
#include "mrd_app_state.h"
#include "mrd_env.h"
#include "update_fetcher.h"

const char kProgramVersion[] = "1.8.0";
const char kMainWindowTitle[] = "Morphodrill";

MRDEnv* MRDApp::GetMRDEnv() { return CurrentMRDEnv(); }

FontEnv* MRDApp::GetFontEnv() { return CurrentFontEnv(); }

MRDFrame* MRDApp::GetFrame() {
  const MRDAppState* state = MRDAppState::GetCurrent();
  // Null without a current state, as well as before the window is made.
  return state == nullptr ? nullptr : state->m_frame;
}

MRDAnswerCounters* MRDApp::GetAnswerCounters() { return CurrentAnswerCounters(); }

BrowserLauncher& MRDApp::GetBrowserLauncher() {
  // A function-local static, made on the first call and kept for the process; the state is read
  // again on every call, so a launcher named by a state made later still takes precedence.
  static const std::unique_ptr<BrowserLauncher> system_launcher = makeSystemBrowserLauncher();
  const MRDAppState* state = MRDAppState::GetCurrent();
  if (state != nullptr && state->m_browserLauncher) return *state->m_browserLauncher;
  return *system_launcher;
}

UpdateFetcher& MRDApp::GetUpdateFetcher() {
  // As with the browser: the HTTPS fetcher is made once, and a fetcher named by the current state
  // replaces it on each call.
  static const std::unique_ptr<UpdateFetcher> https_fetcher = makeHttpsUpdateFetcher();
  const MRDAppState* state = MRDAppState::GetCurrent();
  if (state != nullptr && state->m_updateFetcher) return *state->m_updateFetcher;
  return *https_fetcher;
}
