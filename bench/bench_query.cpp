/*
 * Topographic queries beside hand-written SQL, on the corpus of
 * bench_query_corpus.h (1 000 000 words with phrases and clauses over
 * them, made once under the build tree).
 *
 * Eight queries, each a TQL SELECT that the engine runs from text to sheaf
 * (parsing, the checking passes, the instance fetches and retrieval, then a
 * walk over the sheaf), and beside it the SQL that a programmer who knows
 * the tables would write for the same matches, run on the same file
 * through plain SQLite, its rows walked.  Where plain SQL cannot say
 * something (the ranges of a clause, a regular expression) the reference
 * does that part in C++ or through a REGEXP function on PCRE2, the library
 * the engine uses too.
 *
 * Before anything is timed, each query's matches on both sides (the id_ds
 * of every straw, inner straws included, as tuples) must be equal and not
 * empty.  The run ends with the median ratio of ours to the reference per
 * query; the goal is at most 1.5.
 */
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_query_corpus.h"
#include "bench_support.h"
#include "monadex/foundation/monads.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/tql/monadex_environment.h"

namespace {

using bench_support::RatioReporter;

typedef std::vector<int32_t> Match;
typedef std::vector<Match> Matches;

/*
 * Ours: the engine on the corpus file.
 */

/* The id_ds of a sheaf's straws, one tuple per way through the inner
 * sheaves: an object whose inner sheaf has straws is followed by each of
 * their tuples in turn. */
void addTuples(const Sheaf& sheaf, Matches& out) {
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
int64_t walk(const Sheaf& sheaf) {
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
  explicit Ours(const std::string& path) {
    /* The environment's start-up writes nothing we need. */
    std::ostringstream quiet;
    std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());
    m_env.reset(new MonadexEnv(kOKConsole, kCSUTF8, "", "", "", path, kSQLite3));
    std::cout.rdbuf(out);
  }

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

/* REGEXP(pattern, subject) on PCRE2, the pattern compiled once per
 * statement, with no options, as the engine compiles it. */
void regexpFunction(sqlite3_context* context, int, sqlite3_value** args) {
  pcre2_code* code = static_cast<pcre2_code*>(sqlite3_get_auxdata(context, 0));
  if (code == nullptr) {
    const unsigned char* pattern = sqlite3_value_text(args[0]);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(pattern, PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    if (code == nullptr) {
      sqlite3_result_error(context, "bad regular expression", -1);
      return;
    }
    sqlite3_set_auxdata(context, 0, code,
                        [](void* p) { pcre2_code_free(static_cast<pcre2_code*>(p)); });
  }
  const unsigned char* subject = sqlite3_value_text(args[1]);
  if (subject == nullptr) {
    sqlite3_result_int(context, 0);
    return;
  }
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const int found =
      pcre2_match(code, subject, static_cast<PCRE2_SIZE>(sqlite3_value_bytes(args[1])), 0, 0,
                  data, nullptr);
  pcre2_match_data_free(data);
  sqlite3_result_int(context, found > 0 ? 1 : 0);
}

class Reference {
public:
  explicit Reference(const std::string& path) : m_db(nullptr) {
    m_ok = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                           nullptr) == SQLITE_OK &&
           sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function(m_db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, regexpFunction, nullptr, nullptr) == SQLITE_OK;
  }
  ~Reference() { sqlite3_close(m_db); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool ok() const { return m_ok; }
  sqlite3* db() { return m_db; }

  /* Runs sql; each row's integer columns go to row (which may be null). */
  bool select(const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement,
                           nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n%s\n", sql.c_str(), sqlite3_errmsg(m_db));
      return false;
    }
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
      row(statement);
    }
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
  }

  /* The first column of the first row as text; "" when none. */
  std::string text(const std::string& sql) {
    std::string value;
    select(sql, [&](sqlite3_stmt* s) {
      if (value.empty()) value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    return value;
  }

private:
  sqlite3* m_db;
  bool m_ok;
};

/* A plain SELECT whose columns are the id_ds of one match. */
std::function<bool(Reference&, Matches*)> plainSQL(const std::string& sql) {
  return [sql](Reference& reference, Matches* out) {
    int64_t sum = 0;
    const bool done = reference.select(sql, [&](sqlite3_stmt* s) {
      const int columns = sqlite3_column_count(s);
      Match match;
      for (int c = 0; c < columns; ++c) {
        const int32_t id = sqlite3_column_int(s, c);
        sum += id;
        if (out != nullptr) match.push_back(id);
      }
      if (out != nullptr) out->push_back(match);
    });
    benchmark::DoNotOptimize(sum);
    return done;
  };
}

/* A verb right before a gap of a clause (the embedded clause) and the word
 * right after it: the clauses of several ranges from SQL, their gaps found
 * here, the two words looked up by monad. */
bool gapReference(Reference& reference, Matches* out) {
  sqlite3_stmt* verb = nullptr;
  sqlite3_stmt* word = nullptr;
  bool ok = sqlite3_prepare_v2(reference.db(),
                               "SELECT object_id_d FROM word_objects\n"
                               "WHERE first_monad = ?1 AND ftr_pos = 1",
                               -1, &verb, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(reference.db(),
                               "SELECT object_id_d FROM word_objects WHERE first_monad = ?1",
                               -1, &word, nullptr) == SQLITE_OK;
  int64_t sum = 0;
  SetOfMonads monads;
  ok = ok &&
       reference.select(
           "SELECT object_id_d, monads FROM clause_objects WHERE instr(monads, 'y') > 0",
           [&](sqlite3_stmt* clause) {
             monads.clear();
             monads.fromCompactString(
                 reinterpret_cast<const char*>(sqlite3_column_text(clause, 1)));
             SOMConstIterator ranges = monads.constIterator();
             monad_m previous_last = 0;
             bool first = true;
             while (ranges.hasNext()) {
               const MonadSetElement& range = ranges.next();
               if (!first) {
                 sqlite3_bind_int(verb, 1, previous_last);
                 sqlite3_bind_int(word, 1, range.first());
                 if (sqlite3_step(verb) == SQLITE_ROW && sqlite3_step(word) == SQLITE_ROW) {
                   const int32_t ids[] = {sqlite3_column_int(clause, 0),
                                          sqlite3_column_int(verb, 0),
                                          sqlite3_column_int(word, 0)};
                   sum += ids[0] + ids[1] + ids[2];
                   if (out != nullptr) out->push_back(Match(ids, ids + 3));
                 }
                 sqlite3_reset(verb);
                 sqlite3_reset(word);
               }
               first = false;
               previous_last = range.last();
             }
           });
  sqlite3_finalize(verb);
  sqlite3_finalize(word);
  benchmark::DoNotOptimize(sum);
  return ok;
}

/*
 * The queries.
 */

struct Query {
  const char* name;
  std::string tql;
  std::function<bool(Reference&, Matches*)> reference;
};

std::string select(const std::string& topograph) {
  return "SELECT ALL OBJECTS WHERE " + topograph + " GO";
}

std::string lemmaId(const std::string& lemma) {
  return "(SELECT id_d FROM word_ftr_lemma_set WHERE string_value = '" + lemma + "')";
}

/* The eight queries; rare is a surface that occurs only a few times. */
std::vector<Query> makeQueries(const std::string& rare) {
  std::vector<Query> queries;
  queries.push_back({"RareWord", select("[word surface = '" + rare + "']"),
                     plainSQL("SELECT object_id_d FROM word_objects\n"
                              "WHERE ftr_surface = '" +
                              rare + "'")});
  queries.push_back({"FrequentEnumeration", select("[word pos = verb]"),
                     plainSQL("SELECT object_id_d FROM word_objects WHERE ftr_pos = 1")});
  queries.push_back({"WordSequence",
                     select("[word pos = article] [word pos = noun] [word pos = adjective]"),
                     plainSQL("SELECT a.object_id_d, b.object_id_d, c.object_id_d\n"
                              "FROM word_objects a\n"
                              "JOIN word_objects b ON b.first_monad = a.first_monad + 1\n"
                              "JOIN word_objects c ON c.first_monad = a.first_monad + 2\n"
                              "WHERE a.ftr_pos = 5 AND b.ftr_pos = 0 AND c.ftr_pos = 2")});
  queries.push_back({"Gap", select("[clause [word pos = verb] [gap] [word]]"), gapReference});
  queries.push_back(
      {"PowerBlockWithLimit", select("[word lemma = 'haber'] .. < 4 [word lemma = 'no']"),
       plainSQL("SELECT a.object_id_d, b.object_id_d\n"
                "FROM word_objects a\n"
                "JOIN word_objects b\n"
                "  ON b.first_monad BETWEEN a.first_monad + 1 AND a.first_monad + 4\n"
                "WHERE a.ftr_lemma = " +
                lemmaId("haber") + "\n  AND b.ftr_lemma = " + lemmaId("no"))});
  queries.push_back({"NotExist",
                     select("[phrase phrase_type = NP NOTEXIST [word pos = noun]]"),
                     plainSQL("SELECT p.object_id_d FROM phrase_objects p\n"
                              "WHERE p.ftr_phrase_type = 0 AND NOT EXISTS (\n"
                              "  SELECT 1 FROM word_objects w\n"
                              "  WHERE w.first_monad BETWEEN p.first_monad AND p.last_monad\n"
                              "    AND w.ftr_pos = 0)")});
  queries.push_back({"ObjectReference",
                     select("[word AS w pos = verb] [word surface = w.surface]"),
                     plainSQL("SELECT a.object_id_d, b.object_id_d\n"
                              "FROM word_objects a\n"
                              "JOIN word_objects b ON b.first_monad = a.first_monad + 1\n"
                              "WHERE a.ftr_pos = 1 AND b.ftr_surface = a.ftr_surface")});
  queries.push_back({"RegularExpression", select("[word surface ~ '^re.*ndo$']"),
                     plainSQL("SELECT object_id_d FROM word_objects\n"
                              "WHERE ftr_surface REGEXP '^re.*ndo$'")});
  return queries;
}

/* What the benchmarks share, set up by ready(). */
struct Setup {
  std::unique_ptr<Ours> ours;
  std::unique_ptr<Reference> reference;
  std::vector<Query> queries;
};
Setup& setup() {
  static Setup s;
  return s;
}

void runQuery(benchmark::State& state, size_t index) {
  Setup& s = setup();
  const Query& query = s.queries[index];
  bench_support::runInterleaved(state, [&](bool ours) {
    return ours ? s.ours->round(query.tql) : query.reference(*s.reference, nullptr);
  });
}

/* Nothing is timed unless both sides give the same matches. */
bool ready() {
  const std::string path = query_corpus::corpusFile(MORPHODRILL_BENCH_DATA_DIR);
  if (path.empty()) {
    std::fputs("The query corpus could not be made.\n", stderr);
    return false;
  }
  Setup& s = setup();
  s.ours.reset(new Ours(path));
  s.reference.reset(new Reference(path));
  if (!s.ours->ok() || !s.reference->ok()) {
    std::fputs("The query corpus could not be opened.\n", stderr);
    return false;
  }
  const std::string rare =
      s.reference->text("SELECT ftr_surface FROM word_objects GROUP BY ftr_surface\n"
                        "HAVING COUNT(*) = 3 ORDER BY ftr_surface LIMIT 1");
  s.queries = makeQueries(rare);
  for (const Query& query : s.queries) {
    Matches ours;
    Matches theirs;
    if (!query.reference(*s.reference, &theirs)) {
      std::fprintf(stderr, "%s: the reference did not run\n", query.name);
      return false;
    }
    if (!s.ours->matches(query.tql, ours)) {
      std::fprintf(stderr, "%s did not run (the reference finds %zu matches): %s\n",
                   query.name, theirs.size(), query.tql.c_str());
      return false;
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    if (ours != theirs || ours.empty()) {
      std::fprintf(stderr, "%s: different matches (ours %zu, the reference %zu): %s\n",
                   query.name, ours.size(), theirs.size(), query.tql.c_str());
      return false;
    }
    std::printf("%-20s %8zu matches  %s\n", query.name, ours.size(), query.tql.c_str());
  }
  for (size_t i = 0; i < s.queries.size(); ++i) {
    benchmark::RegisterBenchmark(("BM_" + std::string(s.queries[i].name)).c_str(),
                                 [i](benchmark::State& state) { runQuery(state, i); })
        ->Repetitions(3)
        ->MinTime(1.0)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  std::printf("\nMedian ratio of ours to the hand-written SQL (goal: at most 1.5):\n");
  for (const Query& query : setup().queries) {
    reporter.printRatio("BM_" + std::string(query.name), 1.5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, ready);
}
