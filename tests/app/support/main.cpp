/*
 * The test programs' main: the toolkit is initialised without a display
 * (its image handlers read pictures back) before the tests run, and every
 * test has a settings home of its own (the run has one as well, for what
 * runs outside a test), so no test reads or writes the user's settings,
 * and none reads what another test stored.
 */
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

#include <memory>

#include "support_config.h"

namespace {

class SettingsHomeForEachTest : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo&) override { m_home.reset(new TempConfigHome()); }
  void OnTestEnd(const ::testing::TestInfo&) override { m_home.reset(); }

private:
  std::unique_ptr<TempConfigHome> m_home;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    return 1;
  }
  wxInitAllImageHandlers();
  const TempConfigHome settings;
  ::testing::UnitTest::GetInstance()->listeners().Append(new SettingsHomeForEachTest());
  return RUN_ALL_TESTS();
}
