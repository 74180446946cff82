/*
 * The prepared statements of one SQLite connection, kept by their SQL text
 * so that a query asked again is not parsed again.
 *
 * The connection takes a kept statement out with take, or prepares one and
 * adds it (it is then out as well), and gives it back with release, which
 * resets it: a kept statement stands on no row and holds no lock.  At most
 * `capacity` statements are kept; the one used longest ago goes first, but
 * never one that is out.  clear finalizes every statement; the connection
 * calls it when the schema changed (a kept statement would only fail at
 * its first step) and before it closes the file (a prepared statement
 * keeps the file open), never while a statement is out.
 *
 * The caller prepares, so this file does not choose SQLite's preparer.
 * One connection, one thread.
 */
#ifndef STATEMENT_CACHE_H
#define STATEMENT_CACHE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct sqlite3_stmt;

/* A kept statement and the text it was prepared from.  Whoever has it out
 * may replace the statement (a stale one prepared again); the cache
 * finalizes what it holds. */
struct KeptStatement {
  sqlite3_stmt* statement = nullptr;
  const std::string* text = nullptr;
  uint64_t lastUse = 0;
  bool out = false;
};

class StatementCache {
public:
  explicit StatementCache(size_t capacity) : m_capacity(capacity), m_clock(0) {}
  ~StatementCache() { clear(); }

  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  /* The statement kept for the text, now out; null when none is kept. */
  KeptStatement* take(const std::string& text);
  /* Keeps a statement just prepared from the text; it is out.  One it
   * cannot keep (no memory) it finalizes before the failure goes on. */
  KeptStatement* add(const std::string& text, sqlite3_stmt* statement);
  /* Resets the statement, clears its parameters and keeps it. */
  void release(KeptStatement* entry);
  /* Finalizes every statement; none may be out. */
  void clear();

  size_t size() const { return m_entries.size(); }

private:
  void evictOne();

  size_t m_capacity;
  uint64_t m_clock;
  std::unordered_map<std::string, KeptStatement> m_entries;
};

#endif
