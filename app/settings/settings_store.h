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
 * So nothing of it is kept in memory: a read reads the file as it is now,
 * and a write reads it again, changes its one entry and replaces the file
 * whole (a new file beside it, renamed over it).  An entry the program
 * did not write, or a newer value another copy wrote, is never lost, and
 * a value the program only read is never written back.  A write that
 * changes nothing leaves the file alone.  Before a write the folder is
 * made, with every missing parent, for the user alone (mode 0700).
 *
 * A file that cannot be read or written leaves the program on its
 * defaults: reads find nothing and writes are dropped.  The first such
 * failure for a file is written to the standard error stream as one line;
 * later ones are silent, and no message box is ever shown.
 *
 * Entries are named by their full path: group and entry, "/Update/Host".
 * The application's toolkit keeps no store of its own (MRDApp::OnInit).
 */
#ifndef SETTINGS_STORE_H
#define SETTINGS_STORE_H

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

/* Stores the entry; false when it could not be stored. */
bool WriteSetting(const wxString& path, const wxString& value);
bool WriteSetting(const wxString& path, bool value);

#endif
