/*
 * Tag strings: a word form's grammatical analysis, and what the quiz
 * model does with it.
 *
 * A tag string is a part-of-speech code (parts_of_speech.h) followed by
 * one code per feature of that part of speech, in the order of the
 * configuration's tag_structure "tag_sequence"; each code has its
 * feature's width, the length of the first code in tag_structure
 * "tag_options", and a code of '-' only means the feature does not apply.
 * An image's "tags" text holds all its tag strings, each enclosed in
 * colons.  The correct answers of a question are the enclosed tags
 * (":VIP1S:"), a full-parse answer becomes a pattern of the same layout,
 * and every tag shown to the user is described in words from the
 * document's "strings".
 *
 * Feature codes start right after the part-of-speech code as
 * getPosFromTags returns it (a code with '.' counts its '.'s), past the
 * leading ":".  Missing document entries raise the configuration lookups'
 * TagsException; a tag shorter than its layout raises std::out_of_range.
 */
#ifndef TAG_STRINGS_H
#define TAG_STRINGS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/* The bare tag strings of an image's "tags" text, in order: the text
 * without its first and last character, split at ":" (runs of colons give
 * no empty tags).  An empty text raises std::out_of_range. */
std::vector<std::string> splitTagsText(const std::string& tags);

/* The image's tag strings, each enclosed in colons, in the order of its
 * "tags" text. */
std::vector<std::string> getImageTagList(const std::string& language, const std::string& id);

/* The "|"-separated alternatives of a quiz pattern. */
std::vector<std::string> splitAlternatives(const std::string& pattern);

/* Whether the text is a tag layout as answers and quiz patterns write it:
 * one or more letters, digits, ':', '.' and '-'.  As a regular expression
 * it matches in time linear in the text it is searched in. */
bool isTagLayout(const std::string& text);

/* Whether the text is a quiz pattern in the language the data writes:
 * tag layouts joined by "|", each of which may be anchored by a leading
 * "^" and a trailing "$", kMaxQuizPatternLength bytes at most.  Patterns
 * arrive in page URLs, so nothing else may reach the regular expressions
 * they are turned into, and none may make a page search for long (the
 * work grows with the number of alternatives). */
const size_t kMaxQuizPatternLength = 256;
bool isQuizPattern(const std::string& pattern);

/* ":" + the part-of-speech code + the tag's feature codes. */
std::string normalizeTag(const std::string& language, const std::string& tag);

/* The width of the feature's codes: the length of its first code in
 * tag_structure "tag_options".  A feature without codes raises
 * TagsException. */
size_t getFeatureWidth(const std::string& language, const std::string& feature);

/* The part of speech's name, then ", " and the name of every feature code
 * that applies ("Verb, indicative, present, first person, singular"). */
std::string describeTags(const std::string& language, const std::string& tag);

/* ":" + the part-of-speech code + the answer for every feature in layout
 * order, "nothing" written as the feature's width of '-'.  Every feature
 * needs an answer: a missing one raises TagsException. */
std::string makeAnswerPattern(const std::string& language,
                              const std::map<std::string, std::string>& answers,
                              const std::string& pos);

/* The first lemma id, in byte-wise order, whose text is exactly the given
 * one; the empty text when none is. */
std::string findLemmaId(const std::string& language, const std::string& lemma_text);

/* The ids of the images of lemma number lemma whose "tags" text the
 * expression matches somewhere, in byte-wise order. */
std::vector<std::string> getLemmaFormsMatching(const std::string& language,
                                               const std::string& expression, int32_t lemma);

#endif
