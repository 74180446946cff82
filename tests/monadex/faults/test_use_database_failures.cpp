/*
 * USE DATABASE whose look at the file fails beneath SQLite's unix layer
 * (stat with EIO or EACCES): it says that cause once, with the file's
 * name, and not that the file may be missing; a file that really is
 * missing is still told to be made with CREATE DATABASE first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fault_answers.h"
#include "fault_injection.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kMissing[] = "or database does not exist.  If the latter, use CREATE DATABASE first.";

TEST(UseDatabaseFailures, ALookThatFailsSaysItsCauseNotThatTheFileIsMissing) {
  TempFolder folder;
  const std::string path = folder.file("there.db");
  {
    EngineOnDatabase maker(kOKConsole, "omf");
    ASSERT_TRUE(maker.run("CREATE DATABASE '" + path + "' GO", false, true).db_success);
  }
  const struct {
    int error;
    const char* said;
  } cases[] = {{EIO, "Input/output error"}, {EACCES, "Permission denied"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    EngineOnDatabase engine(kOKConsole, "omf");
    TQLRun use;
    armSystemCallFault("stat", c.error, 1);
    use = engine.run("USE DATABASE '" + path + "' GO", false, true);
    EXPECT_TRUE(disarmFault());
    EXPECT_FALSE(use.db_success);
    EXPECT_EQ(occurrences(use.err, "'" + path + "' cannot be looked at: " + c.said), 1u)
        << use.err;
    EXPECT_EQ(use.err.find(kMissing), std::string::npos) << use.err;
    const TQLRun again = engine.run("USE DATABASE '" + path + "' GO", false, true);
    EXPECT_TRUE(again.db_success) << again.err;
  }
  EngineOnDatabase engine(kOKConsole, "omf");
  const TQLRun missing =
      engine.run("USE DATABASE '" + folder.file("missing.db") + "' GO", false, true);
  EXPECT_FALSE(missing.db_success);
  EXPECT_EQ(occurrences(missing.err, kMissing), 1u) << missing.err;
  EXPECT_EQ(missing.err.find("cannot be looked at"), std::string::npos) << missing.err;
}

}  // namespace
