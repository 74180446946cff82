/*
 * The configuration document of a language database, as the generator
 * builds it and before it is written as JSON (document_writer.h).
 *
 * This is the document the program reads: the image list (one image per
 * word form and lemma, with every tag of the form), the lemmas, the quiz
 * catalogue, the display strings and the tag structure.  Lists here are in
 * the author's order; the writer takes care of the order in which the
 * program's JSON reader delivers them.  buildSpanishDocument() makes the
 * document of data/spanish/ and promises: image ids 1 to 9999 with the
 * front page's ids where the sources fix them, lemma 10000 the placeholder
 * "?" and 10001 "yo", and the tags of every image in paradigm order.
 */
#ifndef LANGUAGE_DOCUMENT_H
#define LANGUAGE_DOCUMENT_H

#include <map>
#include <string>
#include <vector>

#include "spanish_sources.h"

struct ImageEntry {
  std::string form;
  int lemma = 0;
  std::vector<std::string> tags; /* bare tag strings */
  std::string quizName;
};

struct LemmaEntry {
  std::string text;
  std::string gloss;
};

struct ExerciseEntry {
  std::string description;
  std::string pattern;
  std::string exercise;
};

/* The type of a quiz node: it holds exercises; every other node holds nodes. */
extern const char kExerciseContainer[]; /* "exercise_container" */
extern const char kCategory[];          /* "category" */

struct QuizNode {
  std::string description;
  std::string anchor;
  std::string type;
  std::string accumulatedDescription;
  std::vector<QuizNode> nodes;          /* of a category */
  std::vector<ExerciseEntry> exercises; /* of an exercise container */
};

struct LanguageDocument {
  std::string language; /* the language key: "spanish" */
  std::map<int, ImageEntry> images;
  std::map<int, LemmaEntry> lemmas;
  std::vector<QuizNode> quizzes;
  std::map<std::string, std::string> strings;
  std::map<std::string, std::vector<std::string>> tagSequence;
  std::map<std::string, std::vector<std::string>> tagOptions;
};

/* The first lemma id, the placeholder that no image shows. */
const int kPlaceholderLemma = 10000;

/* Counts that the document's "stats" members carry. */
int countQuizzes(const std::vector<QuizNode>& nodes);
int countLemmas(const LanguageDocument& document); /* without the placeholder */

LanguageDocument buildSpanishDocument(const SpanishSources& sources);

#endif
