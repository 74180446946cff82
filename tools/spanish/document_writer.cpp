/*
 * Writing the configuration document as JSON (see document_writer.h).
 */
#include "document_writer.h"

#include <vector>

namespace {

const char kHex[] = "0123456789abcdef";

std::string listOfStrings(const std::vector<std::string>& items) {
  std::string text = "[";
  // Walks the list from its last element to its first, with a comma after every element but the
  // one at index 0, so {"a","b"} is written as ["b","a"]; an empty list gives [].
  for (size_t i = items.size(); i-- > 0;) {
    text += jsonString(items[i]);
    if (i > 0) text += ",";
  }
  return text + "]";
}

std::string indentOf(int depth) { return std::string(static_cast<size_t>(depth), ' '); }

void writeExercise(const ExerciseEntry& exercise, int depth, std::string& out) {
  out += indentOf(depth) + "{\"description\":" + jsonString(exercise.description) +
         ",\"pattern\":" + jsonString(exercise.pattern) +
         ",\"exercise\":" + jsonString(exercise.exercise) + "}";
}

void writeNode(const QuizNode& node, int depth, std::string& out) {
  out += indentOf(depth) + "{\"description\":" + jsonString(node.description) +
         ",\"anchor\":" + jsonString(node.anchor) + ",\"type\":" + jsonString(node.type) +
         ",\"accumulated_description\":" + jsonString(node.accumulatedDescription) +
         ",\"content\":[";
  // The node's type decides which of its two vectors becomes "content": an exercise container
  // writes only its exercises, any other node only its child nodes. Each goes on its own line one
  // space deeper and, as in listOfStrings, last element first.
  const bool container = node.type == kExerciseContainer;
  const size_t count = container ? node.exercises.size() : node.nodes.size();
  for (size_t i = count; i-- > 0;) {
    out += "\n";
    if (container) {
      writeExercise(node.exercises[i], depth + 1, out);
    } else {
      writeNode(node.nodes[i], depth + 1, out);
    }
    if (i > 0) out += ",";
  }
  out += "]}";
}

std::string keyOf(int id) { return jsonString(std::to_string(id)); }
std::string keyOf(const std::string& name) { return jsonString(name); }

/* The members of a map, one a line: key, ":", and what value() writes. */
template <typename Map, typename Writer>
std::string members(const Map& map, Writer value) {
  std::string out;
  // The first member starts on a new line and each later one is preceded by a comma and a newline,
  // so no comma trails the last member; maps iterate in key order, so the same document always
  // gives the same text.
  const char* separator = "\n";
  for (const auto& entry : map) {
    out += separator + keyOf(entry.first) + ":" + value(entry.second);
    separator = ",\n";
  }
  return out;
}

void writeImageList(const LanguageDocument& document, std::string& out) {
  out += "\"imagelist\":{\n\"images\":{";
  out += members(document.images, [](const ImageEntry& image) {
    // The tags become one colon-bounded text, {"VIP1S","VSP1S"} giving ":VIP1S:VSP1S:", and an
    // image without tags giving ":". The lemma id is written as a string, like the keys of
    // "lemmas".
    std::string tags = ":";
    for (const std::string& tag : image.tags) tags += tag + ":";
    return "{\"form\":" + jsonString(image.form) + ",\"lemma\":" + keyOf(image.lemma) +
           ",\"tags\":" + jsonString(tags) + ",\"quiz_name\":" + jsonString(image.quizName) +
           "}";
  });
  out += "},\n\"lemmas\":{";
  out +=
      members(document.lemmas, [](const LemmaEntry& lemma) { return jsonString(lemma.text); });
  out += "},\n\"lemma_metadata\":{";
  out += members(document.lemmas, [](const LemmaEntry& lemma) {
    return "{\"lemma\":" + jsonString(lemma.text) + ",\"gloss\":" + jsonString(lemma.gloss) +
           "}";
  });
  // forms counts every image; lemmas comes from countLemmas and so leaves out the placeholder.
  out += "},\n\"stats\":{\"forms\":" + std::to_string(document.images.size()) +
         ",\"lemmas\":" + std::to_string(countLemmas(document)) + "}\n}";
}

void writeQuizzes(const LanguageDocument& document, std::string& out) {
  out += "\"quizzes\":{\n\"stats\":{\"total_quizzes\":" +
         std::to_string(countQuizzes(document.quizzes)) + "},\n" +
         jsonString(document.language) + ":[";
  for (size_t i = document.quizzes.size(); i-- > 0;) {
    out += "\n";
    writeNode(document.quizzes[i], 1, out);
    if (i > 0) out += ",";
  }
  out += "]\n}";
}

void writeStrings(const LanguageDocument& document, std::string& out) {
  out += "\"strings\":{" + members(document.strings, jsonString) + "\n}";
}

void writeTagStructure(const LanguageDocument& document, std::string& out) {
  out += "\"tag_structure\":{\n\"tag_sequence\":{" +
         members(document.tagSequence, listOfStrings) + "},\n\"tag_options\":{" +
         members(document.tagOptions, listOfStrings) + "}\n}";
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string writeDocument(const LanguageDocument& document) {
  std::string out = "{" + jsonString(document.language) + ":{\n";
  writeImageList(document, out);
  out += ",\n";
  writeQuizzes(document, out);
  out += ",\n";
  writeStrings(document, out);
  out += ",\n";
  writeTagStructure(document, out);
  out += "\n}}\n";
  return out;
}
