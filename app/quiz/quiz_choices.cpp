/*
 * Answer choices (quiz_choices.h).
 */
#include "quiz_choices.h"

#include <algorithm>
#include <cstdio>
#include <list>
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
  const std::vector<std::string> tags = getImageTagList(language, long2string(image_number));
  const std::list<std::string> tag_list(tags.begin(), tags.end());
  const std::string pos =
      getPosFromTags(language, ":" + joinList(":", tag_list, 131072) + ":");
  const std::vector<std::string> pieces = splitAlternatives(pattern);
  const std::set<std::string> alternatives(pieces.begin(), pieces.end());

  const std::vector<std::string> features = getTagStructureList(language, "tag_sequence", pos);
  size_t offset = pos.size();
  std::vector<std::string> objects;
  for (const std::string& feature : features) {
    const std::vector<std::string> options =
        getTagStructureList(language, "tag_options", feature);
    const size_t width = getFeatureWidth(language, feature);
    const std::set<std::string> fixed = fixedCodes(alternatives, offset, width);
    const bool locked = fixed.size() == 1;

    std::string object = "  {\n";
    writeMember(object, 5, "description", getLanguageString(language, feature + "-choose"),
                ",\n");
    writeMember(object, 5, "name", feature, ",\n");
    if (locked) writeMember(object, 5, "disabled", "true", ",\n");
    object += "     \"choices\" : [\n";
    std::vector<std::string> choices;
    for (const std::string& code : options) {
      std::string choice = "          {\n";
      writeMember(choice, 13, "value", code, ",\n");
      writeMember(choice, 13, "description", getLanguageString(language, feature + "-" + code),
                  ",\n");
      if (locked && code == *fixed.begin()) writeMember(choice, 13, "checked", "true", "\n");
      choices.push_back(choice + "          }");
    }
    object += joinLastFirst(choices, ",\n") + (choices.empty() ? "" : "\n");
    objects.push_back(object + "         ]     }");
    offset += width;
  }
  return parseChoices("[\n" + joinLastFirst(objects, ",\n") + (objects.empty() ? "" : "\n") +
                      "]");
}
