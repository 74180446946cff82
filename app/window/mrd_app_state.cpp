/*
 * The current application state (mrd_app_state.h).
 */
#include "mrd_app_state.h"

#include <cassert>

#include "browser_launcher.h"
#include "font_env.h"
#include "mrd_env.h"
#include "program_dir.h"
#include "update_checker.h"
#include "update_fetcher.h"

namespace {

MRDAppState* g_current = nullptr;

}  // namespace

MRDAppState::MRDAppState() {
  assert(g_current == nullptr);
  g_current = this;
}

MRDAppState::~MRDAppState() {
  m_mrdEnv.reset();
  m_fontEnv.reset();
  if (g_current == this) g_current = nullptr;
}

MRDAppState* MRDAppState::GetCurrent() { return g_current; }

std::string GetDataRoot() {
  const MRDAppState* state = MRDAppState::GetCurrent();
  const wxString root = dataRootOf(state == nullptr ? wxString() : state->m_programDir);
  return std::string(root.utf8_str());
}

wxString GetDocDir() { return wxString::FromUTF8(GetDataRoot()) + "doc/"; }
