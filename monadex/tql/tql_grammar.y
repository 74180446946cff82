/*
 * The grammar of TQL, for the lemon parser generator.
 *
 * One statement followed by GO is one parse: the splitter cuts the text
 * after every GO and the driver feeds the parser the tokens of one
 * statement, then the end of the text.  The action of the top rule hands
 * the statement to the execution environment.
 *
 * Values on the stack belong to the stack: a token until an action takes
 * it (an action that keeps a token's string takes the string and deletes
 * the token), a nonterminal's value until an action moves it into what it
 * builds.  Whatever is popped without an action (after a syntax error, on
 * a stack overflow, when the parser is freed) is deleted by the
 * destructors below, so a failed parse leaks nothing.
 *
 * The grammar declares no error symbol: a syntax error is reported once
 * (three tokens must be shifted before another is), the offending token is
 * deleted, and at the end of the text the parse fails.  The end of the text
 * comes with the driver's last token, which the driver deletes.
 */

%name tqlParse
%token_prefix TQL_
%token_type {Token*}
%extra_argument {TQLExecEnv* env}
%start_symbol statement_go

/* The stack holds this many entries, the bottom one included. */
%stack_size TQL_PARSER_STACK_DEPTH

/* The terminals in the order of their codes, 1 to 130; the unknown
 * character, which no rule accepts, comes last. */
%token GO CREATE DATABASE IDENTIFIER STRING_LITERAL INITIALIZE USE WITH KEY
       USING ENCODING DROP VACUUM ANALYZE INDEXES ON OBJECT
       OPEN_SQUARE_BRACKET CLOSE_SQUARE_BRACKET TYPE TYPES BEGIN TRANSACTION
       COMMIT ABORT MULTIPLE RANGE OBJECTS SINGLE MONAD HAVING UNIQUE FIRST
       MONADS AND LAST WITHOUT COLON SEMICOLON LIST OF INTEGER STRING ASCII
       ID_D SET INDEX IF NOT EXISTS FROM OPEN_BRACKET INTEGER_LITERAL
       CLOSE_BRACKET DEFAULT COMPUTED UPDATE REMOVE ADD INSERT DELETE GET
       CALCULATION UNION DIFFERENCE INTERSECT SELECT SETS ALL REPLACE COMMA
       EQUALS OPEN_BRACE CLOSE_BRACE ENUMERATION ENUM DASH NIL SEGMENT IN
       FOCUS MAX MAX_M FEATURE RETURNING FULL SHEAF FLAT WHERE AT AGGREGATE
       FEATURES MIN SUM COUNT STAR ENUMERATIONS CONSTANTS MIN_M BECOMES ID_DS
       BY QUIT EXCLAMATION OR NOTEXIST NOTEXISTS AS MARKS NORETRIEVE RETRIEVE
       PART_OF STARTS_IN OVERLAP UNIVERSE SUBSTRATE LESS_THAN GREATER_THAN
       UNEQUAL LESS_THAN_OR_EQUAL GREATER_THAN_OR_EQUAL TILDE NOT_TILDE HAS
       DOT UNORDEREDGROUP GAP_WITH_OPT GAP DOT_DOT BETWEEN UNKNOWN_CHARACTER.

%include {
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_parser.h"
#include "monadex/tql/tql_statement.h"
#include "tql_database_statements.h"
#include "tql_quit_statement.h"
#include "monadex/foundation/token.h"
}

/* The end of the text is named by the driver's last token ("<<EOF>>", or
 * the NUL byte that ended the text early). */
%syntax_error {
  (void)yymajor;
  tqlSyntaxError(env, TOKEN);
}
%parse_failure { env->setSyntaxError(true); }
%stack_overflow { tqlStackOverflow(env); }

/* Destructors need nothing of the environment. */
%token_destructor {
  (void)env;
  delete $$;
}

%type statement {Statement*}
%destructor statement { delete $$; }
%type begin_transaction_statement {Statement*}
%destructor begin_transaction_statement { delete $$; }
%type commit_transaction_statement {Statement*}
%destructor commit_transaction_statement { delete $$; }
%type abort_transaction_statement {Statement*}
%destructor abort_transaction_statement { delete $$; }
%type quit_statement {Statement*}
%destructor quit_statement { delete $$; }

/*
 * The top rule and the statements.
 */

statement_go ::= statement(S) GO. { Statement::handOver(env, S); }

statement(A) ::= quit_statement(S). { A = S; }
statement(A) ::= begin_transaction_statement(S). { A = S; }
statement(A) ::= commit_transaction_statement(S). { A = S; }
statement(A) ::= abort_transaction_statement(S). { A = S; }

/*
 * Transactions.
 */

begin_transaction_statement(A) ::= BEGIN TRANSACTION. {
  A = new BeginTransactionStatement(env);
}
commit_transaction_statement(A) ::= COMMIT TRANSACTION. {
  A = new CommitTransactionStatement(env);
}
abort_transaction_statement(A) ::= ABORT TRANSACTION. {
  A = new AbortTransactionStatement(env);
}

/*
 * QUIT.
 */

quit_statement(A) ::= QUIT. { A = new QuitStatement(env); }
