/*
 * The test program's main: the toolkit is initialised without a display
 * (its image handlers read pictures back) before the tests run, and no
 * settings store is made on demand, so no test reads or writes the
 * user's settings.
 */
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/image.h>
#include <wx/init.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    return 1;
  }
  wxInitAllImageHandlers();
  wxConfigBase::DontCreateOnDemand();
  return RUN_ALL_TESTS();
}
