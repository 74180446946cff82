/*
 * Writing objects through TQL beside plain SQLite.
 *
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
 * One writing statement at a time: UPDATE OBJECTS BY ID_DS of one word's
 * feature, 200 words a round, each a statement of its own through an
 * environment kept open on a database of 100 000 words, beside one
 * prepared UPDATE of the same row on a copy of the file, with the
 * engine's settings and its journal mode (the journal emptied in place).
 * Four rows: each statement alone (the reference's UPDATE a transaction
 * of its own) or all 200 in a transaction of the caller's (one of the
 * reference's); of a plain text feature, or of one stored FROM SET, where
 * the reference looks the new string up in the set and adds it with
 * prepared statements too, in the UPDATE's transaction.  Before anything
 * is timed both sides write a round and must leave the same texts.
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

const int32_t kWordsToUpdate = 100000;
const int32_t kUpdatesARound = 200;

/* A round's updates: each a statement in a transaction of its own, or all
 * in one transaction of the caller's (the reference's one transaction);
 * of the plain text feature surface, or of gloss, stored FROM SET. */
struct UpdateKind {
  bool inTransaction;
  bool fromSet;
};

const char kGlossFeature[] = "UPDATE OBJECT TYPE [word ADD gloss : STRING FROM SET;] GO";

/* The text that update `n` gives its word: a new one each time, so that a
 * FROM SET update adds a string to the set as well. */
std::string updatedSurface(int64_t n) { return "u" + std::to_string(n); }
/* The word that update `n` changes: spread over the file. */
int32_t updatedWord(int64_t n) { return static_cast<int32_t>(n * 7919 % kWordsToUpdate) + 1; }

/* The engine's side: an environment kept open, one statement an update. */
class EngineUpdates {
public:
  EngineUpdates(const std::string& path, UpdateKind kind)
      : m_env(kOKConsole, kCSUTF8, "", "", "", path, kSQLite3), m_kind(kind) {}
  bool update(int64_t n) {
    return run("UPDATE OBJECTS BY ID_DS = " + std::to_string(updatedWord(n)) + " [word " +
               (m_kind.fromSet ? "gloss" : "surface") + " := \"" + updatedSurface(n) +
               "\";] GO");
  }
  bool begin() { return !m_kind.inTransaction || run("BEGIN TRANSACTION GO"); }
  bool commit() { return !m_kind.inTransaction || run("COMMIT TRANSACTION GO"); }

private:
  bool run(const std::string& tql) {
    bool compiler_success = false;
    return m_env.executeString(tql, compiler_success, false, false) && compiler_success;
  }

  MonadexEnv m_env;
  UpdateKind m_kind;
};

/* The reference, with the engine connection's settings: one prepared
 * UPDATE, each a transaction of its own or all in one.  A FROM SET
 * update looks its string up in the set, adds it when it is not there and
 * stores its id_d, all in one transaction, as a hand would that keeps the
 * set and the row together. */
class PlainUpdates {
public:
  PlainUpdates(const std::string& path, UpdateKind kind) : m_kind(kind) {
    const std::string pragmas =
        "PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY; PRAGMA journal_mode = TRUNCATE; "
        "PRAGMA cache_size = -" +
        std::to_string(SQLite3OmfConnection::PAGE_CACHE_KIB);
    m_ok =
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK &&
        sqlite3_exec(m_db, pragmas.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
        prepare(kind.fromSet ? "UPDATE word_objects SET ftr_gloss = ? WHERE object_id_d = ?"
                             : "UPDATE word_objects SET ftr_surface = ? WHERE object_id_d = ?",
                m_update);
    if (kind.fromSet) {
      m_ok = m_ok &&
             prepare("SELECT id_d FROM word_ftr_gloss_set WHERE string_value = ?", m_find) &&
             prepare("INSERT INTO word_ftr_gloss_set VALUES(NULL,?)", m_add);
    }
    m_ok = m_ok && prepare("BEGIN", m_begin) && prepare("COMMIT", m_commit);
  }
  ~PlainUpdates() {
    for (sqlite3_stmt* statement : {m_update, m_find, m_add, m_begin, m_commit}) {
      sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
  }
  PlainUpdates(const PlainUpdates&) = delete;
  PlainUpdates& operator=(const PlainUpdates&) = delete;

  bool update(int64_t n) {
    const std::string surface = updatedSurface(n);
    /* A lone plain UPDATE is a transaction of its own already. */
    const bool own_transaction = !m_kind.inTransaction && m_kind.fromSet;
    bool done = m_ok && (!own_transaction || step(m_begin));
    if (m_kind.fromSet) {
      done = done && bindText(m_find, surface) && setIdOf(surface);
      sqlite3_bind_int(m_update, 1, m_setId);
    } else {
      done = done && bindText(m_update, surface);
    }
    sqlite3_bind_int(m_update, 2, updatedWord(n));
    done = done && step(m_update) && sqlite3_changes(m_db) == 1;
    return done && (!own_transaction || step(m_commit));
  }
  bool begin() { return !m_kind.inTransaction || step(m_begin); }
  bool commit() { return !m_kind.inTransaction || step(m_commit); }

private:
  bool prepare(const char* sql, sqlite3_stmt*& statement) {
    return sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK;
  }
  static bool bindText(sqlite3_stmt* statement, const std::string& text) {
    return sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  /* Runs a statement that gives no row. */
  static bool step(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
  }
  /* The id_d of the string bound to m_find, added to the set when new. */
  bool setIdOf(const std::string& text) {
    const int found = sqlite3_step(m_find);
    if (found == SQLITE_ROW) {
      m_setId = sqlite3_column_int(m_find, 0);
    }
    sqlite3_reset(m_find);
    if (found == SQLITE_ROW) {
      return true;
    }
    if (found != SQLITE_DONE || !bindText(m_add, text) || !step(m_add)) {
      return false;
    }
    m_setId = static_cast<int32_t>(sqlite3_last_insert_rowid(m_db));
    return true;
  }

  UpdateKind m_kind;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_update = nullptr;
  sqlite3_stmt* m_find = nullptr;
  sqlite3_stmt* m_add = nullptr;
  sqlite3_stmt* m_begin = nullptr;
  sqlite3_stmt* m_commit = nullptr;
  int32_t m_setId = 0;
  bool m_ok = false;
};

/* The texts that updates first..first+count-1 gave their words, as the
 * file holds them (a FROM SET text through its set). */
std::string surfacesInFile(const std::string& path, bool from_set, int64_t first,
                           int64_t count) {
  sqlite3* db = nullptr;
  sqlite3_stmt* query = nullptr;
  std::string surfaces;
  const char* sql = from_set ? "SELECT s.string_value FROM word_objects w\n"
                               "JOIN word_ftr_gloss_set s ON s.id_d = w.ftr_gloss\n"
                               "WHERE w.object_id_d = ?"
                             : "SELECT ftr_surface FROM word_objects WHERE object_id_d = ?";
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK) {
    for (int64_t n = first; n < first + count; ++n) {
      sqlite3_bind_int(query, 1, updatedWord(n));
      if (sqlite3_step(query) == SQLITE_ROW) {
        surfaces += reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      }
      surfaces += "\n";
      sqlite3_reset(query);
    }
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return surfaces;
}

/* Both files hold the same 100 000 words, made once by the script, and
 * the FROM SET feature gloss (every word's the empty string). */
bool makeWordsToUpdate(const std::string& ours, const std::string& reference,
                       const std::string& script) {
  writeScript(script, kWordsToUpdate);
  if (!newDatabase(ours, false) || !runScript(ours, script)) {
    return false;
  }
  {
    MonadexEnv env(kOKConsole, kCSUTF8, "", "", "", ours, kSQLite3);
    bool compiler_success = false;
    if (!env.executeString(kGlossFeature, compiler_success, false, false) ||
        !compiler_success) {
      return false;
    }
  }
  std::ifstream in(ours, std::ios::binary);
  std::ofstream out(reference, std::ios::binary);
  out << in.rdbuf();
  return static_cast<bool>(out);
}

/* Rounds of kUpdatesARound updates of one kind on each side in turn; both
 * must store the same texts in their first round before anything is
 * timed. */
void runUpdates(benchmark::State& state, UpdateKind kind) {
  BenchFolder folder;
  const std::string ours_path = folder.file("ours.db");
  const std::string reference_path = folder.file("reference.db");
  if (!makeWordsToUpdate(ours_path, reference_path, folder.file("words.tql"))) {
    state.SkipWithError("the words were not made");
    return;
  }
  EngineUpdates ours(ours_path, kind);
  PlainUpdates reference(reference_path, kind);
  int64_t next[2] = {0, 0};
  auto round = [&](bool is_ours) {
    int64_t& n = next[is_ours ? 1 : 0];
    if (!(is_ours ? ours.begin() : reference.begin())) {
      return false;
    }
    for (int32_t i = 0; i < kUpdatesARound; ++i, ++n) {
      if (!(is_ours ? ours.update(n) : reference.update(n))) {
        return false;
      }
    }
    return is_ours ? ours.commit() : reference.commit();
  };
  if (!round(true) || !round(false) ||
      surfacesInFile(ours_path, kind.fromSet, 0, kUpdatesARound) !=
          surfacesInFile(reference_path, kind.fromSet, 0, kUpdatesARound)) {
    state.SkipWithError("the two sides did not store the same texts");
    return;
  }
  bench_support::runInterleaved(state, round);
  state.counters["statements"] = kUpdatesARound;
}

void BM_UpdateOneWordAStatement(benchmark::State& state) { runUpdates(state, {false, false}); }
void BM_UpdateOneWordFromSetAStatement(benchmark::State& state) {
  runUpdates(state, {false, true});
}
void BM_UpdateOneWordInATransaction(benchmark::State& state) {
  runUpdates(state, {true, false});
}
void BM_UpdateOneWordFromSetInATransaction(benchmark::State& state) {
  runUpdates(state, {true, true});
}

/* Every update row: rounds of 200 statements, timed over a second, five
 * times. */
void asUpdateRow(benchmark::internal::Benchmark* row) {
  row->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
}

BENCHMARK(BM_UpdateOneWordAStatement)->Apply(asUpdateRow);
BENCHMARK(BM_UpdateOneWordFromSetAStatement)->Apply(asUpdateRow);
BENCHMARK(BM_UpdateOneWordInATransaction)->Apply(asUpdateRow);
BENCHMARK(BM_UpdateOneWordFromSetInATransaction)->Apply(asUpdateRow);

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
  if (reporter.figures("BM_CreateObjects", figures)) {
    std::printf("1 000 000 objects, TQL script / plain SQLite inserts (goal: at most 2):\n");
    std::printf("  ratio %.3f: ours %.0f objects/s, reference %.0f objects/s%s\n",
                figures.ratio, kObjects / figures.ours, kObjects / figures.reference,
                figures.ratio <= 2 ? "" : "  over the goal");
  }
  std::printf("One word updated a statement, TQL / a prepared UPDATE, per statement:\n");
  for (const char* name :
       {"BM_UpdateOneWordAStatement", "BM_UpdateOneWordFromSetAStatement",
        "BM_UpdateOneWordInATransaction", "BM_UpdateOneWordFromSetInATransaction"}) {
    if (reporter.figures(name, figures)) {
      std::printf("  %-38s %.3f  (ours %.1f us, reference %.1f us)\n", name, figures.ratio,
                  figures.ours / kUpdatesARound * 1e6,
                  figures.reference / kUpdatesARound * 1e6);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, printPeakMemory);
}
