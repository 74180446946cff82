/*
 * The English pronouns of a gloss against a form's readings
 * (pronoun_glosses.h).
 */
#include "pronoun_glosses.h"

#include <cctype>

namespace {

/* The English pronouns with what they show.  "you" and its kin take their
 * person and number from the gloss's own qualifiers (youReading). */
struct EnglishPronoun {
  // Lower-case, so it matches the words that wordsOf yields.
  const char* word;
  const char* person;
  const char* number;
  const char* gender;
};

const char kYou[] = "you";

const EnglishPronoun kEnglishPronouns[] = {
    {"i", "1", "S", "-"},         {"me", "1", "S", "-"},        {"my", "1", "S", "-"},
    {"mine", "1", "S", "-"},      {"myself", "1", "S", "-"},    {"we", "1", "P", "-"},
    {"us", "1", "P", "-"},        {"our", "1", "P", "-"},       {"ours", "1", "P", "-"},
    {"ourselves", "1", "P", "-"}, {"you", kYou, "-", "-"},      {"your", kYou, "-", "-"},
    {"yours", kYou, "-", "-"},    {"yourself", kYou, "S", "-"}, {"yourselves", kYou, "P", "-"},
    {"he", "3", "S", "M"},        {"him", "3", "S", "M"},       {"his", "3", "S", "M"},
    {"himself", "3", "S", "M"},   {"she", "3", "S", "F"},       {"her", "3", "S", "F"},
    {"hers", "3", "S", "F"},      {"herself", "3", "S", "F"},   {"it", "3", "S", "-"},
    {"its", "3", "S", "-"},       {"itself", "3", "S", "-"},    {"they", "3", "P", "-"},
    {"them", "3", "P", "-"},      {"their", "3", "P", "-"},     {"theirs", "3", "P", "-"},
    {"themselves", "3", "P", "-"},
};

/* The gloss's words, lower-cased, split at everything but ASCII letters. */
std::vector<std::string> wordsOf(const std::string& gloss) {
  std::vector<std::string> words;
  std::string word;
  // The appended space flushes the last word, so "I." still yields "i".
  for (const char c : gloss + " ") {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up end a word, so std::isalpha only ever sees ASCII.
    if (byte < 0x80 && std::isalpha(byte)) {
      word += static_cast<char>(std::tolower(byte));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

bool contains(const std::vector<std::string>& words, const char* wanted) {
  for (const std::string& word : words) {
    if (word == wanted) return true;
  }
  return false;
}

bool agrees(const std::string& shown, const std::string& english) {
  // An empty or "-" on either side matches anything, so a reading without a gender agrees with
  // "he" and "she" alike.
  return shown.empty() || shown == "-" || english == "-" || shown == english;
}

}  // namespace

// Returns "" when every listed pronoun in the gloss fits at least one reading, otherwise the first
// reason found; with no readings, the first pronoun word already fails.
std::string pronounGlossMisfit(const std::string& gloss,
                               const std::vector<PronounReading>& readings) {
  const std::vector<std::string> words = wordsOf(gloss);
  const bool polite = contains(words, "polite");
  const bool plural = contains(words, "plural");
  const bool familiar = contains(words, "familiar");
  bool named = false;
  for (const std::string& word : words) {
    for (const EnglishPronoun& english : kEnglishPronouns) {
      if (word != english.word) continue;
      named = true;
      std::string person = english.person;
      std::string number = english.number;
      // For example, "you (polite, plural)" gives person 3, number P; "you (familiar)" gives 2, S;
      // a bare "you" gives 2 with any number, while "yourself" keeps its own S.
      if (person == kYou) {
        person = polite ? "3" : "2";
        if (number == "-") number = plural ? "P" : familiar ? "S" : "-";
      }
      bool fits = false;
      for (const PronounReading& reading : readings) {
        fits = fits || (agrees(reading.person, person) && agrees(reading.number, number) &&
                        agrees(reading.gender, english.gender));
      }
      // Stops at the first misfit, so later words go unchecked.
      if (!fits) return "\"" + word + "\" fits none of its tags";
    }
  }
  // A gloss without any listed pronoun counts as a misfit too.
  return named ? std::string() : "it names no person";
}
