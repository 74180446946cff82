/*
 * The two sides of the query benchmarks (bench_query,
 * bench_query_slow_paths) on a corpus of bench_query_corpus.h: ours, the
 * engine running a TQL SELECT from text to sheaf, and the reference, the
 * SQL a programmer who knows the tables would write for the same matches,
 * on the same file through plain SQLite.
 *
 * The reference prepares each of its statements once and keeps it, as the
 * engine keeps its own, binds its values and walks its rows in a plain
 * loop.  Where plain SQL cannot say something it does that part in C++ or
 * through a REGEXP function on PCRE2, the library the engine uses too,
 * JIT-compiled with one match block as the engine's.
 *
 * A query's matches are the id_ds of every straw, inner straws included,
 * as tuples; checkMatches() requires them equal and not empty on both
 * sides, in every round, before anything is timed.  runQuery() times the
 * two sides on the same round in turn (bench_support::runInterleaved).
 */
#ifndef BENCH_QUERY_SIDES_H
#define BENCH_QUERY_SIDES_H

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_query_corpus.h"
#include "bench_support.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/tql/monadex_environment.h"

namespace query_sides {

typedef std::vector<int32_t> Match;
typedef std::vector<Match> Matches;

/*
 * Ours: the engine on the corpus file.
 */

/* The id_ds of a sheaf's straws, one tuple per way through the inner
 * sheaves: an object whose inner sheaf has straws is followed by each of
 * their tuples in turn. */
inline void addTuples(const Sheaf& sheaf, Matches& out) {
  SheafConstIterator straws = sheaf.constIterator();
  while (straws.hasNext()) {
    Matches partial(1);
    StrawConstIterator mos = straws.next()->constIterator();
    while (mos.hasNext()) {
      const MatchedObject* mo = mos.next();
      if (!mo->isObject()) {
        continue;
      }
      for (Match& m : partial) m.push_back(mo->getID_D());
      const Sheaf* inner = mo->getSheaf();
      if (inner == nullptr || inner->isFail() || inner->get_plist()->isEmpty()) {
        continue;
      }
      Matches inner_tuples;
      addTuples(*inner, inner_tuples);
      Matches widened;
      for (const Match& m : partial) {
        for (const Match& t : inner_tuples) {
          Match both = m;
          both.insert(both.end(), t.begin(), t.end());
          widened.push_back(both);
        }
      }
      partial.swap(widened);
    }
    out.insert(out.end(), partial.begin(), partial.end());
  }
}

/* What a timed round reads of a sheaf: every matched object's id_d. */
inline int64_t walk(const Sheaf& sheaf) {
  int64_t sum = 0;
  SheafConstIterator straws = sheaf.constIterator();
  while (straws.hasNext()) {
    StrawConstIterator mos = straws.next()->constIterator();
    while (mos.hasNext()) {
      const MatchedObject* mo = mos.next();
      sum += mo->isObject() ? mo->getID_D() : 0;
      if (mo->getSheaf() != nullptr) {
        sum += walk(*mo->getSheaf());
      }
    }
  }
  return sum;
}

class Ours {
public:
  /* Nothing is printed: the statements run without a result document. */
  explicit Ours(const std::string& path)
      : m_env(new MonadexEnv(kOKConsole, kCSUTF8, "", "", "", path, kSQLite3)) {}

  bool ok() { return m_env->connectionOk(); }

  /* The query's sheaf, or null when it failed to run. */
  std::unique_ptr<Sheaf> run(const std::string& tql) {
    bool compiled = false;
    if (!m_env->executeString(tql, compiled, false, false) || !compiled) {
      return nullptr;
    }
    return std::unique_ptr<Sheaf>(m_env->takeOverSheaf());
  }

  bool round(const std::string& tql) {
    std::unique_ptr<Sheaf> sheaf = run(tql);
    if (!sheaf) {
      return false;
    }
    benchmark::DoNotOptimize(walk(*sheaf));
    return true;
  }

  bool matches(const std::string& tql, Matches& out) {
    std::unique_ptr<Sheaf> sheaf = run(tql);
    if (!sheaf) {
      return false;
    }
    if (!sheaf->isFail()) {
      addTuples(*sheaf, out);
    }
    return true;
  }

private:
  std::unique_ptr<MonadexEnv> m_env;
};

/*
 * The reference: plain SQLite on the same file.
 */

/* A pattern of REGEXP, compiled once per statement: JIT-compiled, with one
 * match block for every subject, as the engine keeps its own. */
struct CompiledPattern {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  ~CompiledPattern() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

/* REGEXP(pattern, subject) on PCRE2, the pattern compiled with no options,
 * as the engine compiles it.  SQLite keeps the compiled pattern with the
 * statement once it is handed over, which is done last (SQLite may free
 * it at once). */
inline void regexpFunction(sqlite3_context* context, int, sqlite3_value** args) {
  std::unique_ptr<CompiledPattern> compiled;
  CompiledPattern* pattern = static_cast<CompiledPattern*>(sqlite3_get_auxdata(context, 0));
  if (pattern == nullptr) {
    compiled.reset(new CompiledPattern);
    int error = 0;
    PCRE2_SIZE offset = 0;
    compiled->code = pcre2_compile(sqlite3_value_text(args[0]), PCRE2_ZERO_TERMINATED, 0,
                                   &error, &offset, nullptr);
    if (compiled->code == nullptr) {
      sqlite3_result_error(context, "bad regular expression", -1);
      return;
    }
    pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
    compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    if (compiled->data == nullptr) {
      sqlite3_result_error_nomem(context);
      return;
    }
    pattern = compiled.get();
  }
  const unsigned char* subject = sqlite3_value_text(args[1]);
  const int found = subject == nullptr
                        ? 0
                        : pcre2_match(pattern->code, subject,
                                      static_cast<PCRE2_SIZE>(sqlite3_value_bytes(args[1])), 0,
                                      0, pattern->data, nullptr);
  sqlite3_result_int(context, found > 0 ? 1 : 0);
  if (compiled) {
    sqlite3_set_auxdata(context, 0, compiled.release(),
                        [](void* p) { delete static_cast<CompiledPattern*>(p); });
  }
}

/* The hand-written SQL keeps every statement prepared, as the engine keeps
 * its own (32 of them, keyed by their text): each query's statements are
 * prepared once, when the query is made, and a round binds its values,
 * steps the statement in a plain loop over its rows and resets it. */
class Reference {
public:
  explicit Reference(const std::string& path) : m_db(nullptr) {
    m_ok = bench_support::openReference(path, &m_db) &&
           sqlite3_create_function(m_db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, regexpFunction, nullptr, nullptr) == SQLITE_OK;
  }
  ~Reference() {
    for (auto& kept : m_statements) sqlite3_finalize(kept.second);
    sqlite3_close(m_db);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool ok() const { return m_ok; }

  /* The statement of sql, prepared at its first use and kept; null when it
   * does not prepare. */
  sqlite3_stmt* statement(const std::string& sql) {
    sqlite3_stmt*& kept = m_statements[sql];
    if (kept == nullptr && sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()),
                                              &kept, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n%s\n", sql.c_str(), sqlite3_errmsg(m_db));
      sqlite3_finalize(kept);
      m_statements.erase(sql);
      return nullptr;
    }
    return kept;
  }

  /* The first column of each row as text. */
  std::vector<std::string> texts(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* prepared = statement(sql);
    if (prepared == nullptr) {
      return values;
    }
    while (sqlite3_step(prepared) == SQLITE_ROW) {
      values.push_back(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0)));
    }
    sqlite3_reset(prepared);
    return values;
  }

private:
  sqlite3* m_db;
  bool m_ok;
  std::map<std::string, sqlite3_stmt*> m_statements;
};

/* How the reference answers a query, on the statements prepared when the
 * query was made: in the round given (the rounds of a query that asks for
 * another word each time take the words in turn), with the matches into
 * out when it is not null.  False when it failed, or when a statement did
 * not prepare. */
typedef std::function<bool(size_t round, Matches* out)> ReferenceRound;

/* Steps a prepared statement with ?1, ?2 ... bound to texts when they are
 * given, and resets it: the id_ds of one match per row, as the columns of
 * the row, summed as ours are walked. */
inline bool readMatches(sqlite3_stmt* statement, const std::vector<std::string>* texts,
                        Matches* out) {
  if (statement == nullptr) {
    return false;
  }
  for (size_t i = 0; texts != nullptr && i < texts->size(); ++i) {
    const std::string& text = (*texts)[i];
    sqlite3_bind_text(statement, static_cast<int>(i) + 1, text.data(),
                      static_cast<int>(text.size()), SQLITE_STATIC);
  }
  const int columns = sqlite3_column_count(statement);
  int64_t sum = 0;
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    if (out != nullptr) {
      out->emplace_back();
    }
    for (int c = 0; c < columns; ++c) {
      const int32_t id = sqlite3_column_int(statement, c);
      sum += id;
      if (out != nullptr) {
        out->back().push_back(id);
      }
    }
  }
  sqlite3_reset(statement);
  benchmark::DoNotOptimize(sum);
  return result == SQLITE_DONE;
}

/* A plain SELECT whose columns are the id_ds of one match. */
inline ReferenceRound plainSQL(Reference& reference, const std::string& sql) {
  sqlite3_stmt* statement = reference.statement(sql);
  return [statement](size_t, Matches* out) { return readMatches(statement, nullptr, out); };
}

/* The same with ?1, ?2 ... bound to the round's texts (the rounds take
 * the lists in turn). */
inline ReferenceRound boundSQL(Reference& reference, const std::string& sql,
                               const std::vector<std::vector<std::string>>& rounds) {
  sqlite3_stmt* statement = reference.statement(sql);
  return [statement, rounds](size_t round, Matches* out) {
    return readMatches(statement, &rounds[round % rounds.size()], out);
  };
}

/* A query as both sides ask it in each round: the TQL of round r is
 * tqls[r % tqls.size()], and the reference answers the same round. */
struct Query {
  const char* name;
  std::vector<std::string> tqls;
  ReferenceRound reference;
  /* The most its median ratio of ours to the reference may be. */
  double goal = 1.5;
  /* Run before every round of either side, untimed, when given. */
  std::function<void()> beforeRound = nullptr;

  const std::string& tql(size_t round) const { return tqls[round % tqls.size()]; }
};

inline std::vector<std::string> select(const std::string& topograph) {
  return {"SELECT ALL OBJECTS WHERE " + topograph + " GO"};
}

/* The rare words: surfaces that exactly three words have, in order, at
 * most so many of them. */
inline std::vector<std::string> rareSurfaces(Reference& reference, int count) {
  return reference.texts("SELECT ftr_surface FROM word_objects GROUP BY ftr_surface\n"
                         "HAVING COUNT(*) = 3 ORDER BY ftr_surface LIMIT " +
                         std::to_string(count));
}

/* The query of a word by its surface, one round for each word. */
inline std::vector<std::string> selectSurfaces(const std::vector<std::string>& words) {
  std::vector<std::string> tqls;
  for (const std::string& word : words) {
    tqls.push_back(select("[word surface = '" + word + "']").front());
  }
  return tqls;
}

/* Its hand-written SQL: ?1 the surface. */
const char kSurface[] = "SELECT object_id_d FROM word_objects\nWHERE ftr_surface = ?1";

/* One corpus file, both sides on it and the queries they answer. */
struct Corpus {
  int32_t words = 0;
  std::string path;
  std::unique_ptr<Ours> ours;
  std::unique_ptr<Reference> reference;
  std::vector<Query> queries;
};

/* The corpora of the run, set up before anything is timed, in the order
 * they were opened. */
inline std::vector<std::unique_ptr<Corpus>>& corpora() {
  static std::vector<std::unique_ptr<Corpus>> all;
  return all;
}

inline std::string benchmarkName(const Query& query, int32_t words) {
  return "BM_" + std::string(query.name) + "/" + std::to_string(words);
}

/* Both sides answer the same round of the query in turn, each after the
 * query's untimed preparation; then the next round. */
inline void runQuery(benchmark::State& state, const Corpus& corpus, size_t index) {
  const Query& query = corpus.queries[index];
  size_t turns = 0;
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    const size_t round = turns++ / 2;
    if (query.beforeRound) {
      query.beforeRound();
    }
    return bench_support::secondsOf([&] {
      return ours ? corpus.ours->round(query.tql(round)) : query.reference(round, nullptr);
    });
  });
}

/* Opens the corpus of so many words (a ranked one when asked), making it
 * first when needed, with both sides on it and no queries yet; null when
 * it could not be made or opened (the reason is on the standard error
 * stream). */
inline std::unique_ptr<Corpus> openCorpus(int32_t words, bool ranked) {
  const std::string path = query_corpus::corpusFile(MORPHODRILL_BENCH_DATA_DIR, words, ranked);
  if (path.empty()) {
    std::fputs("The query corpus could not be made.\n", stderr);
    return nullptr;
  }
  std::unique_ptr<Corpus> corpus(new Corpus);
  corpus->words = words;
  corpus->path = path;
  corpus->ours.reset(new Ours(path));
  corpus->reference.reset(new Reference(path));
  if (!corpus->ours->ok() || !corpus->reference->ok()) {
    std::fputs("The query corpus could not be opened.\n", stderr);
    return nullptr;
  }
  return corpus;
}

/* Whether both sides give the same matches, and some, for every query of
 * the corpus in every round; prints each query's count of matches and its
 * TQL, or on the standard error stream the first that differs. */
inline bool checkMatches(const Corpus& corpus) {
  for (const Query& query : corpus.queries) {
    size_t matches = 0;
    for (size_t round = 0; round < query.tqls.size(); ++round) {
      Matches ours;
      Matches theirs;
      if (!query.reference(round, &theirs)) {
        std::fprintf(stderr, "%s: the reference did not run\n", query.name);
        return false;
      }
      if (!corpus.ours->matches(query.tql(round), ours)) {
        std::fprintf(stderr, "%s did not run (the reference finds %zu matches): %s\n",
                     query.name, theirs.size(), query.tql(round).c_str());
        return false;
      }
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
      if (ours != theirs || ours.empty()) {
        std::fprintf(stderr, "%s: different matches (ours %zu, the reference %zu): %s\n",
                     query.name, ours.size(), theirs.size(), query.tql(round).c_str());
        return false;
      }
      matches += ours.size();
    }
    std::printf("  %-20s %8zu matches  %s%s\n", query.name, matches, query.tql(0).c_str(),
                query.tqls.size() > 1 ? " (and other words in turn)" : "");
  }
  std::fflush(stdout);
  return true;
}

/* Registers one benchmark per query of the corpus, named by
 * benchmarkName(). */
inline void registerQueries(const Corpus& corpus) {
  for (size_t i = 0; i < corpus.queries.size(); ++i) {
    const Corpus* c = &corpus;
    benchmark::RegisterBenchmark(benchmarkName(c->queries[i], c->words).c_str(),
                                 [c, i](benchmark::State& state) { runQuery(state, *c, i); })
        ->Repetitions(5)
        ->MinTime(1.0)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace query_sides

#endif
