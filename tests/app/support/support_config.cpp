/*
 * Points the settings store at a test folder and back again. SavedVariable records whether a
 * variable was set and what it held, then restores or unsets it on destruction. TempConfigHome
 * redirects HOME and XDG_CONFIG_HOME through two such members. The other helpers supply a held
 * file lock, the store's expected message lines and a cap on file size.
 */
#include "support_config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "settings_store.h"

SavedVariable::SavedVariable(const char* name) : m_name(name), m_had(false) {
  const char* current = std::getenv(name);
  if (current != nullptr) m_value = current;
  m_had = current != nullptr;
}

SavedVariable::~SavedVariable() {
  if (m_had) {
    setenv(m_name, m_value.c_str(), 1);
  } else {
    unsetenv(m_name);
  }
}

// The SavedVariable members are built before this body runs, so both old values are recorded
// before they are overwritten.
TempConfigHome::TempConfigHome() : m_savedHome("HOME"), m_savedConfigHome("XDG_CONFIG_HOME") {
  setenv("HOME", m_home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", m_home.path().c_str(), 1);
}

TempConfigHome::~TempConfigHome() = default;

std::string TempConfigHome::storeFile() const { return GetSettingsFilePath(); }

int holdLock(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string droppedLine(const std::string& file, const std::string& why,
                        const std::string& entry) {
  return "The settings file " + file + " " + why + ": the change of " + entry +
         " is dropped and the program goes on with the file's values.\n";
}

std::string lockedOutLine(const std::string& file, const std::string& entry) {
  return droppedLine(file, "is locked by another process", entry);
}

FileSizeLimit::FileSizeLimit(rlim_t size) {
  ::getrlimit(RLIMIT_FSIZE, &m_before);
  // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
  // process.
  m_signal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = m_before;
  if (size != 0) limit.rlim_cur = size;
  m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &m_before);
  std::signal(SIGXFSZ, m_signal);
}

std::string TempConfigHome::storeText() const {
  struct stat status;
  const bool file = ::stat(storeFile().c_str(), &status) == 0 && S_ISREG(status.st_mode);
  return file ? readWholeFile(storeFile()) : "";
}
