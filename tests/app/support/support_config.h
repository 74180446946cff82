/*
 * TempConfigHome: a settings home of the test's own.
 *
 * While it lives, HOME and XDG_CONFIG_HOME point into a private folder,
 * so the program's settings store (settings_store.h) reads and writes
 * there and nowhere else.  Both variables are as they were once it is
 * gone, also when the test changed them meanwhile.  SavedVariable puts
 * one variable back so.
 *
 * holdLock takes a settings file's lock as another process would, and
 * droppedLine is what the store says of a change it could not store.
 * FileSizeLimit makes the disk full for the files this process writes.
 */
#ifndef SUPPORT_CONFIG_H
#define SUPPORT_CONFIG_H

#include <sys/resource.h>

#include <string>

#include "support_temp_folder.h"

class SavedVariable {
public:
  explicit SavedVariable(const char* name);
  ~SavedVariable();
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

private:
  const char* m_name;
  std::string m_value;
  bool m_had;
};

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
  SavedVariable m_savedHome;
  SavedVariable m_savedConfigHome;
};

/* Takes the file's lock as another process would (another copy in the
 * middle of a write) until the descriptor is closed; -1 when it cannot. */
int holdLock(const std::string& file);

/* The line the store says of a change of the entry that it dropped for
 * the reason (what follows the file's name), where the file holds
 * settings; lockedOutLine where a lock kept it out for good. */
std::string droppedLine(const std::string& file, const std::string& why,
                        const std::string& entry);
std::string lockedOutLine(const std::string& file, const std::string& entry);

/* Keeps every file this process writes below the size (0: as it was), as
 * a full disk would, while it lives: a write past it fails with EFBIG. */
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t size);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return m_set; }

private:
  struct rlimit m_before;
  void (*m_signal)(int);
  bool m_set;
};

#endif
