/*
 * The corpus of the query benchmark: a text of words (1 000 000 unless
 * asked for another size), phrases and clauses, one monad per word,
 * written once into an SQLite file under the build tree and reused by
 * every later run.  Corpora of other sizes come from the same generator,
 * so that a query's time can be followed over the size of the text.
 *
 * - word: one per monad, single monad, unique first monads (the id_d is the
 *   monad); surface (string, indexed), lemma (string FROM SET, indexed),
 *   pos (enumeration part_of_speech).  Lemmas follow a Zipf law over a
 *   vocabulary of function words and made-up content words; each lemma has
 *   one part of speech and a few inflected surfaces.  A ranked corpus
 *   gives each word one more feature, rank (integer, indexed): the rank of
 *   its lemma by frequency, 1 the most frequent.  Its words, phrases and
 *   clauses are those of the plain corpus of the same size.
 * - phrase: consecutive runs of one to five words (single range), typed by
 *   their first word (phrase_type: NP, VP, PP, AdvP, AP).
 * - clause: consecutive runs of four to sixteen words; about one in ten
 *   long clauses holds an embedded clause in its middle, which leaves the
 *   outer clause in two ranges with a gap (multiple range; clause_type).
 *
 * Everything comes from a fixed seed.  The file's name carries a version
 * (and "ranked" for a ranked corpus, and the size, for sizes other than
 * 1 000 000):
 * a change of what is generated must change kCorpusVersion, so that a file
 * made by an older generator is not reused.  The file is made under a
 * temporary name and renamed when complete, so an interrupted run leaves no
 * half-made corpus behind under the real name.
 */
#ifndef BENCH_QUERY_CORPUS_H
#define BENCH_QUERY_CORPUS_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/storage/sqlite3omfdb.h"

namespace query_corpus {

const int32_t kCorpusVersion = 1;
const int32_t kDefaultWords = 1000000;
const int32_t kContentLemmas = 20000;

const char* const kPartsOfSpeech[] = {"noun",    "verb",       "adjective",   "adverb",
                                      "pronoun", "article",    "preposition", "conjunction",
                                      "numeral", "proper_noun"};
enum ePartOfSpeech {
  kNoun,
  kVerb,
  kAdjective,
  kAdverb,
  kPronoun,
  kArticle,
  kPreposition,
  kConjunction,
  kNumeral,
  kProperNoun,
  kPartOfSpeechCount
};
const char* const kPhraseTypes[] = {"NP", "VP", "PP", "AdvP", "AP"};
enum ePhraseType { kNP, kVP, kPP, kAdvP, kAP, kPhraseTypeCount };
const char* const kClauseTypes[] = {"main", "subordinate", "relative"};
const int32_t kClauseTypeCount = 3;

/* The most frequent words, in order of frequency, with their parts of
 * speech; content words follow them in the ranking. */
struct FunctionWord {
  const char* lemma;
  ePartOfSpeech pos;
};
const FunctionWord kFunctionWords[] = {
    {"de", kPreposition},  {"la", kArticle},       {"que", kConjunction},  {"el", kArticle},
    {"en", kPreposition},  {"y", kConjunction},    {"a", kPreposition},    {"los", kArticle},
    {"se", kPronoun},      {"del", kPreposition},  {"las", kArticle},      {"un", kArticle},
    {"por", kPreposition}, {"con", kPreposition},  {"no", kAdverb},        {"una", kArticle},
    {"su", kPronoun},      {"para", kPreposition}, {"ser", kVerb},         {"haber", kVerb},
    {"muy", kAdverb},      {"dos", kNumeral},      {"pero", kConjunction}, {"yo", kPronoun}};
const int32_t kFunctionWordCount = sizeof(kFunctionWords) / sizeof(kFunctionWords[0]);

struct Lemma {
  std::string text;
  ePartOfSpeech pos;
  std::vector<std::string> surfaces;
  int32_t rank; /* by frequency, 1 the most frequent */
};

/* The vocabulary in rank order, and a sampler of ranks by Zipf's law. */
class Vocabulary {
public:
  explicit Vocabulary(std::mt19937& random) {
    for (const FunctionWord& word : kFunctionWords) {
      m_lemmas.push_back(Lemma{word.lemma, word.pos, {word.lemma}, nextRank()});
    }
    static const char* const onsets[] = {"b", "c", "d", "f", "g", "l", "m",
                                         "n", "p", "r", "s", "t", "v"};
    static const char* const vowels[] = {"a", "e", "i", "o", "u"};
    std::set<std::string> taken;
    for (const Lemma& lemma : m_lemmas) taken.insert(lemma.text);
    while (static_cast<int32_t>(m_lemmas.size()) < kFunctionWordCount + kContentLemmas) {
      std::string stem;
      const int32_t syllables = 2 + static_cast<int32_t>(random() % 2);
      for (int32_t s = 0; s < syllables; ++s) {
        stem += std::string(onsets[random() % 13]) + vowels[random() % 5];
      }
      const uint32_t roll = random() % 100;
      const ePartOfSpeech pos = roll < 45   ? kNoun
                                : roll < 75 ? kVerb
                                : roll < 90 ? kAdjective
                                : roll < 97 ? kAdverb
                                            : kProperNoun;
      Lemma lemma{stem, pos, {}, nextRank()};
      if (pos == kVerb) {
        lemma.text = stem + "r";
        for (const char* ending : {"o", "s", "", "mos", "n", "ndo", "do", "ba", "ron", "rá"}) {
          lemma.surfaces.push_back(stem + ending);
        }
      } else if (pos == kAdverb) {
        lemma.text = stem + "mente";
        lemma.surfaces.push_back(lemma.text);
      } else if (pos == kAdjective) {
        for (const char* ending : {"", "s", "l", "les"}) {
          lemma.surfaces.push_back(stem + ending);
        }
      } else if (pos == kProperNoun) {
        lemma.text[0] = static_cast<char>(lemma.text[0] - 'a' + 'A');
        lemma.surfaces.push_back(lemma.text);
      } else {
        lemma.surfaces.push_back(stem);
        lemma.surfaces.push_back(stem + "s");
      }
      if (taken.insert(lemma.text).second) {
        m_lemmas.push_back(lemma);
      }
    }
    double sum = 0;
    for (size_t rank = 0; rank < m_lemmas.size(); ++rank) {
      sum += 1.0 / static_cast<double>(rank + 1);
      m_cumulative.push_back(sum);
    }
  }

  const Lemma& draw(std::mt19937& random) const {
    const double x = std::uniform_real_distribution<double>(0, m_cumulative.back())(random);
    const size_t rank = static_cast<size_t>(
        std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x) - m_cumulative.begin());
    return m_lemmas[std::min(rank, m_lemmas.size() - 1)];
  }

private:
  int32_t nextRank() const { return static_cast<int32_t>(m_lemmas.size()) + 1; }

  std::vector<Lemma> m_lemmas;
  std::vector<double> m_cumulative;
};

/* The type of a phrase by its first word. */
inline int32_t phraseTypeOf(int32_t pos) {
  switch (pos) {
    case kVerb:
      return kVP;
    case kPreposition:
      return kPP;
    case kAdverb:
      return kAdvP;
    case kAdjective:
      return kAP;
    default:
      return kNP;
  }
}

/* The ids of the enumerations of a new database, for the features. */
struct EnumIds {
  id_d_t pos = 0;
  id_d_t phraseType = 0;
  id_d_t clauseType = 0;
};

inline std::list<FeatureInfo> wordFeatures(const EnumIds& ids, bool ranked) {
  std::list<FeatureInfo> features = {
      FeatureInfo("surface", "", FEATURE_TYPE_STRING | FEATURE_TYPE_WITH_INDEX, ""),
      FeatureInfo("lemma", "",
                  FEATURE_TYPE_STRING | FEATURE_TYPE_FROM_SET | FEATURE_TYPE_WITH_INDEX, ""),
      FeatureInfo("pos", "", ids.pos | FEATURE_TYPE_ENUM, "noun")};
  if (ranked) {
    features.push_back(
        FeatureInfo("rank", "", FEATURE_TYPE_INTEGER | FEATURE_TYPE_WITH_INDEX, "0"));
  }
  return features;
}
inline std::list<FeatureInfo> phraseFeatures(const EnumIds& ids) {
  return {FeatureInfo("phrase_type", "", ids.phraseType | FEATURE_TYPE_ENUM, "NP")};
}
inline std::list<FeatureInfo> clauseFeatures(const EnumIds& ids) {
  return {FeatureInfo("clause_type", "", ids.clauseType | FEATURE_TYPE_ENUM, "main")};
}

inline bool createEnumeration(OmfDB& db, const char* name, const char* const* constants,
                              int32_t count, id_d_t& id) {
  if (!db.createEnum(name, id)) {
    return false;
  }
  for (int32_t value = 0; value < count; ++value) {
    if (!db.createEnumConst(id, name, EnumConstInfo(constants[value], value, value == 0))) {
      return false;
    }
  }
  return true;
}

/* Objects of one type, written and freed a batch at a time. */
class Batch {
public:
  Batch(OmfDB& db, const char* type, eObjectRangeType range_type,
        std::list<FeatureInfo> features)
      : m_db(db), m_type(type), m_rangeType(range_type), m_features(std::move(features)) {}
  ~Batch() { clear(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  bool add(InstObject* object) {
    m_objects.push_back(object);
    return m_objects.size() < 50000 || flush();
  }

  bool flush() {
    bool exists = false;
    id_d_t type_id = 0;
    eObjectRangeType range_type = kORTSingleMonad;
    eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
    int32_t count = 0;
    const bool written =
        m_db.objectTypeExists(m_type, exists, type_id, range_type, uniqueness) && exists &&
        m_db.createObjects(m_type, type_id, m_features, m_objects, m_rangeType, count);
    clear();
    return written;
  }

private:
  void clear() {
    for (InstObject* object : m_objects) delete object;
    m_objects.clear();
  }

  OmfDB& m_db;
  const char* m_type;
  eObjectRangeType m_rangeType;
  std::list<FeatureInfo> m_features;
  std::list<InstObject*> m_objects;
};

inline OmfValue* values1(OmfValue a) {
  OmfValue* values = new OmfValue[1];
  values[0] = std::move(a);
  return values;
}

inline InstObject* rangeObject(id_d_t id, const SetOfMonads& monads, int32_t type) {
  return new InstObject(id, new SetOfMonads(monads), values1(OmfValue(kEVEnum, type)), 1,
                        true);
}

/* Writes a corpus of the given number of words into db, a new database;
 * a ranked one when asked. */
inline bool writeCorpus(OmfDB& db, int32_t words, bool ranked) {
  std::mt19937 random(20261212);
  const Vocabulary vocabulary(random);
  EnumIds ids;
  id_d_t type_id = 0;
  if (!createEnumeration(db, "part_of_speech", kPartsOfSpeech, kPartOfSpeechCount, ids.pos) ||
      !createEnumeration(db, "phrase_type", kPhraseTypes, kPhraseTypeCount, ids.phraseType) ||
      !createEnumeration(db, "clause_type", kClauseTypes, kClauseTypeCount, ids.clauseType) ||
      !db.createObjectType("word", wordFeatures(ids, ranked), kORTSingleMonad,
                           kMUTUniqueFirstMonads, type_id) ||
      !db.createObjectType("phrase", phraseFeatures(ids), kORTSingleRange,
                           kMUTWithoutUniqueMonads, type_id) ||
      !db.createObjectType("clause", clauseFeatures(ids), kORTMultipleRange,
                           kMUTWithoutUniqueMonads, type_id)) {
    return false;
  }
  for (const char* type : {"word", "phrase", "clause"}) {
    if (!db.dropIndicesOnObjectType(type)) {
      return false;
    }
  }
  if (!db.beginTransaction()) {
    return false;
  }

  std::vector<int8_t> pos_of(words + 1);
  {
    Batch word_batch(db, "word", kORTSingleMonad, wordFeatures(ids, ranked));
    const int32_t value_count = ranked ? 4 : 3;
    for (int32_t m = 1; m <= words; ++m) {
      const Lemma& lemma = vocabulary.draw(random);
      OmfValue* values = new OmfValue[value_count];
      values[0] = OmfValue(lemma.surfaces[random() % lemma.surfaces.size()]);
      values[1] = OmfValue(lemma.text);
      values[2] = OmfValue(kEVEnum, static_cast<int32_t>(lemma.pos));
      if (ranked) {
        values[3] = OmfValue(kEVInt, lemma.rank);
      }
      pos_of[m] = static_cast<int8_t>(lemma.pos);
      if (!word_batch.add(
              new InstObject(m, new SetOfMonads(m, m), values, value_count, true))) {
        return false;
      }
    }
    if (!word_batch.flush()) {
      return false;
    }
  }

  id_d_t next_id = words + 1;
  {
    Batch phrases(db, "phrase", kORTSingleRange, phraseFeatures(ids));
    for (int32_t first = 1; first <= words;) {
      static const int32_t lengths[] = {1, 2, 2, 3, 3, 3, 4, 4, 5};
      const int32_t last = std::min(words, first + lengths[random() % 9] - 1);
      if (!phrases.add(
              rangeObject(next_id++, SetOfMonads(first, last), phraseTypeOf(pos_of[first])))) {
        return false;
      }
      first = last + 1;
    }
    if (!phrases.flush()) {
      return false;
    }
  }
  {
    Batch clauses(db, "clause", kORTMultipleRange, clauseFeatures(ids));
    for (int32_t first = 1; first <= words;) {
      const int32_t last = std::min(words, first + 3 + static_cast<int32_t>(random() % 13));
      const int32_t type = static_cast<int32_t>(random() % 2);
      SetOfMonads outer(first, last);
      if (last - first >= 8 && random() % 10 == 0) {
        const int32_t inner_first = first + 3;
        const int32_t inner_last = inner_first + 1 + static_cast<int32_t>(random() % 3);
        outer = SetOfMonads();
        outer.add(first, inner_first - 1);
        outer.add(inner_last + 1, last);
        if (!clauses.add(rangeObject(next_id++, SetOfMonads(inner_first, inner_last), 2))) {
          return false;
        }
      }
      if (!clauses.add(rangeObject(next_id++, outer, type))) {
        return false;
      }
      first = last + 1;
    }
    if (!clauses.flush()) {
      return false;
    }
  }
  if (!db.commitTransaction()) {
    return false;
  }
  for (const char* type : {"word", "phrase", "clause"}) {
    if (!db.createIndicesOnObjectType(type)) {
      return false;
    }
  }
  return true;
}

/* The corpus file of so many words in folder (a ranked corpus when asked),
 * made when it is not there yet; "" when it could not be made (the reason
 * is on the standard error stream). */
inline std::string corpusFile(const std::string& folder, int32_t words = kDefaultWords,
                              bool ranked = false) {
  const std::string path = folder + "/query_corpus_v" + std::to_string(kCorpusVersion) +
                           (ranked ? "_ranked" : "") +
                           (words == kDefaultWords ? "" : "_" + std::to_string(words)) + ".db";
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    return path;
  }
  mkdir(folder.c_str(), 0755);
  const std::string partial = path + ".partial";
  std::remove(partial.c_str());
  std::fprintf(stderr, "Making the query corpus %s (once)...\n", path.c_str());
  bool made;
  {
    SQLite3OmfDB db("omf", "");
    made = db.createDatabase(partial, kCSUTF8, "") && writeCorpus(db, words, ranked);
    if (!made) {
      std::fputs(db.errorMessage().c_str(), stderr);
    }
  }
  if (!made || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return "";
  }
  return path;
}

}  // namespace query_corpus

#endif
