/*
 * The test program's main: the toolkit is initialised without a display
 * (its image handlers read pictures back) before the tests run, and the
 * settings home is a folder of the run's own, so no test reads or writes
 * the user's settings.
 */
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

#include "support_config.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    return 1;
  }
  wxInitAllImageHandlers();
  const TempConfigHome settings;
  return RUN_ALL_TESTS();
}
