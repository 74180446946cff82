/*
 * Answer choices: what a question offers the user to pick from.
 *
 * A multiple-choice question offers a few whole analyses, the correct ones
 * among randomly drawn wrong ones; a full-parse question offers every
 * value of every feature of the form's part of speech, with the features
 * that the quiz's pattern fixes preset and locked.  Both lists are written
 * as JSON text and read back with the engine's JSON reader, which
 * delivers every list in the reverse of its text; so the lists are written
 * last element first, and read back they hold the choices in the order the
 * data means: the features in the order of the part of speech's tag
 * sequence (the order in which an answer reads), each feature's values in
 * the order of its options, and the preselected option first.
 *
 * A pattern that comes in a URL made by hand may describe no analysis of
 * the image, or lock a feature to a code it does not have; the lists are
 * made all the same, and offersRightChoice and canParseRight tell whether
 * the question they offer can be answered right.
 *
 * Texts go into the JSON with '"', '\' and control characters escaped, so
 * every text reads back as it was.  Lookups raise the configuration's
 * TagsException; a quiz pattern whose alternatives do not compile selects
 * nothing.
 */
#ifndef QUIZ_CHOICES_H
#define QUIZ_CHOICES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/json.h"

/* At most `maximum` normalized tag strings for the image under the quiz
 * pattern, in random order: its correct analyses (the first ones in tag
 * order when there are more than `maximum`) and analyses of other images
 * of the same pattern, each once, but never another reading of the same
 * word (word_readings.h), which would be a second right option. */
std::vector<std::string> drawChoiceValues(const std::string& language, const std::string& id,
                                          const std::string& pattern, int32_t maximum);

/* The list of offered analyses: objects with "value", "description" and
 * "checked" ("true" for the first one written).  Null when the text does
 * not parse. */
std::unique_ptr<JSONValue> makeMultipleChoices(const std::string& language,
                                               int32_t image_number,
                                               const std::string& pattern, int32_t maximum);

/* The list of features: objects with "description" (the prompt), "name",
 * "disabled" ("true" when the pattern fixes the feature) and "choices",
 * objects with "value", "description" and, on the fixed value of a locked
 * feature, "checked".  An alternative of the pattern that ends before a
 * feature leaves the feature open.  Null when the text does not parse. */
std::unique_ptr<JSONValue> makeFullParseChoices(const std::string& language,
                                                int32_t image_number,
                                                const std::string& pattern);

/* Whether the offered multiple-choice list holds an option that the
 * answer page counts as right for the image's word (isRightAnswer). */
bool offersRightChoice(const std::string& language, int32_t image_number,
                       const JSONValue& options);

/* Whether the full-parse question of the image under the pattern can be
 * answered right: every feature the pattern locks is locked to one of its
 * codes (or to a code of dashes only, which the preselected "nothing"
 * gives), and some choice in the open features makes, with the locked
 * codes, an answer that the answer page counts as right. */
bool canParseRight(const std::string& language, int32_t image_number,
                   const std::string& pattern);

/* The text as a JSON string's inside: '"', '\' and control characters
 * escaped. */
std::string escapeJsonText(const std::string& text);

#endif
