/*
 * The settings of the update check and of the web-site commands, in the
 * group "/Update/" of the toolkit's configuration store:
 *
 *   "Host"     the update server's host name, optionally with ":" and a
 *              port; empty (the default) means that the program never
 *              checks and never connects
 *   "WebSite"  the program's web site, opened by the web-site commands;
 *              the default is kDefaultWebSite
 *
 * Without a configuration store both read as their defaults.
 */
#ifndef UPDATE_SETTINGS_H
#define UPDATE_SETTINGS_H

#include <string>

#include <wx/string.h>

extern const char kUpdateGroup[];     /* "/Update/" */
extern const char kUpdateHostEntry[]; /* "Host" */
extern const char kWebSiteEntry[];    /* "WebSite" */
extern const char kDefaultWebSite[];  /* an http:// address ending in "/" */

/* The update host, UTF-8; "" when none is set. */
std::string GetUpdateHost();

/* The web site's address. */
wxString GetWebSiteAddress();

#endif
