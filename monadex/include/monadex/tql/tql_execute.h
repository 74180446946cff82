/*
 * The driver: runs TQL text statement by statement.
 *
 * The text is cut into statements (TQLGQScanner); each non-blank one gets
 * " GO" appended and is scanned, parsed and run through its passes, weed,
 * symbol, type, monads and exec.  Two booleans come back per statement and,
 * as conjunctions, for the whole text: the database success (no database
 * operation failed) and the compiler success (the text is valid TQL).
 * Blank statements take no part; QUIT ends the text.
 *
 * From its symbol pass to its end a statement holds what it does with the
 * database asks for (Statement::access, StatementLock): another
 * connection's commit lands before it or after it, never inside it.  A
 * reading or writing statement that cannot have its lock, or whose
 * database file was replaced or removed (the name leads elsewhere now),
 * fails in its symbol pass as a database failure; a database or
 * transaction statement runs, and finds the old file's steps refused.
 *
 * With printing on, the driver writes the result document through the
 * environment's output writer: in XML a tql_results element (declaration
 * and document type declaration first) with one tql_result per statement,
 * in JSON an object holding a "tql_results" list, in console text only the
 * statements' results.  With error reporting on and console output, a
 * failed statement is reported on the standard error stream together with
 * its text, in which the string after WITH KEY is written as '***'.
 *
 * Statement failures never raise; they come back in the booleans, the
 * error text of the environment and the backend's error message.
 */
#ifndef MONADEX_TQL_TQL_EXECUTE_H
#define MONADEX_TQL_TQL_EXECUTE_H

#include <istream>
#include <string>

class TQLExecCallback;
class TQLExecEnv;

/* What parseTQL comes to. */
enum eParseOutcome { kParseSuccess = 0, kParseSyntaxError = 1, kParseStackOverflow = 2 };

bool executeTQLText(TQLExecEnv* env, const std::string& text, bool& compiler_success,
                    bool print_result, bool report_error, TQLExecCallback* callback);
bool executeTQLStream(TQLExecEnv* env, std::istream& input, bool& compiler_success,
                      bool print_result, bool report_error, TQLExecCallback* callback);

/* One statement, its text ending in GO. */
void executeStatement(TQLExecEnv* env, const std::string& text, bool& db_success,
                      bool& compiler_success, bool print_result, bool report_error);

/* The passes of the statement the parser left in the environment; the
 * database success.  A failing pass puts its verdict line in front of the
 * environment's error text; a writing statement whose writes could not be
 * committed at its end fails as its exec would. */
bool runPasses(TQLExecEnv* env, bool& compiler_success);

/* Parses the text of the environment's scanner into its statement slot. */
eParseOutcome parseTQL(TQLExecEnv* env);

/* A statement's status in the result document and, on failure, where and
 * why it failed (the stage, the backend's and the compiler's messages). */
void printStatementStatus(TQLExecEnv* env, bool db_success, bool compiler_success);

/* The banner of a failed statement on the standard error stream. */
void reportStatementError(TQLExecEnv* env, const std::string& text, bool db_success);

/* The statement as error reports show it: the string after WITH KEY is
 * written '***'. */
std::string maskKeys(const std::string& text);

#endif
