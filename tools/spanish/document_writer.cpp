/*
 * Writing the configuration document as JSON (see document_writer.h).
 */
#include "document_writer.h"

#include <vector>

namespace {

const char kHex[] = "0123456789abcdef";

std::string listOfStrings(const std::vector<std::string>& items) {
  std::string text = "[";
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
         ",\"anchor\":" + jsonString(node.anchor) +
         ",\"type\":" + jsonString(node.type) +
         ",\"accumulated_description\":" + jsonString(node.accumulatedDescription) +
         ",\"content\":[";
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

void writeImageList(const LanguageDocument& document, std::string& out) {
  out += "\"imagelist\":{\n\"images\":{";
  const char* separator = "\n";
  for (const auto& entry : document.images) {
    const ImageEntry& image = entry.second;
    std::string tags = ":";
    for (const std::string& tag : image.tags) tags += tag + ":";
    out += separator;
    out += jsonString(std::to_string(entry.first)) + ":{\"form\":" + jsonString(image.form) +
           ",\"lemma\":" + jsonString(std::to_string(image.lemma)) +
           ",\"tags\":" + jsonString(tags) +
           ",\"quiz_name\":" + jsonString(image.quizName) + "}";
    separator = ",\n";
  }
  out += "},\n\"lemmas\":{";
  separator = "\n";
  for (const auto& entry : document.lemmas) {
    out += separator + jsonString(std::to_string(entry.first)) + ":" + jsonString(entry.second.text);
    separator = ",\n";
  }
  out += "},\n\"lemma_metadata\":{";
  separator = "\n";
  for (const auto& entry : document.lemmas) {
    out += separator + jsonString(std::to_string(entry.first)) + ":{\"lemma\":" +
           jsonString(entry.second.text) + ",\"gloss\":" + jsonString(entry.second.gloss) + "}";
    separator = ",\n";
  }
  out += "},\n\"stats\":{\"forms\":" + std::to_string(document.images.size()) +
         ",\"lemmas\":" + std::to_string(countLemmas(document)) + "}\n}";
}

void writeQuizzes(const LanguageDocument& document, std::string& out) {
  out += "\"quizzes\":{\n\"stats\":{\"total_quizzes\":" + std::to_string(countQuizzes(document.quizzes)) +
         "},\n" + jsonString(document.language) + ":[";
  for (size_t i = document.quizzes.size(); i-- > 0;) {
    out += "\n";
    writeNode(document.quizzes[i], 1, out);
    if (i > 0) out += ",";
  }
  out += "]\n}";
}

void writeStrings(const LanguageDocument& document, std::string& out) {
  out += "\"strings\":{";
  const char* separator = "\n";
  for (const auto& entry : document.strings) {
    out += separator + jsonString(entry.first) + ":" + jsonString(entry.second);
    separator = ",\n";
  }
  out += "\n}";
}

void writeTagStructure(const LanguageDocument& document, std::string& out) {
  out += "\"tag_structure\":{\n\"tag_sequence\":{";
  const char* separator = "\n";
  for (const auto& entry : document.tagSequence) {
    out += separator + jsonString(entry.first) + ":" + listOfStrings(entry.second);
    separator = ",\n";
  }
  out += "},\n\"tag_options\":{";
  separator = "\n";
  for (const auto& entry : document.tagOptions) {
    out += separator + jsonString(entry.first) + ":" + listOfStrings(entry.second);
    separator = ",\n";
  }
  out += "}\n}";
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
