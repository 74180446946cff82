/*
 * The settings of the update check and of the web-site commands, in the
 * group "/Update/" of the settings store (settings_store.h):
 *
 *   "Host"     the update server's host name, optionally with ":" and a
 *              port; empty (the default) means that the program never
 *              checks and never connects
 *   "WebSite"  the program's web site, opened by the web-site commands;
 *              the default is kDefaultWebSite
 *   "DateOfLastCheck"
 *              the day of the last start (calendar_date.h's text), written
 *              at every start whether or not a check ran; read nowhere
 *
 * Each read takes the file as it is now; a settings file that cannot be
 * read gives the defaults.
 */
#ifndef UPDATE_SETTINGS_H
#define UPDATE_SETTINGS_H

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "settings_store.h"

extern const char kUpdateGroup[];          /* "/Update/" */
extern const char kUpdateHostEntry[];      /* "Host" */
extern const char kWebSiteEntry[];         /* "WebSite" */
extern const char kDefaultWebSite[];       /* an http:// address ending in "/" */
extern const char kDateOfLastCheckEntry[]; /* "DateOfLastCheck" */

/* The update host, UTF-8; "" when none is set. */
std::string GetUpdateHost();

/* The web site's address. */
wxString GetWebSiteAddress();

/* Writes the date of the day since 2000 as the date of the last check,
 * without waiting for another process's lock on the settings file
 * (StoreSettingSoon); nothing is stored when the file cannot be written. */
SettingWrite WriteDateOfLastCheck(int32_t day);

#endif
