/*
 * The string-set cache.
 */
#include "monadex/omfdb/string_set_cache.h"

#include "monadex/foundation/monads.h"
#include "monadex/foundation/table.h"

void StringSetCacheEntry::addString(id_d_t id_d, const std::string& text) {
  // Any added string marks the entry as not loaded, whether it came from a table read or a single
  // lookup.
  m_isLoaded = false;
  m_byId_d[id_d] = text;
  // The reverse map is kept in step only once findID_D has built it; before that, findID_D builds
  // it from the forward map.
  if (m_isReverseBuilt) {
    // A text already in the reverse map now points to this id_d.
    m_byString[text] = id_d;
  }
}

// Reads the forward map only, so it needs no reverse map and stays const.
bool StringSetCacheEntry::findString(id_d_t id_d, std::string& text) const {
  auto found = m_byId_d.find(id_d);
  if (found == m_byId_d.end()) {
    return false;
  }
  text = found->second;
  return true;
}

/* Built in ascending id_d order, so that a text held twice ends on its
 * highest id_d. */
bool StringSetCacheEntry::findID_D(const std::string& text, id_d_t& id_d) {
  if (!m_isReverseBuilt) {
    for (const auto& pair : m_byId_d) {
      m_byString[pair.second] = pair.first;
    }
    m_isReverseBuilt = true;
  }
  auto found = m_byString.find(text);
  if (found == m_byString.end()) {
    return false;
  }
  id_d = found->second;
  return true;
}

// Each cached id_d becomes a single monad in set, in ascending order.
void StringSetCacheEntry::addID_Ds(SetOfMonads& set) const {
  for (const auto& pair : m_byId_d) {
    set.add(pair.first);
  }
}

void StringSetCacheEntry::appendStrings(Table& table) const {
  for (const auto& pair : m_byId_d) {
    table.newline();
    table.append(pair.second);
  }
}

// Drops every entry and bumps m_generation, as erase does; pointers from getEntry dangle
// afterwards.
void StringSetCache::clear() {
  m_entries.clear();
  ++m_generation;
}

StringSetCacheEntry* StringSetCache::findEntry(int32_t objectTypeId,
                                               const std::string& featureColumn) const {
  // Looks up without creating, unlike getEntry.
  auto found = m_entries.find(Key(objectTypeId, featureColumn));
  return found == m_entries.end() ? nullptr : found->second.get();
}

StringSetCacheEntry* StringSetCache::getEntry(int32_t objectTypeId,
                                              const std::string& featureColumn) {
  // operator[] inserts an empty pointer for a new key, which the next lines fill, so each key gets
  // exactly one entry owned by the cache.
  std::unique_ptr<StringSetCacheEntry>& entry = m_entries[Key(objectTypeId, featureColumn)];
  if (!entry) {
    entry.reset(new StringSetCacheEntry(objectTypeId, featureColumn));
  }
  return entry.get();
}

void StringSetCache::addString(int32_t objectTypeId, const std::string& featureColumn,
                               id_d_t id_d, const std::string& text) {
  getEntry(objectTypeId, featureColumn)->addString(id_d, text);
}

bool StringSetCache::findString(int32_t objectTypeId, const std::string& featureColumn,
                                id_d_t id_d, std::string& text) const {
  const StringSetCacheEntry* entry = findEntry(objectTypeId, featureColumn);
  return entry != nullptr && entry->findString(id_d, text);
}

bool StringSetCache::findID_D(int32_t objectTypeId, const std::string& featureColumn,
                              const std::string& text, id_d_t& id_d) {
  StringSetCacheEntry* entry = findEntry(objectTypeId, featureColumn);
  // Not const, because the entry's findID_D may build its reverse map.
  return entry != nullptr && entry->findID_D(text, id_d);
}

void StringSetCache::erase(int32_t objectTypeId, const std::string& featureColumn) {
  // Frees the entry, so a pointer from an earlier getEntry for this key must not be used after
  // this call.
  m_entries.erase(Key(objectTypeId, featureColumn));
  ++m_generation;
}
