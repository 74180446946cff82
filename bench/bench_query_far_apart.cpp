/*
 * Topographic queries on a database whose few objects lie far apart: three
 * words at monads 1, 2099999999 and 2100000000, the ends of the monads a
 * database may hold.  An OR, a leading NOTEXIST and a leading optional gap
 * must cost what the objects cost, not what the 2100000000 monads between
 * them would; the goal is under 10 ms a statement.
 *
 * Each query runs from text to sheaf through the engine, beside the SQL a
 * programmer would write for the same answer on the same file, run through
 * plain SQLite with its statement prepared once.  Each query has a known
 * answer that holds (a failed query gives none): its straws, each with the
 * id_ds of its words, and before anything is timed both sides must give
 * it.  A NOTEXIST alone that holds has no straw to show, which a failed
 * query would not tell apart from an empty list of words.
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/tql/monadex_environment.h"

namespace {

using bench_support::RatioReporter;

typedef std::vector<int32_t> Ids;

/* Whether the query holds, and the id_ds of each straw's words, straw by
 * straw. */
struct Answer {
  bool holds = false;
  std::vector<Ids> straws;

  bool operator==(const Answer& other) const {
    return holds == other.holds && straws == other.straws;
  }
};

/* The answer of a sheaf. */
Answer answerOf(const Sheaf& sheaf) {
  Answer answer;
  answer.holds = !sheaf.isFail();
  SheafConstIterator straws = sheaf.constIterator();
  while (straws.hasNext()) {
    Ids ids;
    StrawConstIterator mos = straws.next()->constIterator();
    while (mos.hasNext()) {
      const MatchedObject* mo = mos.next();
      if (mo->isObject()) {
        ids.push_back(mo->getID_D());
      }
    }
    answer.straws.push_back(ids);
  }
  return answer;
}

class Ours {
public:
  /* Nothing is printed: the statements run without a result document. */
  explicit Ours(const std::string& path)
      : m_env(new MonadexEnv(kOKConsole, kCSUTF8, "", "", "", "", kSQLite3)) {
    m_ok = run("CREATE DATABASE '" + path + "' GO USE DATABASE '" + path +
               "' GO CREATE OBJECT TYPE [word n : integer;] GO "
               "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word n := 1;] GO "
               "CREATE OBJECT FROM MONADS = {2099999999} WITH ID_D = 2 [word n := 2;] GO "
               "CREATE OBJECT FROM MONADS = {2100000000} WITH ID_D = 3 [word n := 3;] GO");
  }

  bool ok() const { return m_ok; }

  /* The statement's answer, or false when it did not run. */
  bool answer(const std::string& tql, Answer& out) {
    if (!run(tql)) {
      return false;
    }
    std::unique_ptr<Sheaf> sheaf(m_env->takeOverSheaf());
    if (!sheaf) {
      return false;
    }
    out = answerOf(*sheaf);
    return true;
  }

private:
  bool run(const std::string& tql) {
    bool compiled = false;
    return m_env->executeString(tql, compiled, false, false) && compiled;
  }

  std::unique_ptr<MonadexEnv> m_env;
  bool m_ok;
};

class Reference {
public:
  explicit Reference(const std::string& path) : m_db(nullptr) {
    m_ok = bench_support::openReference(path, &m_db);
  }
  ~Reference() {
    for (sqlite3_stmt* statement : m_statements) {
      sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool ok() const { return m_ok; }

  /* Prepares sql once; its number for answer(). */
  int prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n%s\n", sql.c_str(), sqlite3_errmsg(m_db));
      return -1;
    }
    m_statements.push_back(statement);
    return static_cast<int>(m_statements.size()) - 1;
  }

  /* The query holds when it gives a row.  Each row is a straw of the
   * id_ds in its columns, but for a row of one NULL: the answer of a query
   * that holds without straws. */
  bool answer(int number, Answer& out) {
    sqlite3_stmt* statement = m_statements[number];
    out = Answer();
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
      out.holds = true;
      if (sqlite3_column_type(statement, 0) == SQLITE_NULL) {
        continue;
      }
      Ids ids;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        ids.push_back(sqlite3_column_int(statement, c));
      }
      out.straws.push_back(ids);
    }
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
  }

private:
  sqlite3* m_db;
  bool m_ok;
  std::vector<sqlite3_stmt*> m_statements;
};

struct Query {
  const char* name;
  std::string tql;
  std::string sql;
  Answer known;
  int prepared;
};

struct Setup {
  bench_support::BenchFolder folder;
  std::unique_ptr<Ours> ours;
  std::unique_ptr<Reference> reference;
  std::vector<Query> queries;
};
Setup& setup() {
  static Setup s;
  return s;
}

/* Three queries that once walked the span, and one whose first block
 * always followed its candidates, for comparison.  The leading NOTEXIST
 * alone holds (no word has n = 5), without straws. */
std::vector<Query> makeQueries() {
  return {
      {"Or", "SELECT ALL OBJECTS WHERE [word n = 1] OR [word n = 3] GO",
       "SELECT object_id_d FROM word_objects WHERE ftr_n = 1 OR ftr_n = 3 "
       "ORDER BY first_monad",
       {true, {{1}, {3}}}, -1},
      {"LeadingNotExist", "SELECT ALL OBJECTS WHERE NOTEXIST [word n = 5] [word n = 3] GO",
       "SELECT object_id_d FROM word_objects WHERE ftr_n = 3 AND NOT EXISTS "
       "(SELECT 1 FROM word_objects WHERE ftr_n = 5)",
       {true, {{3}}}, -1},
      {"LeadingNotExistAlone", "SELECT ALL OBJECTS WHERE NOTEXIST [word n = 5] GO",
       "SELECT NULL WHERE NOT EXISTS (SELECT 1 FROM word_objects WHERE ftr_n = 5)", {true, {}},
       -1},
      {"LeadingOptionalGap", "SELECT ALL OBJECTS WHERE [gap? ] [word n = 3] GO",
       "SELECT object_id_d FROM word_objects WHERE ftr_n = 3", {true, {{3}}}, -1},
      {"ObjectBlock", "SELECT ALL OBJECTS WHERE [word n = 3] GO",
       "SELECT object_id_d FROM word_objects WHERE ftr_n = 3", {true, {{3}}}, -1},
  };
}

void runQuery(benchmark::State& state, size_t index) {
  Setup& s = setup();
  const Query& query = s.queries[index];
  bench_support::runInterleaved(state, [&](bool ours) {
    Answer answer;
    const bool done =
        ours ? s.ours->answer(query.tql, answer) : s.reference->answer(query.prepared, answer);
    benchmark::DoNotOptimize(answer.straws.data());
    return done;
  });
}

bool ready() {
  Setup& s = setup();
  if (s.folder.path().empty()) {
    std::fputs("No folder for the database.\n", stderr);
    return false;
  }
  const std::string path = s.folder.file("far_apart.db");
  s.ours.reset(new Ours(path));
  s.reference.reset(new Reference(path));
  if (!s.ours->ok() || !s.reference->ok()) {
    std::fputs("The far-apart database could not be made.\n", stderr);
    return false;
  }
  s.queries = makeQueries();
  for (Query& query : s.queries) {
    query.prepared = s.reference->prepare(query.sql);
    Answer ours;
    Answer theirs;
    if (query.prepared < 0 || !s.reference->answer(query.prepared, theirs) ||
        !s.ours->answer(query.tql, ours)) {
      std::fprintf(stderr, "%s did not run\n", query.name);
      return false;
    }
    if (!query.known.holds || !(ours == query.known) || !(theirs == query.known)) {
      std::fprintf(stderr,
                   "%s: not the known answer (%zu straws; ours %s %zu, the reference %s "
                   "%zu)\n",
                   query.name, query.known.straws.size(), ours.holds ? "holds" : "fails",
                   ours.straws.size(), theirs.holds ? "holds" : "fails",
                   theirs.straws.size());
      return false;
    }
    std::printf("%-22s holds, %zu straws  %s\n", query.name, ours.straws.size(),
                query.tql.c_str());
  }
  for (size_t i = 0; i < s.queries.size(); ++i) {
    benchmark::RegisterBenchmark(("BM_FarApart_" + std::string(s.queries[i].name)).c_str(),
                                 [i](benchmark::State& state) { runQuery(state, i); })
        ->Repetitions(5)
        ->MinTime(0.2)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  std::printf("\nSpan of 2100000000 monads, three words (goal: ours under 10 ms a statement):\n");
  for (const Query& query : setup().queries) {
    const std::string name = "BM_FarApart_" + std::string(query.name);
    RatioReporter::Figures f;
    if (reporter.figures(name, f)) {
      std::printf("  %-34s ours %9.1f us%s, reference %7.1f us, ratio %.2f\n", name.c_str(),
                  f.ours * 1e6, f.ours < 0.010 ? "" : " (over 10 ms)", f.reference * 1e6,
                  f.ratio);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, ready);
}
