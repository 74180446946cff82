/*
 * The SQL function REGEXP(pattern, subject) on a connection, so that
 * "subject REGEXP pattern" may stand in a pre-query: true (1) where the
 * query evaluation's "~" would match, false (0) elsewhere.
 *
 * It matches with TQLRegex, as the evaluation does: the pattern compiled
 * byte for byte with no options (JIT where the library has one; a JIT
 * failure is no error), every match under the same limits, a limit
 * reached counting as no match.  The pattern is compiled once per
 * statement.  A pattern that does not compile fails the statement with
 * PCRE2's message; a NULL subject matches nothing.
 */
#ifndef SQLITE_REGEXP_H
#define SQLITE_REGEXP_H

struct sqlite3;

/* SQLite's result code. */
int registerRegexpFunction(sqlite3* db);

#endif
