/*
 * Points HOME and XDG_CONFIG_HOME at a private folder for the life of a TempConfigHome and makes a
 * wxFileConfig there the current store, restoring both variables afterwards. close() clears the
 * global before destroying the store, so the global never points at a freed store. restart()
 * reopens the store from the file.
 */
#include "support_config.h"

#include <wx/filename.h>

#include <cstdlib>

namespace {

const char kAppName[] = "MorphodrillSpanishApp";

// Returns whether the variable existed, so restoreVariable unsets one that was absent instead of
// setting it to empty. It writes m_previousHome, which is declared before m_hadHome and is
// therefore already constructed.
bool saveVariable(const char* name, std::string& value) {
  const char* current = std::getenv(name);
  if (current != nullptr) value = current;
  return current != nullptr;
}

void restoreVariable(const char* name, bool had, const std::string& value) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

TempConfigHome::TempConfigHome()
    : m_hadHome(saveVariable("HOME", m_previousHome)),
      m_hadConfigHome(saveVariable("XDG_CONFIG_HOME", m_previousConfigHome)) {
  setenv("HOME", m_home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", m_home.path().c_str(), 1);
  open();
}

TempConfigHome::~TempConfigHome() {
  close();
  restoreVariable("HOME", m_hadHome, m_previousHome);
  restoreVariable("XDG_CONFIG_HOME", m_hadConfigHome, m_previousConfigHome);
}

void TempConfigHome::open() {
  m_store.reset(new wxFileConfig(kAppName));
  wxConfigBase::Set(m_store.get());
}

void TempConfigHome::close() {
  wxConfigBase::Set(nullptr);
  m_store.reset();
}

void TempConfigHome::restart() {
  close();
  open();
}

std::string TempConfigHome::storeFile() const {
  return std::string(wxFileConfig::GetLocalFileName(kAppName).utf8_str());
}

std::string TempConfigHome::storeText() const {
  return wxFileName::FileExists(wxString::FromUTF8(storeFile())) ? readWholeFile(storeFile())
                                                                 : "";
}
