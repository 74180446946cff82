// The widget's own reading of a text beside the display system's: where
// grapheme clusters begin and which script each character takes, for
// texts from seeded generators over every class of character.
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "gui_test.h"
#include "shaped_text.h"

namespace {

// Where the toolkit's clusters start in a text (its cursor positions), as
// the toolkit reads the text's UTF-8 form.
std::vector<bool> ToolkitClusterStarts(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  std::vector<PangoLogAttr> attributes(text.length() + 1);
  pango_get_log_attrs(utf8.data(), int(utf8.length()), -1, pango_language_get_default(),
                      attributes.data(), int(attributes.size()));
  std::vector<bool> starts(text.length());
  for (size_t i = 0; i < text.length(); ++i)
    starts[i] = i == 0 || attributes[i].is_cursor_position;
  return starts;
}

// Where grapheme clusters begin in texts of the characters that stand
// alone (controls of direction, zero-width spaces, the byte order mark,
// the soft hyphen, the word joiner) among letters, marks, joiners and
// regional indicators, one to three in a row of each, from a seeded
// generator: as the display system's rules give its cursor positions in
// the text whole.  The last hundred texts of each seed also hold stretches
// of 60-69 of the former (those of 64 and more are passed over), with
// joiners beside them.
TEST(ShapedWords, ClusterStartsAmongControlsAsTheDisplaySystemGivesThem) {
  const uint32_t alone[] = {0x200B, 0x200E, 0x200F, 0x061C, 0x202A, 0x202E,
                            0x2066, 0x2069, 0xFEFF, 0x00AD, 0x2060};
  const uint32_t others[] = {'a',    'b',    0x0301, 0x0628, 0x064E,  0x200D,
                             0x200C, 0xFE0F, 0x0915, '\r',   0x1F1E6, 0x1F1E7};
  size_t differing = 0;
  for (uint32_t seed : {11u, 2029u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 400; ++k) {
      // Of every eight characters, how many stand alone; and the longest
      // stretch of others.
      const size_t alone_share = 1 + random() % 7, longest_other = 1 + random() % 3;
      const size_t length = 1 + random() % (k % 4 == 0 ? 400 : 40);
      const bool long_stretches = k >= 300;
      wxString text;
      while (text.length() < length) {
        if (random() % 8 < alone_share) {
          const bool long_one = long_stretches && random() % 3 == 0;
          const wxUniChar joiner(random() % 2 ? 0x200D : 0x200C);
          if (long_one && random() % 2) text += joiner;
          text += wxString(wxUniChar(alone[random() % 11]),
                           long_one ? 60 + random() % 10 : 1 + random() % 3);
          if (long_one && random() % 2) text += joiner;
        } else {
          for (size_t n = 1 + random() % longest_other; n > 0; --n)
            text += wxUniChar(others[random() % 12]);
        }
      }
      const std::vector<bool> theirs = ToolkitClusterStarts(text);
      const std::vector<bool> ours = VeskClusterStarts(text);
      ASSERT_EQ(ours.size(), text.length());
      for (size_t i = 0; i < text.length(); ++i) {
        if (ours[i] == theirs[i]) continue;
        if (differing++ > 0) continue;
        std::string around;
        for (size_t j = i >= 3 ? i - 3 : 0; j < std::min(text.length(), i + 3); ++j)
          around += wxString::Format(" %04X", unsigned(text[j].GetValue())).ToStdString();
        ADD_FAILURE() << "character " << i << " of" << around << ": ours " << ours[i];
      }
    }
  }
  EXPECT_EQ(differing, 0u);
}

// Texts from a seeded generator over character classes, one to four
// classes a text (letters of several scripts, combining marks, digits,
// spaces, controls of direction, joiners, selectors, brackets, quotation
// marks and mirrored signs, emoji, the Arabic tatweel, private use and
// unassigned characters, and lone surrogates, which have no UTF-8 form),
// up to 300 characters long.
std::vector<wxString> TextsOfEveryClass(uint32_t seed, int count) {
  const uint32_t classes[][2] = {
      {'a', 'z'},         {0x0627, 0x064A},   {0x064B, 0x0652}, {0x05D0, 0x05EA},
      {0x0591, 0x05C7},   {0x0915, 0x0939},   {0x093E, 0x094D}, {0x0370, 0x03FF},
      {0x0400, 0x044F},   {0x0E01, 0x0E3A},   {0x3041, 0x3096}, {0x4E00, 0x4E20},
      {0x1100, 0x11FF},   {0x0300, 0x036F},   {0x3099, 0x309A}, {'0', '9'},
      {' ', '/'},         {'(', ')'},         {'<', '>'},       {'[', ']'},
      {'{', '}'},         {0x00AB, 0x00AB},   {0x00BB, 0x00BB}, {0x2018, 0x201D},
      {0x2039, 0x203A},   {0x2045, 0x2046},   {0x27E6, 0x27EB}, {0x3008, 0x3011},
      {0xFF08, 0xFF09},   {0x0F3A, 0x0F3D},   {0x169B, 0x169C}, {0x2200, 0x22FF},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2066, 0x2069}, {0x200C, 0x200D},
      {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0x061C, 0x061C}, {0x0640, 0x0640},
      {0x1F600, 0x1F64F}, {0x1F1E6, 0x1F1FF}, {0xE000, 0xE010}, {0x0378, 0x0379},
      {0xD800, 0xDFFF},
  };
  const size_t class_count = sizeof classes / sizeof classes[0];
  std::mt19937 random(seed);
  std::vector<wxString> texts;
  for (int k = 0; k < count; ++k) {
    std::vector<size_t> picked(1 + random() % 4);
    for (size_t& picked_class : picked) picked_class = random() % class_count;
    const size_t length = 1 + random() % 300;
    wxString text;
    while (text.length() < length) {
      const auto& range = classes[picked[random() % picked.size()]];
      text += wxUniChar(range[0] + uint32_t(random() % (range[1] - range[0] + 1)));
    }
    texts.push_back(text);
  }
  return texts;
}

// The script each character takes in the display system's script runs
// (Pango's, over the text as the toolkit hands it over).
std::vector<int> ToolkitScripts(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  std::vector<int> scripts;
  PangoScriptIter* iter = pango_script_iter_new(utf8.data(), int(utf8.length()));
  do {
    const char *start = nullptr, *end = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    pango_script_iter_get_range(iter, &start, &end, &script);
    for (const char* at = start; at < end; at = g_utf8_next_char(at))
      scripts.push_back(script);
  } while (pango_script_iter_next(iter));
  pango_script_iter_free(iter);
  return scripts;
}

// Whether a character may be one of a pair: a bracket, a quotation mark,
// a sign that has a mirror image.
bool MayBePaired(uint32_t code) {
  gunichar mirror = 0;
  const GUnicodeType type = g_unichar_type(code);
  return g_unichar_get_mirror_char(code, &mirror) || type == G_UNICODE_OPEN_PUNCTUATION ||
         type == G_UNICODE_CLOSE_PUNCTUATION || type == G_UNICODE_INITIAL_PUNCTUATION ||
         type == G_UNICODE_FINAL_PUNCTUATION;
}

// Where the scripts of a text differ from the display system's: the
// first character that does, with the text, or "" where none does.
std::string ScriptsDiffer(const wxString& text) {
  const std::vector<int> theirs = ToolkitScripts(text);
  const std::vector<uint8_t> ours = VeskCharacterScripts(text);
  if (ours.size() != text.length() || theirs.size() != text.length()) return "lengths differ";
  for (size_t i = 0; i < text.length(); ++i) {
    if (ours[i] == theirs[i]) continue;
    std::string codes;
    for (wxUniChar c : text)
      codes += wxString::Format(" %04X", unsigned(c.GetValue())).ToStdString();
    return "character " + std::to_string(i) + " of" + codes + ": ours " +
           std::to_string(ours[i]) + ", the display system's " + std::to_string(theirs[i]);
  }
  return "";
}

// The script each character takes, as the display system's script runs
// (Pango's, over the text as the toolkit hands it over) give it, for
// texts of every class: with brackets and the like, whose script is that
// of their opening one, and without.
TEST(ShapedWords, ScriptsOfEveryClassAsTheDisplaySystemsScriptRuns) {
  size_t differing = 0, without_pairs = 0;
  for (const wxString& text : TextsOfEveryClass(4177, 3000)) {
    const std::vector<int> theirs = ToolkitScripts(text);
    bool pairs = false;
    for (wxUniChar c : text) pairs = pairs || MayBePaired(c.GetValue());
    without_pairs += !pairs;
    const std::vector<uint8_t> ours = VeskCharacterScripts(text);
    ASSERT_EQ(ours.size(), text.length());
    ASSERT_EQ(theirs.size(), text.length());
    for (size_t i = 0; i < text.length(); ++i) {
      if (ours[i] == theirs[i] || differing++ > 0) continue;
      ADD_FAILURE() << "character " << i << " (" << std::hex << unsigned(text[i].GetValue())
                    << std::dec << ") of a text of " << text.length() << ": ours "
                    << int(ours[i]) << ", the display system's " << theirs[i];
    }
  }
  EXPECT_EQ(differing, 0u);
  // Both kinds of text were met.
  EXPECT_GT(without_pairs, 300u);
  EXPECT_LT(without_pairs, 2700u);
}

// The scripts of texts of brackets, quotation marks, characters common to
// all scripts (digits, spaces) and combining marks among letters of
// several scripts, as the display system's script runs give them.  A
// closer takes the script of its opener, not of the run it stands in, so
// that it may start a run (the last ")" of "a(אב)"); an opener opened
// before the run has a script takes the one it gets (the "(" of "(1a"); a
// closer closes the openers above its own ("]" skipped by ")"), or all of
// them where its own is not open; a closer is matched with its own kind
// only.
TEST(ShapedWords, ScriptsOfBracketsAsTheDisplaySystemsScriptRuns) {
  const char* const texts[] = {
      "a(\u05D0\u05D1)",
      "a(\u05D0)b",
      "(1a\u05D0)",
      "((a\u05D0)(\u05D1b))",
      "\u05D0(a[\u05D1)]b",
      "a(\u05D0]\u05D1)",
      "a[\u05D0)\u05D1]",
      "a(\u05D0[b)\u05D1]",
      "a(\u0628[c]\u062F)a(\u0628[c]\u062F)",
      "a\u00AB\u05D0\u00BBb",
      "a\u201C\u05D0\u201Db\u201D",
      "a\u2018\u0628\u2019\u3008x\u3009",
      "\u0301(\u0301a\u0301)\u0301\u05D0\u0301)",
      "1 (2) [3] \u05D0 {4}",
      "a<\u05D0>\u05D1>",
      "a(\u05D0(\u05D1(b)\u05D2)\u05D3)",
      "a)\u05D0)",
      "\u0E01(\u4E00\u0E02)\u3008a\u3009",
      "a(\u05D0\uFF09b\uFF08\u05D1)",
      "a\u0F3A\u05D0\u0F3Bb",
      "a\u169B\u05D0\u169C",
      "\uE000(a\u0378\u05D0)",
      "\u05D0\u05D0\u05D0(((aaa)))\u05D1\u05D1))",
      "a\u200D\u200D\u2060\u206F\uFE0F\uFE0F\u05D0\u200D\u200D\uFEFF(\u200D\u200D)b",
      "\u202A\u202A\u202E\u202E(\u0301\u0301\u05D0\u05D0\u0301)\u0301\u0301a",
  };
  for (const char* text : texts) {
    const wxString word = wxString::FromUTF8(text);
    EXPECT_EQ(ScriptsDiffer(word), "") << text;
  }
}

// Every character that may be one of a pair, in every plane, beside the
// display system's paired characters: as an opener before each of them
// (and its own mirror image) across a run of another script, and inside
// an open pair, where a closer of another pair would close it.
TEST(ShapedWords, ScriptsAroundEveryCharacterThatMayBePaired) {
  std::vector<uint32_t> candidates;
  for (uint32_t code = 0; code < 0x110000; ++code) {
    if ((code < 0xD800 || code > 0xDFFF) && MayBePaired(code)) candidates.push_back(code);
  }
  const uint32_t closers[] = {')',    ']',    '}',    '>',    0x00BB,
                              0x2019, 0x201D, 0x203A, 0x3009, 0xFF09};
  size_t differing = 0;
  for (uint32_t code : candidates) {
    gunichar mirror = code;
    g_unichar_get_mirror_char(code, &mirror);
    std::vector<uint32_t> after(std::begin(closers), std::end(closers));
    after.push_back(code);
    after.push_back(mirror);
    for (uint32_t next : after) {
      wxString text = "a";
      text << wxUniChar(code) << wxUniChar(0x05D0) << wxUniChar(next);
      const std::string differs = ScriptsDiffer(text);
      if (!differs.empty() && differing++ == 0) ADD_FAILURE() << differs;
    }
    wxString inside = "a(";
    inside << wxUniChar(0x05D0) << wxUniChar(code) << ")";
    const std::string differs = ScriptsDiffer(inside);
    if (!differs.empty() && differing++ == 0) ADD_FAILURE() << differs;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(candidates.size(), 400u);
}

// Openers nested deep, each across a run of another script, closed in
// turn: the display system keeps 128 open; past that its runs stand as
// it gives them too.
TEST(ShapedWords, ScriptsOfDeeplyNestedBracketsAsTheDisplaySystemsScriptRuns) {
  for (size_t depth : {1u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
    wxString text = "a";
    for (size_t k = 0; k < depth; ++k) text << (k % 2 ? "(a" : "[") << wxUniChar(0x05D0);
    for (size_t k = depth; k > 0; --k) text << ((k - 1) % 2 ? ")" : "]");
    text << "b";
    EXPECT_EQ(ScriptsDiffer(text), "") << depth;
  }
}

// Texts from a seeded generator over letters of five scripts, digits, a
// space, combining marks of no script of their own and of Arabic's, and
// the brackets and quotation marks of ten pairs, up to 40 characters
// long: the scripts as the display system's script runs give them.
TEST(ShapedWords, ScriptsOfBracketsFromAGeneratorAsTheDisplaySystemsScriptRuns) {
  const uint32_t alphabet[] = {'a',    'b',    0x05D0, 0x0628, 0x0416, '1', ' ', 0x0301,
                               0x0651, '(',    ')',    '[',    ']',    '{', '}', 0x00AB,
                               0x00BB, 0x201C, 0x201D, 0x3008, 0x3009, '<', '>', 0x2018,
                               0x2019, 0x0E01, 0x4E00, 0x2E28, 0x2E29};
  std::mt19937 random(5081);
  size_t differing = 0;
  for (int k = 0; k < 20000; ++k) {
    wxString text;
    for (size_t n = 1 + random() % 40; n > 0; --n)
      text << wxUniChar(alphabet[random() % (sizeof alphabet / sizeof alphabet[0])]);
    const std::string differs = ScriptsDiffer(text);
    if (!differs.empty() && differing++ == 0) ADD_FAILURE() << differs;
  }
  EXPECT_EQ(differing, 0u);
}

// Where grapheme clusters begin in texts of every class, lone surrogates
// among them (characters of no UTF-8 form, which the toolkit's conversion
// writes otherwise): as the display system's rules give its cursor
// positions in the text as the toolkit hands it over.  Left out: texts
// with a virama (the display system's rules put a cursor position inside
// a conjunct, which stays one cluster here) and with long stretches of
// controls (see the test above).
TEST(ShapedWords, ClusterStartsOfEveryClassAsTheDisplaySystemGivesThem) {
  size_t differing = 0, compared = 0, unconvertible = 0;
  for (const wxString& text : TextsOfEveryClass(5261, 1500)) {
    if (text.find(wxUniChar(0x094D)) != wxString::npos || VeskHasIgnorableStretch(text, 60))
      continue;
    ++compared;
    for (wxUniChar c : text) {
      if (c.GetValue() >= 0xD800 && c.GetValue() <= 0xDFFF) {
        ++unconvertible;
        break;
      }
    }
    const std::vector<bool> theirs = ToolkitClusterStarts(text);
    const std::vector<bool> ours = VeskClusterStarts(text);
    ASSERT_EQ(ours.size(), text.length());
    for (size_t i = 0; i < text.length(); ++i) {
      if (ours[i] == theirs[i] || differing++ > 0) continue;
      ADD_FAILURE() << "character " << i << " (" << std::hex << unsigned(text[i].GetValue())
                    << std::dec << ") of a text of " << text.length() << ": ours " << ours[i];
    }
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(compared, 1000u);
  EXPECT_GT(unconvertible, 50u);
}

}  // namespace
