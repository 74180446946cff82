/*
 * Tests how the SQLite3 backend stores, reads, lists and drops named monad sets, and that its
 * monad-insert calls only check their arguments. Each fixture test runs against a freshly created
 * database that has been reopened. It inspects the tables monad_sets and monad_sets_monads
 * directly through the probe's SQL helpers. Errors are checked through layerError, which gathers
 * messages in call order until clearLocalError empties it.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"

namespace {

// The probe wraps the SQLite3 backend so tests can run raw SQL and read single text results
// besides the backend API.
typedef OmfDBProbe<SQLite3OmfDB> Probe;

/* The rows of monad_sets_monads as "id:first-last;" in key order. */
const char RANGE_ROWS[] = "SELECT coalesce(group_concat(r, ';'), '') FROM ("
                          "SELECT monad_set_id || ':' || mse_first || '-' || mse_last AS r "
                          "FROM monad_sets_monads ORDER BY monad_set_id, mse_first)";
// Like RANGE_ROWS, coalesce turns an empty table into the empty string rather than NULL, so ""
// means no rows.
const char SET_ROWS[] =
    "SELECT coalesce(group_concat(r, ';'), '') FROM ("
    "SELECT monad_set_id || ':' || monad_set_name AS r FROM monad_sets ORDER BY monad_set_id)";

/* On a backend that opened the file anew after creating it. */
class MonadSetsTest : public NewDatabaseTest<Probe> {
protected:
  // The base SetUp creates the database; reopen then makes every test start from the state read
  // back from the file.
  void SetUp() override {
    NewDatabaseTest<Probe>::SetUp();
    reopen();
  }
};

// Adds each pair as a first-last range, so the pairs may come in any order, as the test at 42
// relies on.
SetOfMonads setOf(std::initializer_list<std::pair<monad_m, monad_m>> ranges) {
  SetOfMonads set;
  for (const auto& range : ranges) {
    set.add(range.first, range.second);
  }
  return set;
}

// The set is written as name row "verses" and one row per range, sorted by first monad; reading
// with "VERSES" still finds it, and the prefilled 100-200 is replaced, not merged.
TEST_F(MonadSetsTest, ASetIsStoredLowerCasedWithOneRowPerRangeAndReadBackInAnyCase) {
  ASSERT_TRUE(m_db->createMonadSet("Verses", setOf({{7, 7}, {1, 3}}))) << m_db->errorMessage();
  EXPECT_EQ(m_db->selectText(SET_ROWS), "1:verses");
  EXPECT_EQ(m_db->selectText(RANGE_ROWS), "1:1-3;1:7-7");

  bool exists = false;
  SetOfMonads read = setOf({{100, 200}});
  ASSERT_TRUE(m_db->monadSetExists("VERSES", exists, read));
  EXPECT_TRUE(exists);
  EXPECT_EQ(read, setOf({{1, 3}, {7, 7}}));
}

// getNextOtherID consumes id 1, so the next two sets get 2 and 3, showing both create calls draw
// from that same sequence.
TEST_F(MonadSetsTest, SetsTakeTheirIdsFromTheSequenceOfOtherIds) {
  id_d_t taken = 0;
  ASSERT_TRUE(m_db->getNextOtherID(taken));
  ASSERT_TRUE(m_db->createMonadSet("a", setOf({{5, 6}})));
  ASSERT_TRUE(m_db->createMonadSetFromRange("b", 10, 12));
  EXPECT_EQ(m_db->selectText(SET_ROWS), "2:a;3:b");
  EXPECT_EQ(m_db->selectText(RANGE_ROWS), "2:5-6;3:10-12");
}

// Rows are inserted out of key order and 1-4 touches 5-8, so reading back sorts them and joins the
// adjacent pair into 1-8.
TEST_F(MonadSetsTest, RangesReadInAnyOrderAreMerged) {
  m_db->run("INSERT INTO monad_sets VALUES (9, 'odd')");
  m_db->run("INSERT INTO monad_sets_monads VALUES (9, 20, 25)");
  m_db->run("INSERT INTO monad_sets_monads VALUES (9, 1, 4)");
  m_db->run("INSERT INTO monad_sets_monads VALUES (9, 5, 8)");
  bool exists = false;
  SetOfMonads read;
  ASSERT_TRUE(m_db->monadSetExists("odd", exists, read));
  EXPECT_TRUE(exists);
  EXPECT_EQ(read, setOf({{1, 8}, {20, 25}}));
}

// Only the name row is written; reading it reports existence and clears the prefilled 1-1.
TEST_F(MonadSetsTest, AnEmptySetIsAStoredNameWithoutRanges) {
  ASSERT_TRUE(m_db->createMonadSet("nothing", SetOfMonads()));
  EXPECT_EQ(m_db->selectText(SET_ROWS), "1:nothing");
  EXPECT_EQ(m_db->selectText(RANGE_ROWS), "");
  bool exists = false;
  SetOfMonads read = setOf({{1, 1}});
  ASSERT_TRUE(m_db->monadSetExists("nothing", exists, read));
  EXPECT_TRUE(exists);
  EXPECT_TRUE(read.isEmpty());
}

// exists starts true and read non-empty to show both are overwritten when the name is missing.
TEST_F(MonadSetsTest, AnUnknownNameDoesNotExistAndLeavesTheSetEmpty) {
  bool exists = true;
  SetOfMonads read = setOf({{1, 3}});
  ASSERT_TRUE(m_db->monadSetExists("unknown", exists, read));
  EXPECT_FALSE(exists);
  EXPECT_TRUE(read.isEmpty());
}

// The stale entry shows the list is cleared before filling; names come back lower-cased as stored.
TEST_F(MonadSetsTest, NamesAreListedAsStored) {
  std::list<std::string> names = {"stale"};
  ASSERT_TRUE(m_db->selectMonadSets(names));
  EXPECT_TRUE(names.empty());

  ASSERT_TRUE(m_db->createMonadSet("Chapter", setOf({{1, 9}})));
  ASSERT_TRUE(m_db->createMonadSet("verse", setOf({{2, 3}})));
  ASSERT_TRUE(m_db->selectMonadSets(names));
  EXPECT_EQ(names, (std::list<std::string>{"chapter", "verse"}));
}

// Duplicate names are allowed; the case-insensitive drop removes only id 2 and its ranges 3-4 and
// 8-9, leaving id 3.
TEST_F(MonadSetsTest, DroppingRemovesTheFirstSetOfTheNameAndItsRanges) {
  ASSERT_TRUE(m_db->createMonadSet("keep", setOf({{1, 2}})));
  ASSERT_TRUE(m_db->createMonadSet("twice", setOf({{3, 4}, {8, 9}})));
  ASSERT_TRUE(m_db->createMonadSet("twice", setOf({{5, 6}})));
  ASSERT_TRUE(m_db->dropMonadSet("TWICE"));
  EXPECT_EQ(m_db->selectText(SET_ROWS), "1:keep;3:twice");
  EXPECT_EQ(m_db->selectText(RANGE_ROWS), "1:1-2;3:5-6");

  // Dropping a name that matches nothing still succeeds and changes no rows.
  ASSERT_TRUE(m_db->dropMonadSet("unknown"));
  EXPECT_EQ(m_db->selectText(SET_ROWS), "1:keep;3:twice");
}

// BadMonadsException is thrown before an id is drawn, so sequence_2 stays at 0 and no set row
// exists.
TEST_F(MonadSetsTest, AReversedRangeThrowsBeforeAnythingIsStored) {
  EXPECT_THROW(m_db->createMonadSetFromRange("bad", 5, 4), BadMonadsException);
  EXPECT_EQ(m_db->selectText("SELECT COUNT(*) FROM monad_sets"), "0");
  EXPECT_EQ(m_db->selectText("SELECT sequence_value FROM sequence_2"), "0");
}

/* A failed range insert takes the set row and the id back with it. */
TEST_F(MonadSetsTest, AFailedCreateLeavesNoHalfStoredSet) {
  m_db->run("CREATE TRIGGER refuse BEFORE INSERT ON monad_sets_monads "
            "WHEN NEW.mse_first = 7 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(m_db->createMonadSet("half", setOf({{1, 3}, {7, 7}})));
  EXPECT_EQ(
      m_db->layerError(),
      "OmfDB::createMonadSet: Query '\n"
      "INSERT INTO monad_sets_monads (monad_set_id, mse_first, mse_last) VALUES (1,7, 7)\n"
      "' failed.\n");
  // Set row, first range row and the id sequence are all rolled back to zero.
  EXPECT_EQ(m_db->selectText("SELECT COUNT(*) FROM monad_sets"), "0");
  EXPECT_EQ(m_db->selectText("SELECT COUNT(*) FROM monad_sets_monads"), "0");
  EXPECT_EQ(m_db->selectText("SELECT sequence_value FROM sequence_2"), "0");
}

/* Inside a caller's transaction the caller decides: nothing is rolled back
 * here, and the caller's rollback takes everything. */
TEST_F(MonadSetsTest, InsideAnOpenTransactionTheCallerCommitsOrRollsBack) {
  // With the caller's transaction open, each call succeeds without committing, so abortTransaction
  // discards both creates and the drop.
  ASSERT_TRUE(m_db->beginTransaction());
  ASSERT_TRUE(m_db->createMonadSet("inner", setOf({{1, 1}})));
  ASSERT_TRUE(m_db->dropMonadSet("inner"));
  ASSERT_TRUE(m_db->createMonadSet("kept", setOf({{2, 2}})));
  ASSERT_TRUE(m_db->abortTransaction());
  EXPECT_EQ(m_db->selectText("SELECT COUNT(*) FROM monad_sets"), "0");
}

// The trigger makes deleting the set row fail after its id 1 was looked up.
TEST_F(MonadSetsTest, AFailedDropRollsItsTransactionBack) {
  ASSERT_TRUE(m_db->createMonadSet("stays", setOf({{1, 3}})));
  m_db->run("CREATE TRIGGER refuse BEFORE DELETE ON monad_sets "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(m_db->dropMonadSet("stays"));
  EXPECT_EQ(m_db->layerError(), "OmfDB::dropMonadSet: Query '\n"
                                "DELETE\nFROM monad_sets\nWHERE monad_set_id = 1\n"
                                "' failed.\n");
  // The range rows survive, so nothing of the failed drop persists.
  EXPECT_EQ(m_db->selectText(RANGE_ROWS), "1:1-3");
}

// The table is recreated without constraints so a NULL mse_last can be stored and hit the read
// path.
TEST_F(MonadSetsTest, ReadFailuresAndNullsAreReported) {
  m_db->run("DROP TABLE monad_sets_monads");
  m_db->run("CREATE TABLE monad_sets_monads (monad_set_id INT, mse_first INT, mse_last INT)");
  m_db->run("INSERT INTO monad_sets VALUES (4, 'holey')");
  m_db->run("INSERT INTO monad_sets_monads VALUES (4, 1, NULL)");
  bool exists = false;
  SetOfMonads read;
  EXPECT_FALSE(m_db->monadSetExists("holey", exists, read));
  EXPECT_EQ(m_db->layerError(), "OmfDB::monadSetExists: NULL VALUE EXCEPTION.\n");

  // Clearing between steps keeps each layerError check to one message.
  m_db->clearLocalError();
  m_db->run("DROP TABLE monad_sets");
  std::list<std::string> names;
  EXPECT_FALSE(m_db->selectMonadSets(names));
  EXPECT_EQ(
      m_db->layerError(),
      "OmfDB::selectMonadSets: Query '\nSELECT monad_set_name FROM monad_sets\n' failed.\n");
  m_db->clearLocalError();
  // With monad_sets gone, the drop fails already at its id lookup, before any delete.
  EXPECT_FALSE(m_db->dropMonadSet("holey"));
  EXPECT_EQ(m_db->layerError(),
            "OmfDB::dropMonadSet: Query '\n"
            "SELECT monad_set_id FROM monad_sets WHERE monad_set_name = 'holey'\n"
            "' failed.\n");
}

/* Names reach SQL only as identifiers. */
TEST_F(MonadSetsTest, ANameThatIsNoIdentifierIsRefusedByEveryOperation) {
  // This name is not an identifier, so each call refuses it without running SQL.
  const std::string hostile = "x'); DROP TABLE monad_sets; --";
  const std::string refusal = ": The name '" + hostile + "' is not an identifier.\n";
  bool exists = true;
  SetOfMonads read;
  EXPECT_FALSE(m_db->createMonadSet(hostile, setOf({{1, 1}})));
  EXPECT_FALSE(m_db->createMonadSetFromRange(hostile, 1, 2));
  EXPECT_FALSE(m_db->monadSetExists(hostile, exists, read));
  EXPECT_FALSE(m_db->dropMonadSet(hostile));
  // createMonadSetFromRange reports under the createMonadSet prefix, hence that prefix appears
  // twice.
  EXPECT_EQ(m_db->layerError(), "OmfDB::createMonadSet" + refusal + "OmfDB::createMonadSet" +
                                    refusal + "OmfDB::monadSetExists" + refusal +
                                    "OmfDB::dropMonadSet" + refusal);
  EXPECT_EQ(m_db->selectText("SELECT COUNT(*) FROM monad_sets"), "0");
}

/* Monads are stored with objects only: these check and store nothing. */
TEST_F(MonadSetsTest, InsertingMonadsOnlyChecksItsArguments) {
  // Succeeds even before any object type exists, since only first <= last is checked.
  EXPECT_TRUE(m_db->insertMonadRange(1, 5));
  id_d_t type_id = 0;
  ASSERT_TRUE(
      m_db->createObjectType("Word", {}, kORTSingleRange, kMUTWithoutUniqueMonads, type_id));
  const std::string before = m_db->selectText("SELECT group_concat(name) FROM sqlite_master");
  EXPECT_TRUE(m_db->insertMonadRange(1, 5));
  EXPECT_TRUE(m_db->insertMonads("Word", 3, 3));
  // The schema names and the min_m/max_m values 2100000000 and 0 are unchanged, so neither call
  // wrote anything.
  EXPECT_EQ(m_db->selectText("SELECT group_concat(name) FROM sqlite_master"), before);
  EXPECT_EQ(m_db->selectText("SELECT min_m || ' ' || (SELECT max_m FROM max_m) FROM min_m"),
            "2100000000 0");
  EXPECT_EQ(m_db->layerError(), "");

  EXPECT_FALSE(m_db->insertMonadRange(5, 4));
  EXPECT_FALSE(m_db->insertMonads("Word", 5, 4));
  EXPECT_EQ(m_db->layerError(),
            "OmfDB::insertMonadRange: last monad given was smaller than first failed.\n"
            "OmfDB::insertMonads: last monad given was smaller than first failed.\n");

  m_db->clearLocalError();
  // An unknown object type fails at the range-type lookup; only the last message is compared
  // because earlier text may precede it.
  EXPECT_FALSE(m_db->insertMonads("Nothing", 1, 2));
  const std::string error = m_db->layerError();
  const std::string last =
      "OmfDB::insertMonads: getting range type of object type Nothing failed.\n";
  ASSERT_GE(error.size(), last.size());
  EXPECT_EQ(error.substr(error.size() - last.size()), last);
}

// Without a connection every call returns false, even the reversed range that throws at 118, and
// the local error is only a newline.
TEST(MonadSetsWithoutConnection, EveryOperationFailsSilently) {
  BareOmfDB db;
  bool exists = false;
  SetOfMonads read;
  std::list<std::string> names;
  EXPECT_FALSE(db.createMonadSet("a", SetOfMonads(1, 2)));
  EXPECT_FALSE(db.createMonadSetFromRange("a", 5, 4));
  EXPECT_FALSE(db.monadSetExists("a", exists, read));
  EXPECT_FALSE(db.selectMonadSets(names));
  EXPECT_FALSE(db.dropMonadSet("a"));
  EXPECT_FALSE(db.insertMonadRange(1, 2));
  EXPECT_FALSE(db.insertMonads("word", 1, 2));
  EXPECT_EQ(db.getLocalError(), "\n");
}

}  // namespace
