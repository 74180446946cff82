/*
 * The in-memory cache of the string sets of FROM SET features: per object
 * type and feature column, the strings of its string-set table under their
 * id_ds, so that reading many objects runs no query per value and a string
 * looked up or inserted once is found again without SQL.
 */
#ifndef STRING_SET_CACHE_H
#define STRING_SET_CACHE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "monadex/foundation/monadex_types.h"

class SetOfMonads;
class Table;

/*
 * The cached part of one string-set table.  Holds only pairs that are in
 * the table.  The reverse map is built at the first lookup by string and
 * kept in step from then on.
 */
class StringSetCacheEntry {
public:
  StringSetCacheEntry(int32_t objectTypeId, const std::string& featureColumn)
      : m_objectTypeId(objectTypeId),
        m_featureColumn(featureColumn),
        m_isLoaded(false),
        m_isReverseBuilt(false) {}

  StringSetCacheEntry(const StringSetCacheEntry&) = delete;
  StringSetCacheEntry& operator=(const StringSetCacheEntry&) = delete;

  int32_t getObjectTypeId() const { return m_objectTypeId; }
  const std::string& getFeatureColumn() const { return m_featureColumn; }

  /* Replaces any string under id_d; the entry is then no longer loaded. */
  void addString(id_d_t id_d, const std::string& text);
  /* text is left alone when id_d is not cached. */
  bool findString(id_d_t id_d, std::string& text) const;
  /* A text cached under several id_ds gives the highest of them as the map
   * was built, or the last one added afterwards. */
  bool findID_D(const std::string& text, id_d_t& id_d);

  /* Adds every cached id_d to set as a monad. */
  void addID_Ds(SetOfMonads& set) const;
  /* One row per string, in ascending id_d order, after the table's rows. */
  void appendStrings(Table& table) const;

  /* Loaded: the entry holds the whole table. */
  bool getIsLoaded() const { return m_isLoaded; }
  void setIsLoaded(bool isLoaded) { m_isLoaded = isLoaded; }

private:
  int32_t m_objectTypeId;
  std::string m_featureColumn;
  std::map<id_d_t, std::string> m_byId_d;
  std::map<std::string, id_d_t> m_byString;
  bool m_isLoaded;
  bool m_isReverseBuilt;
};

class StringSetCache {
public:
  StringSetCache() {}
  ~StringSetCache() { clear(); }

  StringSetCache(const StringSetCache&) = delete;
  StringSetCache& operator=(const StringSetCache&) = delete;

  void clear();

  /* Never null: an absent entry is created empty. */
  StringSetCacheEntry* getEntry(int32_t objectTypeId, const std::string& featureColumn);

  void addString(int32_t objectTypeId, const std::string& featureColumn, id_d_t id_d,
                 const std::string& text);
  /* The finders never create an entry. */
  bool findString(int32_t objectTypeId, const std::string& featureColumn, id_d_t id_d,
                  std::string& text) const;
  bool findID_D(int32_t objectTypeId, const std::string& featureColumn,
                const std::string& text, id_d_t& id_d);
  /* Forgets the entry of a string set whose table is gone. */
  void erase(int32_t objectTypeId, const std::string& featureColumn);

  size_t entryCount() const { return m_entries.size(); }
  /* Changes whenever entries are dropped (clear, erase): whoever keeps
   * pointers to entries looks them up again when it has changed. */
  uint32_t getGeneration() const { return m_generation; }

private:
  /* (object type id, feature column name): by id, then byte by byte. */
  typedef std::pair<int32_t, std::string> Key;

  StringSetCacheEntry* findEntry(int32_t objectTypeId, const std::string& featureColumn) const;

  std::map<Key, std::unique_ptr<StringSetCacheEntry>> m_entries;
  uint32_t m_generation = 0;
};

#endif
