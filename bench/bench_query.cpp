/*
 * Topographic queries beside hand-written SQL, on the corpus of
 * bench_query_corpus.h (1 000 000 words with phrases and clauses over
 * them, made once under the build tree), and on corpora of 100 000 and,
 * when MORPHODRILL_BENCH_QUERY_10M is set, 10 000 000 words from the same
 * generator.
 *
 * Eight queries, each a TQL SELECT that the engine runs from text to sheaf
 * (parsing, the checking passes, the instance fetches and retrieval, then a
 * walk over the sheaf), and beside it the SQL that a programmer who knows
 * the tables would write for the same matches, run on the same file
 * through plain SQLite, its rows walked.  Where plain SQL cannot say
 * something (the ranges of a clause, a regular expression) the reference
 * does that part in C++ or through a REGEXP function on PCRE2, the library
 * the engine uses too, JIT-compiled with one match block as the engine's.
 * Two more set a pattern with a literal prefix and one without beside SQL
 * that keeps its statement prepared and binds its values; the first
 * narrows by the prefix on the surface's index, as the engine does.
 *
 * Before anything is timed, each query's matches on both sides (the id_ds
 * of every straw, inner straws included, as tuples) must be equal and not
 * empty, on every corpus; then the peak memory of the frequent enumeration
 * is printed beside that of the hand-written SQL's result set in memory.
 * The run ends with the median ratio of ours to the reference per query on
 * 1 000 000 words (the goal is at most 1.5), and with each query's times
 * over the corpus sizes and their slope per word.
 */
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "bench_query_corpus.h"
#include "bench_support.h"
#include "monadex/foundation/arena.h"
#include "monadex/foundation/monads.h"
#include "monadex/query/tql_sheaf.h"
#include "monadex/tql/monadex_environment.h"

/* The heap that operator new hands out while g_counting is on: the bytes
 * in use since it was switched on, and their peak.  Off, as while timing,
 * it costs a test per allocation.
 *
 * Arena chunks that a thread kept and hands out again are never seen by
 * operator new, yet they are memory the statement holds; so the peak adds
 * the bytes of such chunks in use since counting began (taken at each
 * allocation, and at the end). */
static bool g_counting = false;
static int64_t g_inUse = 0;
static int64_t g_peak = 0;
static int64_t g_reusedBefore = 0;

/* The heap and the reused chunks in use since counting began. */
static int64_t inUseWithChunks() {
  return g_inUse + (Arena::reusedBufferBytes() - g_reusedBefore);
}

void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  if (g_counting) {
    g_inUse += static_cast<int64_t>(malloc_usable_size(block));
    g_peak = std::max(g_peak, inUseWithChunks());
  }
  return block;
}

void operator delete(void* pointer) noexcept {
  if (g_counting && pointer != nullptr) {
    g_inUse -= static_cast<int64_t>(malloc_usable_size(pointer));
  }
  std::free(pointer);
}

void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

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
void regexpFunction(sqlite3_context* context, int, sqlite3_value** args) {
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
  const int found =
      subject == nullptr
          ? 0
          : pcre2_match(pattern->code, subject,
                        static_cast<PCRE2_SIZE>(sqlite3_value_bytes(args[1])), 0, 0,
                        pattern->data, nullptr);
  sqlite3_result_int(context, found > 0 ? 1 : 0);
  if (compiled) {
    sqlite3_set_auxdata(context, 0, compiled.release(),
                        [](void* p) { delete static_cast<CompiledPattern*>(p); });
  }
}

class Reference {
public:
  explicit Reference(const std::string& path) : m_db(nullptr) {
    m_ok = query_corpus::openReference(path, &m_db) &&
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

/* The frequent enumeration's hand-written SQL: every verb. */
const char kVerbs[] = "SELECT object_id_d FROM word_objects WHERE ftr_pos = 1";

/* The eight queries; rare is a surface that occurs only a few times. */
std::vector<Query> makeQueries(const std::string& rare) {
  std::vector<Query> queries;
  queries.push_back({"RareWord", select("[word surface = '" + rare + "']"),
                     plainSQL("SELECT object_id_d FROM word_objects\n"
                              "WHERE ftr_surface = '" +
                              rare + "'")});
  queries.push_back({"FrequentEnumeration", select("[word pos = verb]"), plainSQL(kVerbs)});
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

/*
 * Patterns with and without a literal prefix.  The hand-written SQL keeps
 * its statement prepared and binds its values, as a careful hand would;
 * for the anchored pattern it narrows by the prefix on the surface's index
 * (the strings from "re" up to "rf"), for the unanchored one it can only
 * pass over every word with REGEXP.
 */

/* A SELECT of id_ds kept prepared on the reference's connection, made at
 * its first round; each round binds the texts and steps it. */
class KeptSelect {
public:
  KeptSelect(const std::string& sql, std::vector<std::string> texts)
      : m_sql(sql), m_texts(std::move(texts)) {}
  ~KeptSelect() { sqlite3_finalize(m_statement); }
  KeptSelect(const KeptSelect&) = delete;
  KeptSelect& operator=(const KeptSelect&) = delete;

  bool round(Reference& reference, Matches* out) {
    if (m_statement == nullptr && sqlite3_prepare_v2(reference.db(), m_sql.c_str(), -1,
                                                     &m_statement, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n%s\n", m_sql.c_str(), sqlite3_errmsg(reference.db()));
      return false;
    }
    for (size_t i = 0; i < m_texts.size(); ++i) {
      sqlite3_bind_text(m_statement, static_cast<int>(i) + 1, m_texts[i].data(),
                        static_cast<int>(m_texts[i].size()), SQLITE_STATIC);
    }
    int64_t sum = 0;
    int result;
    while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
      const int32_t id = sqlite3_column_int(m_statement, 0);
      sum += id;
      if (out != nullptr) out->push_back(Match(1, id));
    }
    sqlite3_reset(m_statement);
    benchmark::DoNotOptimize(sum);
    return result == SQLITE_DONE;
  }

private:
  std::string m_sql;
  std::vector<std::string> m_texts;
  sqlite3_stmt* m_statement = nullptr;
};

std::function<bool(Reference&, Matches*)> keptSelect(const std::string& sql,
                                                     std::vector<std::string> texts) {
  std::shared_ptr<KeptSelect> kept = std::make_shared<KeptSelect>(sql, std::move(texts));
  return [kept](Reference& reference, Matches* out) { return kept->round(reference, out); };
}

void addPatternQueries(std::vector<Query>& queries) {
  queries.push_back({"AnchoredPattern", select("[word surface ~ '^re']"),
                     keptSelect("SELECT object_id_d FROM word_objects\n"
                                "WHERE ftr_surface >= ?1 AND ftr_surface < ?2\n"
                                "  AND ftr_surface REGEXP ?3",
                                {"re", "rf", "^re"})});
  queries.push_back({"UnanchoredPattern", select("[word surface ~ 'ndo$']"),
                     keptSelect("SELECT object_id_d FROM word_objects\n"
                                "WHERE ftr_surface REGEXP ?1",
                                {"ndo$"})});
}

/* One corpus and both sides on it, set up by ready(). */
struct Corpus {
  int32_t words = 0;
  std::unique_ptr<Ours> ours;
  std::unique_ptr<Reference> reference;
  std::vector<Query> queries;
};

/* The corpora, the main one (1 000 000 words, on which the goal is
 * measured) first. */
std::vector<std::unique_ptr<Corpus>>& corpora() {
  static std::vector<std::unique_ptr<Corpus>> all;
  return all;
}

std::string benchmarkName(const Query& query, int32_t words) {
  return "BM_" + std::string(query.name) + "/" + std::to_string(words);
}

void runQuery(benchmark::State& state, const Corpus& corpus, size_t index) {
  const Query& query = corpus.queries[index];
  bench_support::runInterleaved(state, [&](bool ours) {
    return ours ? corpus.ours->round(query.tql) : query.reference(*corpus.reference, nullptr);
  });
}

/* Memory in use since start(), as the heap (with the reused arena chunks)
 * and SQLite count it: the peak of each, and of the heap what is still in
 * use. */
class MemoryPeak {
public:
  void start() {
    m_sqliteBefore = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    g_inUse = 0;
    g_peak = 0;
    g_reusedBefore = Arena::reusedBufferBytes();
    g_counting = true;
  }
  void stop() {
    g_counting = false;
    heapKept = inUseWithChunks();
    heapPeak = std::max(g_peak, heapKept);
    sqlitePeak = sqlite3_memory_highwater(0) - m_sqliteBefore;
  }
  double megabytes() const { return static_cast<double>(heapPeak + sqlitePeak) / 1e6; }

  int64_t heapPeak = 0;
  int64_t heapKept = 0;
  int64_t sqlitePeak = 0;

private:
  sqlite3_int64 m_sqliteBefore = 0;
};

/* The peak memory of the frequent enumeration (every verb) beside that of
 * the hand-written SQL reading its result set into memory (the id_ds, in a
 * vector): each the peak of the heap and of SQLite while it runs, added
 * up.  Ours keeps its sheaf; the vector is what the reference keeps. */
bool printPeakMemory(Corpus& corpus) {
  MemoryPeak ours;
  ours.start();
  std::unique_ptr<Sheaf> sheaf = corpus.ours->run(select("[word pos = verb]"));
  ours.stop();
  if (!sheaf) {
    std::fputs("The frequent enumeration did not run.\n", stderr);
    return false;
  }
  const int64_t ours_kept = ours.heapKept;
  sheaf.reset();

  MemoryPeak theirs;
  std::vector<int32_t> ids;
  theirs.start();
  const bool done = corpus.reference->select(
      kVerbs, [&](sqlite3_stmt* row) { ids.push_back(sqlite3_column_int(row, 0)); });
  theirs.stop();
  if (!done) {
    return false;
  }
  std::printf("\nPeak memory of the frequent enumeration, %d words, %zu matches (goal: at "
              "most 2x):\n"
              "  ours %.2f MB (heap and arena chunks %.2f MB, of which the sheaf keeps "
              "%.2f MB; SQLite %.2f MB)\n"
              "  hand-written SQL's result set in memory %.2f MB (heap %.2f MB; SQLite %.2f "
              "MB)\n"
              "  ratio %.2f\n\n",
              corpus.words, ids.size(), ours.megabytes(),
              static_cast<double>(ours.heapPeak) / 1e6, static_cast<double>(ours_kept) / 1e6,
              static_cast<double>(ours.sqlitePeak) / 1e6, theirs.megabytes(),
              static_cast<double>(theirs.heapPeak) / 1e6,
              static_cast<double>(theirs.sqlitePeak) / 1e6,
              theirs.megabytes() > 0 ? ours.megabytes() / theirs.megabytes() : 0.0);
  std::fflush(stdout);
  return true;
}

/* Opens (making it first when needed) the corpus of so many words and
 * checks that both sides give the same matches for every query; null when
 * they do not. */
std::unique_ptr<Corpus> checkedCorpus(int32_t words) {
  const std::string path = query_corpus::corpusFile(MORPHODRILL_BENCH_DATA_DIR, words);
  if (path.empty()) {
    std::fputs("The query corpus could not be made.\n", stderr);
    return nullptr;
  }
  std::unique_ptr<Corpus> corpus(new Corpus);
  corpus->words = words;
  corpus->ours.reset(new Ours(path));
  corpus->reference.reset(new Reference(path));
  if (!corpus->ours->ok() || !corpus->reference->ok()) {
    std::fputs("The query corpus could not be opened.\n", stderr);
    return nullptr;
  }
  const std::string rare =
      corpus->reference->text("SELECT ftr_surface FROM word_objects GROUP BY ftr_surface\n"
                              "HAVING COUNT(*) = 3 ORDER BY ftr_surface LIMIT 1");
  corpus->queries = makeQueries(rare);
  addPatternQueries(corpus->queries);
  std::printf("Corpus of %d words:\n", words);
  for (const Query& query : corpus->queries) {
    Matches ours;
    Matches theirs;
    if (!query.reference(*corpus->reference, &theirs)) {
      std::fprintf(stderr, "%s: the reference did not run\n", query.name);
      return nullptr;
    }
    if (!corpus->ours->matches(query.tql, ours)) {
      std::fprintf(stderr, "%s did not run (the reference finds %zu matches): %s\n",
                   query.name, theirs.size(), query.tql.c_str());
      return nullptr;
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    if (ours != theirs || ours.empty()) {
      std::fprintf(stderr, "%s: different matches (ours %zu, the reference %zu): %s\n",
                   query.name, ours.size(), theirs.size(), query.tql.c_str());
      return nullptr;
    }
    std::printf("  %-20s %8zu matches  %s\n", query.name, ours.size(), query.tql.c_str());
  }
  std::fflush(stdout);
  return corpus;
}

/* The corpus sizes of the run: 10^6 words (the goal's), 10^5, and 10^7
 * when MORPHODRILL_BENCH_QUERY_10M is set (its corpus takes minutes to make
 * and about 2 GB of disk; it is kept under the build tree like the
 * others). */
std::vector<int32_t> corpusSizes() {
  std::vector<int32_t> sizes = {query_corpus::kDefaultWords, 100000};
  const char* large = std::getenv("MORPHODRILL_BENCH_QUERY_10M");
  if (large != nullptr && *large != '\0' && std::string(large) != "0") {
    sizes.push_back(10000000);
  }
  return sizes;
}

/* Nothing is timed unless both sides give the same matches on every
 * corpus. */
bool ready() {
  for (int32_t words : corpusSizes()) {
    std::unique_ptr<Corpus> corpus = checkedCorpus(words);
    if (!corpus) {
      return false;
    }
    corpora().push_back(std::move(corpus));
  }
  if (!printPeakMemory(*corpora().front())) {
    return false;
  }
  for (const std::unique_ptr<Corpus>& corpus : corpora()) {
    for (size_t i = 0; i < corpus->queries.size(); ++i) {
      const Corpus* c = corpus.get();
      benchmark::RegisterBenchmark(benchmarkName(c->queries[i], c->words).c_str(),
                                   [c, i](benchmark::State& state) { runQuery(state, *c, i); })
          ->Repetitions(5)
          ->MinTime(1.0)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  const std::vector<std::unique_ptr<Corpus>>& all = corpora();
  if (all.empty()) {
    return;
  }
  std::printf("\nMedian ratio of ours to the hand-written SQL, %d words (goal: at most 1.5):\n",
              all.front()->words);
  for (const Query& query : all.front()->queries) {
    reporter.printRatio(benchmarkName(query, all.front()->words), 1.5);
  }
  std::vector<const Corpus*> sizes;
  for (const std::unique_ptr<Corpus>& corpus : all) sizes.push_back(corpus.get());
  std::sort(sizes.begin(), sizes.end(),
            [](const Corpus* a, const Corpus* b) { return a->words < b->words; });
  if (sizes.size() < 2) {
    return;
  }
  std::printf("\nMedian ms per query by corpus size (ours / hand-written SQL), and the\n"
              "per-word slope fitted over the sizes (time linear in the corpus):\n");
  std::printf("  %-20s", "");
  for (const Corpus* corpus : sizes) std::printf(" %21d", corpus->words);
  std::printf("   ns/word: ours     SQL\n");
  for (size_t i = 0; i < sizes.front()->queries.size(); ++i) {
    std::vector<double> words, ours, theirs;
    std::printf("  %-20s", sizes.front()->queries[i].name);
    for (const Corpus* corpus : sizes) {
      RatioReporter::Figures figures;
      if (!reporter.figures(benchmarkName(corpus->queries[i], corpus->words), figures)) {
        std::printf(" %21s", "-");
        continue;
      }
      std::printf(" %9.2f / %9.2f", figures.ours * 1e3, figures.reference * 1e3);
      words.push_back(corpus->words);
      ours.push_back(figures.ours);
      theirs.push_back(figures.reference);
    }
    if (words.size() >= 2) {
      /* Nanoseconds per word. */
      std::printf("   %11.2f %7.2f", bench_support::leastSquaresSlope(words, ours) * 1e9,
                  bench_support::leastSquaresSlope(words, theirs) * 1e9);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, ready);
}
