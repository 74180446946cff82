/*
 * TempConfigHome: a settings home of the test's own.
 *
 * While it lives, HOME and XDG_CONFIG_HOME point into a private folder,
 * so the program's settings store (settings_store.h) reads and writes
 * there and nowhere else.  Both variables are as they were once it is
 * gone, also when the test changed them meanwhile.
 *
 * holdLock takes a settings file's lock as another process would, and
 * lockedOutLine is what the store says of a change that lock kept out.
 */
#ifndef SUPPORT_CONFIG_H
#define SUPPORT_CONFIG_H

#include <string>

#include "support_temp_folder.h"

class TempConfigHome {
public:
  TempConfigHome();
  ~TempConfigHome();
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  const std::string& home() const { return m_home.path(); }
  /* The path of a file in the home folder. */
  std::string file(const std::string& name) const { return m_home.file(name); }
  /* The store's file, and its text ("" before anything was written). */
  std::string storeFile() const;
  std::string storeText() const;

private:
  TempFolder m_home;
  std::string m_previousHome;
  std::string m_previousConfigHome;
  bool m_hadHome;
  bool m_hadConfigHome;
};

/* Takes the file's lock as another process would (another copy in the
 * middle of a write) until the descriptor is closed; -1 when it cannot. */
int holdLock(const std::string& file);

/* The line the store says when a lock kept the entry's change out for
 * good, where the file holds settings. */
std::string lockedOutLine(const std::string& file, const std::string& entry);

#endif
