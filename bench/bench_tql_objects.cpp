/*
 * Creating 1 000 000 objects from one TQL script: the script (the object
 * type, then CREATE OBJECTS statements of a batch of objects each between
 * BEGIN and COMMIT TRANSACTION) runs from its file through the engine's
 * driver onto a new database, beside plain SQLite inserting the same rows
 * into the same table with one prepared INSERT in one transaction, with
 * the settings of the engine's connection (no per-call mutex, synchronous
 * OFF, temporary store in memory, the same page cache).  Each
 * round ends with the rows counted in the file and their checksum
 * compared with the one the rows were made from.
 *
 * Before anything is timed, the program runs scripts of three sizes with
 * the same batch and prints each one's file size beside the peak of the
 * heap (every operator new counted) and of SQLite's own memory while it
 * ran: the peak follows the batch, not the script.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "bench_support.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3conn.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/monadex_environment.h"
#include "monadex/tql/tql_execute.h"

/* Heap bytes in use and their peak.  Each block carries its size in front
 * of it, so that delete can count it off. */
static size_t g_inUse = 0;
static size_t g_peak = 0;

void* operator new(size_t size) {
  void* block = std::malloc(size + alignof(std::max_align_t));
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  *static_cast<size_t*>(block) = size;
  g_inUse += size;
  g_peak = std::max(g_peak, g_inUse);
  return static_cast<char*>(block) + alignof(std::max_align_t);
}

void operator delete(void* pointer) noexcept {
  if (pointer != nullptr) {
    char* block = static_cast<char*>(pointer) - alignof(std::max_align_t);
    g_inUse -= *reinterpret_cast<size_t*>(block);
    std::free(block);
  }
}

void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

namespace {

using bench_support::BenchFolder;
using bench_support::RatioReporter;

const int32_t kObjects = 1000000;
const int32_t kBatch = 1000;

const char kWordType[] =
    "CREATE OBJECT TYPE WITH SINGLE RANGE OBJECTS [word surface : STRING; lemma : INTEGER; "
    "pos : INTEGER;] GO\n";

/* Object i: monads i..i+(i%3), a surface, a lemma and a part of speech;
 * every seventh surface has an apostrophe. */
std::string surfaceOf(int32_t i) {
  static const char* const kStems[] = {"casa", "cant", "bueno", "que", "ser"};
  return std::string(kStems[i % 5]) + (i % 7 == 0 ? "'" : "") + std::to_string(i);
}
int32_t lastOf(int32_t i) { return i + i % 3; }
int32_t lemmaOf(int32_t i) { return i % 4099; }
int32_t posOf(int32_t i) { return i % 11; }

/* What both sides' rows come to. */
int64_t checksumOf(int32_t objects) {
  int64_t sum = 0;
  for (int32_t i = 1; i <= objects; ++i) {
    sum += i + lastOf(i) + lemmaOf(i) + posOf(i) + static_cast<int64_t>(surfaceOf(i).size());
  }
  return sum;
}

/* The script of objects objects in batches of kBatch; its size. */
size_t writeScript(const std::string& path, int32_t objects) {
  std::ofstream out(path, std::ios::binary);
  out << kWordType << "BEGIN TRANSACTION GO\n";
  for (int32_t first = 1; first <= objects; first += kBatch) {
    out << "CREATE OBJECTS WITH OBJECT TYPE [word]\n";
    const int32_t end = std::min(objects, first + kBatch - 1);
    for (int32_t i = first; i <= end; ++i) {
      out << "CREATE OBJECT FROM MONADS = {" << i << "-" << lastOf(i) << "} WITH ID_D = " << i
          << " [surface := \"" << surfaceOf(i) << "\"; lemma := " << lemmaOf(i)
          << "; pos := " << posOf(i) << ";]\n";
    }
    out << "GO\n";
  }
  out << "COMMIT TRANSACTION GO\n";
  out.close();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<size_t>(in.tellg());
}

/* The rows of word_objects in the file and their checksum; -1 on
 * failure. */
int64_t checksumInFile(const std::string& path, int64_t& rows) {
  sqlite3* db = nullptr;
  int64_t sum = -1;
  rows = 0;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*), sum(object_id_d + last_monad + ftr_lemma + "
                           "ftr_pos + length(ftr_surface)) FROM word_objects",
                           -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
      rows = sqlite3_column_int64(query, 0);
      sum = sqlite3_column_int64(query, 1);
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return sum;
}

/* A new database file; with the word type for the reference, made by the
 * engine itself, so that both sides write into the same table (the script
 * makes it for ours). */
bool newDatabase(const std::string& path, bool with_type) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
  SQLite3OmfDB creator("omf", "");
  if (!creator.createDatabase(path, kCSUTF8, "")) {
    return false;
  }
  if (!with_type) {
    return true;
  }
  MonadexEnv env(kOKConsole, kCSUTF8, "", "", "", path, kSQLite3);
  bool compiler_success = false;
  return env.executeString(kWordType, compiler_success, false, false) && compiler_success;
}

/* Runs the script on the database; false when a statement failed. */
bool runScript(const std::string& database, const std::string& script) {
  MonadexEnv env(kOKConsole, kCSUTF8, "", "", "", database, kSQLite3);
  std::ifstream in(script, std::ios::binary);
  bool compiler_success = false;
  const bool db_success =
      executeTQLStream(env.getExecEnv(), in, compiler_success, false, true, nullptr);
  return db_success && compiler_success;
}

bool insertPlainly(const std::string& database, int32_t objects) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_stmt* insert = nullptr;
  /* The engine's connection runs without a per-call mutex, with
   * synchronous OFF, temporary tables in memory and its page cache; so
   * does the reference. */
  const std::string pragmas =
      "PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -" +
      std::to_string(SQLite3OmfConnection::PAGE_CACHE_KIB);
  bool ok = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "INSERT INTO word_objects(object_id_d,first_monad,last_monad,"
                               "ftr_surface,ftr_lemma,ftr_pos)VALUES(?,?,?,?,?,?)",
                               -1, &insert, nullptr) == SQLITE_OK;
  for (int32_t i = 1; ok && i <= objects; ++i) {
    const std::string surface = surfaceOf(i);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_int(insert, 2, i);
    sqlite3_bind_int(insert, 3, lastOf(i));
    sqlite3_bind_text(insert, 4, surface.data(), static_cast<int>(surface.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 5, lemmaOf(i));
    sqlite3_bind_int(insert, 6, posOf(i));
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

struct Files {
  BenchFolder folder;
  std::string script = folder.file("objects.tql");
  std::string database = folder.file("objects.db");
  std::string journal = folder.file("objects.db-journal");
  size_t scriptBytes = 0;
};

Files& files() {
  static Files f;
  return f;
}

void BM_CreateObjects(benchmark::State& state) {
  Files& f = files();
  if (f.scriptBytes == 0) {
    f.scriptBytes = writeScript(f.script, kObjects);
  }
  const int64_t expected = checksumOf(kObjects);
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    if (!newDatabase(f.database, !ours)) {
      return -1.0;
    }
    const double seconds = bench_support::secondsOf([&] {
      return ours ? runScript(f.database, f.script) : insertPlainly(f.database, kObjects);
    });
    int64_t rows = 0;
    if (checksumInFile(f.database, rows) != expected || rows != kObjects) {
      return -1.0;
    }
    return seconds;
  });
  state.counters["objects/s ours"] = benchmark::Counter(kObjects / state.counters["ours"]);
  state.counters["objects/s reference"] =
      benchmark::Counter(kObjects / state.counters["reference"]);
}

BENCHMARK(BM_CreateObjects)->Unit(benchmark::kSecond)->Iterations(2)->Repetitions(3);

/* The peak memory of scripts of three sizes with one batch. */
bool printPeakMemory() {
  Files& f = files();
  std::printf("Peak memory while a script runs (batches of %d objects):\n", kBatch);
  std::fflush(stdout);
  for (int32_t objects : {kObjects / 100, kObjects / 10, kObjects}) {
    const size_t bytes = writeScript(f.script, objects);
    if (!newDatabase(f.database, false)) {
      return false;
    }
    const size_t heap_before = g_inUse;
    g_peak = g_inUse;
    sqlite3_int64 sqlite_before = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    if (!runScript(f.database, f.script)) {
      std::printf("the script of %d objects failed\n", objects);
      return false;
    }
    std::printf("  %8d objects: script %7.1f MB, peak heap %6.2f MB, peak SQLite %6.2f MB\n",
                objects, static_cast<double>(bytes) / 1e6,
                static_cast<double>(g_peak - heap_before) / 1e6,
                static_cast<double>(sqlite3_memory_highwater(0) - sqlite_before) / 1e6);
    std::fflush(stdout);
  }
  f.scriptBytes = 0;
  return true;
}

void printRatios(const RatioReporter& reporter) {
  RatioReporter::Figures figures;
  if (!reporter.figures("BM_CreateObjects", figures)) {
    return;
  }
  std::printf("1 000 000 objects, TQL script / plain SQLite inserts (goal: at most 2):\n");
  std::printf("  ratio %.3f: ours %.0f objects/s, reference %.0f objects/s%s\n", figures.ratio,
              kObjects / figures.ours, kObjects / figures.reference,
              figures.ratio <= 2 ? "" : "  over the goal");
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, printPeakMemory);
}
