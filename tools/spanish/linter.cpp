/*
 * The checks of linter.h, over the document as the engine's JSON reader
 * delivers it.
 */
#include "linter.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

// The 8-bit code unit width must be defined before pcre2.h is included; it selects the pcre2_*
// functions that take UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "monadex/foundation/base64.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/json_scanner.h"
#include "parts_of_speech.h"
#include "pronoun_glosses.h"
#include "source_text.h"
#include "tags_exception.h"
#include "tql_script.h"

namespace {

/* The quiz pages' own form fields and parameters. */
const std::set<std::string> kProtocolNames = {
    "slug",      "right_answers", "no_of_answers",  "question_image_number",
    "quiz_name", "quiz_kind",     "question_array", "question_limit",
    "choice"};

// Its length is sizeof minus the terminating NUL, 10 bytes, which checkTitle skips to reach the
// lemma.
const char kMarkerStart[] = "<lemmaimg ";

bool allOf(const std::string& text, const char* characters) {
  // Empty text never qualifies, so every check built on allOf also rejects the empty string.
  return !text.empty() && text.find_first_not_of(characters) == std::string::npos;
}

bool isDecimal(const std::string& text) {
  // Rejects a leading zero, so "0" and "007" fail, and more than nine digits, which keeps the
  // later std::atoi within int range.
  return allOf(text, "0123456789") && text[0] != '0' && text.size() <= 9;
}

bool madeOf(const std::string& text, char c) { return allOf(text, std::string(1, c).c_str()); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A null object gives null, so lookups chain: member(member(x, "stats"), "forms") is null when
// either level is missing.
const JSONValue* member(const JSONValue* object, const char* key) {
  return object == nullptr ? nullptr : object->getObjectValue(key);
}

// A missing member reads as the empty string, so later comparisons need no null test.
std::string text(const JSONValue* object, const char* key) {
  const JSONValue* value = member(object, key);
  return value == nullptr ? std::string() : value->getString();
}

// A missing list yields an empty vector.
std::vector<std::string> strings(const JSONValue* list) {
  std::vector<std::string> items;
  if (list == nullptr) return items;
  for (const auto& element : list->getList()) items.push_back(element->getString());
  return items;
}

/* A regular expression as the program uses it: "^" + text + "$", the
 * whole-text match of the quiz catalogue (so in "A|B" the anchors belong to
 * the first and the last alternative, as there). */
class WholeMatch {
public:
  explicit WholeMatch(const std::string& expression) {
    // With "A|B" the compiled pattern is "^A|B$", which matches text that starts with A or ends
    // with B.
    const std::string whole = "^" + expression + "$";
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(whole.data()), whole.size(), PCRE2_UTF,
                           &error, &offset, nullptr);
    // A pattern that fails to compile leaves m_code null; compiled() then reports false and
    // accepts() rejects every text.
    if (m_code != nullptr) m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
  }
  ~WholeMatch() {
    // Both free functions do nothing on a null pointer, so a failed compile needs no test here.
    pcre2_match_data_free(m_data);
    pcre2_code_free(m_code);
  }
  // Copying is deleted because each object owns its compiled pattern and match data.
  WholeMatch(const WholeMatch&) = delete;
  WholeMatch& operator=(const WholeMatch&) = delete;

  bool compiled() const { return m_code != nullptr; }
  bool accepts(const std::string& text) const {
    // pcre2_match returns a negative code on no match or on error, and 0 or more on a match, so >=
    // 0 means accepted.
    return m_code != nullptr && pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                                            text.size(), 0, 0, m_data, nullptr) >= 0;
  }

private:
  pcre2_code* m_code = nullptr;
  pcre2_match_data* m_data = nullptr;
};

/* The tags of a tags text without its enclosing colons. */
std::vector<std::string> tagsOf(const std::string& tags) {
  // ":VIP1S:VSP1S:" gives VIP1S and VSP1S; a text shorter than two bytes gives no tags.
  if (tags.size() < 2) return {};
  return splitAt(tags.substr(1, tags.size() - 2), ":");
}

class Linter {
public:
  explicit Linter(const LintInput& input) : m_input(input) {}

  std::vector<LintFault> run() {
    // Duplicate members are searched for in the raw text first, because parsing keeps only the
    // last of them and may fail. Without a parsed document nothing else can run. readTagStructure
    // must precede the tag checks that use m_width, and checkTags fills m_tagsByQuizName before
    // checkQuizTree calls selectsAnImage.
    checkDuplicateMembers();
    if (!parse()) return m_faults;
    readTagStructure();
    checkIds();
    checkLemmaLinks();
    checkTagStructure();
    checkTags();
    checkPronounGlosses();
    checkQuizTree(m_quizTree, "");
    checkDisplayTexts();
    checkFixedIds();
    checkScript();
    checkOrder();
    checkStats();
    return m_faults;
  }

private:
  void fault(const char* rule, const std::string& message) {
    m_faults.push_back(LintFault{rule, message});
  }

  bool parse();
  void checkDuplicateMembers();
  void readTagStructure();
  void checkIds();
  void checkLemmaLinks();
  void checkTagStructure();
  void checkTags();
  void checkImageTags(const std::string& id, const std::string& tags);
  void checkPronounGlosses();
  std::vector<PronounReading> readingsOf(const std::string& tags);
  void checkQuizTree(const JSONValue* list, const std::string& where);
  void checkExercise(const JSONValue* exercise, const std::string& where);
  void checkPattern(const std::string& pattern, const std::string& where);
  bool selectsAnImage(const std::string& pattern, const std::string& expression);
  void checkTitle(const std::string& title, bool markersAllowed, const std::string& where);
  void checkDisplayText(const std::string& text, const std::string& where);
  void checkDisplayTexts();
  void checkFixedIds();
  void checkScript();
  void checkPictures(const std::vector<std::pair<std::string, std::string>>& images);
  void checkOrder();
  void checkOrderOfNodes(const std::vector<QuizNode>& authored, const JSONValue* delivered,
                         const std::string& where);
  void checkStats();
  int countContainers(const JSONValue* list) const;

  // A reference, so the Linter must not outlive the LintInput it was given.
  const LintInput& m_input;
  std::vector<LintFault> m_faults;
  // Owns the parsed tree; every JSONValue pointer below points into it and stays valid only while
  // it lives.
  std::unique_ptr<JSONValue> m_root;
  std::string m_language;
  const JSONValue* m_images = nullptr;
  const JSONValue* m_lemmas = nullptr;
  const JSONValue* m_lemmaMetadata = nullptr;
  const JSONValue* m_imageList = nullptr;
  const JSONValue* m_quizzes = nullptr;
  const JSONValue* m_quizTree = nullptr;
  const JSONValue* m_strings = nullptr;
  const JSONValue* m_sequence = nullptr;
  const JSONValue* m_options = nullptr;
  // Each feature's width is the size of its first code; checkTagStructure reports codes of other
  // widths.
  std::map<std::string, size_t> m_width; /* feature: code width */
  // Anchors are collected over the whole quiz tree, so an anchor must be unique everywhere, not
  // just among siblings.
  std::set<std::string> m_anchors;
  std::map<std::string, std::set<std::string>> m_tagsByQuizName; /* for exercise-selects */
};

bool Linter::parse() {
  JSONReader reader;
  bool ok = false;
  // m_root takes ownership of whatever parse returns, even when ok is false.
  m_root.reset(reader.parse(m_input.documentText, ok));
  if (!ok || m_root == nullptr || m_root->getKind() != kJSONObject) {
    fault("script", "the document is no JSON object: " + reader.getError());
    return false;
  }
  const std::vector<std::string> languages = m_root->getObjectKeys();
  // The document's only top-level member is the language, whose name also keys the quiz tree under
  // quizzes.
  if (languages.size() != 1) {
    fault("script", "the document must hold exactly one language");
    return false;
  }
  m_language = languages[0];
  const JSONValue* language = m_root->getObjectValue(m_language);
  m_imageList = member(language, "imagelist");
  m_quizzes = member(language, "quizzes");
  m_strings = member(language, "strings");
  const JSONValue* structure = member(language, "tag_structure");
  m_images = member(m_imageList, "images");
  m_lemmas = member(m_imageList, "lemmas");
  m_lemmaMetadata = member(m_imageList, "lemma_metadata");
  m_quizTree = member(m_quizzes, m_language.c_str());
  m_sequence = member(structure, "tag_sequence");
  m_options = member(structure, "tag_options");
  // A missing imagelist or tag_structure makes these pointers null through member(), so testing
  // the six of them covers those sections too.
  for (const JSONValue* section :
       {m_images, m_lemmas, m_lemmaMetadata, m_strings, m_sequence, m_options}) {
    if (section == nullptr || section->getKind() != kJSONObject) {
      fault("script", "the document lacks one of its sections");
      return false;
    }
  }
  if (m_quizTree == nullptr || m_quizTree->getKind() != kJSONList) {
    fault("script", "the document lacks its quiz tree");
    return false;
  }
  return true;
}

/* The reader keeps the last of two members of one name; the scanner sees
 * them both. */
void Linter::checkDuplicateMembers() {
  // One Level per open brace or bracket: whether it is an object, whether the next string token is
  // a key, the key it was opened under, and the keys already seen in it.
  struct Level {
    bool object;
    bool expectKey;
    std::string name;
    std::set<std::string> keys;
  };
  JSONScanner scanner(m_input.documentText);
  std::vector<Level> levels;
  std::string last_key;
  for (;;) {
    Token* token = nullptr;
    const int kind = scanner.next(&token);
    if (kind == kJSONTokenEnd) break;
    // Fixed tokens belong to the scanner; every other token is deleted when owned goes out of
    // scope at the end of the pass.
    std::unique_ptr<Token> owned(scanner.isFixedToken(token) ? nullptr : token);
    if (kind == kJSONTokenLeftBrace || kind == kJSONTokenLeftBracket) {
      // An object expects a key right after its brace; a list never does.
      levels.push_back(
          Level{kind == kJSONTokenLeftBrace, kind == kJSONTokenLeftBrace, last_key, {}});
    } else if ((kind == kJSONTokenRightBrace || kind == kJSONTokenRightBracket) &&
               !levels.empty()) {
      levels.pop_back();
    } else if (kind == kJSONTokenComma && !levels.empty()) {
      // After a comma the next string is a key only inside an object; a string value that follows
      // a key finds expectKey false and is passed over.
      levels.back().expectKey = levels.back().object;
    } else if (kind == kJSONTokenString && !levels.empty() && levels.back().expectKey) {
      last_key = *token->stringValue;
      levels.back().expectKey = false;
      // In {"a":1,"a":2} the second "a" fails this insert. The message names the key the object
      // was opened under, which is empty at the top level.
      if (!levels.back().keys.insert(last_key).second) {
        fault("ids", quoted(last_key) + " is given twice in " + quoted(levels.back().name));
      }
    }
  }
}

void Linter::readTagStructure() {
  for (const std::string& feature : m_options->getObjectKeys()) {
    const std::vector<std::string> codes = strings(m_options->getObjectValue(feature));
    // An empty code list gives width 0; checkTagStructure reports that feature as having no codes.
    m_width[feature] = codes.empty() ? 0 : codes[0].size();
  }
}

void Linter::checkIds() {
  for (const std::string& id : m_images->getObjectKeys()) {
    // isDecimal already excludes 0 and caps the text at nine digits, so only the upper bound is
    // left to test.
    if (!isDecimal(id) || std::atoi(id.c_str()) > 9999)
      fault("ids", "image id " + quoted(id) + " is not 1 to 9999");
  }
  for (const std::string& id : m_lemmas->getObjectKeys()) {
    // Lemma ids have only a lower bound: 10000 passes, while 9999 and 010000 do not.
    if (!isDecimal(id) || std::atoi(id.c_str()) < kPlaceholderLemma) {
      fault("ids", "lemma id " + quoted(id) + " is not a number from 10000");
    }
  }
}

void Linter::checkLemmaLinks() {
  // Both key lists come back in the reader's byte-wise order, so comparing them as vectors
  // compares the two id sets.
  if (m_lemmas->getObjectKeys() != m_lemmaMetadata->getObjectKeys()) {
    fault("lemma-links", "lemmas and lemma_metadata have different ids");
  }
  std::map<std::string, int> used;
  for (const std::string& id : m_images->getObjectKeys()) {
    const std::string lemma = text(m_images->getObjectValue(id), "lemma");
    // used counts images per lemma id; below, the placeholder must have none and every other lemma
    // at least one.
    ++used[lemma];
    if (!m_lemmas->hasObjectKey(lemma) || !m_lemmaMetadata->hasObjectKey(lemma)) {
      fault("lemma-links",
            "image " + id + " has the lemma " + quoted(lemma) + ", which is not listed");
    }
  }
  std::set<std::string> texts;
  for (const std::string& id : m_lemmas->getObjectKeys()) {
    const std::string lemma = m_lemmas->getObjectValue(id)->getString();
    if (lemma != text(m_lemmaMetadata->getObjectValue(id), "lemma")) {
      fault("lemma-links", "lemma " + id + " has two texts");
    }
    if (!texts.insert(lemma).second) fault("lemma-links", "two lemmas are " + quoted(lemma));
    const bool placeholder = id == std::to_string(kPlaceholderLemma);
    // The test is true when the placeholder has an image or when another lemma has none.
    if (placeholder != (used.count(id) == 0)) {
      fault("lemma-links", placeholder ? "an image shows the placeholder lemma"
                                       : "lemma " + id + " has no image");
    }
  }
  const JSONValue* first = m_lemmaMetadata->getObjectValue(std::to_string(kPlaceholderLemma));
  const JSONValue* yo = m_lemmaMetadata->getObjectValue(std::to_string(kPlaceholderLemma + 1));
  // A missing lemma reads as empty text through text(), so an absent 10000 or 10001 is reported
  // here as well.
  if (text(first, "lemma") != "?")
    fault("lemma-links", "lemma 10000 is not the placeholder \"?\"");
  if (text(yo, "lemma") != "yo" || text(yo, "gloss") != "I") {
    fault("lemma-links", "lemma 10001 is not \"yo\" with the gloss \"I\"");
  }
}

void Linter::checkTagStructure() {
  for (const std::string& feature : m_options->getObjectKeys()) {
    // Feature names are limited to lower-case letters and underscores and may not be any name in
    // kProtocolNames.
    if (!allOf(feature, "abcdefghijklmnopqrstuvwxyz_") || kProtocolNames.count(feature) > 0) {
      fault("feature-names",
            "the feature name " + quoted(feature) + " cannot be a form field");
    }
    const std::vector<std::string> codes = strings(m_options->getObjectValue(feature));
    if (codes.empty()) fault("code-width", "the feature " + quoted(feature) + " has no codes");
    std::set<std::string> seen;
    for (const std::string& code : codes) {
      if (!allOf(code, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") || !seen.insert(code).second) {
        fault("code-chars", "the code " + quoted(code) + " of " + quoted(feature) +
                                " is not [A-Z0-9]+ or repeats");
      }
      // Every code must have the width of the first code, the width readTagStructure recorded.
      if (code.size() != codes[0].size())
        fault("code-width", "the codes of " + quoted(feature) + " differ in width");
      if (!m_strings->hasObjectKey(feature + "-" + code))
        fault("strings", "no string " + quoted(feature + "-" + code));
    }
    if (!m_strings->hasObjectKey(feature + "-choose"))
      fault("strings", "no string " + quoted(feature + "-choose"));
  }
  for (const std::string& pos : m_sequence->getObjectKeys()) {
    // Each part of speech needs its display string, and each feature it lists needs codes in
    // tag_options.
    if (!m_strings->hasObjectKey(pos)) fault("strings", "no string " + quoted(pos));
    for (const std::string& feature : strings(m_sequence->getObjectValue(pos))) {
      if (!m_options->hasObjectKey(feature))
        fault("feature-names", quoted(feature) + " of " + pos + " has no codes");
    }
  }
}

void Linter::checkTags() {
  for (const std::string& id : m_images->getObjectKeys()) {
    const JSONValue* image = m_images->getObjectValue(id);
    const std::string tags = text(image, "tags");
    checkImageTags(id, tags);
    // Tags are gathered per quiz name even from images whose tags text failed its check, for use
    // by selectsAnImage.
    std::set<std::string>& known = m_tagsByQuizName[text(image, "quiz_name")];
    for (const std::string& tag : tagsOf(tags)) known.insert(tag);
  }
}

void Linter::checkImageTags(const std::string& id, const std::string& tags) {
  const std::string where = "image " + id + " ";
  // A tags text is colon-bounded with no empty tag, so ":" and ":A::B:" fail; at least three bytes
  // leave room for one tag.
  if (tags.size() < 3 || tags.front() != ':' || tags.back() != ':' ||
      tags.find("::") != std::string::npos) {
    fault("tags-enclosed", where + "has the tags " + quoted(tags));
    return;
  }
  // The part of speech of the whole text fixes the layout every tag must share; a tag of another
  // part of speech with the same feature list passes.
  const std::string layout_pos = spanishPartOfSpeech(tags);
  const std::vector<std::string> layout = strings(m_sequence->getObjectValue(layout_pos));
  for (const std::string& tag : tagsOf(tags)) {
    const std::string pos = spanishPartOfSpeech(":" + tag);
    // A tag must start with its own part-of-speech code, and that code must have a feature
    // sequence; otherwise its codes cannot be split.
    if (pos.empty() || tag.compare(0, pos.size(), pos) != 0 ||
        !m_sequence->hasObjectKey(pos)) {
      fault("tag-layout",
            where + "has the tag " + quoted(tag) + " of no known part of speech");
      continue;
    }
    const std::vector<std::string> features = strings(m_sequence->getObjectValue(pos));
    if (features != layout)
      fault("tag-layout", where + "mixes the layouts of " + layout_pos + " and " + pos);
    // The expected length is the part-of-speech code plus each feature's width: a one-byte code
    // with four one-byte features, for example, needs five bytes.
    size_t width = pos.size();
    for (const std::string& feature : features) width += m_width[feature];
    if (tag.size() != width) {
      fault("tag-width", where + "has the tag " + quoted(tag) + ", not " +
                             std::to_string(width) + " characters");
      continue;
    }
    size_t at = pos.size();
    for (const std::string& feature : features) {
      const std::string code = tag.substr(at, m_width[feature]);
      const std::vector<std::string> codes = strings(m_options->getObjectValue(feature));
      // A code made only of dashes, as wide as the feature, passes unlisted; any other code must
      // be one of the feature's options.
      bool listed = madeOf(code, '-');
      for (const std::string& option : codes) listed = listed || option == code;
      if (!listed)
        fault("tag-codes",
              where + "has the " + feature + " code " + quoted(code) + " in " + quoted(tag));
      at += m_width[feature];
    }
  }
}

/* The answer page shows a pronoun with its lemma's gloss as its meaning. */
void Linter::checkPronounGlosses() {
  for (const std::string& id : m_images->getObjectKeys()) {
    const JSONValue* image = m_images->getObjectValue(id);
    // Comparing a shorter quiz name simply reports inequality, so only names starting with
    // "pronoun/" go on.
    if (text(image, "quiz_name").compare(0, 8, "pronoun/") != 0) continue;
    const std::string lemma = text(image, "lemma");
    const std::string gloss = text(m_lemmaMetadata->getObjectValue(lemma), "gloss");
    // An empty result from pronounGlossMisfit means the gloss fits every reading of the image's
    // tags.
    const std::string misfit = pronounGlossMisfit(gloss, readingsOf(text(image, "tags")));
    if (!misfit.empty()) {
      fault("pronoun-glosses", "image " + id + " " + quoted(text(image, "form")) +
                                   " has the gloss " + quoted(gloss) + " of lemma " + lemma +
                                   ": " + misfit);
    }
  }
}

/* Person, number and gender of each tag.  A possessive's gender is that of
 * the things possessed, which an English possessive does not show. */
std::vector<PronounReading> Linter::readingsOf(const std::string& tags) {
  std::vector<PronounReading> readings;
  for (const std::string& tag : tagsOf(tags)) {
    const std::string pos = spanishPartOfSpeech(":" + tag);
    const std::vector<std::string> features = strings(m_sequence->getObjectValue(pos));
    bool possessive = false;
    // A layout containing the feature "possessed" marks the tag as possessive, and its gender code
    // is then left out of the reading.
    for (const std::string& feature : features) possessive = possessive || feature == "possessed";
    PronounReading reading;
    size_t at = pos.size();
    for (const std::string& feature : features) {
      // std::min keeps substr within a tag shorter than its layout, which checkImageTags may
      // already have reported; the code is then short or empty.
      const std::string code = tag.substr(std::min(at, tag.size()), m_width[feature]);
      if (feature == "person") reading.person = code;
      if (feature == "number") reading.number = code;
      if (feature == "gender" && !possessive) reading.gender = code;
      at += m_width[feature];
    }
    readings.push_back(reading);
  }
  return readings;
}

void Linter::checkQuizTree(const JSONValue* list, const std::string& where) {
  for (const auto& node : list->getList()) {
    const std::string anchor = text(node.get(), "anchor");
    // here is the path of anchors from the top, such as "/a/b", used only in messages.
    const std::string here = where + "/" + anchor;
    if (!allOf(anchor, "abcdefghijklmnopqrstuvwxyz0123456789_") ||
        !m_anchors.insert(anchor).second) {
      fault("anchors", "the anchor " + quoted(anchor) + " is not [a-z0-9_]+ or repeats");
    }
    checkTitle(text(node.get(), "description"), true, here);
    checkTitle(text(node.get(), "accumulated_description"), true, here);
    const JSONValue* content = member(node.get(), "content");
    // A node without a content list is reported once and not descended into; the type alone
    // decides whether content holds exercises or nodes.
    if (content == nullptr || content->getKind() != kJSONList) {
      fault("exercise-selects", here + " has no content list");
    } else if (text(node.get(), "type") == kExerciseContainer) {
      for (const auto& exercise : content->getList()) checkExercise(exercise.get(), here);
    } else {
      checkQuizTree(content, here);
    }
  }
}

void Linter::checkExercise(const JSONValue* exercise, const std::string& where) {
  const std::string description = text(exercise, "description");
  const std::string here = where + " " + quoted(description);
  // Exercise titles may not hold lemma markers, unlike the titles of nodes.
  checkTitle(description, false, here);
  const std::string pattern = text(exercise, "pattern");
  checkPattern(pattern, here);
  // The exercise's "exercise" member is matched against quiz names and its pattern against tags.
  if (!selectsAnImage(pattern, text(exercise, "exercise")))
    fault("exercise-selects", here + " asks no image");
}

void Linter::checkPattern(const std::string& pattern, const std::string& where) {
  for (const std::string& alternative : splitAt(pattern, "|")) {
    std::string pos;
    for (const std::string& candidate : m_sequence->getObjectKeys()) {
      // The longest part-of-speech code prefixing the alternative wins, so with codes "P" and "PS"
      // the alternative "PS..." takes "PS".
      if (alternative.compare(0, candidate.size(), candidate) == 0 &&
          candidate.size() > pos.size())
        pos = candidate;
    }
    bool good = !pos.empty();
    size_t at = pos.size();
    if (good) {
      for (const std::string& feature : strings(m_sequence->getObjectValue(pos))) {
        const std::string code =
            alternative.substr(std::min(at, alternative.size()), m_width[feature]);
        // A code of dots, each matching any character, must fill the feature's width exactly; a
        // listed option also passes.
        bool listed = code.size() == m_width[feature] && madeOf(code, '.');
        for (const std::string& option : strings(m_options->getObjectValue(feature)))
          listed = listed || option == code;
        good = good && listed;
        at += m_width[feature];
      }
    }
    // at must land exactly on the alternative's end: an extra or missing byte after the last
    // feature is a fault.
    if (!good || at != alternative.size()) {
      fault("patterns", where + ": " + quoted(alternative) + " of " + quoted(pattern) +
                            " is no full tag layout");
    }
  }
}

bool Linter::selectsAnImage(const std::string& pattern, const std::string& expression) {
  // An expression that does not compile accepts nothing, so its exercise is reported as asking no
  // image.
  const WholeMatch names(expression);
  const WholeMatch tags(pattern);
  // True as soon as some quiz name matches the expression and one of that name's tags matches the
  // pattern, each against the whole text.
  for (const auto& entry : m_tagsByQuizName) {
    if (!names.accepts(entry.first)) continue;
    for (const std::string& tag : entry.second) {
      if (tags.accepts(tag)) return true;
    }
  }
  return false;
}

/* A title may hold lemma markers where allowed; the text around them is a
 * display text. */
void Linter::checkTitle(const std::string& title, bool markersAllowed,
                        const std::string& where) {
  std::string rest;
  size_t p = 0;
  for (;;) {
    const size_t start = title.find(kMarkerStart, p);
    if (start == std::string::npos) break;
    // Text outside markers collects in rest: for "Like <lemmaimg tener> verbs" rest becomes "Like
    // verbs" and the lemma is "tener".
    rest += title.substr(p, start - p);
    const size_t end = title.find('>', start);
    const std::string lemma = end == std::string::npos
                                  ? std::string()
                                  : title.substr(start + sizeof(kMarkerStart) - 1,
                                                 end - start - (sizeof(kMarkerStart) - 1));
    // A marker in an exercise title is reported without its lemma being checked.
    if (!markersAllowed) {
      fault("markers", where + ": a lemma marker in an exercise title");
    } else if (end == std::string::npos) {
      fault("markers", where + ": a lemma marker without its \">\"");
    } else {
      bool found = false;
      // The marked text is compared with the lemma texts, not with their ids.
      for (const std::string& id : m_lemmas->getObjectKeys()) {
        found = found || m_lemmas->getObjectValue(id)->getString() == lemma;
      }
      if (!found)
        fault("markers", where + ": the marked lemma " + quoted(lemma) + " is no lemma");
    }
    // A marker without its ">" ends the scan, so the text after it is not checked as display text.
    p = end == std::string::npos ? title.size() : end + 1;
  }
  rest += title.substr(std::min(p, title.size()));
  checkDisplayText(rest, where);
}

void Linter::checkDisplayText(const std::string& text, const std::string& where) {
  // These four characters are refused in any shown text.
  if (text.find_first_of("\"\\&<") != std::string::npos) {
    fault("display-texts", where + ": " + quoted(text) + " holds one of \" \\ & <");
  }
}

void Linter::checkDisplayTexts() {
  for (const std::string& key : m_strings->getObjectKeys()) {
    checkDisplayText(m_strings->getObjectValue(key)->getString(), "strings " + key);
  }
  for (const std::string& id : m_lemmas->getObjectKeys()) {
    checkDisplayText(m_lemmas->getObjectValue(id)->getString(), "lemma " + id);
    checkDisplayText(text(m_lemmaMetadata->getObjectValue(id), "gloss"),
                     "gloss of lemma " + id);
  }
  for (const std::string& id : m_images->getObjectKeys()) {
    const JSONValue* image = m_images->getObjectValue(id);
    checkDisplayText(text(image, "form"), "image " + id);
    checkDisplayText(text(image, "quiz_name"), "quiz name of image " + id);
  }
}

void Linter::checkFixedIds() {
  for (const auto& fixed : m_input.frontPage) {
    const JSONValue* image = m_images->getObjectValue(std::to_string(fixed.first));
    const std::string tags = text(image, "tags");
    // The image must exist and have the fixed form, and its tags text must be eight bytes opening
    // with ":PS-" and closing with a colon, the length the text of one six-byte tag has.
    if (image == nullptr || text(image, "form") != fixed.second || tags.size() != 8 ||
        tags.compare(0, 4, ":PS-") != 0 || tags.back() != ':') {
      fault("fixed-ids", "image " + std::to_string(fixed.first) + " is not " +
                             quoted(fixed.second) +
                             " with one six-character subject pronoun tag");
    }
  }
}

void Linter::checkScript() {
  // Assignments are scanned in script order; dbname must be set exactly once to the language, and
  // json must equal the document text byte for byte.
  const auto assignments = scriptStringAssignments(m_input.scriptText);
  std::vector<std::pair<std::string, std::string>> images;
  int databases = 0;
  for (size_t i = 0; i < assignments.size(); ++i) {
    const std::string& name = assignments[i].first;
    if (name == "dbname") {
      ++databases;
      if (assignments[i].second != m_language)
        fault("script", "the db object is not named " + quoted(m_language));
    } else if (name == "json") {
      if (assignments[i].second != m_input.documentText)
        fault("script", "the db object's json is not the document");
    } else if (name == "imagename" && i + 1 < assignments.size() &&
               assignments[i + 1].first == "imagedata") {
      images.emplace_back(assignments[i].second, assignments[i + 1].second);
      ++i;
    }
  }
  if (databases != 1)
    fault("script", "the script makes " + std::to_string(databases) + " db objects, not one");
  checkPictures(images);
}

void Linter::checkPictures(const std::vector<std::pair<std::string, std::string>>& images) {
  std::map<std::string, std::string> by_name;
  for (const auto& image : images) {
    const std::string& name = image.first;
    if (name.size() > 128 ||
        !allOf(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._@-")) {
      fault("pictures", "the picture name " + quoted(name) + " is not [A-Za-z0-9._@-]{1,128}");
    }
    // For a repeated name, the first picture is the one kept for the PNG check.
    if (!by_name.emplace(name, image.second).second)
      fault("pictures", "two pictures are named " + quoted(name));
  }
  for (const std::string& name : m_input.requiredPictures) {
    const auto found = by_name.find(name);
    bool png = false;
    if (found != by_name.end()) {
      unsigned char* bytes = nullptr;
      size_t count = 0;
      try {
        // base64Decode allocates bytes, freed below with std::free, and a decoding exception
        // counts as no PNG. More than eight bytes are required, the first eight being the PNG file
        // signature.
        base64Decode(found->second, bytes, count);
        png =
            count > 8 && std::string(reinterpret_cast<char*>(bytes), 8) == "\x89PNG\r\n\x1a\n";
      } catch (const std::exception&) {
        png = false;
      }
      std::free(bytes);
    }
    if (!png) fault("pictures", "no PNG picture " + quoted(name));
  }
}

void Linter::checkOrder() {
  const LanguageDocument* authored = m_input.authored;
  // Without the authored document the order checks are skipped.
  if (authored == nullptr) return;
  for (const auto& entry : authored->tagSequence) {
    // The writer puts every list last element first; these comparisons confirm that each list
    // reads back in its authored order.
    if (strings(m_sequence->getObjectValue(entry.first)) != entry.second) {
      fault("order", "tag_sequence " + entry.first + " is not delivered in its order");
    }
  }
  for (const auto& entry : authored->tagOptions) {
    if (strings(m_options->getObjectValue(entry.first)) != entry.second) {
      fault("order", "tag_options " + entry.first + " is not delivered in its order");
    }
  }
  checkOrderOfNodes(authored->quizzes, m_quizTree, "quizzes");
}

void Linter::checkOrderOfNodes(const std::vector<QuizNode>& authored,
                               const JSONValue* delivered, const std::string& where) {
  const JSONValueList& list = delivered->getList();
  // At each level the anchors must come back in authored order; on a mismatch the level is
  // reported once and its children are not compared.
  bool same = list.size() == authored.size();
  for (size_t i = 0; same && i < list.size(); ++i)
    same = text(list[i].get(), "anchor") == authored[i].anchor;
  if (!same) {
    fault("order", where + ": the entries are not delivered in their order");
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const QuizNode& node = authored[i];
    const JSONValue* content = member(list[i].get(), "content");
    if (content == nullptr) continue;
    if (node.type != kExerciseContainer) {
      checkOrderOfNodes(node.nodes, content, node.anchor);
      continue;
    }
    const JSONValueList& exercises = content->getList();
    bool in_order = exercises.size() == node.exercises.size();
    // Exercises are matched position by position on description and pattern.
    for (size_t k = 0; in_order && k < exercises.size(); ++k) {
      in_order = text(exercises[k].get(), "description") == node.exercises[k].description &&
                 text(exercises[k].get(), "pattern") == node.exercises[k].pattern;
    }
    if (!in_order)
      fault("order", node.anchor + ": the exercises are not delivered in their order");
  }
}

int Linter::countContainers(const JSONValue* list) const {
  int count = 0;
  // Counts exercise containers as countQuizzes does on the authored tree, descending only into the
  // content of other nodes.
  for (const auto& node : list->getList()) {
    if (text(node.get(), "type") == kExerciseContainer) {
      ++count;
    } else if (const JSONValue* content = member(node.get(), "content")) {
      count += countContainers(content);
    }
  }
  return count;
}

void Linter::checkStats() {
  const JSONValue* stats = member(m_imageList, "stats");
  const JSONValue* forms = member(stats, "forms");
  const JSONValue* lemmas = member(stats, "lemmas");
  // The lemma count leaves out the placeholder, as countLemmas does when the document is written.
  const int64_t lemma_count =
      static_cast<int64_t>(m_lemmas->getObjectKeys().size()) -
      (m_lemmas->hasObjectKey(std::to_string(kPlaceholderLemma)) ? 1 : 0);
  // Each stat must be a JSON integer equal to what the delivered document holds.
  if (forms == nullptr || forms->getKind() != kJSONInteger ||
      forms->getInteger() != static_cast<int64_t>(m_images->getObjectKeys().size())) {
    fault("stats", "imagelist stats forms is not the number of images");
  }
  if (lemmas == nullptr || lemmas->getKind() != kJSONInteger ||
      lemmas->getInteger() != lemma_count) {
    fault("stats", "imagelist stats lemmas is not the number of lemmas");
  }
  const JSONValue* total = member(member(m_quizzes, "stats"), "total_quizzes");
  if (total == nullptr || total->getKind() != kJSONInteger ||
      total->getInteger() != countContainers(m_quizTree)) {
    fault("stats", "quizzes stats total_quizzes is not the number of quizzes");
  }
}

}  // namespace

std::string spanishPartOfSpeech(const std::string& tags) {
  // getPosFromTags throws TagsException on tags it cannot read; the empty result is what callers
  // treat as no known part of speech.
  try {
    return getPosFromTags("spanish", tags);
  } catch (const TagsException&) {
    return "";
  }
}

// A fresh Linter per call; its faults are returned by value.
std::vector<LintFault> lintLanguageData(const LintInput& input) { return Linter(input).run(); }
