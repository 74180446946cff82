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
 * while writing left beside the file, and nothing else.
 *
 * A file that cannot be read (it is no file, or over 1 MiB) leaves the
 * program on its defaults: reads find nothing and writes are dropped.  A
 * file with lines that cannot be read as UTF-8, or in UTF-16, gives what
 * can be read and is never written; a read-only file is read and never
 * written; nor is a file with other names (hard links), one whose owner
 * and group a new file of this process could not have, one reached
 * through a link whose owner does not own what it leads to, or one that
 * would be made in another user's folder and could not be given to that
 * user.  A write that fails on a file it could read (a full disk, a file
 * that would grow past 1 MiB, a lock held by another process) is
 * dropped, and the program goes on with the file's values.  The first
 * such case for a file is written to the standard error stream as one
 * line, which says what the program goes on with; later ones are silent,
 * but for a change that a lock kept out, which is said every time, with
 * the entry's name.  No message box is ever shown.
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
 * by StoreSettingSoon is left as it is. */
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

/* For tests: how many values are kept. */
size_t PendingSettingsCount();

/* For tests: how many times this process parsed a settings file. */
size_t SettingsParseCount();
/* For tests: a call every write makes with the file locked, after it read
 * the file again and before it replaces it; none (null) in the program. */
void SetSettingsWritePause(void (*pause)());

#endif
