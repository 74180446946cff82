/*
 * Topographic SELECT over a small database made through the database
 * layer (enumerations and FROM SET strings included): the straws that
 * each query form finds, written compactly, how often the database is
 * asked, and database failures, which are the statement's database error
 * and never an exception out of the statement loop.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/omfdb/infos.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"
#include "support_temp_folder.h"

namespace {

/* Counts the fetches of candidates, and fails them when told to; runs
 * afterMin_m, when set, once min_m has been read. */
class FetchCountingDB : public SQLite3OmfDB {
public:
  using SQLite3OmfDB::SQLite3OmfDB;

  int fetches = 0;
  bool failing = false;
  std::function<void()> afterMin_m;

  bool getMin_m(monad_m& min_m) override {
    const bool read = SQLite3OmfDB::getMin_m(min_m);
    if (afterMin_m) {
      afterMin_m();
    }
    return read;
  }

  bool getInst(const std::string& name, id_d_t id, const SetOfMonads& monads,
               const SetOfMonads& all_m_1, const std::string& pre_query, OmfFFeatures* filter,
               const std::list<FeatureInfo>& features, const std::string& monad_set_name,
               int32_t operation, Inst* inst) override {
    ++fetches;
    return !failing && SQLite3OmfDB::getInst(name, id, monads, all_m_1, pre_query, filter,
                                             features, monad_set_name, operation, inst);
  }
  bool getObjectsHavingMonadsIn(std::string name, id_d_t id, eObjectRangeType range_type,
                                const SetOfMonads& monads, const SetOfMonads& all_m_1,
                                const std::string& pre_query, OmfFFeatures* filter,
                                const std::list<FeatureInfo>& features,
                                const std::string& monad_set_name, Inst* inst) override {
    ++fetches;
    return !failing && SQLite3OmfDB::getObjectsHavingMonadsIn(name, id, range_type, monads,
                                                              all_m_1, pre_query, filter,
                                                              features, monad_set_name, inst);
  }
};

std::string compact(const Sheaf* sheaf);

/* Straws as "(a b c)": objects by id_d, gaps as g<first>-<last>, an inner
 * sheaf in brackets after its object; only what a result shows. */
std::string compactStraws(SheafConstIterator straws) {
  std::string text;
  while (straws.hasNext()) {
    text += "(";
    StrawConstIterator mos = straws.next()->constIterator();
    bool first = true;
    while (mos.hasNext()) {
      const MatchedObject* mo = mos.next();
      text += first ? "" : " ";
      first = false;
      if (mo->isObject()) {
        text += std::to_string(mo->getID_D());
      } else {
        text += "g" + std::to_string(mo->getFirst()) + "-" + std::to_string(mo->getLast());
      }
      if (!mo->sheafIsEmpty()) {
        text += "[" + compact(mo->getSheaf()) + "]";
      }
    }
    text += ")";
  }
  return text;
}

std::string compact(const Sheaf* sheaf) {
  return sheaf->isFail() ? "fail" : compactStraws(sheaf->constIterator());
}

/*
 * Words 1-8: el perro come la carne y bebe agua (monad = id_d), with pos
 * (an enumeration), surface and lemma (FROM SET, stored in an order that
 * is not the alphabet's).  Phrases 101 {1-2}, 102 {4-5}, 103 {6-8} and
 * 104 {1-2, 4-5}.
 */
class Select : public ::testing::Test {
protected:
  Select() : m_db("omf", ""), m_out(kCSUTF8, &m_text, kOKConsole, 3), m_env(&m_db, &m_out) {
    EXPECT_TRUE(m_db.createDatabase(m_folder.file("select.db"), kCSUTF8, ""));
    id_d_t pos = 0;
    EXPECT_TRUE(m_db.createEnum("pos_e", pos));
    const char* constants[] = {"noun", "verb", "art", "conj"};
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(m_db.createEnumConst(pos, "pos_e", EnumConstInfo(constants[i], i, i == 0)));
    }
    const FEATURE_TYPE pos_type = pos | FEATURE_TYPE_ENUM;
    const FEATURE_TYPE lemma_type = FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET;
    id_d_t word = 0;
    EXPECT_TRUE(m_db.createObjectType(
        "Word",
        {FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
         FeatureInfo("lemma", "", lemma_type, ""), FeatureInfo("pos", "", pos_type, "0")},
        kORTSingleMonad, kMUTWithoutUniqueMonads, word))
        << m_db.errorMessage();
    const char* words[][3] = {{"el", "el", "2"},       {"perro", "perro", "0"},
                              {"come", "comer", "1"},  {"la", "el", "2"},
                              {"carne", "carne", "0"}, {"y", "y", "3"},
                              {"bebe", "beber", "1"},  {"agua", "agua", "0"}};
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_TRUE(
          m_db.createObject(i + 1, "Word", word, SetOfMonads(i + 1, i + 1), kORTSingleMonad,
                            {FeatureInfo("surface", "", FEATURE_TYPE_STRING, words[i][0]),
                             FeatureInfo("lemma", "", lemma_type, words[i][1]),
                             FeatureInfo("pos", "", pos_type, words[i][2])}))
          << m_db.errorMessage();
    }
    id_d_t phrase = 0;
    EXPECT_TRUE(m_db.createObjectType("Phrase",
                                      {FeatureInfo("kind", "", FEATURE_TYPE_STRING, "")},
                                      kORTMultipleRange, kMUTWithoutUniqueMonads, phrase));
    SetOfMonads split(1, 2);
    split.add(4, 5);
    const SetOfMonads phrases[] = {SetOfMonads(1, 2), SetOfMonads(4, 5), SetOfMonads(6, 8),
                                   split};
    const char* kinds[] = {"NP", "NP", "CP", "NP"};
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(m_db.createObject(101 + i, "Phrase", phrase, phrases[i], kORTMultipleRange,
                                    {FeatureInfo("kind", "", FEATURE_TYPE_STRING, kinds[i])}))
          << m_db.errorMessage();
    }
  }

  struct Run {
    bool db_success = false;
    bool compiler_success = false;
    std::string sheaf; /* compact, or empty without a sheaf */
    std::string error;
  };

  Run run(const std::string& query, TQLExecCallback* callback = nullptr) {
    Run result;
    m_env.getError().clearError();
    m_db.fetches = 0;
    try {
      result.db_success =
          executeTQLText(&m_env, query, result.compiler_success, false, false, callback);
    } catch (const MonadexException& e) {
      ADD_FAILURE() << query << "\n" << e.text();
      return result;
    }
    Statement* statement = m_env.getStatement();
    if (statement && statement->getResult() && statement->getResult()->isSheaf()) {
      result.sheaf = compact(statement->getResult()->getSheaf());
    }
    result.error = m_env.getError().getError();
    return result;
  }

  TempFolder m_folder;
  FetchCountingDB m_db;
  std::ostringstream m_text;
  OmfOutput m_out;
  TQLExecEnv m_env;
};

}  // namespace

TEST_F(Select, QueryFormsFindTheirStraws) {
  struct Case {
    const char* query;
    const char* straws;
  };
  const Case cases[] = {
      /* Enumerations, FROM SET strings compared by the text, not by the
       * order in which they were stored. */
      {"[Word pos = noun]", "(2)(5)(8)"},
      {"[Word pos IN (art, conj)]", "(1)(4)(6)"},
      {"[Word lemma < 'c']", "(7)(8)"},
      {"[Word lemma >= 'el' AND lemma <= 'perro']", "(1)(2)(4)"},
      {"[Word NOT (pos = noun OR lemma ~ '^e')]", "(3)(6)(7)"},
      /* Sequences: "!" is adjacency, otherwise a gap may come between. */
      {"[Word pos = art] ! [Word pos = noun]", "(1 2)(4 5)"},
      {"[Word pos = verb] [Word pos = noun]", "(7 8)"},
      /* Power blocks: the next block starts within the bounds, never before
       * the lower one, whatever the bounds' size. */
      {"[Word pos = art] .. < 3 [Word pos = noun]", "(1 2)(4 5)"},
      {"[Word pos = art] .. BETWEEN 2 AND 4 [Word]", "(1 4)(1 5)(1 6)(4 7)(4 8)"},
      {"[Word pos = art] .. BETWEEN 2100000000 AND 2100000000 [Word]", "fail"},
      {"[Word pos = verb] .. <= 2100000000 [Word pos = noun]", "(3 5)(3 8)(7 8)"},
      /* Star, OR, NOTEXIST, first and last. */
      {"[Word pos = noun OR pos = verb]* {2-3}", "(2 3)(7 8)"},
      {"[[Word pos = art] OR [Word pos = conj]] [Word pos = verb]", "(6 7)"},
      {"[Word pos = noun] NOTEXIST [Word pos = verb]", "(8)"},
      {"NOTEXIST [Word surface = 'zz']", ""},
      {"[Word FIRST] [Word]", "(1 2)"},
      {"[Phrase [Word LAST pos = noun]]", "(101[(2)])(104[(5)])(102[(5)])(103[(8)])"},
      /* Inner blocks, with a gap inside a phrase of two ranges. */
      {"[Phrase kind = 'NP' [Word] [gap] [Word]]", "(104[(2 4)])"},
      {"[Phrase [Word pos = conj]]", "(103[(6)])"},
      /* Relation clauses in sequences never build an inverted range. */
      {"[Word pos = verb] [Phrase starts_in(substrate)]", "(3 102)"},
      {"[Word pos = verb] .. [Phrase overlap(substrate)]", "(3 102)(3 103)"},
      /* Object references, by the declaring block, retrieved or not. */
      {"[Word AS w pos = art] .. [Word pos = noun AND lemma <> w.lemma]",
       "(1 2)(1 5)(1 8)(4 5)(4 8)"},
      {"[Word AS w NORETRIEVE pos = verb] [Word pos = noun AND surface <> w.surface]", "(8)"},
      {"[Phrase [Word AS w NORETRIEVE pos = art]] [Word pos = verb AND lemma <> w.lemma]",
       "(101 3)"},
      {"[Word AS a pos = art] [Word AS b] .. [Word lemma <> b.lemma AND pos = a.pos]",
       "(1 2 4)"},
      /* An unordered group: every member's straws, each member must match. */
      {"[UNORDEREDGROUP [Word pos = verb] [Word pos = conj]]", "(6)(3)(7)"},
      {"[UNORDEREDGROUP [Word pos = verb] [Word surface = 'zz']]", "fail"},
  };
  for (const Case& c : cases) {
    const Run result = run(std::string("SELECT ALL OBJECTS WHERE ") + c.query + " GO");
    EXPECT_TRUE(result.db_success && result.compiler_success) << c.query << "\n"
                                                              << result.error;
    EXPECT_EQ(result.sheaf, c.straws) << c.query;
  }
}

/* A query of one plain block is answered in one pass over its candidates:
 * in the order of first monad and id_d, tried only where they start in the
 * substrate, whatever the clause tests them against. */
TEST_F(Select, LoneBlocksTryOnlyCandidatesStartingInTheSubstrate) {
  struct Case {
    const char* query;
    const char* straws;
  };
  const Case cases[] = {
      {"WHERE [Phrase]", "(101)(104)(102)(103)"},
      {"IN {1-3, 6-8} WHERE [Phrase]", "(101)(103)"},
      {"IN {1-3, 6-8} WHERE [Phrase part_of(universe)]", "(101)(104)(103)"},
      {"IN {1-3, 6-8} WHERE [Phrase starts_in(substrate)]", "(101)(104)(103)"},
      {"IN {2-5} WHERE [Word FIRST]", "(2)"},
      {"IN {2-5} WHERE [Word LAST pos = noun]", "(5)"},
      {"WHERE [Word FOCUS pos = verb]", "(3)(7)"},
      {"WHERE [Word surface = 'zz']", "fail"},
  };
  for (const Case& c : cases) {
    const Run result = run(std::string("SELECT ALL OBJECTS ") + c.query + " GO");
    EXPECT_TRUE(result.db_success && result.compiler_success) << c.query << "\n"
                                                              << result.error;
    EXPECT_EQ(result.sheaf, c.straws) << c.query;
  }

  /* Flattened, the packed answer is made of real straws. */
  run("SELECT ALL OBJECTS RETURNING FLAT SHEAF WHERE [Word pos = noun] GO");
  const FlatSheaf* flat = m_env.getStatement()->getResult()->getFlatSheaf();
  ASSERT_NE(flat, nullptr);
  std::string ids;
  FlatStrawConstIterator mos = flat->constIterator().next()->constIterator();
  while (mos.hasNext()) {
    ids += std::to_string(mos.next()->getID_D()) + " ";
  }
  EXPECT_EQ(ids, "2 5 8 ");
}

TEST_F(Select, SubstrateRangeAndFlatSheaf) {
  EXPECT_EQ(run("SELECT ALL OBJECTS IN {2-5} WHERE [Word pos = noun] GO").sheaf, "(2)(5)");
  EXPECT_EQ(run("SELECT ALL OBJECTS IN {20-30} WHERE [Word] GO").sheaf, "fail");
  EXPECT_EQ(
      run("SELECT ALL OBJECTS IN {1-3, 6-8} WHERE [Word] [gap retrieve] [Word] GO").sheaf,
      "(3 g4-5 6)");
  /* A gap's inner blocks are found in the gap, outside the IN set. */
  EXPECT_EQ(run("SELECT ALL OBJECTS IN {1-3, 6-8} WHERE [Word] [gap retrieve [Word "
                "overlap(substrate) pos = art]] [Word] GO")
                .sheaf,
            "(3 g4-5[(4)] 6)");
  EXPECT_EQ(run("SELECT ALL OBJECTS WHERE RANGE(1, 2) [Word] GO").sheaf, "(2)(3)");
  EXPECT_EQ(run("SELECT ALL OBJECTS WITH MAX RANGE 2 MONADS WHERE [Word pos = art] .. "
                "[Word pos = noun] GO")
                .sheaf,
            "(1 2)(4 5)");

  run("SELECT ALL OBJECTS RETURNING FLAT SHEAF WHERE [Phrase kind = 'CP' [Word pos = verb]] GO");
  const FlatSheaf* flat = m_env.getStatement()->getResult()->getFlatSheaf();
  ASSERT_NE(flat, nullptr);
  std::string types;
  for (FlatSheafConstIterator it = flat->constIterator(); it.hasNext();) {
    types += it.next()->getObjectTypeName() + " ";
  }
  EXPECT_EQ(types, "word phrase ");
}

/* A range of the IN set whose last monad lies before its first (as one
 * past 2^31 does, read as a negative number) is refused while weeding, as
 * every other statement refuses it, and the statements after it run. */
TEST_F(Select, AnInvertedRangeOfTheInSetIsACompileError) {
  const struct {
    const char* in;
    const char* offending;
  } cases[] = {
      {"{5-3}", "5-3"},
      {"{3-2576854192}", "3--1718113104"},
      {"{1-2, 8-6}", "8-6"},
  };
  for (const auto& c : cases) {
    const std::string select = std::string("SELECT ALL OBJECTS IN ") + c.in + " WHERE [Word] GO";
    const Run refused = run(select);
    EXPECT_TRUE(refused.db_success) << c.in;
    EXPECT_FALSE(refused.compiler_success) << c.in;
    EXPECT_EQ(refused.error,
              std::string("Weeding failed with compiler error\n"
                          "Range in monad set must be monotonic (i.e., in 'A - B',\n"
                          "B must be greater than or equal to A).\n"
                          "The offending mse was ") +
                  c.offending + ".\n")
        << c.in;
    const Run next = run(select + " SELECT ALL OBJECTS WHERE [Word pos = verb] GO");
    EXPECT_FALSE(next.compiler_success) << c.in;
    EXPECT_EQ(next.sheaf, "(3)(7)") << c.in;
  }
}

TEST_F(Select, StoredMonadSetsAndFlatSheafTypesAreLookedUp) {
  SetOfMonads odd(1, 1);
  odd.add(3, 3);
  odd.add(5, 5);
  ASSERT_TRUE(m_db.createMonadSet("odd", odd));
  EXPECT_EQ(run("SELECT ALL OBJECTS IN odd WHERE [Word pos = noun] GO").sheaf, "(5)");

  Run missing = run("SELECT ALL OBJECTS IN even WHERE [Word] GO");
  EXPECT_TRUE(missing.db_success);
  EXPECT_FALSE(missing.compiler_success);
  EXPECT_EQ(missing.error,
            "Symbolchecking failed with compiler error\nArbitrary monad set 'even' does not "
            "exist.");

  Run unknown = run("SELECT ALL OBJECTS RETURNING FLAT SHEAF ON Word, Clause WHERE [Word] GO");
  EXPECT_FALSE(unknown.db_success);
  EXPECT_EQ(unknown.error,
            "Symbolchecking failed with database error\nObject type name 'Clause' in flat "
            "sheaf list does not exist.\n");
}

/* Blocks with one key share one fetch, and an empty search set asks
 * nothing. */
TEST_F(Select, OneFetchPerKeyAndNoneForNothing) {
  EXPECT_EQ(run("SELECT ALL OBJECTS WHERE [Word] [Word] GO").sheaf.substr(0, 7), "(1 2)(2");
  EXPECT_EQ(m_db.fetches, 1);
  EXPECT_EQ(run("SELECT ALL OBJECTS WHERE [Phrase kind = 'none' [Word]] GO").sheaf, "fail");
  EXPECT_EQ(m_db.fetches, 1);
}

/* A query reads one state of the database: from min_m and max_m to the
 * last candidate it holds one read transaction, so another connection
 * cannot commit a write in between. */
TEST_F(Select, AQueryReadsInOneTransaction) {
  const std::string path = m_folder.file("select.db");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE probe (x)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  int during = -1;
  m_db.afterMin_m = [&] {
    during = sqlite3_exec(writer, "INSERT INTO probe VALUES (1)", nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(run("SELECT ALL OBJECTS WHERE [Word pos = noun] GO").sheaf, "(2)(5)(8)");
  m_db.afterMin_m = nullptr;
  EXPECT_EQ(during, SQLITE_BUSY);
  EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO probe VALUES (2)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(writer);
}

TEST_F(Select, DatabaseFailureIsTheStatementsDatabaseError) {
  m_db.failing = true;
  const char* queries[] = {
      "SELECT ALL OBJECTS WHERE [Word] GO",
      "SELECT ALL OBJECTS WHERE [Word pos = noun] GO",
      "SELECT ALL OBJECTS WHERE [Phrase [Word]] GO",
  };
  for (const char* query : queries) {
    Run result;
    EXPECT_NO_THROW(result = run(query)) << query;
    EXPECT_FALSE(result.db_success) << query;
    EXPECT_TRUE(result.compiler_success) << query;
    EXPECT_EQ(result.error.rfind("Executing failed with database error\n", 0), 0u) << query;
  }
}

namespace {

/* A host watching searches: the straws handed to it at each start monad
 * that found some; it stops the search after `stop_after` of them (0:
 * never), or before it begins. */
class WatchingCallback : public TQLExecCallback {
public:
  bool start = true;
  size_t stop_after = 0;
  int starts = 0;
  int resets = 0;
  std::vector<bool> ends;
  std::vector<std::string> handed;

  bool startRetrieval(bool&) override {
    ++starts;
    return start;
  }
  void endRetrieval(bool result) override { ends.push_back(result); }
  bool addStraw(const ListOfStraws* straws) override {
    if (straws->isEmpty()) {
      return true;
    }
    handed.push_back(compactStraws(straws->constIterator()));
    return stop_after == 0 || handed.size() < stop_after;
  }
  bool mayPrintResult() override { return true; }
  void reset() override { ++resets; }
};

}  // namespace

/* With a host watching, the top level's straws go to it start monad by
 * start monad and the statement's sheaf stays empty; inner blocks are not
 * watched; a host that says stop ends the search with a failed sheaf. */
TEST_F(Select, AWatchingHostIsHandedTheStrawsAndMayStop) {
  const std::string query = "SELECT ALL OBJECTS WHERE [Phrase [Word pos = noun]] GO";
  const std::string alone = run(query).sheaf;
  ASSERT_NE(alone, "fail");

  WatchingCallback all;
  const Run watched = run(query, &all);
  EXPECT_TRUE(watched.db_success && watched.compiler_success) << watched.error;
  EXPECT_EQ(watched.sheaf, "");
  std::string joined;
  for (const std::string& straws : all.handed) {
    joined += straws;
  }
  EXPECT_EQ(joined, alone);
  EXPECT_EQ(all.starts, 1);
  EXPECT_EQ(all.ends, std::vector<bool>{false});
  EXPECT_GE(all.resets, 1);

  WatchingCallback first;
  first.stop_after = 1;
  EXPECT_EQ(run(query, &first).sheaf, "fail");
  EXPECT_EQ(first.handed.size(), 1u);
  EXPECT_EQ(first.ends, std::vector<bool>{true});

  WatchingCallback none;
  none.start = false;
  EXPECT_EQ(run(query, &none).sheaf, "fail");
  EXPECT_TRUE(none.handed.empty());
  EXPECT_EQ(none.ends, std::vector<bool>{true});

  WatchingCallback nothing;
  EXPECT_EQ(run("SELECT ALL OBJECTS WHERE [Phrase kind = 'none'] GO", &nothing).sheaf, "fail");
  EXPECT_EQ(nothing.ends, std::vector<bool>{true});
}

/* "type:id_d=value" for each matched object of a flat sheaf, straw by
 * straw; the value is the first retrieved feature. */
std::string describeFlat(const FlatSheaf& flat) {
  std::string text;
  for (FlatSheafConstIterator straws = flat.constIterator(); straws.hasNext();) {
    FlatStraw* straw = straws.next();
    for (FlatStrawConstIterator mos = straw->constIterator(); mos.hasNext();) {
      const MatchedObject* mo = mos.next();
      text += straw->getObjectTypeName() + ":" + std::to_string(mo->getID_D()) + "=" +
              mo->getFeatureAsString(0) + " ";
    }
  }
  return text;
}

/* The sheaf of a query run in an environment of its own, taken from its
 * result; the environment is gone when it returns, after one more
 * statement. */
std::unique_ptr<Sheaf> takenSheaf(OmfDB* db, OmfOutput* out, const std::string& query) {
  std::unique_ptr<Sheaf> sheaf;
  TQLExecEnv env(db, out);
  bool compiled = false;
  EXPECT_TRUE(executeTQLText(&env, query, compiled, false, false, nullptr));
  TQLResult* result = env.getStatement()->getResult();
  result->setDeleteSheaf(false);
  sheaf.reset(result->getSheaf());
  EXPECT_TRUE(executeTQLText(&env, "SELECT ALL OBJECTS WHERE [Word pos = verb] GO", compiled,
                             false, false, nullptr));
  EXPECT_EQ(compact(env.getStatement()->getResult()->getSheaf()), "(3)(7)");
  return sheaf;
}

/* A sheaf's straws and matched objects lie in its statement's arena.  A
 * sheaf taken from its result stays whole after the next statement and
 * after its environment is gone; so does an inner sheaf taken out of it
 * after it is gone, and a flat sheaf made from it. */
TEST_F(Select, ATakenSheafOutlivesItsStatementAndItsEnvironment) {
  const std::string query =
      "SELECT ALL OBJECTS WHERE [Phrase kind = 'NP' GET kind [Word pos = noun GET surface]] GO";
  std::unique_ptr<Sheaf> sheaf = takenSheaf(&m_db, &m_out, query);
  EXPECT_EQ(compact(sheaf.get()), "(101[(2)])(104[(2)(5)])(102[(5)])");
  MatchedObject* phrase = sheaf->constIterator().next()->constIterator().next();
  EXPECT_EQ(phrase->getFeatureAsString(0), "NP");
  EXPECT_EQ(
      phrase->getSheaf()->constIterator().next()->constIterator().next()->getFeatureAsString(
          0),
      "perro");
  std::unique_ptr<Sheaf> inner(phrase->takeSheaf());
  sheaf.reset();
  /* The objects' blocks went with the top-level sheaf; the rest did not. */
  EXPECT_EQ(inner->constIterator().next()->constIterator().next()->getID_D(), 2);
  EXPECT_EQ(compact(inner.get()), "(2)");
  inner.reset();

  Sheaf* moved = takenSheaf(&m_db, &m_out, query).release();
  std::unique_ptr<FlatSheaf> flat(flattenSheaf(FlatSheafObjectTypes(), moved));
  EXPECT_EQ(moved, nullptr);
  EXPECT_EQ(describeFlat(*flat),
            "word:2=perro word:2=perro word:5=carne word:5=carne phrase:101=NP "
            "phrase:104=NP phrase:102=NP ");
}

/* The chunks of a sheaf's arena come from what its thread keeps for
 * reuse; a sheaf made on a thread that has ended gives them back to the
 * thread that lets it go. */
TEST_F(Select, ASheafOutlivesTheThreadThatMadeIt) {
  std::unique_ptr<Sheaf> sheaf;
  std::thread worker([&] {
    sheaf = takenSheaf(&m_db, &m_out,
                       "SELECT ALL OBJECTS WHERE [Phrase kind = 'NP' [Word pos = noun]] GO");
  });
  worker.join();
  ASSERT_TRUE(sheaf);
  EXPECT_EQ(compact(sheaf.get()), "(101[(2)])(104[(2)(5)])(102[(5)])");
  sheaf.reset();
  const Run after = run("SELECT ALL OBJECTS WHERE [Word pos = noun] GO");
  EXPECT_EQ(after.sheaf, "(2)(5)(8)");
}

/* A host that lets go of a sheaf of an earlier statement when a search
 * starts, and keeps the straws it is handed. */
class DroppingCallback : public TQLExecCallback {
public:
  std::unique_ptr<Sheaf> held;
  int32_t straws = 0;

  bool startRetrieval(bool& keep_straws) override {
    keep_straws = true;
    held.reset();
    return true;
  }
  void endRetrieval(bool) override {}
  bool addStraw(const ListOfStraws* list) override {
    for (SheafConstIterator it = list->constIterator(); it.hasNext(); it.next()) {
      ++straws;
    }
    return true;
  }
  bool mayPrintResult() override { return false; }
  void reset() override {}
};

/* What one statement's sheaf gives back while another's retrieval runs is
 * never handed out to the other: its arena may be gone. */
TEST_F(Select, ASheafDroppedDuringAnotherRetrievalStaysOutOfIt) {
  DroppingCallback host;
  host.held = takenSheaf(&m_db, &m_out, "SELECT ALL OBJECTS WHERE [Word] GO");
  const Run watched =
      run("SELECT ALL OBJECTS WHERE [Phrase [Word pos = noun]] [Word] GO", &host);
  EXPECT_TRUE(watched.db_success && watched.compiler_success) << watched.error;
  EXPECT_EQ(host.held, nullptr);
  EXPECT_EQ(host.straws, 3);
}
