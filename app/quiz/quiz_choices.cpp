/*
 * Answer choices (quiz_choices.h).
 */
#include "quiz_choices.h"

#include <algorithm>
#include <cstdio>
#include <list>
#include <map>
#include <set>

#include "language_config.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/string_func.h"
#include "parts_of_speech.h"
#include "quiz_random.h"
#include "tag_regex.h"
#include "tag_strings.h"
#include "word_readings.h"

namespace {

typedef std::vector<std::unique_ptr<TagRegex>> Probes;

/* ":" + A for every alternative A of the pattern: each matches a tag
 * string that the alternative describes. */
Probes makeProbes(const std::vector<std::string>& alternatives) {
  Probes probes;
  for (const std::string& alternative : alternatives) {
    probes.emplace_back(new TagRegex(":" + alternative, TagRegex::kMatchNothing));
  }
  return probes;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

/* The image's analyses that the pattern describes, normalized, each once. */
std::vector<std::string> correctValues(const std::string& language, const std::string& id,
                                       const Probes& probes) {
  std::vector<std::string> values;
  for (const std::string& tag : getImageTagList(language, id)) {
    const wxString wide_tag = wxString::FromUTF8(tag);
    for (const std::unique_ptr<TagRegex>& probe : probes) {
      if (!probe->matchesIn(wide_tag)) continue;
      const std::string value = normalizeTag(language, tag);
      if (!contains(values, value)) values.push_back(value);
    }
  }
  return values;
}

/* Every analysis of the image's word, normalized, whichever lemma's
 * picture it is: the answer page counts each as right, so none of them
 * may be offered as a wrong option. */
std::set<std::string> readingValues(const std::string& language, const std::string& id) {
  std::set<std::string> values;
  for (const WordReading& reading : getWordReadings(language, id)) {
    values.insert(normalizeTag(language, reading.tag));
  }
  return values;
}

/* The analyses of every image the pattern selects that are neither
 * correct ones nor other readings of the word, once for every alternative
 * that describes them, in byte-wise order of the images.  Inside a tag "^"
 * and "$" match nowhere. */
std::vector<std::string> candidateValues(const std::string& language, const std::string& id,
                                         const std::vector<std::string>& alternatives,
                                         const Probes& probes,
                                         const std::vector<std::string>& correct) {
  std::list<std::string> joined(alternatives.begin(), alternatives.end());
  const TagRegex combined(":" + joinList(":|:", joined, 131072) + ":",
                          TagRegex::kMatchNothing);
  std::vector<std::string> candidates;
  std::set<std::string> known = readingValues(language, id);
  known.insert(correct.begin(), correct.end());
  for (const std::string& other : getImageIds(language)) {
    const std::string tags = getImageString(language, other, "tags", false);
    if (!combined.matchesIn(tags)) continue;
    for (const std::string& bare : splitTagsText(tags)) {
      const std::string tag = ":" + bare + ":";
      const std::string value = normalizeTag(language, tag);
      if (known.count(value) != 0) continue;
      const wxString wide_tag = wxString::FromUTF8(tag);
      for (const std::unique_ptr<TagRegex>& probe : probes) {
        if (probe->matchesIn(wide_tag, wxRE_NOTBOL | wxRE_NOTEOL)) {
          candidates.push_back(value);
          known.insert(value);
        }
      }
    }
  }
  return candidates;
}

/* A member line: blanks, "name" : "value", then the tail. */
void writeMember(std::string& json, size_t indent, const char* name, const std::string& value,
                 const char* tail) {
  json.append(indent, ' ');
  json += std::string("\"") + name + "\" : \"" + escapeJsonText(value) + "\"" + tail;
}

/* The elements joined by the separator, last element first: the reader
 * delivers a list in the reverse of its text, so the parsed list holds
 * them in their own order. */
std::string joinLastFirst(const std::vector<std::string>& elements, const char* separator) {
  std::string text;
  for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
    if (element != elements.rbegin()) text += separator;
    text += *element;
  }
  return text;
}

std::unique_ptr<JSONValue> parseChoices(const std::string& json) {
  JSONReader reader;
  bool parsed = false;
  std::unique_ptr<JSONValue> value(reader.parse(json, parsed));
  if (!parsed) value.reset();
  return value;
}

/* The codes that the alternatives fix for a feature of width `width` at
 * `offset`: those that are not all '.', each once.  An alternative that
 * ends before the feature fixes nothing there: as an expression it
 * matches a tag whatever follows its end (".", "V" and "VI" are accepted
 * quiz patterns). */
std::set<std::string> fixedCodes(const std::set<std::string>& alternatives, size_t offset,
                                 size_t width) {
  std::set<std::string> codes;
  for (const std::string& alternative : alternatives) {
    if (offset >= alternative.size()) continue;
    const std::string code = alternative.substr(offset, width);
    if (code.find_first_not_of('.') != std::string::npos) codes.insert(code);
  }
  return codes;
}

/* A feature as a full-parse question offers it: its codes, their width,
 * and the codes that the pattern's alternatives fix at its place. */
struct ParseFeature {
  std::string name;
  std::vector<std::string> options;
  size_t width;
  std::set<std::string> fixed;

  /* Exactly one fixed code locks the feature to it. */
  bool locked() const { return fixed.size() == 1; }
};

ParseFeature parseFeature(const std::string& language, const std::string& name,
                          const std::set<std::string>& alternatives, size_t offset) {
  ParseFeature feature;
  feature.name = name;
  feature.options = getTagStructureList(language, "tag_options", name);
  feature.width = getFeatureWidth(language, name);
  feature.fixed = fixedCodes(alternatives, offset, feature.width);
  return feature;
}

/* The part of speech of the image's tags taken together. */
std::string imagePos(const std::string& language, const std::vector<std::string>& tags) {
  const std::list<std::string> tag_list(tags.begin(), tags.end());
  return getPosFromTags(language, ":" + joinList(":", tag_list, 131072) + ":");
}

std::set<std::string> alternativeSet(const std::string& pattern) {
  const std::vector<std::string> pieces = splitAlternatives(pattern);
  return std::set<std::string>(pieces.begin(), pieces.end());
}

/* The features of the image's full parse under the pattern, in the order
 * of the tag sequence of the image's part of speech, which goes to pos. */
std::vector<ParseFeature> parseFeatures(const std::string& language, const std::string& id,
                                        const std::string& pattern, std::string& pos) {
  pos = imagePos(language, getImageTagList(language, id));
  const std::set<std::string> alternatives = alternativeSet(pattern);
  std::vector<ParseFeature> features;
  size_t offset = pos.size();
  for (const std::string& name : getTagStructureList(language, "tag_sequence", pos)) {
    features.push_back(parseFeature(language, name, alternatives, offset));
    offset += features.back().width;
  }
  return features;
}

bool isDashes(const std::string& code) {
  return !code.empty() && code.find_first_not_of('-') == std::string::npos;
}

/* The value the form submits for the feature to give `code`: the code
 * when it is one of the feature's options (a locked feature has it
 * preselected, an open one has it picked), otherwise "nothing", the
 * radiobox's first option, which stands for a code of dashes only.  Empty
 * when no option gives the code, as a lock to a code the feature does not
 * have. */
std::string optionValue(const ParseFeature& feature, const std::string& code) {
  if (contains(feature.options, code)) return code;
  if (code.size() == feature.width && isDashes(code)) return "nothing";
  return "";
}

/* The fields of the full parse that gives the reading's codes in the open
 * features and the locked codes in the others; false when no choice of
 * options gives them. */
bool answerFields(const std::vector<ParseFeature>& features, const std::string& pos,
                  const std::string& reading, std::map<std::string, std::string>& fields) {
  size_t offset = 1 + pos.size(); /* past ":" and the part of speech */
  for (const ParseFeature& feature : features) {
    if (offset + feature.width > reading.size()) return false;
    const std::string value =
        optionValue(feature, feature.locked() ? *feature.fixed.begin()
                                              : reading.substr(offset, feature.width));
    if (value.empty()) return false;
    fields[feature.name] = value;
    offset += feature.width;
  }
  return true;
}

}  // namespace

std::string escapeJsonText(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::vector<std::string> drawChoiceValues(const std::string& language, const std::string& id,
                                          const std::string& pattern, int32_t maximum) {
  const std::vector<std::string> alternatives = splitAlternatives(pattern);
  const Probes probes = makeProbes(alternatives);
  const std::vector<std::string> correct = correctValues(language, id, probes);
  std::vector<std::string> candidates =
      candidateValues(language, id, alternatives, probes, correct);
  shuffleList(candidates);

  const size_t wanted = static_cast<size_t>(std::max<int32_t>(maximum, 0));
  const size_t correct_count = std::min(wanted, correct.size());
  std::vector<std::string> values(correct.begin(), correct.begin() + correct_count);
  /* One pass: there may be fewer distinct candidates than wanted. */
  std::set<std::string> taken;
  for (const std::string& candidate : candidates) {
    if (values.size() >= wanted) break;
    if (taken.insert(candidate).second) values.push_back(candidate);
  }
  shuffleList(values);
  return values;
}

std::unique_ptr<JSONValue> makeMultipleChoices(const std::string& language,
                                               int32_t image_number,
                                               const std::string& pattern, int32_t maximum) {
  const std::vector<std::string> values =
      drawChoiceValues(language, long2string(image_number), pattern, maximum);
  std::vector<std::string> objects;
  for (size_t i = 0; i < values.size(); ++i) {
    std::string object = "  {\n";
    writeMember(object, 4, "value", values[i], ",\n");
    writeMember(object, 4, "description", describeTags(language, values[i]), ",\n");
    writeMember(object, 4, "checked", i == 0 ? "true" : "false", "\n");
    objects.push_back(object + "   }");
  }
  return parseChoices("[\n" + joinLastFirst(objects, ",") + "]");
}

std::unique_ptr<JSONValue> makeFullParseChoices(const std::string& language,
                                                int32_t image_number,
                                                const std::string& pattern) {
  std::string pos;
  const std::vector<ParseFeature> features =
      parseFeatures(language, long2string(image_number), pattern, pos);
  std::vector<std::string> objects;
  for (const ParseFeature& feature : features) {
    const std::string& name = feature.name;
    const bool locked = feature.locked();

    std::string object = "  {\n";
    writeMember(object, 5, "description", getLanguageString(language, name + "-choose"),
                ",\n");
    writeMember(object, 5, "name", name, ",\n");
    if (locked) writeMember(object, 5, "disabled", "true", ",\n");
    object += "     \"choices\" : [\n";
    std::vector<std::string> choices;
    for (const std::string& code : feature.options) {
      std::string choice = "          {\n";
      writeMember(choice, 13, "value", code, ",\n");
      writeMember(choice, 13, "description", getLanguageString(language, name + "-" + code),
                  ",\n");
      if (locked && code == *feature.fixed.begin()) {
        writeMember(choice, 13, "checked", "true", "\n");
      }
      choices.push_back(choice + "          }");
    }
    object += joinLastFirst(choices, ",\n") + (choices.empty() ? "" : "\n");
    objects.push_back(object + "         ]     }");
  }
  return parseChoices("[\n" + joinLastFirst(objects, ",\n") + (objects.empty() ? "" : "\n") +
                      "]");
}

bool offersRightChoice(const std::string& language, int32_t image_number,
                       const JSONValue& options) {
  const std::vector<WordReading> readings =
      getWordReadings(language, long2string(image_number));
  for (const std::unique_ptr<JSONValue>& option : options.getList()) {
    const JSONValue* value = option->getObjectValue("value");
    if (value != nullptr && isRightAnswer(value->getString(), readings)) return true;
  }
  return false;
}

bool canParseRight(const std::string& language, int32_t image_number,
                   const std::string& pattern) {
  const std::string id = long2string(image_number);
  std::string pos;
  const std::vector<ParseFeature> features = parseFeatures(language, id, pattern, pos);
  /* A right full parse gives some reading's codes; try each reading's.  A
   * feature locked to a code it does not have gives none. */
  const std::vector<WordReading> readings = getWordReadings(language, id);
  for (const WordReading& reading : readings) {
    std::map<std::string, std::string> fields;
    if (answerFields(features, pos, reading.tag, fields) &&
        isRightAnswer(makeAnswerPattern(language, fields, pos), readings)) {
      return true;
    }
  }
  return false;
}
