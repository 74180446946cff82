/*
 * The TQL parser: a table-driven LALR(1) push parser that lemon generates
 * from tql_grammar.y.
 *
 * One parser per statement: tqlParseAlloc makes it, tqlParse feeds it one
 * token at a time (the token is the parser's from then on; the end of the
 * text, code 0, stays the caller's), tqlParseFree deletes whatever its
 * stack still holds and frees it.  The rule actions build the statement
 * and hand it to the execution environment.
 *
 * Errors reach the environment: a syntax error sets its syntax-error flag
 * and appends "syntax error near ..." to its error text; a stack overflow
 * empties the stack, appends "stack overflow. Bailing out..." and sets the
 * overflow flag.  The token that did not fit is not consumed: the caller
 * deletes it and feeds nothing more.
 */
#ifndef MONADEX_TQL_TQL_PARSER_H
#define MONADEX_TQL_TQL_PARSER_H

#include <cstddef>

class TQLExecEnv;
struct Token;

/* The entries of the parser's stack, the bottom one included. */
#define TQL_PARSER_STACK_DEPTH 2000

/* A code of no terminal of the grammar, for the unknown-character token. */
extern const int kTQLUnknownCharacterCode;

void* tqlParseAlloc(void* (*allocate)(size_t));
void tqlParse(void* parser, int code, Token* token, TQLExecEnv* env);
void tqlParseFree(void* parser, void (*release)(void*));
/* After tqlParse threw with the token of that code: takes the entries of
 * the rule whose action threw off the stack without deleting their values
 * (what the action had not handed on yet is lost), so that tqlParseFree
 * deletes only whole values.  The token fed was not taken and stays the
 * caller's. */
void tqlParseAbandonReduction(void* parser, int code);

/* What the grammar's error handlers do. */
void tqlSyntaxError(TQLExecEnv* env, const Token* token);
void tqlStackOverflow(TQLExecEnv* env);

#endif
