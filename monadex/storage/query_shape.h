/*
 * The shape of a query: its text with every string literal taken out as a
 * parameter, so that queries that differ only in the strings they compare
 * with (a word asked for, then another) share one prepared statement.
 *
 * makeQueryShape reads a lone SELECT (or WITH), or a lone INSERT or UPDATE
 * (a command written again with other values), and writes its shape: each
 * string literal '...' becomes "?" and its value, unescaped, a text
 * parameter; each "?" of the text stays and takes the next of the numbers
 * given (the numbers of a bound query).  The parameters come in the order
 * of their "?" in the shape, which is the order SQLite numbers them.
 * Identifiers in quotes ("...", [...], `...`), blob literals (X'...') and
 * comments are copied as they are.
 *
 * It answers false, and the text is to be run as it is, when it cannot
 * tell every literal apart with certainty: a text that does not start with
 * one of those words, that holds more than one statement (a ";"), a
 * literal or quoted name left open, a literal with a zero byte (SQLite
 * would end the text there), a "?" with a number or name of its own, or a
 * count of "?" other than the numbers'.  A literal that SQLite reads as a name (AS
 * 'alias', FROM 't': where only a name can stand) is not told apart here;
 * its "?" stands where no parameter can, so the shape does not prepare,
 * and the connection then runs the text as it is (sqlite3conn.cpp).
 *
 * A literal and a text parameter compare alike: neither has an affinity,
 * and both are text in the database's encoding.
 */
#ifndef QUERY_SHAPE_H
#define QUERY_SHAPE_H

#include <cstdint>
#include <string>
#include <vector>

#include "monadex/storage/sqlite3conn.h"

/* shape and parameters are overwritten; their room is used again, so a
 * caller that keeps them across queries allocates little.  numbers may be
 * null: no "?" in the text. */
bool makeQueryShape(const std::string& text, const std::vector<int32_t>* numbers,
                    std::string& shape, std::vector<SQLite3Parameter>& parameters);

#endif
