/*
 * Tests the linter against one shared fixture: the fixture's document and script are generated
 * once, the clean pair must raise no fault at all, and then each entry of a table of text
 * substitutions is applied alone to fresh copies and must trip the rule it names. When a
 * substitution lands in the document, the script's embedded copy of the document is rewritten to
 * match, so the two inputs differ from the clean pair only by the planted fault. A last check
 * requires every listed rule name to have at least one planted case.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "document_writer.h"
#include "linter.h"
#include "support_data.h"
#include "tql_script.h"

namespace {

/* The fixture's document and script as the generator writes them, with a
 * picture that is a PNG file as far as the linter looks. */
struct FixtureData {
  // The sources also supply the required pictures and the front page that every lint run checks
  // against.
  SpanishSources sources;
  LanguageDocument authored;
  // The authored document serialised by writeDocument; tests copy this text before editing it and
  // never change it in place.
  std::string json;
  // The generated script carries both the JSON above and the one picture below, so the two texts
  // must stay in step.
  std::string script;
};

// Built on first call through a function-local static, so every test shares one generation of the
// fixture.
const FixtureData& fixture() {
  static const FixtureData data = [] {
    FixtureData d;
    d.sources = loadSpanishSources(fixtureFolder());
    d.authored = buildSpanishDocument(d.sources);
    d.json = writeDocument(d.authored);
    // Eight header bytes given with an explicit length, followed by filler text; only the header
    // has to look like a PNG file.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    // trophy.png is the only picture handed to the script generator.
    d.script = makeDatabaseScript(d.sources.dbname, d.sources.editionname, d.json,
                                  {{"trophy.png", png}});
    return d;
  }();
  return data;
}

// Only the document and script texts vary between calls: authored, requiredPictures and frontPage
// always come from the untouched fixture, so an edit shows up as a disagreement with them. Results
// are gathered into a set, so a rule reported several times still counts once.
std::set<std::string> rulesBroken(const std::string& json, const std::string& script) {
  LintInput input;
  input.documentText = json;
  input.scriptText = script;
  input.authored = &fixture().authored;
  input.requiredPictures = fixture().sources.pictures;
  input.frontPage = fixture().sources.frontPage;
  std::set<std::string> rules;
  for (const LintFault& fault : lintLanguageData(input)) rules.insert(fault.rule);
  return rules;
}

// Each fault reported for the unmodified fixture is its own failure, printed with its rule and
// message.
TEST(Linter, TheFixtureIsClean) {
  LintInput input;
  input.documentText = fixture().json;
  input.scriptText = fixture().script;
  input.authored = &fixture().authored;
  input.requiredPictures = fixture().sources.pictures;
  input.frontPage = fixture().sources.frontPage;
  for (const LintFault& fault : lintLanguageData(input))
    ADD_FAILURE() << fault.rule << ": " << fault.message;
}

// A fault is planted by replacing the first occurrence of from with to, either in the script or in
// the document.
struct PlantedFault {
  const char* rule;
  bool inScript; /* planted in the script, else in the document */
  const char* from;
  const char* to;
};

// A rule may appear several times with different substitutions; an empty to deletes the matched
// text, as the two strings cases do.
const PlantedFault kFaults[] = {
    {"ids", false, "\"1\":{\"form\":\"soy\"", "\"0\":{\"form\":\"soy\""},
    {"ids", false, "\"2\":{\"form\":\"eres\"", "\"1\":{\"form\":\"eres\""},
    {"lemma-links", false, "\"form\":\"ella\",\"lemma\":\"10003\"",
     "\"form\":\"ella\",\"lemma\":\"10009\""},
    {"lemma-links", false, "\"form\":\"ella\",\"lemma\":\"10003\"",
     "\"form\":\"ella\",\"lemma\":\"10000\""},
    {"lemma-links", false, "\"10001\":{\"lemma\":\"yo\",\"gloss\":\"I\"}",
     "\"10001\":{\"lemma\":\"yo\",\"gloss\":\"me\"}"},
    {"lemma-links", false, "\"10004\":\"me\"", "\"10004\":\"mi\""},
    {"lemma-links", false, "\"10004\":\"me\"", "\"10004\":\"yo\""},
    {"anchors", false, "\"anchor\":\"verb_ser\"", "\"anchor\":\"Verb-Ser\""},
    {"anchors", false, "\"anchor\":\"verb_ser\"", "\"anchor\":\"verb_hablar\""},
    {"tags-enclosed", false, "\"tags\":\":PS-3SF:\"", "\"tags\":\"PS-3SF:\""},
    {"tags-enclosed", false, "\"tags\":\":PO-1S-A:PO-1S-D:", "\"tags\":\":PO-1S-A::PO-1S-D:"},
    {"tag-width", false, "\"tags\":\":PS-3SF:\"", "\"tags\":\":PS-3S:\""},
    {"tag-codes", false, "\"tags\":\":PS-3SF:\"", "\"tags\":\":PS-3SX:\""},
    {"tag-layout", false, "\"tags\":\":PS-3SF:\"", "\"tags\":\":PS-3SF:VN---:\""},
    {"tag-layout", false, "\"tags\":\":PS-3SF:\"", "\"tags\":\":QS-3SF:\""},
    {"pronoun-glosses", false, "{\"lemma\":\"ella\",\"gloss\":\"she\"}",
     "{\"lemma\":\"ella\",\"gloss\":\"he\"}"},
    {"pronoun-glosses", false, "{\"lemma\":\"ella\",\"gloss\":\"she\"}",
     "{\"lemma\":\"ella\",\"gloss\":\"they\"}"},
    {"pronoun-glosses", false, "{\"lemma\":\"me\",\"gloss\":\"me\"}",
     "{\"lemma\":\"me\",\"gloss\":\"you\"}"},
    {"pronoun-glosses", false, "{\"lemma\":\"me\",\"gloss\":\"me\"}",
     "{\"lemma\":\"me\",\"gloss\":\"to see\"}"},
    {"code-chars", false, "\"gender\":[\"F\",\"M\"]", "\"gender\":[\"F\",\"m\"]"},
    {"code-width", false, "\"gender\":[\"F\",\"M\"]", "\"gender\":[\"F\",\"MM\"]"},
    {"feature-names", false, "\"tag_options\":{", "\"tag_options\":{\"quiz_kind\":[\"A\"],"},
    {"feature-names", false, "\"gender\":[\"F\",\"M\"]", "\"Gender\":[\"F\",\"M\"]"},
    {"patterns", false, "\"pattern\":\"PS-.S.\"", "\"pattern\":\"PS-.S\""},
    {"patterns", false, "\"pattern\":\"PS-...\"", "\"pattern\":\"PS-...|PS-.x.\""},
    {"display-texts", false, "\"number-S\":\"singular\"", "\"number-S\":\"sing<ular\""},
    {"display-texts", false, "\"gloss\":\"to speak\"", "\"gloss\":\"to \\\"speak\\\"\""},
    {"display-texts", false, "\"description\":\"Singular\"",
     "\"description\":\"Singular & plural\""},
    {"markers", false, "\"description\":\"<lemmaimg ser> to be\"",
     "\"description\":\"<lemmaimg estar> to be\""},
    {"markers", false, "\"description\":\"Singular\"",
     "\"description\":\"<lemmaimg yo> Singular\""},
    {"strings", false, "\"person-choose\":\"Person\",\n", ""},
    {"strings", false, "\"PS-\":\"Subject pronoun\",\n", ""},
    {"fixed-ids", false, "\"form\":\"yo\"", "\"form\":\"ya\""},
    {"exercise-selects", false, "\"pattern\":\"PS-.S.\",\"exercise\":\"pronoun/subject\"",
     "\"pattern\":\"PS-.S.\",\"exercise\":\"pronoun/subjects\""},
    {"order", false,
     "{\"description\":\"Singular\",\"pattern\":\"PS-.S.\",\"exercise\":\"pronoun/subject\"},\n"
     "  {\"description\":\"All subject pronouns\",\"pattern\":\"PS-...\",\"exercise\":\"pronoun/subject\"}",
     "{\"description\":\"All subject pronouns\",\"pattern\":\"PS-...\",\"exercise\":\"pronoun/subject\"},\n"
     "  {\"description\":\"Singular\",\"pattern\":\"PS-.S.\",\"exercise\":\"pronoun/subject\"}"},
    {"order", false, "\"PS-\":[\"gender\",\"number\",\"person\"]",
     "\"PS-\":[\"person\",\"number\",\"gender\"]"},
    {"stats", false, "\"stats\":{\"forms\":98,", "\"stats\":{\"forms\":97,"},
    {"stats", false, "\"total_quizzes\":3", "\"total_quizzes\":2"},
    {"script", true, "dbname := \"spanish\"", "dbname := \"french\""},
    {"script", true, "\\\"gloss\\\":\\\"I\\\"}", "\\\"gloss\\\":\\\"Y\\\"}"},
    {"pictures", true, "imagename := \"trophy.png\"", "imagename := \"trophy.gif\""},
    {"pictures", true, "imagename := \"trophy.png\"", "imagename := \"tro phy.png\""},
    {"pictures", true, "imagedata := \"iVBORw0KGg", "imagedata := \"R0lGODlhAA"},
};

/* Each fault is planted alone in the clean fixture; the linter must name
 * its rule (a fault may break further rules as well). */
TEST(Linter, CatchesEachPlantedFault) {
  std::set<std::string> caught;
  for (const PlantedFault& planted : kFaults) {
    SCOPED_TRACE(std::string(planted.rule) + ": " + planted.to);
    std::string json = fixture().json;
    std::string script = fixture().script;
    std::string& text = planted.inScript ? script : json;
    // Only the first match is replaced. If from is absent, the ASSERT ends the whole test, so the
    // faults after it in the table go unchecked.
    const size_t at = text.find(planted.from);
    ASSERT_NE(at, std::string::npos) << "the fixture no longer holds " << planted.from;
    text.replace(at, std::string(planted.from).size(), planted.to);
    // Example: an edit to the document leaves fixture().json's literal inside the script; that
    // literal is found with tqlStringLiteral and replaced by the literal of the edited json.
    if (!planted.inScript) {
      /* the script carries the document: keep the two in step */
      const size_t literal = script.find(tqlStringLiteral(fixture().json));
      ASSERT_NE(literal, std::string::npos);
      script.replace(literal, tqlStringLiteral(fixture().json).size(), tqlStringLiteral(json));
    }
    const std::set<std::string> rules = rulesBroken(json, script);
    // Checks only that the planted rule is among those reported; other rules reported as well are
    // allowed.
    EXPECT_EQ(rules.count(planted.rule), 1u)
        << "broken instead: " << ::testing::PrintToString(rules);
    // Records the rule even if the check above failed, because this set only tracks which rules
    // the table covers.
    caught.insert(planted.rule);
  }
  // 21 rule names. Any name here with no entry in kFaults fails below.
  const char* const every_rule[] = {
      "ids",       "lemma-links",      "anchors",    "tags-enclosed", "tag-width",
      "tag-codes", "tag-layout",       "code-chars", "code-width",    "feature-names",
      "pronoun-glosses",
      "patterns",  "display-texts",    "markers",    "strings",       "fixed-ids",
      "pictures",  "exercise-selects", "order",      "stats",         "script"};
  for (const char* rule : every_rule)
    EXPECT_EQ(caught.count(rule), 1u) << rule << " has no planted fault";
}

}  // namespace
