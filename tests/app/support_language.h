/*
 * An application state for the language tests: a program directory in a
 * folder of the test's own, and an MRDEnv that holds a configuration
 * document read from JSON text, as the database would have delivered it,
 * under the edition database's name.  Lookups reach it through
 * MRDApp::GetMRDEnv while the fixture lives.
 *
 * The reader delivers every list in the reverse of its written order, so
 * fixtures write their lists last element first.
 */
#ifndef SUPPORT_LANGUAGE_H
#define SUPPORT_LANGUAGE_H

#include <memory>
#include <string>

#include "mrd_app_state.h"
#include "support_temp_folder.h"

class LanguageFixture {
public:
  /* No document: an MRDEnv whose database could not be opened. */
  LanguageFixture();
  /* The document of the JSON text (which must parse). */
  explicit LanguageFixture(const std::string& json);

  const TempFolder& folder() const { return m_folder; }
  MRDAppState& state() { return m_state; }

private:
  TempFolder m_folder;
  MRDAppState m_state;
};

#endif
