/*
 * Tag strings on a small document: tag lists, normalising, describing,
 * answer patterns and lemma lookups, with the failures of short tags and
 * missing entries.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support_language.h"
#include "tag_strings.h"
#include "tags_exception.h"

namespace {

/* Lists are written last element first (support_language.h).  The Greek
 * part of speech has a '.' in its code and a feature two characters wide. */
const char kDocument[] = R"({
  "spanish": {
    "imagelist": {
      "images": {
        "2": {"form": "hablo", "lemma": "10002", "tags": ":VIP1S:"},
        "3": {"form": "hablé", "lemma": "10002", "tags": ":VIR1S:"},
        "9999": {"form": "hablamos", "lemma": "10002", "tags": ":VIP1P:VIR1P:"},
        "4": {"form": "tengo", "lemma": "10003", "tags": ":VIP1S:"},
        "6": {"form": "x", "lemma": "10000", "tags": ":"},
        "7": {"form": "x", "lemma": "10000", "tags": ""},
        "8": {"form": "x", "lemma": "10000", "tags": ":VIP1S::VIR1S:"}
      },
      "lemmas": {"10000": "?", "10002": "hablar", "10003": "tener", "1002": "ir", "10010": "ir"}
    },
    "strings": {
      "V": "Verb", "PS-": "Subject pronoun", "PPA": "Possessive",
      "mood-I": "indicative", "mood-N": "infinitive", "tense-P": "present",
      "person-1": "first person", "number-S": "singular", "gender-F": "feminine"
    },
    "tag_structure": {
      "tag_sequence": {
        "V": ["number", "person", "tense", "mood"],
        "PS-": ["gender", "number", "person"],
        "PO-": ["number"],
        "PPA": ["voice"]
      },
      "tag_options": {
        "mood": ["N", "I"], "tense": ["P"], "person": ["1"], "number": ["S"],
        "gender": ["F"], "empty": []
      }
    }
  },
  "greek": {
    "strings": {"V": "Verb", "N-2.-": "Noun", "case2-GE": "genitive", "case2-N": "short", "number-S": "singular"},
    "tag_structure": {
      "tag_sequence": {"N-2.-": ["number", "case2"], "V": ["empty"]},
      "tag_options": {"case2": ["NO", "GE"], "number": ["S"], "empty": []}
    }
  }
})";

/* Runs the call: its answer, "out of range", or the TagsException's text. */
std::string outcome(const std::function<std::string()>& call) {
  // Only TagsException and std::out_of_range are caught; any other exception escapes and fails the
  // test. A case that expects "out of range" therefore shows that the standard exception was
  // thrown, not a TagsException.
  try {
    return call();
  } catch (const TagsException& e) {
    // The exception's own text becomes the outcome, so the expected strings in the tables are
    // compared word for word with the messages the library builds.
    return e.text();
  } catch (const std::out_of_range&) {
    return "out of range";
  }
}

// Brackets make element boundaries and empty elements visible: {"a", "b"} gives "[a][b]", an empty
// list gives "", and a list holding one empty string gives "[]".
std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += "[" + text + "]";
  return all;
}

// Each test of this fixture gets a fresh LanguageFixture built from kDocument, so no test sees
// state left by another.
class TagStrings : public ::testing::Test {
protected:
  LanguageFixture m_fixture{kDocument};
};

TEST_F(TagStrings, ImageTagLists) {
  const struct {
    const char* id;
    const char* tags;
  } cases[] = {
      {"2", "[:VIP1S:]"},
      {"9999", "[:VIP1P:][:VIR1P:]"},
      {"8", "[:VIP1S:][:VIR1S:]"}, /* doubled colons give no empty tag */
      {"6", "[::]"},               /* a lone colon: one tag of two colons */
      {"7", "out of range"},       /* no tags text at all */
      {"5", "imagelist['spanish']['images'] does not have id '5'"},
  };
  // The call runs inside outcome, so an id missing from the images ("5") yields the library's
  // message and an image whose tags text is empty ("7") yields "out of range".
  for (const auto& c : cases) {
    EXPECT_EQ(outcome([&] { return joined(getImageTagList("spanish", c.id)); }), c.tags)
        << c.id;
  }
}

TEST_F(TagStrings, Alternatives) {
  EXPECT_EQ(joined(splitAlternatives("VIP...|VSP...")), "[VIP...][VSP...]");
  EXPECT_EQ(joined(splitAlternatives("PS-...")), "[PS-...]");
  // Leading, trailing and doubled bars add no empty alternatives: "|VIP...||VSP...|" still gives
  // exactly two.
  EXPECT_EQ(joined(splitAlternatives("|VIP...||VSP...|")), "[VIP...][VSP...]");
}

TEST_F(TagStrings, NormalizedTagsCarryTheCodeOfTheirPartOfSpeech) {
  const struct {
    const char* language;
    const char* tag;
    const char* normalized;
  } cases[] = {
      {"spanish", ":VIP1S:", ":VIP1S:"},
      {"spanish", ":PS-1SF:", ":PS-1SF:"},
      {"greek", ":N-2X-GES:", ":N-2.-GES:"},
      {"greek", ":N-2X-", ":N-2.-"},
      {"greek", ":N-2", "out of range"},
      {"spanish", ":XYZ:", "Could not get pos from tags for Spanish"},
  };
  // In the Greek cases the part-of-speech code from the strings, with its '.', replaces the
  // matching characters of the tag, so ":N-2X-GES:" becomes ":N-2.-GES:". ":N-2" is shorter than
  // that five-character code and throws std::out_of_range.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome([&] { return normalizeTag(c.language, c.tag); }), c.normalized) << c.tag;
  }
}

TEST_F(TagStrings, Descriptions) {
  const struct {
    const char* language;
    const char* tag;
    const char* description;
  } cases[] = {
      {"spanish", ":VIP1S:", "Verb, indicative, present, first person, singular"},
      {"spanish", ":VN---:", "Verb, infinitive"},
      {"spanish", ":PS----:", "Subject pronoun"}, /* nothing applies */
      {"spanish", ":PS-1SF:", "Subject pronoun, first person, singular, feminine"},
      {"spanish", ":VIP1S:VIR1S:", "Verb, indicative, present, first person, singular"},
      {"greek", ":N-2X-GES:", "Noun, genitive, singular"},
      /* Too short: a code cut short with a name, then without one. */
      {"greek", ":N-2X-N", "out of range"},
      {"spanish", ":VIP1", "strings['spanish']['number-'] not present."},
      {"spanish", ":VXP1S:", "strings['spanish']['mood-X'] not present."},
      {"spanish", ":PO-1:", "strings['spanish']['PO-'] not present."},
      {"spanish", ":PPAX:",
       "tag_structure for language 'spanish' ['tag_options'] does not have entry 'voice'"},
      {"latin", ":V:", "String list not found for Language 'latin'."},
  };
  // Features are read in the reverse of their written tag_sequence order, so ":VIP1S:" reads mood
  // I, tense P, person 1 and number S. A '-' is left out of the description, while a missing
  // character (":VIP1") looks up "number-" and fails on that key.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome([&] { return describeTags(c.language, c.tag); }), c.description)
        << c.tag;
  }
}

TEST_F(TagStrings, AnswerPatterns) {
  typedef std::map<std::string, std::string> Answers;
  const struct {
    const char* language;
    const char* pos;
    Answers answers;
    const char* pattern;
  } cases[] = {
      {"spanish",
       "V",
       {{"mood", "I"}, {"tense", "P"}, {"person", "1"}, {"number", "S"}},
       ":VIP1S"},
      {"spanish",
       "V",
       {{"mood", "nothing"},
        {"tense", "nothing"},
        {"person", "nothing"},
        {"number", "nothing"}},
       ":V----"},
      {"spanish",
       "V",
       {{"mood", "N"},
        {"tense", "nothing"},
        {"person", "nothing"},
        {"number", "nothing"},
        {"case", "A"}},
       ":VN---"},
      {"greek", "N-2.-", {{"case2", "nothing"}, {"number", "S"}}, ":N-2.---S"},
      {"spanish",
       "V",
       {{"mood", "I"}, {"tense", "P"}, {"person", "1"}},
       "No answer for the feature 'number'."},
  };
  // A pattern is ':' plus the part-of-speech code plus one code per feature in that same order,
  // with "nothing" written as dashes as wide as the feature's codes. Greek case2 codes are two
  // wide, so ":N-2.-" + "--" + "S" gives ":N-2.---S". Answers for features outside the sequence,
  // such as "case", are ignored.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome([&] { return makeAnswerPattern(c.language, c.answers, c.pos); }),
              c.pattern)
        << c.pos;
  }
}

TEST_F(TagStrings, AFeatureWithoutCodesIsReported) {
  // A feature whose tag_options list is empty is reported by name once the description reaches it.
  EXPECT_EQ(outcome([] { return describeTags("greek", ":V-:"); }),
            "tag_structure for language 'greek' ['tag_options'] has no codes for 'empty'");
}

TEST_F(TagStrings, LemmaIdsByTextInByteOrder) {
  EXPECT_EQ(findLemmaId("spanish", "hablar"), "10002");
  EXPECT_EQ(findLemmaId("spanish", "ir"), "10010"); /* "10010" sorts before "1002" */
  // The lookup is exact and case-sensitive: "Hablar" and the empty text find no lemma and give ""
  // rather than throwing.
  EXPECT_EQ(findLemmaId("spanish", "Hablar"), "");
  EXPECT_EQ(findLemmaId("spanish", ""), "");
}

TEST_F(TagStrings, FormsOfALemmaMatchAnywhereInTheirTags) {
  const struct {
    const char* expression;
    int32_t lemma;
    const char* ids;
  } cases[] = {
      {"VIP1", 10002, "[2][9999]"}, /* 9999 holds a further tag */
      {":VIR1.:", 10002, "[3][9999]"},
      {"^:VIR", 10002, "[3]"},
      {"VIP1S", 10003, "[4]"},
      {"vip1s", 10003, ""},
      {"VIP1S", 10004, ""},
      {"(", 10002, "Could not compile the regular expression '('."},
  };
  for (const auto& c : cases) {
    // The expression is searched anywhere in each image's tags text, with case kept, so "VIP1"
    // finds image 9999 through its first tag and "vip1s" finds nothing. An expression that does
    // not compile throws a TagsException.
    EXPECT_EQ(outcome([&] {
                return joined(getLemmaFormsMatching("spanish", c.expression, c.lemma));
              }),
              c.ids)
        << c.expression;
  }
}

TEST(TagStringsLookups, AnImageWithoutLemmaStopsTheSearch) {
  const LanguageFixture fixture(R"({"spanish": {"imagelist": {"images": {
      "1": {"form": "a", "lemma": "10002", "tags": ":VIP1S:"},
      "2": {"form": "b", "tags": ":VIP1S:"}}}}})");
  // Image "2" has no "lemma" entry, so the whole call throws instead of returning image "1", which
  // matches.
  EXPECT_EQ(outcome([] { return joined(getLemmaFormsMatching("spanish", "V", 10002)); }),
            "imagelist['spanish']['images']['2'] does not have entry 'lemma'");
}

}  // namespace
