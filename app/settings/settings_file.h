/*
 * The settings file on disk, for the settings store (settings_store.h):
 * its bytes read within a budget, and its replacement under a lock.
 *
 * Reading takes at most kSettingsFileLimit bytes; a bigger file is no
 * settings file the store will use.  A missing file, or one under a path
 * that is no folder, reads as empty.  A named pipe or a folder in its
 * place is an error, and never blocks the program.
 *
 * A writer locks the file itself (flock) before it reads the file again,
 * and replaces it whole while it holds the lock: the new text goes into a
 * temporary file beside it, which is then renamed over it.  Every copy of
 * the program does so, so no copy's change is lost between another's
 * reading and renaming.  A writer that finds the file renamed while it
 * waited locks the new one.  The wait has a budget (kLockWaitMs); the
 * lock is only held while a write runs.
 *
 * Where the settings path is a symbolic link, the writer works on the
 * file the link leads to, so the link stays and keeps leading there; the
 * replacement keeps the file's permission bits.
 *
 * Every function answers false with errno set when it fails.
 */
#ifndef SETTINGS_FILE_H
#define SETTINGS_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <string>

/* The largest settings file read: 1 MiB. */
extern const size_t kSettingsFileLimit;
/* How long a writer waits for another copy's lock. */
extern const int kLockWaitMs;

/* The file's bytes (EFBIG when it is over the limit). */
bool ReadSettingsFile(const std::string& file, std::string& bytes);

/* The file the path leads to through symbolic links; the path itself
 * when it is no link.  A link to a missing file leads to that name. */
std::string FollowLinks(const std::string& path);

/* The settings file, locked for one write. */
class LockedSettingsFile {
public:
  LockedSettingsFile() : m_fd(-1) {}
  ~LockedSettingsFile();
  LockedSettingsFile(const LockedSettingsFile&) = delete;
  LockedSettingsFile& operator=(const LockedSettingsFile&) = delete;

  /* Locks the file (no link), making it empty when it is missing. */
  bool Lock(const std::string& file);

  /* Its bytes now, as ReadSettingsFile reads them. */
  bool Read(std::string& bytes);

  /* Whether the user keeps the file from being written: no write
   * permission for its owner, or none for this process. */
  bool ReadOnly() const;

  /* Puts the bytes in its place, with its permission bits. */
  bool Replace(const std::string& bytes);

private:
  int m_fd;
  std::string m_file;
  struct stat m_status;
};

#endif
