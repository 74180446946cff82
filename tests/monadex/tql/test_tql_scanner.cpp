/*
 * Checks what TQLScanner makes of text. scanAll calls scan until it returns 0 and renders each
 * token as its code and description, adding the carried value for marks and for the end. The tests
 * cover every fixed token in both cases and where words, integers and operators end. They also
 * cover characters the scanner does not know, marks, and the value of string literals with and
 * without escapes, up to a literal of more than 600000 bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monadex/foundation/token.h"
#include "monadex/tql/tql_parser.h"
#include "monadex/tql/tql_scanner.h"

namespace {

/* Every token up to the end as "code:description"; marks and the end of
 * the text also show the value they carry. */
std::vector<std::string> scanAll(const std::string& text) {
  TQLScanner scanner(text);
  std::vector<std::string> tokens;
  for (;;) {
    Token token;
    // scan fills the token and returns its code; 0 means the end of the text.
    const int code = scanner.scan(&token);
    std::string shown = std::to_string(code) + ":" + token.getTokenDescription();
    // 109 is the code a mark gets; for it and for the end, the carried value is shown after " =".
    if (token.stringValue && (code == 109 || code == 0)) {
      shown += " =" + *token.stringValue;
    }
    // A bare end adds nothing, so empty or blank text scans to no tokens. An end that carries text
    // (a NUL byte) or a value (an unterminated literal) is kept.
    if (code != 0 || token.text || token.stringValue) {
      tokens.push_back(shown);
    }
    if (code == 0) {
      return tokens;
    }
  }
}

const std::string kUnknown = std::to_string(kTQLUnknownCharacterCode);

// The expected entry for a byte the scanner does not know, written as two lowercase hex digits.
std::string unknown(const char* hex) { return kUnknown + ":the character 0x" + hex; }

}  // namespace

/* Every keyword, punctuation and operator token with its code, written in
 * lower and in upper case. */
TEST(TQLScanner, CodesOfTheFixedTokens) {
  // Codes 4, 5, 53 and 109 are absent: the next test shows them given to words, quoted strings,
  // integers and marks.
  const struct {
    const char* spelling;
    int code;
  } tokens[] = {
      {"go", 1},           {"create", 2},
      {"database", 3},     {"initialize", 6},
      {"use", 7},          {"with", 8},
      {"key", 9},          {"using", 10},
      {"encoding", 11},    {"drop", 12},
      {"vacuum", 13},      {"analyze", 14},
      {"indexes", 15},     {"on", 16},
      {"object", 17},      {"[", 18},
      {"]", 19},           {"type", 20},
      {"types", 21},       {"begin", 22},
      {"transaction", 23}, {"commit", 24},
      {"abort", 25},       {"multiple", 26},
      {"range", 27},       {"objects", 28},
      {"single", 29},      {"monad", 30},
      {"having", 31},      {"unique", 32},
      {"first", 33},       {"monads", 34},
      {"and", 35},         {"last", 36},
      {"without", 37},     {":", 38},
      {";", 39},           {"list", 40},
      {"of", 41},          {"integer", 42},
      {"string", 43},      {"ascii", 44},
      {"id_d", 45},        {"set", 46},
      {"index", 47},       {"if", 48},
      {"not", 49},         {"exists", 50},
      {"from", 51},        {"(", 52},
      {")", 54},           {"default", 55},
      {"computed", 56},    {"update", 57},
      {"remove", 58},      {"add", 59},
      {"insert", 60},      {"delete", 61},
      {"get", 62},         {"calculation", 63},
      {"union", 64},       {"difference", 65},
      {"intersect", 66},   {"select", 67},
      {"sets", 68},        {"all", 69},
      {"replace", 70},     {",", 71},
      {"=", 72},           {"{", 73},
      {"}", 74},           {"enumeration", 75},
      {"enum", 76},        {"-", 77},
      {"nil", 78},         {"segment", 79},
      {"in", 80},          {"focus", 81},
      {"max", 82},         {"max_m", 83},
      {"feature", 84},     {"returning", 85},
      {"full", 86},        {"sheaf", 87},
      {"flat", 88},        {"where", 89},
      {"at", 90},          {"aggregate", 91},
      {"features", 92},    {"min", 93},
      {"sum", 94},         {"count", 95},
      {"*", 96},           {"enumerations", 97},
      {"constants", 98},   {"min_m", 99},
      {":=", 100},         {"id_ds", 101},
      {"by", 102},         {"quit", 103},
      {"!", 104},          {"or", 105},
      {"notexist", 106},   {"notexists", 107},
      {"as", 108},         {"noretrieve", 110},
      {"retrieve", 111},   {"part_of", 112},
      {"starts_in", 113},  {"overlap", 114},
      {"universe", 115},   {"substrate", 116},
      {"<", 117},          {">", 118},
      {"<>", 119},         {"<=", 120},
      {">=", 121},         {"~", 122},
      {"!~", 123},         {"has", 124},
      {".", 125},          {"unorderedgroup", 126},
      {"gap?", 127},       {"gap", 128},
      {"..", 129},         {"between", 130},
  };
  for (const auto& t : tokens) {
    const std::string text = t.spelling;
    EXPECT_EQ(scanAll(text),
              std::vector<std::string>{std::to_string(t.code) + ":the token " + text});
    std::string upper = text;
    // Only ASCII letters are raised, so GAP? and MAX_M must still match; the description keeps the
    // lower-case spelling.
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    EXPECT_EQ(scanAll(upper),
              std::vector<std::string>{std::to_string(t.code) + ":the token " + text});
  }
  // The unknown-character code must not collide with any fixed token's code.
  EXPECT_TRUE(kTQLUnknownCharacterCode < 0 || kTQLUnknownCharacterCode > 130);
}

TEST(TQLScanner, Tokens) {
  // A keyword ends only at a non-word character: selectx, go1, notexist1 and unorderedgroupgo are
  // words (code 4), while starts_iN matches in any case. Integers take at most ten digits and drop
  // leading zeros. 12345678901 gives 1234567890 then 1, and the thirteen digits of 0000000000007
  // give 0 then 7. There is no decimal point: 12.5 is 12, a dot, then 5.
  const struct {
    std::string text;
    // Operators take the longest match: <=> is <= then >, ... is .. then ., and ::= is : then :=.
    // Each byte of é or of // comes alone as an unknown character. A later backtick continues a
    // mark before b but not before 1. Single quotes end at the next quote with the backslash kept,
    // and an unterminated quote ends the text carrying its value.
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"SeLeCt selected", {"67:the token select", "4:the string 'selected'"}},
      {"selectx go1 max_mx notexist1 _x9",
       {"4:the string 'selectx'", "4:the string 'go1'", "4:the string 'max_mx'",
        "4:the string 'notexist1'", "4:the string '_x9'"}},
      {"types max_m notexists id_ds",
       {"21:the token types", "83:the token max_m", "107:the token notexists",
        "101:the token id_ds"}},
      {"idD id_D ID_DS", {"4:the string 'idD'", "45:the token id_d", "101:the token id_ds"}},
      {"unorderedgrouq UnorderedGroupS transactiom starts_iN starts_ix partof",
       {"4:the string 'unorderedgrouq'", "4:the string 'UnorderedGroupS'",
        "4:the string 'transactiom'", "113:the token starts_in", "4:the string 'starts_ix'",
        "4:the string 'partof'"}},
      {"notexistsnotexists unorderedgroupgo", {"4:the string 'notexistsnotexists'",
                                                "4:the string 'unorderedgroupgo'"}},
      {"GAP? gap??", {"127:the token gap?", "127:the token gap?", unknown("3f")}},
      {"gap ?", {"128:the token gap", unknown("3f")}},
      {"12345678901 0000000000007",
       {"53:the integer 1234567890", "53:the integer 1", "53:the integer 0",
        "53:the integer 7"}},
      {"007 9999999999", {"53:the integer 7", "53:the integer 9999999999"}},
      {"12.5", {"53:the integer 12", "125:the token .", "53:the integer 5"}},
      {"1..5", {"53:the integer 1", "129:the token ..", "53:the integer 5"}},
      {"12ab -3",
       {"53:the integer 12", "4:the string 'ab'", "77:the token -", "53:the integer 3"}},
      {"<=> =<= ... != ::= => <>!~~",
       {"120:the token <=", "118:the token >", "120:the token =<",
        "72:the token =", "129:the token ..", "125:the token .", "104:the token !",
        "72:the token =", "38:the token :", "100:the token :=", "121:the token =>",
        "119:the token <>", "123:the token !~", "122:the token ~"}},
      {"selecté", {"67:the token select", unknown("c3"), unknown("a9")}},
      {"// x", {unknown("2f"), unknown("2f"), "4:the string 'x'"}},
      {"#$%&+?@\\^|\x7f\x01\x0b\x0c",
       {unknown("23"), unknown("24"), unknown("25"), unknown("26"), unknown("2b"),
        unknown("3f"), unknown("40"), unknown("5c"), unknown("5e"), unknown("7c"),
        unknown("7f"), unknown("01"), unknown("0b"), unknown("0c")}},
      {"`a1 `a`b", {"109:the token mark =`a1", "109:the token mark =`a`b"}},
      {"`a`1", {"109:the token mark =`a", unknown("60"), "53:the integer 1"}},
      {"` a", {unknown("60"), "4:the string 'a'"}},
      {std::string("go\0go", 5), {"1:the token go", "0:the character 0x00"}},
      {"\"a", {"0:<<EOF>> =a"}},
      {"'a\\'b'", {"5:the string 'a\\'", "4:the string 'b'", "0:<<EOF>> ="}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanAll(c.text), c.tokens) << c.text;
  }
}

TEST(TQLScanner, StringValues) {
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {"\"a\\x41b\"", "aAb"},
      {"\"a\\101b\"", "aAb"},
      {"'a\\101b'", "a\\101b"},
      {"\"\\n\\t\\r\\a\\b\\f\\v\\?\\\\\\\"\\'\"", "\n\t\r\a\b\f\v?\\\"'"},
      {"\"\\q\\e\\0\\12\\400\\x4g\\X41\\u0041\"", "\\q\\e\\0\\12\\400\\x4g\\X41\\u0041"},
      {"\"\\1234\\x414\\377\\xfF\"", "S4A4\xff\xff"},
      {"\"it's\" ", "it's"},
      {"'say \"hi\"'", "say \"hi\""},
      {"\"two\nlines \xc3\xa9\"", "two\nlines \xc3\xa9"},
      {std::string("'a\0b'", 5), std::string("a\0b", 3)},
      {std::string("\"a\0b\\\0\"", 7), std::string("a\0b\\\0", 5)},
      {"\"GO\"", "GO"},
  };
  for (const auto& c : cases) {
    TQLScanner scanner(c.text);
    Token token;
    // Each literal is a single token of code 5, followed at once by the end.
    ASSERT_EQ(scanner.scan(&token), 5) << c.text;
    ASSERT_TRUE(token.stringValue);
    EXPECT_EQ(*token.stringValue, c.value) << c.text;
    Token end;
    EXPECT_EQ(scanner.scan(&end), 0) << c.text;
  }
}

/* A configuration text of hundreds of kilobytes is one string literal. */
TEST(TQLScanner, LongStringLiterals) {
  std::string body;
  // Each piece holds escaped quotes, an escaped backslash followed by n, and an escaped newline;
  // it repeats past 600000 bytes.
  while (body.size() < 600000) {
    body += "{\\\"quizzes\\\": [1, 2], \\\"x\\\": \\\"\\\\n\\\"}\\n";
  }
  std::string expected;
  // Every backslash in body starts a two-character escape, so dropping it and keeping the next
  // character decodes all of them, with n turned into a newline. The escaped backslash before n
  // becomes a backslash and a plain n.
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      ++i;
      expected += body[i] == 'n' ? '\n' : body[i];
    } else {
      expected += body[i];
    }
  }
  const std::string text = "\"" + body + "\" GO";
  TQLScanner scanner(text);
  Token token;
  ASSERT_EQ(scanner.scan(&token), 5);
  EXPECT_EQ(*token.stringValue, expected);
  Token go;
  // GO right after the literal scans as code 1, so scanning resumes just past the closing quote.
  EXPECT_EQ(scanner.scan(&go), 1);
}
