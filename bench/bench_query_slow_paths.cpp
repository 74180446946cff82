/*
 * Topographic queries that a corpus user may write and that the engine is
 * known to answer more slowly than hand-written SQL, beside that SQL, on
 * the corpora of bench_query (100 000 and 1 000 000 words, made once under
 * the build tree), so that their figures can be measured again:
 *
 * - a chain of object references on text features;
 * - a chain of object references on an enumeration;
 * - a word inside a clause, where every clause is read;
 * - a case-insensitive prefix, which the prefix narrowing refuses (a
 *   pattern with options), beside SQL that reads the four ranges of the
 *   prefix's cases on the surface's index, which alone decide it;
 * - a comparison with an integer feature WITH INDEX that about a fifth of
 *   the words meet, beside two references: SQL that passes over the table,
 *   and SQL on the index plan the engine's own SQL gets; the feature is
 *   the rank of ranked corpora (bench_query_corpus.h), whose words,
 *   phrases and clauses are those of the plain corpora;
 * - a phrase of two adjacent words;
 * - a rare word asked right after another connection has committed to the
 *   file (a change of its user version, which changes no row): the
 *   engine empties and fills again every cache it keeps of the database,
 *   SQLite its page cache, on both sides.
 *
 * Both sides are those of bench_query (bench_query_sides.h): statements
 * prepared once and kept, values bound, rows read in a plain loop, REGEXP
 * on PCRE2 with JIT, the engine's pragmas and page cache; each query's
 * matches must be equal on both sides before anything is timed.  The run
 * ends with the median ratio of ours to the reference per query and corpus
 * size, for information only: these paths are known to be slower, and no
 * goal is set for them.
 */
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench_query_sides.h"
#include "bench_support.h"
#include "monadex/foundation/monads.h"

namespace {

using bench_support::RatioReporter;
using namespace query_sides;

const int32_t kSizes[] = {query_corpus::kDefaultWords, 100000};

/* Three adjacent words a, b and c, as the chains of references join them:
 * ?1 the surface of a, where a query asks for one. */
std::string threeWords(const std::string& condition) {
  return "SELECT a.object_id_d, b.object_id_d, c.object_id_d\n"
         "FROM word_objects a\n"
         "JOIN word_objects b ON b.first_monad = a.first_monad + 1\n"
         "JOIN word_objects c ON c.first_monad = a.first_monad + 2\n"
         "WHERE " +
         condition;
}

/*
 * A word inside a clause.  The hand-written SQL starts from the words,
 * on the lemma's index, and finds the clauses that can hold each on the
 * clauses' index by first monad: those that start no further before it
 * than the longest clause is long and end at it or after.  A clause of
 * several ranges (its compact monads hold a "y") holds the word only when
 * one of its ranges does, which is tested here.
 */

class ClauseWords {
public:
  ClauseWords(Reference& reference, const std::string& lemma) : m_lemma(lemma) {
    sqlite3_stmt* longest =
        reference.statement("SELECT MAX(last_monad - first_monad + 1) FROM clause_objects");
    if (longest != nullptr && sqlite3_step(longest) == SQLITE_ROW) {
      m_longest = sqlite3_column_int(longest, 0);
    }
    if (longest != nullptr) {
      sqlite3_reset(longest);
    }
    m_pairs = reference.statement(
        "SELECT c.object_id_d, w.object_id_d, w.first_monad, c.monads\n"
        "FROM word_objects w\n"
        "JOIN clause_objects c\n"
        "  ON c.first_monad BETWEEN w.first_monad - ?2 + 1 AND w.first_monad\n"
        "  AND c.last_monad >= w.first_monad\n"
        "WHERE w.ftr_lemma = (SELECT id_d FROM word_ftr_lemma_set WHERE string_value = ?1)");
  }

  bool round(Matches* out) {
    if (m_pairs == nullptr || m_longest <= 0) {
      return false;
    }
    sqlite3_bind_text(m_pairs, 1, m_lemma.data(), static_cast<int>(m_lemma.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(m_pairs, 2, m_longest);
    int64_t sum = 0;
    int result;
    while ((result = sqlite3_step(m_pairs)) == SQLITE_ROW) {
      const char* monads = reinterpret_cast<const char*>(sqlite3_column_text(m_pairs, 3));
      if (std::strchr(monads, 'y') != nullptr &&
          !holds(monads, sqlite3_column_int(m_pairs, 2))) {
        continue;
      }
      const int32_t ids[] = {sqlite3_column_int(m_pairs, 0), sqlite3_column_int(m_pairs, 1)};
      sum += ids[0] + ids[1];
      if (out != nullptr) {
        out->push_back(Match(ids, ids + 2));
      }
    }
    sqlite3_reset(m_pairs);
    benchmark::DoNotOptimize(sum);
    return result == SQLITE_DONE;
  }

private:
  bool holds(const char* compact, monad_m monad) {
    m_monads.clear();
    m_monads.fromCompactString(compact);
    return m_monads.isMember(monad);
  }

  std::string m_lemma;
  int32_t m_longest = 0;
  sqlite3_stmt* m_pairs = nullptr;
  SetOfMonads m_monads;
};

ReferenceRound clauseWords(Reference& reference, const std::string& lemma) {
  std::shared_ptr<ClauseWords> words(new ClauseWords(reference, lemma));
  return [words](size_t, Matches* out) { return words->round(out); };
}

/* The words whose surface begins with "re" in any case: the four ranges
 * of the prefix's cases on the surface's index, each decided by the range
 * alone, bound as ?1 to ?8. */
const char kCaselessPrefix[] =
    "SELECT object_id_d FROM word_objects WHERE ftr_surface >= ?1 AND ftr_surface < ?2\n"
    "UNION ALL\n"
    "SELECT object_id_d FROM word_objects WHERE ftr_surface >= ?3 AND ftr_surface < ?4\n"
    "UNION ALL\n"
    "SELECT object_id_d FROM word_objects WHERE ftr_surface >= ?5 AND ftr_surface < ?6\n"
    "UNION ALL\n"
    "SELECT object_id_d FROM word_objects WHERE ftr_surface >= ?7 AND ftr_surface < ?8";

/*
 * Another connection to the file, which commits before every round of the
 * query after a commit: it changes the file's user version, which changes
 * no row and no statement, and puts it back at its end.
 */
class Committer {
public:
  explicit Committer(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      return;
    }
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_stmt* read = nullptr;
    m_ok = sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
           sqlite3_step(read) == SQLITE_ROW;
    if (m_ok) {
      m_first = sqlite3_column_int(read, 0);
    }
    sqlite3_finalize(read);
  }
  ~Committer() {
    if (m_ok && m_commits % 2 == 1) {
      commit();
    }
    sqlite3_close(m_db);
  }
  Committer(const Committer&) = delete;
  Committer& operator=(const Committer&) = delete;

  bool ok() const { return m_ok; }

  /* One commit: the user version goes up by one, or back. */
  void commit() {
    const int version = m_first + static_cast<int>(++m_commits % 2);
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    m_ok = m_ok && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

private:
  sqlite3* m_db = nullptr;
  bool m_ok = false;
  int m_first = 0;
  uint64_t m_commits = 0;
};

/* The query of bench_query's rare word (a surface that three words have),
 * each round after another connection's commit.  A commit that fails ends
 * the benchmark: the round after it fails. */
void addRareWordAfterCommit(Corpus& corpus) {
  const std::vector<std::string> rare = rareSurfaces(*corpus.reference, 1);
  std::shared_ptr<Committer> committer(new Committer(corpus.path));
  if (rare.empty() || !committer->ok()) {
    return;
  }
  Query query{"RareWordAfterCommit", selectSurfaces(rare), nullptr};
  const ReferenceRound words = boundSQL(*corpus.reference, kSurface, {{rare.front()}});
  query.reference = [committer, words](size_t round, Matches* out) {
    return committer->ok() && words(round, out);
  };
  query.beforeRound = [committer] { committer->commit(); };
  corpus.queries.push_back(query);
}

/* The queries on a plain corpus. */
std::vector<Query> plainQueries(Reference& reference) {
  std::vector<Query> queries;
  queries.push_back({"TextReferenceChain",
                     select("[word AS a surface = 'de'] [word AS b lemma = a.lemma] "
                            "[word surface = b.surface]"),
                     boundSQL(reference,
                              threeWords("a.ftr_surface = ?1 AND b.ftr_lemma = a.ftr_lemma\n"
                                         "  AND c.ftr_surface = b.ftr_surface"),
                              {{"de"}})});
  queries.push_back(
      {"EnumReferenceChain",
       select("[word AS a pos = verb] [word AS b pos = a.pos] [word pos = b.pos]"),
       plainSQL(reference, threeWords("a.ftr_pos = 1 AND b.ftr_pos = a.ftr_pos\n"
                                      "  AND c.ftr_pos = b.ftr_pos"))});
  queries.push_back({"ClauseWithWord", select("[clause [word lemma = 'haber']]"),
                     clauseWords(reference, "haber")});
  queries.push_back({"CaselessPrefix", select("[word surface ~ '(?i)^re']"),
                     boundSQL(reference, kCaselessPrefix,
                              {{"RE", "RF", "Re", "Rf", "rE", "rF", "re", "rf"}})});
  queries.push_back({"TwoWordPhrase", select("[word surface = 'de'] [word surface = 'la']"),
                     boundSQL(reference,
                              "SELECT a.object_id_d, b.object_id_d\n"
                              "FROM word_objects a\n"
                              "JOIN word_objects b ON b.first_monad = a.first_monad + 1\n"
                              "WHERE a.ftr_surface = ?1 AND b.ftr_surface = ?2",
                              {{"de", "la"}})});
  return queries;
}

/* The comparison with the indexed integer on a ranked corpus, beside SQL
 * that passes over the table and beside SQL on the feature's index. */
const char kRankedTQL[] = "[word rank > 2500]";

std::vector<Query> rankedQueries(Reference& reference) {
  std::vector<Query> queries;
  queries.push_back({"IndexedIntegerScan", select(kRankedTQL),
                     plainSQL(reference, "SELECT object_id_d FROM word_objects NOT INDEXED\n"
                                         "WHERE ftr_rank > 2500")});
  queries.push_back(
      {"IndexedIntegerIndex", select(kRankedTQL),
       plainSQL(reference, "SELECT object_id_d FROM word_objects INDEXED BY word_ftr_rank_i\n"
                           "WHERE ftr_rank > 2500")});
  return queries;
}

/* Opens the corpus, makes its queries and checks that both sides give
 * the same matches; null when they do not. */
std::unique_ptr<Corpus> checkedCorpus(int32_t words, bool ranked) {
  std::unique_ptr<Corpus> corpus = openCorpus(words, ranked);
  if (!corpus) {
    return nullptr;
  }
  corpus->queries =
      ranked ? rankedQueries(*corpus->reference) : plainQueries(*corpus->reference);
  if (!ranked) {
    addRareWordAfterCommit(*corpus);
  }
  std::printf("%s of %d words:\n", ranked ? "Ranked corpus" : "Corpus", words);
  if (!checkMatches(*corpus)) {
    return nullptr;
  }
  return corpus;
}

/* Nothing is timed unless both sides give the same matches on every
 * corpus. */
bool ready() {
  for (int32_t words : kSizes) {
    for (bool ranked : {false, true}) {
      std::unique_ptr<Corpus> corpus = checkedCorpus(words, ranked);
      if (!corpus) {
        return false;
      }
      registerQueries(*corpus);
      corpora().push_back(std::move(corpus));
    }
  }
  return true;
}

void printRatios(const RatioReporter& reporter) {
  const double no_goal = std::numeric_limits<double>::infinity();
  for (int32_t words : kSizes) {
    std::printf("\nMedian ratio of ours to the hand-written SQL, %d words (for information:\n"
                "paths known to be slower, with no goal; IndexedIntegerScan is beside SQL\n"
                "that passes over the table, IndexedIntegerIndex beside SQL on the same\n"
                "index plan as ours):\n",
                words);
    for (const std::unique_ptr<Corpus>& corpus : corpora()) {
      if (corpus->words != words) {
        continue;
      }
      for (const Query& query : corpus->queries) {
        reporter.printRatio(benchmarkName(query, words), no_goal);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, ready);
}
