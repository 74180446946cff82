/*
 * Hostile values in every parameter of every quiz page: whatever a URL
 * carries, each page keeps its structure (every tag well formed, every
 * element closed, no element of a value's making) and the hidden fields
 * carry the values back unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support_quiz.h"

namespace {

// Each value replaces one parameter in turn. The set covers quote and tag characters, a value that
// tries to close an attribute and add a hidden input, and a value that tries to add an attribute.
// It also covers numbers at and past the 32-bit limits, negative and partly numeric numbers, empty
// and blank values, URL delimiters, and a tag followed by regex metacharacters.
const char* const kHostileValues[] = {
    "\"",
    "<script>",
    "a&b",
    "GO",
    "\"/><input type=\"hidden\" name=\"right_answers\" value=\"99",
    "x\" selected=\"true",
    "1 2 <b>",
    "99999999999999999999",
    "2147483647",
    "-2147483649",
    "-5",
    "12abc",
    "",
    " ",
    "a b?c=d&e#f",
    "\xff\xfe",
    ":VIP3S:|.*",
    "nothing",
};

// A working request; each run swaps exactly one of these for a hostile value, so a failure points
// at the one parameter that was hostile.
const std::map<std::string, std::string> kLegitimate = {
    {"slug", "hablar"},
    {"right_answers", "1"},
    {"no_of_answers", "2"},
    {"question_image_number", "3"},
    {"quiz_name", "Q"},
    {"quiz_kind", "multiplechoice"},
    {"question_array", "3 1 VIP.."},
    {"question_limit", "all"},
    {"choice", ":VIP3S:"},
    {"mood", "I"},
    {"tense", "P"},
    {"person", "3"},
    {"number", "S"},
};

// The only element names a page may contain; a tag outside this set means a value produced an
// element of its own.
const std::set<std::string> kElements = {"html",     "body",   "div",    "p",  "font", "h1",
                                         "h2",       "table",  "tr",     "td", "th",   "ul",
                                         "li",       "a",      "img",    "br", "form", "input",
                                         "radiobox", "option", "select", "hr", "b"};

// wxString::FromUTF8 gives an empty string for input that is not valid UTF-8, so non-empty text
// that converts to nothing is rejected; empty text is accepted first because it would convert to
// empty too.
bool isUtf8(const std::string& text) {
  return text.empty() || !wxString::FromUTF8(text.data(), text.size()).empty();
}

/* Every tag well formed and of a known element, every element closed in
 * order. */
void expectIntact(const std::string& page, const std::string& url) {
  const std::string head = "<?xml version='1.0' encoding='utf-8' ?><html><body padding";
  ASSERT_EQ(page.compare(0, head.size(), head), 0) << url;
  // Guards the substr below, which would throw for a page shorter than the 14 characters of
  // "</body></html>".
  ASSERT_GE(page.size(), 14u);
  EXPECT_EQ(page.substr(page.size() - 14), "</body></html>") << url;
  std::vector<std::string> open;
  for (const MarkupTag& tag : scanMarkup(page)) {
    ASSERT_TRUE(tag.wellFormed) << url << "\n" << tag.name << "\n" << page;
    // A leading slash marks a closing tag; the known-element check and the stack both use the bare
    // name.
    const bool closing = tag.name[0] == '/';
    const std::string name = closing ? tag.name.substr(1) : tag.name;
    ASSERT_EQ(kElements.count(name), 1u) << url << "\n" << name;
    // Self-closing tags such as <br/> neither open nor close anything, so they stay off the stack.
    if (tag.selfClosing) continue;
    if (!closing) {
      open.push_back(name);
    } else {
      // A closing tag must match the innermost open element; a stray or out-of-order close fails
      // here.
      ASSERT_FALSE(open.empty()) << url << "\n" << page;
      ASSERT_EQ(open.back(), name) << url << "\n" << page;
      open.pop_back();
    }
  }
  // Anything left open at the end of the page is an unclosed element.
  EXPECT_TRUE(open.empty()) << url;
}

TEST(QuizHostile, EveryParameterOfEveryPage) {
  QuizFixture quiz(quizDocument());
  // A fixed seed makes any random draws in the pages repeat from run to run.
  std::srand(17);
  // 5 commands × 2 kinds × 13 fields × 18 values gives 2340 requests.
  for (const char* command : {"choose", "start", "question", "answer", "evaluate"}) {
    for (const char* kind : {"multiplechoice", "fullparse"}) {
      for (const auto& target : kLegitimate) {
        for (const char* hostile : kHostileValues) {
          std::map<std::string, std::string> fields = kLegitimate;
          fields["quiz_kind"] = kind;
          // Set after quiz_kind, so when quiz_kind is the target the hostile value wins over the
          // loop's kind.
          fields[target.first] = hostile;
          const std::string url = submitUrl(std::string("quiz://spanish/") + command, fields);
          const std::string page = quiz.page(url);
          expectIntact(page, url);
          // An ASSERT inside expectIntact only leaves that helper; this check ends the whole test
          // so one broken page does not pile up thousands of failures.
          if (::testing::Test::HasFatalFailure()) return;

          /* The hidden fields that pass a value on carry it unchanged. */
          const PageForm form = readForm(page);
          // Values that are not UTF-8, and pages with no hidden fields such as error pages, have
          // nothing to compare.
          if (!isUtf8(hostile) || form.hidden.empty()) continue;
          for (const char* passed : {"quiz_name", "quiz_kind"}) {
            // Only the question and answer pages pass quiz_name and quiz_kind on; at() throws if
            // the field is missing, which the test reports as a failure.
            if (std::string(command) == "question" || std::string(command) == "answer") {
              EXPECT_EQ(form.hidden.at(passed), fields[passed]) << url;
            }
          }
          // The question page drops the id it asks from question_array, so only the answer page
          // must pass that field on unchanged.
          if (std::string(command) == "answer") {
            EXPECT_EQ(form.hidden.at("question_array"), fields["question_array"]) << url;
          }
        }
      }
    }
  }
}

}  // namespace
