/*
 * The quiz catalogue of a language, the questions of a quiz, and the
 * numbers of the statistics page.
 *
 * The catalogue is the configuration document's "quizzes" object: its
 * member named by the language is the list of the exercise tree's top
 * nodes.  A node whose "type" is "exercise_container" is a quiz, whose
 * "content" lists its exercises; any other node is a group of further
 * nodes.  An exercise picks its images with two expressions, each matched
 * against a whole text: "exercise" against an image's "quiz_name", then
 * "pattern" against each of the image's bare tag strings.
 *
 * The lookups raise TagsException with the messages the quiz pages show;
 * the image-list lookups add theirs (language_config.h).  Members that the
 * catalogue must hold but lacks read as empty: "" for a text, no elements
 * for a list.  An expression that does not compile matches nothing.
 */
#ifndef QUIZ_CATALOGUE_H
#define QUIZ_CATALOGUE_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "monadex/foundation/json.h"

/* Exercise expression to the patterns of the exercises that carry it. */
typedef std::map<std::string, std::set<std::string>> ExerciseMap;

/* The "quizzes" object of the language. */
const JSONValue& getQuizCatalogue(const std::string& language);

/* The list of the exercise tree's top nodes: quizzes[language]. */
const JSONValue& getQuizCategories(const std::string& language);

/* Adds the exercises of the node's quizzes, at any depth, to the map. */
void collectExercisePatterns(const JSONValue& node, ExerciseMap& exercises);

/* Adds one exercise's pattern under its expression. */
void addExercisePatterns(const JSONValue& exercise, ExerciseMap& exercises);

/* The catalogue's "stats" "total_quizzes" (0 without "stats"), and the
 * number of images that some exercise selects, each counted once. */
void computeQuizStatistics(const std::string& language, int32_t& total_quizzes,
                           int32_t& images_in_quizzes);

/* The image list's "stats": numbers of forms and of lemmas (0 for an
 * absent member).  Raises TagsException without an image list or without
 * its "stats". */
void getImageListStats(const std::string& language, int32_t& forms, int32_t& lemmas);

/* The ids of the images the exercise selects, in byte-wise order. */
std::vector<std::string> findQuizImages(const std::string& language,
                                        const std::string& pattern,
                                        const std::string& exercise);

/* The ids of findQuizImages in random order, followed by the pattern. */
std::vector<std::string> makeQuestionList(const std::string& language,
                                          const std::string& pattern,
                                          const std::string& exercise);

/* The English name of a language key; "Unknown Language" for any other. */
wxString getLanguageDisplayName(const std::string& language);

/* A node's member text and member list; empty when the node lacks it. */
std::string getMemberText(const JSONValue& node, const std::string& key);
const JSONValueList& getMemberList(const JSONValue& node, const std::string& key);

#endif
