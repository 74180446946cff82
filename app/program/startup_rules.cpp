/*
 * The start-up's decisions (startup_rules.h).
 */
#include "startup_rules.h"

const wxSize kMainWindowSize(1020, 730);

bool commandLineAsksTestMode(const wxArrayString& argv) {
  // argv[0] is the program itself, so only argv[1] is compared, case-sensitively.
  return argv.size() >= 2 && argv[1] == "/TSet";
}

wxSize mainWindowSize(const wxSize& clientArea) {
  wxSize size = kMainWindowSize;
  // A client area of 1920 x 700 gives 1020 x 700; a side of 0 keeps the default.
  if (clientArea.x > 0 && clientArea.x < size.x) size.x = clientArea.x;
  if (clientArea.y > 0 && clientArea.y < size.y) size.y = clientArea.y;
  return size;
}
