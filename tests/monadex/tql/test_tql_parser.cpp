/*
 * Tests the TQL parser in two ways. The first test gives parseStatement whole statement texts and
 * checks the outcome, the reported error text, whether a statement was built and the syntax-error
 * flag. The second uses feed to pass raw token codes straight to the generated parser, showing how
 * many error messages a run of bad tokens produces.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/token.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_execute.h"
#include "monadex/tql/tql_parser.h"
#include "monadex/tql/tql_scanner.h"
#include "support_tql_parse.h"

namespace {

const int kGo = 1;
const int kBegin = 22;
const int kTransaction = 23;

/* Feeds the codes one by one, each with a token of its own, then the end
 * of the text; the error text is what the parser reported. */
std::string feed(const std::vector<int>& codes) {
  TQLExecEnv env(nullptr, nullptr);
  void* parser = tqlParseAlloc(std::malloc);
  for (int code : codes) {
    Token* token = newToken();
    // Every token has the same text, so each message names the token t whatever its code.
    token->text = "t";
    tqlParse(parser, code, token, &env);
  }
  Token end;
  // Code 0 ends the input, so the parser either reduces what it holds or reports a syntax error.
  tqlParse(parser, 0, &end, &env);
  tqlParseFree(parser, std::free);
  return env.getError().getError();
}

}  // namespace

TEST(TQLParser, AStatementOrAnError) {
  // One environment serves every case, so each check reads the state left by the latest parse.
  TQLExecEnv env(nullptr, nullptr);
  const struct {
    const char* text;
    eParseOutcome outcome;
    const char* error;
  } cases[] = {
      {"BEGIN TRANSACTION GO", kParseSuccess, ""},
      {"quit GO", kParseSuccess, ""},
      {"BEGIN GO", kParseSyntaxError, "syntax error near the token go\n"},
      {"BEGIN TRANSACTION", kParseSyntaxError, "syntax error near <<EOF>>\n"},
      {"GO GO GO GO GO", kParseSyntaxError, "syntax error near the token go\n"},
      {"DROP TYPE x GO", kParseSyntaxError, "syntax error near the string 'x'\n"},
      {"CREATE DATABASE 12 GO", kParseSyntaxError, "syntax error near the integer 12\n"},
      {"CREATE OBJECT TYPE [w # : integer;] GO", kParseSyntaxError,
       "syntax error near the character 0x23\n"},
      {"COMMIT TRANSACTION GO GO", kParseSyntaxError, "syntax error near the token go\n"},
      {"", kParseSyntaxError, "syntax error near <<EOF>>\n"},
      {"BEGIN =< GO", kParseSyntaxError, "syntax error near the token =<\n"},
      {"BEGIN Gap? GO", kParseSyntaxError, "syntax error near the token gap?\n"},
      {"BEGIN TRANSACTION .. GO", kParseSyntaxError, "syntax error near the token ..\n"},
      {"CREATE OBJECT TYPE [", kParseSyntaxError, "syntax error near <<EOF>>\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseStatement(env, c.text), c.outcome) << c.text;
    EXPECT_EQ(env.getError().getError(), c.error) << c.text;
    // A statement is built exactly when the parse succeeds.
    EXPECT_EQ(env.getStatement() != nullptr, c.outcome == kParseSuccess) << c.text;
    EXPECT_EQ(env.getSyntaxError(), c.outcome == kParseSyntaxError) << c.text;
  }
}

/* After a syntax error the next message waits for three shifted tokens. */
TEST(TQLParser, OneMessageUntilThreeTokensAreShifted) {
  EXPECT_EQ(feed({kBegin, kBegin, kTransaction, kBegin}), "syntax error near the token t\n");
  // The first GO gives one message; BEGIN TRANSACTION GO then shifts three tokens, so the final
  // GO's error is reported again, making two messages.
  EXPECT_EQ(feed({kGo, kBegin, kTransaction, kGo, kGo}),
            "syntax error near the token t\nsyntax error near the token t\n");
  // An unknown character code still yields a single message.
  EXPECT_EQ(feed({kTQLUnknownCharacterCode}), "syntax error near the token t\n");
}
