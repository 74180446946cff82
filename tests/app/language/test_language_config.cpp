/*
 * The configuration lookups on a small document: what each answers, and
 * the message of each check that fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language_config.h"
#include "language_state.h"
#include "support_language.h"
#include "tags_exception.h"

namespace {

/* Lists are written last element first (support_language.h). */
const char kDocument[] = R"({
  "spanish": {
    "imagelist": {
      "images": {
        "2": {"form": "hablo", "lemma": "10002", "tags": ":VIP1S:", "quiz_name": "ar"},
        "10": {"form": 7, "lemma": "10002", "tags": ":VIP1S:"},
        "9999": {"form": "hablamos", "lemma": "10002", "tags": ":VIP1P:VIR1P:"},
        "20": "not an object"
      },
      "lemmas": {"10000": "?", "10002": "hablar", "10003": {"text": "tener"}},
      "lemma_metadata": {
        "10000": {"lemma": "?", "gloss": ""},
        "10002": {"lemma": "hablar", "gloss": "to speak"},
        "10003": {"lemma": 4}
      }
    },
    "strings": {"V": "Verb", "mood-I": "indicative", "number": 3},
    "tag_structure": {
      "tag_sequence": {"V": ["number", "person", "tense", "mood"]},
      "tag_options": {"mood": ["P", "I"], "text": "I", "mixed": ["x", 5, "y"]}
    }
  },
  "greek": {"imagelist": {"images": {}}, "tag_structure": {"tag_sequence": {}}}
})";

// Each lookup pairs a label for failure output with a deferred call, so the call runs inside
// expectAnswers' try block and a thrown TagsException is compared against the same expected text
// as a normal return.
struct Lookup {
  const char* what;
  std::function<std::string()> call;
  const char* answer; /* the text, or the TagsException's message */
};

// Wraps every element in brackets so a list compares as one string with its order and empty
// elements visible; {"mood", "", "x"} gives "[mood][][x]", and an empty vector gives "".
std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += "[" + text + "]";
  return all;
}

// A call either returns text or throws TagsException, and both outcomes are checked against
// lookup.answer, so one table holds answers and error messages alike; any other exception is not
// caught here and leaves the test.
void expectAnswers(const std::vector<Lookup>& lookups) {
  for (const Lookup& lookup : lookups) {
    try {
      EXPECT_EQ(lookup.call(), lookup.answer) << lookup.what;
    } catch (const TagsException& e) {
      EXPECT_EQ(e.text(), lookup.answer) << lookup.what;
    }
  }
}

TEST(LanguageConfig, AnswersAndMessages) {
  const LanguageFixture fixture(kDocument);
  // The lambdas capture es and the fixture's document by reference; they run inside expectAnswers,
  // while both are still in scope.
  const std::string es = "spanish";
  // Traced against kDocument: ids come back in text order, so "10" sorts before "2". A numeric
  // form, a missing gloss or unknown metadata answers "", but getImageString on the object lemma
  // 10003 throws "is not a string". Lists come back last element first, so ["x", 5, "y"] gives
  // "[y][][x]" with the number as an empty element, and the text "I" gives no elements. The string
  // entry "20" reports a missing 'tags' entry rather than a type error.
  expectAnswers({
      {"ids", [&] { return joined(getImageIds(es)); }, "[10][2][20][9999]"},
      {"lemma ids", [&] { return joined(getLemmaIds(es)); }, "[10000][10002][10003]"},
      {"form", [&] { return getImageListEntry(es, "2", "images", "form"); }, "hablo"},
      {"numeric form", [&] { return getImageListEntry(es, "10", "images", "form"); }, ""},
      {"lemma text", [&] { return getImageString(es, "10002", "ignored", true); }, "hablar"},
      {"image lemma", [&] { return getImageLemma(es, 2); }, "10002"},
      {"tags", [&] { return getImageTags(es, "9999"); }, ":VIP1P:VIR1P:"},
      {"text 9999", [&] { return getImageText(es, "9999"); }, "hablamos"},
      {"text 10000", [&] { return getImageText(es, "10000"); }, "?"},
      {"text 10002", [&] { return getImageText(es, "10002"); }, "hablar"},
      {"text numeric", [&] { return getImageText(es, "10003"); }, ""},
      {"gloss", [&] { return getLemmaGloss(es, "10002"); }, "to speak"},
      {"no gloss", [&] { return getLemmaGloss(es, "10003"); }, ""},
      {"no metadata", [&] { return getLemmaGloss(es, "10005"); }, ""},
      {"no language gloss", [&] { return getLemmaGloss("latin", "10002"); }, ""},
      {"string", [&] { return getLanguageString(es, "mood-I"); }, "indicative"},
      {"list", [&] { return joined(getTagStructureList(es, "tag_sequence", "V")); },
       "[mood][tense][person][number]"},
      {"list of a text",
       [&] { return joined(getTagStructureList(es, "tag_options", "text")); }, ""},
      {"mixed list", [&] { return joined(getTagStructureList(es, "tag_options", "mixed")); },
       "[y][][x]"},

      {"no image list", [&] { return joined(getImageIds("latin")); },
       "Image list not found for Language 'latin'."},
      {"no section", [&] { return joined(getLemmaIds("greek")); },
       "imagelist for language 'greek' does not have entry 'lemmas'"},
      {"no id", [&] { return getImageTags(es, "3"); },
       "imagelist['spanish']['images'] does not have id '3'"},
      {"lemma not text", [&] { return getImageString(es, "10003", "", true); },
       "imagelist['spanish']['lemmas']['10003'] is not a string"},
      {"no key", [&] { return getImageListEntry(es, "2", "images", "gloss"); },
       "imagelist['spanish']['images']['2'] does not have entry 'gloss'"},
      {"entry not object", [&] { return getImageTags(es, "20"); },
       "imagelist['spanish']['images']['20'] does not have entry 'tags'"},
      {"no metadata text", [&] { return getImageText(es, "10005"); },
       "imagelist['spanish']['lemma_metadata'] does not have id '10005'"},
      {"no strings", [&] { return getLanguageString("greek", "V"); },
       "String list not found for Language 'greek'."},
      {"no string", [&] { return getLanguageString(es, "mood-X"); },
       "strings['spanish']['mood-X'] not present."},
      {"string not text", [&] { return getLanguageString(es, "number"); },
       "strings['spanish']['number'] does not point to a string."},
      {"no structure",
       [&] { return joined(getTagStructureList("latin", "tag_sequence", "V")); },
       "Tag structure not found for Language 'latin'."},
      {"no structure section",
       [&] { return joined(getTagStructureList("greek", "tag_options", "V")); },
       "Tag structure for language 'greek' does not have entry 'tag_options'"},
      {"no structure key",
       [&] { return joined(getTagStructureList(es, "tag_options", "case")); },
       "tag_structure for language 'spanish' ['tag_options'] does not have entry 'case'"},
  });
}

TEST(LanguageConfig, WithoutADocumentEveryLanguageIsMissing) {
  // Built without a document, so no language has any section: lists and strings throw their "not
  // found" messages, while getLemmaGloss still answers "" instead of throwing.
  const LanguageFixture fixture;
  expectAnswers({
      {"ids", [] { return joined(getImageIds("spanish")); },
       "Image list not found for Language 'spanish'."},
      {"string", [] { return getLanguageString("spanish", "V"); },
       "String list not found for Language 'spanish'."},
      {"list", [] { return joined(getTagStructureList("spanish", "tag_sequence", "V")); },
       "Tag structure not found for Language 'spanish'."},
      {"gloss", [] { return getLemmaGloss("spanish", "10000"); }, ""},
  });
}

TEST(LanguageConfig, BeforeStartUpThereIsNoEnvironment) {
  // Precondition: no LanguageState is current, so no fixture may be alive here. Every lookup then
  // reports the missing environment, except getLemmaGloss, which again answers "".
  ASSERT_EQ(LanguageState::GetCurrent(), nullptr);
  expectAnswers({
      {"ids", [] { return joined(getImageIds("spanish")); }, "MRDEnv not initialized."},
      {"string", [] { return getLanguageString("spanish", "V"); }, "MRDEnv not initialized."},
      {"list", [] { return joined(getTagStructureList("spanish", "tag_sequence", "V")); },
       "MRDEnv not initialized."},
      {"gloss", [] { return getLemmaGloss("spanish", "10000"); }, ""},
  });
}

}  // namespace
