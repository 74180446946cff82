/*
 * Tests the retrieval operations of the OmfDB layer over a SQLite file, from the exact SQL they
 * write to the rows, ids and Inst contents they return and the error text they leave.
 * RecordingConnection sits under the layer, keeps every query text and, on request, fails column
 * reads or row steps; RecordingDB installs it and opens a new file made by makeDatabase.
 * PlainTableTest writes word_objects by hand so that NULLs and exact rows can be checked,
 * CorpusTest makes random objects through createObjects and compares each retrieval with an answer
 * worked out from the Made records, and HavingMonadsTest checks the windows, queries and failures
 * of getObjectsHavingMonadsIn. Each check drops recorded queries with takeQueries before the call,
 * so only that call's SQL is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/storage/sqlite3conn.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"
#include "support_temp_folder.h"

namespace {

/* The SQLite connection, keeping the text of every query and failing row
 * steps on request. */
class RecordingConnection : public SQLite3OmfConnection {
public:
  // Built with the same two arguments as the database layers below.
  RecordingConnection() : SQLite3OmfConnection("omf", "") {}

  /* It reads the literal text of every query, numbers and all. */
  bool bindsParameters() const override { return false; }
  // The text is stored before the query runs, so a query that fails is still recorded; m_inSelect
  // is true only while the base class runs the query, so any row step it takes then is never
  // failed by failNext.
  bool execSelect(const std::string& query) override {
    queries.push_back(query);
    m_inSelect = true;
    const bool result = SQLite3OmfConnection::execSelect(query);
    m_inSelect = false;
    return result;
  }
  // With failAccess set the base read is skipped, so value is left as it was and the caller only
  // sees false.
  bool accessTuple(int column, std::string& value) override {
    return !failAccess && SQLite3OmfConnection::accessTuple(column, value);
  }
  // Same rule for integer columns as for text columns.
  bool accessTuple(int column, int32_t& value) override {
    return !failAccess && SQLite3OmfConnection::accessTuple(column, value);
  }
  // A failed step also reports that no rows remain, so the caller sees a finished result set as
  // well as the failure.
  bool getNextTuple(bool& more_tuples) override {
    if (failNext && !m_inSelect) {
      more_tuples = false;
      return false;
    }
    return SQLite3OmfConnection::getNextTuple(more_tuples);
  }

  // Grows by one text for each execSelect; takeQueries empties it.
  std::vector<std::string> queries;
  // Read on every column access; the tests set it just before one operation and clear it right
  // after.
  bool failAccess = false;
  // Checked on every step outside execSelect, so it fails the first step the operation itself
  // takes.
  bool failNext = false;

private:
  // True only during the base execSelect call.
  bool m_inSelect = false;
};

/* The SQLite 3 backend over a recording connection. */
class RecordingDB : public OmfDBProbe<SQLite3OmfDB> {
public:
  // The probe's own connection is replaced before useDatabase, so every query on the opened file
  // goes through the recorder.
  explicit RecordingDB(const std::string& path) : OmfDBProbe<SQLite3OmfDB>("omf", "") {
    // reset takes ownership of the new connection and destroys the one built by the base class.
    this->m_pConnection.reset(new RecordingConnection());
    EXPECT_TRUE(useDatabase(path, "", false)) << errorMessage();
  }
  // The static_cast holds only because the constructor put a RecordingConnection in m_pConnection.
  RecordingConnection& recorder() {
    return static_cast<RecordingConnection&>(*this->m_pConnection);
  }
  /* The queries run since the last call. */
  std::vector<std::string> takeQueries() {
    // swap leaves the recorder's list empty, so the next call returns only the queries run after
    // this one.
    std::vector<std::string> queries;
    queries.swap(recorder().queries);
    return queries;
  }
};

// Creates retrieval.db in the folder with UTF-8 encoding through a separate layer that is gone
// before any RecordingDB opens the file.
std::string makeDatabase(const TempFolder& folder) {
  const std::string path = folder.file("retrieval.db");
  SQLite3OmfDB maker("omf", "");
  // EXPECT rather than ASSERT: the path is returned even when creation fails, and the later
  // useDatabase then fails too.
  EXPECT_TRUE(maker.createDatabase(path, kCSUTF8, "")) << maker.errorMessage();
  return path;
}

// Each row becomes its cells joined by single spaces, for instance the cells Word, 2 and 1 become
// "Word 2 1", so whole tables compare as string vectors.
std::vector<std::string> rowsOf(Table& table) {
  std::vector<std::string> rows;
  TableIterator it = table.iterator();
  while (it.hasNext()) {
    const TableRow& row = it.next();
    std::string text;
    for (const std::string& cell : row) {
      // The first cell gets no leading space because text is still empty.
      text += (text.empty() ? "" : " ") + cell;
    }
    rows.push_back(text);
  }
  return rows;
}

// The result is whatever SetOfMonads::fromString makes of text such as "{ 10-20, 30-40 }".
SetOfMonads monadsOf(const std::string& text) {
  SetOfMonads monads;
  monads.fromString(text);
  return monads;
}

/*
 * A database whose objects table word_objects is written by hand, its
 * columns allowing NULL: the operations that read only the objects table
 * are checked against exact rows.
 */
class PlainTableTest : public ::testing::Test {
protected:
  // Members start in declaration order, so m_folder exists before makeDatabase writes into it and
  // m_path is set before RecordingDB opens it.
  PlainTableTest() : m_path(makeDatabase(m_folder)), m_db(new RecordingDB(m_path)) {}

  RecordingDB& db() { return *m_db; }

  // Single-monad tables have only first_monad, single-range tables add last_monad and
  // multiple-range tables add last_monad and monads; no column is NOT NULL, so rows with NULL can
  // be written.
  void makeTable(eObjectRangeType range_type) {
    std::string columns = "object_id_d INT, first_monad INT";
    if (range_type != kORTSingleMonad) columns += ", last_monad INT";
    if (range_type == kORTMultipleRange) columns += ", monads TEXT";
    db().run("CREATE TABLE word_objects (" + columns + ")");
    // Remembered so insert writes the values that match the columns.
    m_rangeType = range_type;
  }

  // For a multiple-range table, insert(3, "{ 4, 8-12 }") writes 3, 4, 12 and the quoted compact
  // text of the set; a single-monad table gets only 3, 4.
  void insert(id_d_t id_d, const std::string& monads_text) {
    const SetOfMonads monads = monadsOf(monads_text);
    std::string values = long2string(id_d) + ", " + long2string(monads.first());
    if (m_rangeType != kORTSingleMonad) values += ", " + long2string(monads.last());
    if (m_rangeType == kORTMultipleRange) values += ", '" + monads.toCompactString() + "'";
    insertValues(values);
  }
  // Takes raw SQL values, for the rows insert cannot make, such as NULLs and broken monad text.
  void insertValues(const std::string& values) {
    db().run("INSERT INTO word_objects VALUES (" + values + ")");
  }

  TempFolder m_folder;
  std::string m_path;
  std::unique_ptr<RecordingDB> m_db;
  // Holds kORTSingleRange until makeTable sets the shape.
  eObjectRangeType m_rangeType = kORTSingleRange;
};

// Each of the eight operations returns false on BareOmfDB, and none adds any text: the local error
// is a lone newline.
TEST(RetrievalNoConnection, EveryOperationFailsWithoutText) {
  BareOmfDB db;
  SetOfMonads monads(1, 5);
  SetOfMonads som;
  Table table;
  std::list<id_d_t> id_ds;
  std::set<id_d_t> reported;
  std::list<FeatureInfo> features;
  Inst inst(features);
  EXPECT_FALSE(
      db.getObjectsHavingMonadsInMonadSetBatched("word", monads, kORTSingleRange, table));
  EXPECT_FALSE(
      db.getObjectsHavingMonadsInMonadSet("word", monads, reported, kORTSingleRange, table));
  // features is empty, so inst carries no feature values.
  EXPECT_FALSE(db.getObjectsHavingMonadsIn("word", 65536, kORTSingleRange, monads, monads, "",
                                           nullptr, features, "monads", &inst));
  EXPECT_FALSE(db.getObjectsStartingAtSm("word", 1, id_ds));
  EXPECT_FALSE(db.getSOMForObject("word", 1, kORTSingleRange, som));
  EXPECT_FALSE(db.getMonadsFromID_D(1, 65536, som));
  EXPECT_FALSE(db.getMonadsFromID_Ds(monads, "word", kORTSingleRange, table));
  EXPECT_FALSE(db.getObjectsWithinMonads(monads, "word", kORTSingleRange, id_ds));
  EXPECT_EQ("\n", db.getLocalError());
}

/*
 * The exact SQL of the operations that read the objects table alone.
 */

struct SqlCase {
  // Becomes the suffix of the test name.
  const char* name;
  eObjectRangeType rangeType;
  // Runs the operation; it must return true.
  std::function<bool(OmfDB&)> run;
  // The exact query texts, in order; empty means the operation must run no query.
  std::vector<std::string> queries;
};

class PlainTableSql : public PlainTableTest, public ::testing::WithParamInterface<SqlCase> {};

// The queries of makeTable are dropped first, so only the operation's own SQL is compared.
TEST_P(PlainTableSql, WritesTheQueries) {
  const SqlCase& c = GetParam();
  makeTable(c.rangeType);
  db().takeQueries();
  EXPECT_TRUE(c.run(db())) << db().errorMessage();
  EXPECT_EQ(c.queries, db().takeQueries());
}

// Outputs shared by every case, since the lambdas in a static array capture nothing; they keep
// whatever the last case left in them.
std::list<id_d_t> g_id_ds;
SetOfMonads g_som;
Table g_table;
std::set<id_d_t> g_reported;

// The type name is lower-cased into the table name: "Word" reads word_objects.
const SqlCase SQL_CASES[] = {
    {"StartingAt",
     kORTSingleRange,
     [](OmfDB& db) { return db.getObjectsStartingAtSm("Word", 7, g_id_ds); },
     {"SELECT object_id_d\nFROM word_objects\nWHERE first_monad = 7"}},
    {"WithinSingleRange",
     kORTSingleRange,
     [](OmfDB& db) {
       // Each range becomes its own extent test, ORed together; this query text starts with a
       // space.
       return db.getObjectsWithinMonads(monadsOf("{ 10-20, 30-40 }"), "word", kORTSingleRange,
                                        g_id_ds);
     },
     {" SELECT object_id_d\nFROM word_objects\n"
      "WHERE (((first_monad>=10 AND last_monad<=20) OR (first_monad>=30 AND last_monad<=40)))"}},
    {"WithinSingleMonad",
     kORTSingleMonad,
     [](OmfDB& db) {
       // A single-monad object is within a range when first_monad lies in it, so first_monad
       // stands on both sides.
       return db.getObjectsWithinMonads(monadsOf("{ 10-20 }"), "word", kORTSingleMonad,
                                        g_id_ds);
     },
     {" SELECT object_id_d\nFROM word_objects\n"
      "WHERE (((first_monad>=10 AND first_monad<=20)))"}},
    {"WithinMultipleRange",
     kORTMultipleRange,
     [](OmfDB& db) {
       // For multiple-range objects the range test uses first_monad on both sides and also
       // requires last_monad inside.
       return db.getObjectsWithinMonads(monadsOf("{ 10-20 }"), "word", kORTMultipleRange,
                                        g_id_ds);
     },
     {" SELECT object_id_d\nFROM word_objects\n"
      "WHERE (((first_monad>=10 AND first_monad<=20 AND last_monad<=20)))"}},
    {"SOMMultipleRange",
     kORTMultipleRange,
     [](OmfDB& db) { return db.getSOMForObject("word", 5, kORTMultipleRange, g_som); },
     {"SELECT object_id_d, monads\nFROM word_objects\nWHERE object_id_d = 5"}},
    {"SOMSingleRange",
     kORTSingleRange,
     [](OmfDB& db) { return db.getSOMForObject("word", 5, kORTSingleRange, g_som); },
     {"SELECT object_id_d, first_monad, last_monad\nFROM word_objects\nWHERE object_id_d = 5"}},
    {"SOMSingleMonad",
     kORTSingleMonad,
     [](OmfDB& db) { return db.getSOMForObject("word", 5, kORTSingleMonad, g_som); },
     {"SELECT object_id_d, first_monad\nFROM word_objects\nWHERE object_id_d = 5"}},
    {"MonadsFromID_Ds",
     kORTSingleMonad,
     [](OmfDB& db) {
       // The id set { 5, 7-9 } gives one equality and one range test, joined by a newline and OR,
       // then rows in ascending object_id_d.
       return db.getMonadsFromID_Ds(monadsOf("{ 5, 7-9 }"), "word", kORTSingleMonad, g_table);
     },
     {"SELECT object_id_d, first_monad\nFROM word_objects\n"
      "WHERE object_id_d = 5\n OR (object_id_d>= 7 AND object_id_d<=9)\n\n"
      "ORDER BY object_id_d"}},
    {"MonadSetOneRange",
     kORTSingleMonad,
     [](OmfDB& db) {
       // A set of one range needs only one bound on each side.
       return db.getObjectsHavingMonadsInMonadSet("word", SetOfMonads(10, 20), g_reported,
                                                  kORTSingleMonad, g_table);
     },
     {"SELECT object_id_d, first_monad\nFROM word_objects\n"
      "WHERE first_monad <= 20 AND first_monad >= 10\nORDER BY object_id_d"}},
    {"MonadSetRanges",
     kORTSingleRange,
     [](OmfDB& db) {
       // Several ranges give the outer extent 10..40 first and then one overlap term per range.
       return db.getObjectsHavingMonadsInMonadSet("word", monadsOf("{ 10-20, 30-40 }"),
                                                  g_reported, kORTSingleRange, g_table);
     },
     {"SELECT object_id_d, first_monad, last_monad\nFROM word_objects\n"
      "WHERE first_monad <= 40 AND last_monad >= 10 AND (\n"
      "(first_monad <= 20 AND last_monad >= 10) OR (first_monad <= 40 AND last_monad >= 30))"
      "\nORDER BY object_id_d"}},
    {"MonadSetMultipleRange",
     kORTMultipleRange,
     [](OmfDB& db) {
       // Multiple-range objects are filtered only by extent in SQL; their monads column is read so
       // that gaps can be checked after the query.
       return db.getObjectsHavingMonadsInMonadSetBatched("word", SetOfMonads(3, 4),
                                                         kORTMultipleRange, g_table);
     },
     {"SELECT object_id_d, first_monad, last_monad, monads\nFROM word_objects\n"
      "WHERE first_monad <= 4 AND last_monad >= 3\nORDER BY object_id_d"}},
    /* Empty sets make no query. */
    {"EmptyBatched",
     kORTSingleRange,
     [](OmfDB& db) {
       // An empty set returns true without a query.
       return db.getObjectsHavingMonadsInMonadSetBatched("word", SetOfMonads(),
                                                         kORTSingleRange, g_table);
     },
     {}},
    {"EmptyID_Ds",
     kORTSingleRange,
     [](OmfDB& db) {
       return db.getMonadsFromID_Ds(SetOfMonads(), "word", kORTSingleRange, g_table);
     },
     {}},
    {"EmptyWithin",
     kORTSingleRange,
     [](OmfDB& db) {
       // The list is preloaded with 99, so the case also proves that an empty set empties the
       // list.
       g_id_ds.assign(1, 99);
       return db.getObjectsWithinMonads(SetOfMonads(), "word", kORTSingleRange, g_id_ds) &&
              g_id_ds.empty();
     },
     {}},
};

// The case name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Texts, PlainTableSql, ::testing::ValuesIn(SQL_CASES),
                         [](const ::testing::TestParamInfo<SqlCase>& test) {
                           return std::string(test.param.name);
                         });

/*
 * Results over hand-written rows.
 */

TEST_F(PlainTableTest, WithinMonadsTakesWholeExtentsAndEmptiesTheList) {
  // Objects 1 (12-20) and 3 (30-31) each fit in one range; 2 ends at 21, 4 starts at 5; the
  // preloaded 77 is gone, so the list is cleared before filling. Sorting is needed because the
  // order is not fixed.
  makeTable(kORTSingleRange);
  insert(1, "{ 12-20 }");
  insert(2, "{ 12-21 }");
  insert(3, "{ 30-31 }");
  insert(4, "{ 5-10 }");
  std::list<id_d_t> id_ds = {77};
  ASSERT_TRUE(db().getObjectsWithinMonads(monadsOf("{ 10-20, 30-40 }"), "word",
                                          kORTSingleRange, id_ds));
  id_ds.sort();
  EXPECT_EQ((std::list<id_d_t>{1, 3}), id_ds);
}

// Only the extent counts: object 1 spans 10..20, so its own gap 13-17 is no obstacle, while object
// 2 spans 10..25 and crosses the set's gap at 21.
TEST_F(PlainTableTest, WithinMonadsCountsTheGapsOfAMultipleRangeObject) {
  makeTable(kORTMultipleRange);
  insert(1, "{ 10-12, 18-20 }");
  insert(2, "{ 10-12, 25 }");
  std::list<id_d_t> id_ds;
  ASSERT_TRUE(db().getObjectsWithinMonads(monadsOf("{ 10-20, 22-30 }"), "word",
                                          kORTMultipleRange, id_ds));
  EXPECT_EQ((std::list<id_d_t>{1}), id_ds);
}

// Objects 1 and 2 start at 7 and 3 at 8; 99 stays at the front, so results are appended, not the
// list replaced.
TEST_F(PlainTableTest, StartingAtAppendsToTheList) {
  makeTable(kORTSingleRange);
  insert(1, "{ 7-9 }");
  insert(2, "{ 7 }");
  insert(3, "{ 8 }");
  std::list<id_d_t> id_ds = {99};
  ASSERT_TRUE(db().getObjectsStartingAtSm("word", 7, id_ds));
  EXPECT_EQ(99, id_ds.front());
  id_ds.sort();
  EXPECT_EQ((std::list<id_d_t>{1, 2, 99}), id_ds);
}

// The object's monads are added to the set already there; an id with no row returns true and
// changes nothing.
TEST_F(PlainTableTest, SOMForObjectAddsTheObjectsMonads) {
  makeTable(kORTMultipleRange);
  insert(5, "{ 1-3, 7, 10-12 }");
  SetOfMonads som = monadsOf("{ 100 }");
  ASSERT_TRUE(db().getSOMForObject("word", 5, kORTMultipleRange, som));
  EXPECT_EQ(monadsOf("{ 1-3, 7, 10-12, 100 }"), som);

  SetOfMonads untouched = monadsOf("{ 4 }");
  ASSERT_TRUE(db().getSOMForObject("word", 6, kORTMultipleRange, untouched));
  EXPECT_EQ(monadsOf("{ 4 }"), untouched);
}

// The shape argument, not the table, decides which columns are read.
TEST_F(PlainTableTest, SOMForObjectOfEachRangeShape) {
  makeTable(kORTSingleRange);
  insert(5, "{ 3-8 }");
  SetOfMonads som;
  ASSERT_TRUE(db().getSOMForObject("word", 5, kORTSingleRange, som));
  EXPECT_EQ(SetOfMonads(3, 8), som);
  /* A single-monad reading of the same row takes first_monad alone. */
  SetOfMonads single;
  ASSERT_TRUE(db().getSOMForObject("word", 5, kORTSingleMonad, single));
  EXPECT_EQ(SetOfMonads(3, 3), single);
}

// One row per range, in ascending id_d although 9 was inserted first; object 5 gives "5 1 3" and
// "5 7 7", id 8 is not asked for, and 10-12 name no object.
TEST_F(PlainTableTest, MonadsFromID_DsGivesOneRowPerRange) {
  makeTable(kORTMultipleRange);
  insert(9, "{ 20-21 }");
  insert(5, "{ 1-3, 7 }");
  insert(7, "{ 4 }");
  insert(8, "{ 30 }");
  Table table;
  ASSERT_TRUE(
      db().getMonadsFromID_Ds(monadsOf("{ 5, 7, 9-12 }"), "word", kORTMultipleRange, table));
  EXPECT_EQ((std::vector<std::string>{"5 1 3", "5 7 7", "7 4 4", "9 20 21"}), rowsOf(table));
}

// The ids 2, 4, ..., 500 are 250 separate ranges, and only multiples of 100 have an object, each
// at the monad id_d + 1.
TEST_F(PlainTableTest, MonadsFromID_DsBatchesTwoHundredRanges) {
  makeTable(kORTSingleMonad);
  SetOfMonads id_ds;
  for (id_d_t id_d = 2; id_d <= 500; id_d += 2) {
    id_ds.add(id_d);
    if (id_d % 100 == 0) insert(id_d, "{ " + long2string(id_d + 1) + " }");
  }
  Table table;
  db().takeQueries();
  ASSERT_TRUE(db().getMonadsFromID_Ds(id_ds, "word", kORTSingleMonad, table));
  const std::vector<std::string> queries = db().takeQueries();
  ASSERT_EQ(2u, queries.size());
  // The first query ends with id 400, the 200th range; the second starts at 402.
  EXPECT_NE(std::string::npos, queries[0].find("object_id_d = 400\n\nORDER BY"));
  EXPECT_EQ(0u, queries[1].find("SELECT object_id_d, first_monad\nFROM word_objects\n"
                                "WHERE object_id_d = 402\n OR object_id_d = 404\n OR "));
  // A single-monad object's row repeats first_monad as both first and last.
  EXPECT_EQ((std::vector<std::string>{"100 101 101", "200 201 201", "300 301 301",
                                      "400 401 401", "500 501 501"}),
            rowsOf(table));
}

// Rows hold the type name as given, the object's first monad in the set and its id_d, ordered by
// id_d.
TEST_F(PlainTableTest, MonadSetReportsEachObjectOnceWithItsFirstMonadInTheSet) {
  makeTable(kORTMultipleRange);
  insert(1, "{ 2-3, 11 }"); /* meets the first range */
  insert(2, "{ 5-6 }");     /* lies in the gap of the set */
  insert(3, "{ 4, 8-12 }"); /* extent meets both ranges; monads only the second */
  insert(4, "{ 12-15 }");
  Table table;
  ASSERT_TRUE(db().getObjectsHavingMonadsInMonadSetBatched("Word", monadsOf("{ 1-3, 10-12 }"),
                                                           kORTMultipleRange, table));
  // Object 3 reports 10, not its first monad 4, which lies outside both ranges.
  EXPECT_EQ((std::vector<std::string>{"Word 2 1", "Word 10 3", "Word 12 4"}), rowsOf(table));
}

/* 450 ranges cost three queries of 200, 200 and 50 ranges; an object is
 * reported by the first batch it shares a monad with, not by the first that
 * finds its extent. */
TEST_F(PlainTableTest, MonadSetBatchesTwoHundredRanges) {
  makeTable(kORTMultipleRange);
  SetOfMonads monads;
  // Range i is 10i+1..10i+2, so range 199 is 1991-1992, range 200 is 2001-2002, and the batches
  // cover 1..1992, 2001..3992 and 4001..4492.
  for (monad_m i = 0; i < 450; ++i) {
    monads.add(10 * i + 1, 10 * i + 2);
  }
  // Object 1 has 1992 in the first batch and 2001 in the second, yet its single row is "word 1992
  // 1".
  insert(1, "{ 1992-2001 }");  /* ranges 199 (first batch) and 200 (second) */
  insert(2, "{ 1985, 2001 }"); /* its extent meets range 199, its monads range 200 */
  insert(3, "{ 4495-4499 }");  /* no monad in the set */
  // Its 4492 is the last monad of range 449, in the third batch.
  insert(4, "{ 4492-4495 }");
  Table table;
  db().takeQueries();
  ASSERT_TRUE(
      db().getObjectsHavingMonadsInMonadSetBatched("word", monads, kORTMultipleRange, table));
  const std::vector<std::string> queries = db().takeQueries();
  ASSERT_EQ(3u, queries.size());
  // Only the per-range terms open with a parenthesis before first_monad, so the outer extent test
  // is not counted.
  const size_t terms[] = {200, 200, 50};
  for (size_t q = 0; q < 3; ++q) {
    size_t count = 0;
    for (size_t at = queries[q].find("(first_monad <="); at != std::string::npos;
         at = queries[q].find("(first_monad <=", at + 1)) {
      ++count;
    }
    EXPECT_EQ(terms[q], count) << q;
  }
  // The second batch's outer extent is 2001..3992, from range 200 to range 399.
  EXPECT_EQ(0u, queries[1].find("SELECT object_id_d, first_monad, last_monad, monads\n"
                                "FROM word_objects\n"
                                "WHERE first_monad <= 3992 AND last_monad >= 2001 AND (\n"
                                "(first_monad <= 2002 AND last_monad >= 2001) OR "));
  EXPECT_EQ((std::vector<std::string>{"word 1992 1", "word 2001 2", "word 4492 4"}),
            rowsOf(table));
}

// 201 ranges need two batches; the failure comes at the first step after the first query.
TEST_F(PlainTableTest, MonadSetFailureEmptiesTheTable) {
  makeTable(kORTSingleRange);
  insert(1, "{ 1 }");
  SetOfMonads monads;
  for (monad_m i = 0; i < 201; ++i) {
    monads.add(10 * i + 1);
  }
  Table table;
  // A row before the call, to show that failure empties the table rather than leaving earlier
  // rows.
  table.append("before");
  db().recorder().failNext = true;
  EXPECT_FALSE(
      db().getObjectsHavingMonadsInMonadSetBatched("word", monads, kORTSingleRange, table));
  EXPECT_TRUE(rowsOf(table).empty());
  // The batched call reports under the unbatched method's name.
  EXPECT_EQ("OmfDB::getObjectsHavingMonadsInMonadSet: getNextTuple() failed.\n\n",
            db().getLocalError());
}

/*
 * Failures: each operation's text for a failed query, column read, step and
 * NULL column.
 */

struct FailureCase {
  const char* name;
  eObjectRangeType rangeType;
  // The prefix of every error text the case expects.
  const char* method;
  /* Runs the operation on the object type named. */
  std::function<bool(OmfDB&, const std::string&)> run;
  // The query text that must appear in the failed-query message.
  const char* sql;
  /* A row the operation finds, with NULL in a column it reads. */
  const char* nullRow;
};

// Each null row matches the column count of the case's table shape and puts NULL in a column the
// operation reads.
const FailureCase FAILURE_CASES[] = {
    {"StartingAt", kORTSingleRange, "OmfDB::getObjectsStartingAtSm",
     [](OmfDB& db, const std::string& type) {
       return db.getObjectsStartingAtSm(type, 1, g_id_ds);
     },
     "SELECT object_id_d\nFROM word_objects\nWHERE first_monad = 1", "NULL, 1, 1"},
    {"Within", kORTSingleMonad, "OmfDB::getObjectsWithinMonads",
     [](OmfDB& db, const std::string& type) {
       return db.getObjectsWithinMonads(SetOfMonads(1, 2), type, kORTSingleMonad, g_id_ds);
     },
     " SELECT object_id_d\nFROM word_objects\nWHERE (((first_monad>=1 AND first_monad<=2)))",
     "NULL, 1"},
    {"SOM", kORTMultipleRange, "OmfDB::getSOMForObject",
     [](OmfDB& db, const std::string& type) {
       return db.getSOMForObject(type, 1, kORTMultipleRange, g_som);
     },
     "SELECT object_id_d, monads\nFROM word_objects\nWHERE object_id_d = 1", "1, 1, 1, NULL"},
    {"ID_Ds", kORTSingleRange, "OmfDB::getMonadsFromID_Ds",
     [](OmfDB& db, const std::string& type) {
       return db.getMonadsFromID_Ds(SetOfMonads(1, 1), type, kORTSingleRange, g_table);
     },
     "SELECT object_id_d, first_monad, last_monad\nFROM word_objects\nWHERE object_id_d = 1\n"
     "\nORDER BY object_id_d",
     "1, NULL, 1"},
    {"MonadSet", kORTMultipleRange, "OmfDB::getObjectsHavingMonadsInMonadSet",
     [](OmfDB& db, const std::string& type) {
       return db.getObjectsHavingMonadsInMonadSetBatched(type, SetOfMonads(1, 1),
                                                         kORTMultipleRange, g_table);
     },
     "SELECT object_id_d, first_monad, last_monad, monads\nFROM word_objects\n"
     "WHERE first_monad <= 1 AND last_monad >= 1\nORDER BY object_id_d",
     "1, 1, 1, NULL"},
};

class PlainTableFailure : public PlainTableTest,
                          public ::testing::WithParamInterface<FailureCase> {
protected:
  /* The text of one failed run, which must return false and leave no
   * statement open. */
  std::string failureText(const std::string& type = "word") {
    // Cleared before so the text is only this run's, and after so later calls start empty.
    db().clearLocalError();
    EXPECT_FALSE(GetParam().run(db(), type));
    const std::string text = db().getLocalError();
    db().clearLocalError();
    // After each failure the connection must report no remaining rows.
    EXPECT_FALSE(db().conn().hasMoreTuples());
    return text;
  }
};

TEST_P(PlainTableFailure, ReportsEachStep) {
  const FailureCase& c = GetParam();
  const std::string method = c.method;

  // Every case asks for monad 1 or id 1, so this row is found by each query.
  makeTable(c.rangeType);
  insert(1, "{ 1 }");
  db().recorder().failAccess = true;
  // A row exists, so a column read is reached and fails.
  EXPECT_EQ(method + ": accessTuple() failed.\n\n", failureText());
  db().recorder().failAccess = false;

  /* getSOMForObject reads one row and takes no step. */
  if (method != "OmfDB::getSOMForObject") {
    db().recorder().failNext = true;
    EXPECT_EQ(method + ": getNextTuple() failed.\n\n", failureText());
    db().recorder().failNext = false;
  }

  // The table now holds only the case's NULL row.
  db().run("DELETE FROM word_objects");
  insertValues(c.nullRow);
  EXPECT_EQ(method + ": NULL VALUE EXCEPTION.\n\n", failureText());

  /* A name that is no identifier never reaches SQL. */
  db().takeQueries();
  // The bad name is rejected before any query is built.
  EXPECT_EQ(method + ": The name 'word_objects; x' is not an identifier.\n\n",
            failureText("word_objects; x"));
  EXPECT_TRUE(db().takeQueries().empty());

  db().run("DROP TABLE word_objects");
  // With the table gone the query itself fails; the message holds the SQL between newlines, a
  // blank line, then SQLite's own text.
  const std::string text = failureText();
  EXPECT_EQ(method + ": Query '\n" + c.sql + "\n' failed.\n\n" + "no such table: word_objects",
            text);
}

TEST_F(PlainTableTest, BadMonadsPassOutAndReleaseTheStatement) {
  makeTable(kORTMultipleRange);
  // The exception leaves both operations instead of becoming false, and in each case no rows are
  // left pending afterwards.
  insertValues("1, 5, 9, '5z/'"); /* decodes to the range 5..4 */
  SetOfMonads som;
  EXPECT_THROW(db().getSOMForObject("word", 1, kORTMultipleRange, som), BadMonadsException);
  EXPECT_FALSE(db().conn().hasMoreTuples());
  Table table;
  EXPECT_THROW(db().getMonadsFromID_Ds(SetOfMonads(1, 1), "word", kORTMultipleRange, table),
               BadMonadsException);
  EXPECT_FALSE(db().conn().hasMoreTuples());
}

INSTANTIATE_TEST_SUITE_P(Steps, PlainTableFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FailureCase>& test) {
                           return std::string(test.param.name);
                         });

/*
 * Objects made through the layer, and every retrieval checked against an
 * answer worked out here from the objects as they were made.
 */

/* One object as the test made it. */
struct Made {
  // Ids step by 3 from 1000.
  id_d_t id_d;
  // The object's own monads, in the shape of its type.
  SetOfMonads monads;
  int32_t n;
  std::string s;
  std::string fs;
  // The value of the set-of-monads feature span, which getObjectsHavingMonadsIn can search in
  // place of the monads.
  SetOfMonads span;
};

/* The stored features of every test type, in the order of the values. */
std::list<FeatureInfo> storedFeatures() {
  return {FeatureInfo("n", "", FEATURE_TYPE_INTEGER, "0"),
          FeatureInfo("s", "", FEATURE_TYPE_STRING, ""),
          FeatureInfo("fs", "", FROM_SET_STRING, ""),
          FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 1 } ")};
}

/* What the retrievals fetch: the stored features, self, and a computed
 * monad feature that reads the object's own monads. */
std::list<FeatureInfo> featuresToGet() {
  // The two added features come last, so describe(Made) appends id_d and the first monad after the
  // four stored values.
  std::list<FeatureInfo> features = storedFeatures();
  features.push_back(FeatureInfo("self", "", FEATURE_TYPE_ID_D, ""));
  features.push_back(FeatureInfo("first_monad", "", FEATURE_TYPE_INTEGER, ""));
  return features;
}

// Holds an apostrophe, which the condition 'it''s' matches, an empty string and non-ASCII text.
const char* const kStrings[] = {"it's", "plain", "", "ñandú"};
const char* const kSetStrings[] = {"a", "b", "c"};

/* Shows which form an object is held in: an object with a set of its own
 * replaces a set with it, a single-range object adds its range. */
const monad_m kProbeMonad = MAX_MONAD;

/* One fetched object, as the Inst holds it, in text. */
std::string describe(const InstObject& object) {
  // The text is the id_d, the monads after the probe test, then each feature value after a bar.
  SetOfMonads monads(kProbeMonad, kProbeMonad);
  object.getMonads(monads); /* a single-range object adds; a set replaces */
  std::string text = id_d2string(object.getID_D()) + monads.toString();
  for (int32_t i = 0; i < object.getNoOfValues(); ++i) {
    text += "|" + object.getFeature(i)->toString();
  }
  return text;
}

/* The same text for an object made here. */
std::string describe(const Made& made, const SetOfMonads& located, bool with_values) {
  // The form follows the located set, which is the span when the span is searched: a one-range set
  // keeps the probe monad, any other set replaces it.
  SetOfMonads monads = located;
  if (located.hasOnlyOneRange()) {
    monads.add(kProbeMonad); /* held in the single-range form */
  }
  std::string text = id_d2string(made.id_d) + monads.toString();
  if (with_values) {
    text += "|" + OmfValue(kEVInt, made.n).toString() + "|" + OmfValue(made.s).toString() +
            "|" + OmfValue(made.fs).toString() + "|" + OmfValue(made.span).toString() + "|" +
            OmfValue(kEVID_D, made.id_d).toString() + "|" +
            OmfValue(kEVInt, made.monads.first()).toString();
  }
  return text;
}

// Walks the Inst's skip list in its own order, which the checks require to be ascending first
// monad, then id_d.
std::vector<std::string> contentsOf(const Inst& inst) {
  std::vector<std::string> contents;
  InstSkipListConstIterator it = inst.getBody()->getSkipList().begin();
  while (it.hasNext()) {
    contents.push_back(describe(*it.next()));
  }
  return contents;
}

/* A feature condition in SQL, and the same condition here. */
struct Condition {
  // Passed as the condition of getObjectsHavingMonadsIn, with OS standing for the objects table;
  // an empty string means no condition.
  std::string sql;
  // The same condition evaluated on a Made record.
  std::function<bool(const Made&)> holds;
};

// Inside the SQL string the quote is doubled, so it matches the text it's.
const Condition CONDITIONS[] = {
    {"", [](const Made&) { return true; }},
    {"OS.ftr_n < 50", [](const Made& made) { return made.n < 50; }},
    {"OS.ftr_s = 'it''s' OR OS.ftr_n >= 90",
     [](const Made& made) { return made.s == "it's" || made.n >= 90; }},
};

class CorpusTest : public ::testing::Test {
protected:
  // A fixed seed makes every run draw the same objects and lookups.
  CorpusTest()
      : m_path(makeDatabase(m_folder)), m_db(new RecordingDB(m_path)), m_random(20240612) {}

  RecordingDB& db() { return *m_db; }
  // Returns 0..bound-1; bound must be positive.
  int32_t below(int32_t bound) { return static_cast<int32_t>(m_random() % bound); }

  /* A random set of monads of shape 0 (several ranges), 1 (one range) or
   * 2 (one monad) within 1..universe. */
  SetOfMonads randomMonads(eObjectRangeType shape, monad_m universe) {
    // first lies in 1..universe-400; the longest shapes here are a 300-monad range and four ranges
    // of up to 8 with gaps under 40, so every object ends within universe.
    const monad_m first = 1 + below(universe - 400);
    if (shape == kORTSingleMonad) return SetOfMonads(first, first);
    const monad_m length = below(10) == 0 ? 1 + below(300) : 1 + below(20);
    if (shape == kORTSingleRange) return SetOfMonads(first, first + length - 1);
    SetOfMonads monads;
    monad_m next = first;
    for (int32_t r = 1 + below(4); r > 0; --r) {
      const monad_m last = next + below(8);
      monads.add(next, last);
      next = last + 1 + below(40); /* sometimes touching: fewer ranges */
    }
    return monads;
  }

  /* A random set to look in: close and far ranges, within 1..universe. */
  SetOfMonads randomLookup(monad_m universe, int32_t ranges) {
    SetOfMonads monads;
    for (int32_t r = 0; r < ranges; ++r) {
      // One range in three may be up to 199 monads long, the rest up to 4; the end is capped at
      // universe, and ranges that overlap or touch merge, so the set can have fewer ranges than
      // asked.
      const monad_m first = 1 + below(universe);
      monads.add(first, std::min<monad_m>(universe, first + below(below(3) == 0 ? 200 : 5)));
    }
    return monads;
  }

  /* Creates the type and count random objects of it. */
  void makeType(const std::string& name, eObjectRangeType range_type,
                eMonadUniquenessType uniqueness, int32_t count, monad_m universe) {
    // createObjectType fills m_typeId; a failed ASSERT here returns from makeType only.
    ASSERT_TRUE(
        db().createObjectType(name, storedFeatures(), range_type, uniqueness, m_typeId))
        << db().errorMessage();
    m_name = name;
    m_rangeType = range_type;
    m_made.clear();
    std::set<monad_m> firsts;
    std::list<InstObject*> objects;
    for (int32_t i = 0; i < count; ++i) {
      Made made;
      // With ids 1000, 1003, 1006, ..., no id_d + 1 is ever an object id, which checkMonadsById
      // relies on.
      made.id_d = 1000 + 3 * i;
      // With unique first monads, insert reports a repeat through .second, and the set is drawn
      // again.
      do {
        made.monads = randomMonads(range_type, universe);
      } while (uniqueness == kMUTUniqueFirstMonads &&
               !firsts.insert(made.monads.first()).second);
      made.n = below(100);
      made.s = kStrings[below(4)];
      made.fs = kSetStrings[below(3)];
      made.span = randomMonads(kORTMultipleRange, universe);
      OmfValue* values = new OmfValue[4];
      values[0] = OmfValue(kEVInt, made.n);
      values[1] = OmfValue(made.s);
      values[2] = OmfValue(made.fs);
      values[3] = OmfValue(made.span);
      objects.push_back(
          new InstObject(made.id_d, new SetOfMonads(made.monads), values, 4, true));
      m_made.push_back(made);
    }
    int32_t written = 0;
    // A transaction is committed only when this call began one.
    const bool own = db().beginTransaction();
    const bool ok =
        db().createObjects(name, m_typeId, storedFeatures(), objects, range_type, written);
    if (own) {
      EXPECT_TRUE(db().commitTransaction());
    }
    // The objects are deleted before the ASSERTs, so a failed creation does not skip the cleanup.
    for (InstObject* object : objects) delete object;
    ASSERT_TRUE(ok) << db().errorMessage();
    ASSERT_EQ(count, written);
  }

  /* getObjectsHavingMonadsIn against the objects whose monads (or span)
   * share a monad with the set and meet the condition. */
  void checkHavingMonadsIn(const SetOfMonads& monads, const Condition& condition,
                           const std::string& monad_set_name) {
    // Any other name, "Span" or "span" here, searches the span feature.
    const bool own_monads = monad_set_name == "monads";
    SetOfMonads all;
    // All monads of the database go in as the call's second set.
    ASSERT_TRUE(db().getAll_m_1(all));
    const std::list<FeatureInfo> features = featuresToGet();
    Inst inst(features);
    ASSERT_TRUE(db().getObjectsHavingMonadsIn(m_name, m_typeId, m_rangeType, monads, all,
                                              condition.sql, nullptr, features, monad_set_name,
                                              &inst))
        << db().errorMessage();
    // The Inst must come back frozen.
    EXPECT_TRUE(inst.getBody()->getIsFrozen());

    // The (first monad, id_d) key makes the sorted order that of the skip list: two objects
    // starting at 40 follow in id_d order.
    std::vector<std::pair<std::pair<monad_m, id_d_t>, std::string>> expected;
    for (const Made& made : m_made) {
      const SetOfMonads& located = own_monads ? made.monads : made.span;
      // An object is expected when its located set shares any monad with the lookup and the
      // condition holds.
      if (SetOfMonads::overlap(located, monads) && condition.holds(made)) {
        expected.push_back({{located.first(), made.id_d}, describe(made, located, true)});
      }
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> texts;
    for (const auto& entry : expected) texts.push_back(entry.second);
    EXPECT_EQ(texts, contentsOf(inst)) << m_name << " " << monad_set_name << " in"
                                       << monads.toString() << " where " << condition.sql;
  }

  /* The operations that list objects or monads, against the same objects. */
  void checkListings(const SetOfMonads& monads) {
    /* Objects having monads in the set: one row each, in ascending id_d,
     * with the first of its monads in the set (one batch up to 200
     * ranges). */
    Table table;
    ASSERT_TRUE(
        db().getObjectsHavingMonadsInMonadSetBatched(m_name, monads, m_rangeType, table));
    // m_made is in ascending id_d, since ids were made increasing, so expected is in the order of
    // a single batch.
    std::vector<std::string> expected;
    for (const Made& made : m_made) {
      // The first common monad is the one each row must report.
      const SetOfMonads common = SetOfMonads::intersect(made.monads, monads);
      if (!common.isEmpty()) {
        expected.push_back(m_name + " " + long2string(common.first()) + " " +
                           id_d2string(made.id_d));
      }
    }
    /* Up to 200 ranges are one batch, in ascending id_d; the batches of
     * a larger set each begin again. */
    std::vector<std::string> rows = rowsOf(table);
    // Above 200 ranges each batch restarts its id_d order, so rows are sorted by the id_d after
    // the last space before comparing.
    if (monads.rangeCount() > 200) {
      auto by_id = [](const std::string& a, const std::string& b) {
        return string2long(a.substr(a.rfind(' ') + 1)) <
               string2long(b.substr(b.rfind(' ') + 1));
      };
      std::sort(rows.begin(), rows.end(), by_id);
    }
    EXPECT_EQ(expected, rows) << m_name << " in" << monads.toString();

    /* Objects wholly within one range, by their extent. */
    std::list<id_d_t> within;
    // A set's ranges never overlap or touch, so an extent fits in at most one range and no id is
    // expected twice.
    ASSERT_TRUE(db().getObjectsWithinMonads(monads, m_name, m_rangeType, within));
    std::list<id_d_t> expected_within;
    for (const Made& made : m_made) {
      SOMConstIterator ranges = monads.constIterator();
      while (ranges.hasNext()) {
        const MonadSetElement& range = ranges.next();
        if (made.monads.first() >= range.first() && made.monads.last() <= range.last()) {
          expected_within.push_back(made.id_d);
        }
      }
    }
    within.sort();
    EXPECT_EQ(expected_within, within) << m_name << " within" << monads.toString();

    /* Objects starting at the set's first monad. */
    std::list<id_d_t> starting;
    // Objects whose first monad equals the lookup's first monad.
    ASSERT_TRUE(db().getObjectsStartingAtSm(m_name, monads.first(), starting));
    std::list<id_d_t> expected_starting;
    for (const Made& made : m_made) {
      if (made.monads.first() == monads.first()) expected_starting.push_back(made.id_d);
    }
    starting.sort();
    EXPECT_EQ(expected_starting, starting);
  }

  /* Monads by id_d: every object, and id_ds that name no object. */
  void checkMonadsById() {
    SetOfMonads id_ds;
    std::vector<std::string> expected;
    for (const Made& made : m_made) {
      // getSOMForObject adds to the set it gets, so the probe 7 must stay next to the object's
      // monads.
      SetOfMonads som = monadsOf("{ 7 }");
      ASSERT_TRUE(db().getSOMForObject(m_name, made.id_d, m_rangeType, som));
      SetOfMonads with_probe = made.monads;
      with_probe.add(7);
      EXPECT_EQ(with_probe, som);
      SetOfMonads by_id;
      // Into an empty set, so the result must equal the object's monads exactly.
      ASSERT_TRUE(db().getMonadsFromID_D(made.id_d, m_typeId, by_id));
      EXPECT_EQ(made.monads, by_id);
      // Only every second object is asked for, so some ids must be skipped.
      if (made.id_d % 2 == 0) {
        id_ds.add(made.id_d, made.id_d + 1); /* id_d + 1 names no object */
        SOMConstIterator ranges = made.monads.constIterator();
        while (ranges.hasNext()) {
          const MonadSetElement& range = ranges.next();
          expected.push_back(id_d2string(made.id_d) + " " + long2string(range.first()) + " " +
                             long2string(range.last()));
        }
      }
    }
    Table table;
    ASSERT_TRUE(db().getMonadsFromID_Ds(id_ds, m_name, m_rangeType, table));
    // Rows come in ascending id_d and, within an object, ascending range.
    EXPECT_EQ(expected, rowsOf(table));
  }

  void checkEverything() {
    // Matches the universe each makeType call in the tests uses.
    const monad_m universe = 6000;
    for (int32_t trial = 0; trial < 12; ++trial) {
      // Each trial draws 1 to 12 ranges, then checks three conditions on both the monads and the
      // span.
      const SetOfMonads monads = randomLookup(universe, 1 + below(12));
      for (const Condition& condition : CONDITIONS) {
        checkHavingMonadsIn(monads, condition, "monads");
        checkHavingMonadsIn(monads, condition, "Span");
      }
      checkListings(monads);
    }
    SetOfMonads all;
    ASSERT_TRUE(db().getAll_m_1(all));
    // Edge sets: every monad, an empty set, one monad at the start and up to 400 ranges, which can
    // pass 200 and so need several batches.
    for (const SetOfMonads& monads :
         {all, SetOfMonads(), SetOfMonads(all.first(), all.first()),
          randomLookup(universe, 400)}) {
      checkHavingMonadsIn(monads, CONDITIONS[1], "monads");
      // Lower case here and "Span" above both name the same feature.
      checkHavingMonadsIn(monads, CONDITIONS[0], "span");
      checkListings(monads);
    }
    checkMonadsById();
  }

  TempFolder m_folder;
  std::string m_path;
  std::unique_ptr<RecordingDB> m_db;
  std::mt19937 m_random;
  std::string m_name;
  id_d_t m_typeId = 0;
  eObjectRangeType m_rangeType = kORTMultipleRange;
  std::vector<Made> m_made;
};

TEST_F(CorpusTest, MultipleRangeObjects) {
  // 300 objects of several ranges in 6000 monads.
  makeType("Phrase", kORTMultipleRange, kMUTWithoutUniqueMonads, 300, 6000);
  checkEverything();
}

TEST_F(CorpusTest, SingleRangeObjects) {
  makeType("Clause", kORTSingleRange, kMUTWithoutUniqueMonads, 300, 6000);
  checkEverything();
}

TEST_F(CorpusTest, SingleMonadObjects) {
  makeType("Word", kORTSingleMonad, kMUTWithoutUniqueMonads, 300, 6000);
  checkEverything();
}

TEST_F(CorpusTest, SingleMonadObjectsWithUniqueFirstMonads) {
  // Single monads with unique first monads take the separate exec path shown in HavingMonadsTest.
  makeType("Token", kORTSingleMonad, kMUTUniqueFirstMonads, 300, 6000);
  checkEverything();
}

TEST_F(CorpusTest, SingleRangeObjectsWithUniqueFirstMonads) {
  makeType("Line", kORTSingleRange, kMUTUniqueFirstMonads, 300, 6000);
  checkEverything();
}

/*
 * The SQL of getObjectsHavingMonadsIn, and its failures.
 */

class HavingMonadsTest : public ::testing::Test {
protected:
  HavingMonadsTest() : m_path(makeDatabase(m_folder)), m_db(new RecordingDB(m_path)) {}

  RecordingDB& db() { return *m_db; }

  // Returns 0 when creation fails, after the EXPECT has recorded it.
  id_d_t makeType(const std::string& name, eObjectRangeType range_type,
                  eMonadUniquenessType uniqueness, const std::list<FeatureInfo>& features) {
    id_d_t id = 0;
    EXPECT_TRUE(db().createObjectType(name, features, range_type, uniqueness, id))
        << db().errorMessage();
    return id;
  }

  /* Objects with the given monads and, for each feature, the value
   * text given. */
  void makeObjects(const std::string& name, id_d_t type_id, eObjectRangeType range_type,
                   const std::list<FeatureInfo>& features,
                   const std::vector<std::pair<id_d_t, std::string>>& objects) {
    // Every integer feature gets 1, so the condition OS.ftr_gender = 1 holds for all objects made
    // here; any other feature gets the object's own monads.
    std::list<InstObject*> made;
    for (const auto& object : objects) {
      OmfValue* values = new OmfValue[features.size()];
      int32_t i = 0;
      for (const FeatureInfo& feature : features) {
        values[i++] = (feature.getType() & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_INTEGER
                          ? OmfValue(kEVInt, 1)
                          : OmfValue(monadsOf(object.second));
      }
      made.push_back(new InstObject(object.first, new SetOfMonads(monadsOf(object.second)),
                                    values, static_cast<int32_t>(features.size()), true));
    }
    int32_t count = 0;
    EXPECT_TRUE(db().createObjects(name, type_id, features, made, range_type, count))
        << db().errorMessage();
    for (InstObject* object : made) delete object;
  }

  /* Runs getObjectsHavingMonadsIn over all monads of the database; the
   * queries it ran are in queries, the ids found in found. */
  bool having(const std::string& name, id_d_t type_id, eObjectRangeType range_type,
              const SetOfMonads& monads, const std::list<FeatureInfo>& features,
              const std::string& pre_query = "", const std::string& monad_set = "monads") {
    // All monads of the database go in as the second set, and the Inst is new for each call.
    SetOfMonads all;
    EXPECT_TRUE(db().getAll_m_1(all));
    m_inst.reset(new Inst(features));
    db().takeQueries();
    // The failure flag is set only around the operation and then forgotten, so setup and later
    // calls run normally.
    if (m_failing != nullptr) *m_failing = true;
    const bool ok =
        db().getObjectsHavingMonadsIn(name, type_id, range_type, monads, all, pre_query,
                                      nullptr, features, monad_set, m_inst.get());
    if (m_failing != nullptr) *m_failing = false;
    m_failing = nullptr;
    // Queries and found describe only this call; found keeps the skip list's order.
    queries = db().takeQueries();
    found.clear();
    InstSkipListConstIterator it = m_inst->getBody()->getSkipList().begin();
    while (it.hasNext()) found.push_back(it.next()->getID_D());
    return ok;
  }

  TempFolder m_folder;
  std::string m_path;
  std::unique_ptr<RecordingDB> m_db;
  std::unique_ptr<Inst> m_inst;
  /* A step of the recording connection that fails during the next call. */
  bool* m_failing = nullptr;
  std::vector<std::string> queries;
  std::vector<id_d_t> found;
};

// One integer feature, gender, with default 0.
const std::list<FeatureInfo> GENDER = {FeatureInfo("gender", "", FEATURE_TYPE_INTEGER, "0")};

TEST_F(HavingMonadsTest, WindowOnFirstMonadWideEnoughForTheLongestObject) {
  const id_d_t id = makeType("Word", kORTSingleRange, kMUTWithoutUniqueMonads, GENDER);
  makeObjects("Word", id, kORTSingleRange, GENDER,
              {{1, "{ 1-60 }"},
               {2, "{ 41-100 }"},
               {3, "{ 40-99 }"},
               {4, "{ 201-210 }"},
               {5, "{ 1300-1359 }"},
               {6, "{ 700-710 }"}});
  // The longest object has 60 monads, so the window starts at 100 - 60 + 1 = 41; object 2 (41-100)
  // is found, 3 (40-99) starts one monad too low and 4 (201-210) shares no monad.
  ASSERT_TRUE(having("Word", id, kORTSingleRange, SetOfMonads(100, 200), GENDER));
  EXPECT_EQ((std::vector<std::string>{
                "SELECT OS.object_id_d, OS.first_monad, OS.last_monad, OS.ftr_gender\n"
                "FROM word_objects OS\n"
                "WHERE (first_monad<=200 AND first_monad>=41)"}),
            queries);
  EXPECT_EQ((std::vector<id_d_t>{2}), found);
  EXPECT_TRUE(m_inst->getBody()->getIsFrozen());

  /* A gap of 1001 monads is filled: one query, and the object in the gap
   * is not taken. */
  ASSERT_TRUE(having("Word", id, kORTSingleRange, monadsOf("{ 100-200, 1201-1300 }"), GENDER));
  // Objects 4 and 6 lie in the covered window but share no monad with the set, so only 2 and 5
  // (starting at 1300) are taken.
  ASSERT_EQ(1u, queries.size());
  EXPECT_NE(std::string::npos,
            queries[0].find("WHERE (first_monad<=1300 AND first_monad>=41)"));
  EXPECT_EQ((std::vector<id_d_t>{2, 5}), found);

  /* 2000 monads apart: two queries. */
  ASSERT_TRUE(having("Word", id, kORTSingleRange, monadsOf("{ 100-200, 2201-2300 }"), GENDER));
  ASSERT_EQ(2u, queries.size());
  // The second query's window starts at 2201 - 60 + 1 = 2142.
  EXPECT_NE(std::string::npos,
            queries[1].find("WHERE (first_monad<=2300 AND first_monad>=2142)"));

  /* The whole database in one range: no monad condition at all. */
  ASSERT_TRUE(having("Word", id, kORTSingleRange, SetOfMonads(1, 1359), GENDER));
  EXPECT_EQ((std::vector<std::string>{
                "SELECT OS.object_id_d, OS.first_monad, OS.last_monad, OS.ftr_gender\n"
                "FROM word_objects OS\n"}),
            queries);
  // All six objects come back.
  EXPECT_EQ(6u, found.size());
  ASSERT_TRUE(
      having("Word", id, kORTSingleRange, SetOfMonads(1, 1359), GENDER, "OS.ftr_gender = 1"));
  EXPECT_EQ((std::vector<std::string>{
                "SELECT OS.object_id_d, OS.first_monad, OS.last_monad, OS.ftr_gender\n"
                "FROM word_objects OS\n"
                "WHERE (OS.ftr_gender = 1)"}),
            queries);
  // With no features fetched, the condition may still name a feature column; the window's start 10
  // - 60 + 1 is below 1, so it is 1, and only object 1 holds 1-10.
  ASSERT_TRUE(
      having("Word", id, kORTSingleRange, SetOfMonads(1, 10), {}, "OS.ftr_gender = 1"));
  EXPECT_EQ((std::vector<std::string>{
                "SELECT OS.object_id_d, OS.first_monad, OS.last_monad\n"
                "FROM word_objects OS\n"
                "WHERE (OS.ftr_gender = 1) AND (first_monad<=10 AND first_monad>=1)"}),
            queries);
  EXPECT_EQ((std::vector<id_d_t>{1}), found);

  /* No monads: no object query, an empty frozen Inst. */
  ASSERT_TRUE(having("Word", id, kORTSingleRange, SetOfMonads(), GENDER));
  EXPECT_TRUE(queries.empty());
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(m_inst->getBody()->getIsFrozen());
}

TEST_F(HavingMonadsTest, GapLengthFollowsALongestObjectAbove1600) {
  const id_d_t id = makeType("Clause", kORTSingleRange, kMUTWithoutUniqueMonads, GENDER);
  makeObjects("Clause", id, kORTSingleRange, GENDER,
              {{1, "{ 10001-15000 }"}, {2, "{ 5000-5001 }"}});
  // The longest object has 5000 monads; the first window stops at 5000, the first monad of the
  // database, not at 100 - 5000 + 1; the second starts at 10101 - 5000 + 1 = 5102.
  ASSERT_TRUE(having("Clause", id, kORTSingleRange, monadsOf("{ 100, 5100, 10101 }"), GENDER));
  ASSERT_EQ(2u, queries.size());
  EXPECT_NE(std::string::npos, queries[0].find("(first_monad<=5100 AND first_monad>=5000)"));
  EXPECT_NE(std::string::npos, queries[1].find("(first_monad<=10101 AND first_monad>=5102)"));
  // Object 2 (5000-5001) lies in the first window but holds neither 100 nor 5100.
  EXPECT_EQ((std::vector<id_d_t>{1}), found);
}

TEST_F(HavingMonadsTest, MultipleRangeObjectsAreTestedByTheirMonads) {
  const id_d_t id = makeType("Phrase", kORTMultipleRange, kMUTWithoutUniqueMonads, {});
  makeObjects(
      "Phrase", id, kORTMultipleRange, {},
      {{1, "{ 10-12, 30-31 }"}, {2, "{ 13-14, 25 }"}, {3, "{ 20-22 }"}, {4, "{ 5, 40 }"}});
  // Multiple-range objects are read by their monads column alone; the window's start is object 4's
  // first monad, 5.
  ASSERT_TRUE(having("Phrase", id, kORTMultipleRange, monadsOf("{ 11, 30-40 }"), {}));
  EXPECT_EQ((std::vector<std::string>{"SELECT OS.object_id_d, OS.monads\n"
                                      "FROM phrase_objects OS\n"
                                      "WHERE (first_monad<=40 AND first_monad>=5)"}),
            queries);
  /* Object 1 meets both ranges and is added once. */
  EXPECT_EQ((std::vector<id_d_t>{4, 1}), found);
  SetOfMonads monads(kProbeMonad, kProbeMonad);
  m_inst->getBody()->getSkipList().begin().current()->getMonads(monads);
  // Object 4's own set of two ranges replaced the probe set.
  EXPECT_EQ(monadsOf("{ 5, 40 }"), monads);
}

TEST_F(HavingMonadsTest, SingleMonadsWithUniqueFirstMonadsAreSelectedExactly) {
  const id_d_t id = makeType("Token", kORTSingleMonad, kMUTUniqueFirstMonads, GENDER);
  makeObjects("Token", id, kORTSingleMonad, GENDER,
              {{1, "{ 3 }"}, {2, "{ 4 }"}, {3, "{ 7 }"}, {4, "{ 9 }"}, {5, "{ 10 }"}});
  // One query per range, each an exact test on first_monad, since no object can be longer than its
  // first monad.
  ASSERT_TRUE(having("Token", id, kORTSingleMonad, monadsOf("{ 3, 7-9 }"), GENDER,
                     "OS.ftr_gender = 1"));
  EXPECT_EQ((std::vector<std::string>{
                "SELECT OS.object_id_d, OS.first_monad, OS.ftr_gender\n"
                "FROM token_objects OS\n"
                "WHERE (OS.ftr_gender = 1) AND (first_monad=3)",
                "SELECT OS.object_id_d, OS.first_monad, OS.ftr_gender\n"
                "FROM token_objects OS\n"
                "WHERE (OS.ftr_gender = 1) AND (first_monad>=7 AND first_monad<=9)"}),
            queries);
  // Objects at 3, 7 and 9; the one at 10 is outside.
  EXPECT_EQ((std::vector<id_d_t>{1, 3, 4}), found);
  EXPECT_TRUE(m_inst->getBody()->getIsFrozen());
}

TEST_F(HavingMonadsTest, ASetOfMonadsFeatureTakesThePlaceOfTheMonads) {
  const std::list<FeatureInfo> features = {
      FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 1 } ")};
  const id_d_t id = makeType("Word", kORTSingleMonad, kMUTUniqueFirstMonads, features);
  /* Each object's span is its own monads... */
  makeObjects("Word", id, kORTSingleMonad, features, {{1, "{ 50 }"}, {2, "{ 150 }"}});
  /* ...except for these, whose spans lie elsewhere. */
  db().run("UPDATE word_objects SET ftr_span = '" +
           monadsOf("{ 10-20, 300 }").toCompactString() +
           "', first_monad_ftr_span = 10 WHERE object_id_d = 1");
  db().run("UPDATE word_objects SET ftr_span = '" + monadsOf("{ 160 }").toCompactString() +
           "', first_monad_ftr_span = 160 WHERE object_id_d = 2");
  // The set name is matched to the feature span whatever its case.
  ASSERT_TRUE(having("Word", id, kORTSingleMonad, monadsOf("{ 50, 100-200, 5000 }"), features,
                     "", "SPAN"));
  // The span column is read in both the monads place and the feature place, and only the span's
  // first monad bounds the query, by the set's last monad 5000.
  EXPECT_EQ((std::vector<std::string>{"SELECT OS.object_id_d, OS.ftr_span, OS.ftr_span\n"
                                      "FROM word_objects OS\n"
                                      "WHERE (first_monad_ftr_span<=5000)"}),
            queries);
  // Object 1's own monad 50 is in the set, but its span {10-20, 300} is not, so only object 2 is
  // found.
  EXPECT_EQ((std::vector<id_d_t>{2}), found);
  SetOfMonads monads;
  m_inst->getBody()->getSkipList().begin().current()->getMonads(monads);
  // The Inst holds the span as the object's monads.
  EXPECT_EQ(monadsOf("{ 160 }"), monads);
}

TEST_F(HavingMonadsTest, NamesThatAreNoIdentifiersNeverReachSQL) {
  const id_d_t id = makeType("Word", kORTSingleRange, kMUTWithoutUniqueMonads, GENDER);
  db().clearLocalError();
  // A bad object type name and a bad monad set name each fail before any SQL, and each adds its
  // own line.
  EXPECT_FALSE(having("Word x", id, kORTSingleRange, SetOfMonads(1, 2), GENDER));
  EXPECT_FALSE(
      having("Word", id, kORTSingleRange, SetOfMonads(1, 2), GENDER, "", "gender) OR (1"));
  EXPECT_TRUE(queries.empty());
  EXPECT_EQ("OmfDB::getObjectsHavingMonadsIn: The name 'Word x' is not an identifier.\n"
            "OmfDB::getObjectsHavingMonadsIn: The name 'gender) OR (1' is not an identifier.\n"
            "\n",
            db().getLocalError());
}

TEST_F(HavingMonadsTest, AMissingObjectTypeFails) {
  db().clearLocalError();
  // A type name that was never created, with a type id that names no type.
  EXPECT_FALSE(having("Nothing", 65536, kORTSingleRange, SetOfMonads(1, 2), GENDER));
  EXPECT_EQ("OmfDB::getObjectsHavingMonadsIn: finding object type Nothing failed.\n\n",
            db().getLocalError());
}

TEST_F(HavingMonadsTest, FailuresOfTheObjectQuery) {
  const id_d_t id = makeType("Word", kORTMultipleRange, kMUTWithoutUniqueMonads, GENDER);
  makeObjects("Word", id, kORTMultipleRange, GENDER, {{1, "{ 1-2, 4 }"}, {2, "{ 3 }"}});
  // The multiple-range path selects the monads column and the feature.
  const std::string select =
      "SELECT OS.object_id_d, OS.monads, OS.ftr_gender\nFROM word_objects OS\n";
  // Every failure inside the exec method is followed by this line from the caller.
  const std::string ran_failed =
      "OmfDB::getObjectsHavingMonadsIn: OmfDB::getObjectsHavingMonadsInExec() failed.\n";
  const SetOfMonads monads(1, 3);

  struct Step {
    bool* flag;
    std::string text;
  };
  const Step steps[] = {
      {&db().recorder().failAccess,
       "OmfDB::getObjectsHavingMonadsInExec: accessTuple() failed.\n"},
      {&db().recorder().failNext,
       "OmfDB::getObjectsHavingMonadsInExec: getNextTuple() failed.\n"},
  };
  for (const Step& step : steps) {
    db().clearLocalError();
    m_failing = step.flag;
    EXPECT_FALSE(having("Word", id, kORTMultipleRange, monads, GENDER));
    EXPECT_EQ(step.text + ran_failed + "\n", db().getLocalError());
    // Even after a failed step the Inst is frozen and the connection has no rows left.
    EXPECT_TRUE(m_inst->getBody()->getIsFrozen());
    EXPECT_FALSE(db().conn().hasMoreTuples());
  }

  db().clearLocalError();
  // A condition naming an unknown column makes SQLite reject the query; its message comes after a
  // blank line.
  EXPECT_FALSE(having("Word", id, kORTMultipleRange, monads, GENDER, "OS.ftr_nothing = 1"));
  EXPECT_EQ("OmfDB::getObjectsHavingMonadsInExec: Query '\n" + select +
                "WHERE (OS.ftr_nothing = 1) AND (first_monad<=3 AND first_monad>=1)\n"
                "' failed.\n" +
                ran_failed + "\nno such column: OS.ftr_nothing",
            db().getLocalError());

  /* The same type over a table written by hand, which lets a NULL and a
   * broken set of monads in. */
  db().run("DROP TABLE word_objects");
  // A hand-written table with no constraints takes a NULL gender.
  db().run("CREATE TABLE word_objects (object_id_d INT, first_monad INT, last_monad INT, "
           "monads TEXT, ftr_gender INT)");
  db().run("INSERT INTO word_objects VALUES (1, 1, 2, '1z1', NULL)");
  db().clearLocalError();
  EXPECT_FALSE(having("Word", id, kORTMultipleRange, monads, GENDER));
  EXPECT_EQ("OmfDB::getObjectsHavingMonadsInExec: NULL VALUE EXCEPTION.\n" + ran_failed + "\n",
            db().getLocalError());
  EXPECT_FALSE(db().conn().hasMoreTuples());

  db().run("UPDATE word_objects SET ftr_gender = 1, monads = '5z/'");
  std::string bad_monads;
  // The expected wording comes from the same exception thrown by SetOfMonads on the same text, so
  // it is not written out here.
  try {
    SetOfMonads broken("5z/");
  } catch (const BadMonadsException& e) {
    bad_monads = e.text();
  }
  ASSERT_FALSE(bad_monads.empty());
  db().clearLocalError();
  EXPECT_FALSE(having("Word", id, kORTMultipleRange, monads, GENDER));
  EXPECT_EQ("OmfDB::getObjectsHavingMonadsInExec: Bad monads exception: " + bad_monads +
                " failed.\n" + ran_failed + "\n",
            db().getLocalError());
  EXPECT_FALSE(db().conn().hasMoreTuples());
}

TEST_F(HavingMonadsTest, FailuresOfTheSingleUniqueMonadForm) {
  const id_d_t id = makeType("Token", kORTSingleMonad, kMUTUniqueFirstMonads, GENDER);
  makeObjects("Token", id, kORTSingleMonad, GENDER, {{1, "{ 3 }"}, {2, "{ 4 }"}});
  const std::string method = "OmfDB::getObjectsHavingMonadsInFromSingleUniqueMonadExec";

  db().clearLocalError();
  m_failing = &db().recorder().failAccess;
  // The single unique monad path reports under its own name alone, with no outer line.
  EXPECT_FALSE(having("Token", id, kORTSingleMonad, SetOfMonads(3, 4), GENDER));
  EXPECT_EQ(method + ": accessTuple() failed.\n\n", db().getLocalError());
  // Unlike the multiple-range path, a failed read here leaves the Inst unfrozen.
  EXPECT_FALSE(m_inst->getBody()->getIsFrozen());

  db().clearLocalError();
  m_failing = &db().recorder().failNext;
  EXPECT_FALSE(having("Token", id, kORTSingleMonad, SetOfMonads(3, 4), GENDER));
  EXPECT_EQ(method + ": getNextTuple() failed.\n\n", db().getLocalError());

  db().clearLocalError();
  EXPECT_FALSE(
      having("Token", id, kORTSingleMonad, SetOfMonads(3, 4), GENDER, "OS.ftr_none = 1"));
  EXPECT_EQ(method + ": Query '\nSELECT OS.object_id_d, OS.first_monad, OS.ftr_gender\n"
                     "FROM token_objects OS\nWHERE (OS.ftr_none = 1) AND (first_monad>=3 AND "
                     "first_monad<=4)\n' failed.\n\nno such column: OS.ftr_none",
            db().getLocalError());

  db().run("DROP TABLE token_objects");
  db().run("CREATE TABLE token_objects (object_id_d INT, first_monad INT, ftr_gender INT)");
  db().run("INSERT INTO token_objects VALUES (1, 3, NULL)");
  db().clearLocalError();
  EXPECT_FALSE(having("Token", id, kORTSingleMonad, SetOfMonads(3, 4), GENDER));
  // A NULL feature value fails the read in this path too and leaves no rows pending.
  EXPECT_EQ(method + ": NULL VALUE EXCEPTION.\n\n", db().getLocalError());
  EXPECT_FALSE(db().conn().hasMoreTuples());
}

TEST_F(HavingMonadsTest, FailingFeatureVectors) {
  const std::list<FeatureInfo> features = {FeatureInfo("surface", "", FROM_SET_STRING, "")};
  const id_d_t word_id = makeType("Word", kORTSingleRange, kMUTWithoutUniqueMonads, features);
  const id_d_t token_id = makeType("Token", kORTSingleMonad, kMUTUniqueFirstMonads, features);
  // Dropping the string set tables makes the feature vectors fail for both types.
  db().run("DROP TABLE word_ftr_surface_set");
  db().run("DROP TABLE token_ftr_surface_set");

  db().clearLocalError();
  EXPECT_FALSE(having("Word", word_id, kORTSingleRange, SetOfMonads(1, 2), features));
  const std::string word_text = db().getLocalError();
  EXPECT_NE(
      std::string::npos,
      word_text.find("OmfDB::getFeatureVectors: getting string set cache for word.surface "
                     "failed.\n"
                     "OmfDB::getObjectsHavingMonadsIn: getting feature vectors failed.\n"))
      << word_text;
  // This failure comes before the Inst is frozen.
  EXPECT_FALSE(m_inst->getBody()->getIsFrozen());

  db().clearLocalError();
  EXPECT_FALSE(having("Token", token_id, kORTSingleMonad, SetOfMonads(1, 2), features));
  const std::string token_text = db().getLocalError();
  // The token type fails through the single unique monad path's own step.
  EXPECT_NE(std::string::npos,
            token_text.find("getObjectsHavingMonadsInFromSingleUniqueMonadOT: getting feature "
                            "vectors failed.\n"))
      << token_text;
}

/*
 * getMonadsFromID_D: the object type by id, then the object's monads.
 */

TEST_F(HavingMonadsTest, MonadsFromID_DByTheObjectTypesId) {
  const id_d_t id = makeType("Phrase", kORTMultipleRange, kMUTWithoutUniqueMonads, {});
  makeObjects("Phrase", id, kORTMultipleRange, {}, {{17, "{ 1-2, 9 }"}});
  SetOfMonads monads = monadsOf("{ 20 }");
  // The object's monads are added to the set passed in.
  ASSERT_TRUE(db().getMonadsFromID_D(17, id, monads));
  EXPECT_EQ(monadsOf("{ 1-2, 9, 20 }"), monads);

  db().clearLocalError();
  SetOfMonads untouched = monadsOf("{ 20 }");
  // A type id with no object type returns true, leaves the set as it was and records a message.
  EXPECT_TRUE(db().getMonadsFromID_D(17, id + 65536, untouched));
  EXPECT_EQ(monadsOf("{ 20 }"), untouched);
  EXPECT_EQ("getMonadsFromID_D: Object type for object with object id_d 17 does not exist.\n"
            "\n\n",
            db().getLocalError());

  db().clearLocalError();
  db().run("DROP TABLE phrase_objects");
  // With the objects table gone the query fails, and both getSOMForObject's message and
  // getMonadsFromID_D's own line are recorded.
  EXPECT_FALSE(db().getMonadsFromID_D(17, id, untouched));
  EXPECT_EQ(0u, db().getLocalError().find("OmfDB::getSOMForObject: Query '\n"));
  EXPECT_NE(std::string::npos,
            db().getLocalError().find(
                "' failed.\ngetMonadsFromID_D: Could not getSOMForObject for object with "
                "object id_d 17.\n\n"));

  /* A fresh layer over a file without object_types: the lookup fails. */
  db().run("DROP TABLE object_types");
  // A new layer over the same file, whose constructor still expects useDatabase to succeed without
  // object_types.
  RecordingDB other(m_path);
  EXPECT_FALSE(other.getMonadsFromID_D(17, id, untouched));
  const std::string text = other.getLocalError();
  EXPECT_NE(std::string::npos,
            text.find("getMonadsFromID_D: Could not get object type name for object id_d 17."
                      "\n\n"))
      << text;
}

}  // namespace
