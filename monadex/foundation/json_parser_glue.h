/*
 * The JSON parser (json_parser.y) as JSONReader drives it: a table-driven
 * LALR(1) push parser with a stack of 100 entries, fed one token at a time.
 * Every token pushed belongs to the parser, which reports its results and
 * errors to the reader.  Only the reader and the grammar use this.
 */
#ifndef JSON_PARSER_GLUE_H
#define JSON_PARSER_GLUE_H

#include <cstddef>

class JSONReader;
struct Token;

void* jsonParserCreate(void* (*allocate)(size_t));
void jsonParserPush(void* parser, int kind, Token* token, JSONReader* reader);
void jsonParserFree(void* parser, void (*release)(void*));

#endif
