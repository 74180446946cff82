/*
 * Answer choices: the values a multiple-choice question draws, the lists
 * as the question page reads them, full-parse locking, and texts that
 * need JSON escaping.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "quiz_choices.h"
#include "support_quiz.h"

namespace {

std::set<std::string> asSet(const std::vector<std::string>& values) {
  return std::set<std::string>(values.begin(), values.end());
}

std::string member(const JSONValue& object, const char* name) {
  const JSONValue* value = object.getObjectValue(name);
  return value == nullptr ? "(none)" : value->getString();
}

class QuizChoices : public ::testing::Test {
protected:
  QuizChoices() : quiz(quizDocument()) { std::srand(5); }
  QuizFixture quiz;
};

TEST_F(QuizChoices, DrawnValues) {
  const struct {
    const char* id;
    const char* pattern;
    int32_t maximum;
    std::set<std::string> values;
  } cases[] = {
      /* The correct value and every other value of the pattern. */
      {"1", "VIP..", 4, {":VIP1S:", ":VIP2S:", ":VIP3S:", ":VIP1P:"}},
      /* Fewer candidates than the maximum. */
      {"4", "VIR..", 4, {":VIR1S:", ":VIR1P:"}},
      /* More correct values than the maximum: the first ones in tag order. */
      {"8", "VSI..", 1, {":VSI1S:"}},
      {"8", "VSI..", 2, {":VSI1S:", ":VSI3S:"}},
      {"8", "VSI..", 4, {":VSI1S:", ":VSI3S:"}}, /* image 9 has the same tags */
      /* Only the tags the pattern describes are correct. */
      {"3", "VM...", 4, {":VM-2S:"}},
      {"1", "VIP1.|VIR1.", 4, {":VIP1S:", ":VIR1S:", ":VIP1P:", ":VIR1P:"}},
      {"1", "(", 4, {}},
      {"1", "VIP..", 0, {}},
  };
  for (const auto& c : cases) {
    for (int draw = 0; draw < 5; ++draw) {
      const std::vector<std::string> values =
          drawChoiceValues("spanish", c.id, c.pattern, c.maximum);
      EXPECT_EQ(asSet(values), c.values) << c.id << " " << c.pattern;
      EXPECT_EQ(values.size(), c.values.size()) << c.id << " " << c.pattern;
    }
  }
  /* More candidates than room: the correct value always, three of the
   * five others, each once. */
  const std::set<std::string> others = {":VIP2S:", ":VIP3S:", ":VIP1P:", ":VIR1S:", ":VIR1P:"};
  std::set<std::string> seen;
  for (int draw = 0; draw < 50; ++draw) {
    const std::vector<std::string> values = drawChoiceValues("spanish", "1", "VIP..|VIR..", 4);
    std::set<std::string> drawn = asSet(values);
    ASSERT_EQ(values.size(), 4u);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn.erase(":VIP1S:"), 1u);
    for (const std::string& value : drawn) EXPECT_EQ(others.count(value), 1u) << value;
    seen.insert(drawn.begin(), drawn.end());
  }
  EXPECT_EQ(seen, others);
}

TEST_F(QuizChoices, MultipleChoiceList) {
  const std::unique_ptr<JSONValue> list = makeMultipleChoices("spanish", 1, "VIP..", 4);
  ASSERT_TRUE(list);
  const JSONValueList& options = list->getList();
  ASSERT_EQ(options.size(), 4u);
  std::set<std::string> values;
  for (size_t i = 0; i < options.size(); ++i) {
    values.insert(member(*options[i], "value"));
    /* The first one is preselected, and is delivered first. */
    EXPECT_EQ(member(*options[i], "checked"), i == 0 ? "true" : "false");
  }
  EXPECT_EQ(values, (std::set<std::string>{":VIP1S:", ":VIP2S:", ":VIP3S:", ":VIP1P:"}));
  EXPECT_EQ(member(*options[0], "description").find("Verb, indicative, present, "), 0u);

  const std::unique_ptr<JSONValue> none = makeMultipleChoices("spanish", 1, "(", 4);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->getList().empty());
}

/* "name:disabled:choice,choice*" per feature, * on the checked choice. */
std::string features(const JSONValue& list) {
  std::string text;
  for (const std::unique_ptr<JSONValue>& feature : list.getList()) {
    text += member(*feature, "name") + ":" + member(*feature, "disabled") + ":";
    for (const std::unique_ptr<JSONValue>& choice :
         feature->getObjectValue("choices")->getList()) {
      text +=
          member(*choice, "value") + (member(*choice, "checked") == "true" ? "*" : "") + ",";
    }
    text += " ";
  }
  return text;
}

TEST_F(QuizChoices, FullParseLocking) {
  const struct {
    int32_t image;
    const char* pattern;
    const char* features; /* in tag-sequence order, values in option order */
  } cases[] = {
      {1, "VIP1S",
       "mood:true:I*,M,S, tense:true:P*,R,I, person:true:1*,2,3, number:true:S*,P, "},
      {1, "VIP1S|VIP2S",
       "mood:true:I*,M,S, tense:true:P*,R,I, person:(none):1,2,3, "
       "number:true:S*,P, "},
      {1, "V....",
       "mood:(none):I,M,S, tense:(none):P,R,I, person:(none):1,2,3, "
       "number:(none):S,P, "},
      {6, "PS-.S.", "person:(none):1,2,3, number:true:S*,P, gender:(none):M,F, "},
      /* A fixed code that is no value of the feature locks it all the same. */
      {1, "VXP..",
       "mood:true:I,M,S, tense:true:P*,R,I, person:(none):1,2,3, number:(none):S,P, "},
      /* Alternatives that end before a feature leave it open. */
      {1, "V",
       "mood:(none):I,M,S, tense:(none):P,R,I, person:(none):1,2,3, "
       "number:(none):S,P, "},
      {1, "VIP1|VIP",
       "mood:true:I*,M,S, tense:true:P*,R,I, person:true:1*,2,3, number:(none):S,P, "},
      {6, "..|..|..", "person:(none):1,2,3, number:(none):S,P, gender:(none):M,F, "},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<JSONValue> list =
        makeFullParseChoices("spanish", c.image, c.pattern);
    ASSERT_TRUE(list) << c.pattern;
    EXPECT_EQ(features(*list), c.features) << c.pattern;
  }
  const std::unique_ptr<JSONValue> list = makeFullParseChoices("spanish", 1, "V....");
  EXPECT_EQ(member(*list->getList()[0], "description"), "Mood");
  EXPECT_EQ(
      member(*list->getList()[3]->getObjectValue("choices")->getList()[0], "description"),
      "singular");
}

TEST(QuizChoicesTexts, EscapedTextsReadBackUnchanged) {
  const std::string odd = "say \"hi\" \\ there\ttab\x01";
  const QuizFixture quiz(R"({"spanish": {
    "imagelist": {"images": {"1": {"form": "x", "lemma": "10001", "tags": ":PO-:", "quiz_name": "q"},
                             "2": {"form": "y", "lemma": "10001", "tags": ":PS-1:", "quiz_name": "q"}}},
    "strings": {"PO-": "say \"hi\" \\ there\ttab\u0001", "PS-": "P",
                "person-choose": "say \"hi\" \\ there\ttab\u0001", "person-1": "\"one\""},
    "tag_structure": {"tag_sequence": {"PO-": [], "PS-": ["person"]},
                      "tag_options": {"person": ["1"]}}}})");
  const std::unique_ptr<JSONValue> choices = makeMultipleChoices("spanish", 1, "PO-", 4);
  ASSERT_TRUE(choices);
  ASSERT_EQ(choices->getList().size(), 1u);
  EXPECT_EQ(member(*choices->getList()[0], "description"), odd);

  /* A part of speech without features: an empty list. */
  const std::unique_ptr<JSONValue> none = makeFullParseChoices("spanish", 1, "PO-");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->getList().empty());

  const std::unique_ptr<JSONValue> person = makeFullParseChoices("spanish", 2, "PS-.");
  ASSERT_TRUE(person);
  ASSERT_EQ(person->getList().size(), 1u);
  EXPECT_EQ(member(*person->getList()[0], "description"), odd);
  EXPECT_EQ(
      member(*person->getList()[0]->getObjectValue("choices")->getList()[0], "description"),
      "\"one\"");
}

TEST(QuizChoicesTexts, JsonEscaping) {
  EXPECT_EQ(escapeJsonText("a\"b\\c\n\x1f\x7f\xc3\xa9"),
            "a\\\"b\\\\c\\u000a\\u001f\x7f\xc3\xa9");
}

}  // namespace
