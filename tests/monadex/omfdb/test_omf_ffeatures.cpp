/*
 * Tests how filter trees of feature comparisons are turned into SQL condition text over the object
 * table aliased OS, and how single feature values become SQL literals. Trees are built bottom-up
 * through factory methods on a database object: comparison, then factor, then term (AND), then
 * features (OR). Each parent takes its children, so a unique_ptr on the root frees the whole tree.
 * getPrequeryString keeps its text after the first call and gives the empty text for chains too
 * deep to parse, while makePrequeryString always renders. FilterTest works on an SQLite database
 * with a hand-made string set, and PrefixNarrowingTest on forty created words, to check when a
 * regular expression gets an index range.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_list.h"
#include "monadex/foundation/tql_regex.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/storage/arbor2omfdb.h"
#include "monadex/storage/arboromfdb.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_exception.h"
#include "support_omfdb.h"
#include "support_temp_folder.h"

namespace {

/* Counts the operator texts asked for, to show what is rendered. */
class CountingDB : public OmfDBProbe<SQLite3OmfDB> {
public:
  using OmfDBProbe<SQLite3OmfDB>::OmfDBProbe;
  // Counts each request before passing it on, so a test can compare counts taken before and after
  // a call: an unchanged count shows that no comparison was rendered in between.
  std::string eComparisonOp2SQLString(eComparisonOp op) override {
    ++operatorTexts;
    return SQLite3OmfDB::eComparisonOp2SQLString(op);
  }
  // Public and never reset; tests read only the difference between two readings.
  int operatorTexts = 0;
};

/*
 * A database whose object type "word" (id 65536) has the FROM SET string
 * feature surface; its string set holds "walk" (1), "Walk" (2) and "don't"
 * (3).  The set is written directly, so the test sees every statement the
 * rendering adds to it.
 */
class FilterTest : public ::testing::Test {
protected:
  // The file is created by a separate SQLite3OmfDB in an inner scope, so that object is destroyed
  // before CountingDB opens the same path.
  void SetUp() override {
    const std::string path = m_folder.file("filters.db");
    {
      SQLite3OmfDB maker("omf", "");
      // Because this is an ASSERT, a failure returns from SetUp before the other database is
      // opened.
      ASSERT_TRUE(maker.createDatabase(path, kCSUTF8, "")) << maker.errorMessage();
    }
    m_db = std::make_unique<CountingDB>(path, "");
    // The table name joins object type "word", feature "surface" and "_set". This is the table
    // that the FROM SET renderings below look up and select from.
    db().run("CREATE TABLE word_ftr_surface_set (\n"
             "  id_d INTEGER PRIMARY KEY NOT NULL,\n"
             "  string_value TEXT NOT NULL\n)");
    // The SQL literal 'don''t' stores don't. The ids are fixed at 1 to 3 so that the expected
    // renderings can name them.
    db().run(
        "INSERT INTO word_ftr_surface_set VALUES (1, 'walk'), (2, 'Walk'), (3, 'don''t')");
  }

  // m_db is set in SetUp, so this may only be used after SetUp has run.
  CountingDB& db() { return *m_db; }

  /* One comparison as a whole filter. */
  std::unique_ptr<OmfFFeatures> single(OmfComparison* comparison) {
    // A null first argument means there is no earlier node in the chain. The returned root owns
    // the factor, the term and the comparison, so freeing it frees all of them.
    return std::unique_ptr<OmfFFeatures>(db().newOmfFFeatures(
        nullptr, db().newOmfFTerm(nullptr, db().newOmfFFactor(comparison))));
  }

  OmfComparison* compare(const std::string& feature, FEATURE_TYPE type, eComparisonOp op,
                         OmfValue* value) {
    // Every comparison made here targets object type id 65536, with an empty string in the second
    // place.
    return db().newOmfComparison(feature, "", type, "Word", 65536, op, value);
  }

  std::string render(OmfComparison* comparison) {
    // getPrequeryString returns a reference into the node. The return by value copies that text
    // before the temporary root frees the tree at the end of this statement.
    return single(comparison)->getPrequeryString(&db());
  }

  std::string setRows() {
    // Each row is given as id:string, separated by spaces, so a test can show that a rendering
    // left the set as it was or added exactly one row.
    return db().selectText("SELECT group_concat(id_d || ':' || string_value, ' ') "
                           "FROM word_ftr_surface_set");
  }

  // Declared before m_db, so it is destroyed after it, and the database object goes away before
  // the folder does.
  TempFolder m_folder;
  std::unique_ptr<CountingDB> m_db;
};

}  // namespace

/*
 * Operators and value kinds.
 */

TEST(FilterOperators, SQLTexts) {
  BareOmfDB db;
  const struct {
    eComparisonOp op;
    const char* text;
  } cases[] = {{kEqual, "="},
               {kLessThan, "<"},
               {kGreaterThan, ">"},
               {kNotEqual, "<>"},
               {kLessThanOrEqual, "<="},
               {kGreaterThanOrEqual, ">="},
               {kIn, "IN"},
               {kHas, "LIKE"}};
  // kHas becomes LIKE because list features are matched as text, as the '% 5 %' patterns in
  // ComparisonsWithOneValue show.
  for (const auto& c : cases) {
    EXPECT_EQ(db.eComparisonOp2SQLString(c.op), c.text);
  }
  // The two regular expression operators and the out-of-range value 10 all throw here. The REGEXP
  // texts in later tests therefore do not come from this mapping.
  for (eComparisonOp op : {kTilde, kNotTilde, static_cast<eComparisonOp>(10)}) {
    try {
      db.eComparisonOp2SQLString(op);
      // Reached only when no exception was thrown; streaming op prints its number.
      ADD_FAILURE() << op;
    } catch (const MonadexException& e) {
      expectException(e, "omfdb",
                      "Error: eComparisonOp2SQLString: eComparisonOp does not have a "
                      "counterpart in SQL!");
    }
  }
}

TEST(FilterOperators, SupportedOperatorsByValueKind) {
  BareOmfDB db;
  // Both loops cast ints back to the enums, so they rely on kEVInt to kEVSetOfMonads and kEqual to
  // kGreaterThanOrEqual being runs of consecutive values.
  for (int kind = kEVInt; kind <= kEVSetOfMonads; ++kind) {
    const eEVKind k = static_cast<eEVKind>(kind);
    for (int op = kEqual; op <= kGreaterThanOrEqual; ++op) {
      EXPECT_TRUE(db.comparisonOpIsSupported(static_cast<eComparisonOp>(op), k));
    }
    // On BareOmfDB ~ and !~ are refused for every kind. On the SQLite database they are accepted
    // for strings (see RegularExpressionsMatchInSQLAsInMemory).
    EXPECT_FALSE(db.comparisonOpIsSupported(kTilde, k));
    EXPECT_FALSE(db.comparisonOpIsSupported(kNotTilde, k));
    // IN is allowed only for int, enum and id_d values, and HAS only for the two list kinds.
    EXPECT_EQ(db.comparisonOpIsSupported(kIn, k), k == kEVInt || k == kEVEnum || k == kEVID_D)
        << kind;
    EXPECT_EQ(db.comparisonOpIsSupported(kHas, k), k == kEVListOfInteger || k == kEVListOfID_D)
        << kind;
  }
  try {
    // An unknown operator throws even when it is paired with a valid kind.
    db.comparisonOpIsSupported(static_cast<eComparisonOp>(10), kEVInt);
    ADD_FAILURE();
  } catch (const MonadexException& e) {
    expectException(e, "omfdb", "Unknown eComparisonOp");
  }
}

TEST(FilterOperators, ValueKindOfFeatureType) {
  BareOmfDB db;
  const struct {
    FEATURE_TYPE type;
    eEVKind kind;
  } cases[] = {
      {FEATURE_TYPE_INTEGER, kEVInt},
      {FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, kEVInt},
      {FEATURE_TYPE_STRING, kEVString},
      {FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX | FEATURE_TYPE_FROM_SET, kEVString},
      {FEATURE_TYPE_ASCII, kEVString},
      {FEATURE_TYPE_ID_D, kEVID_D},
      {65536 | FEATURE_TYPE_ENUM, kEVEnum},
      {FEATURE_TYPE_SET_OF_MONADS, kEVSetOfMonads},
      {FEATURE_TYPE_LIST_OF_INTEGER, kEVListOfInteger},
      {FEATURE_TYPE_LIST_OF_ID_D, kEVListOfID_D},
      {65536 | FEATURE_TYPE_LIST_OF_ENUM, kEVListOfInteger}};
  // The WITH_INDEX and FROM_SET flags do not change the kind, ASCII counts as a string, and a list
  // of enums counts as a list of integers.
  for (const auto& c : cases) {
    EXPECT_EQ(db.getEVKindFromFeatureType(c.type), c.kind) << c.type;
  }
  // Each of these numbers is rejected as a feature type with the same message.
  for (FEATURE_TYPE type : {6, 7, 9, 10, 13, 0xff}) {
    try {
      db.getEVKindFromFeatureType(type);
      ADD_FAILURE() << type;
    } catch (const MonadexException& e) {
      expectException(e, "omfdb", "Unknown FEATURE_TYPE.");
    }
  }
}

/*
 * Rendering.
 */

TEST_F(FilterTest, ComparisonsWithOneValue) {
  // The column name is ftr_ plus the lowercased feature name ("POS" gives ftr_pos), "self" maps to
  // object_id_d, string values are single-quoted with inner quotes doubled, and HAS wraps the
  // number in '% n %' spaces.
  EXPECT_EQ(render(compare("pos", FEATURE_TYPE_INTEGER, kEqual, new OmfValue(kEVInt, 3))),
            "OS.ftr_pos = 3");
  EXPECT_EQ(
      render(compare("POS", 65536 | FEATURE_TYPE_ENUM, kNotEqual, new OmfValue(kEVEnum, -2))),
      "OS.ftr_pos <> -2");
  EXPECT_EQ(render(compare("self", FEATURE_TYPE_INTEGER, kGreaterThanOrEqual,
                           new OmfValue(kEVID_D, 17))),
            "OS.object_id_d >= 17");
  EXPECT_EQ(render(compare("gloss", FEATURE_TYPE_STRING, kEqual, new OmfValue("don't"))),
            "OS.ftr_gloss = 'don''t'");
  EXPECT_EQ(render(compare("gloss", FEATURE_TYPE_ASCII, kLessThan, new OmfValue("m"))),
            "OS.ftr_gloss < 'm'");
  EXPECT_EQ(render(compare("x", FEATURE_TYPE_LIST_OF_INTEGER, kHas, new OmfValue(kEVInt, 5))),
            "OS.ftr_x LIKE '% 5 %'");
  EXPECT_EQ(
      render(compare("x", 65536 | FEATURE_TYPE_LIST_OF_ENUM, kHas, new OmfValue(kEVEnum, 2))),
      "OS.ftr_x LIKE '% 2 %'");
}

TEST_F(FilterTest, ValuesReachSQLOnlyAsLiteralsOrNumbers) {
  // Doubling each single quote keeps the whole text inside one literal, so the semicolon and the
  // dashes stay part of the value.
  const std::string hostile = "'); DROP TABLE x; --";
  EXPECT_EQ(render(compare("gloss", FEATURE_TYPE_STRING, kEqual, new OmfValue(hostile))),
            "OS.ftr_gloss = '''); DROP TABLE x; --'");
  /* A text where a number belongs is quoted, not written as it is. */
  EXPECT_EQ(render(compare("pos", FEATURE_TYPE_INTEGER, kEqual, new OmfValue("1 OR 1=1"))),
            "OS.ftr_pos = '1 OR 1=1'");
  // The value is quoted even inside a LIKE pattern: the quotes in 1' OR ' are doubled within the
  // '% … %' text.
  EXPECT_EQ(render(compare("x", FEATURE_TYPE_LIST_OF_ID_D, kHas, new OmfValue("1' OR '"))),
            "OS.ftr_x LIKE '% 1'' OR '' %'");
  // The feature name is not quoted like a value. A name that is not an identifier throws
  // OmfDBDBError instead of being rendered.
  try {
    render(
        compare("pos; DROP TABLE x", FEATURE_TYPE_INTEGER, kEqual, new OmfValue(kEVInt, 1)));
    ADD_FAILURE();
  } catch (const OmfDBDBError& e) {
    EXPECT_EQ(e.text(), "OmfDB::encodeFeatureNameForPrequeryString: The name "
                        "'pos; DROP TABLE x' is not an identifier.");
  }
}

TEST_F(FilterTest, InLists) {
  IntegerList integers;
  integers.addValueBack(1);
  integers.addValueBack(-2);
  // Each integer is written as a number in list order, with two spaces between IN and the
  // parenthesis. The same list gives the same text for the id_d column of Self.
  EXPECT_EQ(render(db().newOmfComparisonWithList("pos", "", FEATURE_TYPE_INTEGER, "word",
                                                 65536, &integers)),
            "OS.ftr_pos IN  (1,-2)");
  EXPECT_EQ(render(db().newOmfComparisonWithList("Self", "", FEATURE_TYPE_ID_D, "word", 65536,
                                                 &integers)),
            "OS.object_id_d IN  (1,-2)");
  // The length is unchanged after rendering, so the comparison neither consumed nor emptied the
  // list it was given.
  EXPECT_EQ(integers.length(), 2u) << "the list stays the caller's";

  const std::list<EnumConstInfo> constants = {EnumConstInfo("verb", 4, false),
                                              EnumConstInfo("noun", 1, true)};
  // Enum constants are written by their values in list order (4, then 1). The names and the third
  // constructor argument do not appear in the text.
  EXPECT_EQ(render(db().newOmfComparisonWithEnumConstants("pos", "", 65536 | FEATURE_TYPE_ENUM,
                                                          "word", 65536, constants)),
            "OS.ftr_pos IN  (4,1)");
}

TEST_F(FilterTest, FromSetEqualityComparesStringIds) {
  // Equality on a FROM SET feature compares the stored id: "Walk" is row 2 and "don't" is row 3,
  // so no string appears in the SQL.
  EXPECT_EQ(render(compare("surface", FROM_SET_STRING, kEqual, new OmfValue("Walk"))),
            "OS.ftr_surface = 2");
  EXPECT_EQ(render(compare("surface", FROM_SET_STRING, kNotEqual, new OmfValue("don't"))),
            "OS.ftr_surface <> 3");
  /* A string outside the set compares with 0, and the set stays as it was. */
  EXPECT_EQ(render(compare("surface", FROM_SET_STRING, kEqual, new OmfValue("run"))),
            "OS.ftr_surface = 0");
  // Rendering only looks strings up: the "run" that was not found was not added to the set.
  EXPECT_EQ(setRows(), "1:walk 2:Walk 3:don't");
}

TEST_F(FilterTest, FromSetOrderComparesTheStrings) {
  // Ordering cannot use the ids, because id order need not match string order: "walk" is 1 and
  // "Walk" is 2, though byte 'W' sorts before 'w'. So a subquery compares the strings and yields
  // the matching ids.
  EXPECT_EQ(render(compare("surface", FROM_SET_STRING, kLessThan, new OmfValue("b'c"))),
            "OS.ftr_surface IN (SELECT id_d FROM word_ftr_surface_set "
            "WHERE string_value < 'b''c')");
  EXPECT_EQ(render(compare("surface", FEATURE_TYPE_ASCII | FEATURE_TYPE_FROM_SET,
                           kGreaterThanOrEqual, new OmfValue("run"))),
            "OS.ftr_surface IN (SELECT id_d FROM word_ftr_surface_set "
            "WHERE string_value >= 'run')");
  EXPECT_EQ(setRows(), "1:walk 2:Walk 3:don't");
}

/* "~" and "!~" narrow in SQL through the connection's REGEXP, which
 * matches what the query evaluation matches (TQLRegex, the same limits). */
TEST_F(FilterTest, RegularExpressionsMatchInSQLAsInMemory) {
  // Unlike BareOmfDB, this SQLite database accepts ~ and !~ for strings. They stay refused for
  // ints.
  EXPECT_TRUE(db().comparisonOpIsSupported(kTilde, kEVString));
  EXPECT_TRUE(db().comparisonOpIsSupported(kNotTilde, kEVString));
  EXPECT_FALSE(db().comparisonOpIsSupported(kTilde, kEVInt));
  EXPECT_EQ(render(compare("gloss", FEATURE_TYPE_STRING, kTilde, new OmfValue("a'.*"))),
            "OS.ftr_gloss REGEXP 'a''.*'");
  EXPECT_EQ(render(compare("gloss", FEATURE_TYPE_ASCII, kNotTilde, new OmfValue("^d"))),
            "OS.ftr_gloss NOT REGEXP '^d'");
  // A literal prefix gives a range: ^W gives >= 'W' and < 'X', the upper bound being the prefix
  // with its last byte raised by one. The REGEXP is kept, because the range only narrows.
  EXPECT_EQ(render(compare("surface", FROM_SET_STRING, kTilde, new OmfValue("^W"))),
            "OS.ftr_surface IN (SELECT id_d FROM word_ftr_surface_set "
            "WHERE string_value >= 'W' AND string_value < 'X' AND string_value REGEXP '^W')");
  // !~ gets no range, since the strings that do not match lie both inside and outside any prefix
  // range.
  EXPECT_EQ(render(compare("surface", FROM_SET_STRING, kNotTilde, new OmfValue("k$"))),
            "OS.ftr_surface IN (SELECT id_d FROM word_ftr_surface_set "
            "WHERE string_value NOT REGEXP 'k$')");
  EXPECT_EQ(setRows(), "1:walk 2:Walk 3:don't");

  /* Subjects as hex, so that any bytes can be one. */
  const char* subjects[] = {"77616c6b", "57616c6b", "", "c3b161", "ff61", ("6161616161616161616161"
                             "6161616161616161616161616161616161616162")};
  const char* patterns[] = {"^w", "a", "^$", "\\x{c3}", "(?i)WALK", "^(a+)+$", "\\xff",
                            "."};
  db().run("CREATE TABLE subjects (s TEXT)");
  for (const char* hex : subjects) {
    // Each subject is inserted through an X'…' blob literal cast to TEXT.
    db().run("INSERT INTO subjects VALUES (CAST(X'" + std::string(hex) + "' AS TEXT))");
  }
  std::string pcre_error;
  // The compile error text and offset are written here. Since every pattern must compile, they are
  // only read when an ASSERT fails.
  size_t offset = 0;
  for (const char* pattern : patterns) {
    std::unique_ptr<TQLRegex> regex = TQLRegex::compile(pattern, pcre_error, offset);
    ASSERT_TRUE(regex) << pattern;
    for (const char* hex : subjects) {
      // SQLite's hex() yields uppercase digits, so the stored row is found by comparing with
      // upper() of the lowercase hex. The empty subject matches as '' = ''.
      const std::string where = "hex(s) = upper('" + std::string(hex) + "')";
      const std::string subject =
          db().selectText("SELECT s FROM subjects WHERE " + where);
      const std::string in_sql = db().selectText(
          "SELECT s REGEXP " + db().escapeStringForSQL(pattern) + " FROM subjects WHERE " + where);
      // SQL gives "1" or "0". The in-memory result counts as a match when match() returns more
      // than zero, so both sides must agree for every pattern and subject pair.
      EXPECT_EQ(in_sql, regex->match(subject) > 0 ? "1" : "0") << pattern << " on " << hex;
    }
  }
  /* A pattern that does not compile fails the statement. */
  EXPECT_FALSE(db().conn().execSelect("SELECT 'a' REGEXP '('"));
  db().conn().finalize();
}

TEST_F(FilterTest, FromSetStringThatCannotBeLookedUp) {
  // This database has no word_ftr_lemma_set table, so looking up the string's id fails, and the
  // error names the type and the feature.
  OmfComparison* comparison = db().newOmfComparison("lemma", "", FROM_SET_STRING, "word",
                                                    65536, kEqual, new OmfValue("walk"));
  try {
    render(comparison);
    ADD_FAILURE();
  } catch (const OmfDBDBError& e) {
    EXPECT_EQ(e.text(),
              "Could not get ID_D from set in object type 'word' and from feature 'lemma'.");
  }
}

TEST_F(FilterTest, TreeKeepsTheQueryOrder) {
  /* NOT (a = 1 OR b = 2) AND c = 3 */
  auto cmp = [&](const char* name, int32_t value) {
    return db().newOmfFFactor(
        compare(name, FEATURE_TYPE_INTEGER, kEqual, new OmfValue(kEVInt, value)));
  };
  // The outer newOmfFFeatures joins its two parts with OR and newOmfFTerm joins with AND, giving
  // the inner (a = 1 OR b = 2).
  OmfFFeatures* inner = db().newOmfFFeatures(
      db().newOmfFFeatures(nullptr, db().newOmfFTerm(nullptr, cmp("a", 1))),
      db().newOmfFTerm(nullptr, cmp("b", 2)));
  // The parenthesised factor adds one pair of parentheses and NOT adds another, which is why the
  // result reads "NOT ((…))".
  OmfFTerm* term = db().newOmfFTerm(
      db().newOmfFTerm(nullptr, db().newOmfFFactorNot(db().newOmfFFactorParenthesised(inner))),
      cmp("c", 3));
  std::unique_ptr<OmfFFeatures> root(db().newOmfFFeatures(nullptr, term));
  EXPECT_EQ(root->getPrequeryString(&db()),
            "NOT ((OS.ftr_a = 1 OR OS.ftr_b = 2)) AND OS.ftr_c = 3");

  /* Asked again, the kept text comes back without rendering. */
  const int rendered = db().operatorTexts;
  const std::string* first = &root->getPrequeryString(&db());
  // The same address on both calls shows that the kept string is returned by reference, not built
  // again.
  EXPECT_EQ(&root->getPrequeryString(&db()), first);
  EXPECT_EQ(*first, "NOT ((OS.ftr_a = 1 OR OS.ftr_b = 2)) AND OS.ftr_c = 3");
  EXPECT_EQ(db().operatorTexts, rendered);
}

/* Chains of 60 000 comparisons, as deep as they are long, are rendered and
 * freed without a call per node; a chain SQLite could not parse is handed
 * over as the empty text, a short one as itself. */
TEST_F(FilterTest, LongChainsRenderAndTooDeepOnesAreLeftOut) {
  // Each new node takes the one before as its left part, so a chain of n comparisons is also n
  // levels deep.
  auto cmp = [&](int32_t value) {
    return db().newOmfFFactor(
        compare("n", FEATURE_TYPE_INTEGER, kEqual, new OmfValue(kEVInt, value)));
  };
  auto andChain = [&](int32_t length) {
    OmfFTerm* term = nullptr;
    for (int32_t i = 1; i <= length; ++i) {
      term = db().newOmfFTerm(term, cmp(i));
    }
    return std::unique_ptr<OmfFFeatures>(db().newOmfFFeatures(nullptr, term));
  };
  auto orChain = [&](int32_t length) {
    OmfFFeatures* features = nullptr;
    for (int32_t i = 1; i <= length; ++i) {
      features = db().newOmfFFeatures(features, db().newOmfFTerm(nullptr, cmp(i)));
    }
    return std::unique_ptr<OmfFFeatures>(features);
  };
  const int32_t kLong = 60000;
  // Checking the last two numbers as well as the first shows that the order of the chain is kept
  // from end to end.
  auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  // makePrequeryString renders the whole 60 000-deep chain. getPrequeryString on a fresh chain of
  // the same depth gives "" instead, since SQLite could not parse it.
  const std::string long_and = andChain(kLong)->makePrequeryString(&db());
  EXPECT_EQ(long_and.substr(0, 32), "OS.ftr_n = 1 AND OS.ftr_n = 2 AN");
  EXPECT_TRUE(endsWith(long_and, " AND OS.ftr_n = 59999 AND OS.ftr_n = 60000"));
  EXPECT_EQ(andChain(kLong)->getPrequeryString(&db()), "");
  const std::string long_or = orChain(kLong)->makePrequeryString(&db());
  EXPECT_EQ(long_or.substr(0, 30), "OS.ftr_n = 1 OR OS.ftr_n = 2 O");
  EXPECT_TRUE(endsWith(long_or, " OR OS.ftr_n = 59999 OR OS.ftr_n = 60000"));
  EXPECT_EQ(orChain(kLong)->getPrequeryString(&db()), "");

  // A three-deep chain is within the limit, so getPrequeryString returns its full text.
  EXPECT_EQ(andChain(3)->getPrequeryString(&db()),
            "OS.ftr_n = 1 AND OS.ftr_n = 2 AND OS.ftr_n = 3");
  EXPECT_EQ(orChain(3)->getPrequeryString(&db()),
            "OS.ftr_n = 1 OR OS.ftr_n = 2 OR OS.ftr_n = 3");

  /* Nested parentheses: kept while shallow, left out when deep. */
  auto nested = [&](int32_t depth) {
    OmfFFeatures* features = db().newOmfFFeatures(nullptr, db().newOmfFTerm(nullptr, cmp(1)));
    // Each pass wraps the current tree as a parenthesised factor under a new term and features,
    // adding one pair of parentheses per level.
    for (int32_t i = 0; i < depth; ++i) {
      features = db().newOmfFFeatures(
          nullptr, db().newOmfFTerm(nullptr, db().newOmfFFactorParenthesised(features)));
    }
    return std::unique_ptr<OmfFFeatures>(features);
  };
  EXPECT_EQ(nested(2)->getPrequeryString(&db()), "((OS.ftr_n = 1))");
  // At depth 200, makePrequeryString still writes all 200 pairs, but getPrequeryString gives "".
  // The limit therefore lies somewhere between depth 2 and depth 200.
  EXPECT_EQ(nested(200)->makePrequeryString(&db()),
            std::string(200, '(') + "OS.ftr_n = 1" + std::string(200, ')'));
  EXPECT_EQ(nested(200)->getPrequeryString(&db()), "");
}

TEST_F(FilterTest, ProgrammingErrors) {
  /* Computed features other than self have no column. */
  for (const char* name : {"first_monad", "last_monad", "monad_count", "monad_set_length"}) {
    try {
      render(compare(name, FEATURE_TYPE_INTEGER, kEqual, new OmfValue(kEVInt, 1)));
      ADD_FAILURE() << name;
    } catch (const MonadexException& e) {
      expectException(e, "omfdb",
                      "Error in OmfDB::encodeFeatureNameForPrequeryString: Attempting to "
                      "pre-query a computed feature which cannot be pre-queried.\n");
    }
  }
  // Nodes with missing children can still be built. The unique_ptrs free them even though
  // rendering throws.
  std::unique_ptr<OmfFFeatures> no_term(db().newOmfFFeatures(nullptr, nullptr));
  std::unique_ptr<OmfFTerm> no_factor(db().newOmfFTerm(nullptr, nullptr));
  std::unique_ptr<OmfFFactor> empty(db().newOmfFFactor(nullptr));
  try {
    // getPrequeryString and makePrequeryString both check for a missing child, on features and on
    // terms alike.
    no_term->getPrequeryString(&db());
    ADD_FAILURE();
  } catch (const MonadexException& e) {
    expectException(e, "omf_ffeatures", "Null-pointer violation.");
  }
  try {
    no_factor->makePrequeryString(&db());
    ADD_FAILURE();
  } catch (const MonadexException& e) {
    expectException(e, "omf_ffeatures", "Null-pointer violation.");
  }
  try {
    // A factor built from a null comparison is taken as something other than a comparison, so it
    // fails a different check from the null children above.
    empty->makePrequeryString(&db());
    ADD_FAILURE();
  } catch (const MonadexException& e) {
    expectException(e, "omf_ffeatures", "isFeatureComparison() must return true.");
  }
}

/*
 * The SQL literal of a feature value.
 */

TEST_F(FilterTest, FeatureValueToSQL) {
  auto sql = [&](FEATURE_TYPE type, const std::string& value, bool create = false) {
    // The third argument lets a FROM SET lookup add a string it does not find. It is false unless
    // a test passes true.
    return db().featureValueToSQL("word", 65536, create,
                                  FeatureInfo("surface", "", type, value));
  };
  EXPECT_EQ(sql(FEATURE_TYPE_INTEGER, "42"), "42");
  // An id_d of "nil" is written as 0, and the 32-bit minimum is accepted as is.
  EXPECT_EQ(sql(FEATURE_TYPE_ID_D, "-2147483648"), "-2147483648");
  EXPECT_EQ(sql(FEATURE_TYPE_ID_D, "nil"), "0");
  EXPECT_EQ(sql(65536 | FEATURE_TYPE_ENUM, "7"), "7");
  // Only single quotes are doubled. Backslashes and other bytes reach the literal unchanged.
  EXPECT_EQ(sql(FEATURE_TYPE_STRING, "a'b\\c \xc3\xb1"), "'a''b\\c \xc3\xb1'");
  EXPECT_EQ(sql(FEATURE_TYPE_LIST_OF_INTEGER, " 1 2 3 "), "' 1 2 3 '");
  // The expected text is built from a SetOfMonads holding 1 to 3 and 70, so the test does not
  // depend on the exact compact format.
  SetOfMonads som(1, 3);
  som.add(70);
  EXPECT_EQ(sql(FEATURE_TYPE_SET_OF_MONADS, " { 1-3, 70 } "),
            "'" + som.toCompactString() + "'");
  // An integer must be plain 32-bit decimal text. An empty value, words, 2147483648 (one above the
  // maximum), -2147483649, a leading '+', a leading space and a hex prefix are all rejected.
  for (const char* bad : {"", "1 OR 1=1", "2147483648", "-2147483649", "+3", " 3", "0x10"}) {
    try {
      sql(FEATURE_TYPE_INTEGER, bad);
      ADD_FAILURE() << bad;
    } catch (const OmfDBDBError& e) {
      EXPECT_EQ(e.text(), std::string("The value '") + bad +
                              "' of feature 'surface' is not an integer.");
    }
  }

  /* FROM SET: the string's id_d; a missing string is 0 unless created. */
  EXPECT_EQ(sql(FROM_SET_STRING, "don't"), "3");
  EXPECT_EQ(sql(FROM_SET_STRING, "run"), "0");
  EXPECT_EQ(setRows(), "1:walk 2:Walk 3:don't");
  // With create set, the missing string is inserted verbatim as a new row and takes the next id,
  // 4. The quotes in it are not interpreted.
  EXPECT_EQ(sql(FROM_SET_STRING, "'); DROP TABLE x; --", true), "4");
  EXPECT_EQ(setRows(), "1:walk 2:Walk 3:don't 4:'); DROP TABLE x; --");
}

/*
 * A pattern whose matches all begin with a literal prefix narrows the
 * strings to the prefix's range where an index finds them: in a FROM SET
 * feature's string set always, in a text column WITH INDEX when the range
 * holds at most a tenth of the objects.  Words 1 to 40 carry the same
 * text in surface (WITH INDEX), gloss (no index) and lemma (FROM SET):
 * "rea" to "red" (a tenth), "ro", "\xFF\xFE", "Zz" and "ca0" to "ca32".
 * The columns compare bytes (BINARY): with case folded, "Zz" would not lie
 * below "[", the bound of "Z".
 */
class PrefixNarrowingTest : public NewDatabaseTest<OmfDBProbe<SQLite3OmfDB>> {
protected:
  void SetUp() override {
    // The base SetUp must run first, since it provides db() and the database path used below.
    NewDatabaseTest<OmfDBProbe<SQLite3OmfDB>>::SetUp();
    const FEATURE_TYPE indexed = FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX;
    ASSERT_TRUE(db().createObjectType("word",
                                      {FeatureInfo("surface", "", indexed, ""),
                                       FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
                                       FeatureInfo("lemma", "", FROM_SET_STRING, "")},
                                      kORTSingleMonad, kMUTUniqueFirstMonads, m_type))
        << db().errorMessage();
    // Four "re" texts among 40 words are exactly a tenth. The loop then fills in "ca0" to "ca32",
    // because size()-7 runs from 0 at size 7 to 32 at size 39.
    std::vector<std::string> texts = {"rea", "reb", "rec", "red", "ro", "\xFF\xFE", "Zz"};
    while (texts.size() < 40) texts.push_back("ca" + std::to_string(texts.size() - 7));
    // Object m covers only monad m and gets texts[m-1], so id 7 carries "Zz" and ids 1 to 4 carry
    // "rea" to "red".
    for (monad_m m = 1; m <= 40; ++m) {
      const std::string& text = texts[m - 1];
      ASSERT_TRUE(db().createObject(m, "word", m_type, SetOfMonads(m, m), kORTSingleMonad,
                                    {FeatureInfo("surface", "", indexed, text),
                                     FeatureInfo("gloss", "", FEATURE_TYPE_STRING, text),
                                     FeatureInfo("lemma", "", FROM_SET_STRING, text)}))
          << db().errorMessage();
    }
  }

  /* feature ~ pattern (or !~) as a whole filter's text. */
  std::string render(const std::string& feature, FEATURE_TYPE type, const std::string& pattern,
                     eComparisonOp op = kTilde) {
    // The pattern travels as a string value of a ~ or !~ comparison, rendered as a whole filter
    // exactly as FilterTest::render does.
    std::unique_ptr<OmfFFeatures> filter(db().newOmfFFeatures(
        nullptr, db().newOmfFTerm(nullptr, db().newOmfFFactor(db().newOmfComparison(
                                               feature, "", type, "word", m_type, op,
                                               new OmfValue(pattern))))));
    return filter->getPrequeryString(&db());
  }

  /* The objects that a condition selects, by id_d. */
  std::string selected(const std::string& condition) {
    // The condition is run against word_objects aliased OS, so rendered text fits in unchanged.
    // The ids come back sorted.
    return db().selectText("SELECT group_concat(object_id_d, ' ') FROM (SELECT object_id_d "
                           "FROM word_objects OS WHERE " +
                           condition + " ORDER BY 1)");
  }

  // Filled in by createObjectType in SetUp.
  id_d_t m_type = 0;
};

TEST_F(PrefixNarrowingTest, RangeWhereTheIndexPays) {
  const FEATURE_TYPE indexed = FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX;
  const struct {
    std::string feature;
    FEATURE_TYPE type;
    std::string pattern;
    eComparisonOp op;
    std::string condition;
  } cases[] = {
      {"surface", indexed, "^re", kTilde,
       "(OS.ftr_surface >= 're' AND OS.ftr_surface < 'rf' AND OS.ftr_surface REGEXP '^re')"},
      {"surface", indexed, "^\xFF", kTilde,
       "(OS.ftr_surface >= '\xFF' AND OS.ftr_surface REGEXP '^\xFF')"},
      {"surface", indexed, "^Z", kTilde,
       "(OS.ftr_surface >= 'Z' AND OS.ftr_surface < '[' AND OS.ftr_surface REGEXP '^Z')"},
      /* Five of forty: a pass costs less. */
      {"surface", indexed, "^r", kTilde, "OS.ftr_surface REGEXP '^r'"},
      {"surface", indexed, "re", kTilde, "OS.ftr_surface REGEXP 're'"},
      {"surface", indexed, "^re", kNotTilde, "OS.ftr_surface NOT REGEXP '^re'"},
      {"gloss", FEATURE_TYPE_STRING, "^re", kTilde, "OS.ftr_gloss REGEXP '^re'"},
      /* The string set's index holds the ids: a range never costs more. */
      {"lemma", FROM_SET_STRING, "^c", kTilde,
       "OS.ftr_lemma IN (SELECT id_d FROM word_ftr_lemma_set "
       "WHERE string_value >= 'c' AND string_value < 'd' AND string_value REGEXP '^c')"},
      {"lemma", FROM_SET_STRING, "^Z", kTilde,
       "OS.ftr_lemma IN (SELECT id_d FROM word_ftr_lemma_set "
       "WHERE string_value >= 'Z' AND string_value < '[' AND string_value REGEXP '^Z')"},
      {"lemma", FROM_SET_STRING, "^c", kNotTilde,
       "OS.ftr_lemma IN (SELECT id_d FROM word_ftr_lemma_set "
       "WHERE string_value NOT REGEXP '^c')"},
  };
  // Taken as a reference point, so the test can show that deciding on a range leaves no new error
  // text on the connection.
  const std::string error_before = db().conn().getLocalError();
  for (const auto& c : cases) {
    const std::string condition = render(c.feature, c.type, c.pattern, c.op);
    EXPECT_EQ(condition, c.condition) << c.feature << " " << c.pattern;
    const std::string op_text = c.op == kTilde ? " REGEXP " : " NOT REGEXP ";
    const std::string pattern = db().escapeStringForSQL(c.pattern);
    // The plain condition applies the same REGEXP without any range. Equal selections show that
    // narrowing never changes which objects are found.
    const std::string plain =
        c.type == FROM_SET_STRING
            ? "OS.ftr_lemma IN (SELECT id_d FROM word_ftr_lemma_set WHERE string_value" +
                  op_text + pattern + ")"
            : "OS.ftr_" + c.feature + op_text + pattern;
    EXPECT_EQ(selected(condition), selected(plain)) << condition;
  }
  EXPECT_EQ(selected(render("surface", indexed, "^re")), "1 2 3 4");
  // Only id 7 ("Zz") matches ^Z. Byte order puts "Zz" below '[', so the range keeps it.
  EXPECT_EQ(selected(render("surface", indexed, "^Z")), "7");
  // The lemma set's range also matches "ro", so ^r selects ids 1 to 5.
  EXPECT_EQ(selected(render("lemma", FROM_SET_STRING, "^r")), "1 2 3 4 5");
  EXPECT_EQ(db().conn().getLocalError(), error_before);

  /* Without its index the column is not narrowed, and asking leaves no
   * error text. */
  ASSERT_TRUE(db().dropIndicesOnOTObjects("word"));
  const std::string error_after_drop = db().conn().getLocalError();
  // Once the index is gone, the same pattern that was narrowed above renders plain.
  EXPECT_EQ(render("surface", indexed, "^re"), "OS.ftr_surface REGEXP '^re'");
  EXPECT_EQ(db().conn().getLocalError(), error_after_drop);
  EXPECT_EQ(db().layerError(), "");
}

/* The answer of the count is kept while the database stays the version
 * it was counted in (as in a query's group of reads): a change here, or
 * by another connection, asks again. */
TEST_F(PrefixNarrowingTest, KeptAnswerOnlyForTheVersionCounted) {
  const FEATURE_TYPE indexed = FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX;
  const std::string narrowed =
      "(OS.ftr_surface >= 're' AND OS.ftr_surface < 'rf' AND OS.ftr_surface REGEXP '^re')";
  const std::string plain = "OS.ftr_surface REGEXP '^re'";
  // Inside a read group, the count from the first render can be reused for the second.
  db().beginReadGroup();
  EXPECT_EQ(render("surface", indexed, "^re"), narrowed);
  EXPECT_EQ(render("surface", indexed, "^re"), narrowed);
  /* Words 41 to 44 begin with "re" too: eight of 44, above a tenth. */
  for (monad_m m = 41; m <= 44; ++m) {
    const std::string text = "re" + std::to_string(m);
    ASSERT_TRUE(db().createObject(m, "word", m_type, SetOfMonads(m, m), kORTSingleMonad,
                                  {FeatureInfo("surface", "", indexed, text),
                                   FeatureInfo("gloss", "", FEATURE_TYPE_STRING, text),
                                   FeatureInfo("lemma", "", FROM_SET_STRING, text)}))
        << db().errorMessage();
  }
  // The four new words give 8 of 44, more than a tenth. Because this connection changed the
  // database, the count is taken again and the range is dropped.
  EXPECT_EQ(render("surface", indexed, "^re"), plain);
  db().endReadGroup();

  /* Another connection takes them away again; then the index. */
  OmfDBProbe<SQLite3OmfDB> other(m_path, "");
  ASSERT_TRUE(other.connectionOk());
  // Removing words 41 to 44 brings the count back to 4 of 40, exactly a tenth, which still
  // narrows.
  other.run("DELETE FROM word_objects WHERE first_monad > 40");
  db().beginReadGroup();
  EXPECT_EQ(render("surface", indexed, "^re"), narrowed);
  db().endReadGroup();
  // The index is dropped through the other connection, and the next read group sees it gone: plain
  // text, yet the same four ids.
  ASSERT_TRUE(other.dropIndicesOnOTObjects("word"));
  db().beginReadGroup();
  EXPECT_EQ(render("surface", indexed, "^re"), plain);
  EXPECT_EQ(selected(render("surface", indexed, "^re")), "1 2 3 4");
  db().endReadGroup();
}

/*
 * The absent backends make no nodes, and free what they are given.
 */
TEST(AbsentFilters, FactoriesFreeWhatTheyAreGiven) {
  // Both backends are built for a database named "spanish" without opening a file. They make
  // comparisons but no tree nodes.
  std::unique_ptr<OmfDB> backends[] = {std::make_unique<ArborOmfDB>("spanish", ""),
                                       std::make_unique<Arbor2OmfDB>("spanish", "")};
  for (std::unique_ptr<OmfDB>& db : backends) {
    OmfComparison* comparison = db->newOmfComparison("gloss", "", FEATURE_TYPE_STRING, "word",
                                                     65536, kEqual, new OmfValue("walk"));
    ASSERT_NE(comparison, nullptr);
    // The factory returns null for the comparison it is given, and the test does not free that
    // comparison itself.
    EXPECT_EQ(db->newOmfFFactor(comparison), nullptr);

    /* Real nodes of another backend, handed over: the leak check of the
     * test run shows that they are freed. */
    BareOmfDB maker;
    // BareOmfDB makes real nodes here. Each lambda call makes a fresh tree so that every factory
    // below gets its own nodes.
    auto factor = [&] {
      return maker.newOmfFFactor(maker.newOmfComparison(
          "pos", "", FEATURE_TYPE_INTEGER, "word", 65536, kEqual, new OmfValue(kEVInt, 1)));
    };
    auto features = [&] {
      return maker.newOmfFFeatures(nullptr, maker.newOmfFTerm(nullptr, factor()));
    };
    EXPECT_EQ(db->newOmfFFactorParenthesised(features()), nullptr);
    EXPECT_EQ(db->newOmfFFactorNot(factor()), nullptr);
    EXPECT_EQ(db->newOmfFTerm(maker.newOmfFTerm(nullptr, factor()), factor()), nullptr);
    EXPECT_EQ(db->newOmfFFeatures(features(), maker.newOmfFTerm(nullptr, factor())), nullptr);
    // The calls above returned null, yet the local error text is only a newline.
    EXPECT_EQ(db->getLocalError(), "\n");
  }
}
