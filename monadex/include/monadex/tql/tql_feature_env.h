/*
 * FeatureEnv: the stored features of one object type, each under a dense
 * index, as the object statements resolve and check their assignments
 * against them.
 *
 * The statement resets it to the number of the type's stored features and
 * enters each with its TQLType (which the environment owns from then on)
 * and its FeatureInfo.  Names are matched exactly, byte for byte; a name
 * entered twice keeps its first index.  Asking for an index or a name that
 * is not there is the caller's defect and raises.
 */
#ifndef MONADEX_TQL_TQL_FEATURE_ENV_H
#define MONADEX_TQL_TQL_FEATURE_ENV_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/omf_hash.h"
#include "monadex/omfdb/infos.h"
#include "monadex/tql/tql_types.h"

class FeatureEnv {
public:
  FeatureEnv();
  FeatureEnv(const FeatureEnv&) = delete;
  FeatureEnv& operator=(const FeatureEnv&) = delete;
  ~FeatureEnv();

  /* Forgets every feature and makes room for count. */
  void reset(int32_t count);
  /* Enters the feature under index, below the count of the last reset;
   * takes the type. */
  void addFeature(int32_t index, const FeatureInfo& info, TQLType* type);

  int32_t getNoOfFeatures() const { return static_cast<int32_t>(m_infos.size()); }
  /* The index of a name known to be there. */
  int32_t findFeatureIndex(const std::string& name) const;
  /* The index of a name, or -1. */
  int32_t findFeatureIndexOrMinusOne(const std::string& name) const;
  TQLType* findTQLType(int32_t index) const;
  const FeatureInfo& getFeatureInfoConstRef(int32_t index) const;

private:
  MonadexStringHashTable m_names;
  std::vector<std::unique_ptr<TQLType>> m_types;
  std::vector<FeatureInfo> m_infos;
};

#endif
