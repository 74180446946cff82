/*
 * The connection writing and reading a database file through the page
 * codec (keyed) beside the same work on a plain file, so that the ratio is
 * the codec's cost:
 * - Insert: 100 000 rows in one transaction through one prepared INSERT
 *   with bound values (execRepeated), into a new file;
 * - ReadBack: a full read of those rows on a fresh connection, so that
 *   every page comes from the file and, when keyed, through the codec.
 * Keyed and plain run in turn within each repetition, the making of the
 * files left out of the times; the run ends with the median keyed/plain
 * ratio of each.  Before anything is timed, both files are read back and
 * must give the same rows.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "monadex/storage/sqlite3conn.h"

namespace {

using bench_support::BenchFolder;
using bench_support::RatioReporter;

const int ROWS = 100000;
const std::string KEY("\x91\x05\xf3\x7a\x80\xff\x11", 7);

/* A new file with an empty table, on an open connection. */
bool makeFile(SQLite3OmfConnection& conn, const std::string& path, const std::string& key) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
  return conn.useDatabase(path, key, true) &&
         conn.execCommand("PRAGMA synchronous = OFF;"
                          "CREATE TABLE forms (id INTEGER PRIMARY KEY, form TEXT NOT NULL, "
                          "tag INTEGER NOT NULL)");
}

/* The inserts, timed: the seconds, or -1. */
double insertRows(const std::string& path, const std::string& key) {
  SQLite3OmfConnection conn("omf", "");
  if (!makeFile(conn, path, key)) {
    return -1;
  }
  std::vector<SQLite3Parameter> values(3);
  values[0].isText = values[2].isText = false;
  values[1].isText = true;
  return bench_support::secondsOf([&] {
    if (!conn.beginTransaction()) {
      return false;
    }
    for (int i = 0; i < ROWS; i++) {
      values[0].number = i;
      values[1].text = "hablaríamos-" + std::to_string(i);
      values[2].number = i * 7 % 1000;
      if (!conn.execRepeated("INSERT INTO forms VALUES (?, ?, ?)", values)) {
        return false;
      }
    }
    return conn.commitTransaction();
  });
}

/* Every row read on a fresh connection, summed into check; false on
 * failure. */
bool readRows(const std::string& path, const std::string& key, int64_t& check) {
  SQLite3OmfConnection conn(path, key);
  check = 0;
  if (!conn.execSelect("SELECT id, form, tag FROM forms")) {
    return false;
  }
  bool more = conn.hasMoreTuples();
  std::string form;
  while (more) {
    int32_t id = 0;
    int32_t tag = 0;
    if (!conn.accessTuple(0, id) || !conn.accessTuple(1, form) || !conn.accessTuple(2, tag)) {
      return false;
    }
    check = check * 31 + id + tag + static_cast<int64_t>(form.size()) + form.back();
    conn.getNextTuple(more);
  }
  conn.finalize();
  return true;
}

class Files {
public:
  Files() : m_plain(m_folder.file("plain.db")), m_keyed(m_folder.file("keyed.db")) {}
  const std::string& path(bool keyed) const { return keyed ? m_keyed : m_plain; }

private:
  BenchFolder m_folder;
  std::string m_plain;
  std::string m_keyed;
};

/* Ours is the keyed file, the reference the plain one. */
void BM_Insert(benchmark::State& state) {
  Files files;
  bench_support::runInterleavedTimed(
      state, [&](bool keyed) { return insertRows(files.path(keyed), keyed ? KEY : ""); });
  state.counters["rows"] = ROWS;
}

void BM_ReadBack(benchmark::State& state) {
  Files files;
  if (insertRows(files.path(false), "") < 0 || insertRows(files.path(true), KEY) < 0) {
    state.SkipWithError("writing failed");
    return;
  }
  bench_support::runInterleaved(state, [&](bool keyed) {
    int64_t check = 0;
    const bool read = readRows(files.path(keyed), keyed ? KEY : "", check);
    benchmark::DoNotOptimize(check);
    return read;
  });
  state.counters["rows"] = ROWS;
}

BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

/* Before timing: both files give the same rows. */
bool sameRows() {
  Files files;
  int64_t plain = 0;
  int64_t keyed = 0;
  if (insertRows(files.path(false), "") < 0 || insertRows(files.path(true), KEY) < 0 ||
      !readRows(files.path(false), "", plain) || !readRows(files.path(true), KEY, keyed) ||
      plain != keyed) {
    std::fputs("The keyed and the plain file do not give the same rows.\n", stderr);
    return false;
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  std::printf("\nMedian ratio of keyed (through the codec) to plain (goal: at most 1.05):\n");
  reporter.printRatio("BM_Insert", 1.05, "ms", 1e-3);
  reporter.printRatio("BM_ReadBack", 1.05, "ms", 1e-3);
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, sameRows);
}
