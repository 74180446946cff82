/*
 * The readings of a word as written (word_readings.h).
 */
#include "word_readings.h"

#include <algorithm>

#include "language_config.h"
#include "tag_regex.h"
#include "tag_strings.h"

namespace {

void addReadingsOf(const std::string& language, const std::string& id,
                   std::vector<WordReading>& readings) {
  // The lemma is read once and paired with every tag of the image, so each reading carries the
  // lemma of the image it came from.
  const std::string lemma = getImageString(language, id, "lemma", false);
  for (const std::string& tag : getImageTagList(language, id)) {
    readings.push_back(WordReading{tag, lemma});
  }
}

}  // namespace

std::vector<WordReading> getWordReadings(const std::string& language, const std::string& id) {
  std::vector<WordReading> readings;
  // The image's own readings come first, so its lemma leads the list that lemmasOfReadings
  // returns.
  addReadingsOf(language, id, readings);
  const std::string form = getImageString(language, id, "form", false);
  for (const std::string& other : getImageIds(language)) {
    // Skipping the image itself keeps its readings from being added twice. Forms are compared as
    // exact texts.
    if (other != id && getImageString(language, other, "form", false) == form) {
      addReadingsOf(language, other, readings);
    }
  }
  return readings;
}

std::vector<std::string> lemmasOfReadings(const std::vector<WordReading>& readings) {
  std::vector<std::string> lemmas;
  for (const WordReading& reading : readings) {
    // A linear search that keeps each lemma at the place of its first reading.
    if (std::find(lemmas.begin(), lemmas.end(), reading.lemma) == lemmas.end()) {
      lemmas.push_back(reading.lemma);
    }
  }
  return lemmas;
}

bool isRightAnswer(const std::string& answer, const std::vector<WordReading>& readings) {
  // Only letters, digits, ':', '.' and '-' pass, so the answer has no anchors, alternation or
  // repetition. "VIP1." matches ":VIP1S:", and ":V" alone matches every verb reading.
  if (!isTagLayout(answer)) return false;
  const TagRegex regex(answer, TagRegex::kMatchNothing);
  for (const WordReading& reading : readings) {
    if (regex.matchesIn(reading.tag, wxRE_NOTBOL | wxRE_NOTEOL)) return true;
  }
  return false;
}
