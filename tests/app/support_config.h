/*
 * TempConfigHome: a configuration home of the test's own.
 *
 * While it lives, HOME and XDG_CONFIG_HOME point into a private folder
 * and the toolkit's current configuration store is a file store of the
 * program's name made there, so settings go to that folder and nowhere
 * else.  restart() closes the store and opens it again from its file, as
 * a new run of the program would.
 */
#ifndef SUPPORT_CONFIG_H
#define SUPPORT_CONFIG_H

#include <wx/fileconf.h>

#include <memory>
#include <string>

#include "support_temp_folder.h"

class TempConfigHome {
public:
  TempConfigHome();
  ~TempConfigHome();
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  void restart();

  const std::string& home() const { return m_home.path(); }
  /* The store's file, and its text ("" before anything was written). */
  std::string storeFile() const;
  std::string storeText() const;

private:
  void open();
  void close();

  TempFolder m_home;
  std::string m_previousHome;
  std::string m_previousConfigHome;
  bool m_hadHome;
  bool m_hadConfigHome;
  std::unique_ptr<wxFileConfig> m_store;
};

#endif
