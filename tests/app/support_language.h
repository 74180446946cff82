/*
 * Application states for the language tests.
 *
 * LanguageFixture: a program directory in a folder of the test's own and
 * an MRDEnv that holds a configuration document read from JSON text, as
 * the database would have delivered it, under the edition database's
 * name.  Lookups reach it through MRDApp::GetMRDEnv while it lives.  The
 * reader delivers every list in the reverse of its written order, so
 * fixtures write their lists last element first.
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

#include "mrd_app_state.h"
#include "mrd_env.h"
#include "support_config.h"
#include "support_temp_folder.h"

class LanguageFixture {
public:
  /* No document: an MRDEnv whose database could not be opened. */
  LanguageFixture();
  /* The document of the JSON text (which must parse). */
  explicit LanguageFixture(const std::string& json);

  MRDAppState& state() { return m_state; }

private:
  TempFolder m_folder;
  MRDAppState m_state;
};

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
  MRDAppState m_state;
};

#endif
