/*
 * The Spanish data sources of data/spanish/, read into plain records.
 *
 * Each file describes itself in its opening comment: verbs.tsv (the verbs,
 * their glosses and classes), irregular.tsv (irregular forms and stems),
 * pronouns.tsv and pronoun_lemmas.tsv, tag_structure.tsv (parts of speech,
 * features, codes and their English names), quizzes.txt (the quiz tree),
 * front_page.tsv (the image ids the program's front page asks for),
 * pictures.tsv (the stored pictures the program asks for) and database.tsv
 * (the names of the db object).  loadSpanishSources() reads them all and
 * checks their form; what they mean together is the generator's and the
 * linter's business.  Mistakes raise SourceError with file and line.
 */
#ifndef SPANISH_SOURCES_H
#define SPANISH_SOURCES_H

#include <string>
#include <utility>
#include <vector>

#include "conjugator.h"

struct VerbSource {
  int rank = 0;
  std::string gloss;
  VerbDescription description;
};

struct PronounSource {
  std::string form;
  std::string lemma;
  std::string group; /* subject, object, possessive */
  std::vector<std::string> tags;
};

struct LemmaSource {
  std::string text;
  std::string gloss;
};

struct PartOfSpeechSource {
  std::string code;
  std::string name;
  std::vector<std::string> features;
};

struct FeatureSource {
  std::string name;
  std::string prompt;
  std::vector<std::pair<std::string, std::string>> codes; /* code, name */
};

struct ExerciseSource {
  std::string description;
  std::string pattern;
  std::string expression; /* the quiz names it asks */
};

/* A group (further nodes) or a quiz (exercises). */
struct QuizNodeSource {
  bool isQuiz = false;
  std::string anchor;
  std::string description;
  std::string accumulatedDescription;
  std::vector<QuizNodeSource> nodes;
  std::vector<ExerciseSource> exercises;
};

struct SpanishSources {
  std::string dbname;
  std::string editionname;
  std::vector<VerbSource> verbs; /* by rank */
  std::vector<PronounSource> pronouns;
  std::vector<LemmaSource> pronounLemmas;
  std::vector<PartOfSpeechSource> partsOfSpeech;
  std::vector<FeatureSource> features;
  std::vector<QuizNodeSource> quizzes;
  std::vector<std::pair<int, std::string>> frontPage; /* image id, form */
  std::vector<std::string> pictures;
};

SpanishSources loadSpanishSources(const std::string& folder);

#endif
