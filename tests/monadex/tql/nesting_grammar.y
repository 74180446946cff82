/*
 * A grammar of nothing but nesting, for the tests of the parser engine's
 * stack: it is generated with the TQL parser's stack depth and error
 * handlers, so that a test can fill the stack to its last entry.
 */

%name nestingParse
%token_prefix NESTING_
%token_type {Token*}
%extra_argument {TQLExecEnv* env}
%start_symbol top
%stack_size TQL_PARSER_STACK_DEPTH

%token OPEN CLOSE ATOM END.

%include {
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_parser.h"
#include "monadex/foundation/token.h"
}

%syntax_error {
  (void)yymajor;
  tqlSyntaxError(env, TOKEN);
}
%parse_failure { env->setSyntaxError(true); }
%stack_overflow { tqlStackOverflow(env); }

%token_destructor {
  (void)env;
  delete $$;
}

/* The top rule raises a flag of the environment (any will do), so that the
 * test sees the parse finish. */
top ::= nest END. { env->setQuit(true); }
nest ::= OPEN nest CLOSE. { (void)env; }
nest ::= ATOM. { (void)env; }
