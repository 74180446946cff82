// The direction levels of a text and its own direction, beside those the
// toolkit's text layout (Pango) gives the same text laid out whole: the
// level of the item each character stands in, and the direction Pango
// resolved for the line.  Random texts over every control of direction,
// letters of both directions, digits, separators, brackets, spaces, marks
// and tabs; then a table of the inputs that once took time growing with
// the square of their length, of nesting and of unmatched controls.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include "direction_nesting.h"
#include "shaped_text.h"
#include "veskhtml/layout/direction_controls.h"

// The bidirectional algorithm's entry, counted where it is called: the
// first-strong isolates (U+2068) it is handed, and the characters it may
// read to resolve them (it reads on from each towards the text's end, past
// the isolate that matches it).  Handed on to the algorithm's own.
extern "C" uint32_t fribidi_get_bidi_type(uint32_t code);
static long long g_isolatesHanded = 0;
static long long g_readForIsolates = 0;
static long long g_charactersHanded = 0;
static long long g_runsHanded = 0;  // stretches of one type
// Closing brackets handed after an opening one of their kind in the same
// call: with none, the algorithm finds no bracket pair.
static long long g_closersAfterOpeners = 0;

// Isolates handed outside every other with only neutral characters
// between them and the one before (no letter or number): fribidi walks
// from each run of such neutrals over every isolate after it.
static long long g_isolatesAfterNeutrals = 0;

static void CountIsolatesAfterNeutrals(const uint32_t* types, int length) {
  static const uint32_t pdi = fribidi_get_bidi_type(0x2069);
  static const uint32_t initiators[] = {fribidi_get_bidi_type(0x2066),
                                        fribidi_get_bidi_type(0x2067),
                                        fribidi_get_bidi_type(0x2068)};
  static const uint32_t strong[] = {fribidi_get_bidi_type('a'), fribidi_get_bidi_type(0x05D0),
                                    fribidi_get_bidi_type(0x0628), fribidi_get_bidi_type('1'),
                                    fribidi_get_bidi_type(0x0661)};
  int depth = 0;
  bool after_isolate = false;  // only neutrals since one closed
  for (int i = 0; i < length; ++i) {
    const uint32_t t = types[i];
    if (t == pdi && depth > 0) {
      after_isolate = --depth == 0;
    } else if (std::find(std::begin(initiators), std::end(initiators), t) !=
               std::end(initiators)) {
      g_isolatesAfterNeutrals += depth == 0 && after_isolate;
      ++depth;
    } else if (depth == 0 && std::find(std::begin(strong), std::end(strong), t) !=
                                 std::end(strong)) {
      after_isolate = false;
    }
  }
}

extern "C" signed char fribidi_get_par_embedding_levels_ex(const uint32_t* types,
                                                           const uint32_t* brackets,
                                                           int length, uint32_t* direction,
                                                           signed char* levels) {
  typedef signed char (*Resolve)(const uint32_t*, const uint32_t*, int, uint32_t*,
                                 signed char*);
  static const Resolve resolve =
      reinterpret_cast<Resolve>(dlsym(RTLD_NEXT, "fribidi_get_par_embedding_levels_ex"));
  static const uint32_t first_strong = fribidi_get_bidi_type(0x2068);
  for (int i = 0; i < length; ++i) {
    if (types[i] != first_strong) continue;
    ++g_isolatesHanded;
    g_readForIsolates += length - i;
  }
  g_charactersHanded += length;
  CountIsolatesAfterNeutrals(types, length);
  for (int i = 0; i < length; ++i) g_runsHanded += i == 0 || types[i] != types[i - 1];
  const uint32_t kOpen = 0x80000000u;
  std::set<uint32_t> opened;
  for (int i = 0; i < length; ++i) {
    if (brackets[i] & kOpen)
      opened.insert(brackets[i] & ~kOpen);
    else if (brackets[i] != 0)
      g_closersAfterOpeners += opened.count(brackets[i]);
  }
  return resolve(types, brackets, length, direction, levels);
}

namespace {

// The level of each character of the text as Pango lays it out whole,
// with the direction it finds itself (the toolkit's default); and whether
// it resolved the line right to left.
struct PangoLevels {
  std::vector<int> levels;
  bool right_to_left = false;
};

PangoLevels LevelsOfPango(const wxString& text) {
  PangoLevels found;
  found.levels.assign(text.length(), -1);
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  const wxScopedCharBuffer utf8 = text.utf8_str();
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
  const char* bytes = pango_layout_get_text(layout);
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    PangoLayoutLine* line = static_cast<PangoLayoutLine*>(l->data);
    if (line->start_index == 0)
      found.right_to_left =
          pango_layout_line_get_resolved_direction(line) == PANGO_DIRECTION_RTL;
    for (GSList* r = line->runs; r; r = r->next) {
      const PangoItem* item = static_cast<PangoGlyphItem*>(r->data)->item;
      const long first = g_utf8_pointer_to_offset(bytes, bytes + item->offset);
      for (long k = 0; k < item->num_chars; ++k)
        found.levels[size_t(first + k)] = item->analysis.level;
    }
  }
  g_object_unref(layout);
  g_object_unref(context);
  return found;
}

std::string Codes(const wxString& text) {
  std::string codes;
  char code[16];
  size_t count = 0;
  for (wxUniChar c : text) {
    if (++count > 80) return codes + " ... (" + std::to_string(text.length()) + ")";
    snprintf(code, sizeof code, " %04X", unsigned(c.GetValue()));
    codes += code;
  }
  return codes;
}

// Ours beside Pango's, the text named in the failure.
void ExpectPangoLevels(const wxString& text) {
  const PangoLevels pango = LevelsOfPango(text);
  const std::vector<uint8_t> ours = VeskDirectionLevels(text);
  ASSERT_EQ(ours.size(), text.length());
  EXPECT_EQ(VeskIsRightToLeft(text), pango.right_to_left) << Codes(text);
  for (size_t i = 0; i < ours.size(); ++i) {
    // A paragraph's end stands in no run.
    const uint32_t code = text[i].GetValue();
    if (pango.levels[i] < 0 && (code == '\n' || code == '\r' || code == 0x2029)) continue;
    if (int(ours[i]) != pango.levels[i]) {
      ADD_FAILURE() << "character " << i << ": " << int(ours[i]) << ", Pango "
                    << pango.levels[i] << " in" << Codes(text);
      return;
    }
  }
}

// Each text's levels beside Pango's; found again, none is handed to the
// algorithm.
void ExpectPangoLevelsHandingNothing(const std::vector<wxString>& texts) {
  for (const wxString& text : texts) {
    ExpectPangoLevels(text);
    if (testing::Test::HasFailure()) return;
  }
  g_charactersHanded = 0;  // Pango's own calls counted above
  for (const wxString& text : texts) VeskDirectionLevels(text);
  EXPECT_EQ(g_charactersHanded, 0);
}

// LRE RLE LRO RLO PDF LRI RLI FSI PDI LRM RLM ALM; Latin, Arabic and
// Hebrew letters; European and Arabic(-Indic) digits; plus, minus (ES),
// number sign, dollar, percent (ET), comma, full stop, colon, slash (CS);
// brackets; space, no-break space, tab; a combining acute, an Arabic
// vowel mark (NSM); the invisible characters the algorithm removes (BN:
// zero-width space and joiner, byte order mark, soft hyphen).
const uint32_t kAlphabet[] = {
    0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x2066, 0x2067, 0x2068, 0x2069, 0x200E,
    0x200F, 0x061C, 'a',    'Z',    0x0627, 0x0628, 0x05D0, 0x05D1, '1',    '2',
    0x0661, 0x0662, 0x06F1, '+',    '-',    '#',    '$',    '%',    ',',    '.',
    ':',    '/',    '(',    ')',    '[',    ']',    '{',    '}',    ' ',    0x00A0,
    '\t',   0x0301, 0x064E, 0x200B, 0x200D, 0xFEFF, 0x00AD,
};
const size_t kAlphabetSize = sizeof kAlphabet / sizeof kAlphabet[0];

// A text of 1 to `longest` characters, each drawn from a few characters
// of the alphabet chosen for the text, so that runs of controls, of
// brackets and of one script come up as often as mixtures.
wxString RandomText(std::mt19937& random, size_t longest, const uint32_t* alphabet = kAlphabet,
                    size_t alphabet_size = kAlphabetSize) {
  const size_t kinds = 2 + random() % 9;
  std::vector<uint32_t> chosen(kinds);
  for (uint32_t& code : chosen) code = alphabet[random() % alphabet_size];
  const size_t length = 1 + random() % longest;
  wxString text;
  for (size_t i = 0; i < length; ++i) text += wxUniChar(chosen[random() % kinds]);
  return text;
}

// Whether no more than 62 embeddings and isolates are ever open at once,
// so that none passes the deepest level (each opens at least one level
// higher, to 125 at most): past it fribidi, which Pango runs, reads
// memory it has freed (see DropOverflows).  A PDF closes an open
// embedding, a PDI everything up to the isolate it closes.
bool StaysWithinDepth(const wxString& text) {
  std::vector<bool> open;  // whether each is an isolate
  for (wxUniChar c : text) {
    const uint32_t code = c.GetValue();
    if (code == 0x202C) {
      if (!open.empty() && !open.back()) open.pop_back();
    } else if (code == 0x2069) {
      if (std::find(open.begin(), open.end(), true) == open.end()) continue;
      while (!open.back()) open.pop_back();
      open.pop_back();
    } else if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2068)) {
      open.push_back(code >= 0x2066);
      if (open.size() > 62) return false;
    }
  }
  return true;
}

TEST(DirectionLevels, RandomTextsAsPangoLaysThemOut) {
  size_t compared = 0;
  for (uint32_t seed : {1u, 68u, 2024u, 31337u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 1500; ++k) {
      const wxString text = RandomText(random, k % 3 == 0 ? 200 : 40);
      if (!StaysWithinDepth(text)) continue;
      ExpectPangoLevels(text);
      ++compared;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(compared, 5500u);
}

// Texts holding paragraph separators (U+2029) among the same mixtures, one
// to three of them, anywhere: Pango starts a paragraph of its own
// direction after each.
TEST(DirectionLevels, TextsOfParagraphsAsPangoLaysThemOut) {
  size_t compared = 0;
  for (uint32_t seed : {29u, 2029u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 1000; ++k) {
      wxString text = RandomText(random, k % 3 == 0 ? 200 : 40);
      for (size_t separators = 1 + random() % 3; separators > 0; --separators)
        text.insert(random() % (text.length() + 1), 1, wxUniChar(0x2029));
      if (!StaysWithinDepth(text)) continue;
      ExpectPangoLevels(text);
      ++compared;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(compared, 1800u);
}

// What ends a paragraph for Pango: a line feed, a carriage return, both,
// a paragraph separator.
const char* const kParagraphEnds[] = {"\n", "\r", "\r\n", "\xE2\x80\xA9"};

// A text of one to four paragraphs of the alphabet's mixtures, first-strong
// isolates among them, each paragraph ended by one of Pango's ends (the
// last too, at times).
wxString RandomParagraphs(std::mt19937& random) {
  wxString text;
  for (size_t paragraphs = 1 + random() % 4; paragraphs > 0; --paragraphs) {
    wxString paragraph = RandomText(random, random() % 3 == 0 ? 120 : 20);
    for (size_t isolates = random() % 4; isolates > 0; --isolates)
      paragraph.insert(random() % (paragraph.length() + 1), 1, wxUniChar(0x2068));
    text += paragraph;
    if (paragraphs > 1 || random() % 4 == 0)
      text += wxString::FromUTF8(kParagraphEnds[random() % 4]);
  }
  return text;
}

// Each first-strong isolate of a text of paragraphs resolved within its
// own paragraph, as Pango hands the algorithm each paragraph alone: the
// text so resolved stands at the levels Pango gives the text itself, and
// holds no first-strong isolate for the algorithm to resolve by reading
// on to the text's end.
TEST(DirectionLevels, IsolatesOfEachParagraphAreResolvedAsPangoResolvesThem) {
  size_t compared = 0, isolates = 0;
  for (uint32_t seed : {7u, 2029u, 4096u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 700; ++k) {
      const wxString text = RandomParagraphs(random);
      if (!StaysWithinDepth(text)) continue;
      const wxString resolved = VeskResolvedIsolates(text);
      ASSERT_EQ(resolved.length(), text.length());
      EXPECT_EQ(resolved.find(wxUniChar(0x2068)), wxString::npos) << Codes(text);
      isolates += text.Freq(wxUniChar(0x2068));
      const PangoLevels whole = LevelsOfPango(text), handed = LevelsOfPango(resolved);
      ASSERT_EQ(handed.levels, whole.levels) << Codes(text);
      ExpectPangoLevels(text);
      ++compared;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(compared, 1800u);
  EXPECT_GT(isolates, 2000u);
}

// A paragraph that opens past the deepest level after others that do not:
// the algorithm is handed it alone, and its initiators are counted from
// its own direction, so it passes where it alone would (62 embeddings or
// isolates of one direction in a row stay within, the 63rd passes).
TEST(DirectionLevels, APassageOfTheDeepestLevelIsFoundInEveryParagraph) {
  std::mt19937 random(63);
  const uint32_t letters[] = {'a', 0x05D0, 0x0628, '1', ' '};
  const uint32_t initiators[] = {0x202A, 0x202D, 0x2066, 0x2068};
  size_t passing = 0;
  for (int k = 0; k < 400; ++k) {
    const size_t paragraphs = 1 + random() % 4, deep = random() % paragraphs;
    const size_t opened = 40 + random() % 50;
    wxString text;
    for (size_t p = 0; p < paragraphs; ++p) {
      if (p > 0) text += wxString::FromUTF8(kParagraphEnds[random() % 4]);
      // A right-to-left paragraph opens its first left-to-right level at
      // 2, as a left-to-right one does: each opens two levels.
      for (size_t n = random() % 6; n > 0; --n) text += wxUniChar(letters[random() % 5]);
      const size_t count = p == deep ? opened : random() % 30;
      for (size_t n = 0; n < count; ++n) {
        text += wxUniChar(initiators[random() % 4]);
        if (random() % 3 == 0) text += 'b';
      }
    }
    const bool passes = opened > 62;
    passing += passes;
    EXPECT_EQ(VeskPassesTheDeepestLevel(text), passes) << opened << " in" << Codes(text);
    if (HasFailure()) return;
  }
  EXPECT_GT(passing, 100u);
}

wxString Repeat(const char* utf8, size_t times) {
  wxString text;
  const wxString unit = wxString::FromUTF8(utf8);
  for (size_t k = 0; k < times; ++k) text += unit;
  return text;
}

const char kFSI[] = "\xE2\x81\xA8", kLRI[] = "\xE2\x81\xA6", kRLI[] = "\xE2\x81\xA7",
           kPDI[] = "\xE2\x81\xA9", kRLE[] = "\xE2\x80\xAB", kLRO[] = "\xE2\x80\xAD",
           kRLO[] = "\xE2\x80\xAE", kPDF[] = "\xE2\x80\xAC";

// The two kinds of text whose levels are found without the algorithm
// (direction_levels.cpp), from a seeded generator and as long words of a
// mark after each letter, beside Pango's levels, and not handed to the
// algorithm: letters alone of both directions with the marks of direction
// that are letters to it (LRM, RLM, ALM); and texts of no right-to-left
// or Arabic type, with PDIs and PDFs that close nothing (which it treats
// as neutral or removes), digits, separators, brackets, spaces, marks and
// the invisible characters it removes.
TEST(DirectionLevels, LettersAloneAndLeftToRightTextsAsPangoLaysThemOut) {
  const uint32_t letters[] = {'a',    'Z',    0x0627, 0x0628, 0x05D0,
                              0x05D1, 0x200E, 0x200F, 0x061C};
  const uint32_t left_to_right[] = {'a',    'Z',    0x200E, '1',    '2',    0x06F1, '+',
                                    '-',    '#',    '$',    '%',    ',',    '.',    ':',
                                    '/',    '(',    ')',    ' ',    0x00A0, '\t',   0x0301,
                                    0x200B, 0x200D, 0xFEFF, 0x00AD, 0x2069, 0x202C};
  std::vector<wxString> texts;
  for (uint32_t seed : {5u, 73u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 400; ++k) {
      texts.push_back(RandomText(random, k % 3 == 0 ? 300 : 40, letters, 9));
      texts.push_back(RandomText(random, k % 3 == 0 ? 300 : 40, left_to_right,
                                 sizeof left_to_right / sizeof left_to_right[0]));
    }
  }
  for (const char* pair : {"a\xE2\x80\x8F", "a\xD8\x9C", "\xD7\x90\x61\xE2\x80\x8E",
                           "a\xE2\x81\xA9", "1\xE2\x80\xAC,"})
    texts.push_back(Repeat(pair, 3000));
  ExpectPangoLevelsHandingNothing(texts);
}

// Texts of letters and other neutrals alone (no number, mark, space or
// control), whose levels are found without the algorithm
// (plain_levels.cpp), beside Pango's: from a seeded generator over Latin,
// Hebrew and Arabic letters, brackets of four kinds (the angle brackets
// U+2329 and U+3008 one kind, canonically the same), quotation marks and
// other neutrals, in paragraphs of both directions; pairs nested past the
// 63 openers the pairing keeps, pairs that hold only the other direction
// after nothing strong or after it, closers that close nothing or skip an
// opener; and long words of pairs that hold both directions.  None is
// handed to the algorithm.
TEST(DirectionLevels, LettersAndOtherNeutralsAloneAsPangoLaysThemOut) {
  const uint32_t plain[] = {'a',    'Z',    0x05D0, 0x05D1, 0x0627, 0x0628, '(',    ')',
                            '[',    ']',    '{',    '}',    0x2329, 0x232A, 0x3008, 0x3009,
                            0x00AB, 0x00BB, '!',    '"',    '&',    '*',    '=',    '@'};
  std::vector<wxString> texts;
  for (uint32_t seed : {7u, 4093u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 1500; ++k)
      texts.push_back(
          RandomText(random, k % 3 == 0 ? 200 : 30, plain, sizeof plain / sizeof plain[0]));
  }
  for (const char* text :
       {"a(\u05D0)", "\u05D0(a)", "(\u05D0)a", "a!(\u05D0)", "\u05D0=a(\u05D1)",
        "a(\u05D0[b]\u05D1)", "\u05D0(a[\u05D1]b)", "a(\u05D0]\u05D1)b", "a)\u05D0(\u05D1",
        "\u05D0(a)(b)(!)\u05D1", "a\u2329\u05D0\u3009b", "a\u3008\u05D0\u232Ab",
        "a(\u05D0)(\u05D1)", "\u05D0(a)\u05D1(b)"})
    texts.push_back(wxString::FromUTF8(text));
  for (size_t depth : {62u, 63u, 64u, 100u}) {
    for (const char* letter : {"a", "\u05D0"}) {
      wxString text = wxString::FromUTF8(letter) + Repeat("(", depth) +
                      wxString::FromUTF8("\u05D1a") + Repeat(")", depth) + "b";
      texts.push_back(text);
      texts.push_back(wxString::FromUTF8("\u05D0") + text);
    }
  }
  texts.push_back(Repeat("a(\u0628[c]\u062F)", 128));
  texts.push_back(Repeat("\u05D0(a[\u05D1]b)", 200));
  texts.push_back(Repeat("(\u05D0)", 300) + "a");
  ExpectPangoLevelsHandingNothing(texts);
}

// Texts of white space and controls alone, which rule L1 sets whole to
// the paragraph's level (direction_levels.cpp), beside Pango's: from a
// seeded generator over the controls of embedding, override and
// isolation, spaces, a tab and the invisible characters the algorithm
// removes; long words of one isolate control repeated (past the deepest
// level, and first-strong isolates that find nothing strong), of isolates
// closed and of embeddings among isolates; and such paragraphs after one
// of either direction, which take its direction.  None is handed to the
// algorithm.
TEST(DirectionLevels, WhiteSpaceAndControlsAloneAsPangoLaysThemOut) {
  const uint32_t controls[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x2066, 0x2067,
                               0x2068, 0x2069, ' ',    0x2003, '\t',   0x200B, 0x200D,
                               0xFEFF, 0x00AD};
  std::vector<wxString> texts;
  for (uint32_t seed : {11u, 2027u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 600; ++k)
      texts.push_back(RandomText(random, k % 3 == 0 ? 300 : 30, controls,
                                 sizeof controls / sizeof controls[0]));
  }
  for (const char* control : {kLRI, kRLI, kFSI, kPDI}) texts.push_back(Repeat(control, 10000));
  texts.push_back(Repeat("\xE2\x81\xA7\xE2\x81\xA9", 300));  // RLI PDI
  texts.push_back(Repeat("\xE2\x80\xAB\xE2\x81\xA6 ", 200));  // RLE LRI space
  texts.push_back(Repeat(kRLO, 3) + Repeat(kFSI, 100) + Repeat(kPDF, 3) + "\t ");
  for (const char* first : {"a\n", "\xD7\x90\n", "\xD7\x90\n\xE2\x80\x8B\n"}) {
    texts.push_back(wxString::FromUTF8(first) + Repeat(kLRI, 200));
    texts.push_back(wxString::FromUTF8(first) + Repeat(kPDI, 3) + " " + Repeat(kRLE, 2));
  }
  ExpectPangoLevelsHandingNothing(texts);
}

// The rule as it is stated: from the highest level down to the lowest odd
// one, every sequence of parts at that level or higher is reversed.
std::vector<size_t> OrderByRuleL2(const std::vector<uint8_t>& levels, uint8_t own_level) {
  std::vector<size_t> order(levels.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  int highest = own_level, lowest_odd = own_level | 1;
  for (uint8_t level : levels) {
    highest = std::max(highest, int(level));
    if (level & 1) lowest_odd = std::min(lowest_odd, int(level));
  }
  for (int level = highest; level >= lowest_odd; --level) {
    for (size_t k = 0; k < order.size(); ++k) {
      size_t end = k;
      while (end < order.size() && levels[order[end]] >= level) ++end;
      std::reverse(order.begin() + k, order.begin() + end);
      k = end;
    }
  }
  return order;
}

// The order of parts by their levels, for the levels of 1 to 80 parts from
// a seeded generator: runs of one level, a few levels to a sequence, from
// 0 to the deepest (125), beside the rule as it is stated.
TEST(DirectionLevels, PartsStandInTheOrderOfRuleL2) {
  for (uint32_t seed : {2u, 1999u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 3000; ++k) {
      const uint8_t own_level = random() % 2;
      std::vector<uint8_t> chosen(1 + random() % 4);
      for (uint8_t& level : chosen) level = random() % 2 ? random() % 6 : random() % 126;
      std::vector<uint8_t> levels(1 + random() % 80);
      uint8_t level = chosen[0];
      for (uint8_t& part : levels) {
        if (random() % 3 == 0) level = chosen[random() % chosen.size()];
        part = level;
      }
      ASSERT_EQ(VeskVisualOrder(levels, own_level), OrderByRuleL2(levels, own_level))
          << "seed " << seed << ", sequence " << k;
    }
  }
}

// The inputs that are hard for the algorithm, at lengths Pango still lays
// out in a fraction of a second.
TEST(DirectionLevels, HardInputsAsPangoLaysThemOut) {
  const wxString hebrew = wxString::FromUTF8("\xD7\x90"), arabic = wxString::FromUTF8("\xD8\xA8");
  const std::vector<wxString> texts = {
      // First-strong isolates, which fribidi resolves each by a scan to
      // the text's end: closed at once, before and around letters, and as
      // many open as the deepest level allows, unmatched.
      Repeat((std::string(kFSI) + kPDI).c_str(), 5000),
      Repeat((std::string(kFSI) + "a" + kPDI).c_str(), 3000) + hebrew,
      hebrew + Repeat((std::string(kFSI) + kPDI + "a").c_str(), 3000),
      Repeat((std::string(kFSI) + "\xD7\x90" + kPDI).c_str(), 2000),
      Repeat(kFSI, 62),
      Repeat(kFSI, 62) + hebrew,
      "a" + Repeat(kFSI, 60) + hebrew + "b",
      hebrew + Repeat((std::string(kFSI) + "a").c_str(), 62),
      // An FSI whose PDI comes first, and one that looks past its PDI
      // (fribidi resolves it from the letter after the next isolate).
      wxString::FromUTF8(kFSI) + kPDI + kLRI + hebrew + kPDI + "a",
      wxString::FromUTF8(kFSI) + "1" + kPDI + kRLI + "b" + kPDI + hebrew,
      "a" + wxString::FromUTF8(kFSI) + kFSI + hebrew + kPDI + kPDI + "b",
      // Unmatched PDIs and PDFs, PDIs that close embeddings.
      Repeat(kPDI, 5000) + hebrew,
      hebrew + Repeat(kPDI, 5000) + "a",
      Repeat(kPDF, 3000) + arabic + "1",
      wxString::FromUTF8(kRLE) + "a" + kLRI + "b" + kRLO + "c" + kPDI + "d" + kPDF + "e",
      // Nesting up to the deepest level and no further: 62 isolates
      // that each open two levels, 62 that open one from an odd one.
      Repeat(kLRI, 62) + hebrew + "1" + Repeat(kPDI, 62),
      hebrew + Repeat(kRLI, 62) + "a" + Repeat(kPDI, 70),
      Repeat((std::string(kLRO) + kRLI).c_str(), 31) + "ab" + hebrew,
      // Isolates and overrides repeated past the point where nothing more
      // opens (each stays within the depth: its controls close).
      Repeat((std::string(kLRI) + "x" + kPDI).c_str(), 3000),
      Repeat((std::string(kRLO) + "ab" + kPDF).c_str(), 3000),
      Repeat((std::string("\xD8\xA8") + kRLI + "a" + kPDI).c_str(), 3000),
      // Brackets: nested past fribidi's stack of 63 pairs, and many pairs
      // without a strong character before them.
      Repeat("(", 100) + hebrew + Repeat(")", 100) + "a",
      Repeat("()", 2000) + hebrew,
      hebrew + Repeat("[a]", 2000),
  };
  for (const wxString& text : texts) {
    ASSERT_TRUE(StaysWithinDepth(text)) << Codes(text);
    ExpectPangoLevels(text);
  }
}

// Past the deepest level the algorithm ignores what would open further
// (and the controls that close it); Pango's fribidi goes wrong there, so
// the levels are those the algorithm's rules give.  62 LRIs open levels 2
// to 124 and the rest stay at 124; RLIs from the right-to-left level 1
// open 3 to 125, the Hebrew letter after them stays at 125 and a Latin
// letter goes one higher.  FSIs with no letter up to the end are LRIs, all
// of them at the end of the text: the paragraph's level (rule L1).  FSIs
// before a Hebrew letter, one before it at a count of zero (the last),
// the rest LRIs; the letter one above the deepest even level.
TEST(DirectionLevels, PastTheDeepestLevelNothingMoreOpens) {
  const std::vector<uint8_t> lris = VeskDirectionLevels(Repeat(kLRI, 200) + "a");
  EXPECT_EQ(lris[61], 122);
  EXPECT_EQ(lris[62], 124);
  EXPECT_EQ(lris[199], 124);
  EXPECT_EQ(lris[200], 124);

  const std::vector<uint8_t> rlis =
      VeskDirectionLevels(Repeat(kRLI, 200) + wxString::FromUTF8("\xD7\x90") + "a");
  EXPECT_EQ(rlis[0], 1);
  EXPECT_EQ(rlis[61], 123);
  EXPECT_EQ(rlis[62], 125);
  EXPECT_EQ(rlis[199], 125);
  EXPECT_EQ(rlis[200], 125);
  EXPECT_EQ(rlis[201], 126);

  const std::vector<uint8_t> fsis = VeskDirectionLevels(Repeat(kFSI, 10000));
  EXPECT_EQ(std::count(fsis.begin(), fsis.end(), 0), 10000);

  const std::vector<uint8_t> before_letter =
      VeskDirectionLevels("a" + Repeat(kFSI, 3000) + wxString::FromUTF8("\xD7\x90") + "b");
  EXPECT_EQ(before_letter[0], 0);
  EXPECT_EQ(before_letter[1], 0);
  EXPECT_EQ(before_letter[62], 122);
  EXPECT_EQ(before_letter[63], 124);
  EXPECT_EQ(before_letter[3000], 124);
  EXPECT_EQ(before_letter[3001], 125);
  EXPECT_EQ(before_letter[3002], 124);

  // The text that made fribidi read runs it had freed (and crash):
  // LRIs, LROs, RLOs and PDFs, a comma and a no-break space.  Each LRI
  // stands at the level it opens from, each LRO at the level of the
  // character before it.
  const uint32_t kFreed[] = {
      0x2066, 0x2066, 0x202D, 0x2066, 0x2066, 0x202D, 0x202D, 0x2066, 0x202D, 0x2066,
      0x202D, 0x2066, 0x2066, 0x2066, 0x202D, 0x202D, 0x202D, 0x202C, 0x2066, 0x202D,
      0x2066, 0x2066, 0x2066, 0x2066, 0x2066, 0x2066, 0x202D, 0x2066, 0x2066, 0x2066,
      0x2066, 0x2066, 0x202D, 0x202D, 0x2066, 0x2066, 0x2066, 0x202D, 0x202E, 0x202E,
      0x2066, 0x2066, 0x2066, 0x202E, 0x202E, 0x202E, 0x2066, 0x2066, 0x202E, 0x202E,
      0x2066, 0x2066, 0x202D, 0x2066, 0x2066, 0x202D, 0x2066, 0x2066, 0x2066, 0x2066,
      0x202D, 0x2066, 0x2066, 0x202D, 0x202E, 0x202E, 0x202C, 0x202E, 0x2066, 0x2066,
      0x202E, 0x2066, 0x002C, 0x202C, 0x2066, 0x00A0,
  };
  wxString freed;
  for (uint32_t code : kFreed) freed += wxUniChar(code);
  const std::vector<uint8_t> levels = VeskDirectionLevels(freed);
  ASSERT_EQ(levels.size(), freed.length());
  const std::vector<uint8_t> first = {0, 2, 2, 6, 8, 8, 8, 14};
  EXPECT_EQ(std::vector<uint8_t>(levels.begin(), levels.begin() + 8), first);
  for (uint8_t level : levels) EXPECT_LE(level, 126);
}

// Texts of many first-strong isolates among letters of both directions,
// digits, neutrals and the other isolates, from a seeded generator: the
// levels are found with each isolate handed over as the one it resolves
// to, so what the algorithm reads grows with the text's length, not with
// its square.
TEST(DirectionLevels, FirstStrongIsolatesAreResolvedBeforeTheAlgorithmReadsThem) {
  // Isolates: three first-strong, five closing, a left-to-right and a
  // right-to-left one in ten; then the rest.
  const uint32_t isolates[] = {0x2068, 0x2068, 0x2068, 0x2069, 0x2069,
                               0x2069, 0x2069, 0x2069, 0x2066, 0x2067};
  const uint32_t others[] = {'a', 0x05D0, 0x0628, '1', 0x0661, '.', ' ', '(', ')'};
  g_isolatesHanded = g_readForIsolates = g_charactersHanded = 0;
  size_t texts = 0;
  for (uint32_t seed : {73u, 4242u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 100; ++k) {
      const size_t length = 100 + random() % 4000;
      const size_t isolate_share = 1 + random() % 4;  // of every four
      wxString text;
      while (text.length() < length) {
        const bool isolate = random() % 4 < isolate_share;
        text += wxUniChar(isolate ? isolates[random() % 10] : others[random() % 9]);
      }
      if (!StaysWithinDepth(text)) continue;
      ASSERT_EQ(VeskDirectionLevels(text).size(), text.length());
      ++texts;
    }
  }
  ASSERT_GT(texts, 50u);
  ASSERT_GT(g_charactersHanded, 0);  // the count sees the algorithm's calls
  EXPECT_EQ(g_isolatesHanded, 0);
  EXPECT_LE(g_readForIsolates, g_charactersHanded);
}

// Long texts (20 to 2 021 characters) in which first-strong isolates stand
// among every other control of direction, often several in a row, between
// letters of both directions, digits, neutrals and spaces: at most 30
// embeddings, overrides and isolates open at once (as the explicit rules
// open and close them), so that the toolkit's algorithm never passes the
// deepest level.  Ours beside Pango's levels, character by character.
TEST(DirectionLevels, FirstStrongIsolatesAmongAllControlsAsPangoLaysThemOut) {
  const uint32_t units[] = {0x2068, 0x2068, 0x2068, 0x2066, 0x2067, 0x2069, 0x2069,
                            0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x202C, 'a',
                            'b',    0x05D0, 0x05D1, 0x0628, 0x0644, '1',    0x0663,
                            '.',    ' ',    '(',    ')',    0x200F, 0x0301};
  size_t compared = 0, isolates = 0;
  for (uint32_t seed : {68u, 2068u, 8296u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 100; ++k) {
      const size_t length = 20 + random() % (k % 2 ? 2000 : 100);
      wxString text;
      std::vector<bool> open;  // the initiators open, whether each is an isolate
      while (text.length() < length) {
        const uint32_t unit = units[random() % (sizeof units / sizeof units[0])];
        for (size_t n = 1 + random() % 3; n > 0; --n) {
          text += wxUniChar(NestedDirectionControl(unit, &open, 30));
        }
      }
      ExpectPangoLevels(text);
      isolates += text.Freq(wxUniChar(0x2068));
      ++compared;
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(compared, 300u);
  EXPECT_GT(isolates, 10000u);
}

// Neutrals between two letters of one direction, the algorithm's rule N1
// (letter_stretches.cpp hands such a neutral over as a letter), and long
// stretches of letters and neutrals at a text's end (which it resolves
// itself): from a seeded generator, texts of a letter (Latin, Hebrew,
// Arabic, or a mark of direction) and then one to three characters of
// every other kind (neutrals, brackets, digits, separators, spaces, marks,
// the invisible characters the algorithm removes, every control of
// direction), a third of them ending in such a stretch after whatever the
// units left open, within the deepest level, beside Pango's levels.  Then
// words of a letter and a neutral (an unmatched PDI, an isolate past the
// deepest level) after each, and of every control in turn after a Latin
// and an Arabic letter: what the algorithm is handed does not change type
// more often in a word three times as long, and the levels past the
// deepest one are the rules' (each LRI opens two levels up to 124; the
// last, at the text's end, stands at the paragraph's level by rule L1).
TEST(DirectionLevels, NeutralsBetweenLettersOfOneDirectionAsPangoLaysThemOut) {
  const uint32_t letters[] = {'a', 'Z', 0x05D0, 0x0627, 0x0628, 0x200E, 0x200F, 0x061C};
  const uint32_t between[] = {'!',    '"',    '&',    '(',    ')',    '[',    ']',
                              0x2069, 0x2069, 0x202C, 0x2066, 0x2067, 0x2068, 0x202A,
                              0x202B, 0x202D, 0x202E, '1',    0x0661, '+',    '%',
                              ',',    ' ',    '\t',   0x0301, 0x200B, 0x00AD, 0x2029};
  size_t compared = 0;
  for (uint32_t seed : {14u, 1948u, 73001u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 600; ++k) {
      // A few letters and others chosen for the text, so that the same
      // letter comes back on both sides of a neutral.
      const uint32_t own[] = {letters[random() % 8], letters[random() % 8],
                              between[random() % 28], between[random() % 28],
                              between[random() % 28]};
      const size_t units = 1 + random() % (k % 4 == 0 ? 100 : 15);
      const size_t own_letters = 1 + random() % 2;
      wxString text;
      for (size_t u = 0; u < units; ++u) {
        text += wxUniChar(own[random() % own_letters]);
        for (size_t n = 1 + (random() % 4 == 0 ? random() % 3 : 0); n > 0; --n)
          text += wxUniChar(own[2 + random() % 3]);
      }
      if (random() % 2) text += wxUniChar(own[0]);
      // A long stretch of letters and neutrals at the end, after whatever
      // embeddings, overrides and isolates the units left open.
      const uint32_t stretch[] = {own[0], own[1], '!', '&', 0x2069};
      for (size_t n = k % 3 == 0 ? 20 + random() % 200 : 0; n > 0; --n)
        text += wxUniChar(stretch[random() % (2 + random() % 4)]);
      if (!StaysWithinDepth(text)) continue;
      ExpectPangoLevels(text);
      ++compared;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(compared, 1500u);

  const std::string hebrew = "\xD7\x90", arabic = "\xD8\xA8";
  // Letters after a mark that opens an isolate after another isolate,
  // which fribidi resolves otherwise alone than with a neutral between.
  const std::string fatha = "\xD9\x8E";
  for (const std::string& text :
       {kRLI + std::string("a") + kPDI + kRLI + fatha + "a!a",
        "b" + std::string(kRLI) + "a" + kPDI + kRLI + fatha + fatha + "a!a" + kPDI + "c",
        hebrew + kLRI + hebrew + kPDI + kLRI + fatha + hebrew + "!" + hebrew})
    ExpectPangoLevels(wxString::FromUTF8(text));

  // Every control after a Latin or an Arabic letter in turn: past the
  // deepest level, letters of both directions and ignored controls.
  std::string mixed;
  const uint32_t controls[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x2066,
                               0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
  for (size_t k = 0; k < 12; ++k)
    mixed += (k % 2 ? arabic : "x") + wxString(wxUniChar(controls[k])).utf8_string();
  for (const std::string& unit :
       {arabic + kPDI, hebrew + "!" + hebrew + kPDI, "a" + std::string(kLRI),
        "a" + std::string(kRLI), arabic + kLRI, arabic + kFSI, mixed}) {
    long long runs[2];
    for (size_t times : {1000, 3000}) {
      const wxString text = Repeat(unit.c_str(), times);
      if (StaysWithinDepth(text)) ExpectPangoLevels(text);
      g_runsHanded = 0;
      VeskDirectionLevels(text);
      runs[times == 3000] = g_runsHanded;
    }
    EXPECT_EQ(runs[1], runs[0]) << unit;
  }
  const std::vector<uint8_t> lris =
      VeskDirectionLevels(Repeat(("a" + std::string(kLRI)).c_str(), 3000));
  for (size_t i : {size_t(0), size_t(1), size_t(2), size_t(123), size_t(124), size_t(125),
                   size_t(3000), size_t(5998), size_t(5999)})
    EXPECT_EQ(int(lris[i]), i == 5999 ? 0 : int(std::min(i, size_t(124))) & ~1) << i;
}

// Long stretches of letters of both directions and neutrals anywhere in a
// text, not only at its end (letter_stretches.cpp hands each over as one
// character of each kind it holds): from a seeded generator, a stretch
// between mixtures of the whole alphabet, within the deepest level, beside
// Pango's levels.  Then a table of stretches beside what reads their ends
// or what they hold: numbers after and before them, a mark after them,
// brackets around them, spaces, an embedding, an override and isolates
// around them, paragraphs of both directions: beside Pango's levels, and
// what the algorithm is handed changes type as often with the stretch
// three times as long.
TEST(DirectionLevels, LongStretchesOfLettersAndNeutralsAnywhereAsPangoLaysThemOut) {
  const uint32_t stretch[] = {'a',    'Z',    0x05D0, 0x05D1, 0x0627, 0x0628, 0x200E,
                              0x200F, 0x061C, '!',    '&',    '*',    '"',    '@'};
  size_t compared = 0;
  for (uint32_t seed : {3u, 2718u, 50021u}) {
    std::mt19937 random(seed);
    for (int k = 0; k < 300; ++k) {
      wxString text = RandomText(random, 60);
      text +=
          RandomText(random, 40 + random() % 300, stretch, sizeof stretch / sizeof stretch[0]);
      if (random() % 2) text += RandomText(random, 60);
      if (!StaysWithinDepth(text)) continue;
      ExpectPangoLevels(text);
      ++compared;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(compared, 800u);

  const std::string hebrew = "\xD7\x90", arabic = "\xD8\xA8", acute = "\xCC\x81",
                    arabic_one = "\xD9\xA1";
  const std::string units[] = {"a!" + hebrew + "!", arabic + "&&a",
                               "a" + hebrew + "!" + arabic,
                               hebrew + "!" + hebrew + "a!a" + arabic + "*"};
  struct Sides {
    std::string before, after;
  };
  const Sides sides[] = {
      {"", "1"},
      {"1", "1"},
      {arabic_one, "2" + hebrew},
      {"(", ")"},
      {hebrew + "[", "]a"},
      {"", acute},
      {" ", " "},
      {kRLO, kPDF},
      {std::string(kRLE) + "1", std::string(kPDF) + "1"},
      {kLRI, std::string(kPDI) + "1"},
      {std::string("a") + kRLI, kPDI},
      {hebrew + kFSI, std::string(kPDI) + ","},
      {hebrew, std::string("\xE2\x80\xA9") + "a!" + hebrew},
  };
  for (const Sides& side : sides) {
    for (const std::string& unit : units) {
      long long runs[2];
      for (size_t times : {300, 900}) {
        const wxString text = wxString::FromUTF8(side.before) + Repeat(unit.c_str(), times) +
                              wxString::FromUTF8(side.after);
        ExpectPangoLevels(text);
        g_runsHanded = 0;
        VeskDirectionLevels(text);
        runs[times == 900] = g_runsHanded;
      }
      EXPECT_EQ(runs[1], runs[0]) << side.before << unit << side.after;
      if (HasFailure()) return;
    }
  }
}

}  // namespace


// A bracket pair that holds no letter or number is two neutrals to the
// algorithm (rule N0 leaves it alone), and fribidi walks back from every
// pair to the strong character before it: "()" again and again before an
// Arabic digit took time growing with the square of the length (12 s for
// 10^5 characters).  Seeded texts of brackets of six kinds (two of them
// canonically equal, U+2329 with U+3008) among neutrals, spaces and
// number separators, nested no deeper than fribidi's stack, before an
// Arabic digit, and the word that was slow: levels beside Pango's, and no
// closing bracket handed after an opening one of its kind.  Then texts
// dense with brackets among letters and numbers of both directions,
// marks (fribidi takes a bracket after a mark after a neutral for none,
// in some cases), embeddings, overrides, the removed characters, and
// isolates or a separator of paragraphs inside the toolkit's, nested past
// the stack of 63 pairs (at 64 the algorithm stops pairing), beside
// Pango's levels; texts dense with isolates and brackets, and "()" again
// and again after an isolate, none of them handed as a pair.
TEST(DirectionLevels, BracketPairsHoldingNothingStrongAreHandedAsNeutrals) {
  const uint32_t open[] = {'(', '[', '{', 0x2329, 0x3008, 0x0F3A};
  const uint32_t close[] = {')', ']', '}', 0x232A, 0x3009, 0x0F3B};
  const uint32_t neutrals[] = {' ', '!', '-', ',', '$', '%', '/', 0x00A0};
  std::mt19937 random(6309);
  std::vector<wxString> texts;
  for (int k = 0; k < 300; ++k) {
    wxString text;
    const size_t length = 20 + random() % (k % 10 == 0 ? 3000 : 300);
    size_t depth = 0;
    while (text.length() < length) {
      const uint32_t roll = random() % 10;
      if (roll < 3 && depth < 60) {
        text += wxUniChar(open[random() % 6]);
        ++depth;
      } else if (roll < 6) {
        text += wxUniChar(close[random() % 6]);
        depth -= depth > 0;
      } else {
        text += wxUniChar(neutrals[random() % 8]);
      }
    }
    texts.push_back(text + wxUniChar(0x0661));
  }
  texts.push_back(Repeat("()", 3000) + wxUniChar(0x0661));
  for (const wxString& text : texts) {
    ExpectPangoLevels(text);
    if (HasFailure()) return;
    g_closersAfterOpeners = 0;
    VeskDirectionLevels(text);
    ASSERT_EQ(g_closersAfterOpeners, 0) << Codes(text);
  }

  // Every other text without isolates, and with a separator of paragraphs
  // that does not end the toolkit's (with an isolate open, fribidi reads
  // freed memory at one).
  const uint32_t mixed[] = {'a',    0x05D0, 0x0628, '1',    0x0661, 0x06F1, ' ',    '!',
                            ',',    '+',    '$',    0x0301, 0x200B, 0x202A, 0x202B, 0x202D,
                            0x202E, 0x202C, 0x200E, 0x200F, 0x2066, 0x2067, 0x2068, 0x2069};
  const uint32_t without_isolates[] = {'a',    0x05D0, 0x0628, '1',    0x0661, 0x06F1,
                                       ' ',    '!',    ',',    '+',    '$',    0x0301,
                                       0x200B, 0x202A, 0x202B, 0x202D, 0x202E, 0x202C,
                                       0x200E, 0x200F, 0x001C};
  size_t compared = 0;
  for (int k = 0; k < 2000; ++k) {
    wxString text;
    const size_t length = 10 + random() % (k % 5 == 0 ? 1500 : 200);
    const uint32_t brackets_in_ten = 3 + random() % 6;
    while (text.length() < length) {
      const uint32_t roll = random() % 10;
      if (roll < brackets_in_ten / 2 + 1)
        text += wxUniChar(open[random() % 6]);
      else if (roll < brackets_in_ten)
        text += wxUniChar(close[random() % 6]);
      else
        text += wxUniChar(k % 2 ? without_isolates[random() % 21] : mixed[random() % 24]);
    }
    if (!StaysWithinDepth(text)) continue;
    ExpectPangoLevels(text);
    ++compared;
    if (HasFailure()) return;
  }
  EXPECT_GT(compared, 1500u);

  // Past isolates: texts dense with brackets and isolates among a few
  // letters, numbers and marks, where fribidi's stack holds what the
  // stretches before left open; and pairs after an isolate, none of which
  // is handed as one.
  const uint32_t among_isolates[] = {'(', ')', '[', ']', '!', 0x0301, 0x2066, 0x2067,
                                     0x2068, 0x2069, 'a', 0x05D0, 0x0661};
  for (int k = 0; k < 3000; ++k) {
    wxString text;
    const size_t length = 4 + random() % (k % 10 == 0 ? 600 : 60);
    const uint32_t letters_in_twenty = random() % 4;
    while (text.length() < length) {
      const uint32_t roll = random() % 20;
      text += wxUniChar(roll < letters_in_twenty ? among_isolates[10 + random() % 3]
                                                 : among_isolates[random() % 10]);
    }
    if (!StaysWithinDepth(text)) continue;
    ExpectPangoLevels(text);
    if (HasFailure()) return;
  }
  for (const char* before : {"\xE2\x81\xA7" "a" "\xE2\x81\xA9", "\xE2\x81\xA8(" "\xE2\x81\xA9"}) {
    const wxString text = wxString::FromUTF8(before) + Repeat("()", 2000) + wxUniChar(0x0661);
    ExpectPangoLevels(text);
    g_closersAfterOpeners = 0;
    VeskDirectionLevels(text);
    EXPECT_EQ(g_closersAfterOpeners, 0) << Codes(text);
  }

  // fribidi's stack over isolates: a closer that finds its opener in the
  // isolate before, and takes an opener of its own isolate with it; a
  // closer past an isolate that takes other openers with it.
  ExpectPangoLevels(wxString::FromUTF8("\xE2\x81\xA7\xE3\x80\x88\xD7\x90\xE0\xBC\xBA\xE2\x81\xA9"
                                       "\xE2\x81\xA6\xE3\x80\x88\xE0\xBC\xBB\xE3\x80\x89"));
  ExpectPangoLevels(wxString::FromUTF8("\xE2\x81\xA7[[]\xE2\x80\x8E\xE2\x81\xA9\xE3\x80\x88"
                                       "\xE0\xBC\xBA\xE0\xBC\xBA{\xE2\x8C\xA9(\xE2\x8C\xA9{"
                                       "\xE2\x8C\xA9[{\xE0\xBC\xBA\xE2\x8C\xA9{\xE3\x80\x88"
                                       "\xE3\x80\x88{)\xE2\x81\xA8]"));

  // At the 64th opener open at once the algorithm stops pairing: the
  // pair of Hebrew after it is none, its closer stands between Hebrew
  // letters.  Had the pair before it been left out, the stack would have
  // had room and the pair of Hebrew would have taken the paragraph's
  // direction.
  const wxString hebrew = wxString::FromUTF8("\xD7\x90");
  ExpectPangoLevels("a" + Repeat("{", 62) + "([)[" + hebrew + "]" + hebrew);
  ExpectPangoLevels("a" + Repeat("{", 61) + "([)[" + hebrew + "]" + hebrew);
}

namespace {

// How many isolates are open at the text's end.
size_t OpenIsolates(const wxString& text) {
  size_t open = 0;
  for (wxUniChar c : text) {
    const uint32_t code = c.GetValue();
    if (code >= 0x2066 && code <= 0x2068)
      ++open;
    else if (code == 0x2069 && open > 0)
      --open;
  }
  return open;
}

}  // namespace

// Isolates that hold something, outside every other, with neutrals
// between them: texts of every kind of character around and inside them,
// now and then an embedding, a bracket or a paragraph of each direction,
// beside Pango's levels.  Then isolates among neutrals at length, each
// handed with something strong before it.
TEST(DirectionLevels, NeutralsBetweenIsolatesAsPangoLaysThemOut) {
  const uint32_t initiators[] = {0x2066, 0x2067, 0x2068};
  // Mostly neutrals, separators, terminators, marks and white space; a
  // few letters and numbers of both kinds, marks of direction, a tab, an
  // invisible character, and now and then what stops the hand-over.
  const uint32_t between[] = {' ',    '!',    ',',    '.',    '+',    '-',    '$',    '%',
                              0x0301, 0x064E, 0x00A0, '\t',   0x200B, 0x2069, ' ',    '!',
                              'a',    0x05D0, 0x0628, '1',    0x0661, 0x06F1, 0x200E, 0x200F,
                              0x061C, '(',    ')',    0x202B, 0x202C, '\n'};
  const size_t kCommon = 16, kAll = sizeof between / sizeof between[0];
  std::mt19937 random(7321);
  size_t compared = 0;
  for (int k = 0; k < 3000; ++k) {
    wxString text;
    const size_t length = 3 + random() % (k % 10 == 0 ? 800 : 80);
    const uint32_t strong_in_twenty = random() % 4;
    const size_t rarest = k % 3 == 0 ? kAll : kAll - 5;  // brackets, RLE, PDF, line feed
    while (text.length() < length) {
      const uint32_t roll = random() % 20;
      if (roll < 8) {
        // An isolate of up to four characters, now and then one nested or
        // left open.
        text += wxUniChar(initiators[random() % 3]);
        for (uint32_t n = random() % 5; n > 0; --n) {
          const uint32_t inner = random() % 12;
          text += wxUniChar(inner == 0   ? initiators[random() % 3]
                            : inner < 6 ? between[16 + random() % 6]
                                        : between[random() % kCommon]);
        }
        if (random() % 8 != 0) text += wxUniChar(0x2069);
      } else if (roll < 8 + strong_in_twenty) {
        text += wxUniChar(between[kCommon + random() % (rarest - kCommon)]);
      } else if (roll == 19 && k % 3 == 1 && OpenIsolates(text) == 0) {
        // A separator of paragraphs inside the toolkit's (fribidi reads
        // freed memory at one inside an isolate).
        text += wxUniChar(0x001C);
      } else {
        text += wxUniChar(between[random() % kCommon]);
      }
    }
    if (!StaysWithinDepth(text)) continue;
    ExpectPangoLevels(text);
    ++compared;
    if (HasFailure()) return;
  }
  EXPECT_GT(compared, 2500u);

  // fribidi reads on past a separator of paragraphs for the strong type
  // after neutrals: these resolve to the Arabic digit's direction.
  ExpectPangoLevels(wxString::FromUTF8("\xD9\xA1\xE2\x81\xA7\xE2\x81\xA9!\x1C\xD9\xA1"));

  const wxString hebrew = wxString::FromUTF8("\xD7\x90");
  const wxString arabic = wxString::FromUTF8("\xD8\xA8");
  const wxString units[] = {
      wxString::FromUTF8(kRLI) + "a" + wxString::FromUTF8(kPDI) + ",",
      wxString::FromUTF8(kRLI) + "a" + wxString::FromUTF8(kPDI),
      wxString::FromUTF8(kLRI) + hebrew + "1" + wxString::FromUTF8(kPDI) + " ",
  };
  for (const wxString& unit : units) {
    for (const wxString& before : {wxString(), hebrew, arabic + "1"}) {
      wxString text = before;
      for (int n = 0; n < 2000; ++n) text += unit;
      ExpectPangoLevels(text);
      g_isolatesAfterNeutrals = 0;
      VeskDirectionLevels(text);
      EXPECT_EQ(g_isolatesAfterNeutrals, 0) << Codes(text);
    }
  }
}
