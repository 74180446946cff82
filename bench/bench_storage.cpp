/*
 * The connection writing and reading a database file, plain and through
 * the page codec: 100 000 inserts in one transaction, then a full read-back
 * on a fresh connection (so every page comes from the file and, when
 * keyed, through the codec).  The run ends with the keyed/plain ratio.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "monadex/storage/sqlite3conn.h"

namespace {

using bench_support::BenchFolder;
using bench_support::RatioReporter;

const int ROWS = 100000;
const std::string KEY("\x91\x05\xf3\x7a\x80\xff\x11", 7);

bool writeRows(const std::string& path, const std::string& key) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
  SQLite3OmfConnection conn("omf", "");
  if (!conn.useDatabase(path, key, true) ||
      !conn.execCommand("PRAGMA synchronous = OFF;"
                        "CREATE TABLE forms (id INTEGER PRIMARY KEY, form TEXT NOT NULL, "
                        "tag INTEGER NOT NULL)") ||
      !conn.beginTransaction()) {
    return false;
  }
  for (int i = 0; i < ROWS; i++) {
    const std::string n = std::to_string(i);
    if (!conn.execCommand("INSERT INTO forms VALUES (" + n + ", 'hablaríamos-" + n + "', " +
                          std::to_string(i * 7 % 1000) + ")")) {
      return false;
    }
  }
  return conn.commitTransaction();
}

int64_t readRows(const std::string& path, const std::string& key) {
  SQLite3OmfConnection conn(path, key);
  int64_t sum = 0;
  if (!conn.execSelect("SELECT id, form, tag FROM forms")) {
    return -1;
  }
  bool more = conn.hasMoreTuples();
  std::string form;
  while (more) {
    int32_t id = 0;
    int32_t tag = 0;
    conn.accessTuple(0, id);
    conn.accessTuple(1, form);
    conn.accessTuple(2, tag);
    sum += id + tag + static_cast<int64_t>(form.size());
    conn.getNextTuple(more);
  }
  conn.finalize();
  return sum;
}

void runInsertsAndReadBack(benchmark::State& state, const std::string& key) {
  BenchFolder folder;
  const std::string path = folder.file("forms.db");
  for (auto _ : state) {
    if (!writeRows(path, key)) {
      state.SkipWithError("writing failed");
      break;
    }
    int64_t sum = readRows(path, key);
    if (sum < 0) {
      state.SkipWithError("reading failed");
      break;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * ROWS);
}

void BM_Storage_Plain(benchmark::State& state) {
  runInsertsAndReadBack(state, "");
}

void BM_Storage_Keyed(benchmark::State& state) {
  runInsertsAndReadBack(state, KEY);
}

BENCHMARK(BM_Storage_Plain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Storage_Keyed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void printRatio(const RatioReporter& reporter) {
  const double ratio = reporter.ratio("BM_Storage_Keyed", "BM_Storage_Plain");
  if (ratio >= 0) {
    std::printf("keyed/plain ratio: %.3f (goal: at most 1.25)\n", ratio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, RatioReporter::kRealTime, printRatio);
}
