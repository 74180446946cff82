/*
 * REGEXP for SQLite, on TQLRegex (see sqlite_regexp.h).
 */
#include "sqlite_regexp.h"

#include <sqlite3.h>

#include <cstddef>
#include <memory>
#include <string>

#include "monadex/foundation/tql_regex.h"

namespace {

// The cleanup SQLite calls on auxiliary data: it frees a pattern kept with the statement once
// SQLite drops it, for example when the pattern argument changes or the statement is finalized.
void deleteRegex(void* regex) { delete static_cast<TQLRegex*>(regex); }

/* The statement's compiled pattern: kept by SQLite beside the pattern
 * argument while that stays the same. */
void regexpFunction(sqlite3_context* context, int, sqlite3_value** args) {
  // Owns a pattern compiled on this call until it is handed to SQLite at the end; on the early
  // return after a failed compile it is freed here.
  std::unique_ptr<TQLRegex> compiled;
  // Slot 0 belongs to the pattern argument; it is null on the first row of a statement and after
  // the pattern value changed, and the pattern is compiled again then.
  TQLRegex* regex = static_cast<TQLRegex*>(sqlite3_get_auxdata(context, 0));
  if (regex == nullptr) {
    // A NULL pattern gives a null pointer and 0 bytes here, and is compiled as an empty pattern.
    const char* pattern = static_cast<const char*>(sqlite3_value_blob(args[0]));
    const int length = sqlite3_value_bytes(args[0]);
    std::string error_text;
    size_t error_offset = 0;
    compiled = TQLRegex::compile(std::string(pattern ? pattern : "", static_cast<size_t>(length)),
                                 error_text, error_offset);
    if (!compiled) {
      sqlite3_result_error(context, error_text.c_str(), -1);
      return;
    }
    regex = compiled.get();
  }
  const unsigned char* subject = sqlite3_value_text(args[1]);
  if (subject == nullptr) {
    sqlite3_result_int(context, 0);
  } else {
    const int matched = regex->match(reinterpret_cast<const char*>(subject),
                                     static_cast<size_t>(sqlite3_value_bytes(args[1])));
    // A match count above zero is a match; zero or a negative value, which includes a limit
    // reached, answers 0.
    sqlite3_result_int(context, matched > 0 ? 1 : 0);
  }
  /* Last, since SQLite may delete it at once. */
  if (compiled) {
    // release hands ownership to SQLite, which calls deleteRegex when it lets the pattern go.
    sqlite3_set_auxdata(context, 0, compiled.release(), deleteRegex);
  }
}

}  // namespace

int registerRegexpFunction(sqlite3* db) {
  return sqlite3_create_function_v2(db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    nullptr, regexpFunction, nullptr, nullptr, nullptr);
}
