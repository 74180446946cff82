/*
 * TempConfigHome: a settings home of the test's own.
 *
 * While it lives, HOME and XDG_CONFIG_HOME point into a private folder,
 * so the program's settings store (settings_store.h) reads and writes
 * there and nowhere else.  Both variables are as they were once it is
 * gone, also when the test changed them meanwhile.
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

#endif
