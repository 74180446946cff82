/*
 * Checks the generated Spanish document both as the program's JSON reader parses it and as the
 * in-memory LanguageDocument. The document is serialised with writeDocument, parsed once and
 * cached, and read through small helpers that walk its sections. describe rebuilds the text shown
 * for a tag from the document's own strings and tag_structure sections, so tests compare tags
 * against expected readings rather than raw codes. Other tests pin the image and lemma ids, the
 * tag order, the pronoun glosses, the lemma statistics and the subject-pronoun quiz.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "document_writer.h"
#include "linter.h"
#include "monadex/foundation/json_reader.h"
#include "source_text.h"
#include "support_data.h"

namespace {

/* The Spanish document as the program's JSON reader delivers it. */
const JSONValue& delivered() {
  // Parsed once for all tests. The parse result goes through EXPECT, so a failure is reported
  // against whichever test calls this first.
  static const std::unique_ptr<JSONValue> root = [] {
    JSONReader reader;
    bool ok = false;
    std::unique_ptr<JSONValue> value(reader.parse(writeDocument(spanishDocument()), ok));
    EXPECT_TRUE(ok) << reader.getError();
    return value;
  }();
  // Every section hangs under the top-level "spanish" key.
  return *root->getObjectValue("spanish");
}

// Two-level lookup. Both keys must exist, because the returned pointers are dereferenced directly.
const JSONValue& section(const char* first, const char* second) {
  return *delivered().getObjectValue(first)->getObjectValue(second);
}

// A missing key reads as "", so an absent field compares equal to an empty one.
std::string textOf(const JSONValue& object, const std::string& key) {
  const JSONValue* value = object.getObjectValue(key);
  return value == nullptr ? "" : value->getString();
}

/* The program's reading of a tag: its part of speech's name, then the name
 * of every feature code that applies. */
std::string describe(const std::string& tag) {
  // Builds "part-of-speech name, feature text, ..." and returns "" whenever the tag cannot be read
  // in full.
  const JSONValue& strings = *delivered().getObjectValue("strings");
  // The tag is passed with a leading colon, the way tags are stored in the document.
  const std::string pos = spanishPartOfSpeech(":" + tag);
  if (pos.empty() || !strings.hasObjectKey(pos)) return "";
  std::string description = textOf(strings, pos);
  // Feature codes start right after the part-of-speech prefix. Example: for "PS-3SF" with person,
  // number and gender each one character wide, the codes 3, S and F are read at positions 3, 4 and
  // 5.
  size_t at = pos.size();
  for (const auto& feature :
       section("tag_structure", "tag_sequence").getObjectValue(pos)->getList()) {
    const std::string name = feature->getString();
    // A feature's width is the length of the first option listed for it, so every code of that
    // feature must have that width.
    const size_t width = section("tag_structure", "tag_options")
                             .getObjectValue(name)
                             ->getList()
                             .front()
                             ->getString()
                             .size();
    // A tag too short for its sequence cannot be described.
    if (at + width > tag.size()) return "";
    const std::string code = tag.substr(at, width);
    at += width;
    // A code made entirely of dashes means the feature does not apply; it is skipped and adds no
    // text. For example "PS-1S-" gives no gender text.
    if (code == std::string(width, '-')) continue;
    // A code with no strings entry named "<feature>-<code>" makes the whole tag undescribable.
    if (!strings.hasObjectKey(name + "-" + code)) return "";
    description += ", " + textOf(strings, name + "-" + code);
  }
  // Characters left over after the last feature make the tag undescribable too, so both too-short
  // and too-long tags fail.
  return at == tag.size() ? description : "";
}

// Stored tags are enclosed in colons, like ":PS-3SF:PS-3PF:". The outer colons are stripped before
// splitting, giving "PS-3SF" and "PS-3PF".
std::vector<std::string> tagsOf(const JSONValue& image) {
  const std::string tags = textOf(image, "tags");
  return splitAt(tags.substr(1, tags.size() - 2), ":");
}

TEST(SpanishDocument, EveryTagDescribes) {
  const JSONValue& images = section("imagelist", "images");
  size_t tags = 0;
  for (const std::string& id : images.getObjectKeys()) {
    for (const std::string& tag : tagsOf(*images.getObjectValue(id))) {
      EXPECT_NE(describe(tag), "") << "image " << id << " tag " << tag;
      ++tags;
    }
  }
  // More tags than images means at least one image holds several tags.
  EXPECT_GT(tags, images.getObjectKeys().size());
}

/* Forms that fill several cells, or that two lemmas share, with what the
 * program will say about them. */
TEST(SpanishDocument, FormsWithTheirReadings) {
  struct Reading {
    const char* form;
    const char* lemma;
    std::vector<std::string> descriptions;
  };
  // Each description list is given in the order the image stores its tags, and the comparison
  // depends on that order.
  const Reading readings[] = {
      {"hablamos",
       "hablar",
       {"Verb, indicative, present, first person, plural",
        "Verb, indicative, preterite, first person, plural"}},
      {"hable",
       "hablar",
       {"Verb, subjunctive, present, first person, singular",
        "Verb, subjunctive, present, third person, singular",
        "Verb, imperative, third person, singular"}},
      {"fui", "ser", {"Verb, indicative, preterite, first person, singular"}},
      {"fui", "ir", {"Verb, indicative, preterite, first person, singular"}},
      {"sé", "saber", {"Verb, indicative, present, first person, singular"}},
      {"sé", "ser", {"Verb, imperative, second person, singular"}},
      {"vamos",
       "ir",
       {"Verb, indicative, present, first person, plural",
        "Verb, imperative, first person, plural"}},
      {"hablado", "hablar", {"Verb, participle"}},
      {"yo", "yo", {"Subject pronoun, first person, singular"}},
      {"ella", "ella", {"Subject pronoun, third person, singular, feminine"}},
      {"las", "los", {"Object pronoun, third person, plural, feminine, direct object"}},
      {"me",
       "me",
       {"Object pronoun, first person, singular, direct object",
        "Object pronoun, first person, singular, indirect object",
        "Object pronoun, first person, singular, reflexive"}},
      {"su",
       "su",
       {"Possessive (short form), third person, singular, one thing possessed",
        "Possessive (short form), third person, plural, one thing possessed"}},
      {"nuestras",
       "nuestro",
       {"Possessive (short form), first person, plural, several things possessed, feminine",
        "Possessive (long form), first person, plural, several things possessed, feminine"}},
  };
  const JSONValue& images = section("imagelist", "images");
  const JSONValue& lemmas = section("imagelist", "lemmas");
  for (const Reading& reading : readings) {
    SCOPED_TRACE(std::string(reading.form) + " of " + reading.lemma);
    std::vector<std::vector<std::string>> found;
    for (const std::string& id : images.getObjectKeys()) {
      const JSONValue& image = *images.getObjectValue(id);
      // An image's lemma field holds a lemma id, which the lemmas section maps to its text. This
      // is how the two images of "fui" (under ser and under ir) are told apart.
      if (textOf(image, "form") != reading.form ||
          textOf(lemmas, textOf(image, "lemma")) != reading.lemma)
        continue;
      std::vector<std::string> descriptions;
      for (const std::string& tag : tagsOf(image)) descriptions.push_back(describe(tag));
      found.push_back(descriptions);
    }
    // Finding no image or two images for the pair fails the test, so found[0] is only read when
    // exactly one exists.
    ASSERT_EQ(found.size(), 1u) << "one image per form and lemma";
    EXPECT_EQ(found[0], reading.descriptions);
  }
}

/* The answer page shows a pronoun's lemma and its gloss as the meaning of
 * the form: the third persons each have a lemma of their own person, number
 * and gender. */
TEST(SpanishDocument, PronounsWithTheirMeanings) {
  const struct {
    const char* form;
    const char* lemma;
    const char* gloss;
  } meanings[] = {
      {"él", "él", "he"},
      {"ella", "ella", "she"},
      {"ellos", "ellos", "they"},
      {"ellas", "ellos", "they"},
      {"nosotras", "nosotros", "we"},
      {"lo", "lo", "him, it (direct object)"},
      {"la", "la", "her, it (direct object)"},
      {"los", "los", "them (direct object)"},
      {"las", "los", "them (direct object)"},
      {"le", "le", "to him, to her (indirect object)"},
      {"les", "les", "to them (indirect object)"},
  };
  const LanguageDocument& document = spanishDocument();
  for (const auto& meaning : meanings) {
    SCOPED_TRACE(meaning.form);
    size_t found = 0;
    for (const auto& entry : document.images) {
      const ImageEntry& image = entry.second;
      // 8 is the length of "pronoun/", so only images from pronoun quizzes count. This matters for
      // forms that have images outside the pronoun quizzes.
      if (image.form != meaning.form || image.quizName.compare(0, 8, "pronoun/") != 0)
        continue;
      ++found;
      EXPECT_EQ(document.lemmas.at(image.lemma).text, meaning.lemma);
      EXPECT_EQ(document.lemmas.at(image.lemma).gloss, meaning.gloss);
    }
    EXPECT_EQ(found, 1u);
  }
}

/* Tags of a verb image come in paradigm order: mood, tense, number, person. */
TEST(SpanishDocument, VerbTagsInNaturalOrder) {
  std::map<std::string, size_t> rank;
  // Each new tag is ranked by its position in verbCellTags. emplace ignores a tag it has already
  // seen, so a repeated tag keeps its first rank.
  for (const auto& cell : verbCellTags()) rank.emplace(cell.second, rank.size());
  for (const auto& entry : spanishDocument().images) {
    const std::vector<std::string>& tags = entry.second.tags;
    for (size_t i = 1; i < tags.size(); ++i) {
      // Only pairs whose later tag is a verb tag are compared.
      if (tags[i][0] != 'V') continue;
      EXPECT_LT(rank.at(tags[i - 1]), rank.at(tags[i])) << entry.second.form;
    }
  }
}

TEST(SpanishDocument, OneImagePerFormAndLemma) {
  // The second member of the emplace result is false when the (form, lemma) pair has already been
  // seen.
  std::set<std::pair<std::string, int>> seen;
  for (const auto& entry : spanishDocument().images) {
    EXPECT_TRUE(seen.emplace(entry.second.form, entry.second.lemma).second)
        << entry.second.form;
    // Image ids stay within 1..9999, below the 10000 where the lemma ids checked further down
    // begin.
    EXPECT_GE(entry.first, 1);
    EXPECT_LE(entry.first, 9999);
  }
}

TEST(SpanishDocument, FrontPageImagesKeepTheirIds) {
  const struct {
    const char* id;
    const char* form;
    const char* tags;
  } fixed[] = {{"2223", "yo", ":PS-1S-:"},       {"1578", "tú", ":PS-2S-:"},
               {"287", "él", ":PS-3SM:"},        {"288", "ella", ":PS-3SF:"},
               {"2434", "usted", ":PS-3S-:"},    {"2418", "nosotros", ":PS-1PM:"},
               {"286", "nosotras", ":PS-1PF:"},  {"2225", "vosotros", ":PS-2PM:"},
               {"2433", "vosotras", ":PS-2PF:"}, {"1577", "ellos", ":PS-3PM:"},
               {"2224", "ellas", ":PS-3PF:"}};
  // Looked up by id string in the parsed JSON; the whole enclosed tag string must match, colons
  // included.
  const JSONValue& images = section("imagelist", "images");
  for (const auto& image : fixed) {
    const JSONValue* entry = images.getObjectValue(image.id);
    ASSERT_NE(entry, nullptr) << image.id;
    EXPECT_EQ(textOf(*entry, "form"), image.form);
    EXPECT_EQ(textOf(*entry, "tags"), image.tags);
  }
}

TEST(SpanishDocument, LemmasBeginWithThePlaceholderAndYo) {
  const JSONValue& metadata = section("imagelist", "lemma_metadata");
  EXPECT_EQ(textOf(*metadata.getObjectValue("10000"), "lemma"), "?");
  EXPECT_EQ(textOf(*metadata.getObjectValue("10001"), "lemma"), "yo");
  EXPECT_EQ(textOf(*metadata.getObjectValue("10001"), "gloss"), "I");
  EXPECT_EQ(textOf(section("imagelist", "lemmas"), "10000"), "?");
  const JSONValue& stats = *delivered().getObjectValue("imagelist")->getObjectValue("stats");
  // The placeholder lemma is not part of this sum, so stats.lemmas must count only verbs and
  // pronoun lemmas.
  const size_t headwords =
      spanishSources().verbs.size() + spanishSources().pronounLemmas.size();
  EXPECT_EQ(stats.getObjectValue("lemmas")->getInteger(), static_cast<int64_t>(headwords));
}

/* The program's "Dip your toes" quiz is named Subject_Pronouns and asks PS-...;
 * the catalogue offers the same quiz. */
TEST(SpanishDocument, SubjectPronounsQuiz) {
  const QuizNode* found = nullptr;
  // A std::function is used so the lambda can call itself. The search goes depth first, and a
  // later match overwrites an earlier one.
  std::function<void(const std::vector<QuizNode>&)> search =
      [&](const std::vector<QuizNode>& nodes) {
        for (const QuizNode& node : nodes) {
          if (node.description == "Subject Pronouns") found = &node;
          search(node.nodes);
        }
      };
  search(spanishDocument().quizzes);
  ASSERT_NE(found, nullptr);
  ASSERT_FALSE(found->exercises.empty());
  // Only the first exercise of the matched quiz is checked.
  EXPECT_EQ(found->exercises[0].pattern, "PS-...");
}

}  // namespace
