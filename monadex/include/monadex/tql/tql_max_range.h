/*
 * MaxRange: the WITH MAX RANGE clause of a SELECT statement, the largest
 * number of monads a power block of the query may skip.
 *
 * Written as a number (n MONADS, or MAX_M MONADS for no limit), or as the
 * largest object of an object type (FEATURE monads FROM [type]), which the
 * statement looks up when it runs.  An omitted clause is no limit.
 */
#ifndef MONADEX_TQL_TQL_MAX_RANGE_H
#define MONADEX_TQL_TQL_MAX_RANGE_H

#include <string>

#include "monadex/foundation/monadex_types.h"

class TQLExecEnv;

class MaxRange {
public:
  explicit MaxRange(monad_m max_range) : m_max_range(max_range) {}
  /* Copies both names and deletes the strings; the range starts at 0. */
  MaxRange(std::string* object_type_name, std::string* feature_name);

  monad_m getMaxRange() const { return m_max_range; }
  /* Empty for the numeric forms. */
  const std::string& getObjectTypeName() const { return m_object_type_name; }
  const std::string& getFeatureName() const { return m_feature_name; }

  void weed(TQLExecEnv* env, bool& result) const;

private:
  monad_m m_max_range;
  std::string m_object_type_name;
  std::string m_feature_name;
};

#endif
