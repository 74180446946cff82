// Tag values and the number readers: whole numbers, lengths, pixels, the
// small value functions, the UTF-8 decoder and the location check.
#include <clocale>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "veskhtml/reader/location.h"
#include "veskhtml/reader/tag.h"
#include "veskhtml/reader/utf8.h"
#include "veskhtml/reader/values.h"

namespace {

// One attribute on a p tag, for the value readers below.
VeskHtmlTag TagWith(const std::string& name, const std::string& value) {
  return VeskHtmlTag("p", VeskAttributeMap{{name, value}});
}

TEST(TagValues, NamesAndValuesAreSeenInUpperCase) {
  VeskHtmlTag tag(
      "td", VeskAttributeMap{{"Valign", "center"}, {"VALIGN", "top"}, {"href", "a/b.HTML"}});
  EXPECT_EQ(tag.GetName(), "TD");
  EXPECT_TRUE(tag.HasParam("valign"));
  EXPECT_TRUE(tag.HasParam("VALIGN"));
  EXPECT_FALSE(tag.HasParam("align"));
  // Both spellings are kept in byte order of the names; the first answers.
  EXPECT_EQ(tag.GetParam("vAlign"), "TOP");
  EXPECT_EQ(tag.GetParam("HREF"), "A/B.HTML");
  // An absent parameter reads as an empty string.
  EXPECT_EQ(tag.GetParam("none"), "");
}

TEST(TagValues, IntegersAndLengths) {
  const struct {
    const char* value;
    bool asInt;
    int32_t intValue;
    bool asLength;
    int32_t lengthValue;
    bool percent;
  } cases[] = {
      {"10PX", true, 10, true, 10, false},
      {"10px", true, 10, true, 10, false},
      {" 7", true, 7, true, 7, false},
      {"7 ", false, 0, false, 0, false},
      {"", false, 0, false, 0, false},
      {"50%", false, 0, true, 50, true},
      {"120px", true, 120, true, 120, false},
      {"120", true, 120, true, 120, false},
      {"-3", true, -3, true, -3, false},
      {"+4px", true, 4, true, 4, false},
      {"12em", false, 0, false, 0, false},
      {"px", false, 0, false, 0, false},
      {"%", false, 0, false, 0, true},
      {"2147483647", true, 2147483647, true, 2147483647, false},
      {"-2147483648", true, -2147483647 - 1, true, -2147483647 - 1, false},
      {"2147483648", false, 0, false, 0, false},
      {"12345678901234567890px", false, 0, false, 0, false},
      {"1.5", false, 0, false, 0, false},
  };
  // A leading space and sign are accepted but a trailing space is not, 'px' is ignored in any
  // case, '%' counts only as a length, other units and decimals fail, and values past the int32
  // range fail rather than clamp.
  for (const auto& c : cases) {
    VeskHtmlTag tag = TagWith("size", c.value);
    // 12345 is a sentinel: a failed read must leave value as it was.
    int32_t value = 12345;
    EXPECT_EQ(tag.GetParamAsInt("SIZE", &value), c.asInt) << c.value;
    EXPECT_EQ(value, c.asInt ? c.intValue : 12345) << c.value;
    value = 12345;
    // percent starts as the opposite of the expected flag, so the check proves it was written; for
    // '%' it is set true although the read fails.
    bool percent = !c.percent;
    EXPECT_EQ(tag.GetParamAsLength("size", &value, &percent), c.asLength) << c.value;
    EXPECT_EQ(value, c.asLength ? c.lengthValue : 12345) << c.value;
    EXPECT_EQ(percent, c.percent) << c.value;
  }
  int32_t value = 5;
  bool percent = true;
  VeskHtmlTag empty("p", VeskAttributeMap());
  EXPECT_FALSE(empty.GetParamAsInt("SIZE", &value));
  EXPECT_FALSE(empty.GetParamAsLength("SIZE", &value, &percent));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(percent);  // untouched when the parameter is absent
}

TEST(TagValues, Pixels) {
  const struct {
    const char* value;
    bool reads;
    int32_t pixels;
  } cases[] = {
      {"1in", true, 72},
      {"0.5in", true, 36},
      {"0.5IN", true, 36},
      {"3px", true, 3},
      {"2.9", true, 2},
      {"-2.9", true, -2},
      {"5%", false, 0},
      {"12em", false, 0},
      {"in", false, 0},
      {"", false, 0},
      {"1e3", true, 1000},
      {"12345678901234567890", true, 100000},
      {"-12345678901234567890px", true, -100000},
      {"99999999999999999999in", true, 100000},
      {"1e400in", false, 0},
      {"nanpx", false, 0},
      {"infpx", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 777;
    // With 72.0, '1in' gives 72 and '0.5in' 36; decimals are cut toward zero, as 2.9 and -2.9 give
    // 2 and -2; huge values clamp to 100000 or -100000, while '1e400', nan and inf fail and keep
    // the sentinel 777.
    EXPECT_EQ(TagWith("w", c.value).GetParamAsPixels("W", &value, 72.0), c.reads) << c.value;
    EXPECT_EQ(value, c.reads ? c.pixels : 777) << c.value;
  }
}

// "x1" ends in a digit but reads as no number at all.
TEST(TagValues, PixelsThatEndInADigitButDoNotRead) {
  int32_t value = 777;
  EXPECT_FALSE(TagWith("w", "x1").GetParamAsPixels("W", &value, 72.0));
  EXPECT_EQ(value, 777);
}

// Decimals read in the C locale whatever the user's locale; a decimal comma
// still reads in a locale that uses one.
TEST(TagValues, DecimalsUnderACommaLocale) {
  // LOCPATH tells the C library where to look for locale data, which is where the build puts
  // de_DE.UTF-8.
  setenv("LOCPATH", VESK_TEST_LOCALE_DIR, 1);
  // The name is copied because the pointer setlocale returns may be overwritten by the next call;
  // it is restored below.
  std::string previous = setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "the build makes this locale in " VESK_TEST_LOCALE_DIR;
  int32_t value = 0;
  EXPECT_TRUE(TagWith("w", "1.5in").GetParamAsPixels("W", &value, 72.0));
  // 1.5 times 72 gives 108.
  EXPECT_EQ(value, 108);
  EXPECT_TRUE(TagWith("w", "1,5in").GetParamAsPixels("W", &value, 72.0));
  EXPECT_EQ(value, 108);
  double number = 0;
  EXPECT_TRUE(VeskReadCDecimal("2.25", &number));
  EXPECT_EQ(number, 2.25);
  // VeskReadCDecimal takes only the C form, whatever the locale.
  EXPECT_FALSE(VeskReadCDecimal("2,25", &number));
  setlocale(LC_NUMERIC, previous.c_str());
  value = 0;
  // Back in the previous locale, the comma form is expected to fail.
  EXPECT_FALSE(TagWith("w", "1,5in").GetParamAsPixels("W", &value, 72.0));
}

TEST(TagValues, SmallValueFunctions) {
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("007"));
  EXPECT_FALSE(IsAllDigits("-1"));
  EXPECT_FALSE(IsAllDigits("12 "));
  EXPECT_TRUE(IsAllDigits("12345678901234567890"));

  // StringToInt reads a leading number and ignores what follows, gives 0 when there is none or a
  // space comes first, and clamps to the int32 limits.
  const struct {
    const char* text;
    int32_t value;
  } numbers[] = {
      {"12ab", 12},
      {"ab", 0},
      {"", 0},
      {"-45", -45},
      {"+7", 7},
      {" 7", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999", -2147483647 - 1},
  };
  for (const auto& n : numbers) EXPECT_EQ(StringToInt(n.text), n.value) << n.text;

  EXPECT_EQ(IntToString(-45), "-45");
  EXPECT_EQ(IntToString(0), "0");
  // 2147483648 does not fit an int32, so the minimum is written as -2147483647 - 1.
  EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");

  for (wxChar c : {wxChar('\t'), wxChar('\n'), wxChar('\r'), wxChar(' ')})
    EXPECT_TRUE(IsWhiteSpace(c)) << int(c);
  // Vertical tab, form feed and no-break space (0xA0) are not white space here.
  for (wxChar c : {wxChar('\v'), wxChar('\f'), wxChar(0xA0), wxChar('a')})
    EXPECT_FALSE(IsWhiteSpace(c)) << int(c);
}

TEST(TagValues, InvalidUtf8InAttributesDoesNotFail) {
  // Invalid bytes in the name and value become U+FFFD before upper-casing, so the tag still
  // answers the lookup.
  VeskHtmlTag tag("p", VeskAttributeMap{{"a\xFF", "\xE9t\xE9"}});
  EXPECT_EQ(tag.GetParam(wxString::FromUTF8("A\xEF\xBF\xBD")),
            wxString::FromUTF8("\xEF\xBF\xBDT\xEF\xBF\xBD"));
}

TEST(Utf8, DecodingIsLenient) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},
      {"\xC3(", r + "("},
      {"\xC0\xAF", r + r},
      {"\xE0\x80\x80", r + r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\x80", r},
      {std::string("a\0b", 3), "a" + r + "b"},
      {"", ""},
  };
  // Each malformed byte gets its own U+FFFD, as 'C0 AF' gives two; a cut-off lead byte before '('
  // leaves the '(' in place, and a zero byte is replaced too.
  for (const auto& c : cases)
    EXPECT_EQ(VeskFromUTF8(c.bytes), wxString::FromUTF8(c.expected.c_str()));
}

// Seeded texts over every length class of the encoding, with lone
// surrogates and values above U+10FFFF among them, written as the toolkit
// writes each character, and the non-scalar ones as U+FFFD.
TEST(Utf8, EncodingOfEveryClassIsTheToolkitsWithNonScalarsReplaced) {
  // One range per kind: the four UTF-8 length classes, with the surrogates 0xD800 to 0xDFFF as a
  // kind of their own, and values from 0x110000 up to 0x7FFFFFFF.
  const uint32_t lows[] = {0x01, 0x80, 0x800, 0xD800, 0xE000, 0x10000, 0x110000};
  const uint32_t highs[] = {0x7F, 0x7FF, 0xD7FF, 0xDFFF, 0xFFFF, 0x10FFFF, 0x7FFFFFFF};
  // A fixed seed gives the same texts every run, so a failing round can be repeated.
  std::mt19937 random(4242);
  for (int round = 0; round < 200; ++round) {
    wxString text;
    std::string expected;
    const int length = int(random() % 40);
    for (int k = 0; k < length; ++k) {
      const size_t kind = random() % 7;
      const uint32_t c = lows[kind] + uint32_t(random() % (highs[kind] - lows[kind] + 1));
      text += wxUniChar(c);
      // Scalars are expected as the toolkit's own UTF-8; surrogates and values above 0x10FFFF as
      // U+FFFD.
      const bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
      expected += scalar ? std::string(wxString(wxUniChar(c)).utf8_str()) : "\xEF\xBF\xBD";
    }
    EXPECT_EQ(VeskToUTF8(text), expected) << "round " << round;
  }
}

TEST(Locations, OnlyMemoryAndWordPicturesWithoutAnchors) {
  const struct {
    const char* location;
    bool allowed;
  } cases[] = {
      {"memory:gradient.xpm", true},
      {"imgfs:spanish/12", true},
      {"imgfs:spanish/12/small", true},
      {"memory:a#zip:b", false},
      {"imgfs:x#y", false},
      {"/etc/passwd", false},
      {"file:/tmp/a.png", false},
      {"http://example.org/a.png", false},
      {"Memory:a", false},
      {"", false},
      {"zip:memory:a", false},
  };
  // Only locations starting with 'memory:' or 'imgfs:' in lower case pass, and a '#' anywhere
  // rejects one.
  for (const auto& c : cases)
    EXPECT_EQ(VeskIsAllowedImageLocation(c.location), c.allowed) << c.location;
}

}  // namespace
