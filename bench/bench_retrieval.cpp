/*
 * Retrieval of objects for query evaluation: getObjectsHavingMonadsIn (the
 * overlap fetch) and getInst (part_of) over windows of 1 to 100 000 monads
 * of the corpus of bench_corpus.h (1 000 000 words and 100 000 phrases,
 * written once per run into a temporary file through the layer's bulk
 * createObjects).  Each runs interleaved with one hand-written SQL query on
 * the same file, prepared once and kept, then bound, stepped and reset per
 * fetch as a program without the layer would (the layer keeps its
 * statements prepared too), its rows read through the SQLite API into
 * plain records of the same values.  Both sides open the file the same
 * way (read and write for ours, read-only for the reference, both without
 * SQLite's per-call mutex) and read it through page caches of the same
 * size.  The windows move through the corpus by a fixed
 * sequence.  The run ends with the median ratio of each pair and window,
 * and with the time per object of ours and of SQLite: the slope of the
 * time over the objects found, fitted over the windows.
 *
 * The reference computes exactly our answer, and this is checked row for
 * row (id_d, monads and every value) before anything is timed:
 * - words (single monads): the words whose monad lies in the window, for
 *   both operations;
 * - phrases (several ranges each), getObjectsHavingMonadsIn: the phrases
 *   whose extent meets the window (the index on first_monad finds them),
 *   whose ranges the reference then tests against the window itself, since
 *   no plain SQL sees their gaps;
 * - phrases, getInst: the phrases that start in the window (for windows
 *   that leave more than a fifth of the corpus out, getInst restricts by
 *   first monad and keeps what starts there).
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_support.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/storage/sqlite3omfdb.h"

namespace {

using bench_corpus::Corpus;
using bench_support::RatioReporter;

const int32_t kWindowSizes[] = {1, 10, 100, 1000, 10000, 100000};

/* The database file of the run: made on first use, removed at exit. */
class CorpusFile {
public:
  static CorpusFile& get() {
    static CorpusFile file;
    return file;
  }

  bool ok() const { return m_ok; }
  const std::string& path() const { return m_path; }
  id_d_t enumId() const { return m_enumId; }

private:
  CorpusFile() : m_ok(false), m_enumId(0) {
    if (m_folder.path().empty()) {
      return;
    }
    m_path = m_folder.file("corpus.db");
    const Corpus corpus(bench_corpus::kWords, bench_corpus::kPhrases);
    SQLite3OmfDB db("omf", "");
    m_ok = db.createDatabase(m_path, kCSUTF8, "") &&
           bench_corpus::createSchema(db, m_enumId) &&
           bench_corpus::writeCorpus(db, corpus, m_enumId);
    if (!m_ok) {
      std::fputs(db.errorMessage().c_str(), stderr);
    }
  }

  bool m_ok;
  bench_support::BenchFolder m_folder;
  std::string m_path;
  id_d_t m_enumId;
};

/* Where the n-th window of a size starts: one fixed sequence per size. */
class Windows {
public:
  explicit Windows(int32_t size) : m_size(size), m_random(19790101) {}
  SetOfMonads next() {
    const monad_m first =
        1 + static_cast<monad_m>(m_random() %
                                 static_cast<uint32_t>(bench_corpus::kWords - m_size));
    return SetOfMonads(first, first + m_size - 1);
  }

private:
  int32_t m_size;
  std::mt19937 m_random;
};

/* One object as either side found it. */
struct Row {
  int32_t id_d;
  int32_t monad;      /* words: their one monad */
  std::string monads; /* phrases: their monads in compact text */
  std::string text;
  int32_t number;
  int32_t enumValue;

  bool operator<(const Row& other) const { return id_d < other.id_d; }
  bool operator==(const Row& other) const {
    return id_d == other.id_d && monad == other.monad && monads == other.monads &&
           text == other.text && number == other.number && enumValue == other.enumValue;
  }
};

/*
 * Ours.
 */

enum eFetch { kHavingMonadsIn, kGetInst };

struct ObjectType {
  const char* name;
  eObjectRangeType rangeType;
  std::list<FeatureInfo> (*features)(id_d_t enum_id);
};

const ObjectType kWords = {bench_corpus::kWordType, kORTSingleMonad, Corpus::wordFeatures};
const ObjectType kPhrases = {bench_corpus::kPhraseType, kORTMultipleRange,
                             Corpus::phraseFeatures};

/* The layer over the corpus, with what every fetch needs looked up once. */
class Layer {
public:
  explicit Layer(const ObjectType& type)
      : m_db(CorpusFile::get().path(), ""),
        m_type(type),
        m_features(type.features(CorpusFile::get().enumId())),
        m_typeId(0) {
    bool exists = false;
    eObjectRangeType range_type = kORTSingleMonad;
    eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
    m_ok = m_db.objectTypeExists(type.name, exists, m_typeId, range_type, uniqueness) &&
           exists && m_db.getAll_m_1(m_all);
  }

  bool ok() const { return m_ok; }

  /* The objects found into an Inst that the caller walks. */
  bool fetch(eFetch which, const SetOfMonads& window, Inst& inst) {
    if (which == kHavingMonadsIn) {
      return m_db.getObjectsHavingMonadsIn(m_type.name, m_typeId, m_type.rangeType, window,
                                           m_all, "", nullptr, m_features, "monads", &inst);
    }
    return m_db.getInst(m_type.name, m_typeId, window, m_all, "", nullptr, m_features,
                        "monads", kMSOPartOf, &inst);
  }

  /* The objects found: their number, or -1 on failure. */
  int64_t count(eFetch which, const SetOfMonads& window) {
    Inst inst(m_features);
    if (!fetch(which, window, inst)) {
      return -1;
    }
    int64_t objects = 0;
    InstSkipListConstIterator it = inst.getBody()->getSkipList().begin();
    while (it.hasNext()) {
      benchmark::DoNotOptimize(it.next());
      ++objects;
    }
    return objects;
  }

  bool rows(eFetch which, const SetOfMonads& window, std::vector<Row>& rows) {
    Inst inst(m_features);
    if (!fetch(which, window, inst)) {
      return false;
    }
    rows.clear();
    SetOfMonads monads;
    InstSkipListConstIterator it = inst.getBody()->getSkipList().begin();
    while (it.hasNext()) {
      const InstObject* object = it.next();
      Row row = {object->getID_D(),
                 0,
                 "",
                 object->getFeature(0)->getString(),
                 object->getFeature(1)->getInt(),
                 object->getFeature(2)->getEnum()};
      if (m_type.rangeType == kORTSingleMonad) {
        row.monad = object->first();
      } else {
        monads.clear();
        object->getMonads(monads);
        row.monads = monads.toCompactString();
      }
      rows.push_back(std::move(row));
    }
    return true;
  }

  std::string errorMessage() { return m_db.errorMessage(); }

private:
  SQLite3OmfDB m_db;
  const ObjectType& m_type;
  std::list<FeatureInfo> m_features;
  id_d_t m_typeId;
  SetOfMonads m_all;
  bool m_ok;
};

/*
 * The reference: one query written by hand per fetch, its rows read into
 * plain records of the same values, which the next fetch fills again.
 */

class Reference {
public:
  Reference() : m_db(nullptr), m_ok(false), m_longestPhrase(0) {
    if (!bench_support::openReference(CorpusFile::get().path(), &m_db) ||
        !readLongestPhrase()) {
      return;
    }
    m_ok = prepare(m_words,
                   "SELECT object_id_d, first_monad, ftr_surface, ftr_frequency, ftr_pos\n"
                   "FROM word_objects\n"
                   "WHERE first_monad >= ?1 AND first_monad <= ?2") &&
           prepare(m_phrasesStarting,
                   "SELECT object_id_d, monads, ftr_gloss, ftr_length, ftr_function\n"
                   "FROM phrase_objects\n"
                   "WHERE first_monad >= ?1 AND first_monad <= ?2") &&
           prepare(m_phrasesMeeting,
                   "SELECT object_id_d, monads, ftr_gloss, ftr_length, ftr_function\n"
                   "FROM phrase_objects\n"
                   "WHERE first_monad >= ?3 AND first_monad <= ?2 AND last_monad >= ?1");
  }
  ~Reference() {
    sqlite3_finalize(m_words);
    sqlite3_finalize(m_phrasesStarting);
    sqlite3_finalize(m_phrasesMeeting);
    sqlite3_close(m_db);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool ok() const { return m_ok; }

  /* The objects found, into rows; false on failure. */
  bool fetch(const ObjectType& type, eFetch which, const SetOfMonads& window) {
    if (&type == &kWords) {
      return run(m_words, window, nullptr);
    }
    if (which == kGetInst) {
      return run(m_phrasesStarting, window, nullptr);
    }
    /* The phrases whose extent meets the window start at most the longest
     * extent before it; the gaps between their ranges are tested here. */
    return run(m_phrasesMeeting, window, &window);
  }

  /* The rows of the last fetch, copied out for the check. */
  std::vector<Row> rows() const {
    return std::vector<Row>(m_rows.begin(), m_rows.begin() + static_cast<ptrdiff_t>(m_count));
  }

private:
  /* The statements are prepared once and kept, as the layer keeps its
   * own, so that neither side pays for compiling SQL per fetch. */
  bool prepare(sqlite3_stmt*& statement, const char* sql) {
    return sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK;
  }

  bool readLongestPhrase() {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT MAX(last_monad - first_monad + 1) FROM phrase_objects", -1,
                           &statement, nullptr) != SQLITE_OK) {
      return false;
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
      m_longestPhrase = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return m_longestPhrase > 0;
  }

  /* Binds the window (?1 its first monad, ?2 its last, ?3 the first
   * monad that a phrase meeting it can start at) and steps the statement.
   * Column 1 is the first monad of a word, or the compact monads of a
   * phrase, which must meet overlap when it is given.  The records of the
   * fetch before are filled again, so that their strings keep their
   * buffers: a plain loop over rows allocates nothing once warm. */
  bool run(sqlite3_stmt* statement, const SetOfMonads& window, const SetOfMonads* overlap) {
    m_count = 0;
    const int parameters = sqlite3_bind_parameter_count(statement);
    sqlite3_bind_int(statement, 1, window.first());
    sqlite3_bind_int(statement, 2, window.last());
    if (parameters >= 3) {
      sqlite3_bind_int(statement, 3, window.first() - m_longestPhrase + 1);
    }
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
      if (m_count == m_rows.size()) {
        m_rows.emplace_back();
      }
      Row& row = m_rows[m_count];
      row.id_d = sqlite3_column_int(statement, 0);
      row.monad = 0;
      if (sqlite3_column_type(statement, 1) == SQLITE_INTEGER) {
        row.monad = sqlite3_column_int(statement, 1);
        row.monads.clear();
      } else {
        assignText(row.monads, statement, 1);
        if (overlap != nullptr && !meets(row.monads, *overlap)) {
          continue;
        }
      }
      assignText(row.text, statement, 2);
      row.number = sqlite3_column_int(statement, 3);
      row.enumValue = sqlite3_column_int(statement, 4);
      ++m_count;
    }
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
  }

  /* The text of a column into a kept string, its length taken from SQLite
   * rather than counted again. */
  static void assignText(std::string& to, sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) {
      to.clear();
      return;
    }
    to.assign(reinterpret_cast<const char*>(text),
              static_cast<size_t>(sqlite3_column_bytes(statement, column)));
  }

  /* Whether a range of the stored set lies in the window. */
  bool meets(const std::string& compact, const SetOfMonads& window) {
    m_monads.clear();
    m_monads.fromCompactString(compact);
    SOMConstIterator ranges = m_monads.constIterator();
    while (ranges.hasNext()) {
      const MonadSetElement& range = ranges.next();
      if (range.first() <= window.last() && range.last() >= window.first()) {
        return true;
      }
    }
    return false;
  }

  sqlite3* m_db;
  bool m_ok;
  int32_t m_longestPhrase;
  sqlite3_stmt* m_words = nullptr;
  sqlite3_stmt* m_phrasesStarting = nullptr;
  sqlite3_stmt* m_phrasesMeeting = nullptr;
  std::vector<Row> m_rows; /* the first m_count hold the last fetch's rows */
  size_t m_count = 0;
  SetOfMonads m_monads;
};

/*
 * The benchmarks: ours and the reference on the same windows, in turn.
 */

void runPair(benchmark::State& state, const ObjectType& type, eFetch fetch) {
  Layer layer(type);
  Reference reference;
  if (!CorpusFile::get().ok() || !layer.ok() || !reference.ok()) {
    state.SkipWithError("the corpus could not be opened");
    return;
  }
  Windows windows(static_cast<int32_t>(state.range(0)));
  SetOfMonads window;
  int64_t objects = 0;
  int64_t rounds = 0;
  bench_support::runInterleaved(state, [&](bool ours) {
    /* A new window for every round of both. */
    if (rounds++ % 2 == 0) {
      window = windows.next();
    }
    if (ours) {
      const int64_t found = layer.count(fetch, window);
      objects += found;
      return found >= 0;
    }
    return reference.fetch(type, fetch, window);
  });
  state.counters["objects"] =
      benchmark::Counter(static_cast<double>(objects) /
                         static_cast<double>(std::max<int64_t>(1, state.iterations())));
}

void BM_HavingMonadsIn_Words(benchmark::State& state) {
  runPair(state, kWords, kHavingMonadsIn);
}
void BM_GetInst_Words(benchmark::State& state) { runPair(state, kWords, kGetInst); }
void BM_HavingMonadsIn_Phrases(benchmark::State& state) {
  runPair(state, kPhrases, kHavingMonadsIn);
}
void BM_GetInst_Phrases(benchmark::State& state) { runPair(state, kPhrases, kGetInst); }

#define WINDOWS        \
  Arg(1)               \
      ->Arg(10)        \
      ->Arg(100)       \
      ->Arg(1000)      \
      ->Arg(10000)     \
      ->Arg(100000)    \
      ->Repetitions(5) \
      ->MinTime(0.3)   \
      ->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_HavingMonadsIn_Words)->WINDOWS;
BENCHMARK(BM_GetInst_Words)->WINDOWS;
BENCHMARK(BM_HavingMonadsIn_Phrases)->WINDOWS;
BENCHMARK(BM_GetInst_Phrases)->WINDOWS;

/* Before timing: the reference gives our rows, value for value. */
bool sameRows() {
  if (!CorpusFile::get().ok()) {
    return false;
  }
  Reference reference;
  if (!reference.ok()) {
    return false;
  }
  for (const ObjectType* type : {&kWords, &kPhrases}) {
    Layer layer(*type);
    if (!layer.ok()) {
      return false;
    }
    for (eFetch fetch : {kHavingMonadsIn, kGetInst}) {
      for (int32_t size : kWindowSizes) {
        Windows windows(size);
        for (int32_t i = 0; i < 5; ++i) {
          const SetOfMonads window = windows.next();
          std::vector<Row> ours;
          if (!layer.rows(fetch, window, ours) || !reference.fetch(*type, fetch, window)) {
            std::fputs(layer.errorMessage().c_str(), stderr);
            return false;
          }
          std::vector<Row> theirs = reference.rows();
          std::sort(ours.begin(), ours.end());
          std::sort(theirs.begin(), theirs.end());
          if (ours != theirs || (size >= 100 && ours.empty())) {
            std::fprintf(stderr, "Different rows: %s, %s in%s: %zu against %zu\n", type->name,
                         fetch == kGetInst ? "getInst" : "getObjectsHavingMonadsIn",
                         window.toString().c_str(), ours.size(), theirs.size());
            return false;
          }
        }
      }
    }
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  std::printf("\nMedian ratio of ours to the hand-written SQL, per window (goal: at most "
              "1.25):\n");
  const char* const pairs[] = {"BM_HavingMonadsIn_Words", "BM_GetInst_Words",
                               "BM_HavingMonadsIn_Phrases", "BM_GetInst_Phrases"};
  for (const char* pair : pairs) {
    std::vector<double> objects, ours, theirs;
    for (int32_t size : kWindowSizes) {
      const std::string name = std::string(pair) + "/" + long2string(size);
      reporter.printRatio(name, 1.25);
      RatioReporter::Figures figures;
      if (reporter.figures(name, figures)) {
        objects.push_back(figures.counter("objects"));
        ours.push_back(figures.ours);
        theirs.push_back(figures.reference);
      }
    }
    if (objects.size() >= 2) {
      std::printf("  %-44s per object: ours %.3f us, SQLite %.3f us\n", pair,
                  bench_support::leastSquaresSlope(objects, ours) * 1e6,
                  bench_support::leastSquaresSlope(objects, theirs) * 1e6);
    }
  }
}

/* Nothing is timed unless the reference gives our rows. */
bool ready() {
  if (!sameRows()) {
    std::fputs("The reference does not give our rows: nothing timed.\n", stderr);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, ready);
}
