/*
 * Reading TQL: splitting, scanning and parsing a 5 MB script of object
 * creations, in statements per second, beside SQLite preparing an INSERT
 * of the same values for every statement.
 *
 * BM_SplitScanParse_Ours measures the driver's path per statement up to
 * its passes (a new scanner and parser, the tokens, the statement built
 * and freed).  BM_SplitScan_Ours reads every token of every statement.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "monadex/foundation/token.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_gq_scanner.h"
#include "monadex/tql/tql_scanner.h"

namespace {

using bench_support::RatioReporter;

const size_t kScriptBytes = 5 * 1024 * 1024;
const int64_t kTokensPerStatement = 28;

struct Scripts {
  std::string tql;
  std::vector<std::string> sql;
};

/* One object per monad: a surface (every seventh with an escape), a lemma
 * and a part of speech, as TQL and as SQL. */
const Scripts& scripts() {
  static const Scripts s = [] {
    static const char* const kLemmas[] = {"casa", "cantar", "ser", "bueno", "que"};
    static const char* const kPsp[] = {"noun", "verb", "verb", "adjective", "conjunction"};
    Scripts made;
    for (int i = 1; made.tql.size() < kScriptBytes; ++i) {
      const std::string n = std::to_string(i);
      const std::string lemma = kLemmas[i % 5];
      const std::string surface = lemma + (i % 7 == 0 ? "\\n" : "") + n;
      made.tql += "CREATE OBJECT FROM MONADS = { " + n + " } WITH ID_D = " + n +
                  " [word surface := \"" + surface + "\"; lemma := \"" + lemma +
                  "\"; psp := " + kPsp[i % 5] + "; ] GO\n";
      made.sql.push_back("INSERT INTO word_objects (object_id_d, first_monad, last_monad, "
                         "ftr_surface, ftr_lemma, ftr_psp) VALUES (" +
                         n + ", " + n + ", " + n + ", '" + surface + "', '" + lemma + "', " +
                         std::to_string(i % 5) + ")");
    }
    return made;
  }();
  return s;
}

/* Calls read for the text of every statement of the script, " GO"
 * appended as the driver appends it; the number of statements. */
template <typename Read>
int64_t forEachStatement(Read read) {
  std::istringstream input(scripts().tql);
  TQLGQScanner splitter(input);
  int64_t count = 0;
  do {
    std::string text = splitter.scan();
    if (text.find_first_not_of(" \t\n\r") == std::string::npos) {
      continue;
    }
    text += " GO";
    read(text);
    ++count;
  } while (!splitter.atEnd());
  return count;
}

void countStatements(benchmark::State& state, int64_t statements) {
  state.counters["statements/s"] =
      benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(scripts().tql.size()));
}

void BM_SplitScan_Ours(benchmark::State& state) {
  int64_t statements = 0;
  for (auto _ : state) {
    int64_t tokens = 0;
    const int64_t count = forEachStatement([&](const std::string& text) {
      TQLScanner scanner(text);
      Token token;
      while (scanner.scan(&token) != 0) {
        ++tokens;
        token.clear();
      }
    });
    if (count != static_cast<int64_t>(scripts().sql.size()) ||
        tokens != count * kTokensPerStatement) {
      state.SkipWithError("the script was not read as written");
      return;
    }
    statements += count;
  }
  countStatements(state, statements);
}

void BM_SplitScanParse_Ours(benchmark::State& state) {
  TQLExecEnv env(nullptr, nullptr);
  int64_t statements = 0;
  for (auto _ : state) {
    const int64_t count = forEachStatement([&](const std::string& text) {
      env.clean();
      env.getError().clearError();
      TQLScanner::handOver(&env, new TQLScanner(text));
      benchmark::DoNotOptimize(parseTQL(&env));
    });
    if (count != static_cast<int64_t>(scripts().sql.size())) {
      state.SkipWithError("the script was not read as written");
      return;
    }
    statements += count;
  }
  countStatements(state, statements);
}

void BM_Prepare_SQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(
      db,
      "CREATE TABLE word_objects (object_id_d INTEGER PRIMARY KEY, first_monad INTEGER, "
      "last_monad INTEGER, ftr_surface TEXT, ftr_lemma TEXT, ftr_psp INTEGER)",
      nullptr, nullptr, nullptr);
  int64_t statements = 0;
  for (auto _ : state) {
    for (const std::string& sql : scripts().sql) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement,
                             nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
      }
      sqlite3_finalize(statement);
    }
    statements += static_cast<int64_t>(scripts().sql.size());
  }
  sqlite3_close(db);
  countStatements(state, statements);
}

BENCHMARK(BM_SplitScan_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitScanParse_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prepare_SQLite)->Unit(benchmark::kMillisecond);

void printRatios(const RatioReporter& reporter) {
  const double scan = reporter.ratio("BM_SplitScan_Ours", "BM_Prepare_SQLite");
  const double parse = reporter.ratio("BM_SplitScanParse_Ours", "BM_Prepare_SQLite");
  if (scan >= 0 && parse >= 0) {
    std::printf("split+scan / sqlite3_prepare time ratio: %.3f\n", scan);
    std::printf("split+scan+parse / sqlite3_prepare time ratio: %.3f\n", parse);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, RatioReporter::kRealTime, printRatios);
}
