/*
 * Tests OmfDB::getInst, the fetch of the objects of one type within a window of monads, on SQLite.
 * A randomized test stores random objects of three range types and checks every fetch against an
 * in-memory model: Fetch decides which objects must come back, in what order and with what monads
 * and values, and FilterMaker pairs each random filter tree with a predicate. This covers random
 * windows, both set operations, own monads or a named set, with and without filters, before and
 * after updates. Other tests pin the exact SELECT text, caught through a recording connection,
 * compare the base layer's string-set joins with the SQLite backend's cache, and check the error
 * texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/omfdb/string_set_cache.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "support_omfdb.h"

namespace {

/* Texts that must come back byte for byte. */
const std::vector<std::string> STRINGS = {
    "walk",
    "Walk",
    "don't",
    "a\\b\\'c",
    "'); DROP TABLE word_objects; --",
    "",
    "\xc3\xb1"
    "and\xc3\xba",
    "\xe8\xaa\x9e\xf0\x9f\x98\x80",
    "O'Brien \"x\"",
    "z",
    std::string(300, 'q') + "'" + std::string(300, '\\')};

/* Passes everything to the connection underneath and keeps the text of
 * every query. */
class RecordingConnection : public OmfConnection {
public:
  // Holds the wrapped connection by reference, so that connection must outlive the recorder.
  explicit RecordingConnection(OmfConnection& inner) : m_inner(inner) {}
  bool connectionOk() override { return m_inner.connectionOk(); }
  // Only SELECTs are recorded; commands and every other call pass straight through.
  bool execSelect(const std::string& query) override {
    queries.push_back(query);
    return m_inner.execSelect(query);
  }
  bool execCommand(const std::string& query) override { return m_inner.execCommand(query); }
  bool errorMessage(std::string& text) override { return m_inner.errorMessage(text); }
  bool beginTransaction() override { return m_inner.beginTransaction(); }
  bool commitTransaction() override { return m_inner.commitTransaction(); }
  bool abortTransaction() override { return m_inner.abortTransaction(); }
  int32_t getTupleCount() override { return m_inner.getTupleCount(); }
  bool getNextTuple(bool& more) override { return m_inner.getNextTuple(more); }
  bool hasMoreTuples() override { return m_inner.hasMoreTuples(); }
  bool accessTuple(int column, std::string& value) override {
    return m_inner.accessTuple(column, value);
  }
  bool accessTuple(int column, int32_t& value) override {
    return m_inner.accessTuple(column, value);
  }
  bool accessTuple(int column, bool& value) override {
    return m_inner.accessTuple(column, value);
  }
  void finalize() override { m_inner.finalize(); }

  std::vector<std::string> queries;

private:
  OmfConnection& m_inner;
};

// Adds fetchQueryOf to a probe of any backend class; it relies on the probe's owned connection
// member.
template <class DB>
class Recorded : public OmfDBProbe<DB> {
public:
  using OmfDBProbe<DB>::OmfDBProbe;

  /* The text of the last object fetch that f runs. */
  template <class F>
  std::string fetchQueryOf(F f) {
    // The real connection is moved out before the recorder is installed, so the reference the
    // recorder holds stays valid; reassigning it at the end destroys the recorder.
    std::unique_ptr<OmfConnection> real = std::move(this->m_pConnection);
    RecordingConnection* recorder = new RecordingConnection(*real);
    this->m_pConnection.reset(recorder);
    f();
    std::string fetch;
    for (const std::string& query : recorder->queries) {
      // rfind at position 0 is a prefix test. The last matching query wins, and the result is
      // empty if f ran no object fetch.
      if (query.rfind("SELECT OS.object_id_d", 0) == 0) {
        fetch = query;
      }
    }
    this->m_pConnection = std::move(real);
    return fetch;
  }
};

// The SQLite backend with query recording, used by every fixture test.
typedef Recorded<SQLite3OmfDB> InstDB;

/* The base layer over SQLite, which joins string sets, with SQLite's
 * quoting so that it can look object types up. */
class JoiningDB : public BaseOmfDB {
public:
  using BaseOmfDB::BaseOmfDB;
  // Doubles each single quote and wraps the text in quotes, so O'Brien becomes 'O''Brien'.
  std::string escapeStringForSQL(const std::string& text) override {
    return "'" + replaceString(text, "'", "''") + "'";
  }
};

/* One object as the test made it. */
struct Model {
  id_d_t id_d;
  // The object's own monads; span is the separately stored set-of-monads feature that a named-set
  // fetch uses instead.
  SetOfMonads monads;
  int32_t n;
  std::string gloss;
  std::string surface;
  std::vector<int32_t> tags;
  SetOfMonads span;
  id_d_t parent;
};

struct TypeModel {
  std::string name;
  eObjectRangeType range;
  id_d_t id;
  std::vector<Model> objects;
};

// Gives the space-separated text the list feature is written from: {} gives "", and {1, 2} gives "
// 1 2 " with a leading and a trailing space.
std::string listText(const std::vector<int32_t>& values) {
  if (values.empty()) {
    return "";
  }
  std::string text = " ";
  for (int32_t value : values) {
    text += long2string(value) + " ";
  }
  return text;
}

// The features every test type is created with, unless a test passes its own.
std::list<FeatureInfo> schema() {
  return {FeatureInfo("n", "", FEATURE_TYPE_INTEGER, "0"),
          FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
          FeatureInfo("surface", "", FROM_SET_STRING, ""),
          FeatureInfo("tags", "", FEATURE_TYPE_LIST_OF_INTEGER, ""),
          FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, " { 1 } "),
          FeatureInfo("parent", "", FEATURE_TYPE_ID_D, "0")};
}

/* What the random fetches ask for: every stored feature, and the computed
 * ones. */
std::list<FeatureInfo> fetched() {
  // The order here is the order of the values expectValues checks, index 0 to 10. Gloss differs in
  // case from the stored gloss and still returns its value, and first_monad qualified by span
  // returns the first monad of span.
  return {FeatureInfo("n", "", FEATURE_TYPE_INTEGER, ""),
          FeatureInfo("Gloss", "", FEATURE_TYPE_STRING, ""),
          FeatureInfo("surface", "", FROM_SET_STRING, ""),
          FeatureInfo("tags", "", FEATURE_TYPE_LIST_OF_INTEGER, ""),
          FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, ""),
          FeatureInfo("parent", "", FEATURE_TYPE_ID_D, ""),
          FeatureInfo("self", "", FEATURE_TYPE_INTEGER, ""),
          FeatureInfo("monads", "", FEATURE_TYPE_SET_OF_MONADS, ""),
          FeatureInfo("first_monad", "span", FEATURE_TYPE_INTEGER, ""),
          FeatureInfo("monad_count", "", FEATURE_TYPE_INTEGER, ""),
          FeatureInfo("last_monad", "", FEATURE_TYPE_INTEGER, "")};
}

typedef std::function<bool(const Model&)> Predicate;

/*
 * Random filters over the features of schema(), each with the predicate
 * that the query evaluation would apply in memory.  The integer lists of
 * IN comparisons belong to the maker, as they belong to the query.
 */
class FilterMaker {
public:
  FilterMaker(OmfDB& db, std::mt19937& rng, const TypeModel& type)
      : m_db(db), m_rng(rng), m_type(type) {}

  // Chains one or two terms into one tree; the predicate is true when any term is, so the tree
  // stands for their OR.
  std::pair<OmfFFeatures*, Predicate> features(int depth) {
    OmfFFeatures* tree = nullptr;
    std::vector<Predicate> terms;
    // pick is inclusive at both ends, so the loop runs once or twice.
    for (int i = pick(1, 2); i > 0; --i) {
      auto t = term(depth);
      tree = m_db.newOmfFFeatures(tree, t.first);
      terms.push_back(t.second);
    }
    return {tree, [terms](const Model& o) {
              return std::any_of(terms.begin(), terms.end(),
                                 [&](const Predicate& p) { return p(o); });
            }};
  }

private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }

  // Chains one or two factors; the predicate requires all of them, so the tree stands for their
  // AND.
  std::pair<OmfFTerm*, Predicate> term(int depth) {
    OmfFTerm* tree = nullptr;
    std::vector<Predicate> factors;
    for (int i = pick(1, 2); i > 0; --i) {
      auto f = factor(depth);
      tree = m_db.newOmfFTerm(tree, f.first);
      factors.push_back(f.second);
    }
    return {tree, [factors](const Model& o) {
              return std::all_of(factors.begin(), factors.end(),
                                 [&](const Predicate& p) { return p(o); });
            }};
  }

  std::pair<OmfFFactor*, Predicate> factor(int depth) {
    // At depth 0 kind is forced to 9, a plain comparison, which ends the recursion; above that,
    // NOT and parentheses each come up one time in ten.
    const int kind = depth > 0 ? pick(0, 9) : 9;
    if (kind == 0) {
      auto f = factor(depth - 1);
      Predicate p = f.second;
      return {m_db.newOmfFFactorNot(f.first), [p](const Model& o) { return !p(o); }};
    }
    if (kind == 1) {
      // A parenthesised factor holds a whole OR tree one level shallower.
      auto f = features(depth - 1);
      return {m_db.newOmfFFactorParenthesised(f.first), f.second};
    }
    auto c = comparison();
    return {m_db.newOmfFFactor(c.first), c.second};
  }

  OmfComparison* compare(const std::string& feature, FEATURE_TYPE type, eComparisonOp op,
                         OmfValue* value) {
    return m_db.newOmfComparison(feature, "", type, m_type.name, m_type.id, op, value);
  }

  // One pick in five gives a text that no object stores, so equality often fails while ordering
  // comparisons still split the objects.
  std::string someString() {
    static const std::vector<std::string> others = {"m", "walkx", "Z", "\xc3\xb1"};
    return pick(0, 4) == 0 ? others[pick(0, 3)] : STRINGS[pick(0, STRINGS.size() - 1)];
  }

  std::pair<OmfComparison*, Predicate> comparison() {
    // Any operator whose enumerator lies between kEqual and kGreaterThanOrEqual can be drawn.
    const eComparisonOp op = static_cast<eComparisonOp>(pick(kEqual, kGreaterThanOrEqual));
    // Eight cases with equal odds; the default case, tags, counts as one of them.
    switch (pick(0, 7)) {
      case 0: {
        // Values from -6 to 21 reach just past the stored range of -5 to 20, so some comparisons
        // keep everything or nothing.
        const int32_t v = pick(-6, 21);
        return {compare("N", FEATURE_TYPE_INTEGER, op, new OmfValue(kEVInt, v)),
                [v, op](const Model& o) {
                  return OmfValue(kEVInt, o.n).compare(OmfValue(kEVInt, v), op);
                }};
      }
      case 1: {
        // The list is kept by the maker, in m_lists, for the maker's whole lifetime.
        m_lists.emplace_back(new IntegerList());
        IntegerList* list = m_lists.back().get();
        for (int i = pick(1, 4); i > 0; --i) {
          list->addValueBack(pick(-6, 21));
        }
        // The predicate gets its own copy of the values, so it does not depend on the maker's
        // list.
        const IntegerList copy = *list;
        return {m_db.newOmfComparisonWithList("n", "", FEATURE_TYPE_INTEGER, m_type.name,
                                              m_type.id, list),
                [copy](const Model& o) {
                  return OmfValue(kEVInt, o.n)
                      .compare(OmfValue(kEVListOfInteger, new IntegerList(copy)), kIn);
                }};
      }
      case 2: {
        std::list<EnumConstInfo> constants;
        std::vector<int32_t> values;
        // Constants c1, c2 and so on get random values that may repeat; the predicate is plain
        // membership.
        for (int i = pick(1, 3); i > 0; --i) {
          values.push_back(pick(-6, 21));
          constants.emplace_back("c" + long2string(i), values.back(), false);
        }
        return {m_db.newOmfComparisonWithEnumConstants("n", "", FEATURE_TYPE_INTEGER,
                                                       m_type.name, m_type.id, constants),
                [values](const Model& o) {
                  return std::find(values.begin(), values.end(), o.n) != values.end();
                }};
      }
      case 3: {
        m_lists.emplace_back(new IntegerList());
        IntegerList* list = m_lists.back().get();
        std::vector<id_d_t> ids;
        for (int i = pick(1, 6); i > 0; --i) {
          // Ids are drawn from the objects already stored and may repeat, so Self IN always names
          // real objects.
          ids.push_back(m_type.objects[pick(0, m_type.objects.size() - 1)].id_d);
          list->addValueBack(ids.back());
        }
        return {m_db.newOmfComparisonWithList("Self", "", FEATURE_TYPE_ID_D, m_type.name,
                                              m_type.id, list),
                [ids](const Model& o) {
                  return std::find(ids.begin(), ids.end(), o.id_d) != ids.end();
                }};
      }
      case 4: {
        // Parents were stored between 0 and 50, so every operator finds objects on both sides.
        const id_d_t v = pick(0, 50);
        return {compare("parent", FEATURE_TYPE_ID_D, op, new OmfValue(kEVID_D, v)),
                [v, op](const Model& o) {
                  return OmfValue(kEVID_D, o.parent).compare(OmfValue(kEVID_D, v), op);
                }};
      }
      case 5: {
        const std::string s = someString();
        return {
            compare("Gloss", FEATURE_TYPE_STRING, op, new OmfValue(s)),
            [s, op](const Model& o) { return OmfValue(o.gloss).compare(OmfValue(s), op); }};
      }
      case 6: {
        const std::string s = someString();
        return {
            compare("surface", FROM_SET_STRING, op, new OmfValue(s)),
            [s, op](const Model& o) { return OmfValue(o.surface).compare(OmfValue(s), op); }};
      }
      default: {
        // HAS tests membership of one integer; -4 to 13 reaches just past the stored tags of -3 to
        // 12.
        const int32_t k = pick(-4, 13);
        return {compare("tags", FEATURE_TYPE_LIST_OF_INTEGER, kHas, new OmfValue(kEVInt, k)),
                [k](const Model& o) {
                  return std::find(o.tags.begin(), o.tags.end(), k) != o.tags.end();
                }};
      }
    }
  }

  OmfDB& m_db;
  std::mt19937& m_rng;
  const TypeModel& m_type;
  // A std::list of unique_ptr keeps each IntegerList at a fixed address as more are added.
  std::list<std::unique_ptr<IntegerList>> m_lists;
};

/* On a backend that opened the file anew after creating it. */
class InstFetchTest : public NewDatabaseTest<InstDB> {
protected:
  void SetUp() override {
    NewDatabaseTest<InstDB>::SetUp();
    // Every test then fetches from a file opened anew after it was created.
    reopen();
  }

  void createType(TypeModel& type, const std::list<FeatureInfo>& features = schema()) {
    ASSERT_TRUE(db().createObjectType(type.name, features, type.range, kMUTWithoutUniqueMonads,
                                      type.id))
        << db().errorMessage();
  }

  void createObject(TypeModel& type, Model object) {
    // The model is taken by value, so the id written here goes into the copy that is recorded.
    ASSERT_TRUE(db().getNextObjectID_D(object.id_d)) << db().errorMessage();
    const std::list<FeatureInfo> values = {
        FeatureInfo("n", "", FEATURE_TYPE_INTEGER, long2string(object.n)),
        FeatureInfo("gloss", "", FEATURE_TYPE_STRING, object.gloss),
        FeatureInfo("surface", "", FROM_SET_STRING, object.surface),
        FeatureInfo("tags", "", FEATURE_TYPE_LIST_OF_INTEGER, listText(object.tags)),
        FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, object.span.toString()),
        FeatureInfo("parent", "", FEATURE_TYPE_ID_D, long2string(object.parent))};
    ASSERT_TRUE(
        db().createObject(object.id_d, type.name, type.id, object.monads, type.range, values))
        << db().errorMessage();
    type.objects.push_back(object);
  }

  /* A plain object of a single-range type at first..last. */
  void createAt(TypeModel& type, monad_m first, monad_m last, int32_t n = 0) {
    // A plain object has n as given, an empty gloss, surface walk, no tags, its span equal to its
    // monads, and parent 0.
    Model object{0, SetOfMonads(first, last), n, "", "walk", {}, SetOfMonads(first, last), 0};
    createObject(type, object);
  }

  SetOfMonads allMonads() {
    SetOfMonads all;
    // As the tests' assertions show, the result is a single range from the lowest to the highest
    // monad of the stored objects.
    EXPECT_TRUE(db().getAll_m_1(all)) << db().errorMessage();
    return all;
  }
};

/* The objects of an Inst in its order. */
std::vector<const InstObject*> objectsOf(const Inst& inst) {
  std::vector<const InstObject*> objects;
  InstSkipListConstIterator it = inst.getBody()->getSkipList().begin();
  while (it.hasNext()) {
    objects.push_back(it.next());
  }
  return objects;
}

std::vector<id_d_t> idsOf(const Inst& inst) {
  std::vector<id_d_t> ids;
  for (const InstObject* object : objectsOf(inst)) {
    ids.push_back(object->getID_D());
  }
  return ids;
}

// Expects an integer-list value; getIntegerList must not return null here.
std::vector<int32_t> listOf(const OmfValue& value) {
  const std::list<int32_t>& values = value.getIntegerList()->values();
  return std::vector<int32_t>(values.begin(), values.end());
}

/* The values of fetched() against the object they were made from. */
void expectValues(const InstObject& got, const Model& o) {
  // One value per entry of fetched(), in that order.
  ASSERT_EQ(got.getNoOfValues(), 11);
  EXPECT_EQ(got.getFeature(0)->getInt(), o.n);
  EXPECT_EQ(got.getFeature(1)->getString(), o.gloss);
  EXPECT_EQ(got.getFeature(2)->getString(), o.surface);
  EXPECT_EQ(listOf(*got.getFeature(3)), o.tags);
  EXPECT_EQ(got.getFeature(4)->getSOM(), o.span);
  // A parent must come back as an id_d value, not as a plain integer.
  EXPECT_EQ(got.getFeature(5)->getKind(), kEVID_D);
  EXPECT_EQ(got.getFeature(5)->getID_D(), o.parent);
  EXPECT_EQ(got.getFeature(6)->getID_D(), o.id_d);
  EXPECT_EQ(got.getFeature(7)->getSOM(), o.monads);
  EXPECT_EQ(got.getFeature(8)->getInt(), o.span.first());
  EXPECT_EQ(got.getFeature(9)->getInt(), o.monads.getCardinality());
  EXPECT_EQ(got.getFeature(10)->getInt(), o.monads.last());
}

/*
 * The fetch as a whole against brute force: which objects, in which order,
 * with which monads and values.
 */
class Fetch {
public:
  // Any set name other than monads, compared without case, means the named set span stands in for
  // the object's monads.
  Fetch(const TypeModel& type, monad_m first, monad_m last, int32_t operation,
        const std::string& set_name, const SetOfMonads& all)
      : m_type(type),
        m_first(first),
        m_last(last),
        m_operation(operation),
        m_named(strcmpNocase(set_name, "monads") != 0),
        m_all(all) {}

  /* The monads the row stands for: a named set, or the object's own. */
  const SetOfMonads& rowMonads(const Model& o) const { return m_named ? o.span : o.monads; }

  /* What the fetch keeps, as the fetch decides it: the whole type when the
   * window is all monads, the objects that start in the window when the
   * window restricts the SQL, else the operation's relation. */
  bool kept(const Model& o) const {
    const monad_m first = rowMonads(o).first();
    const monad_m last = rowMonads(o).last();
    // A fifth of the width, computed in 64 bits. With all monads 1 to 1000 it is 999 / 5 = 199: a
    // window of 200 to 801 leaves out no more than that at either end (200 is not above 1 + 199 =
    // 200, and 801 is not below 1000 - 199), so the rows are tested by the operation, while 201 to
    // 1000 puts the window into the SQL.
    const int64_t fifth = (static_cast<int64_t>(m_all.last()) - m_all.first()) / 5;
    if (m_first == m_all.first() && m_last == m_all.last()) {
      return true;
    }
    if (m_first > m_all.first() + fifth || m_last < m_all.last() - fifth) {
      // With the window in the SQL, every object that starts in the window comes back, even under
      // part-of, which is a wider set than the relation.
      return first >= m_first && first <= m_last;
    }
    return relation(first, last);
  }

  bool relation(monad_m first, monad_m last) const {
    // Part-of needs the whole range inside the window; every other operation reaching here is
    // treated as starts-in, needing only the first monad inside.
    return m_operation == kMSOPartOf ? first >= m_first && last <= m_last
                                     : first >= m_first && first <= m_last;
  }

  void check(const Inst& inst, const Predicate& filter, bool with_values) const {
    std::vector<const Model*> expected;
    for (const Model& o : m_type.objects) {
      if (kept(o) && filter(o)) {
        expected.push_back(&o);
      }
    }
    // The Inst is expected to iterate by first monad, ties broken by id_d.
    std::sort(expected.begin(), expected.end(), [&](const Model* a, const Model* b) {
      return std::make_pair(rowMonads(*a).first(), a->id_d) <
             std::make_pair(rowMonads(*b).first(), b->id_d);
    });
    const std::vector<const InstObject*> got = objectsOf(inst);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const Model& o = *expected[i];
      ASSERT_EQ(got[i]->getID_D(), o.id_d);
      /* One range is kept inline; a named set stands as its range for
       * types of one range. */
      const SetOfMonads& row = rowMonads(o);
      // For single-range and single-monad types the expected monads are collapsed to one range
      // from first to last, even when the span used has gaps.
      const SetOfMonads monads =
          m_type.range == kORTMultipleRange ? row : SetOfMonads(row.first(), row.last());
      SetOfMonads got_monads;
      got[i]->getMonads(got_monads);
      EXPECT_EQ(got_monads, monads) << o.id_d;
      EXPECT_EQ(got[i]->first(), monads.first());
      EXPECT_EQ(got[i]->last(), monads.last());
      EXPECT_EQ(got[i]->hasOnlyOneMSE(), monads.hasOnlyOneRange());
      if (with_values) {
        expectValues(*got[i], o);
      } else {
        EXPECT_EQ(got[i]->getNoOfValues(), 0);
      }
    }
    /* The contract with the query evaluation: nothing that stands in the
     * relation and passes the filter is missing. */
    for (const Model& o : m_type.objects) {
      // Checks the model itself: whatever the window choice, kept() must not drop an object that
      // meets the relation and passes the filter.
      if (relation(rowMonads(o).first(), rowMonads(o).last()) && filter(o)) {
        EXPECT_NE(std::find(expected.begin(), expected.end(), &o), expected.end());
      }
    }
  }

private:
  const TypeModel& m_type;
  monad_m m_first;
  monad_m m_last;
  int32_t m_operation;
  bool m_named;
  const SetOfMonads& m_all;
};

// Ranges are kept at least one monad apart (next = last + 2) so that they never merge, and none
// goes past 1000; callers start at most at 900, so the first range always fits and the set is
// never empty.
SetOfMonads randomSet(std::mt19937& rng, monad_m low, int ranges) {
  SetOfMonads set;
  monad_m next = low;
  for (int i = 0; i < ranges && next <= 1000; ++i) {
    const monad_m first = next + std::uniform_int_distribution<int>(0, 60)(rng);
    const monad_m last =
        std::min(1000, first + std::uniform_int_distribution<int>(0, 25)(rng));
    if (first > 1000) {
      break;
    }
    set.add(first, last);
    next = last + 2;
  }
  return set;
}

}  // namespace

/*
 * Random objects of the three range types, random windows, both
 * operations, the own monads and a named set, with and without random
 * filters; then again after updates.
 */
TEST_F(InstFetchTest, RandomWindowsAndFiltersAgainstBruteForce) {
  // A fixed seed makes every run draw the same objects and queries.
  std::mt19937 rng(20240611);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
  };
  std::vector<TypeModel> types = {{"Phrase", kORTMultipleRange, 0, {}},
                                  {"Word", kORTSingleRange, 0, {}},
                                  {"Letter", kORTSingleMonad, 0, {}}};
  auto random_object = [&](eObjectRangeType range) {
    Model o;
    o.id_d = 0;
    const monad_m first = pick(1, 1000);
    if (range == kORTSingleMonad) {
      o.monads = SetOfMonads(first, first);
    } else if (range == kORTSingleRange) {
      o.monads = SetOfMonads(first, std::min(1000, first + pick(0, 40)));
    } else {
      // Multiple-range objects get one to four separated ranges.
      o.monads = randomSet(rng, pick(1, 900), pick(1, 4));
    }
    o.n = pick(-5, 20);
    o.gloss = STRINGS[pick(0, STRINGS.size() - 1)];
    o.surface = STRINGS[pick(0, STRINGS.size() - 1)];
    for (int i = pick(0, 4); i > 0; --i) {
      o.tags.push_back(pick(-3, 12));
    }
    o.span = randomSet(rng, pick(1, 900), pick(1, 3));
    o.parent = pick(0, 50);
    return o;
  };
  for (TypeModel& type : types) {
    createType(type);
    for (int i = 0; i < 120; ++i) {
      createObject(type, random_object(type.range));
    }
  }
  // Stops here if any creation failed, since every later check relies on the models matching the
  // database.
  ASSERT_FALSE(HasFailure());

  auto run_queries = [&] {
    const SetOfMonads all = allMonads();
    for (TypeModel& type : types) {
      for (int i = 0; i < 90; ++i) {
        // Window ends may fall up to 5 monads outside all monads.
        monad_m first = pick(all.first() - 5, all.last() + 5);
        monad_m last = pick(all.first() - 5, all.last() + 5);
        // Case 3 keeps the two random ends, which may give a window of any width.
        switch (pick(0, 3)) {
          case 0: /* the whole database */
            first = all.first();
            last = all.last();
            break;
          case 1: /* narrow: the window goes into the SQL */
            last = first + pick(0, 60);
            break;
          case 2: /* wide: the rows are tested one by one */
            first = all.first() + pick(0, 150);
            last = all.last() - pick(0, 150);
            break;
        }
        if (first > last) {
          std::swap(first, last);
        }
        const int32_t operation = pick(0, 1) == 0 ? kMSOPartOf : kMSOStartsIn;
        // MONADS differs only in case and still means the object's own monads.
        const std::string set_name =
            std::vector<std::string>{"monads", "MONADS", "span"}[pick(0, 2)];
        // Three fetches in four ask for values; the rest must come back with none.
        const bool with_values = pick(0, 3) != 0;
        const std::list<FeatureInfo> features =
            with_values ? fetched() : std::list<FeatureInfo>();

        FilterMaker maker(db(), rng, type);
        std::unique_ptr<OmfFFeatures> filter;
        Predicate passes = [](const Model&) { return true; };
        std::string pre_query;
        // Two fetches in three are filtered; the filter's prequery text is the SQL condition, and
        // the filter object is also handed to the first getInst form.
        if (pick(0, 2) != 0) {
          auto made = maker.features(2);
          filter.reset(made.first);
          passes = made.second;
          pre_query = filter->getPrequeryString(&db());
        }

        Inst inst(features);
        const Fetch fetch(type, first, last, operation, set_name, all);
        SCOPED_TRACE(type.name + " window " + long2string(first) + ".." + long2string(last) +
                     " operation " + long2string(operation) + " set " + set_name + " filter " +
                     pre_query);
        // The two getInst forms are used equally: one takes a window set and the filter object and
        // looks the range type up, the other takes first, last and the range type.
        if (pick(0, 1) == 0) {
          SetOfMonads window(first, last);
          ASSERT_TRUE(db().getInst(type.name, type.id, window, all, pre_query, filter.get(),
                                   features, set_name, operation, &inst))
              << db().errorMessage();
        } else {
          ASSERT_TRUE(db().getInst(type.name, type.id, first, last, all, pre_query, features,
                                   set_name, type.range, operation, &inst))
              << db().errorMessage();
        }
        // A successful fetch freezes the Inst's body.
        EXPECT_TRUE(inst.getBody()->getIsFrozen());
        fetch.check(inst, passes, with_values);
        // Stops at the first query that fails, so one error does not repeat for every following
        // query.
        ASSERT_FALSE(HasFailure());
      }
    }
  };
  run_queries();

  /* New texts, lists and named sets through updateObject, then again. */
  for (TypeModel& type : types) {
    for (Model& o : type.objects) {
      // About one object in three is updated.
      if (pick(0, 2) != 0) {
        continue;
      }
      // Only texts, lists and the named set change; monads, n and parent keep their values, so the
      // model stays true for them.
      const Model fresh = random_object(type.range);
      o.gloss = fresh.gloss;
      o.surface = fresh.surface;
      o.tags = fresh.tags;
      o.span = fresh.span;
      const std::list<FeatureInfo> values = {
          FeatureInfo("gloss", "", FEATURE_TYPE_STRING, o.gloss),
          FeatureInfo("surface", "", FROM_SET_STRING, o.surface),
          FeatureInfo("tags", "", FEATURE_TYPE_LIST_OF_INTEGER, listText(o.tags)),
          FeatureInfo("span", "", FEATURE_TYPE_SET_OF_MONADS, o.span.toString())};
      ASSERT_TRUE(db().updateObject(o.id_d, type.name, type.id, values))
          << db().errorMessage();
    }
  }
  run_queries();

  /* The hostile text was stored and read as itself, and dropped nothing. */
  EXPECT_EQ(db().selectText("SELECT count(*) FROM sqlite_master WHERE name = 'word_objects'"),
            "1");
  EXPECT_EQ(db().selectText("SELECT count(*) FROM word_objects"), "120");
  EXPECT_EQ(db().selectText("SELECT count(*) FROM word_ftr_surface_set "
                            "WHERE string_value = '''); DROP TABLE word_objects; --'"),
            "1");
}

/*
 * The SELECT text, piece by piece.
 */
TEST_F(InstFetchTest, QueryTexts) {
  TypeModel word{"Word", kORTSingleRange, 0, {}};
  TypeModel phrase{"Phrase", kORTMultipleRange, 0, {}};
  TypeModel letter{"Letter", kORTSingleMonad, 0, {}};
  createType(word);
  createType(phrase);
  createType(letter);
  createAt(word, 1, 1);
  createAt(word, 1000, 1000);
  const SetOfMonads all = allMonads();
  // The two objects at monads 1 and 1000 make all monads exactly 1 to 1000, so the fifth is 199.
  ASSERT_EQ(all, SetOfMonads(1, 1000));

  auto query = [&](const TypeModel& type, monad_m first, monad_m last,
                   const std::string& pre_query, const std::list<FeatureInfo>& features,
                   const std::string& set_name) {
    // Catches the SQL of one part-of fetch through the explicit-range form of getInst.
    return db().fetchQueryOf([&] {
      Inst inst(features);
      EXPECT_TRUE(db().getInst(type.name, type.id, first, last, all, pre_query, features,
                               set_name, type.range, kMSOPartOf, &inst))
          << db().errorMessage();
    });
  };
  const std::list<FeatureInfo> none;
  /* All monads: no WHERE at all; so too when the window leaves out no
   * more than a fifth (199 monads) at either end. */
  const std::string whole = "SELECT OS.object_id_d, OS.first_monad, OS.last_monad\n"
                            "FROM word_objects OS\n";
  EXPECT_EQ(query(word, 1, 1000, "", none, "monads"), whole);
  EXPECT_EQ(query(word, 100, 900, "", none, "monads"), whole);
  // 200 to 801 leaves out 199 monads at each end, still within the fifth, so there is no WHERE.
  EXPECT_EQ(query(word, 200, 801, "", none, "MONADS"), whole);
  // Starting at 201 leaves out 200 monads, more than the fifth, so the window goes into the WHERE
  // as bounds on first_monad.
  EXPECT_EQ(query(word, 201, 1000, "", none, "monads"),
            whole + "WHERE OS.first_monad>=201 AND OS.first_monad<=1000");
  EXPECT_EQ(query(word, 300, 900, "", none, "monads"),
            whole + "WHERE OS.first_monad>=300 AND OS.first_monad<=900");
  // The prequery is wrapped in parentheses and comes before the window bounds.
  EXPECT_EQ(query(word, 300, 900, "OS.ftr_n = 3", none, "monads"),
            whole + "WHERE  (OS.ftr_n = 3) AND \nOS.first_monad>=300 AND OS.first_monad<=900");
  // With a wide window the prequery alone forms the WHERE.
  EXPECT_EQ(query(word, 100, 900, "OS.ftr_n = 3", none, "monads"),
            whole + "WHERE  (OS.ftr_n = 3)");
  // For a named set the span column is read instead of the two monad columns, and the window
  // bounds its first-monad column.
  EXPECT_EQ(query(word, 1, 500, "", none, "Span"),
            "SELECT OS.object_id_d, OS.ftr_span\nFROM word_objects OS\n"
            "WHERE OS.first_monad_ftr_span>=1 AND OS.first_monad_ftr_span<=500");
  // A multiple-range type reads its monads column; a single-monad type reads only first_monad.
  EXPECT_EQ(query(phrase, 1, 1000, "", none, "monads"),
            "SELECT OS.object_id_d, OS.monads\nFROM phrase_objects OS\n");
  EXPECT_EQ(query(letter, 1, 1000, "", none, "monads"),
            "SELECT OS.object_id_d, OS.first_monad\nFROM letter_objects OS\n");
  // Requested features follow the base columns; on this backend the string-set feature is read as
  // its id column, and the monads feature reads first_monad and last_monad again.
  EXPECT_EQ(query(word, 1, 1000, "",
                  {FeatureInfo("n", "", FEATURE_TYPE_INTEGER, ""),
                   FeatureInfo("surface", "", FROM_SET_STRING, ""),
                   FeatureInfo("monads", "", FEATURE_TYPE_SET_OF_MONADS, "")},
                  "monads"),
            "SELECT OS.object_id_d, OS.first_monad, OS.last_monad, OS.ftr_n, OS.ftr_surface, "
            "OS.first_monad, OS.last_monad\nFROM word_objects OS\n");
}

/* Without a restriction the rows are tested here, by the operation. */
TEST_F(InstFetchTest, RowsTestedInMemory) {
  TypeModel word{"Word", kORTSingleRange, 0, {}};
  createType(word);
  // All monads are 9 to 22, so the fifth is 13 / 5 = 2; the window 10 to 20 leaves out only one
  // monad at each end, so every row is tested in memory.
  const monad_m ranges[][2] = {{9, 12}, {10, 20}, {15, 21}, {20, 20}, {21, 22}};
  for (const auto& range : ranges) {
    createAt(word, range[0], range[1]);
  }
  const SetOfMonads all = allMonads();
  ASSERT_EQ(all, SetOfMonads(9, 22));
  for (eMonadSetOperation operation : {kMSOPartOf, kMSOStartsIn}) {
    Inst inst{std::vector<std::string>()};
    ASSERT_TRUE(db().getInst("word", word.id, 10, 20, all, "", {}, "monads", kORTSingleRange,
                             operation, &inst));
    const std::vector<id_d_t> ids = idsOf(inst);
    // Part-of keeps 10-20 and 20-20; starts-in also keeps 15-21; 9-12 starts before the window and
    // 21-22 after it.
    const std::vector<id_d_t> expected =
        operation == kMSOPartOf
            ? std::vector<id_d_t>{word.objects[1].id_d, word.objects[3].id_d}
            : std::vector<id_d_t>{word.objects[1].id_d, word.objects[2].id_d,
                                  word.objects[3].id_d};
    EXPECT_EQ(ids, expected) << operation;
  }
  /* Only a tested row meets the operation. */
  Inst inst{std::vector<std::string>()};
  try {
    // Overlap is refused once a row must be tested, and the refusal is thrown as a
    // MonadexException, not returned.
    db().getInst("word", word.id, 10, 20, all, "", {}, "monads", kORTSingleRange, kMSOOverlap,
                 &inst);
    ADD_FAILURE();
  } catch (const MonadexException& e) {
    EXPECT_NE(e.text().find(":omfdb:"), std::string::npos);
    EXPECT_EQ(e.text().substr(e.text().find(":Unknown")),
              ":Unknown monad set operation in OmfDB::getInst.");
  }
  // The throw leaves the Inst unfrozen.
  EXPECT_FALSE(inst.getBody()->getIsFrozen());
  /* The statement was let go: the connection takes the next one. */
  Inst again{std::vector<std::string>()};
  // With the window equal to all monads no row is tested, so the same operation passes and all
  // five objects come back.
  EXPECT_TRUE(db().getInst("word", word.id, 9, 22, all, "", {}, "monads", kORTSingleRange,
                           kMSOOverlap, &again));
  EXPECT_EQ(idsOf(again).size(), 5u);
}

/*
 * The base layer joins up to six string sets in the query; the SQLite 3
 * backend reads them all through the cache.  Both fetch the same.
 */
TEST_F(InstFetchTest, StringSetsJoinedOrCached) {
  std::list<FeatureInfo> features;
  // Seven string-set features, one more than the base layer joins.
  for (int i = 1; i <= 7; ++i) {
    features.emplace_back("s" + long2string(i), "", FROM_SET_STRING, "");
  }
  TypeModel word{"Word", kORTSingleRange, 0, {}};
  createType(word, features);
  std::list<FeatureInfo> values;
  for (int i = 1; i <= 7; ++i) {
    values.emplace_back("s" + long2string(i), "", FROM_SET_STRING, STRINGS[i]);
  }
  // Objects are made at 5, 3 and 9, out of order, to show that the fetch orders them by first
  // monad.
  for (monad_m m : {5, 3, 9}) {
    id_d_t id_d = 0;
    ASSERT_TRUE(db().getNextObjectID_D(id_d));
    ASSERT_TRUE(db().createObject(id_d, "Word", word.id, SetOfMonads(m, m + 1),
                                  kORTSingleRange, values))
        << db().errorMessage();
  }
  const SetOfMonads all = allMonads();

  std::string columns, join, from;
  std::vector<FEATURE_TYPE> types;
  std::vector<std::string> names;
  std::vector<StringSetCacheEntry*> caches;
  // The SQLite backend reads all seven as id columns, joins nothing, and loads every set into its
  // cache.
  ASSERT_TRUE(db().getFeatureVectors(features, "word", word.id, kORTSingleRange, columns,
                                     types, names, caches, join, from));
  EXPECT_EQ(columns,
            ", OS.ftr_s1, OS.ftr_s2, OS.ftr_s3, OS.ftr_s4, OS.ftr_s5, OS.ftr_s6, OS.ftr_s7");
  EXPECT_EQ(join, "");
  EXPECT_EQ(from, "word_objects OS");
  for (StringSetCacheEntry* entry : caches) {
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->getIsLoaded());
  }

  // The base layer opened on the same file.
  Recorded<JoiningDB> base(m_path);
  columns.clear();
  types.clear();
  ASSERT_TRUE(base.getFeatureVectors(features, "word", word.id, kORTSingleRange, columns,
                                     types, names, caches, join, from));
  // The first six sets are joined as FIFS0 to FIFS5 and read as their text; the seventh stays an
  // id column read through its cache, as the single non-null cache entry shows.
  EXPECT_EQ(columns, ", FIFS0.string_value, FIFS1.string_value, FIFS2.string_value, "
                     "FIFS3.string_value, FIFS4.string_value, FIFS5.string_value, OS.ftr_s7");
  EXPECT_EQ(
      join,
      "OS.ftr_s1 = FIFS0.id_d AND OS.ftr_s2 = FIFS1.id_d AND OS.ftr_s3 = FIFS2.id_d"
      " AND OS.ftr_s4 = FIFS3.id_d AND OS.ftr_s5 = FIFS4.id_d AND OS.ftr_s6 = FIFS5.id_d");
  EXPECT_EQ(from, "word_objects OS, word_ftr_s1_set FIFS0, word_ftr_s2_set FIFS1, "
                  "word_ftr_s3_set FIFS2, word_ftr_s4_set FIFS3, word_ftr_s5_set FIFS4, "
                  "word_ftr_s6_set FIFS5");
  EXPECT_EQ(std::count(caches.begin(), caches.end(), nullptr), 6);
  EXPECT_NE(caches[6], nullptr);

  /* Within the limit both are joined; the seventh set is read through the
   * cache. */
  const std::list<FeatureInfo> two = {features.front(), features.back()};
  std::string fetch = base.fetchQueryOf([&] {
    Inst inst(two);
    // All monads are 3 to 10 and the fifth is 1; ending at 4 leaves out more than that, so the
    // window goes into the SQL and only the object at 3 comes back.
    ASSERT_TRUE(base.getInst("word", word.id, 3, 4, all, "OS.ftr_s1 > 0", two, "monads",
                             kORTSingleRange, kMSOPartOf, &inst))
        << base.errorMessage();
    EXPECT_EQ(objectsOf(inst).size(), 1u);
  });
  // The join conditions come first, then the parenthesised prequery, then the window.
  EXPECT_EQ(
      fetch,
      "SELECT OS.object_id_d, OS.first_monad, OS.last_monad, FIFS0.string_value, "
      "FIFS1.string_value\n"
      "FROM word_objects OS, word_ftr_s1_set FIFS0, word_ftr_s7_set FIFS1\n"
      "WHERE OS.ftr_s1 = FIFS0.id_d AND OS.ftr_s7 = FIFS1.id_d AND  (OS.ftr_s1 > 0) AND \n"
      "OS.first_monad>=3 AND OS.first_monad<=4");
  fetch = base.fetchQueryOf([&] {
    Inst inst(features);
    ASSERT_TRUE(base.getInst("word", word.id, all.first(), all.last(), all, "", features,
                             "monads", kORTSingleRange, kMSOPartOf, &inst));
  });
  // With the window equal to all monads the WHERE holds only the join.
  EXPECT_EQ(fetch, "SELECT OS.object_id_d, OS.first_monad, OS.last_monad" + columns +
                       "\nFROM " + from + "\nWHERE " + join);

  /* Joined or cached, the same objects with the same strings. */
  for (OmfDB* layer : {static_cast<OmfDB*>(&base), static_cast<OmfDB*>(&db())}) {
    Inst inst(features);
    // Both layers are asked through the window-set form with no filter.
    ASSERT_TRUE(layer->getInst("Word", word.id, all, all, "", nullptr, features, "monads",
                               kMSOPartOf, &inst))
        << layer->errorMessage();
    const std::vector<const InstObject*> objects = objectsOf(inst);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->first(), 3);
    EXPECT_EQ(objects[2]->first(), 9);
    for (const InstObject* object : objects) {
      for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(object->getFeature(i)->getString(), STRINGS[i + 1]);
      }
    }
  }
}

TEST_F(InstFetchTest, Failures) {
  TypeModel word{"Word", kORTSingleRange, 0, {}};
  createType(word);
  createAt(word, 1, 2);
  createAt(word, 5, 8);
  const SetOfMonads all = allMonads();
  const std::list<FeatureInfo> none;
  auto fetch = [&](const std::string& type_name, const std::string& pre_query,
                   const std::list<FeatureInfo>& features, const std::string& set_name) {
    db().clearLocalError();
    Inst inst(features);
    // Uses the window-set form with all monads as the window and no filter object.
    const bool ok = db().getInst(type_name, word.id, all, all, pre_query, nullptr, features,
                                 set_name, kMSOPartOf, &inst);
    // A fetch that fails never leaves its Inst frozen.
    EXPECT_FALSE(inst.getBody()->getIsFrozen() && !ok);
    return ok;
  };

  EXPECT_FALSE(fetch("Nothing", "", none, "monads"));
  // The local error is the layer's lines, a newline, then the connection's own message, which is
  // empty here.
  EXPECT_EQ(db().getLocalError(),
            "OmfDB::getInst: getting range type of object type Nothing failed.\n\n");
  db().clearLocalError();
  Inst inst(none);
  // The explicit-range form checks the type too and fails with the same text.
  EXPECT_FALSE(db().getInst("Nothing", word.id, 1, 8, all, "", none, "monads", kORTSingleRange,
                            kMSOPartOf, &inst));
  EXPECT_EQ(db().getLocalError(),
            "OmfDB::getInst: getting range type of object type Nothing failed.\n\n");

  EXPECT_FALSE(fetch("Word", "nosuch = 1", none, "monads"));
  // The connection's message from SQLite follows the quoted query.
  EXPECT_EQ(db().getLocalError(), "OmfDB::getInst: Query '\n"
                                  "SELECT OS.object_id_d, OS.first_monad, OS.last_monad\n"
                                  "FROM word_objects OS\n"
                                  "WHERE  (nosuch = 1)\n"
                                  "' failed.\n\n"
                                  "no such column: nosuch");

  const std::string hostile = "Word; DROP TABLE word_objects";
  EXPECT_FALSE(fetch(hostile, "", none, "monads"));
  // The window-set form reaches the name through its type lookup, so three functions each add a
  // line.
  EXPECT_EQ(db().getLocalError(), "OmfDB::objectTypeExists: The name '" + hostile +
                                      "' is not an identifier.\n"
                                      "OmfDB::getOTObjectRangeType: checking whether " +
                                      hostile +
                                      " existed failed.\n"
                                      "OmfDB::getInst: getting range type of object type " +
                                      hostile + " failed.\n\n");
  db().clearLocalError();
  // The explicit-range form refuses the name itself, in one line.
  EXPECT_FALSE(db().getInst(hostile, word.id, 1, 8, all, "", none, "monads", kORTSingleRange,
                            kMSOPartOf, &inst));
  EXPECT_EQ(db().getLocalError(),
            "OmfDB::getInst: The name '" + hostile + "' is not an identifier.\n\n");
  // The set name must be an identifier as well.
  EXPECT_FALSE(fetch("Word", "", none, "span) OR (1"));
  EXPECT_EQ(db().getLocalError(),
            "OmfDB::getInst: The name 'span) OR (1' is not an identifier.\n\n");

  EXPECT_FALSE(fetch("Word", "", {FeatureInfo("lemma", "", FROM_SET_STRING, "")}, "monads"));
  // The set table was never made because no object stored lemma, so loading its cache fails and
  // SQLite's message ends the text.
  EXPECT_EQ(db().getLocalError(),
            "OmfDB::loadStringSetIntoCache: Query '\n"
            "SELECT id_d, string_value FROM word_ftr_lemma_set\n"
            "' failed.\n"
            "OmfDB::getFeatureVectors: getting string set cache for word.lemma failed.\n"
            "OmfDB::getInst: getting feature vectors failed.\n\n"
            "no such table: word_ftr_lemma_set");

  /* A string id the set does not hold, then a NULL column: the values read
   * before are freed (the leak check shows it). */
  db().run("UPDATE word_objects SET ftr_surface = 999 WHERE first_monad = 5");
  const std::list<FeatureInfo> gloss_and_surface = {
      FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("surface", "", FROM_SET_STRING, "")};
  // The long gloss is read before the bad surface id.
  db().run("UPDATE word_objects SET ftr_gloss = 'a text longer than a short string'");
  EXPECT_FALSE(fetch("Word", "", gloss_and_surface, "monads"));
  // The bad string id is found while the values are read, and the read fails as a whole.
  EXPECT_EQ(db().getLocalError(), "OmfDB::getFeatureValues: Getting string from set. failed.\n"
                                  "OmfDB::getInst: accessTuple() failed.\n\n");

  // The new column is NULL in the existing rows.
  db().run("ALTER TABLE word_objects ADD COLUMN ftr_extra INT");
  const std::list<FeatureInfo> gloss_and_extra = {
      FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("extra", "", FEATURE_TYPE_INTEGER, "")};
  EXPECT_FALSE(fetch("Word", "", gloss_and_extra, "monads"));
  EXPECT_EQ(db().getLocalError(), "OmfDB::getInst: NULL VALUE EXCEPTION.\n\n");

  /* The statement is let go on every path: the next fetch runs. */
  EXPECT_TRUE(
      fetch("Word", "", {FeatureInfo("gloss", "", FEATURE_TYPE_STRING, "")}, "monads"));

  /* Without a connection: false, and no text. */
  BareOmfDB bare;
  // Both forms fail at once without a connection.
  Inst empty(none);
  EXPECT_FALSE(bare.getInst("Word", word.id, all, all, "", nullptr, none, "monads", kMSOPartOf,
                            &empty));
  EXPECT_FALSE(bare.getInst("Word", word.id, 1, 8, all, "", none, "monads", kORTSingleRange,
                            kMSOPartOf, &empty));
  // Nothing is added beyond the trailing newline.
  EXPECT_EQ(bare.getLocalError(), "\n");
}
