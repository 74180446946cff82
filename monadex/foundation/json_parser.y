/*
 * The grammar of the JSON reader, for the lemon parser generator.
 *
 * The elements of a list are collected in the order of the text and the
 * list value reverses them, so lists come out last element first.  Members
 * go into the object's map in the order of the text, and a later member
 * replaces an earlier one of the same name; a member goes into the map as
 * it is read, with no record of its own.  Tokens go back to the scanner
 * (destroyToken), which hands them out again.
 *
 * A syntax error is reported once, with the token that the parser could not
 * take; the reader then feeds only the end of the input, which fails.
 */

%name jsonParser
%token_prefix JSON_
%token_type {Token*}
%extra_argument {JSONReader* reader}
%start_symbol json

/* The stack holds 100 entries, the start entry included. */
%stack_size 100

%token LBRACE RBRACE COMMA STRING COLON LBRACKET RBRACKET TRUE FALSE NULL INTEGER.

%include {
#include <memory>
#include <utility>

#include "json_parser_glue.h"
#include "monadex/foundation/json_scanner.h"
#include "monadex/foundation/json.h"
#include "monadex/foundation/json_reader.h"
#include "monadex/foundation/token.h"
}

%code {
static_assert(JSON_LBRACE == kJSONTokenLeftBrace &&
                  JSON_RBRACE == kJSONTokenRightBrace &&
                  JSON_COMMA == kJSONTokenComma &&
                  JSON_STRING == kJSONTokenString &&
                  JSON_COLON == kJSONTokenColon &&
                  JSON_LBRACKET == kJSONTokenLeftBracket &&
                  JSON_RBRACKET == kJSONTokenRightBracket &&
                  JSON_TRUE == kJSONTokenTrue &&
                  JSON_FALSE == kJSONTokenFalse &&
                  JSON_NULL == kJSONTokenNull &&
                  JSON_INTEGER == kJSONTokenInteger,
              "the scanner's token kinds are the parser's terminal codes");

void* jsonParserCreate(void* (*allocate)(size_t)) {
  return jsonParserAlloc(allocate);
}

void jsonParserPush(void* parser, int kind, Token* token, JSONReader* reader) {
  jsonParser(parser, kind, token, reader);
}
}

/* The end of the input is named "<<EOF>>" whatever came with it. */
%syntax_error { reader->syntaxError(yymajor == 0 ? nullptr : TOKEN); }
%parse_failure { reader->setErrorFlag(); }

/* A text nested deeper than the stack is refused: the reader reports the
 * token that found no room.  Three tokens of grace, as after a syntax error,
 * keep the end of the input from adding a second message. */
%stack_overflow {
  yypParser->yyerrcnt = 3;
  reader->setStackOverflow();
}

%token_destructor { reader->destroyToken($$); }

%type value {JSONValue*}
%type object {JSONValue*}
%type list {JSONValue*}
%type string {JSONValue*}
%type integer {JSONValue*}
%type boolean {JSONValue*}
%type null {JSONValue*}
%destructor value { delete $$; }
%destructor object { delete $$; }
%destructor list { delete $$; }
%destructor string { delete $$; }
%destructor integer { delete $$; }
%destructor boolean { delete $$; }
%destructor null { delete $$; }

%type members {JSONObjectMap*}
%destructor members { delete $$; }
%type values {JSONValueList*}
%destructor values { delete $$; }

json ::= value(V). { reader->setResult(V); }

value(A) ::= object(B). { A = B; }
value(A) ::= list(B). { A = B; }
value(A) ::= string(B). { A = B; }
value(A) ::= integer(B). { A = B; }
value(A) ::= boolean(B). { A = B; }
value(A) ::= null(B). { A = B; }

object(A) ::= LBRACE members(M) optcomma RBRACE. {
  A = new JSONValue(std::unique_ptr<JSONObjectMap>(M));
}
object(A) ::= LBRACE RBRACE. {
  A = new JSONValue(std::unique_ptr<JSONObjectMap>(new JSONObjectMap()));
}

optcomma ::= COMMA.
optcomma ::= .

members(A) ::= STRING(S) COLON value(V). {
  A = new JSONObjectMap();
  A->emplace(std::move(*S->stringValue), std::unique_ptr<JSONValue>(V));
  reader->destroyToken(S);
}
members(A) ::= members(M) COMMA STRING(S) COLON value(V). {
  A = M;
  A->insert_or_assign(std::move(*S->stringValue), std::unique_ptr<JSONValue>(V));
  reader->destroyToken(S);
}

list(A) ::= LBRACKET RBRACKET. {
  A = new JSONValue(std::unique_ptr<JSONValueList>(new JSONValueList()));
}
list(A) ::= LBRACKET values(E) optcomma RBRACKET. {
  A = new JSONValue(std::unique_ptr<JSONValueList>(E));
}

values(A) ::= value(V). {
  A = new JSONValueList();
  A->emplace_back(V);
}
values(A) ::= values(E) COMMA value(V). {
  A = E;
  A->emplace_back(V);
}

string(A) ::= STRING(S). {
  A = new JSONValue(std::move(S->stringValue));
  reader->destroyToken(S);
}
boolean(A) ::= TRUE. { A = new JSONValue(true); }
boolean(A) ::= FALSE. { A = new JSONValue(false); }
null(A) ::= NULL. { A = new JSONValue(); }
integer(A) ::= INTEGER(I). {
  A = new JSONValue(I->integerValue);
  reader->destroyToken(I);
}
