/*
 * What the parser reports to the execution environment.
 */
#include "monadex/foundation/token.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_parser.h"
#include "tql_grammar.h"

// Gives the grammar's code for an unknown character to code that does not include the grammar
// header.
const int kTQLUnknownCharacterCode = TQL_UNKNOWN_CHARACTER;

// Raises the syntax-error flag and then appends a message that names the token where parsing
// stopped.
void tqlSyntaxError(TQLExecEnv* env, const Token* token) {
  env->setSyntaxError(true);
  env->getError().appendError("syntax error near " + token->getTokenDescription() + "\n");
}

// Adds the message and then raises the overflow flag.
void tqlStackOverflow(TQLExecEnv* env) {
  env->getError().appendError("stack overflow. Bailing out...\n");
  env->setParserStackOverflow(true);
}
