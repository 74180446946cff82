/*
 * AggregateFeature: one aggregate function of GET AGGREGATE FEATURES (MIN,
 * MAX or SUM of an integer feature, COUNT(*), COUNT of a feature
 * comparison), with the result it accumulates over the objects of one
 * object type.
 *
 * The functions of a statement form a chain built by the parser's
 * prepending: the head is the function written last, and each function
 * owns the ones behind it.  MIN starts at the largest 32-bit number, MAX at
 * the smallest, SUM and COUNT at 0, so that over no objects they give
 * those.  The feature of MIN, MAX and SUM is a one-node GET list, owned;
 * so is the comparison that COUNT counts.
 * A constructor asked for a function that does not go with its arguments
 * raises: the grammar never asks for one.
 *
 * The passes handle this function and then every one behind it, in chain
 * order, and stop at the first that fails; they follow the passes'
 * convention (the flag for the text's validity, with the messages in the
 * environment's error text; the return value for the database's answer).
 * exec accumulates one fetched object into every function of the chain;
 * the feature index, set by the statement before, says where the object's
 * values hold the feature.  Sums wrap around in 32 bits.
 */
#ifndef MONADEX_TQL_TQL_AGGREGATE_FEATURE_H
#define MONADEX_TQL_TQL_AGGREGATE_FEATURE_H

#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/query/tql_feature.h"

class FeatureComparison;
class InstObject;
class TQLExecEnv;

enum eAggregateFunction : int32_t {
  kAFMIN = 0,
  kAFMAX = 1,
  kAFSUM = 2,
  kAFCOUNT_ALL = 3,
  kAFCOUNT_FEATURE_COMPARISON = 4
};

class AggregateFeature {
public:
  /* COUNT(*). */
  explicit AggregateFeature(eAggregateFunction function);
  /* MIN, MAX or SUM of the feature; takes the name. */
  AggregateFeature(eAggregateFunction function, std::string* feature_name);
  /* COUNT of the objects for which the comparison holds; takes it. */
  AggregateFeature(eAggregateFunction function, FeatureComparison* comparison);
  AggregateFeature(const AggregateFeature&) = delete;
  AggregateFeature& operator=(const AggregateFeature&) = delete;
  virtual ~AggregateFeature();

  virtual AggregateFeature* getNext() const { return m_next.get(); }
  /* Links the functions written before this one behind it. */
  virtual void setNext(AggregateFeature* next) { m_next.reset(next); }
  /* Where the objects' value arrays hold the feature. */
  virtual void setFeatureIndex(int32_t index) { m_featureIndex = index; }
  virtual bool hasFeature() const { return m_feature != nullptr; }
  virtual bool hasFeatureComparison() const { return m_comparison != nullptr; }
  /* The feature's name, else the compared feature's; empty for COUNT(*). */
  virtual std::string getFeatureName() const;
  virtual FeatureComparison* getFeatureComparison() const { return m_comparison.get(); }
  virtual int32_t getResult() const { return m_result; }

  virtual void weed(TQLExecEnv* env, bool& result);
  virtual bool symbol(TQLExecEnv* env, const std::string& object_type_name,
                      id_d_t object_type_id, bool& result);
  virtual bool type(TQLExecEnv* env, bool& result);
  virtual void exec(TQLExecEnv* env, const InstObject& object);

  eAggregateFunction getFunction() const { return m_function; }
  Feature* getFeature() const { return m_feature.get(); }
  int32_t getFeatureIndex() const { return m_featureIndex; }
  /* Filled by the symbol pass. */
  void setObjectType(const std::string& object_type_name, id_d_t object_type_id);
  const std::string& getObjectTypeName() const { return m_objectTypeName; }
  id_d_t getObjectTypeId() const { return m_objectTypeId; }

private:
  /* This function's share of exec. */
  void accumulate(TQLExecEnv* env, const InstObject& object);

  eAggregateFunction m_function;
  int32_t m_result;
  std::unique_ptr<Feature> m_feature;
  std::unique_ptr<FeatureComparison> m_comparison;
  std::string m_objectTypeName;
  id_d_t m_objectTypeId;
  std::unique_ptr<AggregateFeature> m_next;
  int32_t m_featureIndex;
};

#endif
