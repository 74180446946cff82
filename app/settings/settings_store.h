/*
 * The program's settings store: one text file of groups and entries in
 * the toolkit's file-store format,
 *
 *   $XDG_CONFIG_HOME/MorphodrillSpanishApp.conf
 *
 * with $HOME/.config for the folder when the variable is unset, empty or
 * not an absolute path.  The user may edit the file by hand while the
 * program runs, and every running copy of the program shares it.
 *
 * So a read looks at the file as it is now, and a write reads it again,
 * changes its one entry and replaces the file whole (settings_file.h),
 * under a lock that every copy takes, so that a newer value another copy
 * wrote is never lost.  The file is parsed again only when its bytes have
 * changed, so a start of the program parses it once.  A write changes
 * the bytes of its one entry and no other (settings_text.h): an entry the
 * program did not write, a comment or an odd byte come through as they
 * were, and a value the program only read is never written back.  A write
 * that changes nothing leaves the file alone.  Before a write the folder
 * is made, with every missing parent, for the user alone (mode 0700), and
 * given the owner and group of the folder it is made in where that is
 * another user's (settings_folder.h).  Where the file is a symbolic link,
 * its target is read and replaced, if the link's owner could have written
 * it (settings_folder.h); the file keeps its owner, group and permission
 * bits.  A write also removes the temporary copies that writers killed
 * while writing left beside the file, and nothing else (settings_file.h
 * says what such a copy is), where it may list the folder: in a folder
 * it may write into but not read they stay.
 *
 * A file that cannot be read (it is no file, or over 1 MiB) leaves the
 * program on its defaults: reads find nothing and writes are dropped.  A
 * file with lines that cannot be read as UTF-8, or in UTF-16, gives what
 * can be read and is never written; a read-only file is read and never
 * written; nor is a file with other names (hard links), one whose owner,
 * group or permission bits a new file of this process could not have
 * (where the file system keeps none, every file has a new one's), one
 * reached through a link whose owner does not own what it leads to, or
 * one that would be made in another user's folder and could not be given
 * to that user.  A write that fails on any count (also a full disk, a file that
 * would grow past 1 MiB, a lock held by another process) is dropped, and
 * the program goes on with the file's values: its defaults where the file
 * cannot be read.  What a read finds wrong with a file is written to the
 * standard error stream once, as one line; a dropped change is said every
 * time, in one line of its own that names the entry, why, and what the
 * program goes on with.  A change is stored only once the file and its
 * folder are synced to the disk: one that cannot be synced is in the file
 * but may be lost in a crash, so it is said in a line of its own as well
 * and taken as dropped.  A write of the value the file holds already
 * drops nothing, once the file and its folder are synced: a value held
 * is no proof of that, for a write whose sync failed leaves its value in
 * the file, so such a write syncs them unless this process did since the
 * file's name was last given (settings_file.h).  Where a file system
 * cannot sync at all (EINVAL), nothing more can be done, and a change in
 * the file is stored.  A value kept for the change goes with it,
 * and the listeners of dropped changes are told, so that what the program
 * keeps of the entry follows the file, as the line says.  A failed write
 * (but that one) leaves the folder as it was: its copy goes again, and a
 * file it would have made bears its name only once its whole text is on
 * the disk, so a crash at any instant leaves no empty file (but on a file
 * system without hard links or renames that never replace:
 * settings_file.h), nor a state that stops a later write.  A folder made
 * on the way stays, for other programs share such folders, and another
 * copy of this one may be about to make the file in it.  No message box
 * is ever shown.
 *
 * Entries are named by their full path: group and entry, "/Update/Host".
 * The application's toolkit keeps no store of its own (MRDApp::OnInit).
 */
#ifndef SETTINGS_STORE_H
#define SETTINGS_STORE_H

#include <cstddef>
#include <string>

#include <wx/string.h>

/* The application name, the root of the settings store and the name of
 * its file. */
extern const char kApplicationName[]; /* "MorphodrillSpanishApp" */

/* The settings file's path as the environment names it now. */
std::string GetSettingsFilePath();

/* The entry's text, with environment variables expanded as the toolkit
 * does; false, the value untouched, when it is absent or the file cannot
 * be read. */
bool ReadSetting(const wxString& path, wxString& value);
/* The entry as a boolean ("1" or "0"); false, the value untouched, when it
 * is absent, no number, or the file cannot be read. */
bool ReadSetting(const wxString& path, bool& value);

/* Stores the entry; false when it could not be stored.  Waits a while
 * (kLockWaitMs, settings_file.h) for another process's lock.  A value
 * kept for the entry by StoreSettingSoon gives way to it. */
bool WriteSetting(const wxString& path, const wxString& value);
bool WriteSetting(const wxString& path, bool value);

/* How a write that does not wait for the lock ended. */
enum class SettingWrite { kStored, kFailed, kLocked };
/* What such a write does when another process holds the lock now. */
enum class IfLocked {
  kTryLater, /* answers kLocked, nothing written and nothing said */
  kDrop      /* drops the change and says so, as WriteSetting does */
};

/* Stores the entry as WriteSetting does, but only tries the lock, so that
 * a caller that must not be held up can try again later.  A value kept
 * by StoreSettingSoon is left as it is, but for a dropped change, whose
 * kept value goes with it. */
SettingWrite WriteSettingNow(const wxString& path, const wxString& value, IfLocked if_locked);

/* Stores the entry without ever waiting for the lock, for a window that
 * must not be held up (pending_settings.h): while another process holds
 * the lock (kLocked) the value is kept and tried again in the background,
 * for as long as WriteSetting would wait, then dropped and said.  Reads
 * give the kept value, so the program goes on with it; a later value for
 * the entry, kept or stored, replaces it. */
SettingWrite StoreSettingSoon(const wxString& path, const wxString& value);

/* The last try of every value kept, as the program quits: one that the
 * lock still keeps out is dropped and said.  Stops the timer. */
void FinishPendingSettings();

/* What keeps a value read from the settings: told of every dropped change
 * (by its entry's path) once the line is said and any value kept for it
 * is gone, so that a read gives the file's value again, which is what the
 * line says the program goes on with.  A listener neither writes settings
 * nor adds or removes listeners while it is told. */
class DroppedChangeListener {
public:
  virtual ~DroppedChangeListener() = default;
  virtual void ChangeDropped(const wxString& path) = 0;
};

/* A listener is added once and removed before it goes. */
void AddDroppedChangeListener(DroppedChangeListener* listener);
void RemoveDroppedChangeListener(DroppedChangeListener* listener);

/* For tests: how many values are kept. */
size_t PendingSettingsCount();

/* For tests: how many times this process parsed a settings file. */
size_t SettingsParseCount();
/* For tests: a call every write makes with the file locked, after it read
 * the file again and before it replaces it; none (null) in the program. */
void SetSettingsWritePause(void (*pause)());

#endif
