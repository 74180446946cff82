#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/json.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/json_scanner.h"
#include "monadex/foundation/string_func.h"

namespace {

/* A compact text of a tree: lists in delivered order, object members in map
 * order, string bytes outside printable ASCII as \xNN. */
std::string render(const JSONValue* value) {
  switch (value->getKind()) {
    case kJSONNull:
      return "null";
    case kJSONBoolean:
      return value->getBoolean() ? "true" : "false";
    case kJSONInteger:
      return longlong2string(value->getInteger());
    case kJSONString: {
      static const char hex[] = "0123456789abcdef";
      std::string out = "\"";
      for (char c : value->getString()) {
        uint8_t byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte >= 0x7f) {
          out += "\\x";
          out += hex[byte >> 4];
          out += hex[byte & 0x0f];
        } else {
          out += c;
        }
      }
      return out + "\"";
    }
    case kJSONList: {
      std::string out = "[";
      for (const auto& element : value->getList()) {
        out += (out.size() > 1 ? "," : "") + render(element.get());
      }
      return out + "]";
    }
    case kJSONObject: {
      std::string out = "{";
      for (const std::string& key : value->getObjectKeys()) {
        out += (out.size() > 1 ? "," : "") + key + ":" + render(value->getObjectValue(key));
      }
      return out + "}";
    }
  }
  return "?";
}

/* The tree of the text, or the reader's error text. */
std::string parseToText(const std::string& text) {
  JSONReader reader;
  bool ok = false;
  std::unique_ptr<JSONValue> value(reader.parse(text, ok));
  EXPECT_EQ(ok, value != nullptr) << text;
  return value ? render(value.get()) : reader.getError();
}

std::string failure(const std::string& near) {
  return "Parsing failed\n\nsyntax error near " + near + "\n";
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

struct Case {
  std::string text;
  std::string expected;
};

}  // namespace

TEST(JSONReader, ParsedTrees) {
  const Case cases[] = {
      /* lists come out last element first, at every level */
      {"[1, 2, 3]", "[3,2,1]"},
      {"[[1, 2], [3, [4, 5]]]", "[[[5,4],3],[2,1]]"},
      {"[]", "[]"},
      {"{}", "{}"},
      /* members are ordered by key; the last of two equal keys wins */
      {"{\"b\": 1, \"a\": 2}", "{a:2,b:1}"},
      {"{\"a\": 1, \"a\": 2}", "{a:2}"},
      {"{\"a\": [1, 2], \"b\": {\"c\": null}, \"a\": true}", "{a:true,b:{c:null}}"},
      {"{\"B\": 1, \"a\": 2, \"\xc3\xa9\": 3}", "{B:1,a:2,\xc3\xa9:3}"},
      /* a trailing comma is accepted */
      {"[1, 2,]", "[2,1]"},
      {"{\"a\": 1,}", "{a:1}"},
      /* keywords in any case; nothing needs to follow them */
      {"[TRUE, Null, fAlSe]", "[false,null,true]"},
      {"truex", "true"},
      /* integers: leading zeros, ten digits at most, no fractions */
      {"-0012", "-12"},
      {"9999999999", "9999999999"},
      {"-9999999999", "-9999999999"},
      {"1.5", "1"},
      /* an unknown character ends the input */
      {"[1, 2] xyz", "[2,1]"},
      {"{\"a\": 1}\x01{", "{a:1}"},
      {" \t\r\n\"top\" \n", "\"top\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToText(c.text), c.expected) << c.text;
  }
}

TEST(JSONReader, StringsAndEscapes) {
  const Case cases[] = {
      {"\"a\\u00e9b\"", "\"a\\xc3\\xa9b\""},
      {"\"\\x41\"", "\"A\""},
      {"\"\\\"\\'\\?\\\\\"", "\"\"'?\\\""},
      {"\"\\b\\f\\n\\r\\t\"", "\"\\x08\\x0c\\x0a\\x0d\\x09\""},
      {"\"\\u20AC\"", "\"\\xe2\\x82\\xac\""},
      /* surrogate halves are encoded one by one, not paired */
      {"\"\\ud83d\\ude00\"", "\"\\xed\\xa0\\xbd\\xed\\xb8\\x80\""},
      {"\"\\u0000\"", "\"\\x00\""},
      /* a backslash that starts no escape stays, and reading goes on */
      {"\"a\\/b\"", "\"a\\/b\""},
      {"\"\\a\"", "\"\\a\""},
      {"\"\\u12\"", "\"\\u12\""},
      {"\"\\u12\\n\"", "\"\\u12\\x0a\""},
      {"\"\\x4g\"", "\"\\x4g\""},
      {"\"\\u00e9f\"", "\"\\xc3\\xa9f\""},
      /* a backslash before a line end joins the lines */
      {"\"a\\\nb\"", "\"ab\""},
      {"\"a\\\r\nb\"", "\"ab\""},
      {"\"a\\\rb\"", "\"ab\""},
      {"\"a\\\xe2\x80\xa8"
       "b\"",
       "\"ab\""},
      {"\"a\\\xe2\x80\xa9"
       "b\"",
       "\"ab\""},
      {"\"a\\\xe2\x80\xaa"
       "b\"",
       "\"a\\\\xe2\\x80\\xaab\""},
      /* raw line feeds and bytes above 0x7f are taken as they are */
      {"\"\xc3\xa9\nx\"", "\"\\xc3\\xa9\\x0ax\""},
      {"\"\"", "\"\""},
      {"{\"k\\x41\": \"v\"}", "{kA:\"v\"}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToText(c.text), c.expected) << c.text;
  }
}

TEST(JSONReader, SyntaxErrors) {
  const Case cases[] = {
      {"", failure("<<EOF>>")},
      {"   \n\t", failure("<<EOF>>")},
      {"[", failure("<<EOF>>")},
      {"[1, 2", failure("<<EOF>>")},
      {"{\"a\": 1", failure("<<EOF>>")},
      /* stray commas */
      {"[,]", failure("the token ,")},
      {"[1,,2]", failure("the token ,")},
      {"{,}", failure("the token ,")},
      {",", failure("the token ,")},
      {"[1, 2,,]", failure("the token ,")},
      /* the token the parser could not take */
      {"]", failure("the token ]")},
      {"[1]]", failure("the token ]")},
      {"{\"a\": 1}}", failure("the token }")},
      {"{\"a\": }", failure("the token }")},
      {"[1 TRUE]", failure("the token true")},
      {"{\"a\" 1}", failure("the integer 1")},
      {"{1: 2}", failure("the integer 1")},
      {"[\"a\" \"b\"]", failure("the string 'b'")},
      {"{\"a\": 1, \"b\"}", failure("the token }")},
      {"[1: 2]", failure("the token :")},
      /* huge integers split after ten digits */
      {"12345678901", failure("the integer 1")},
      {"-12345678901", failure("the integer 1")},
      {"99999999999999", failure("the integer 9999")},
      /* what the scanner cannot read ends the input early */
      {"\"abc", failure("<<EOF>>")},
      {"\"a\\\"", failure("<<EOF>>")},
      {"[\"abc", failure("<<EOF>>")},
      {"tru", failure("<<EOF>>")},
      {"[tRuX]", failure("<<EOF>>")},
      {"-", failure("<<EOF>>")},
      {"[-x]", failure("<<EOF>>")},
      {"x", failure("<<EOF>>")},
      {"[1, .5]", failure("<<EOF>>")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToText(c.text), c.expected) << c.text;
  }
}

/* The stack has 100 entries, the start entry included: 96 lists around an
 * integer fill it, as do 32 objects (three entries a level). */
TEST(JSONReader, NestingDeeperThanTheStackIsRefused) {
  std::string deepest = repeat("[", 96) + "1" + repeat("]", 96);
  EXPECT_EQ(parseToText(deepest), deepest);
  EXPECT_EQ(parseToText(repeat("[", 97) + "1" + repeat("]", 97)), failure("the token ]"));
  EXPECT_EQ(parseToText(repeat("[", 150) + repeat("]", 150)), failure("the token ["));

  std::string objects = repeat("{\"a\":", 32) + "1" + repeat("}", 32);
  EXPECT_EQ(parseToText(objects), repeat("{a:", 32) + "1" + repeat("}", 32));
  EXPECT_EQ(parseToText(repeat("{\"a\":", 33) + "1" + repeat("}", 33)),
            failure("the integer 1"));
  EXPECT_EQ(parseToText(repeat("{\"a\":", 40) + "1" + repeat("}", 40)),
            failure("the token {"));

  /* What follows the overflow reads as a value of its own: it must not come
   * out as the result of the text. */
  EXPECT_EQ(parseToText(repeat("[", 100) + "7"), failure("the token ["));
  EXPECT_EQ(parseToText(repeat("[", 100) + "{\"evil\": 1}"), failure("the token ["));
  EXPECT_EQ(parseToText(repeat("[", 99) + "\"room\"" + repeat("]", 99)),
            failure("the string 'room'"));
}

/* A stack that overflows is a failure wherever it happens: on a token in
 * the middle of the text, or on a reduction at the end of the input, where
 * 98 lists around a value used to come out as success with no tree. */
TEST(JSONReader, StackOverflowAtAnyPointFails) {
  const Case cases[] = {
      {repeat("[", 97) + "1", failure("<<EOF>>")},
      {repeat("[", 98) + "1", failure("<<EOF>>")},
      {repeat("[", 98) + "\"x\"", failure("<<EOF>>")},
      {repeat("[", 98) + "true", failure("<<EOF>>")},
      {repeat("[", 99) + "1", failure("the integer 1")},
      {repeat("[", 99), failure("<<EOF>>")},
      {repeat("[", 100), failure("the token [")},
      /* the closing token that found no room */
      {repeat("[", 97) + "1]", failure("the token ]")},
      {repeat("[", 98) + "1]", failure("the token ]")},
      {repeat("[", 98) + "1,", failure("the token ,")},
      {repeat("[", 97) + "1,2", failure("the integer 2")},
      {repeat("[", 98) + "{}", failure("the token }")},
      {repeat("[", 98) + "[]", failure("the token ]")},
      {repeat("[", 97) + "{\"a\":1", failure("the token :")},
      {repeat("{\"a\":", 33) + "1", failure("the integer 1")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToText(c.text), c.expected) << c.text;
  }
}

/* No proper prefix of a complete text is a complete text, at any depth up
 * to and beyond what the stack holds. */
TEST(JSONReader, UnfinishedTextsAlwaysFail) {
  const std::string texts[] = {
      repeat("[", 96) + "1" + repeat("]", 96),
      repeat("[", 98) + "\"x\"" + repeat("]", 98),
      repeat("{\"a\":[", 24) + "1" + repeat("]}", 24),
  };
  for (const std::string& text : texts) {
    for (size_t length = 0; length < text.size(); ++length) {
      const std::string prefix = text.substr(0, length);
      JSONReader reader;
      bool ok = true;
      std::unique_ptr<JSONValue> value(reader.parse(prefix, ok));
      EXPECT_FALSE(ok) << prefix;
      EXPECT_EQ(value, nullptr) << prefix;
      EXPECT_EQ(reader.getError().rfind("Parsing failed\n\nsyntax error near ", 0), 0u)
          << prefix;
    }
  }
}

TEST(JSONReader, ReaderCanParseAgainAndOwnsOnlyWhatItKeeps) {
  JSONReader reader;
  bool ok = true;
  EXPECT_EQ(reader.parse("[1,", ok), nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(reader.getError(), failure("<<EOF>>"));

  std::unique_ptr<JSONValue> value(reader.parse("{\"a\": [1]}", ok));
  ASSERT_TRUE(ok);
  EXPECT_EQ(reader.getError(), "");
  EXPECT_EQ(render(value.get()), "{a:[1]}");

  /* the value handed out stays valid after the reader parses again */
  EXPECT_EQ(reader.parse(repeat("[", 120), ok), nullptr);
  EXPECT_EQ(reader.getError(), failure("the token ["));
  EXPECT_EQ(render(value.get()), "{a:[1]}");

  reader.appendError("x");
  reader.prependError("y");
  EXPECT_EQ(reader.getError(), "y\n" + failure("the token [") + "x\n");

  /* a result not handed out is the reader's to destroy */
  reader.setResult(new JSONValue(int64_t(1)));
  reader.setResult(new JSONValue(true));
}

TEST(JSONValue, GettersOfTheWrongKindAnswerEmpty) {
  JSONReader reader;
  bool ok = false;
  std::unique_ptr<JSONValue> root(
      reader.parse("{\"list\": [1], \"text\": \"t\", \"int\": -5, \"yes\": true, "
                   "\"no\": null}",
                   ok));
  ASSERT_TRUE(ok);
  const JSONValue* list = root->getObjectValue("list");
  const JSONValue* text = root->getObjectValue("text");
  const JSONValue* integer = root->getObjectValue("int");
  const JSONValue* yes = root->getObjectValue("yes");
  const JSONValue* none = root->getObjectValue("no");
  ASSERT_TRUE(list && text && integer && yes && none);

  EXPECT_EQ(root->getKind(), kJSONObject);
  EXPECT_EQ(list->getKind(), kJSONList);
  EXPECT_EQ(text->getKind(), kJSONString);
  EXPECT_EQ(integer->getKind(), kJSONInteger);
  EXPECT_EQ(yes->getKind(), kJSONBoolean);
  EXPECT_EQ(none->getKind(), kJSONNull);

  EXPECT_EQ(list->getObjectValue("list"), nullptr);
  EXPECT_FALSE(list->hasObjectKey("list"));
  EXPECT_TRUE(list->getObjectKeys().empty());
  EXPECT_EQ(root->getObjectValue("missing"), nullptr);
  EXPECT_TRUE(root->hasObjectKey("no"));
  EXPECT_FALSE(root->hasObjectKey("missing"));

  EXPECT_TRUE(text->getList().empty());
  EXPECT_EQ(&text->getList(), &root->getList());  // one shared empty list
  EXPECT_EQ(list->getList().size(), 1u);

  EXPECT_EQ(text->getInteger(), 0);
  EXPECT_EQ(integer->getInteger(), -5);
  EXPECT_EQ(integer->getString(), "");
  EXPECT_EQ(text->getString(), "t");
  EXPECT_FALSE(integer->getBoolean());
  EXPECT_TRUE(yes->getBoolean());

  std::vector<std::string> keys = root->getObjectKeys();
  EXPECT_EQ(keys, (std::vector<std::string>{"int", "list", "no", "text", "yes"}));
}

TEST(JSONScanner, TokensKindsAndOwnership) {
  JSONScanner scanner(" { } [ ] , : TrUe FALSE null \"s\\n\" -0012 "
                      "12345678901 truex");
  struct Expected {
    int kind;
    const char* text;
  };
  const Expected expected[] = {
      {kJSONTokenLeftBrace, "{"},
      {kJSONTokenRightBrace, "}"},
      {kJSONTokenLeftBracket, "["},
      {kJSONTokenRightBracket, "]"},
      {kJSONTokenComma, ","},
      {kJSONTokenColon, ":"},
      {kJSONTokenTrue, "true"},
      {kJSONTokenFalse, "false"},
      {kJSONTokenNull, "null"},
      {kJSONTokenString, "*&$STRING$&*"},
      {kJSONTokenInteger, "*&$INTEGER$&*"},
      {kJSONTokenInteger, "*&$INTEGER$&*"},
      {kJSONTokenInteger, "*&$INTEGER$&*"},
      {kJSONTokenTrue, "true"},
  };
  std::vector<Token*> owned;
  for (const Expected& e : expected) {
    Token* token = nullptr;
    ASSERT_EQ(scanner.next(&token), e.kind);
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token->text, e.text);
    if (scanner.isFixedToken(token)) {
      EXPECT_TRUE(e.kind != kJSONTokenString && e.kind != kJSONTokenInteger);
    } else {
      owned.push_back(token);
    }
  }
  Token* token = nullptr;
  EXPECT_EQ(scanner.next(&token), kJSONTokenEnd);  // the x of "truex"
  EXPECT_EQ(token, nullptr);

  ASSERT_EQ(owned.size(), 4u);
  EXPECT_EQ(*owned[0]->stringValue, "s\n");
  EXPECT_EQ(owned[1]->integerValue, -12);
  EXPECT_EQ(owned[2]->integerValue, 1234567890);
  EXPECT_EQ(owned[3]->integerValue, 1);
  for (Token* t : owned) {
    delete t;
  }

  /* every occurrence of a keyword hands out the same fixed token */
  JSONScanner twice("null NULL");
  Token* first = nullptr;
  Token* second = nullptr;
  twice.next(&first);
  EXPECT_EQ(twice.getTokenText(), "null");
  twice.next(&second);
  EXPECT_EQ(twice.getTokenText(), "NULL");
  EXPECT_EQ(first, second);
  EXPECT_TRUE(twice.isFixedToken(first));
  Token other;
  EXPECT_FALSE(twice.isFixedToken(&other));
}
