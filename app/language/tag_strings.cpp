/*
 * Operations on tag strings (tag_strings.h).
 */
#include "tag_strings.h"

#include <stdexcept>

#include "language_config.h"
#include "monadex/foundation/string_func.h"
#include "parts_of_speech.h"
#include "tag_regex.h"
#include "tags_exception.h"

namespace {

// Wraps splitStringToVector, which fills a vector passed by reference, so that callers can take
// the pieces as a return value.
std::vector<std::string> splitAt(const std::string& text, const char* delimiters) {
  std::vector<std::string> pieces;
  splitStringToVector(text, delimiters, pieces);
  return pieces;
}

/* The feature codes of the tag: what follows ":" and the part of speech. */
std::string featureCodes(const std::string& tag, const std::string& pos) {
  // The "+ 1" skips the leading ":". For ":VIP1S" with pos "V" the codes are "IP1S". The Greek
  // code "N-1.-" skips six bytes, its '.' standing in for the class character.
  if (tag.size() < pos.size() + 1) {
    throw std::out_of_range("The tag '" + tag + "' is shorter than its part of speech.");
  }
  return tag.substr(pos.size() + 1);
}

}  // namespace

size_t getFeatureWidth(const std::string& language, const std::string& feature) {
  // The width is taken from the feature's first code; codes "1", "2" and "3" give a width of 1.
  const std::vector<std::string> codes = getTagStructureList(language, "tag_options", feature);
  if (codes.empty()) {
    throw TagsException("tag_structure for language '" + language +
                        "' ['tag_options'] has no codes for '" + feature + "'");
  }
  return codes.front().size();
}

std::vector<std::string> splitTagsText(const std::string& tags) {
  if (tags.empty()) throw std::out_of_range("The tags text is empty.");
  // ":VIP1S:NP-:" gives the inner text "VIP1S:NP-", which splits into the tags "VIP1S" and "NP-".
  // A one-character text gives no tags.
  const std::string inner = tags.size() < 2 ? std::string() : tags.substr(1, tags.size() - 2);
  return splitAt(inner, ":");
}

std::vector<std::string> getImageTagList(const std::string& language, const std::string& id) {
  std::vector<std::string> tags;
  for (const std::string& piece : splitTagsText(getImageString(language, id, "tags", false))) {
    // Each tag is enclosed in colons again, so that probes such as ":V" find it and patterns can
    // match it whole.
    tags.push_back(":" + piece + ":");
  }
  return tags;
}

std::vector<std::string> splitAlternatives(const std::string& pattern) {
  return splitAt(pattern, "|");
}

bool isTagLayout(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == ':' || c == '.' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

bool isQuizPattern(const std::string& pattern) {
  // The length is checked first, so an overlong text is refused without being scanned.
  if (pattern.size() > kMaxQuizPatternLength) return false;
  size_t start = 0;
  for (;;) {
    const size_t bar = pattern.find('|', start);
    std::string alternative =
        pattern.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // At most one "^" and one "$" are stripped from each alternative. Whatever is left empty
    // ("^$", "a||b") fails isTagLayout. "^:VIP.S$|:N" passes, and ":V.*" fails on '*'.
    if (!alternative.empty() && alternative.front() == '^') alternative.erase(0, 1);
    if (!alternative.empty() && alternative.back() == '$') alternative.pop_back();
    if (!isTagLayout(alternative)) return false;
    if (bar == std::string::npos) return true;
    start = bar + 1;
  }
}

std::string normalizeTag(const std::string& language, const std::string& tag) {
  const std::string pos = getPosFromTags(language, tag);
  // The part-of-speech code replaces the tag's own start, so a Greek tag ":N-2x-..." becomes
  // ":N-2.-...".
  return ":" + pos + featureCodes(tag, pos);
}

std::string describeTags(const std::string& language, const std::string& tag) {
  const std::string pos = getPosFromTags(language, tag);
  std::string description = getLanguageString(language, pos);
  std::string rest = featureCodes(tag, pos);
  // Each feature, in tag_sequence order, takes the next width bytes of the remainder. An all-'-'
  // code adds nothing. Any other code is looked up as feature + "-" + code, for example "person-1"
  // for the feature "person" and the code "1".
  for (const std::string& feature : getTagStructureList(language, "tag_sequence", pos)) {
    const size_t width = getFeatureWidth(language, feature);
    const std::string code = rest.substr(0, width);
    if (code != std::string(width, '-')) {
      description += ", " + getLanguageString(language, feature + "-" + code);
    }
    // A remainder shorter than the feature's width raises std::out_of_range.
    if (rest.size() < width) {
      throw std::out_of_range("The tag '" + tag + "' is shorter than its layout.");
    }
    rest.erase(0, width);
  }
  return description;
}

std::string makeAnswerPattern(const std::string& language,
                              const std::map<std::string, std::string>& answers,
                              const std::string& pos) {
  std::string pattern = ":" + pos;
  for (const std::string& feature : getTagStructureList(language, "tag_sequence", pos)) {
    const auto answer = answers.find(feature);
    if (answer == answers.end()) {
      throw TagsException("No answer for the feature '" + feature + "'.");
    }
    // For example, pos "V" with the answers "I", "P" and "1", and "nothing" for a number feature
    // of width 1, gives ":VIP1-". Answers for features outside the sequence are ignored, and no
    // closing colon is added.
    if (answer->second == "nothing") {
      pattern += std::string(getFeatureWidth(language, feature), '-');
    } else {
      pattern += answer->second;
    }
  }
  return pattern;
}

std::string findLemmaId(const std::string& language, const std::string& lemma_text) {
  for (const std::string& id : getLemmaIds(language)) {
    // Returns at the first id whose lookup text equals lemma_text exactly, so later duplicates are
    // never reached.
    if (getImageString(language, id, "", true) == lemma_text) return id;
  }
  return "";
}

std::vector<std::string> getLemmaFormsMatching(const std::string& language,
                                               const std::string& expression, int32_t lemma) {
  // The lemma number is compared as its decimal text with each image's "lemma" text.
  const std::string lemma_id = long2string(lemma);
  // The expression is compiled once, before the scan, with kRaise, so a bad expression raises
  // TagsException before any image is read.
  const TagRegex regex(expression);
  std::vector<std::string> ids;
  for (const std::string& id : getImageIds(language)) {
    const std::string tags = getImageString(language, id, "tags", false);
    // The lemma test comes first, so the expression only runs on the images of that lemma.
    if (getImageString(language, id, "lemma", false) == lemma_id && regex.matchesIn(tags)) {
      ids.push_back(id);
    }
  }
  return ids;
}
