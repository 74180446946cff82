/*
 * The WITH MAX RANGE clause.
 */
#include "monadex/tql/tql_max_range.h"

#include <memory>

#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"

// With only a number, the object type name stays empty, and each later pass treats the clause as a
// literal range; symbol fills the id, range type and uniqueness only when a type is named.
MaxRange::MaxRange(monad_m max_range)
    : m_maxRange(max_range),
      m_objectTypeId(NIL),
      m_rangeType(kORTMultipleRange),
      m_uniqueness(kMUTWithoutUniqueMonads),
      m_featureType(FEATURE_TYPE_INTEGER) {}

// The range starts at 0 and is read from the database in monads(). Both strings are taken over,
// copied into the members, and freed when the unique_ptrs leave scope.
MaxRange::MaxRange(std::string* object_type_name, std::string* feature_name) : MaxRange(0) {
  std::unique_ptr<std::string> type_name(object_type_name);
  std::unique_ptr<std::string> name(feature_name);
  m_objectTypeName = *type_name;
  m_featureName = *name;
}

MaxRange::~MaxRange() {}

/* A number is read by its low 32 bits, so 4294967295 is -1, which would
 * let a block follow itself: a range must be 1 or more. */
void MaxRange::weed(TQLExecEnv* env, bool& result) const {
  // The form with a type name skips the bound, since its range is only known after monads() reads
  // it.
  result = !m_objectTypeName.empty() || m_maxRange >= 1;
  if (!result) {
    env->getError().appendError("The WITH MAX RANGE " + long2string(m_maxRange) +
                                " MONADS cannot use a number less than 1.\n");
  }
}

bool MaxRange::symbol(TQLExecEnv* env, bool& result) {
  // A literal range needs no lookup; it counts as a set of monads so that type() accepts it.
  if (m_objectTypeName.empty()) {
    m_featureType = FEATURE_TYPE_SET_OF_MONADS;
    result = true;
    return true;
  }
  bool exists = false;
  // False is returned only when the database call fails; a missing type or a wrong feature returns
  // true with the flag false, so the caller can tell a failed query from a failed database.
  if (!env->getDB()->objectTypeExists(m_objectTypeName, exists, m_objectTypeId, m_rangeType,
                                      m_uniqueness)) {
    env->getError().appendError("DB error checking existence of object type name '" +
                                m_objectTypeName + "'.\n");
    return false;
  }
  if (!exists) {
    env->getError().appendError("Object type name '" + m_objectTypeName +
                                "' does not exist.\n");
    result = false;
    return true;
  }
  // Only the feature monads is accepted, and letter case is ignored, so "MONADS" passes.
  if (strcmpNocase(m_featureName, "monads") == 0) {
    m_featureType = FEATURE_TYPE_SET_OF_MONADS;
    result = true;
  } else {
    // The type is set to integer so that type() reports this case as well.
    m_featureType = FEATURE_TYPE_INTEGER;
    env->getError().appendError("On the WITH MAX RANGE clause, the feature " + m_featureName +
                                "\nis not 'monads'. Other monad sets have not yet been "
                                "implemented.\n");
    result = false;
  }
  return true;
}

bool MaxRange::type(TQLExecEnv* env, bool& result) {
  result = m_objectTypeName.empty() || m_featureType == FEATURE_TYPE_SET_OF_MONADS;
  if (!result) {
    env->getError().appendError("On the WITH MAX RANGE clause, the feature " + m_featureName +
                                "\nis not of type 'SET OF MONADS'.\n");
  }
  return true;
}

bool MaxRange::monads(TQLExecEnv* env, bool& result) {
  if (!m_objectTypeName.empty() &&
      !env->getDB()->getLargestObjectLength(m_objectTypeName, m_rangeType, m_maxRange)) {
    env->getError().appendError(
        "Could not get largest object length for feature 'monads' on\nobject type name '" +
        m_objectTypeName + "' .\n");
    return false;
  }
  result = true;
  return true;
}

// Nothing happens at run time; the clause's value is held in m_maxRange.
bool MaxRange::exec(TQLExecEnv*) { return true; }
