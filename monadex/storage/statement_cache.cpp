/*
 * The prepared statements of one SQLite connection.
 */
#include "statement_cache.h"

#include <sqlite3.h>

#include <cassert>
#include <utility>

KeptStatement* StatementCache::take(const std::string& text) {
  auto found = m_entries.find(text);
  if (found == m_entries.end()) {
    return nullptr;
  }
  KeptStatement& entry = found->second;
  assert(!entry.out);
  entry.out = true;
  entry.lastUse = ++m_clock;
  return &entry;
}

KeptStatement* StatementCache::add(const std::string& text, sqlite3_stmt* statement) {
  if (m_entries.size() >= m_capacity) {
    evictOne();
  }
  /* A statement that cannot be kept (no memory for its entry) is
   * finalized: left unfinalized it would keep the connection from closing. */
  std::pair<std::unordered_map<std::string, KeptStatement>::iterator, bool> added;
  try {
    added = m_entries.emplace(text, KeptStatement());
  } catch (...) {
    sqlite3_finalize(statement);
    throw;
  }
  assert(added.second);
  KeptStatement& entry = added.first->second;
  entry.statement = statement;
  entry.text = &added.first->first;
  entry.out = true;
  entry.lastUse = ++m_clock;
  return &entry;
}

void StatementCache::release(KeptStatement* entry) {
  sqlite3_reset(entry->statement);
  sqlite3_clear_bindings(entry->statement);
  entry->out = false;
}

void StatementCache::clear() {
  for (auto& kept : m_entries) {
    assert(!kept.second.out);
    sqlite3_finalize(kept.second.statement);
  }
  m_entries.clear();
}

/* The one used longest ago among those that are in; with every one out
 * (the connection has one statement out at a time) the cache grows. */
void StatementCache::evictOne() {
  auto oldest = m_entries.end();
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (!it->second.out &&
        (oldest == m_entries.end() || it->second.lastUse < oldest->second.lastUse)) {
      oldest = it;
    }
  }
  if (oldest != m_entries.end()) {
    sqlite3_finalize(oldest->second.statement);
    m_entries.erase(oldest);
  }
}
