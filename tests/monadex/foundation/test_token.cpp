/*
 * Checks that a token describes itself by the kind its text names, and that clear, newToken and
 * delete release what it owns. CountedObject reports its destruction through an int the test owns,
 * so the test can count how often the token's object pointer deleted what it held.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "monadex/foundation/token.h"

namespace {

struct CountedObject : TokenObject {
  explicit CountedObject(int* deletions) : m_deletions(deletions) {}
  ~CountedObject() override { ++*m_deletions; }
  int* m_deletions;
};

}  // namespace

TEST(Token, DescriptionsByTokenText) {
  Token token;
  // A default token has no text and describes itself as end of input.
  EXPECT_EQ(token.getTokenDescription(), "<<EOF>>");

  token.text = "*&$STRING$&*";
  token.stringValue.reset(new std::string("caf\xc3\xa9"));
  EXPECT_EQ(token.getTokenDescription(), "the string 'caf\xc3\xa9'");

  token.text = "*&$INTEGER$&*";
  token.integerValue = INT64_MIN;
  EXPECT_EQ(token.getTokenDescription(), "the integer -9223372036854775808");

  token.text = "*&$CHAR$&*";
  token.character = 0x0a;
  EXPECT_EQ(token.getTokenDescription(), "the character 0x0a");
  token.character = 0xe9;
  EXPECT_EQ(token.getTokenDescription(), "the character 0xe9");

  token.text = "select";
  EXPECT_EQ(token.getTokenDescription(), "the token select");
  token.text = "{";
  EXPECT_EQ(token.getTokenDescription(), "the token {");
}

TEST(Token, ClassTextsCompareByCharactersNotAddress) {
  std::string copy = "*&$INTEGER$&*";
  Token token;
  // The text points at a separate buffer holding the same characters, yet the integer description
  // is chosen.
  token.text = copy.c_str();
  token.integerValue = 42;
  EXPECT_EQ(token.getTokenDescription(), "the integer 42");
}

TEST(Token, NewClearAndDeleteReleaseWhatTheTokenOwns) {
  int deletions = 0;
  Token* token = newToken();
  EXPECT_EQ(token->stringValue, nullptr);
  EXPECT_EQ(token->object, nullptr);
  EXPECT_EQ(token->integerValue, 0);
  EXPECT_EQ(token->text, nullptr);
  EXPECT_EQ(token->character, 0);

  token->stringValue.reset(new std::string("x"));
  token->object.reset(new CountedObject(&deletions));
  token->integerValue = 7;
  token->text = "*&$CHAR$&*";
  token->character = 'q';
  // clear deletes the owned object once and resets every field to the values newToken gave.
  token->clear();
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(token->stringValue, nullptr);
  EXPECT_EQ(token->object, nullptr);
  EXPECT_EQ(token->integerValue, 0);
  EXPECT_EQ(token->text, nullptr);
  EXPECT_EQ(token->character, 0);
  EXPECT_EQ(token->getTokenDescription(), "<<EOF>>");

  // Clearing an emptied token deletes nothing, so the count stays at one; delete then releases the
  // object set afterwards, making two.
  token->clear();  // nothing to delete any more
  token->object.reset(new CountedObject(&deletions));
  delete token;
  EXPECT_EQ(deletions, 2);
}
