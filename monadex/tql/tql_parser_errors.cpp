/*
 * What the parser reports to the execution environment.
 */
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_parser.h"
#include "tql_grammar.h"
#include "token.h"

const int kTQLUnknownCharacterCode = TQL_UNKNOWN_CHARACTER;

void tqlSyntaxError(TQLExecEnv* pEE, const Token* token) {
  pEE->setSyntaxError(true);
  pEE->getError().appendError("syntax error near " + token->getTokenDescription() + "\n");
}

void tqlStackOverflow(TQLExecEnv* pEE) {
  pEE->getError().appendError("stack overflow. Bailing out...\n");
  pEE->setParserStackOverflow(true);
}
