/*
 * A grammar of nothing but nesting, for the tests of the parser engine's
 * stack: it is generated with the TQL parser's stack depth and error
 * handlers, so that a test can fill the stack to its last entry.
 */

%name nestingParse
%token_prefix NESTING_
%token_type {Token*}
%extra_argument {TQLExecEnv* pEE}
%start_symbol top
%stack_size TQL_PARSER_STACK_DEPTH

%token OPEN CLOSE ATOM END.

%include {
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_parser.h"
#include "token.h"
}

%syntax_error {
  (void)yymajor;
  tqlSyntaxError(pEE, TOKEN);
}
%parse_failure { pEE->setSyntaxError(true); }
%stack_overflow { tqlStackOverflow(pEE); }

%token_destructor {
  (void)pEE;
  delete $$;
}

/* The top rule raises a flag of the environment (any will do), so that the
 * test sees the parse finish. */
top ::= nest END. { pEE->setQuit(true); }
nest ::= OPEN nest CLOSE. { (void)pEE; }
nest ::= ATOM. { (void)pEE; }
