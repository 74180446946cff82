/*
 * The WITH MAX RANGE clause.
 */
#include "monadex/tql/tql_max_range.h"

MaxRange::MaxRange(std::string* object_type_name, std::string* feature_name)
    : m_max_range(0), m_object_type_name(*object_type_name), m_feature_name(*feature_name) {
  delete object_type_name;
  delete feature_name;
}

void MaxRange::weed(TQLExecEnv* /* env */, bool& result) const { result = true; }
