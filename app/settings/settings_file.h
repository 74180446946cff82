/*
 * The settings file on disk, for the settings store (settings_store.h):
 * its bytes read within a budget, and its replacement under a lock.
 *
 * Reading takes at most kSettingsFileLimit bytes; a bigger file is no
 * settings file the store will use.  A missing file, or one under a path
 * that is no folder, reads as empty.  A named pipe or a folder in its
 * place is an error, and never blocks the program.
 *
 * A writer reaches the file's folder first (settings_folder.h), which
 * decides which links it follows and what it may make; all it does then
 * is done by name inside that folder, held open.  It locks the file
 * itself (flock) before it reads the file again, and replaces it whole
 * while it holds the lock: the new text goes into a temporary copy beside
 * it, which is written, synced to the disk and then renamed over it,
 * after which the folder is synced.  A write is done only when each of
 * these steps is: where the folder's sync fails the new text is the file's
 * but may not outlast a crash (Replaced::kNotSynced), and the caller must
 * not take it for stored.  Every copy of the program does so,
 * so no copy's change is lost between another's reading and renaming,
 * and a crash leaves the old text or the new, whole.  A writer that
 * finds the file renamed while it waited locks the new one.  The wait
 * has a budget, which may be none; the lock is only held while a write
 * runs.
 *
 * A file system that cannot sync a file or a folder at all (the call
 * answers EINVAL) keeps what it is given as it keeps it: there a sync is
 * done once it is asked for, since nothing more can be done.  A folder
 * that may be written but not read (-wx) cannot be opened to be synced:
 * there the file system that holds the file is synced whole in its place.
 * A file that holds the text a writer would write already may hold it
 * only because a write whose sync failed left it there, in this process
 * or another, so it is taken to be on the disk only where this process
 * brought it there since the file's name was last given: by a write, or
 * by syncing the file and its folder (MakeLasting).  Any change of the
 * file's names, or of its bytes, changes its status, and then it is
 * synced again.
 *
 * A missing file has no lock to take: the writer makes its copy at once,
 * locked and as the folder would have it (settings_folder.h), writes and
 * syncs its text, and only then gives it the file's name, by a hard link
 * that fails where the name is taken, the copy's own name removed after,
 * and the folder synced.  So the file bears its name only whole, synced
 * and locked, and a crash leaves no file or the whole one.  A writer that
 * finds the name taken by another that made the file at the same instant
 * starts over on that file (Replaced::kTaken).  Where linking is denied,
 * the copy is renamed to the name by a rename that never replaces; where
 * the file system has neither, the file is made empty under its name,
 * locked, and the copy renamed over it: there alone a crash between the
 * two leaves the file empty, until the next write fills it.
 *
 * The copy's name is the file's, kCopyMark and six random letters or
 * digits: "MorphodrillSpanishApp.conf.morphodrill-tmp-a1B2c3", a name no
 * one gives a file by chance.  A writer holds a lock on its copy from its
 * making until it bears the file's name, and on that file until it is
 * done, and the system lets a lock go with its process.  So a writer that
 * died can have left under such a name one of two things, and the next
 * writer removes either, where it may list the folder (in a folder it may
 * write into but not read, no write can find them, and they stay):
 *   - its copy: a plain file of the user the sweeping writer runs as (its
 *     effective user; root's writer gives its copy the file's or the
 *     folder's owner at once, and that user's next write removes it), with
 *     that one name (a link count of 1), whose lock no one holds;
 *   - the file itself, which the next writer holds locked, under the
 *     file's name and this one alone (a link count of 2): its writer died
 *     between the link and the removal of the copy's name.
 * Anything else under such a name stays: another user's file, a file with
 * a name elsewhere too (a hard link), a folder, a symbolic link, a pipe.
 * Every other name in the folder is left alone.  The file's own lock
 * alone would not tell: a hand that deletes or renames the file while one
 * writer works lets the next lock a new file at once.  A sweep that takes
 * a copy in the instant between its making and its lock leaves its writer
 * to make another.
 *
 * The replacement keeps the file's owner, group and permission bits,
 * giving them to the new file where it lacks them.  A file system without
 * modes or owners (FAT) refuses to change them, but shows every file with
 * the same, so there the new file has them already and every change is
 * stored.  Where it cannot keep the owner and group (a user who may write
 * another user's file, but not give that user a file), or the permission
 * bits, or where the file has other names (hard links), which a new file
 * would leave on the old text, the file is not replaced at all.
 *
 * Every function answers false (Lock, Replace: kFailed) with errno set
 * to the cause when it fails, also where no call of the system failed.
 */
#ifndef SETTINGS_FILE_H
#define SETTINGS_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "settings_folder.h"

/* The largest settings file read: 1 MiB. */
extern const size_t kSettingsFileLimit;
/* How long a writer waits for another copy's lock, at most. */
extern const int kLockWaitMs;

/* For tests: how many times this process paused to wait for a settings
 * file's lock. */
size_t SettingsLockWaits();

/* The file's bytes (EFBIG when it is over the limit). */
bool ReadSettingsFile(const std::string& file, std::string& bytes);

/* What a writer puts between the file's name and the six random letters
 * or digits of its copy's name. */
extern const char kCopyMark[]; /* ".morphodrill-tmp-" */

/* How a replacement ended. */
enum class Replaced {
  kDone,
  kFailed,       /* errno tells why; the file is as it was */
  kOwnerNotKept, /* a new file could not have the file's owner and group */
  kTaken,        /* the file was missing, and another writer made it first:
                  * it is to be locked and read again */
  kNotSynced     /* the file bears the new text, but it or its folder could
                  * not be synced (errno tells why): a crash may lose it */
};

/* Where the file the path leads to holds what a write would put there:
 * makes sure that the file and its name are on the disk, as
 * LockedSettingsFile::MakeLasting does, without its lock (kDone,
 * kNotSynced; kFailed, errno set, where the file or its folder cannot be
 * opened). */
Replaced MakeSettingsFileLasting(const std::string& file);

/* The settings file, locked for one write. */
class LockedSettingsFile {
public:
  LockedSettingsFile() : m_fd(-1), m_copy(-1), m_folder(-1), m_place(nullptr) {}
  ~LockedSettingsFile();
  LockedSettingsFile(const LockedSettingsFile&) = delete;
  LockedSettingsFile& operator=(const LockedSettingsFile&) = delete;

  /* Locks the file of the folder reached; waits at most waitMs for
   * another's lock, then fails with EWOULDBLOCK.  A missing file is no
   * failure: its copy is made, locked, and Missing() answers true.  The
   * folder must outlive the lock. */
  Reached Lock(SettingsFolder& folder, int waitMs);

  /* Whether the file was missing when it was locked. */
  bool Missing() const { return m_fd < 0; }

  /* Removes the temporary copies that dead writers left beside the file,
   * where the folder can be listed, then counts the file's names again. */
  void RemoveDeadWritersCopies();

  /* Its bytes now, as ReadSettingsFile reads them; none where it is
   * missing. */
  bool Read(std::string& bytes);

  /* Whether the user keeps the file from being written: no write
   * permission for its owner, or none for this process. */
  bool ReadOnly() const;

  /* Whether the file has other names than this one (hard links). */
  bool HasOtherNames() const;

  /* Puts the bytes in its place, with its owner, group and permission
   * bits; a missing file is made with them. */
  Replaced Replace(const std::string& bytes);

  /* Where the file holds the bytes to be written already: makes sure that
   * they and the file's name are on the disk, syncing the file and its
   * folder unless this process knows them there (kDone, or kNotSynced
   * with errno set). */
  Replaced MakeLasting();

private:
  Reached Open();
  Reached MakeCopy();
  Replaced Make(const std::string& bytes);
  Replaced NameCopy();
  Replaced NameCopyOverEmptyFile();
  void RemoveCopyName();

  int m_fd;
  int m_copy; /* the copy made for a missing file, locked */
  int m_folder; /* the folder's, borrowed */
  SettingsFolder* m_place;
  std::string m_name;
  std::string m_copyName; /* while the copy bears a name of its own */
  struct stat m_status;
};

#endif
