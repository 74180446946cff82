/*
 * Gives each test state a folder of its own. fillLanguageState sets the program directory to bin
 * in the folder and installs a new MRDEnv, storing the parsed JSON under the edition database's
 * name when text is given. TestDataRoot makes db beside bin, and open replaces the MRDEnv.
 */
#include "support_language.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "monadex/foundation/json_reader.h"

void fillLanguageState(LanguageState& state, const TempFolder& folder, const std::string* json) {
  state.m_programDir = wxString::FromUTF8(folder.file("bin"));
  state.m_mrdEnv.reset(new MRDEnv());
  if (json == nullptr) return;
  JSONReader reader;
  bool parsed = false;
  std::unique_ptr<JSONValue> document(reader.parse(*json, parsed));
  EXPECT_TRUE(parsed) << reader.getError();
  state.m_mrdEnv->storeDatabase(kEditionDatabase, nullptr, std::move(document));
}

TestDataRoot::TestDataRoot() {
  m_state.m_programDir = wxString::FromUTF8(m_folder.file("bin"));
  wxFileName::Mkdir(wxString::FromUTF8(m_folder.file("db")));
}

TestDataRoot::~TestDataRoot() = default;

MRDEnv& TestDataRoot::open() {
  m_state.m_mrdEnv.reset(new MRDEnv());
  return *m_state.m_mrdEnv;
}
