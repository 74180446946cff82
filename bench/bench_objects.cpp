/*
 * Bulk creation of objects: the corpus of bench_corpus.h (1 000 000 words
 * and 100 000 phrases) written by SQLite3OmfDB::createObjects in one
 * transaction, beside plain SQLite inserting the same rows into the same
 * tables of the same kind of file (made by the same schema operations, with
 * the same pragmas) in one transaction, through one prepared INSERT per
 * table with bound values.  Ours also checks every object before writing,
 * and keeps min_m, max_m, the largest object lengths and the id_d sequence;
 * the reference does not.  The two run in turn within each repetition, the
 * making of the empty file left out of the times; the run ends with the
 * median ratio.  Before anything is timed, both write once and the two
 * tables of the two files are compared row for row.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

/* Ours into a new file: the seconds, or -1. */
double writeOurs(const std::string& path) {
  id_d_t enum_id = 0;
  if (!makeEmptyDatabase(path, enum_id)) {
    return -1;
  }
  std::unique_ptr<SQLite3OmfDB> db(new SQLite3OmfDB(path, ""));
  return bench_support::secondsOf([&] {
    if (!bench_corpus::writeCorpus(*db, corpus(), enum_id)) {
      std::fputs(db->errorMessage().c_str(), stderr);
      return false;
    }
    db.reset();
    return true;
  });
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

/* The reference into a new file: the seconds, or -1. */
double writePlainly(const std::string& path) {
  id_d_t enum_id = 0;
  sqlite3* db = nullptr;
  if (!makeEmptyDatabase(path, enum_id) || sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA temp_store = MEMORY; PRAGMA synchronous = OFF", nullptr,
                   nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  const Corpus& objects = corpus();
  return bench_support::secondsOf([&] {
    const bool ok =
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
        insertPlainly(db,
                      "INSERT INTO word_objects (object_id_d, first_monad, ftr_surface, "
                      "ftr_frequency, ftr_pos) VALUES (?, ?, ?, ?, ?)",
                      objects.words(), false) &&
        insertPlainly(
            db,
            "INSERT INTO phrase_objects (object_id_d, first_monad, last_monad, "
            "monads, ftr_gloss, ftr_length, ftr_function) VALUES (?, ?, ?, ?, ?, ?, ?)",
            objects.phrases(), true) &&
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
  });
}

void BM_CreateObjects(benchmark::State& state) {
  BenchFolder folder;
  const std::string ours = folder.file("ours.db");
  const std::string plain = folder.file("plain.db");
  bench_support::runInterleavedTimed(
      state, [&](bool is_ours) { return is_ours ? writeOurs(ours) : writePlainly(plain); });
  state.counters["objects"] = bench_corpus::kWords + bench_corpus::kPhrases;
}

BENCHMARK(BM_CreateObjects)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

/* Every row of a table, in id_d order, as text. */
bool dumpTable(const std::string& path, const char* table, std::vector<std::string>& rows) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY object_id_d";
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
  while (ok && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const unsigned char* text = sqlite3_column_text(statement, column);
      row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      row += '|';
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return ok;
}

/* Before timing: both write, and the tables hold the same rows. */
bool sameTables() {
  BenchFolder folder;
  const std::string ours = folder.file("ours.db");
  const std::string plain = folder.file("plain.db");
  if (writeOurs(ours) < 0 || writePlainly(plain) < 0) {
    std::fputs("Writing the corpus failed.\n", stderr);
    return false;
  }
  for (const char* table : {"word_objects", "phrase_objects"}) {
    std::vector<std::string> ours_rows;
    std::vector<std::string> plain_rows;
    if (!dumpTable(ours, table, ours_rows) || !dumpTable(plain, table, plain_rows) ||
        ours_rows != plain_rows || ours_rows.empty()) {
      std::fprintf(stderr, "The two files differ in %s: %zu rows against %zu.\n", table,
                   ours_rows.size(), plain_rows.size());
      return false;
    }
  }
  return true;
}

void printRatio(const RatioReporter& reporter) {
  std::printf("\nMedian ratio of createObjects to plain prepared inserts (goal: at most "
              "1.3):\n");
  reporter.printRatio("BM_CreateObjects", 1.3, "ms", 1e-3);
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatio, sameTables);
}
