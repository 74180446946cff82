/*
 * Something other than a journal of its own where a database's journal
 * belongs (a fifo, a folder, a link, a second name of another file, that
 * any user who may write the folder can make) refuses every statement on
 * the database at once, and the refusal names the journal and what stands
 * there; the other file is left as it was, its bytes, owner, group and
 * permission bits; once the thing is taken away the same connection writes
 * again.  The engine runs in a child process, so that a statement that
 * waits forever on the fifo is seen as a hung child, not a hung test.  On
 * a plain file and on one kept under a key.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support_other_process.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

struct JournalKind {
  const char* name;
  /* Puts the thing in the journal's place; true when it did. */
  std::function<bool(const std::string& journal)> make;
  /* What the refusal says of it. */
  const char* says;
  /* Whether reads meet it: the library opens the journal to read only
   * when its name leads to something that is not an empty file. */
  bool readsRefused;
  /* What changed in the file it leads to, or "" (none: nothing to look
   * at). */
  std::function<std::string(const std::string& journal)> changed;
};

/* Another file of the user's, of its own group (as root, one the database
 * is not of) and permission bits, with bytes of its own. */
const char kOtherBytes[] = "the bytes of another file, none of a journal's\n";
const gid_t kOtherGroup = 4000;

gid_t otherGroup() { return geteuid() == 0 ? kOtherGroup : getegid(); }

bool makeOtherFile(const std::string& path) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    bytes += kOtherBytes;
  }
  writeWholeFile(path, bytes);
  return chmod(path.c_str(), 0600) == 0 &&
         chown(path.c_str(), static_cast<uid_t>(-1), otherGroup()) == 0;
}

std::string otherFileChanged(const std::string& path) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    bytes += kOtherBytes;
  }
  struct stat seen;
  std::string changed;
  if (stat(path.c_str(), &seen) != 0) {
    return "the other file is gone";
  }
  if ((seen.st_mode & 07777) != 0600) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(seen.st_mode & 07777));
    changed += std::string("its permission bits became ") + mode + "; ";
  }
  if (seen.st_uid != geteuid()) {
    changed += "its owner became " + std::to_string(seen.st_uid) + "; ";
  }
  if (seen.st_gid != otherGroup()) {
    changed += "its group became " + std::to_string(seen.st_gid) + "; ";
  }
  if (readWholeFile(path) != bytes) {
    changed += "its bytes were written";
  }
  return changed;
}

const JournalKind kKinds[] = {
    {"Fifo", [](const std::string& journal) { return mkfifo(journal.c_str(), 0666) == 0; },
     "is a fifo, not a regular file.", true, nullptr},
    {"Folder", [](const std::string& journal) { return mkdir(journal.c_str(), 0777) == 0; },
     "is a folder, not a regular file.", true, nullptr},
    {"LinkToAFile",
     [](const std::string& journal) {
       writeWholeFile(journal + ".elsewhere", "");
       return symlink((journal + ".elsewhere").c_str(), journal.c_str()) == 0;
     },
     "is a symbolic link, not a regular file.", false, nullptr},
    {"LinkToNothing",
     [](const std::string& journal) {
       return symlink((journal + ".nowhere").c_str(), journal.c_str()) == 0;
     },
     "is a symbolic link, not a regular file.", false, nullptr},
    {"SecondNameOfAnotherFile",
     [](const std::string& journal) {
       return makeOtherFile(journal + ".other") &&
              link((journal + ".other").c_str(), journal.c_str()) == 0;
     },
     "has 2 names, not one of its own (a hard link).", true,
     [](const std::string& journal) { return otherFileChanged(journal + ".other"); }},
};

const char kWord[] = "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [word gloss := \"b\";] GO";
const char kRead[] = "GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1 [word] GO";

/* What a statement did that it should not have, or "".  A read of an
 * open file that fails says only that its query failed, whatever the
 * cause, so only its failure is asked for (named: false). */
std::string runs(EngineOnDatabase& engine, const std::string& what, const std::string& text,
                 bool refused, const std::string& journal, const char* says,
                 bool named = true) {
  const TQLRun run = engine.run(text, false, true);
  const std::string said = engine.db().getLocalError() + run.err;
  if (!refused) {
    return run.db_success && run.compiler_success ? "" : what + " failed:\n" + said + "\n";
  }
  if (run.db_success && run.compiler_success) {
    return what + " was not refused\n";
  }
  if (named && said.find("The journal '" + journal + "' " + says) == std::string::npos) {
    return what + " did not name the journal:\n" + said + "\n";
  }
  return "";
}

/* The child's part, on an environment that opened the file while the
 * journal's place was free: every statement that meets the thing is
 * refused at once by name, and so is opening the file again; then the
 * write is stored once the journal's place is free. */
std::string runBesideTheThing(const std::string& path, const std::string& key,
                              const JournalKind& kind) {
  const std::string journal = path + "-journal";
  const std::string use = "USE DATABASE '" + path + "'" + withKey(key) + " GO";
  EngineOnDatabase engine(kOKConsole, "omf");
  std::string report = runs(engine, "the first USE", use, false, journal, kind.says);
  if (!kind.make(journal)) {
    return report + "the thing was not made\n";
  }
  report += runs(engine, "a read", kRead, kind.readsRefused, journal, kind.says, false);
  report += runs(engine, "a write", kWord, true, journal, kind.says);
  {
    EngineOnDatabase again(kOKConsole, "omf");
    report += runs(again, "USE", use, kind.readsRefused, journal, kind.says);
  }
  if (remove(journal.c_str()) != 0) {
    return report + "the journal's place was not freed\n";
  }
  return report + runs(engine, "the write after", kWord, false, journal, kind.says);
}

}  // namespace

class JournalKinds : public ::testing::TestWithParam<size_t> {};

TEST_P(JournalKinds, ANameOfTheJournalThatIsNoRegularFileRefusesEveryStatementByName) {
  const JournalKind& kind = kKinds[GetParam()];
  for (const std::string key : {"", "k3y-7by"}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "keyed file");
    TempFolder folder;
    const std::string path = folder.file("t.db");
    {
      EngineOnDatabase maker(kOKConsole, "omf");
      const TQLRun made = maker.run(
          "CREATE DATABASE '" + path + "'" + withKey(key) + " GO USE DATABASE '" + path + "'" +
              withKey(key) +
              " GO CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING;] GO "
              "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"a\";] GO",
          false, true);
      ASSERT_TRUE(made.db_success && made.compiler_success) << made.err;
    }
    remove((path + "-journal").c_str());
    int fd = -1;
    const pid_t child = other_process_detail::startChild(
        [&]() -> std::string { return runBesideTheThing(path, key, kind); }, fd);
    ASSERT_GT(child, 0);
    EXPECT_EQ("", other_process_detail::awaitReport(fd, child));
    if (kind.changed) {
      EXPECT_EQ("", kind.changed(path + "-journal")) << "the other file changed";
    }

    EngineOnDatabase reader(kOKConsole, path, key);
    const TQLRun read =
        reader.run("GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1, 2 [word] GO", false, true);
    ASSERT_TRUE(read.db_success) << read.err;
    EXPECT_EQ(reader.resultRows(), (std::vector<std::string>{"1|a", "2|b"}));
  }
}

INSTANTIATE_TEST_SUITE_P(InTheJournalsPlace, JournalKinds,
                         ::testing::Range<size_t>(0, sizeof kKinds / sizeof kKinds[0]),
                         [](const ::testing::TestParamInfo<size_t>& test) {
                           return std::string(kKinds[test.param].name);
                         });
