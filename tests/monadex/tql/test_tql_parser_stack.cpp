/*
 * The parser's stack: 2000 entries, the bottom one included.  The TQL
 * grammar does not yet nest deep enough to fill it, so a grammar of
 * nothing but nesting, generated with the same depth and handlers, fills
 * it here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "monadex/foundation/token.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_parser.h"
#include "nesting_grammar.h"

void* nestingParseAlloc(void* (*allocate)(size_t));
void nestingParse(void* parser, int code, Token* token, TQLExecEnv* env);
void nestingParseFree(void* parser, void (*release)(void*));

namespace {

struct Outcome {
  bool accepted; /* the top rule was reduced */
  bool overflow;
  bool syntaxError;
  std::string error;
};

/* Feeds depth OPENs, an ATOM, depth CLOSEs and END, each with a token of
 * its own, as the driver does: the token that did not fit is deleted here
 * and nothing is fed after an overflow. */
Outcome nest(int depth) {
  TQLExecEnv env(nullptr, nullptr);
  void* parser = nestingParseAlloc(std::malloc);
  auto feed = [&](int code) {
    if (env.getParserStackOverflow()) {
      return;
    }
    Token* token = newToken();
    nestingParse(parser, code, token, &env);
    if (env.getParserStackOverflow()) {
      delete token;
    }
  };
  for (int i = 0; i < depth; ++i) {
    feed(NESTING_OPEN);
  }
  feed(NESTING_ATOM);
  for (int i = 0; i < depth; ++i) {
    feed(NESTING_CLOSE);
  }
  feed(NESTING_END);
  if (!env.getParserStackOverflow()) {
    Token end;
    nestingParse(parser, 0, &end, &env);
  }
  nestingParseFree(parser, std::free);
  return {env.getQuit(), env.getParserStackOverflow(), env.getSyntaxError(),
          env.getError().getError()};
}

}  // namespace

/* At the deepest point the stack holds the bottom entry, one entry per
 * OPEN, the innermost nest and the CLOSE after it: 1997 OPENs fill all
 * 2000 entries, 1998 do not fit.  Whatever the stack held is deleted
 * either way (the leak checker watches). */
TEST(TQLParserStack, OverflowAtTheLastEntry) {
  const int fits = TQL_PARSER_STACK_DEPTH - 3;
  Outcome outcome = nest(fits);
  EXPECT_TRUE(outcome.accepted);
  EXPECT_FALSE(outcome.overflow);
  EXPECT_FALSE(outcome.syntaxError);
  EXPECT_EQ(outcome.error, "");

  outcome = nest(fits + 1);
  EXPECT_TRUE(outcome.overflow);
  EXPECT_FALSE(outcome.syntaxError);
  EXPECT_EQ(outcome.error, "stack overflow. Bailing out...\n");
  EXPECT_FALSE(outcome.accepted);
}
