/*
 * The current language environment and data root (language_state.h).
 */
#include "language_state.h"

#include "mrd_env.h"
#include "program_dir.h"

LanguageState::LanguageState() = default;

LanguageState::~LanguageState() = default;

MRDEnv* CurrentMRDEnv() {
  const LanguageState* state = LanguageState::GetCurrent();
  // No current state and a state without an environment both give null, so callers test one
  // condition.
  return state == nullptr ? nullptr : state->m_mrdEnv.get();
}

std::string GetDataRoot() {
  const LanguageState* state = LanguageState::GetCurrent();
  // Without a current state an empty directory still goes to dataRootOf, so this never fails.
  const wxString root = dataRootOf(state == nullptr ? wxString() : state->m_programDir);
  return std::string(root.utf8_str());
}

wxString GetDocDir() { return wxString::FromUTF8(GetDataRoot()) + "doc/"; }
