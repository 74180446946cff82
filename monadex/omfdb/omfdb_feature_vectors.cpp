/*
 * The feature vectors made last, kept for the next fetches.
 */
#include "omfdb_feature_vectors.h"

// An entry matches only when every key part agrees and the features agree pair by pair, in order,
// on retrieved name and type. Names compare case-sensitively here, so the caller must give the key
// the same spelling each time.
bool FeatureVectorsCache::matches(const Entry& entry, const Key& key) {
  if (entry.objectTypeId != key.objectTypeId || entry.rangeType != key.rangeType ||
      entry.stringSetGeneration != key.stringSetGeneration ||
      entry.features.size() != key.features->size() || entry.lowerName != key.lowerName) {
    return false;
  }
  // The size check above keeps kept inside entry.features for the whole loop.
  auto kept = entry.features.begin();
  for (const FeatureInfo& feature : *key.features) {
    if (kept->second != feature.getRetrievedType() ||
        kept->first != feature.getRetrievedFeatureName()) {
      return false;
    }
    ++kept;
  }
  return true;
}

// A linear scan over at most kKept (8) entries; the first match wins, and null means the caller
// must make the vectors itself.
std::shared_ptr<const FeatureVectors> FeatureVectorsCache::find(const Key& key) const {
  for (const Entry& entry : m_entries) {
    if (matches(entry, key)) {
      return entry.vectors;
    }
  }
  return nullptr;
}

void FeatureVectorsCache::add(const Key& key, std::shared_ptr<const FeatureVectors> vectors) {
  Entry entry{key.lowerName, key.objectTypeId, key.rangeType, key.stringSetGeneration, {},
              std::move(vectors)};
  entry.features.reserve(key.features->size());
  for (const FeatureInfo& feature : *key.features) {
    entry.features.emplace_back(feature.getRetrievedFeatureName(), feature.getRetrievedType());
  }
  // The first eight adds append; later ones overwrite in ring order. The ninth replaces slot 0,
  // the tenth slot 1, and after slot 7 m_next wraps to 0, so the slot replaced is always the one
  // written longest ago. Replaced vectors live on while any fetch still holds their shared
  // pointer.
  if (m_entries.size() < kKept) {
    m_entries.push_back(std::move(entry));
    return;
  }
  m_entries[m_next] = std::move(entry);
  m_next = (m_next + 1) % kKept;
}

void FeatureVectorsCache::clear() {
  // m_next is reset with the entries, so the ring starts again at slot 0 once appends have
  // refilled the vector.
  m_entries.clear();
  m_next = 0;
}
