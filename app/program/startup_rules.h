/*
 * The start-up's decisions that need no display: whether the command line
 * asks for the test update description, and the main window's first size.
 */
#ifndef STARTUP_RULES_H
#define STARTUP_RULES_H

#include <wx/arrstr.h>
#include <wx/gdicmn.h>

/* The main window's size before the display is asked. */
extern const wxSize kMainWindowSize; /* 1020 x 730 */

/* True when the first argument after the program is exactly "/TSet"
 * (letter case counts; later arguments do not). */
bool commandLineAsksTestMode(const wxArrayString& argv);

/* 1020 x 730, each side reduced to the display's client area (the screen
 * less panels and task bars) when that side is greater than 0 and
 * smaller. */
wxSize mainWindowSize(const wxSize& clientArea);

#endif
