/*
 * Language states for the tests.
 *
 * LanguageFixture: a program directory in a folder of the test's own and
 * an MRDEnv that holds a configuration document read from JSON text, as
 * the database would have delivered it, under the edition database's
 * name.  Lookups reach it through CurrentMRDEnv while it lives.  The
 * reader delivers every list in the reverse of its written order, so
 * fixtures write their lists last element first.  LanguageFixtureOf
 * makes a state of another kind current instead, such as the
 * application's whole state (mrd_app_state.h) for its statistics.
 *
 * TestDataRoot: a data root of the test's own, the program in bin/ and an
 * empty db/ beside it, with a settings home of its own (support_config.h),
 * so that MRDEnv opens db/spanish from there under the key the test stores
 * with WriteSetting.
 */
#ifndef SUPPORT_LANGUAGE_H
#define SUPPORT_LANGUAGE_H

#include <memory>
#include <string>

#include "language_state.h"
#include "mrd_env.h"
#include "support_config.h"
#include "support_temp_folder.h"

/* Points the state at a program directory in the folder and gives it an
 * MRDEnv, holding the document of the JSON text when there is one. */
void fillLanguageState(LanguageState& state, const TempFolder& folder, const std::string* json);

template <class State>
class LanguageFixtureOf {
public:
  /* No document: an MRDEnv whose database could not be opened. */
  LanguageFixtureOf() { fillLanguageState(m_state, m_folder, nullptr); }
  /* The document of the JSON text (which must parse). */
  explicit LanguageFixtureOf(const std::string& json) { fillLanguageState(m_state, m_folder, &json); }

  State& state() { return m_state; }

private:
  TempFolder m_folder;
  State m_state;
};

using LanguageFixture = LanguageFixtureOf<LanguageState>;

class TestDataRoot {
public:
  TestDataRoot();
  ~TestDataRoot();
  TestDataRoot(const TestDataRoot&) = delete;
  TestDataRoot& operator=(const TestDataRoot&) = delete;

  /* db/spanish, where MRDEnv looks for the edition database. */
  std::string databasePath() const { return m_folder.file("db/spanish"); }

  /* A new MRDEnv in the state, replacing the one before. */
  MRDEnv& open();

private:
  TempConfigHome m_settings;
  TempFolder m_folder;
  LanguageState m_state;
};

#endif
