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
 * through plain SQLite, its rows walked in a plain loop.  The engine keeps
 * its last statements prepared, so the reference prepares each of its
 * statements once too and binds the word it asks for.  A ninth query asks
 * for a rare word as the first does, but for another word in each round
 * (400 in turn), which no cache of statements by their text can serve.
 * Where plain SQL cannot say something (the ranges of a clause, a regular
 * expression) the reference does that part in C++ or through a REGEXP
 * function on PCRE2, the library the engine uses too, JIT-compiled with one
 * match block as the engine's.  Two more set a pattern with a literal
 * prefix and one without beside SQL that keeps its statement prepared and
 * binds its values; the first, a literal prefix and nothing more, reads the
 * prefix's range on the surface's index, which alone decides it.
 *
 * Before anything is timed, each query's matches on both sides (the id_ds
 * of every straw, inner straws included, as tuples) must be equal and not
 * empty, in every round and on every corpus; then what the frequent
 * enumeration keeps once its answer is complete is printed beside what the
 * hand-written SQL keeps of its result in memory (its id_ds, exactly).  The
 * run ends with the median ratio of ours to the reference per query and
 * corpus (the goal is at most 1.5, and 2 with a new word each round), and
 * with each query's times over the corpus sizes and their slope per word.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_query_corpus.h"
#include "bench_query_sides.h"
#include "bench_support.h"
#include "monadex/foundation/arena.h"
#include "monadex/foundation/monads.h"
#include "monadex/query/tql_sheaf.h"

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
using namespace query_sides;

/* One round for each word, that word bound as ?1. */
std::vector<std::vector<std::string>> eachWord(const std::vector<std::string>& words) {
  std::vector<std::vector<std::string>> rounds;
  for (const std::string& word : words) rounds.push_back({word});
  return rounds;
}

/* A verb right before a gap of a clause (the embedded clause) and the word
 * right after it: the clauses of several ranges from SQL, their gaps found
 * here, the two words looked up by monad. */
bool readGaps(sqlite3_stmt* clauses, sqlite3_stmt* verb, sqlite3_stmt* word, Matches* out) {
  if (clauses == nullptr || verb == nullptr || word == nullptr) {
    return false;
  }
  int64_t sum = 0;
  SetOfMonads monads;
  int result;
  while ((result = sqlite3_step(clauses)) == SQLITE_ROW) {
    monads.clear();
    monads.fromCompactString(reinterpret_cast<const char*>(sqlite3_column_text(clauses, 1)));
    SOMConstIterator ranges = monads.constIterator();
    monad_m previous_last = 0;
    bool first = true;
    while (ranges.hasNext()) {
      const MonadSetElement& range = ranges.next();
      if (!first) {
        sqlite3_bind_int(verb, 1, previous_last);
        sqlite3_bind_int(word, 1, range.first());
        if (sqlite3_step(verb) == SQLITE_ROW && sqlite3_step(word) == SQLITE_ROW) {
          const int32_t ids[] = {sqlite3_column_int(clauses, 0), sqlite3_column_int(verb, 0),
                                 sqlite3_column_int(word, 0)};
          sum += ids[0] + ids[1] + ids[2];
          if (out != nullptr) {
            out->push_back(Match(ids, ids + 3));
          }
        }
        sqlite3_reset(verb);
        sqlite3_reset(word);
      }
      first = false;
      previous_last = range.last();
    }
  }
  sqlite3_reset(clauses);
  benchmark::DoNotOptimize(sum);
  return result == SQLITE_DONE;
}

ReferenceRound gapReference(Reference& reference) {
  sqlite3_stmt* clauses = reference.statement(
      "SELECT object_id_d, monads FROM clause_objects WHERE instr(monads, 'y') > 0");
  sqlite3_stmt* verb = reference.statement("SELECT object_id_d FROM word_objects\n"
                                           "WHERE first_monad = ?1 AND ftr_pos = 1");
  sqlite3_stmt* word =
      reference.statement("SELECT object_id_d FROM word_objects WHERE first_monad = ?1");
  return [clauses, verb, word](size_t, Matches* out) {
    return readGaps(clauses, verb, word, out);
  };
}

/*
 * The queries.
 */

std::string lemmaId(const std::string& lemma) {
  return "(SELECT id_d FROM word_ftr_lemma_set WHERE string_value = '" + lemma + "')";
}

/* The frequent enumeration's hand-written SQL: every verb. */
const char kVerbs[] = "SELECT object_id_d FROM word_objects WHERE ftr_pos = 1";

/* The words whose surface begins with a prefix, read in the prefix's range
 * on the surface's index: ?1 the prefix, ?2 its upper bound (the prefix
 * with its last byte raised).  For a pattern that is the anchored prefix
 * and nothing more, the range alone decides every row. */
const char kPrefixRange[] = "SELECT object_id_d FROM word_objects\n"
                            "WHERE ftr_surface >= ?1 AND ftr_surface < ?2";

/* A pattern whose matches begin with a prefix, read in the prefix's range
 * on the surface's index: ?1 the prefix, ?2 its upper bound, ?3 the
 * pattern, which decides the rest. */
const char kNarrowedPattern[] =
    "SELECT object_id_d FROM word_objects\n"
    "WHERE ftr_surface >= ?1 AND ftr_surface < ?2 AND ftr_surface REGEXP ?3";

/* The eight queries, and the rare word asked for another word in each
 * round, which no cache of statements by their text can serve; rare holds
 * surfaces that occur only a few times (the first is the rare word). */
std::vector<Query> makeQueries(Reference& reference, const std::vector<std::string>& rare) {
  std::vector<Query> queries;
  queries.push_back({"RareWord", selectSurfaces({rare.front()}),
                     boundSQL(reference, kSurface, {{rare.front()}})});
  queries.push_back({"NewWordEachRound", selectSurfaces(rare),
                     boundSQL(reference, kSurface, eachWord(rare)), 2.0});
  queries.push_back(
      {"FrequentEnumeration", select("[word pos = verb]"), plainSQL(reference, kVerbs)});
  queries.push_back(
      {"WordSequence", select("[word pos = article] [word pos = noun] [word pos = adjective]"),
       plainSQL(reference, "SELECT a.object_id_d, b.object_id_d, c.object_id_d\n"
                           "FROM word_objects a\n"
                           "JOIN word_objects b ON b.first_monad = a.first_monad + 1\n"
                           "JOIN word_objects c ON c.first_monad = a.first_monad + 2\n"
                           "WHERE a.ftr_pos = 5 AND b.ftr_pos = 0 AND c.ftr_pos = 2")});
  queries.push_back(
      {"Gap", select("[clause [word pos = verb] [gap] [word]]"), gapReference(reference)});
  queries.push_back(
      {"PowerBlockWithLimit", select("[word lemma = 'haber'] .. < 4 [word lemma = 'no']"),
       plainSQL(reference,
                "SELECT a.object_id_d, b.object_id_d\n"
                "FROM word_objects a\n"
                "JOIN word_objects b\n"
                "  ON b.first_monad BETWEEN a.first_monad + 1 AND a.first_monad + 4\n"
                "WHERE a.ftr_lemma = " +
                    lemmaId("haber") + "\n  AND b.ftr_lemma = " + lemmaId("no"))});
  queries.push_back(
      {"NotExist", select("[phrase phrase_type = NP NOTEXIST [word pos = noun]]"),
       plainSQL(reference, "SELECT p.object_id_d FROM phrase_objects p\n"
                           "WHERE p.ftr_phrase_type = 0 AND NOT EXISTS (\n"
                           "  SELECT 1 FROM word_objects w\n"
                           "  WHERE w.first_monad BETWEEN p.first_monad AND p.last_monad\n"
                           "    AND w.ftr_pos = 0)")});
  queries.push_back(
      {"ObjectReference", select("[word AS w pos = verb] [word surface = w.surface]"),
       plainSQL(reference, "SELECT a.object_id_d, b.object_id_d\n"
                           "FROM word_objects a\n"
                           "JOIN word_objects b ON b.first_monad = a.first_monad + 1\n"
                           "WHERE a.ftr_pos = 1 AND b.ftr_surface = a.ftr_surface")});
  queries.push_back({"RegularExpression", select("[word surface ~ '^re.*ndo$']"),
                     boundSQL(reference, kNarrowedPattern, {{"re", "rf", "^re.*ndo$"}})});
  return queries;
}

/*
 * Patterns with and without a literal prefix.  The hand-written SQL keeps
 * its statement prepared and binds its values, as a careful hand would;
 * for the anchored pattern, a literal prefix and nothing more, it reads
 * the prefix's range on the surface's index (the strings from "re" up to
 * "rf"), which decides every row without REGEXP; for the unanchored one
 * it can only pass over every word with REGEXP.
 */

void addPatternQueries(Reference& reference, std::vector<Query>& queries) {
  queries.push_back({"AnchoredPattern", select("[word surface ~ '^re']"),
                     boundSQL(reference, kPrefixRange, {{"re", "rf"}})});
  queries.push_back({"UnanchoredPattern", select("[word surface ~ 'ndo$']"),
                     boundSQL(reference,
                              "SELECT object_id_d FROM word_objects\n"
                              "WHERE ftr_surface REGEXP ?1",
                              {{"ndo$"}})});
}

/* Memory taken since start(), as the heap (with the reused arena chunks)
 * and SQLite count it: what is still in use at stop(), and the peak. */
class MemoryUse {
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
    const int64_t heap_kept = inUseWithChunks();
    const int64_t sqlite_kept = sqlite3_memory_used() - m_sqliteBefore;
    kept = heap_kept + sqlite_kept;
    peak = std::max(g_peak, heap_kept) + (sqlite3_memory_highwater(0) - m_sqliteBefore);
  }

  int64_t kept = 0;
  int64_t peak = 0;

private:
  sqlite3_int64 m_sqliteBefore = 0;
};

double megabytes(int64_t bytes) { return static_cast<double>(bytes) / 1e6; }

/* What the frequent enumeration (every verb) keeps once its answer is
 * complete, beside what the hand-written SQL keeps of its result read
 * into memory (the id_ds, in a vector shrunk to fit them exactly): the
 * sheaf on our side, the vector on the other, each with what SQLite kept
 * since the start.  The peaks while they run follow, for information
 * only: the reference's is caught while its vector grows or is copied
 * into one of the exact size. */
bool printKeptMemory(Corpus& corpus) {
  const std::string verbs = select("[word pos = verb]").front();
  MemoryUse ours;
  ours.start();
  std::unique_ptr<Sheaf> sheaf = corpus.ours->run(verbs);
  ours.stop();
  if (!sheaf) {
    std::fputs("The frequent enumeration did not run.\n", stderr);
    return false;
  }
  sheaf.reset();

  sqlite3_stmt* every_verb = corpus.reference->statement(kVerbs);
  if (every_verb == nullptr) {
    return false;
  }
  MemoryUse theirs;
  std::vector<int32_t> ids;
  theirs.start();
  int result;
  while ((result = sqlite3_step(every_verb)) == SQLITE_ROW) {
    ids.push_back(sqlite3_column_int(every_verb, 0));
  }
  sqlite3_reset(every_verb);
  ids.shrink_to_fit();
  theirs.stop();
  if (result != SQLITE_DONE || theirs.kept <= 0 || ids.capacity() != ids.size()) {
    return false;
  }
  const double goal = 2.0;
  const double ratio = static_cast<double>(ours.kept) / static_cast<double>(theirs.kept);
  std::printf("\nMemory kept by the frequent enumeration once its answer is complete, %d "
              "words, %zu matches\n"
              "(goal: ours at most %.0fx):\n"
              "  ours (the sheaf)                      %.2f MB\n"
              "  hand-written SQL (the exact id_ds)    %.2f MB\n"
              "  ratio %.2f%s\n"
              "  peaks while running: ours %.2f MB, hand-written SQL %.2f MB\n\n",
              corpus.words, ids.size(), goal, megabytes(ours.kept), megabytes(theirs.kept),
              ratio, ratio <= goal ? "" : "  over the goal", megabytes(ours.peak),
              megabytes(theirs.peak));
  std::fflush(stdout);
  return true;
}

/* Opens (making it first when needed) the corpus of so many words and
 * checks that both sides give the same matches for every query; null when
 * they do not. */
std::unique_ptr<Corpus> checkedCorpus(int32_t words) {
  std::unique_ptr<Corpus> corpus = openCorpus(words, false);
  if (!corpus) {
    return nullptr;
  }
  const std::vector<std::string> rare = rareSurfaces(*corpus->reference, 400);
  if (rare.size() < 400) {
    std::fputs("The corpus has too few rare words.\n", stderr);
    return nullptr;
  }
  corpus->queries = makeQueries(*corpus->reference, rare);
  addPatternQueries(*corpus->reference, corpus->queries);
  std::printf("Corpus of %d words:\n", words);
  if (!checkMatches(*corpus)) {
    return nullptr;
  }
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
  if (!printKeptMemory(*corpora().front())) {
    return false;
  }
  for (const std::unique_ptr<Corpus>& corpus : corpora()) {
    registerQueries(*corpus);
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  const std::vector<std::unique_ptr<Corpus>>& all = corpora();
  if (all.empty()) {
    return;
  }
  for (const std::unique_ptr<Corpus>& corpus : all) {
    std::printf("\nMedian ratio of ours to the hand-written SQL, %d words (goal: at most 1.5; "
                "a new word each round, 2):\n",
                corpus->words);
    for (const Query& query : corpus->queries) {
      reporter.printRatio(benchmarkName(query, corpus->words), query.goal);
    }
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
