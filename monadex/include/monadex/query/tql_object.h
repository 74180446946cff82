/*
 * TQLObject: the features of its object type that one object block of a
 * query needs, for its feature constraints, its GET list and the object
 * references of other blocks.
 *
 * The checking passes add features; the execution preparation fetches the
 * block's objects with exactly these features, in this order, and
 * comparisons read a fetched value by the feature's index.  No two entries
 * share a human-readable name (compared exactly), so a feature named twice
 * is fetched once.
 */
#ifndef MONADEX_QUERY_TQL_OBJECT_H
#define MONADEX_QUERY_TQL_OBJECT_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "monadex/omfdb/infos.h"

class TQLObject {
public:
  TQLObject() = default;
  TQLObject(const TQLObject&) = delete;
  TQLObject& operator=(const TQLObject&) = delete;

  /* Appends a copy unless an entry of the same human-readable name is
   * there already. */
  void addFeature(const FeatureInfo& info);
  /* The position of the entry of that human-readable name; a name not
   * added before is a fault of the caller. */
  int16_t getFeatureIndex(const std::string& human_readable_name) const;

  const std::list<FeatureInfo>& getFeatureInfos() const { return m_feature_infos; }
  /* The human-readable names in list order. */
  std::vector<std::string> getFeatureNames() const;

private:
  std::list<FeatureInfo> m_feature_infos;
};

#endif
