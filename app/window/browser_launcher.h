/*
 * Opening a web address in the user's browser.
 *
 * The main window opens "http://" links of its pages, the program's web
 * site and, after an accepted update offer, the download address this
 * way (LaunchBrowser).  Only a well-formed http or https address with a
 * host, without blanks or control characters, is handed on; a double
 * quote in it becomes "%22" first.  The system's launcher starts
 * xdg-open with the address as its one argument (no shell) and does not
 * wait for it; a process id above 0 means that it started.
 *
 * BrowserLauncher is the way out: the application state may name one of
 * its own (tests record the addresses there); MRDApp::GetBrowserLauncher
 * answers the system's otherwise.
 */
#ifndef BROWSER_LAUNCHER_H
#define BROWSER_LAUNCHER_H

#include <memory>

#include <wx/string.h>

class BrowserLauncher {
public:
  virtual ~BrowserLauncher();

  /* Starts the browser on the address without waiting; true when it
   * started. */
  virtual bool Launch(const wxString& url) = 0;
};

/* xdg-open through wxExecute, with an argument vector. */
std::unique_ptr<BrowserLauncher> makeSystemBrowserLauncher();

/* Whether the address may go to the browser: it parses as a URI with the
 * scheme http or https (letter case ignored) and a host, and holds no
 * blank or control character. */
bool IsBrowsableUrl(const wxString& url);

/* The address with every double quote replaced by "%22". */
wxString QuoteForBrowser(const wxString& url);

/* Whether LaunchBrowser hands the address on: IsBrowsableUrl of its
 * QuoteForBrowser form.  Whoever offers an address to be opened later
 * asks this first. */
bool IsLaunchableUrl(const wxString& url);

/* QuoteForBrowser of the address to the launcher when IsLaunchableUrl
 * accepts it; true when the browser started. */
bool LaunchBrowser(BrowserLauncher& launcher, const wxString& url);

#endif
