/*
 * MRDApp's accessors (mrd_app.h).
 */
#include "mrd_app.h"

#include "font_env.h"
#include "mrd_app_state.h"
#include "mrd_env.h"

// Each accessor reads the current state on every call, with no caching, so it answers null
// whenever no state is current.
MRDEnv* MRDApp::GetMRDEnv() {
  const MRDAppState* state = MRDAppState::GetCurrent();
  return state == nullptr ? nullptr : state->m_mrdEnv.get();
}

FontEnv* MRDApp::GetFontEnv() {
  const MRDAppState* state = MRDAppState::GetCurrent();
  return state == nullptr ? nullptr : state->m_fontEnv.get();
}

MRDAnswerCounters* MRDApp::GetAnswerCounters() {
  const MRDAppState* state = MRDAppState::GetCurrent();
  return state == nullptr ? nullptr : state->m_answerCounters;
}
