/*
 * Renders quiz pages and reads them back for tests. QuizFixture puts answer counters with a
 * counting sound player into the quiz state, and page turns a quiz URL into UTF-8 text. scanMarkup
 * splits a page into tags and flags malformed ones and stray characters. readForm walks those tags
 * to collect a form's action, hidden fields and choice lists. presetFields and submitUrl turn such
 * a form back into the next request, while quizDocument and bundledDocument supply the language
 * data.
 */
#include "support_quiz.h"

#include <gtest/gtest.h>

#include <cctype>

#include "form_url.h"
#include "quiz_url.h"

QuizFixture::QuizFixture(const std::string& json)
    : m_language(json), m_player(new CountingSoundPlayer()) {
  // Ownership of the player passes to MRDAnswerCounters through a unique_ptr, while m_player keeps
  // a plain pointer for the tests to read.
  m_counters.reset(new MRDAnswerCounters(std::unique_ptr<SoundPlayer>(m_player)));
  m_quiz.m_answerCounters = m_counters.get();
}

// The quiz state is cleared first, so it does not point at counters that are destroyed with the
// fixture.
QuizFixture::~QuizFixture() { m_quiz.m_answerCounters = nullptr; }

std::string QuizFixture::page(const std::string& url) const {
  return std::string(HandleQuizUrl(url).utf8_str());
}

/* Lists are written last element first, so they are delivered in the
 * order the comments give.  Verbs: mood, tense, person, number (codes
 * I M S / P R I / 1 2 3 / S P); subject pronouns: person, number, gender
 * (1 2 3 / S P / M F).  The tree: the quiz "pronouns", then the group
 * "verbs" holding the quiz "hablar" (exercises Present, Preterite and
 * Subjunctive, which selects nothing). */
const char* quizDocument() {
  // Some images carry two tag sets (habla, hablamos, hablara, hablase), so one form answers to
  // more than one reading.
  return R"json({"spanish": {
    "imagelist": {
      "images": {
        "1": {"form": "hablo", "lemma": "10001", "tags": ":VIP1S:", "quiz_name": "verb/hablar/ar/"},
        "2": {"form": "hablas", "lemma": "10001", "tags": ":VIP2S:", "quiz_name": "verb/hablar/ar/"},
        "3": {"form": "habla", "lemma": "10001", "tags": ":VIP3S:VM-2S:", "quiz_name": "verb/hablar/ar/"},
        "4": {"form": "hablé", "lemma": "10001", "tags": ":VIR1S:", "quiz_name": "verb/hablar/ar/"},
        "5": {"form": "soy", "lemma": "10002", "tags": ":VIP1S:", "quiz_name": "verb/ser/er/irr/"},
        "6": {"form": "yo", "lemma": "10003", "tags": ":PS-1S-:", "quiz_name": "pronoun/subject"},
        "7": {"form": "hablamos", "lemma": "10001", "tags": ":VIP1P:VIR1P:", "quiz_name": "verb/hablar/ar/"},
        "8": {"form": "hablara", "lemma": "10001", "tags": ":VSI1S:VSI3S:", "quiz_name": "verb/hablar/ar/"},
        "9": {"form": "hablase", "lemma": "10001", "tags": ":VSI1S:VSI3S:", "quiz_name": "verb/hablar/ar/"}
      },
      "lemmas": {"10001": "hablar", "10002": "ser", "10003": "yo"},
      "lemma_metadata": {
        "10001": {"lemma": "hablar", "gloss": "to speak & <talk>"},
        "10002": {"lemma": "ser", "gloss": ""},
        "10003": {"lemma": "yo", "gloss": "I"}
      },
      "stats": {"forms": 9, "lemmas": 3}
    },
    "quizzes": {
      "stats": {"total_quizzes": 2},
      "spanish": [
        {"anchor": "verbs", "type": "category", "description": "Verbs",
         "accumulated_description": "All verbs",
         "content": [
           {"anchor": "hablar", "type": "exercise_container",
            "description": "Verbs: <lemmaimg hablar> (1)",
            "accumulated_description": "Verbs: <lemmaimg hablar> to speak",
            "content": [
              {"description": "Subjunctive", "pattern": "VSP..", "exercise": "verb/.*"},
              {"description": "Preterite", "pattern": "VIR..", "exercise": "verb/hablar/.*"},
              {"description": "Present", "pattern": "VIP..", "exercise": "verb/hablar/.*"}
            ]}
         ]},
        {"anchor": "pronouns", "type": "exercise_container", "description": "Pronouns",
         "accumulated_description": "Pronouns: <lemmaimg yo> and others",
         "content": [
           {"description": "Singular", "pattern": "PS-.S.", "exercise": "pronoun/subject"}
         ]}
      ]
    },
    "strings": {
      "V": "Verb", "PS-": "Subject pronoun",
      "mood-choose": "Mood", "mood-I": "indicative", "mood-M": "imperative",
      "mood-S": "subjunctive",
      "tense-choose": "Tense", "tense-P": "present", "tense-R": "preterite",
      "tense-I": "imperfect",
      "person-choose": "Person", "person-1": "first person", "person-2": "second person",
      "person-3": "third person",
      "number-choose": "Number", "number-S": "singular", "number-P": "plural",
      "gender-choose": "Gender", "gender-M": "masculine", "gender-F": "feminine"
    },
    "tag_structure": {
      "tag_sequence": {
        "V": ["number", "person", "tense", "mood"],
        "PS-": ["gender", "number", "person"]
      },
      "tag_options": {
        "mood": ["S", "M", "I"], "tense": ["I", "R", "P"], "person": ["3", "2", "1"],
        "number": ["P", "S"], "gender": ["F", "M"]
      }
    }
  }})json";
}

const std::string& bundledDocument() {
  // The file is read on the first call only, and every later call returns that same string.
  static const std::string document = readWholeFile(MORPHODRILL_SPANISH_JSON);
  return document;
}

std::string unescapeHtml(const std::string& text) {
  // Each match moves past the whole entity, so decoding is one pass: "&amp;lt;" gives "&lt;", not
  // "<".
  static const char* const entities[][2] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  std::string plain;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& entity : entities) {
      if (text.compare(i, std::string(entity[0]).size(), entity[0]) == 0) {
        plain += entity[1];
        i += std::string(entity[0]).size();
        replaced = true;
        break;
      }
    }
    // Entities not in the table, such as "&#160;", are copied unchanged.
    if (!replaced) plain += text[i++];
  }
  return plain;
}

namespace {

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == ':';
}

/* Reads one tag from the "<" at `at`; answers the position after its ">". */
size_t readTag(const std::string& page, size_t at, MarkupTag& tag) {
  // A leading '/' stays in the name, so a closing tag reads as "/form"; a bare "<" or "</" leaves
  // an empty or "/" name and is marked not well-formed.
  size_t i = at + 1;
  if (i < page.size() && page[i] == '/') tag.name += page[i++];
  while (i < page.size() && isNameChar(page[i])) tag.name += page[i++];
  if (tag.name.empty() || tag.name == "/") tag.wellFormed = false;
  for (;;) {
    while (i < page.size() && page[i] == ' ') ++i;
    if (i >= page.size()) {
      tag.wellFormed = false;
      return i;
    }
    // Attributes must be name="value" pairs separated by spaces, ending at ">" or "/>".
    if (page[i] == '>') return i + 1;
    if (page.compare(i, 2, "/>") == 0) {
      tag.selfClosing = true;
      return i + 2;
    }
    std::string name;
    while (i < page.size() && isNameChar(page[i])) name += page[i++];
    // A name without =", an unquoted value or any other character stops the list as malformed.
    if (name.empty() || page.compare(i, 2, "=\"") != 0) break;
    const size_t end = page.find('"', i + 2);
    if (end == std::string::npos) break;
    const std::string value = page.substr(i + 2, end - i - 2);
    // A value holding '<', or a name seen before, also stops the list; the first value of a
    // repeated name is the one kept.
    if (value.find('<') != std::string::npos || tag.attributes.count(name) != 0) break;
    tag.attributes[name] = value;
    i = end + 1;
  }
  // After a malformed attribute the scan resumes past the next '>', or at the page's end, so one
  // bad tag does not take the rest of the page with it; for example, <a b=c> stops at "b" and
  // returns the position after its ">".
  tag.wellFormed = false;
  const size_t close = page.find('>', i);
  return close == std::string::npos ? page.size() : close + 1;
}

/* Whether the "&" at `at` starts an entity. */
bool isEntity(const std::string& page, size_t at) {
  // An entity is '&', an optional '#', one or more letters or digits, then ';': "&amp;" and
  // "&#160;" pass, while "& " and an "&amp" at the page's end do not.
  size_t i = at + 1;
  if (i < page.size() && page[i] == '#') ++i;
  const size_t start = i;
  while (i < page.size() && std::isalnum(static_cast<unsigned char>(page[i])) != 0) ++i;
  return i > start && i < page.size() && page[i] == ';';
}

}  // namespace

std::vector<MarkupTag> scanMarkup(const std::string& page) {
  std::vector<MarkupTag> tags;
  for (size_t i = 0; i < page.size();) {
    // Processing instructions such as the XML declaration are skipped whole; an unterminated one
    // consumes the rest of the page.
    if (page.compare(i, 2, "<?") == 0) {
      const size_t end = page.find("?>", i);
      i = end == std::string::npos ? page.size() : end + 2;
    } else if (page[i] == '<') {
      MarkupTag tag;
      i = readTag(page, i, tag);
      tags.push_back(tag);
    } else {
      // Outside tags, a '>' or an '&' that starts no entity is recorded as a malformed tag named
      // "#stray>" or "#stray&", so unescaped text shows up among the malformed tags.
      if (page[i] == '>' || (page[i] == '&' && !isEntity(page, i))) {
        MarkupTag stray;
        stray.name = std::string("#stray") + page[i];
        stray.wellFormed = false;
        tags.push_back(stray);
      }
      ++i;
    }
  }
  return tags;
}

const FormChoice* PageForm::choice(const std::string& name) const {
  for (const FormChoice& c : choices) {
    // With repeated names the first choice wins; the pointer refers into choices.
    if (c.name == name) return &c;
  }
  return nullptr;
}

PageForm readForm(const std::string& page) {
  PageForm form;
  // open is taken again from back() after each push_back, because growing the vector may move
  // earlier elements.
  FormChoice* open = nullptr;
  bool in_form = false;
  for (const MarkupTag& tag : scanMarkup(page)) {
    const auto attribute = [&tag](const char* name) {
      const auto found = tag.attributes.find(name);
      // Attribute values come back unescaped, and a missing attribute gives "".
      return found == tag.attributes.end() ? std::string() : unescapeHtml(found->second);
    };
    if (tag.name == "form") {
      in_form = true;
      // On a page with several forms the last form's action is kept, while hidden fields and
      // choices gather from all of them.
      form.action = attribute("action");
    } else if (tag.name == "/form") {
      in_form = false;
    } else if (!in_form) {
      // Tags outside a form are ignored.
      continue;
    } else if (tag.name == "input" && attribute("type") == "hidden") {
      // A repeated hidden name keeps its last value.
      form.hidden[attribute("name")] = attribute("value");
    } else if (tag.name == "radiobox" || tag.name == "select") {
      form.choices.push_back(FormChoice());
      open = &form.choices.back();
      open->name = attribute("name");
      open->disabled = attribute("disabled") == "true";
    } else if (tag.name == "/radiobox" || tag.name == "/select") {
      open = nullptr;
    } else if (tag.name == "option" && open != nullptr) {
      // Options outside a radiobox or select are dropped, since open is null there.
      open->options.push_back(
          {attribute("value"), attribute("label"), attribute("selected") == "true"});
    }
  }
  return form;
}

std::string submitUrl(const std::string& action,
                      const std::map<std::string, std::string>& fields) {
  return MakeFormUrl(fields, action);
}

std::map<std::string, std::string> presetFields(const PageForm& form) {
  // Starts from the hidden fields; a choice's selected option replaces a hidden field of the same
  // name, the last selected option wins, and a choice with none selected adds nothing.
  std::map<std::string, std::string> fields = form.hidden;
  for (const FormChoice& choice : form.choices) {
    for (const FormOption& option : choice.options) {
      if (option.selected) fields[choice.name] = option.value;
    }
  }
  return fields;
}

std::string scoreBadge(const std::string& page, const std::string& label) {
  // For label "Right", the text Right</font>&#160;<font color="green">3</font> gives "3": the text
  // between the second font tag's '>' and its closing tag.
  const std::string head = label + "</font>&#160;<font color=\"";
  const size_t at = page.find(head);
  if (at == std::string::npos) return "(no badge)";
  const size_t start = page.find('>', at + head.size()) + 1;
  return page.substr(start, page.find("</font>", start) - start);
}

size_t occurrences(const std::string& page, const std::string& text) {
  size_t count = 0;
  // The search resumes one character past each match, so overlapping matches count: "aa" in "aaa"
  // gives 2.
  for (size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) {
    ++count;
  }
  return count;
}
