/*
 * TQLObject: the features of its object type that one object block of a
 * query needs, and the values of the object retrieval is testing.
 *
 * The symbol pass adds every feature the block tests, returns or offers to
 * object references; a feature is kept once per name as results show it
 * (first_monad(monads) and first_monad(other) are two), compared exactly.
 * Its position in the list is its index, by which comparisons and GET
 * features read the current object's values and by which the database is
 * asked for them: the list is handed over when the block's candidates are
 * fetched, so a fetched object's values come in this order.  Features are
 * never removed.  The object owns the values it holds.
 */
#ifndef MONADEX_QUERY_TQL_OBJECT_H
#define MONADEX_QUERY_TQL_OBJECT_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "monadex/foundation/kept_blocks.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"

class InstObject;

class TQLObject : public KeptBlock {
public:
  TQLObject();
  TQLObject(const TQLObject&) = delete;
  TQLObject& operator=(const TQLObject&) = delete;
  ~TQLObject();

  /* A copy of the feature, unless one of that name is there. */
  void addFeature(const FeatureInfo& feature);
  /* The position of the feature of that name; a name not in the list is
   * the caller's defect and raises. */
  int16_t getFeatureIndex(const std::string& name) const;
  /* The names in list order. */
  std::vector<std::string> getFeatureNames() const;
  const std::list<FeatureInfo>& getFeatureInfos() const { return m_featureInfos; }

  /* Copies every value of the fetched object. */
  void setCurrentObject(const InstObject& object);
  /* The current object's value at index; null before the first object. */
  const OmfValue* getCurrentValue(int16_t index) const;

private:
  std::vector<std::unique_ptr<OmfValue>> m_currentValues;
  std::list<FeatureInfo> m_featureInfos;
};

#endif
