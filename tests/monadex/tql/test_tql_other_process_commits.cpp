/*
 * What an engine environment kept open on a database sees of another
 * process's commits: each statement answers from the database as it is
 * when the statement begins, never from what the environment read of it
 * before another process changed it (a type made again, a feature stored
 * another way, new strings in a string set, a longer object).
 *
 * Each case sets up a small database through the open environment, asks a
 * first question there (so that the environment has read what it may
 * keep), lets another process write, and asks again.  The answers compared
 * are what the environment shows: the objects of a printed sheaf, or the
 * rows of a result table.  Every case runs on a plain file and on one kept
 * through the page codec.
 *
 * Races: another process's commit may also land while a statement runs,
 * after the statement has compared the version.  Then whatever the
 * statement answers and stores must be what it answers and stores in some
 * serial order of the two: after the other process's commit, or before it
 * (the other process then finds the statement's lock, stores nothing, and
 * commits once the statement has ended).  What the statement stored is read
 * back by a fresh environment.
 *
 * A replaced file: another process moves a new database over the file, or
 * drops it and makes it again, or removes it, or points a link on the path
 * the environment opened it by (to the file, or to a folder of it) at
 * another.  The open environment then answers nothing from the file it has
 * open, which is no longer the database's; every statement that reads or
 * writes says that the database must be opened again, a transaction open
 * on it is rolled back and not committed, and USE DATABASE opens the new
 * file.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support_other_process.h"
#include "support_tql_run.h"

namespace {

/* A raw key of seven bytes. */
const char kKey[] = "k3y-7by";

/* How a question's answer is shown. */
enum eShown { kObjects, kRows };

struct Question {
  const char* tql;
  eShown shown;
  std::vector<std::string> answer;
};

struct OtherProcessCase {
  const char* name;
  const char* setup;
  Question before;
  const char* other;
  std::vector<Question> after;
};

/* The objects of a printed sheaf, each as it is printed between "[ " and
 * " //" (type, id_d, monads, focus and the features got; the blanks at
 * its end left out), in the order printed: an inner sheaf's objects after
 * their outer object. */
std::vector<std::string> printedObjects(const std::string& out) {
  std::vector<std::string> objects;
  size_t at = 0;
  while ((at = out.find("[ ", at)) != std::string::npos) {
    const size_t end = out.find(" //", at);
    if (end == std::string::npos) {
      break;
    }
    std::string object = out.substr(at + 2, end - at - 2);
    object.erase(object.find_last_not_of(' ') + 1);
    objects.push_back(object);
    at = end;
  }
  return objects;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

/* What the environment shows of the answer to text, which must run. */
std::vector<std::string> shownAnswer(EngineOnDatabase& engine, const std::string& text,
                                     eShown shown) {
  const TQLRun run = engine.run(text, shown == kObjects, true);
  EXPECT_TRUE(run.db_success && run.compiler_success) << text << "\n" << run.err;
  return shown == kObjects ? printedObjects(run.out) : engine.resultRows();
}

void expectAnswer(EngineOnDatabase& engine, const Question& question) {
  EXPECT_EQ(joined(question.answer), joined(shownAnswer(engine, question.tql, question.shown)))
      << question.tql;
}

/* Runs a case on a plain file, then, unless that failed fatally, on one
 * kept under a key. */
template <class Run>
void onPlainAndKeyedFiles(Run run) {
  for (const std::string key : {"", kKey}) {
    SCOPED_TRACE(key.empty() ? "plain file" : "file under a key");
    run(key);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

/* Each case of a table is a test of its own, named by the case. */
template <class Case>
auto namedCases(const std::vector<Case>& (*cases)()) {
  return [cases](const ::testing::TestParamInfo<size_t>& test) {
    return std::string(cases()[test.param].name);
  };
}

void runCase(const OtherProcessCase& c, const std::string& key) {
  EngineOnNewDatabase engine(kOKConsole, key);
  const TQLRun setup = engine.run(c.setup, false, true);
  ASSERT_TRUE(setup.db_success && setup.compiler_success) << setup.err;
  expectAnswer(engine, c.before);
  ASSERT_EQ("", runInOtherProcess(engine.path(), key, c.other));
  for (const Question& question : c.after) {
    expectAnswer(engine, question);
  }
}

const char kLemmaSet[] =
    "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word lemma : STRING FROM SET;] GO "
    "CREATE OBJECTS WITH OBJECT TYPE [word] "
    "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [lemma := \"el\";] "
    "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [lemma := \"gato\";] GO";

const std::vector<OtherProcessCase>& cases() {
  static const std::vector<OtherProcessCase> all = {
      {"KeptFeatureVectorsReadTheNewStrings",
       kLemmaSet,
       {"SELECT ALL OBJECTS WHERE [word GET lemma] GO",
        kObjects,
        {"word 1 { 1 } false (lemma=\"el\")", "word 2 { 2 } false (lemma=\"gato\")"}},
       "CREATE OBJECTS WITH OBJECT TYPE [word] "
       "CREATE OBJECT FROM MONADS = {3} WITH ID_D = 3 [lemma := \"zzz\";] "
       "CREATE OBJECT FROM MONADS = {4} WITH ID_D = 4 [lemma := \"www\";] GO",
       {{"SELECT ALL OBJECTS WHERE [word lemma = \"zzz\"] GO",
         kObjects,
         {"word 3 { 3 } false"}},
        {"SELECT ALL OBJECTS WHERE [word GET lemma] GO",
         kObjects,
         {"word 1 { 1 } false (lemma=\"el\")", "word 2 { 2 } false (lemma=\"gato\")",
          "word 3 { 3 } false (lemma=\"zzz\")", "word 4 { 4 } false (lemma=\"www\")"}}}},
      {"AFeatureStoredAgainFromSetIsComparedAsAString",
       "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING;] GO "
       "CREATE OBJECTS WITH OBJECT TYPE [word] "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [gloss := \"a\";] "
       "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [gloss := \"b\";] GO",
       {"SELECT ALL OBJECTS WHERE [word gloss = \"a\"] GO", kObjects, {"word 1 { 1 } false"}},
       "DROP OBJECT TYPE [word] GO "
       "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING FROM SET;] GO "
       "CREATE OBJECTS WITH OBJECT TYPE [word] "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [gloss := \"a\";] "
       "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [gloss := \"b\";] GO",
       {{"SELECT ALL OBJECTS WHERE [word gloss = \"01\"] GO", kObjects, {}},
        {"SELECT ALL OBJECTS WHERE [word gloss = \"b\"] GO",
         kObjects,
         {"word 2 { 2 } false"}}}},
      {"AStringSetLoadedBeforeIsReadAgain",
       kLemmaSet,
       {"GET FEATURES lemma FROM OBJECTS WITH ID_DS = 1, 2 [word] GO",
        kRows,
        {"1|el", "2|gato"}},
       "CREATE OBJECT FROM MONADS = {3} WITH ID_D = 3 [word lemma := \"zzz\";] GO",
       {{"GET FEATURES lemma FROM OBJECTS WITH ID_DS = 1, 2, 3 [word] GO",
         kRows,
         {"1|el", "2|gato", "3|zzz"}}}},
      {"ALongerObjectIsFoundInsideInnerBlocks",
       "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word n : INTEGER;] GO "
       "CREATE OBJECT TYPE WITH MULTIPLE RANGE OBJECTS [phrase] GO "
       "CREATE OBJECTS WITH OBJECT TYPE [word] "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [n := 1;] "
       "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [n := 2;] "
       "CREATE OBJECT FROM MONADS = {3} WITH ID_D = 3 [n := 3;] "
       "CREATE OBJECT FROM MONADS = {4} WITH ID_D = 4 [n := 4;] "
       "CREATE OBJECT FROM MONADS = {5} WITH ID_D = 5 [n := 5;] GO "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 10 [phrase] GO",
       {"SELECT ALL OBJECTS WHERE [phrase [word n = 4]] GO", kObjects, {}},
       "CREATE OBJECT FROM MONADS = {1-2, 4-5} WITH ID_D = 11 [phrase] GO",
       {{"SELECT ALL OBJECTS WHERE [phrase [word n = 4]] GO",
         kObjects,
         {"phrase 11 { 1-2, 4-5 } false", "word 4 { 4 } false"}}}},
      {"ATypeMadeAgainIsReadUnderItsNewId",
       "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word surface : STRING;] GO "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word surface := \"a\";] GO",
       {"SELECT ALL OBJECTS WHERE [word GET surface] GO",
        kObjects,
        {"word 1 { 1 } false (surface=\"a\")"}},
       "DROP OBJECT TYPE [word] GO "
       "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word tag : INTEGER;] GO "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word tag := 7;] GO",
       {{"SELECT ALL OBJECTS WHERE [word tag = 7] GO", kObjects, {"word 1 { 1 } false"}},
        {"SELECT ALL OBJECTS WHERE [word GET tag] GO",
         kObjects,
         {"word 1 { 1 } false (tag=\"7\")"}}}},
  };
  return all;
}

class OtherProcessCommits : public ::testing::TestWithParam<size_t> {};

TEST_P(OtherProcessCommits, AnOpenEnvironmentAnswersFromTheDatabaseAsItIsNow) {
  onPlainAndKeyedFiles([&](const std::string& key) { runCase(cases()[GetParam()], key); });
}

INSTANTIATE_TEST_SUITE_P(SmallestCases, OtherProcessCommits,
                         ::testing::Range<size_t>(0, cases().size()), namedCases(cases));

/*
 * Races.
 */

/* The kept environment runs its racing text; at the start of its
 * statement number `at` (from 1), once that statement has compared the
 * version, another process commits `other`.  The answer checked is the
 * racing text's last answer (no check), or a fresh environment's answer to
 * check afterwards; each serial order has its own. */
struct RaceCase {
  const char* name;
  const char* setup;
  const char* before;
  const char* racing;
  int at;
  const char* other;
  const char* check;
  eShown shown;
  std::vector<std::string> oursFirst;
  std::vector<std::string> theirsFirst;
};

void runRace(const RaceCase& c, const std::string& key) {
  EngineOnNewDatabase engine(kOKConsole, key);
  const TQLRun setup = engine.run(c.setup, false, true);
  ASSERT_TRUE(setup.db_success && setup.compiler_success) << setup.err;
  shownAnswer(engine, c.before, kObjects);

  TQLRun racing;
  bool theirs_first = false;
  runRacedByOtherProcess(engine, key, c.racing, c.shown == kObjects, static_cast<size_t>(c.at),
                         c.other, racing, theirs_first);
  if (::testing::Test::HasFatalFailure()) {
    return;
  }
  SCOPED_TRACE(theirs_first ? "the other process committed first" : "ours was first");

  std::vector<std::string> answer;
  if (c.check == nullptr) {
    answer = c.shown == kObjects ? printedObjects(racing.out) : engine.resultRows();
  } else {
    EngineOnDatabase fresh(kOKConsole, engine.path(), key);
    answer = shownAnswer(fresh, c.check, c.shown);
  }
  EXPECT_EQ(joined(theirs_first ? c.theirsFirst : c.oursFirst), joined(answer));
}

const char kGlossAndLemma[] =
    "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS "
    "[word gloss : STRING; lemma : STRING FROM SET;] GO "
    "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"a\";] GO";
const char kGetGlossAndLemma[] = "SELECT ALL OBJECTS WHERE [word GET gloss, lemma] GO";
const char kGlossFromSet[] =
    "UPDATE OBJECT TYPE [word REMOVE gloss;] GO "
    "UPDATE OBJECT TYPE [word ADD gloss : STRING FROM SET DEFAULT \"d\";] GO";
const char kTwoGlosses[] =
    "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING;] GO "
    "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"a\";] GO "
    "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [word gloss := \"b\";] GO";
#define CREATE_WORD_2 \
  "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [word gloss := \"c\"; lemma := \"b\";] GO "
const char kCreateWord2[] = CREATE_WORD_2;
const char kCreateWord2InTheUsersTransaction[] =
    "BEGIN TRANSACTION GO " CREATE_WORD_2 "COMMIT TRANSACTION GO";

const std::vector<RaceCase>& races() {
  static const std::vector<RaceCase> all = {
      {"ACreatedObjectIsStoredAsTheFeatureIsStoredNow",
       kGlossAndLemma,
       kGetGlossAndLemma,
       kCreateWord2,
       1,
       kGlossFromSet,
       kGetGlossAndLemma,
       kObjects,
       {"word 1 { 1 } false (gloss=\"d\",lemma=\"\")",
        "word 2 { 2 } false (gloss=\"d\",lemma=\"b\")"},
       {"word 1 { 1 } false (gloss=\"d\",lemma=\"\")",
        "word 2 { 2 } false (gloss=\"c\",lemma=\"b\")"}},
      {"AnUpdatedObjectIsStoredAsTheFeatureIsStoredNow",
       kGlossAndLemma,
       kGetGlossAndLemma,
       "UPDATE OBJECTS BY ID_DS = 1 [word gloss := \"c\"; lemma := \"b\";] GO",
       1,
       kGlossFromSet,
       kGetGlossAndLemma,
       kObjects,
       {"word 1 { 1 } false (gloss=\"d\",lemma=\"b\")"},
       {"word 1 { 1 } false (gloss=\"c\",lemma=\"b\")"}},
      {"AnObjectIsCreatedInATypeMadeAgainUnderItsNewId",
       kGlossAndLemma,
       kGetGlossAndLemma,
       kCreateWord2,
       1,
       "DROP OBJECT TYPE [word] GO "
       "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS "
       "[word lemma : STRING; gloss : STRING FROM SET;] GO "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"e\";] GO",
       kGetGlossAndLemma,
       kObjects,
       {"word 1 { 1 } false (gloss=\"e\",lemma=\"\")"},
       {"word 1 { 1 } false (gloss=\"e\",lemma=\"\")",
        "word 2 { 2 } false (gloss=\"c\",lemma=\"b\")"}},
      {"TheLargestObjectLengthKeepsALongerObjectOfAnotherProcess",
       "CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word n : INTEGER;] GO "
       "CREATE OBJECT TYPE WITH MULTIPLE RANGE OBJECTS [phrase] GO "
       "CREATE OBJECTS WITH OBJECT TYPE [word] "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [n := 1;] "
       "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [n := 2;] "
       "CREATE OBJECT FROM MONADS = {4} WITH ID_D = 4 [n := 4;] "
       "CREATE OBJECT FROM MONADS = {5} WITH ID_D = 5 [n := 5;] GO "
       "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 10 [phrase] GO",
       "SELECT ALL OBJECTS WHERE [phrase [word n = 4]] GO",
       "CREATE OBJECT FROM MONADS = {6-7} WITH ID_D = 12 [phrase] GO",
       1,
       "CREATE OBJECT FROM MONADS = {1-2, 4-5} WITH ID_D = 11 [phrase] GO",
       "SELECT ALL OBJECTS WHERE [phrase [word n = 4]] GO",
       kObjects,
       {"phrase 11 { 1-2, 4-5 } false", "word 4 { 4 } false"},
       {"phrase 11 { 1-2, 4-5 } false", "word 4 { 4 } false"}},
      {"FeaturesAreGotAsTheyAreStoredNow",
       kTwoGlosses,
       "GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1, 2 [word] GO",
       "GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1, 2 [word] GO",
       1,
       kGlossFromSet,
       nullptr,
       kRows,
       {"1|a", "2|b"},
       {"1|d", "2|d"}},
      {"ObjectsHavingMonadsInAreGotAsTheyAreStoredNow",
       kTwoGlosses,
       "GET OBJECTS HAVING MONADS IN { 1-2 } [word GET gloss] GO",
       "GET OBJECTS HAVING MONADS IN { 1-2 } [word GET gloss] GO",
       1,
       kGlossFromSet,
       nullptr,
       kObjects,
       {"word 1 { 1 } false (gloss=\"a\")", "word 2 { 2 } false (gloss=\"b\")"},
       {"word 1 { 1 } false (gloss=\"d\")", "word 2 { 2 } false (gloss=\"d\")"}},
      {"AWriteInTheUsersTransactionAfterAnotherCommitUsesNothingOfBefore",
       kGlossAndLemma,
       kGetGlossAndLemma,
       kCreateWord2InTheUsersTransaction,
       1,
       kGlossFromSet,
       kGetGlossAndLemma,
       kObjects,
       {},
       {"word 1 { 1 } false (gloss=\"d\",lemma=\"\")",
        "word 2 { 2 } false (gloss=\"c\",lemma=\"b\")"}},
      {"AWriteInTheUsersTransactionKeepsOutAnotherCommit",
       kGlossAndLemma,
       kGetGlossAndLemma,
       kCreateWord2InTheUsersTransaction,
       2,
       kGlossFromSet,
       kGetGlossAndLemma,
       kObjects,
       {"word 1 { 1 } false (gloss=\"d\",lemma=\"\")",
        "word 2 { 2 } false (gloss=\"d\",lemma=\"b\")"},
       {"word 1 { 1 } false (gloss=\"d\",lemma=\"\")",
        "word 2 { 2 } false (gloss=\"c\",lemma=\"b\")"}},
  };
  return all;
}

class OtherProcessRaces : public ::testing::TestWithParam<size_t> {};

TEST_P(OtherProcessRaces, AStatementAnswersAndStoresAsInASerialOrder) {
  onPlainAndKeyedFiles([&](const std::string& key) { runRace(races()[GetParam()], key); });
}

INSTANTIATE_TEST_SUITE_P(SmallestCases, OtherProcessRaces,
                         ::testing::Range<size_t>(0, races().size()), namedCases(races));

/*
 * A replaced file.
 */

const char kReplaced[] =
    "The database file was replaced or removed after it was opened; open the database "
    "again.";

/* Makes a database at path with word 1 glossed "new". */
std::string newDatabaseText(const std::string& path, const std::string& key) {
  return "CREATE DATABASE '" + path + "'" + withKey(key) + " GO USE DATABASE '" + path + "'" +
         withKey(key) +
         " GO CREATE OBJECT TYPE WITH SINGLE MONAD OBJECTS [word gloss : STRING;] GO "
         "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := \"new\";] GO";
}

/* The other process makes a database with word 1 glossed "new" at path. */
std::string makeNewDatabase(const std::string& name, const std::string& key,
                            const std::string& path) {
  return runInOtherProcess(name, key, newDatabaseText(path, key));
}

struct Replacement {
  const char* name;
  /* The name the environment opens the file at path by, made in the
   * folder (a link, say); null: the path itself. */
  std::string (*nameOf)(const std::string& path, const std::string& folder);
  /* What the other process does to what the name leads to; "" when done. */
  std::string (*replace)(const std::string& name, const std::string& folder,
                         const std::string& key);
  /* What the name leads to afterwards: a new file, whose word 1 is glossed
   * "new"; the file opened, moved and a link pointed after it ("a"); or
   * nothing (null). */
  const char* glossUnderName;
  /* Where the file opened stands afterwards, within the folder, when it
   * was moved; else null. */
  const char* movedTo;
};

std::string moveAnotherFileOverIt(const std::string& name, const std::string& folder,
                                  const std::string& key) {
  const std::string other = folder + "/other.db";
  const std::string made = makeNewDatabase(name, key, other);
  if (!made.empty()) {
    return made;
  }
  return std::rename(other.c_str(), name.c_str()) == 0 ? "" : "the file was not moved";
}

std::string dropAndMakeAgain(const std::string& name, const std::string&,
                             const std::string& key) {
  return runInOtherProcess(name, key,
                           "DROP DATABASE '" + name + "' GO " + newDatabaseText(name, key));
}

std::string removeIt(const std::string& name, const std::string&, const std::string&) {
  return std::remove(name.c_str()) == 0 ? "" : "the file was not removed";
}

/* The name of the file at path within its folder. */
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

/* t.db -> the file. */
std::string linkToTheFile(const std::string& path, const std::string& folder) {
  return pointLink(folder + "/t.db", baseName(path)) ? folder + "/t.db" : "";
}

std::string pointTheLinkElsewhere(const std::string& name, const std::string& folder,
                                  const std::string& key) {
  const std::string made = makeNewDatabase(name, key, folder + "/new.db");
  if (!made.empty()) {
    return made;
  }
  return pointLink(folder + "/t.db", "new.db") ? "" : "the link was not pointed elsewhere";
}

/* current -> ., the folder of the file. */
std::string linkToTheFolder(const std::string& path, const std::string& folder) {
  return pointLink(folder + "/current", ".") ? folder + "/current/" + baseName(path) : "";
}

std::string pointTheFoldersLinkElsewhere(const std::string& name, const std::string& folder,
                                         const std::string& key) {
  const std::string release = folder + "/release-2";
  if (mkdir(release.c_str(), 0700) != 0) {
    return "the folder was not made";
  }
  const std::string made = makeNewDatabase(name, key, release + "/" + baseName(name));
  if (!made.empty()) {
    return made;
  }
  return pointLink(folder + "/current", "release-2") ? ""
                                                     : "the link was not pointed elsewhere";
}

/* The file moved to p/t.db; opened as p/t.db. */
std::string inAFolder(const std::string& path, const std::string& folder) {
  const std::string moved = folder + "/p/t.db";
  return mkdir((folder + "/p").c_str(), 0700) == 0 &&
                 std::rename(path.c_str(), moved.c_str()) == 0
             ? moved
             : "";
}

/* mv p p2 */
std::string moveItsFolder(const std::string&, const std::string& folder, const std::string&) {
  return std::rename((folder + "/p").c_str(), (folder + "/p2").c_str()) == 0
             ? ""
             : "the folder was not moved";
}

/* The file moved to p/t.db; opened as ld/t.db through ld -> p. */
std::string throughALinkToItsFolder(const std::string& path, const std::string& folder) {
  return !inAFolder(path, folder).empty() && pointLink(folder + "/ld", "p")
             ? folder + "/ld/t.db"
             : "";
}

/* mv p p2 && ln -sfn p2 ld: the name leads to the same file, but not the
 * path the library resolved at open. */
std::string moveItsFolderAndPointTheLinkAfterIt(const std::string& name,
                                                const std::string& folder,
                                                const std::string& key) {
  const std::string moved = moveItsFolder(name, folder, key);
  if (!moved.empty()) {
    return moved;
  }
  return pointLink(folder + "/ld", "p2") ? "" : "the link was not pointed after it";
}

/* mv tql.db real2.db && ln -sfn real2.db t.db */
std::string moveItAndPointTheLinkAfterIt(const std::string&, const std::string& folder,
                                         const std::string&) {
  return std::rename((folder + "/tql.db").c_str(), (folder + "/real2.db").c_str()) == 0 &&
                 pointLink(folder + "/t.db", "real2.db")
             ? ""
             : "the file was not moved";
}

const std::vector<Replacement>& replacements() {
  static const std::vector<Replacement> all = {
      {"AnotherFileMovedOverIt", nullptr, moveAnotherFileOverIt, "new", nullptr},
      {"DroppedAndMadeAgain", nullptr, dropAndMakeAgain, "new", nullptr},
      {"Removed", nullptr, removeIt, nullptr, nullptr},
      {"ALinkToItPointedElsewhere", linkToTheFile, pointTheLinkElsewhere, "new", nullptr},
      {"ALinkToItsFolderPointedElsewhere", linkToTheFolder, pointTheFoldersLinkElsewhere,
       "new", nullptr},
      {"ItsFolderMoved", inAFolder, moveItsFolder, nullptr, "p2/t.db"},
      {"ItsFolderMovedAndTheLinkPointedAfterIt", throughALinkToItsFolder,
       moveItsFolderAndPointTheLinkAfterIt, "a", "p2/t.db"},
      {"ItMovedAndTheLinkPointedAfterIt", linkToTheFile, moveItAndPointTheLinkAfterIt, "a",
       "real2.db"},
  };
  return all;
}

const char kAllGlosses[] = "SELECT ALL OBJECTS WHERE [word GET gloss] GO";

/* A database of two words (in engine's file) that kept opens by the
 * replacement's name; there kept runs the text before, which must run,
 * and then the other process replaces what the name leads to. */
void openAndReplace(const Replacement& r, const std::string& key, const std::string& before,
                    EngineOnNewDatabase& engine, std::unique_ptr<EngineOnDatabase>& kept) {
  const TQLRun setup = engine.run(kTwoGlosses, false, true);
  ASSERT_TRUE(setup.db_success && setup.compiler_success) << setup.err;
  const std::string name =
      r.nameOf != nullptr ? r.nameOf(engine.path(), engine.folder()) : engine.path();
  ASSERT_FALSE(name.empty()) << "the link was not made";
  kept.reset(new EngineOnDatabase(kOKConsole, name, key));
  expectAnswer(*kept,
               {kAllGlosses,
                kObjects,
                {"word 1 { 1 } false (gloss=\"a\")", "word 2 { 2 } false (gloss=\"b\")"}});
  const TQLRun ran = kept->run(before, false, true);
  ASSERT_TRUE(ran.db_success && ran.compiler_success) << ran.err;
  ASSERT_EQ("", r.replace(name, engine.folder(), key));
}

/* The words a new environment reads under the name afterwards. */
std::vector<std::string> wordsUnderName(const Replacement& r) {
  if (std::string(r.glossUnderName) == "new") {
    return {"word 1 { 1 } false (gloss=\"new\")"};
  }
  return {"word 1 { 1 } false (gloss=\"a\")", "word 2 { 2 } false (gloss=\"b\")"};
}

/* What a new environment reads under the name: the new file's own word,
 * or the words of the file opened, with nothing of a transaction that was
 * open on it. */
void expectTheNewFile(const Replacement& r, EngineOnDatabase& kept, const std::string& key) {
  if (r.glossUnderName != nullptr) {
    EngineOnDatabase fresh(kOKConsole, kept.path(), key);
    expectAnswer(fresh, {kAllGlosses, kObjects, wordsUnderName(r)});
  }
}

void runReplacement(const Replacement& r, const std::string& key) {
  EngineOnNewDatabase engine(kOKConsole, key);
  std::unique_ptr<EngineOnDatabase> kept;
  ASSERT_NO_FATAL_FAILURE(openAndReplace(r, key, "", engine, kept));

  for (const char* text :
       {kAllGlosses, "GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1 [word] GO",
        "SELECT OBJECT TYPES GO", "CREATE OBJECT FROM MONADS = {3} [word gloss := \"c\";] GO",
        "UPDATE OBJECTS BY ID_DS = 1 [word gloss := \"c\";] GO"}) {
    const TQLRun run = kept->run(text, true, true);
    EXPECT_FALSE(run.db_success) << text;
    EXPECT_EQ("", run.out) << text;
    EXPECT_NE(run.err.find(kReplaced), std::string::npos) << text << "\n" << run.err;
  }
  expectTheNewFile(r, *kept, key);
  if (r.glossUnderName != nullptr) {
    const TQLRun use =
        kept->run("USE DATABASE '" + kept->path() + "'" + withKey(key) + " GO", false, true);
    ASSERT_TRUE(use.db_success && use.compiler_success) << use.err;
    expectAnswer(*kept, {kAllGlosses, kObjects, wordsUnderName(r)});
  }
}

class ReplacedFile : public ::testing::TestWithParam<size_t> {};

TEST_P(ReplacedFile, IsNoLongerReadOrWrittenAndMustBeOpenedAgain) {
  onPlainAndKeyedFiles(
      [&](const std::string& key) { runReplacement(replacements()[GetParam()], key); });
}

const char kBeginAndWrite[] =
    "BEGIN TRANSACTION GO "
    "CREATE OBJECT FROM MONADS = {3} WITH ID_D = 3 [word gloss := \"c\";] GO";

/* Nothing of the transaction is in the file that the name led to, where
 * that is still found. */
void expectNothingCommitted(EngineOnNewDatabase& engine, const std::string& key) {
  if (fileExists(engine.path().c_str())) {
    EngineOnDatabase old(kOKConsole, engine.path(), key);
    expectAnswer(old, {"SELECT ALL OBJECTS WHERE [word gloss = \"c\"] GO", kObjects, {}});
  }
}

/* No journal in the folder or below it holds a transaction to play back:
 * each was ended in place (cut to nothing), wherever it stands now. */
void expectNoJournalLeftWhole(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && path.size() > 8 &&
        path.compare(path.size() - 8, 8, "-journal") == 0) {
      EXPECT_EQ(entry.file_size(), 0u) << path;
    }
  }
}

/* Another file (word 1 glossed "new") moved to where the file opened
 * stands now reads as itself: nothing of the old file's transaction is
 * played into it. */
void expectAFileMovedThereReadsAsItself(const std::string& there, const std::string& folder,
                                        const std::string& key) {
  const std::string made = folder + "/made.db";
  {
    EngineOnDatabase maker(kOKConsole, "omf");
    const TQLRun run = maker.run(newDatabaseText(made, key), false, true);
    ASSERT_TRUE(run.db_success && run.compiler_success) << run.err;
  }
  ASSERT_EQ(std::rename(made.c_str(), there.c_str()), 0);
  EngineOnDatabase fresh(kOKConsole, there, key);
  expectAnswer(fresh, {kAllGlosses, kObjects, {"word 1 { 1 } false (gloss=\"new\")"}});
}

/* A transaction open on the file is rolled back as soon as a statement
 * notices that the name, or the path the library resolved at open, leads
 * elsewhere (a read, or the COMMIT itself): the COMMIT answers false with
 * the error of a replaced file, nothing of the transaction is stored, no
 * journal is left whole anywhere, and from then on a new environment
 * reads the new file as it is, never with the old file's journal played
 * back into it; so does one on a file moved to where the old one went. */
void runTransactionOnReplacement(const Replacement& r, const std::string& key,
                                 bool read_first) {
  SCOPED_TRACE(read_first ? "noticed by a read" : "noticed by the commit");
  EngineOnNewDatabase engine(kOKConsole, key);
  std::unique_ptr<EngineOnDatabase> kept;
  ASSERT_NO_FATAL_FAILURE(openAndReplace(r, key, kBeginAndWrite, engine, kept));
  if (read_first) {
    const TQLRun read = kept->run(kAllGlosses, false, true);
    EXPECT_FALSE(read.db_success);
    EXPECT_NE(read.err.find(kReplaced), std::string::npos) << read.err;
    expectTheNewFile(r, *kept, key);
  }
  const TQLRun commit = kept->run("COMMIT TRANSACTION GO", false, true);
  EXPECT_TRUE(commit.db_success && commit.compiler_success) << commit.err;
  EXPECT_EQ("false\n", joined(kept->resultRows()));
  EXPECT_NE(kept->db().getLocalError().find(kReplaced), std::string::npos)
      << kept->db().getLocalError();
  expectNoJournalLeftWhole(engine.folder());
  if (r.movedTo != nullptr && r.glossUnderName == nullptr) {
    expectAFileMovedThereReadsAsItself(engine.folder() + "/" + r.movedTo, engine.folder(),
                                       key);
  }
  expectTheNewFile(r, *kept, key);
  expectNothingCommitted(engine, key);
}

TEST_P(ReplacedFile, ATransactionOnItIsRolledBackAtOnceAndNotCommitted) {
  onPlainAndKeyedFiles([&](const std::string& key) {
    for (bool read_first : {true, false}) {
      runTransactionOnReplacement(replacements()[GetParam()], key, read_first);
    }
  });
}

/* BEGIN answers false and VACUUM fails with the error of a replaced file.
 * DROP DATABASE names a database by its name, as USE does: it drops what
 * the name leads to now, and the transaction open on the old file is
 * rolled back, not committed as the file is closed. */
TEST_P(ReplacedFile, BeginAndVacuumAreRefusedAndDropDatabaseCommitsNothing) {
  const Replacement& r = replacements()[GetParam()];
  onPlainAndKeyedFiles([&](const std::string& key) {
    {
      EngineOnNewDatabase engine(kOKConsole, key);
      std::unique_ptr<EngineOnDatabase> kept;
      ASSERT_NO_FATAL_FAILURE(openAndReplace(r, key, "", engine, kept));
      const TQLRun begin = kept->run("BEGIN TRANSACTION GO", false, true);
      EXPECT_TRUE(begin.db_success && begin.compiler_success) << begin.err;
      EXPECT_EQ("false\n", joined(kept->resultRows()));
      EXPECT_NE(kept->db().getLocalError().find(kReplaced), std::string::npos)
          << kept->db().getLocalError();
      const TQLRun vacuum = kept->run("VACUUM DATABASE GO", false, true);
      EXPECT_FALSE(vacuum.db_success);
      EXPECT_NE(vacuum.err.find(kReplaced), std::string::npos) << vacuum.err;
    }
    EngineOnNewDatabase engine(kOKConsole, key);
    std::unique_ptr<EngineOnDatabase> kept;
    ASSERT_NO_FATAL_FAILURE(openAndReplace(r, key, kBeginAndWrite, engine, kept));
    const TQLRun drop = kept->run("DROP DATABASE '" + kept->path() + "' GO", false, true);
    EXPECT_EQ(r.glossUnderName != nullptr, drop.db_success) << drop.err;
    EXPECT_FALSE(fileExists(kept->path().c_str())) << "dropped by its name, or not there";
    expectNothingCommitted(engine, key);
  });
}

INSTANTIATE_TEST_SUITE_P(ByAnotherProcess, ReplacedFile,
                         ::testing::Range<size_t>(0, replacements().size()),
                         namedCases(replacements));

/*
 * A file that cannot be looked at for a moment: the folder it stands in
 * not searchable, or a link on its path a loop.  Only a name that leads to
 * nothing means that the file was replaced: any other failure of the look
 * refuses that statement alone, saying why, keeps the transaction, and
 * the next statement looks again.  The case runs in a process of its own
 * as an unprivileged user, whom permissions bind.
 */

struct LookFailure {
  const char* name;
  int error;
  /* Makes the look at ld/t.db (ld -> p) fail, and undoes that; true when
   * done. */
  bool (*block)(const std::string& folder);
  bool (*unblock)(const std::string& folder);
};

bool unsearchable(const std::string& folder) {
  return chmod((folder + "/p").c_str(), 0600) == 0;
}
bool searchable(const std::string& folder) {
  return chmod((folder + "/p").c_str(), 0700) == 0;
}
bool aLoop(const std::string& folder) { return pointLink(folder + "/ld", "ld"); }
bool noLoop(const std::string& folder) { return pointLink(folder + "/ld", "p"); }

const std::vector<LookFailure>& lookFailures() {
  static const std::vector<LookFailure> all = {
      {"ItsFolderNotSearchable", EACCES, unsearchable, searchable},
      {"ALinkOnItsPathALoop", ELOOP, aLoop, noLoop},
  };
  return all;
}

/* How many times text holds part. */
size_t timesIn(const std::string& text, const std::string& part) {
  size_t times = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++times;
  }
  return times;
}

/* USE DATABASE after a look that failed, inside a transaction: it runs,
 * so it is not said to have been refused; it closes the file, whose
 * transaction it rolls back, as nothing shows that the file is still the
 * database's; and it says so once, with the look's cause. */
void expectUseAfterAFailedLook(const LookFailure& f, const std::string& folder,
                               const std::string& key, EngineOnDatabase& kept,
                               Report& report) {
  const TQLRun begun =
      kept.run("BEGIN TRANSACTION GO UPDATE OBJECTS BY ID_DS = 1 [word gloss := \"lost\";] GO",
               false, true);
  report.expect(begun.db_success && begun.compiler_success, "the second transaction wrote",
                begun.err);
  report.expect(f.block(folder), "the look was made to fail again");
  const TQLRun use = kept.run("USE DATABASE '" + folder + "/none.db' GO", false, true);
  report.expect(f.unblock(folder), "the look was made to work again");
  const std::string rolled_back =
      std::string("SQLite3OmfConnection: The database file cannot be looked at: ") +
      std::strerror(f.error) + ", so the transaction in progress was rolled back.";
  report.expect(timesIn(use.err, "cannot be looked at") == 1, "USE said the cause once",
                use.err);
  report.expect(timesIn(use.err, rolled_back) == 1, "USE said the transaction was rolled back",
                use.err);
  report.expect(use.err.find("the statement was not run") == std::string::npos,
                "USE, which ran, was not said to be refused", use.err);
  EngineOnDatabase fresh(kOKConsole, folder + "/p/t.db", key);
  const TQLRun after = fresh.run(kAllGlosses, true, true);
  report.expect(after.out.find("lost") == std::string::npos,
                "nothing of the rolled back transaction is stored", after.out + after.err);
}

std::string runLookFailure(const LookFailure& f, const std::string& folder,
                           const std::string& key) {
  Report report;
  const std::string cause =
      std::string("SQLite3OmfConnection: The database file cannot be looked at: ") +
      std::strerror(f.error) + "; the statement was not run.";
  if (mkdir((folder + "/p").c_str(), 0700) != 0 || !pointLink(folder + "/ld", "p")) {
    return "the folder and its link were not made";
  }
  {
    EngineOnDatabase maker(kOKConsole, "omf");
    const TQLRun made = maker.run(newDatabaseText(folder + "/p/t.db", key), false, true);
    if (!made.db_success || !made.compiler_success) {
      return "the database was not made:\n" + made.err;
    }
  }
  EngineOnDatabase kept(kOKConsole, folder + "/ld/t.db", key);
  const TQLRun begun = kept.run(kBeginAndWrite, false, true);
  report.expect(begun.db_success && begun.compiler_success, "the transaction wrote",
                begun.err);
  report.expect(f.block(folder), "the look was made to fail");
  const TQLRun read = kept.run(kAllGlosses, false, true);
  report.expect(!read.db_success, "the read was refused");
  report.expect(read.err.find(cause) != std::string::npos, "the read said why", read.err);
  const TQLRun refused = kept.run("COMMIT TRANSACTION GO", false, true);
  report.expect(joined(kept.resultRows()) == "false\n", "the COMMIT answered false");
  report.expect(kept.db().getLocalError().find(cause) != std::string::npos,
                "the COMMIT said why", kept.db().getLocalError());
  report.expect(f.unblock(folder), "the look was made to work again");
  const TQLRun committed = kept.run("COMMIT TRANSACTION GO", false, true);
  report.expect(joined(kept.resultRows()) == "true\n", "the next COMMIT committed",
                kept.db().getLocalError());
  EngineOnDatabase fresh(kOKConsole, folder + "/p/t.db", key);
  const TQLRun after = fresh.run(kAllGlosses, true, true);
  report.expect(joined(printedObjects(after.out)) ==
                    "word 1 { 1 } false (gloss=\"new\")\nword 3 { 3 } false (gloss=\"c\")\n",
                "the transaction's word is stored", after.out + after.err);
  expectUseAfterAFailedLook(f, folder, key, kept, report);
  return report.text;
}

/* Runs the case in a child process, as the user nobody when this one is
 * root, in a folder of that user's. */
std::string runLookFailureUnprivileged(const LookFailure& f, const std::string& key) {
  TempFolder folder;
  const std::string own = folder.file("u");
  const uid_t nobody = 65534;
  const bool root = geteuid() == 0;
  if (mkdir(own.c_str(), 0700) != 0 || (root && (chmod(folder.path().c_str(), 0711) != 0 ||
                                                 chown(own.c_str(), nobody, nobody) != 0))) {
    return "the folder was not made";
  }
  int fd = -1;
  const pid_t child = other_process_detail::startChild(
      [&]() -> std::string {
        if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
          return "the child could not become nobody";
        }
        return runLookFailure(f, own, key);
      },
      fd);
  if (child < 0) {
    return "the other process could not be started";
  }
  return other_process_detail::awaitReport(fd, child);
}

class UnseenFile : public ::testing::TestWithParam<size_t> {};

TEST_P(UnseenFile, RefusesThatStatementAloneAndKeepsTheTransaction) {
  onPlainAndKeyedFiles([&](const std::string& key) {
    EXPECT_EQ("", runLookFailureUnprivileged(lookFailures()[GetParam()], key));
  });
}

INSTANTIATE_TEST_SUITE_P(ForAMoment, UnseenFile,
                         ::testing::Range<size_t>(0, lookFailures().size()),
                         namedCases(lookFailures));

/* A database in memory or in a temporary file has no name to lose; one
 * that is not there yet is no replaced file either. */
TEST(ReplacedFile, DatabasesWithoutANameAreNeverReplaced) {
  for (const char* name : {":memory:", ""}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    EngineOnDatabase engine(kOKConsole, "omf");
    const TQLRun made = engine.run(
        std::string("CREATE DATABASE '") + name + "' GO " + kTwoGlosses, false, true);
    ASSERT_TRUE(made.db_success && made.compiler_success) << made.err;
    expectAnswer(engine, {"GET FEATURES gloss FROM OBJECTS WITH ID_DS = 1, 2 [word] GO",
                          kRows,
                          {"1|a", "2|b"}});
  }
  TempFolder folder;
  EngineOnDatabase missing(kOKConsole, folder.file("missing.db"));
  const TQLRun run = missing.run("SELECT OBJECT TYPES GO", false, true);
  EXPECT_FALSE(run.db_success);
  EXPECT_EQ(run.err.find(kReplaced), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No database is open."), std::string::npos) << run.err;
}

}  // namespace
