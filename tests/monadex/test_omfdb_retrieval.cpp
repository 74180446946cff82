/*
 * Tests of the database layer's retrieval operations that read an object type's objects table
 * alone: the exact SQL they send, their results over hand-written rows, their batching at 200
 * ranges, and the error text of each failing step. RecordingDB installs a RecordingConnection that
 * keeps the text of every SELECT and can be told to fail column reads or row steps. Each
 * PlainTableTest gets a fresh empty database; a test first calls makeTable for one range shape,
 * then inserts rows that match it. Two parameterised suites run the cases of SQL_CASES and
 * FAILURE_CASES. A test calls takeQueries before the operation so that only that operation's
 * queries are compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "inst.h"
#include "monads.h"
#include "omfdb.h"
#include "sqlite3conn.h"
#include "sqlite3omfdb.h"
#include "string_func.h"
#include "support_omfdb.h"
#include "support_temp_folder.h"
#include "table.h"

namespace {

/* The SQLite connection, keeping the text of every query and failing row
 * steps on request. */
class RecordingConnection : public SQLite3OmfConnection {
public:
  // Built with the same "omf" and empty arguments as the other connections here; the database is
  // opened later through useDatabase.
  RecordingConnection() : SQLite3OmfConnection("omf", "") {}

  // The query is recorded before it runs, so a failing query still appears in the list. m_inSelect
  // is raised during the base call so that any row step the base execSelect takes is never failed
  // by failNext; only the operation's later steps are.
  bool execSelect(const std::string& query) override {
    queries.push_back(query);
    m_inSelect = true;
    const bool result = SQLite3OmfConnection::execSelect(query);
    m_inSelect = false;
    return result;
  }
  // With failAccess set, every column read fails without reaching SQLite, whatever the column.
  bool accessTuple(int column, std::string& value) override {
    return !failAccess && SQLite3OmfConnection::accessTuple(column, value);
  }
  bool accessTuple(int column, int32_t& value) override {
    return !failAccess && SQLite3OmfConnection::accessTuple(column, value);
  }
  // An injected failure also reports no more tuples, so a loop driven by more_tuples stops even if
  // the caller ignores the return value.
  bool getNextTuple(bool& more_tuples) override {
    if (failNext && !m_inSelect) {
      more_tuples = false;
      return false;
    }
    return SQLite3OmfConnection::getNextTuple(more_tuples);
  }

  // Every SELECT text in order, until takeQueries empties it.
  std::vector<std::string> queries;
  bool failAccess = false;
  bool failNext = false;

private:
  // True only while the base execSelect runs; see execSelect.
  bool m_inSelect = false;
};

/* The SQLite 3 backend over a recording connection. */
class RecordingDB : public OmfDBProbe<SQLite3OmfDB> {
public:
  // The base constructor builds its own connection; it is replaced before useDatabase, so the
  // database is opened, and all later queries run, through the recorder.
  explicit RecordingDB(const std::string& path) : OmfDBProbe<SQLite3OmfDB>("omf", "") {
    this->m_pConnection.reset(new RecordingConnection());
    EXPECT_TRUE(useDatabase(path, "", false)) << errorMessage();
  }
  // The static_cast holds because the constructor installs a RecordingConnection and nothing here
  // replaces it.
  RecordingConnection& recorder() {
    return static_cast<RecordingConnection&>(*this->m_pConnection);
  }
  /* The queries run since the last call. */
  std::vector<std::string> takeQueries() {
    // Swapping leaves the recorder's list empty, so each call returns only what was recorded since
    // the previous call.
    std::vector<std::string> queries;
    queries.swap(recorder().queries);
    return queries;
  }
};

// Creates an empty UTF-8 database file through a separate backend object and returns its path. A
// failure is an EXPECT, so the test goes on and fails later on the missing file.
std::string makeDatabase(const TempFolder& folder) {
  const std::string path = folder.file("retrieval.db");
  SQLite3OmfDB maker("omf", "");
  EXPECT_TRUE(maker.createDatabase(path, kCSUTF8, "")) << maker.errorMessage();
  return path;
}

// Joins each row's cells with single spaces, one string per row in table order: cells 5, 1 and 3
// give "5 1 3".
std::vector<std::string> rowsOf(Table& table) {
  std::vector<std::string> rows;
  TableIterator it = table.iterator();
  while (it.hasNext()) {
    const TableRow& row = it.next();
    std::string text;
    for (const std::string& cell : row) {
      text += (text.empty() ? "" : " ") + cell;
    }
    rows.push_back(text);
  }
  return rows;
}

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
  // Members are initialised in declaration order, so m_folder exists before m_path names a file in
  // it, and m_path is set before m_db opens that file.
  PlainTableTest() : m_path(makeDatabase(m_folder)), m_db(new RecordingDB(m_path)) {}

  RecordingDB& db() { return *m_db; }

  // Columns by shape: single monad keeps first_monad only, single range adds last_monad, multiple
  // range also adds the monads text. None is declared NOT NULL, so rows holding NULL can be
  // inserted. The shape is kept for insert.
  void makeTable(eObjectRangeType range_type) {
    std::string columns = "object_id_d INT, first_monad INT";
    if (range_type != kORTSingleMonad) columns += ", last_monad INT";
    if (range_type == kORTMultipleRange) columns += ", monads TEXT";
    db().run("CREATE TABLE word_objects (" + columns + ")");
    m_rangeType = range_type;
  }

  // The stored columns are derived from the set. "{ 1-3, 7 }" in a multiple-range table gives
  // first 1, last 7 and the set's compact text. In a single-monad table only the first monad
  // survives, so "{ 7-9 }" is stored as 7.
  void insert(id_d_t id_d, const std::string& monads_text) {
    const SetOfMonads monads = monadsOf(monads_text);
    std::string values = long2string(id_d) + ", " + long2string(monads.first());
    if (m_rangeType != kORTSingleMonad) values += ", " + long2string(monads.last());
    if (m_rangeType == kORTMultipleRange) values += ", '" + monads.toCompactString() + "'";
    insertValues(values);
  }
  // Raw values, for rows that insert cannot express, such as NULL columns or bad monads text.
  void insertValues(const std::string& values) {
    db().run("INSERT INTO word_objects VALUES (" + values + ")");
  }

  TempFolder m_folder;
  std::string m_path;
  std::unique_ptr<RecordingDB> m_db;
  // Single range until makeTable sets the shape.
  eObjectRangeType m_rangeType = kORTSingleRange;
};

// The BareOmfDB has no connection: every operation must return false, and the only local error
// left is a lone newline.
TEST(RetrievalNoConnection, EveryOperationFailsWithoutText) {
  BareOmfDB db;
  SetOfMonads monads(1, 5);
  SetOfMonads som;
  Table table;
  std::list<id_d_t> id_ds;
  std::set<id_d_t> reported;
  std::list<FeatureInfo> features;
  Inst inst(features);
  EXPECT_FALSE(db.getObjectsHavingMonadsInMonadSetBatched("word", monads, kORTSingleRange,
                                                          table));
  EXPECT_FALSE(db.getObjectsHavingMonadsInMonadSet("word", monads, reported, kORTSingleRange,
                                                   table));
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
  // Used as the instance name.
  const char* name;
  eObjectRangeType rangeType;
  std::function<bool(OmfDB&)> run;
  // The expected SELECT texts, in order; an empty list means the operation must not query at all.
  std::vector<std::string> queries;
};

class PlainTableSql : public PlainTableTest,
                      public ::testing::WithParamInterface<SqlCase> {};

// The first takeQueries drops whatever opening the database recorded; makeTable's commands go
// through execCommand and are never recorded.
TEST_P(PlainTableSql, WritesTheQueries) {
  const SqlCase& c = GetParam();
  makeTable(c.rangeType);
  db().takeQueries();
  EXPECT_TRUE(c.run(db())) << db().errorMessage();
  EXPECT_EQ(c.queries, db().takeQueries());
}

// Output arguments that the case lambdas write into. They are shared by every case and never reset
// between cases, so only EmptyWithin, which seeds g_id_ds itself, checks an output.
std::list<id_d_t> g_id_ds;
SetOfMonads g_som;
Table g_table;
std::set<id_d_t> g_reported;

const SqlCase SQL_CASES[] = {
    {"StartingAt", kORTSingleRange,
     [](OmfDB& db) { return db.getObjectsStartingAtSm("Word", 7, g_id_ds); },
     {"SELECT object_id_d\nFROM word_objects\nWHERE first_monad = 7"}},
    {"WithinSingleRange", kORTSingleRange,
     [](OmfDB& db) {
       // For single-range objects, each range of the set becomes one term that holds the whole
       // extent: an object at 10..20 fits the first term, one at 12..21 fits neither.
       return db.getObjectsWithinMonads(monadsOf("{ 10-20, 30-40 }"), "word", kORTSingleRange,
                                        g_id_ds);
     },
     {" SELECT object_id_d\nFROM word_objects\n"
      "WHERE (((first_monad>=10 AND last_monad<=20) OR (first_monad>=30 AND last_monad<=40)))"}},
    {"WithinSingleMonad", kORTSingleMonad,
     [](OmfDB& db) {
       // A single-monad object needs only first_monad inside a range.
       return db.getObjectsWithinMonads(monadsOf("{ 10-20 }"), "word", kORTSingleMonad,
                                        g_id_ds);
     },
     {" SELECT object_id_d\nFROM word_objects\n"
      "WHERE (((first_monad>=10 AND first_monad<=20)))"}},
    {"WithinMultipleRange", kORTMultipleRange,
     [](OmfDB& db) {
       // For multiple-range objects the query tests first_monad and last_monad against one range.
       // WithinMonadsCountsTheGapsOfAMultipleRangeObject shows what this means for the result.
       return db.getObjectsWithinMonads(monadsOf("{ 10-20 }"), "word", kORTMultipleRange,
                                        g_id_ds);
     },
     {" SELECT object_id_d\nFROM word_objects\n"
      "WHERE (((first_monad>=10 AND first_monad<=20 AND last_monad<=20)))"}},
    {"SOMMultipleRange", kORTMultipleRange,
     [](OmfDB& db) { return db.getSOMForObject("word", 5, kORTMultipleRange, g_som); },
     {"SELECT object_id_d, monads\nFROM word_objects\nWHERE object_id_d = 5"}},
    {"SOMSingleRange", kORTSingleRange,
     [](OmfDB& db) { return db.getSOMForObject("word", 5, kORTSingleRange, g_som); },
     {"SELECT object_id_d, first_monad, last_monad\nFROM word_objects\nWHERE object_id_d = 5"}},
    {"SOMSingleMonad", kORTSingleMonad,
     [](OmfDB& db) { return db.getSOMForObject("word", 5, kORTSingleMonad, g_som); },
     {"SELECT object_id_d, first_monad\nFROM word_objects\nWHERE object_id_d = 5"}},
    {"MonadsFromID_Ds", kORTSingleMonad,
     [](OmfDB& db) {
       // Each range of the id_d set becomes one term: the single id_d 5 as an equality and 7..9 as
       // a pair of bounds, ordered by object_id_d.
       return db.getMonadsFromID_Ds(monadsOf("{ 5, 7-9 }"), "word", kORTSingleMonad, g_table);
     },
     {"SELECT object_id_d, first_monad\nFROM word_objects\n"
      "WHERE object_id_d = 5\n OR (object_id_d>= 7 AND object_id_d<=9)\n\n"
      "ORDER BY object_id_d"}},
    {"MonadSetOneRange", kORTSingleMonad,
     [](OmfDB& db) {
       // With one range, single-monad objects are compared on first_monad alone, with no list of
       // per-range terms.
       return db.getObjectsHavingMonadsInMonadSet("word", SetOfMonads(10, 20), g_reported,
                                                  kORTSingleMonad, g_table);
     },
     {"SELECT object_id_d, first_monad\nFROM word_objects\n"
      "WHERE first_monad <= 20 AND first_monad >= 10\nORDER BY object_id_d"}},
    {"MonadSetRanges", kORTSingleRange,
     [](OmfDB& db) {
       // Several ranges: an outer bound over the whole set (first_monad <= 40, last_monad >= 10),
       // then one overlap term per range.
       return db.getObjectsHavingMonadsInMonadSet("word", monadsOf("{ 10-20, 30-40 }"),
                                                  g_reported, kORTSingleRange, g_table);
     },
     {"SELECT object_id_d, first_monad, last_monad\nFROM word_objects\n"
      "WHERE first_monad <= 40 AND last_monad >= 10 AND (\n"
      "(first_monad <= 20 AND last_monad >= 10) OR (first_monad <= 40 AND last_monad >= 30))"
      "\nORDER BY object_id_d"}},
    {"MonadSetMultipleRange", kORTMultipleRange,
     [](OmfDB& db) {
       // For multiple-range objects the query selects by extent overlap only and also fetches the
       // monads column.
       return db.getObjectsHavingMonadsInMonadSetBatched("word", SetOfMonads(3, 4),
                                                         kORTMultipleRange, g_table);
     },
     {"SELECT object_id_d, first_monad, last_monad, monads\nFROM word_objects\n"
      "WHERE first_monad <= 4 AND last_monad >= 3\nORDER BY object_id_d"}},
    /* Empty sets make no query. */
    {"EmptyBatched", kORTSingleRange,
     [](OmfDB& db) {
       // Empty set: the operation succeeds without querying.
       return db.getObjectsHavingMonadsInMonadSetBatched("word", SetOfMonads(),
                                                         kORTSingleRange, g_table);
     },
     {}},
    {"EmptyID_Ds", kORTSingleRange,
     [](OmfDB& db) {
       // Empty id_d set: success, no query.
       return db.getMonadsFromID_Ds(SetOfMonads(), "word", kORTSingleRange, g_table);
     },
     {}},
    {"EmptyWithin", kORTSingleRange,
     [](OmfDB& db) {
       // The list is seeded with 99 to show that an empty set still empties the list and returns
       // true.
       g_id_ds.assign(1, 99);
       return db.getObjectsWithinMonads(SetOfMonads(), "word", kORTSingleRange, g_id_ds) &&
              g_id_ds.empty();
     },
     {}},
};

// Each instance is named after its case, for example
// Texts/PlainTableSql.WritesTheQueries/StartingAt.
INSTANTIATE_TEST_SUITE_P(Texts, PlainTableSql, ::testing::ValuesIn(SQL_CASES),
                         [](const ::testing::TestParamInfo<SqlCase>& info) {
                           return std::string(info.param.name);
                         });

/*
 * Results over hand-written rows.
 */

TEST_F(PlainTableTest, WithinMonadsTakesWholeExtentsAndEmptiesTheList) {
  // Object 2 (12..21) runs past 20 and object 4 (5..10) starts before 10, so only 1 and 3 fit. The
  // 77 placed in the list beforehand must be gone.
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

TEST_F(PlainTableTest, WithinMonadsCountsTheGapsOfAMultipleRangeObject) {
  // Both monads of object 2, 10..12 and 25, lie in the set, but its extent 10..25 crosses the gap
  // at 21, so it is not reported. Object 1's extent 10..20 fits inside one range.
  makeTable(kORTMultipleRange);
  insert(1, "{ 10-12, 18-20 }");
  insert(2, "{ 10-12, 25 }");
  std::list<id_d_t> id_ds;
  ASSERT_TRUE(db().getObjectsWithinMonads(monadsOf("{ 10-20, 22-30 }"), "word",
                                          kORTMultipleRange, id_ds));
  EXPECT_EQ((std::list<id_d_t>{1}), id_ds);
}

// Unlike getObjectsWithinMonads, this operation keeps the list's earlier 99 at the front and
// appends object 1 (7..9) and object 2 (7); object 3 starts at 8.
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

// The object's monads are added to what the set already holds. An id_d with no row still returns
// true and leaves the set as it was.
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

// The stored row is first 3, last 8; the single-range reading gives 3..8.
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

// Id_ds 5, 7 and 9..12 are asked for, so 8 is skipped, and 10..12 have no rows. Rows are "id_d
// first last", one per range of the object's monads, in id_d order: object 5's { 1-3, 7 } gives
// two rows.
TEST_F(PlainTableTest, MonadsFromID_DsGivesOneRowPerRange) {
  makeTable(kORTMultipleRange);
  insert(9, "{ 20-21 }");
  insert(5, "{ 1-3, 7 }");
  insert(7, "{ 4 }");
  insert(8, "{ 30 }");
  Table table;
  ASSERT_TRUE(db().getMonadsFromID_Ds(monadsOf("{ 5, 7, 9-12 }"), "word", kORTMultipleRange,
                                      table));
  EXPECT_EQ((std::vector<std::string>{"5 1 3", "5 7 7", "7 4 4", "9 20 21"}), rowsOf(table));
}

// The id_ds 2, 4 … 500 form 250 one-element ranges, so there are two batches: ids up to 400, then
// from 402. Only multiples of 100 have rows, each at monad id_d + 1. Each single-monad row still
// reports the monad as both first and last, for example "100 101 101".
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
  EXPECT_NE(std::string::npos, queries[0].find("object_id_d = 400\n\nORDER BY"));
  EXPECT_EQ(0u, queries[1].find("SELECT object_id_d, first_monad\nFROM word_objects\n"
                                "WHERE object_id_d = 402\n OR object_id_d = 404\n OR "));
  EXPECT_EQ((std::vector<std::string>{"100 101 101", "200 201 201", "300 301 301",
                                      "400 401 401", "500 501 501"}),
            rowsOf(table));
}

// Rows are the type name as passed, the object's first monad that lies in the set, and its id_d.
// Object 1 shares 2, object 3 first shares 10 and object 4 shares 12; object 2 shares none.
TEST_F(PlainTableTest, MonadSetReportsEachObjectOnceWithItsFirstMonadInTheSet) {
  makeTable(kORTMultipleRange);
  insert(1, "{ 2-3, 11 }");   /* meets the first range */
  insert(2, "{ 5-6 }");       /* lies in the gap of the set */
  insert(3, "{ 4, 8-12 }");   /* extent meets both ranges; monads only the second */
  insert(4, "{ 12-15 }");
  Table table;
  ASSERT_TRUE(db().getObjectsHavingMonadsInMonadSetBatched("Word", monadsOf("{ 1-3, 10-12 }"),
                                                           kORTMultipleRange, table));
  EXPECT_EQ((std::vector<std::string>{"Word 2 1", "Word 10 3", "Word 12 4"}), rowsOf(table));
}

/* 450 ranges cost three queries of 200, 200 and 50 ranges; an object is
 * reported by the first batch it shares a monad with, not by the first that
 * finds its extent. */
TEST_F(PlainTableTest, MonadSetBatchesTwoHundredRanges) {
  // Range i is 10i+1..10i+2, so range 199 is 1991..1992 and range 200 is 2001..2002. Object 1 is
  // found by the first batch with 1992. Object 2 is found by the second with 2001. Object 4 is
  // found by the third with 4492, in range 449 (4491..4492). Object 3 lies in the gap after range
  // 449.
  makeTable(kORTMultipleRange);
  SetOfMonads monads;
  for (monad_m i = 0; i < 450; ++i) {
    monads.add(10 * i + 1, 10 * i + 2);
  }
  insert(1, "{ 1992-2001 }");   /* ranges 199 (first batch) and 200 (second) */
  insert(2, "{ 1985, 2001 }");  /* its extent meets range 199, its monads range 200 */
  insert(3, "{ 4495-4499 }");   /* no monad in the set */
  insert(4, "{ 4492-4495 }");
  Table table;
  db().takeQueries();
  ASSERT_TRUE(
      db().getObjectsHavingMonadsInMonadSetBatched("word", monads, kORTMultipleRange, table));
  const std::vector<std::string> queries = db().takeQueries();
  ASSERT_EQ(3u, queries.size());
  const size_t terms[] = {200, 200, 50};
  // The per-range terms start with "(first_monad <=", while the outer bound is written "WHERE
  // first_monad <=" without a parenthesis, so only the terms are counted.
  for (size_t q = 0; q < 3; ++q) {
    size_t count = 0;
    for (size_t at = queries[q].find("(first_monad <="); at != std::string::npos;
         at = queries[q].find("(first_monad <=", at + 1)) {
      ++count;
    }
    EXPECT_EQ(terms[q], count) << q;
  }
  // The second batch holds ranges 200..399, so its outer bounds are 2001 and 3992, the last monad
  // of range 399.
  EXPECT_EQ(0u, queries[1].find("SELECT object_id_d, first_monad, last_monad, monads\n"
                                "FROM word_objects\n"
                                "WHERE first_monad <= 3992 AND last_monad >= 2001 AND (\n"
                                "(first_monad <= 2002 AND last_monad >= 2001) OR "));
  EXPECT_EQ((std::vector<std::string>{"word 1992 1", "word 2001 2", "word 4492 4"}),
            rowsOf(table));
}

// 201 ranges need two batches. A failed step must leave the table empty, including the "before"
// row appended first. The error names getObjectsHavingMonadsInMonadSet, not the batched name that
// was called.
TEST_F(PlainTableTest, MonadSetFailureEmptiesTheTable) {
  makeTable(kORTSingleRange);
  insert(1, "{ 1 }");
  SetOfMonads monads;
  for (monad_m i = 0; i < 201; ++i) {
    monads.add(10 * i + 1);
  }
  Table table;
  table.append("before");
  db().recorder().failNext = true;
  EXPECT_FALSE(
      db().getObjectsHavingMonadsInMonadSetBatched("word", monads, kORTSingleRange, table));
  EXPECT_TRUE(rowsOf(table).empty());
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
  // The prefix the operation puts before each error message.
  const char* method;
  /* Runs the operation on the object type named. */
  std::function<bool(OmfDB&, const std::string&)> run;
  // The expected query, as quoted in the missing-table error.
  const char* sql;
  /* A row the operation finds, with NULL in a column it reads. */
  const char* nullRow;
};

const FailureCase FAILURE_CASES[] = {
    {"StartingAt", kORTSingleRange, "OmfDB::getObjectsStartingAtSm",
     [](OmfDB& db, const std::string& type) {
       return db.getObjectsStartingAtSm(type, 1, g_id_ds);
     },
     "SELECT object_id_d\nFROM word_objects\nWHERE first_monad = 1",
     "NULL, 1, 1"},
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
     "SELECT object_id_d, monads\nFROM word_objects\nWHERE object_id_d = 1",
     "1, 1, 1, NULL"},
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

// Reuses the PlainTableTest fixture, one instance per FailureCase.
class PlainTableFailure : public PlainTableTest,
                          public ::testing::WithParamInterface<FailureCase> {
protected:
  /* The text of one failed run, which must return false and leave no
   * statement open. */
  std::string failureText(const std::string& type = "word") {
    // The local error is cleared before and after, so the text belongs to this run alone and the
    // next run starts blank. hasMoreTuples must be false, which shows the failed statement was
    // released.
    db().clearLocalError();
    EXPECT_FALSE(GetParam().run(db(), type));
    const std::string text = db().getLocalError();
    db().clearLocalError();
    EXPECT_FALSE(db().conn().hasMoreTuples());
    return text;
  }
};

// The steps run in this order because each needs the table: read failure, step failure, NULL
// column, bad name, and last the dropped table.
TEST_P(PlainTableFailure, ReportsEachStep) {
  const FailureCase& c = GetParam();
  const std::string method = c.method;

  makeTable(c.rangeType);
  // One row at monad 1 (id_d 1) matches every case's query, so each operation reaches its reads
  // and steps.
  insert(1, "{ 1 }");
  db().recorder().failAccess = true;
  EXPECT_EQ(method + ": accessTuple() failed.\n\n", failureText());
  db().recorder().failAccess = false;

  /* getSOMForObject reads one row and takes no step. */
  if (method != "OmfDB::getSOMForObject") {
    db().recorder().failNext = true;
    EXPECT_EQ(method + ": getNextTuple() failed.\n\n", failureText());
    db().recorder().failNext = false;
  }

  // Only the NULL row is left. Its column count matches the case's range shape.
  db().run("DELETE FROM word_objects");
  insertValues(c.nullRow);
  EXPECT_EQ(method + ": NULL VALUE EXCEPTION.\n\n", failureText());

  /* A name that is no identifier never reaches SQL. */
  db().takeQueries();
  // The name is rejected before any query is built; the takeQueries calls before and after show
  // that nothing was sent.
  EXPECT_EQ(method + ": The name 'word_objects; x' is not an identifier.\n\n",
            failureText("word_objects; x"));
  EXPECT_TRUE(db().takeQueries().empty());

  db().run("DROP TABLE word_objects");
  const std::string text = failureText();
  // The error quotes the query between newlines, then gives SQLite's own message.
  EXPECT_EQ(method + ": Query '\n" + c.sql + "\n' failed.\n\n" +
                "no such table: word_objects",
            text);
}

// Both operations let BadMonadsException out on the same row, and each still leaves no statement
// open.
TEST_F(PlainTableTest, BadMonadsPassOutAndReleaseTheStatement) {
  makeTable(kORTMultipleRange);
  insertValues("1, 5, 9, '5z/'");  /* decodes to the range 5..4 */
  SetOfMonads som;
  EXPECT_THROW(db().getSOMForObject("word", 1, kORTMultipleRange, som), BadMonadsException);
  EXPECT_FALSE(db().conn().hasMoreTuples());
  Table table;
  EXPECT_THROW(db().getMonadsFromID_Ds(SetOfMonads(1, 1), "word", kORTMultipleRange, table),
               BadMonadsException);
  EXPECT_FALSE(db().conn().hasMoreTuples());
}

// The instances are named after the cases' name fields, as in the SQL suite.
INSTANTIATE_TEST_SUITE_P(Steps, PlainTableFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
