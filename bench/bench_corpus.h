/*
 * A generated corpus for the benchmarks of the database layer.
 *
 * Two object types over the same monads: "word", one single-monad object
 * per monad, and "phrase", multiple-range objects of two to four ranges each
 * lying somewhere among the words.  Each has a string, an integer and an
 * enumeration feature; the enumeration is "part_of_speech" for both.  The
 * data come from a fixed seed, so every run and every benchmark sees the
 * same corpus.  Benchmarks of writing take the objects and their feature
 * lists; benchmarks of reading make a database with writeCorpus first.
 */
#ifndef BENCH_CORPUS_H
#define BENCH_CORPUS_H

#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/omfdb/omfdb.h"

namespace bench_corpus {

const int32_t kWords = 1000000;
const int32_t kPhrases = 100000;

const char kWordType[] = "word";
const char kPhraseType[] = "phrase";
const char kEnumeration[] = "part_of_speech";

/* The constants of part_of_speech, valued 0 to 11. */
const char* const kPartsOfSpeech[] = {"noun",         "verb",    "adjective",   "adverb",
                                      "pronoun",      "article", "preposition", "conjunction",
                                      "interjection", "numeral", "participle",  "proper_noun"};
const int32_t kPartOfSpeechCount = 12;

/* Spanish-like forms: every stem with every ending; non-ASCII included. */
const char* const kStems[] = {"habl", "com",    "viv",  "cant", "beb",  "escrib",
                              "tom",  "aprend", "sub",  "mir",  "corr", "abr",
                              "pens", "cre",    "dorm", "pid"};
const char* const kEndings[] = {"o",       "as",      "a",     "amos", "áis",    "an",
                                "aría",    "aríamos", "ieron", "ía",   "ábamos", "ándose",
                                "iéndolo", "aréis",   "ería",  "ió"};

class Corpus {
public:
  Corpus(int32_t words, int32_t phrases) : m_arena(524288) {
    std::mt19937 random(20240601);
    for (int32_t i = 1; i <= words; ++i) {
      OmfValue* values = newValues(3);
      new (values + 0) OmfValue(std::string(kStems[random() % 16]) + kEndings[random() % 16]);
      new (values + 1) OmfValue(kEVInt, static_cast<int32_t>(random() % 100000));
      new (values + 2) OmfValue(kEVEnum, static_cast<int32_t>(random() % kPartOfSpeechCount));
      m_words.push_back(new InstObject(i, i, i, values, 3));
    }
    for (int32_t i = 1; i <= phrases; ++i) {
      SetOfMonads* monads = new SetOfMonads();
      const int32_t ranges = 2 + static_cast<int32_t>(random() % 3);
      monad_m next = 1 + static_cast<monad_m>(random() % static_cast<uint32_t>(words - 60));
      int32_t length = 0;
      for (int32_t r = 0; r < ranges; ++r) {
        const monad_m last = next + static_cast<monad_m>(random() % 8);
        monads->add(next, last);
        length += last - next + 1;
        next = last + 2 + static_cast<monad_m>(random() % 4);
      }
      OmfValue* values = new OmfValue[3];
      values[0] = OmfValue("«" + std::string(kStems[random() % 16]) +
                           "» it's \"glossed\" \\ " + std::to_string(i));
      values[1] = OmfValue(kEVInt, length);
      values[2] = OmfValue(kEVEnum, static_cast<int32_t>(random() % kPartOfSpeechCount));
      m_phrases.push_back(new InstObject(words + i, monads, values, 3, true));
    }
  }

  /* The objects go before the arena that holds the words' values. */
  ~Corpus() {
    for (InstObject* object : m_words) delete object;
    for (InstObject* object : m_phrases) delete object;
  }

  Corpus(const Corpus&) = delete;
  Corpus& operator=(const Corpus&) = delete;

  const std::list<InstObject*>& words() const { return m_words; }
  const std::list<InstObject*>& phrases() const { return m_phrases; }

  /* The features of either type, in the order of the objects' values. */
  static std::list<FeatureInfo> wordFeatures(id_d_t enum_id) {
    return {FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
            FeatureInfo("frequency", "", FEATURE_TYPE_INTEGER, "0"),
            FeatureInfo("pos", "", enum_id | FEATURE_TYPE_ENUM, "noun")};
  }
  static std::list<FeatureInfo> phraseFeatures(id_d_t enum_id) {
    return {FeatureInfo("gloss", "", FEATURE_TYPE_STRING, ""),
            FeatureInfo("length", "", FEATURE_TYPE_INTEGER, "0"),
            FeatureInfo("function", "", enum_id | FEATURE_TYPE_ENUM, "noun")};
  }

private:
  OmfValue* newValues(int32_t count) {
    return static_cast<OmfValue*>(
        m_arena.allocate(static_cast<int32_t>(sizeof(OmfValue)) * count));
  }

  Arena m_arena;
  std::list<InstObject*> m_words;
  std::list<InstObject*> m_phrases;
};

/* The enumeration and the two object types in a new database; the
 * enumeration's id for the feature lists.  False leaves db's error text. */
inline bool createSchema(OmfDB& db, id_d_t& enum_id) {
  if (!db.createEnum(kEnumeration, enum_id)) {
    return false;
  }
  for (int32_t value = 0; value < kPartOfSpeechCount; ++value) {
    if (!db.createEnumConst(enum_id, kEnumeration,
                            EnumConstInfo(kPartsOfSpeech[value], value, value == 0))) {
      return false;
    }
  }
  id_d_t type_id = 0;
  return db.createObjectType(kWordType, Corpus::wordFeatures(enum_id), kORTSingleMonad,
                             kMUTWithoutUniqueMonads, type_id) &&
         db.createObjectType(kPhraseType, Corpus::phraseFeatures(enum_id), kORTMultipleRange,
                             kMUTWithoutUniqueMonads, type_id);
}

/* Writes the whole corpus in one transaction, as CREATE OBJECTS does. */
inline bool writeCorpus(OmfDB& db, const Corpus& corpus, id_d_t enum_id) {
  const bool own = db.beginTransaction();
  int32_t count = 0;
  bool exists = false;
  id_d_t word_id = 0;
  id_d_t phrase_id = 0;
  eObjectRangeType range_type = kORTSingleMonad;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  const bool written =
      db.objectTypeExists(kWordType, exists, word_id, range_type, uniqueness) &&
      db.objectTypeExists(kPhraseType, exists, phrase_id, range_type, uniqueness) &&
      db.createObjects(kWordType, word_id, Corpus::wordFeatures(enum_id), corpus.words(),
                       kORTSingleMonad, count) &&
      db.createObjects(kPhraseType, phrase_id, Corpus::phraseFeatures(enum_id),
                       corpus.phrases(), kORTMultipleRange, count);
  if (!own) {
    return written;
  }
  if (!written) {
    db.abortTransaction();
    return false;
  }
  return db.commitTransaction();
}

}  // namespace bench_corpus

#endif
