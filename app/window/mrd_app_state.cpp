/*
 * The application's state (mrd_app_state.h).
 */
#include "mrd_app_state.h"

#include "browser_launcher.h"
#include "font_env.h"
#include "mrd_env.h"
#include "update_checker.h"
#include "update_fetcher.h"

MRDAppState::MRDAppState() = default;

/* The language environment goes before the renderer. */
MRDAppState::~MRDAppState() {
  m_mrdEnv.reset();
  m_fontEnv.reset();
}
