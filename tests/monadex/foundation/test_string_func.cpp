/*
 * Pins the exact results of the text helpers at their edges. Covered are number-to-text and
 * text-to-number conversion (lenient, strict, hex and bool), case-aware and case-blind comparison,
 * lowercasing and trimming, escaping, splitting, joining, replacing, UTF-8 encoding of code
 * points, charset names and the checksum. Each case states input and output literally, so a change
 * to clamping, wrapping or separator rules shows at once.
 */
#include <gtest/gtest.h>

#include <climits>

#include "monadex/foundation/charset.h"
#include "monadex/foundation/crc32.h"
#include "monadex/foundation/string_func.h"

// ID_D 0 prints as "nil", and uint2hex8 pads to eight lowercase hex digits.
TEST(NumberText, DecimalAtTheEdges) {
  EXPECT_EQ(long2string(0), "0");
  EXPECT_EQ(long2string(-7), "-7");
  EXPECT_EQ(long2string(INT32_MIN), "-2147483648");
  EXPECT_EQ(long2string(INT32_MAX), "2147483647");
  EXPECT_EQ(longlong2string(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(longlong2string(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(unsigned2string(UINT32_MAX), "4294967295");
  EXPECT_EQ(id_d2string(0), "nil");
  EXPECT_EQ(id_d2string(-3), "-3");
  EXPECT_EQ(uint2hex8(0x1a2bu), "00001a2b");
  EXPECT_EQ(uint2hex8(0xFFFFFFFFu), "ffffffff");
  EXPECT_EQ(bool2string(true), "1");
  EXPECT_EQ(bool2TrueFalse(false), "false");
  EXPECT_EQ(bool2YN(true), 'Y');
}

// string2long accepts "nil" in any case as 0. It skips leading whitespace, including \v and \f,
// stops at the first non-digit and clamps to the 32-bit range. For example, "2147483648" gives
// INT32_MAX.
TEST(NumberText, ParsingClampsWrapsAndSkips) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {"nil", 0},
      {"NIL", 0},
      {" 42x", 42},
      {"\v\f -17", -17},
      {"+8", 8},
      {"", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(string2long(c.text), c.expected) << '"' << c.text << '"';
  }

  // cstring2longlong does not skip \v, so "\v5" reads as 0, while space, tab, CR and LF are
  // skipped.
  EXPECT_EQ(cstring2longlong("\v5"), 0);
  EXPECT_EQ(cstring2longlong("+-5"), 0);
  EXPECT_EQ(cstring2longlong(" \t\r\n-12ab"), -12);
  EXPECT_EQ(cstring2longlong("-9223372036854775808"), INT64_MIN);
  // Unlike string2long, this wraps on overflow instead of clamping.
  EXPECT_EQ(cstring2longlong("9223372036854775808"), INT64_MIN);  // wraps
  // Reading stops at the embedded zero byte, so only "12" counts.
  EXPECT_EQ(string2longlong(std::string("12\0"
                                        "34",
                                        5)),
            12);

  EXPECT_EQ(hexString2long("00ff"), 255);
  EXPECT_EQ(hexString2long("FF"), 255);
  EXPECT_EQ(hexString2long("g1"), 1);
  // Only the last eight hex digits survive, and 0xffffffff reads as the signed value -1.
  EXPECT_EQ(hexString2long("123456789"), 0x23456789);
  EXPECT_EQ(hexString2long("ffffffff"), -1);

  // Only "1" is true, and only an uppercase 'Y' counts as yes.
  EXPECT_TRUE(string2bool("1"));
  EXPECT_FALSE(string2bool("true"));
  EXPECT_TRUE(YN2bool('Y'));
  EXPECT_FALSE(YN2bool('y'));
}

/* The strict reading takes a decimal integer of 32 bits and nothing else. */
TEST(NumberText, StrictDecimalReading) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case taken[] = {{"0", 0},
                        {"-0", 0},
                        {"0000000042", 42},
                        {"2147483647", INT32_MAX},
                        {"-2147483648", INT32_MIN}};
  for (const Case& c : taken) {
    int32_t value = 99;
    EXPECT_TRUE(decimal2long(c.text, value)) << '"' << c.text << '"';
    EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
  }
  // Leading zeros are taken up to ten characters, as "0000000042" is, but the eleven-character
  // "00000000001" is refused. On refusal the output keeps its old 99.
  for (const char* refused : {"", "-", "+1", " 1", "1 ", "1x", "nil", "2147483648",
                              "-2147483649", "00000000001", "9999999999", "1e3"}) {
    int32_t value = 99;
    EXPECT_FALSE(decimal2long(refused, value)) << '"' << refused << '"';
    EXPECT_EQ(value, 99) << '"' << refused << '"';
  }
}

// strcmpNocase returns -1, 0 or 1, and a byte above 127 sorts before ASCII there but after it in
// strcmpCase. makeLowercase changes only ASCII letters. lowercaseInto of 40 'A's yields only 31
// 'a's. stripWhitespace drops the trailing \r, \v and space but keeps a leading \f.
TEST(TextHelpers, CompareFoldAndTrim) {
  EXPECT_EQ(strcmpNocase("abc", "ABD"), -1);
  EXPECT_EQ(strcmpNocase("ab", "abc"), -1);
  EXPECT_EQ(strcmpNocase("ABC", "abc"), 0);
  EXPECT_EQ(strcmpNocase("\xe9", "a"), -1);  // high bytes sort first
  EXPECT_EQ(strcmpCase("B", "a"), -1);
  EXPECT_EQ(strcmpCase("\xe9", "a"), 1);
  EXPECT_EQ(strcmpCase("abc", "ab"), 1);

  std::string text = "MiXeD \xc3\x89";
  makeLowercase(text);
  EXPECT_EQ(text, "mixed \xc3\x89");
  EXPECT_EQ(lowercaseCopyOf("Word"), "word");
  std::string into;
  lowercaseInto(std::string(40, 'A'), into);
  EXPECT_EQ(into, std::string(31, 'a'));

  EXPECT_EQ(stripWhitespace("\t \n"), "");
  EXPECT_EQ(stripWhitespace("\f x \r\v"), "\f x");

  EXPECT_FALSE(isIdentifier(""));
  EXPECT_FALSE(isIdentifier("9a"));
  EXPECT_FALSE(isIdentifier("a-b"));
  EXPECT_TRUE(isIdentifier("_"));
  EXPECT_TRUE(isIdentifier("a9"));
}

// escapeString writes bytes above 127 and \n as lowercase \xHH and backslash-escapes quote and
// backslash, while 0x7f passes unchanged. Splitting drops empty pieces, but a text made only of
// separators comes back whole. splitString appends to the list, keeping "kept", while
// splitStringToVector replaces the seven stale entries. joinList's last argument does not cut
// these results. replaceString works left to right without overlap ("aaa" to "ba"), ignores an
// empty pattern and does not rescan inserted text.
TEST(TextHelpers, EscapeSplitJoinReplace) {
  EXPECT_EQ(escapeString("\xc3\xa9"), "\\xc3\\xa9");
  EXPECT_EQ(escapeString("a\"b\\c\n\x7f"), "a\\\"b\\\\c\\x0a\x7f");

  struct Split {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Split splits[] = {
      {"a,,b,", {"a", "b"}},
      {",,,", {",,,"}},
      {"", {""}},
      {" one  two ", {"one", "two"}},
  };
  for (const Split& s : splits) {
    std::list<std::string> list{"kept"};
    splitString(s.text, std::string(s.text[0] == ' ' ? " " : ","), list);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), s.pieces.begin(), s.pieces.end());
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), expected) << s.text;

    std::vector<std::string> vector(7, "stale");
    splitStringToVector(s.text, std::string(s.text[0] == ' ' ? " " : ","), vector);
    EXPECT_EQ(vector, s.pieces) << s.text;
  }

  EXPECT_EQ(joinList(", ", {}, 131072), "");
  EXPECT_EQ(joinList(", ", {"one"}, 131072), "one");
  EXPECT_EQ(joinList("--", {"alpha", "beta", "gamma"}, 4), "alpha--beta--gamma");

  EXPECT_EQ(replaceString("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replaceString("aaa", "", "b"), "aaa");
  EXPECT_EQ(replaceString("abc", "x", "y"), "abc");
  EXPECT_EQ(replaceString("a.b.c", ".", ".."), "a..b..c");
}

// The output is replaced, not appended to. -1 becomes the single byte 0xff, and the other cases
// take one to four bytes.
TEST(TextHelpers, CodepointToUtf8) {
  struct Case {
    int32_t codepoint;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {-1, "\xff"},
      {0xE9, "\xc3\xa9"},
      {0x20AC, "\xe2\x82\xac"},
      {0x1F600, "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    codepoint2utf8(c.codepoint, out);
    EXPECT_EQ(out, c.bytes) << c.codepoint;
  }
}

// Names match case-blind, with '-' and '_' interchangeable after "iso". A refused name leaves the
// charset argument as it was.
TEST(Charset, NamesAcceptedAndRefused) {
  struct Case {
    const char* name;
    int value;
  };
  const Case accepted[] = {
      {"ascii", 0},        {"UTF-8", 3},        {"Utf8", 3},        {"iso_8859-1", 1},
      {"ISO-8859-8", 2},   {"iso-8859_2", 4},   {"iso_8859_9", 10}, {"iso-8859-10", 11},
      {"ISO-8859-15", 14}, {"iso-8859-16", 15},
  };
  for (const Case& c : accepted) {
    eCharset charset = kCSASCII;
    EXPECT_TRUE(string2Charset(c.name, charset)) << c.name;
    EXPECT_EQ(charset, c.value) << c.name;
  }
  for (const char* name : {"latin1", "iso8859-1", "iso-8859-11", "iso-8859-12", ""}) {
    eCharset charset = kCSISO_8859_7;
    EXPECT_FALSE(string2Charset(name, charset)) << name;
    EXPECT_EQ(charset, kCSISO_8859_7);
  }
}

// No bytes give 0xFFFFFFFF, and "abc" gives the pinned value, so any change to the polynomial,
// seed or final step breaks these.
TEST(Checksum, VariantOfCrc32) {
  EXPECT_EQ(getCRC32(nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(getCRC32(reinterpret_cast<const unsigned char*>("abc"), 3), 0xa6ffbcb0u);
}
