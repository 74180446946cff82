/*
 * Bulk creation of objects: the corpus of bench_corpus.h (1 000 000 words
 * and 100 000 phrases) written by SQLite3OmfDB::createObjects in one
 * transaction, beside plain SQLite inserting the same rows into the same
 * tables of the same kind of file (made by the same schema operations, with
 * the same pragmas) in one transaction, through one prepared INSERT per
 * table with bound values.  Ours also keeps min_m, max_m, the largest
 * object lengths and the id_d sequence; the reference does not.  The run
 * ends with the ratio of the two times.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_corpus.h"
#include "bench_support.h"
#include "monadex/storage/sqlite3omfdb.h"

namespace {

using bench_corpus::Corpus;
using bench_support::BenchFolder;
using bench_support::RatioReporter;

const Corpus& corpus() {
  static const Corpus objects(bench_corpus::kWords, bench_corpus::kPhrases);
  return objects;
}

/* A new database file with the corpus's schema and no objects. */
bool makeEmptyDatabase(const std::string& path, id_d_t& enum_id) {
  std::remove(path.c_str());
  SQLite3OmfDB db("omf", "");
  return db.createDatabase(path, kCSUTF8, "") && bench_corpus::createSchema(db, enum_id);
}

void BM_CreateObjects_Ours(benchmark::State& state) {
  BenchFolder folder;
  const std::string path = folder.file("ours.db");
  const Corpus& objects = corpus();
  for (auto _ : state) {
    state.PauseTiming();
    id_d_t enum_id = 0;
    if (!makeEmptyDatabase(path, enum_id)) {
      state.SkipWithError("making the database failed");
      break;
    }
    std::unique_ptr<SQLite3OmfDB> db(new SQLite3OmfDB(path, ""));
    state.ResumeTiming();
    if (!bench_corpus::writeCorpus(*db, objects, enum_id)) {
      std::fputs(db->errorMessage().c_str(), stderr);
      state.SkipWithError("createObjects failed");
      break;
    }
    db.reset();
  }
  state.SetItemsProcessed(state.iterations() * (bench_corpus::kWords + bench_corpus::kPhrases));
}

/* Runs one INSERT of the reference for every object of a list. */
bool insertPlainly(sqlite3* db, const char* sql, const std::list<InstObject*>& objects,
                   bool multiple_range) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    return false;
  }
  bool ok = true;
  SetOfMonads monads;
  for (const InstObject* object : objects) {
    int column = 1;
    sqlite3_bind_int(statement, column++, object->getID_D());
    sqlite3_bind_int(statement, column++, object->first());
    std::string compact;
    if (multiple_range) {
      monads.clear();
      object->getMonads(monads);
      compact = monads.toCompactString();
      sqlite3_bind_int(statement, column++, object->last());
      sqlite3_bind_text(statement, column++, compact.data(), static_cast<int>(compact.size()),
                        SQLITE_STATIC);
    }
    const std::string text = object->getFeature(0)->getString();
    sqlite3_bind_text(statement, column++, text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(statement, column++, object->getFeature(1)->getInt());
    sqlite3_bind_int(statement, column++, object->getFeature(2)->getEnum());
    ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    if (!ok) {
      break;
    }
  }
  sqlite3_finalize(statement);
  return ok;
}

void BM_CreateObjects_PlainSQLite(benchmark::State& state) {
  BenchFolder folder;
  const std::string path = folder.file("plain.db");
  const Corpus& objects = corpus();
  for (auto _ : state) {
    state.PauseTiming();
    id_d_t enum_id = 0;
    sqlite3* db = nullptr;
    if (!makeEmptyDatabase(path, enum_id) || sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA temp_store = MEMORY; PRAGMA synchronous = OFF", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
      state.SkipWithError("making the database failed");
      sqlite3_close(db);
      break;
    }
    state.ResumeTiming();
    const bool ok =
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
        insertPlainly(db,
                      "INSERT INTO word_objects (object_id_d, first_monad, ftr_surface, "
                      "ftr_frequency, ftr_pos) VALUES (?, ?, ?, ?, ?)",
                      objects.words(), false) &&
        insertPlainly(db,
                      "INSERT INTO phrase_objects (object_id_d, first_monad, last_monad, "
                      "monads, ftr_gloss, ftr_length, ftr_function) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      objects.phrases(), true) &&
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) {
      state.SkipWithError("inserting failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * (bench_corpus::kWords + bench_corpus::kPhrases));
}

BENCHMARK(BM_CreateObjects_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateObjects_PlainSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);

void printRatio(const RatioReporter& reporter) {
  const double ratio = reporter.ratio("BM_CreateObjects_Ours", "BM_CreateObjects_PlainSQLite");
  if (ratio >= 0) {
    std::printf("createObjects/plain SQLite time ratio: %.3f (goal: at most 2)\n", ratio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, RatioReporter::kRealTime, printRatio);
}
