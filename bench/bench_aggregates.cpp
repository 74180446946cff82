/*
 * GET AGGREGATE FEATURES over the 1 000 000 words of the corpus of
 * bench_corpus.h (written once per run into a temporary file), run as TQL
 * text through MonadexEnv with printing off, beside the same aggregates as
 * one hand-written SQL statement on the same file, prepared, stepped and
 * finalized per round through the SQLite API.  Ours and the reference run
 * in turn; the run ends with the median ratio of each pair.
 *
 * Three pairs:
 * - all: MIN, MAX and SUM of the frequency and COUNT(*) over every word;
 * - constrained: the same over the nouns ([word pos = noun]);
 * - window: the same over the words of monads 1 to 100 000.
 *
 * Before anything is timed, both sides must give the same numbers; SQL
 * sums in 64 bits, so its sum is compared in the 32 bits to which ours
 * wraps (the corpus's sum leaves 32 bits).
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_support.h"
#include "monadex/foundation/table.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/monadex_environment.h"
#include "monadex/tql/tql_result.h"
#include "monadex/tql/tql_statement.h"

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

private:
  CorpusFile() : m_ok(false) {
    if (m_folder.path().empty()) {
      return;
    }
    m_path = m_folder.file("corpus.db");
    const Corpus corpus(bench_corpus::kWords, bench_corpus::kPhrases);
    SQLite3OmfDB db("omf", "");
    id_d_t enum_id = 0;
    m_ok = db.createDatabase(m_path, kCSUTF8, "") && bench_corpus::createSchema(db, enum_id) &&
           bench_corpus::writeCorpus(db, corpus, enum_id);
    if (!m_ok) {
      std::fputs(db.errorMessage().c_str(), stderr);
    }
  }

  bool m_ok;
  bench_support::BenchFolder m_folder;
  std::string m_path;
};

/* One pair: the TQL statement and the SQL statement that compute the same
 * four numbers, MIN, MAX, SUM and COUNT in the columns of either (ours
 * are written in the reverse order: the columns follow the function
 * chain, whose head is the function written last). */
struct Aggregate {
  const char* name;
  const char* tql;
  const char* sql;
};

const Aggregate kAggregates[] = {
    {"all",
     "GET AGGREGATE FEATURES COUNT(*), SUM(frequency), MAX(frequency), MIN(frequency) "
     "FROM OBJECTS [word] GO",
     "SELECT MIN(ftr_frequency), MAX(ftr_frequency), SUM(ftr_frequency), COUNT(*)\n"
     "FROM word_objects"},
    {"constrained",
     "GET AGGREGATE FEATURES COUNT(*), SUM(frequency), MAX(frequency), MIN(frequency) "
     "FROM OBJECTS [word pos = noun] GO",
     "SELECT MIN(ftr_frequency), MAX(ftr_frequency), SUM(ftr_frequency), COUNT(*)\n"
     "FROM word_objects\n"
     "WHERE ftr_pos = 0"},
    {"window",
     "GET AGGREGATE FEATURES COUNT(*), SUM(frequency), MAX(frequency), MIN(frequency) "
     "FROM OBJECTS IN {1-100000} [word] GO",
     "SELECT MIN(ftr_frequency), MAX(ftr_frequency), SUM(ftr_frequency), COUNT(*)\n"
     "FROM word_objects\n"
     "WHERE first_monad >= 1 AND first_monad <= 100000"},
};

/* MIN, MAX, SUM (in 32 bits) and COUNT. */
struct Numbers {
  int32_t min = 0;
  int32_t max = 0;
  int32_t sum = 0;
  int32_t count = 0;
  bool operator==(const Numbers& other) const {
    return min == other.min && max == other.max && sum == other.sum && count == other.count;
  }
};

/* Ours: the engine on the file, printing off. */
class Ours {
public:
  Ours()
      : m_env(new MonadexEnv(kOKConsole, kCSUTF8, "", "", "", CorpusFile::get().path(),
                             kSQLite3)) {}

  bool run(const Aggregate& aggregate, Numbers& numbers) {
    bool compiler_success = false;
    if (!m_env->executeString(aggregate.tql, compiler_success, false, false) ||
        !compiler_success) {
      return false;
    }
    const Statement* statement = m_env->getExecEnv()->getStatement();
    TQLResult* result = statement != nullptr ? statement->getResult() : nullptr;
    if (result == nullptr) {
      return false;
    }
    TableIterator row = result->iterator();
    if (!row.hasNext()) {
      return false;
    }
    const TableRow& cells = row.next();
    numbers.min = std::stoi(cells.getColumn(1));
    numbers.max = std::stoi(cells.getColumn(2));
    numbers.sum = std::stoi(cells.getColumn(3));
    numbers.count = std::stoi(cells.getColumn(4));
    return true;
  }

private:
  std::unique_ptr<MonadexEnv> m_env;
};

/* The reference: the SQL statement, read through the SQLite API. */
class Reference {
public:
  Reference() : m_db(nullptr) {
    m_ok = sqlite3_open_v2(CorpusFile::get().path().c_str(), &m_db,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
  }
  ~Reference() { sqlite3_close(m_db); }

  bool ok() const { return m_ok; }

  bool run(const Aggregate& aggregate, Numbers& numbers) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, aggregate.sql, -1, &statement, nullptr) != SQLITE_OK) {
      return false;
    }
    const bool row = sqlite3_step(statement) == SQLITE_ROW;
    if (row) {
      numbers.min = sqlite3_column_int(statement, 0);
      numbers.max = sqlite3_column_int(statement, 1);
      numbers.sum = static_cast<int32_t>(
          static_cast<uint32_t>(static_cast<uint64_t>(sqlite3_column_int64(statement, 2))));
      numbers.count = sqlite3_column_int(statement, 3);
    }
    sqlite3_finalize(statement);
    return row;
  }

private:
  sqlite3* m_db;
  bool m_ok;
};

void runPair(benchmark::State& state, const Aggregate& aggregate) {
  if (!CorpusFile::get().ok()) {
    state.SkipWithError("the corpus could not be made");
    return;
  }
  Ours ours;
  Reference reference;
  if (!reference.ok()) {
    state.SkipWithError("the corpus could not be opened");
    return;
  }
  Numbers numbers;
  bench_support::runInterleaved(state, [&](bool is_ours) {
    return is_ours ? ours.run(aggregate, numbers) : reference.run(aggregate, numbers);
  });
  benchmark::DoNotOptimize(numbers);
}

void BM_Aggregates_All(benchmark::State& state) { runPair(state, kAggregates[0]); }
void BM_Aggregates_Constrained(benchmark::State& state) { runPair(state, kAggregates[1]); }
void BM_Aggregates_Window(benchmark::State& state) { runPair(state, kAggregates[2]); }

BENCHMARK(BM_Aggregates_All)->Repetitions(5)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aggregates_Constrained)
    ->Repetitions(5)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aggregates_Window)->Repetitions(5)->Iterations(5)->Unit(benchmark::kMillisecond);

/* Before timing: both sides give the same numbers. */
bool sameNumbers() {
  if (!CorpusFile::get().ok()) {
    return false;
  }
  Ours ours;
  Reference reference;
  for (const Aggregate& aggregate : kAggregates) {
    Numbers ours_numbers;
    Numbers reference_numbers;
    if (!ours.run(aggregate, ours_numbers) || !reference.run(aggregate, reference_numbers) ||
        !(ours_numbers == reference_numbers) || ours_numbers.count == 0) {
      std::fprintf(stderr, "%s: ours %d %d %d %d, SQL %d %d %d %d\n", aggregate.name,
                   ours_numbers.min, ours_numbers.max, ours_numbers.sum, ours_numbers.count,
                   reference_numbers.min, reference_numbers.max, reference_numbers.sum,
                   reference_numbers.count);
      return false;
    }
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  std::printf("\nMedian ratio of ours to the SQL aggregate (goal: at most 1.5):\n");
  for (const char* name :
       {"BM_Aggregates_All", "BM_Aggregates_Constrained", "BM_Aggregates_Window"}) {
    reporter.printRatio(name, 1.5, "ms", 1e-3);
  }
}

bool ready() {
  if (!sameNumbers()) {
    std::fputs("The SQL aggregates do not give our numbers: nothing timed.\n", stderr);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, ready);
}
