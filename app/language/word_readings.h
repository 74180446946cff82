/*
 * The readings of a word as written: every analysis that its spelling
 * has in the data, each with the lemma it belongs to.
 *
 * The image list holds one picture per form and lemma, so a spelling that
 * two lemmas share has two pictures: "di" is dar's preterite (first
 * person singular) and decir's imperative; "fue" is the preterite of ser
 * and of ir alike.  A question shows only the word, not which of its
 * pictures was drawn, so every analysis of every picture of the same word
 * is a right answer to it, and each is shown with its own lemma.
 *
 * The answer page judges an answer against the readings, and the question
 * page asks only what that judgement can count as right; both use
 * isRightAnswer, so they cannot disagree.
 *
 * Lookups raise the configuration's TagsException as the image list's do
 * (language_config.h); nothing is cached.
 */
#ifndef WORD_READINGS_H
#define WORD_READINGS_H

#include <string>
#include <vector>

/* One analysis of a word: a tag string enclosed in colons (":VIR1S:") and
 * the id of its lemma. */
struct WordReading {
  std::string tag;
  std::string lemma;
};

/* The readings of the image's word: the image's own tags in the order of
 * its "tags" text, then those of every other image whose "form" is the
 * same text, in byte-wise order of their ids.  A tag that two lemmas share
 * is a reading of each. */
std::vector<WordReading> getWordReadings(const std::string& language, const std::string& id);

/* The lemmas of the readings, each once, in the order of its first
 * reading. */
std::vector<std::string> lemmasOfReadings(const std::vector<WordReading>& readings);

/* Whether the answer, a tag pattern, is right for the word: it is a tag
 * layout (isTagLayout, so it is searched in linear time) and, as a
 * regular expression, matches somewhere inside one of the readings' tags,
 * where "^" and "$" match nowhere.  Any other text is wrong. */
bool isRightAnswer(const std::string& answer, const std::vector<WordReading>& readings);

#endif
