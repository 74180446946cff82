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
 */
#include <gtest/gtest.h>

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

void expectAnswer(EngineOnNewDatabase& engine, const Question& question) {
  const TQLRun run = engine.run(question.tql, question.shown == kObjects, true);
  ASSERT_TRUE(run.db_success && run.compiler_success) << question.tql << "\n" << run.err;
  const std::vector<std::string> shown =
      question.shown == kObjects ? printedObjects(run.out) : engine.resultRows();
  EXPECT_EQ(joined(question.answer), joined(shown)) << question.tql;
}

void runCase(const OtherProcessCase& c, const std::string& key) {
  SCOPED_TRACE(key.empty() ? "plain file" : "file under a key");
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
  const OtherProcessCase& c = cases()[GetParam()];
  for (const std::string key : {"", kKey}) {
    runCase(c, key);
    if (HasFatalFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SmallestCases, OtherProcessCommits,
                         ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& test) {
                           return std::string(cases()[test.param].name);
                         });

}  // namespace
