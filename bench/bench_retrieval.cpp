/*
 * Retrieval of objects for query evaluation: getObjectsHavingMonadsIn (the
 * overlap fetch) and getInst (part_of and starts_in) over windows of 1, 100
 * and 10 000 monads of the corpus of bench_corpus.h (1 000 000 words and
 * 100 000 phrases, written once per run into a temporary file through the
 * layer's bulk createObjects).  Each runs beside one hand-written SQL query
 * on the same file in the same run, read through the SQLite API into plain
 * rows of the same values.  The windows move through the corpus by a fixed
 * sequence that ours and the reference share.  The run ends with the time
 * ratio of each pair.
 *
 * For words (single monads) the reference gives exactly our rows; this is
 * checked before anything is timed.  For phrases (several ranges each) no
 * plain SQL sees their gaps: the reference takes the objects whose extent
 * meets the window, a few more rows than ours.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>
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
    m_ok = db.createDatabase(m_path, kCSUTF8, "") && bench_corpus::createSchema(db, m_enumId) &&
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

/* Where the n-th window of a size starts: the same sequence for ours and
 * for the reference. */
class Windows {
public:
  explicit Windows(int32_t size) : m_size(size), m_random(19790101) {}
  SetOfMonads next() {
    const monad_m first =
        1 + static_cast<monad_m>(m_random() % static_cast<uint32_t>(bench_corpus::kWords - m_size));
    return SetOfMonads(first, first + m_size - 1);
  }

private:
  int32_t m_size;
  std::mt19937 m_random;
};

/*
 * Ours.
 */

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
      : m_db(CorpusFile::get().path(), ""), m_type(type),
        m_features(type.features(CorpusFile::get().enumId())), m_typeId(0) {
    bool exists = false;
    eObjectRangeType range_type = kORTSingleMonad;
    eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
    m_ok = m_db.objectTypeExists(type.name, exists, m_typeId, range_type, uniqueness) &&
           exists && m_db.getAll_m_1(m_all);
  }

  bool ok() const { return m_ok; }

  /* The objects found, or -1 on failure. */
  int64_t havingMonadsIn(const SetOfMonads& window) {
    Inst inst(m_features);
    if (!m_db.getObjectsHavingMonadsIn(m_type.name, m_typeId, m_type.rangeType, window, m_all,
                                       "", nullptr, m_features, "monads", &inst)) {
      return -1;
    }
    return count(inst);
  }

  int64_t partOf(const SetOfMonads& window) {
    Inst inst(m_features);
    if (!m_db.getInst(m_type.name, m_typeId, window, m_all, "", nullptr, m_features, "monads",
                      kMSOPartOf, &inst)) {
      return -1;
    }
    return count(inst);
  }

  /* The id_ds of the objects found. */
  std::set<id_d_t> idsHavingMonadsIn(const SetOfMonads& window) {
    Inst inst(m_features);
    m_db.getObjectsHavingMonadsIn(m_type.name, m_typeId, m_type.rangeType, window, m_all, "",
                                  nullptr, m_features, "monads", &inst);
    std::set<id_d_t> ids;
    InstSkipListConstIterator it = inst.getBody()->getSkipList().begin();
    while (it.hasNext()) ids.insert(it.next()->getID_D());
    return ids;
  }

  std::string errorMessage() { return m_db.errorMessage(); }

private:
  static int64_t count(const Inst& inst) {
    int64_t objects = 0;
    InstSkipListConstIterator it = inst.getBody()->getSkipList().begin();
    while (it.hasNext()) {
      benchmark::DoNotOptimize(it.next());
      ++objects;
    }
    return objects;
  }

  SQLite3OmfDB m_db;
  const ObjectType& m_type;
  std::list<FeatureInfo> m_features;
  id_d_t m_typeId;
  SetOfMonads m_all;
  bool m_ok;
};

/*
 * The reference: one query written by hand, its rows read into plain
 * records of the same values.
 */

struct Row {
  int32_t id_d;
  int32_t first;
  std::string monads;  /* phrases: the stored compact text */
  std::string text;
  int32_t number;
  int32_t enumValue;
};

class Reference {
public:
  Reference() : m_db(nullptr), m_longestPhrase(0) {
    m_ok = sqlite3_open_v2(CorpusFile::get().path().c_str(), &m_db, SQLITE_OPEN_READONLY,
                           nullptr) == SQLITE_OK &&
           sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
  }
  ~Reference() { sqlite3_close(m_db); }

  bool ok() const { return m_ok; }

  /* The words at the window's monads. */
  int64_t words(const SetOfMonads& window) {
    return run("SELECT object_id_d, first_monad, ftr_surface, ftr_frequency, ftr_pos\n"
               "FROM word_objects\n"
               "WHERE first_monad >= " + long2string(window.first()) +
                   " AND first_monad <= " + long2string(window.last()),
               false);
  }

  /* The phrases whose extent meets the window: those that start at most
   * the longest extent before it (the index on first_monad finds them). */
  int64_t phrases(const SetOfMonads& window) {
    if (m_longestPhrase == 0 && !readLongestPhrase()) {
      return -1;
    }
    return run("SELECT object_id_d, first_monad, monads, ftr_gloss, ftr_length, ftr_function\n"
               "FROM phrase_objects\n"
               "WHERE first_monad >= " +
                   long2string(window.first() - m_longestPhrase + 1) +
                   " AND first_monad <= " + long2string(window.last()) +
                   " AND last_monad >= " + long2string(window.first()),
               true);
  }

  std::set<id_d_t> ids() const {
    std::set<id_d_t> ids;
    for (const Row& row : m_rows) ids.insert(row.id_d);
    return ids;
  }

private:
  static std::string textOf(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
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

  int64_t run(const std::string& sql, bool with_monads) {
    m_rows.clear();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return -1;
    }
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
      int column = 0;
      Row row;
      row.id_d = sqlite3_column_int(statement, column++);
      row.first = sqlite3_column_int(statement, column++);
      if (with_monads) row.monads = textOf(statement, column++);
      row.text = textOf(statement, column++);
      row.number = sqlite3_column_int(statement, column++);
      row.enumValue = sqlite3_column_int(statement, column++);
      m_rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return result == SQLITE_DONE ? static_cast<int64_t>(m_rows.size()) : -1;
  }

  sqlite3* m_db;
  bool m_ok;
  int32_t m_longestPhrase;
  std::vector<Row> m_rows;
};

/*
 * The benchmarks: each pair runs the same windows.
 */

template <typename Fetch>
void runWindows(benchmark::State& state, bool ready, Fetch fetch) {
  if (!CorpusFile::get().ok() || !ready) {
    state.SkipWithError("the corpus could not be opened");
    return;
  }
  Windows windows(static_cast<int32_t>(state.range(0)));
  int64_t objects = 0;
  for (auto _ : state) {
    const int64_t found = fetch(windows.next());
    if (found < 0) {
      state.SkipWithError("the fetch failed");
      return;
    }
    objects += found;
  }
  state.counters["objects"] =
      benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kAvgIterations);
}

void BM_HavingMonadsIn_Words(benchmark::State& state) {
  Layer layer(kWords);
  runWindows(state, layer.ok(), [&](const SetOfMonads& w) { return layer.havingMonadsIn(w); });
}

void BM_GetInst_Words(benchmark::State& state) {
  Layer layer(kWords);
  runWindows(state, layer.ok(), [&](const SetOfMonads& w) { return layer.partOf(w); });
}

void BM_SQL_Words(benchmark::State& state) {
  Reference reference;
  runWindows(state, reference.ok(), [&](const SetOfMonads& w) { return reference.words(w); });
}

void BM_HavingMonadsIn_Phrases(benchmark::State& state) {
  Layer layer(kPhrases);
  runWindows(state, layer.ok(), [&](const SetOfMonads& w) { return layer.havingMonadsIn(w); });
}

void BM_SQL_Phrases(benchmark::State& state) {
  Reference reference;
  runWindows(state, reference.ok(), [&](const SetOfMonads& w) { return reference.phrases(w); });
}

#define WINDOWS \
  Arg(1)->Arg(100)->Arg(10000)->Repetitions(3)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_HavingMonadsIn_Words)->WINDOWS;
BENCHMARK(BM_GetInst_Words)->WINDOWS;
BENCHMARK(BM_SQL_Words)->WINDOWS;
BENCHMARK(BM_HavingMonadsIn_Phrases)->WINDOWS;
BENCHMARK(BM_SQL_Phrases)->WINDOWS;

/* Before timing: on words the reference gives our rows exactly. */
bool sameRows() {
  Layer layer(kWords);
  Reference reference;
  if (!CorpusFile::get().ok() || !layer.ok() || !reference.ok()) {
    return false;
  }
  for (int32_t size : {1, 100, 10000}) {
    Windows windows(size);
    for (int32_t i = 0; i < 20; ++i) {
      const SetOfMonads window = windows.next();
      if (reference.words(window) < 0 || layer.idsHavingMonadsIn(window) != reference.ids()) {
        std::fprintf(stderr, "Different rows in%s\n", window.toString().c_str());
        return false;
      }
    }
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  std::printf("\nCPU time ratio to the hand-written SQL, best of the repetitions "
              "(goal: at most 1.5):\n");
  const char* const pairs[][2] = {{"BM_HavingMonadsIn_Words", "BM_SQL_Words"},
                                  {"BM_GetInst_Words", "BM_SQL_Words"},
                                  {"BM_HavingMonadsIn_Phrases", "BM_SQL_Phrases"}};
  for (const auto& pair : pairs) {
    for (const char* window : {"1", "100", "10000"}) {
      const double ratio = reporter.ratio(std::string(pair[0]) + "/" + window,
                                          std::string(pair[1]) + "/" + window);
      if (ratio >= 0) {
        std::printf("  %-26s window %6s: %.3f\n", pair[0] + 3, window, ratio);
      }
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
  return bench_support::runBenchmarks(argc, argv, RatioReporter::kCPUTime, printRatios, ready);
}
