/*
 * MaxRange: the WITH MAX RANGE clause of a SELECT statement, the largest
 * number of monads a power block of the query may skip.
 *
 * Written as a number (n MONADS, or MAX_M MONADS for no limit), or as the
 * largest object of an object type (FEATURE monads FROM [type]), which the
 * monads pass reads from the database.  An omitted clause is no limit.
 * The passes follow the convention of the checking passes: the flag says
 * whether the text is valid (a false flag comes with its message in the
 * environment's error text), the return value whether the database
 * answered.
 */
#ifndef MONADEX_TQL_TQL_MAX_RANGE_H
#define MONADEX_TQL_TQL_MAX_RANGE_H

#include <string>

#include "monadex/foundation/kept_blocks.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omf_types.h"

class TQLExecEnv;

class MaxRange : public KeptBlock {
public:
  explicit MaxRange(monad_m max_range);
  /* Copies both names and deletes the strings; the range starts at 0. */
  MaxRange(std::string* object_type_name, std::string* feature_name);
  MaxRange(const MaxRange&) = delete;
  MaxRange& operator=(const MaxRange&) = delete;
  virtual ~MaxRange();

  monad_m getMaxRange() const { return m_maxRange; }
  /* Empty for the numeric forms. */
  const std::string& getObjectTypeName() const { return m_objectTypeName; }
  const std::string& getFeatureName() const { return m_featureName; }
  /* A set of monads once the symbol pass accepted the clause. */
  FEATURE_TYPE getFeatureType() const { return m_featureType; }

  virtual void weed(TQLExecEnv* env, bool& result) const;
  /* The object type exists and the feature is monads. */
  virtual bool symbol(TQLExecEnv* env, bool& result);
  virtual bool type(TQLExecEnv* env, bool& result);
  /* Reads the type's largest object. */
  virtual bool monads(TQLExecEnv* env, bool& result);
  virtual bool exec(TQLExecEnv* env);

private:
  monad_m m_maxRange;
  std::string m_objectTypeName;
  std::string m_featureName;
  id_d_t m_objectTypeId;
  eObjectRangeType m_rangeType;
  eMonadUniquenessType m_uniqueness;
  FEATURE_TYPE m_featureType;
};

#endif
