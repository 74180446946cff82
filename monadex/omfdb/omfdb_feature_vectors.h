/*
 * The feature vectors of a fetch (OmfDB::getFeatureVectors): the select
 * columns and joins of the features to get, and what steers the reading
 * of their values; and the few made last, kept for the next fetches that
 * ask for the same.
 *
 * A fetch of small windows, one after the other, asks for the same
 * features of the same type every time, and making the vectors cost more
 * than a small window's rows.  The vectors depend only on what is asked:
 * the type (its lower-cased name, id and range type) and the features'
 * retrieved names and types, in order; and on the string-set cache, whose
 * entries they point to, so an entry is only taken while that cache's
 * generation is the one it was made in.  Vectors that looked at the
 * database itself (a table name too long, shortened only if the short
 * name is free) are not kept.
 *
 * Kept vectors are shared, so that one evicted while a fetch still reads
 * with it lives on until that fetch ends.  The database layer's own; one
 * thread, as the layer.
 */
#ifndef OMFDB_FEATURE_VECTORS_H
#define OMFDB_FEATURE_VECTORS_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/monadex_types.h"
#include "monadex/omfdb/infos.h"

class StringSetCacheEntry;

struct FeatureVectors {
  std::string columns;
  std::vector<FEATURE_TYPE> types;
  std::vector<std::string> names;
  std::vector<StringSetCacheEntry*> cacheEntries;
  std::string joinCondition;
  std::string fromTables;
};

class FeatureVectorsCache {
public:
  /* What vectors are made for. */
  struct Key {
    std::string lowerName;
    id_d_t objectTypeId;
    eObjectRangeType rangeType;
    uint32_t stringSetGeneration;
    const std::list<FeatureInfo>* features; /* compared by content */
  };

  /* The vectors kept for the key, or null. */
  std::shared_ptr<const FeatureVectors> find(const Key& key) const;
  /* Keeps vectors made for the key, in place of the one kept longest. */
  void add(const Key& key, std::shared_ptr<const FeatureVectors> vectors);
  void clear();

private:
  static const size_t kKept = 8;

  struct Entry {
    std::string lowerName;
    id_d_t objectTypeId;
    eObjectRangeType rangeType;
    uint32_t stringSetGeneration;
    std::vector<std::pair<std::string, FEATURE_TYPE>> features;
    std::shared_ptr<const FeatureVectors> vectors;
  };
  static bool matches(const Entry& entry, const Key& key);

  std::vector<Entry> m_entries;
  size_t m_next = 0;
};

#endif
