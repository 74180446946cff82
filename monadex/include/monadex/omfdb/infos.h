/*
 * Schema facts that travel between the database layer, the statements and
 * the query evaluation: one feature as a query sees it, and one object type.
 *
 * FeatureInfo also knows the computed features, which have no column of
 * their own: "self" (the object's id_d) and the four monad features worked
 * out from a set-of-monads feature.  For these it names what is fetched in
 * their place and turns the fetched value into theirs.
 */
#ifndef INFOS_H
#define INFOS_H

#include <cstdint>
#include <string>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/omf_value.h"

/* The shape of the monad sets of an object type's objects. */
enum eObjectRangeType : int32_t {
  kORTMultipleRange = 0,
  kORTSingleRange = 1,
  kORTSingleMonad = 2
};

enum eComputedFeatureKind : int32_t {
  kCFKNone = 0,          /* an ordinary stored feature */
  kCFKSelf = 1,          /* "self" */
  kCFKFirstMonad = 2,    /* "first_monad" */
  kCFKLastMonad = 3,     /* "last_monad" */
  kCFKMonadCount = 4,    /* "monad_count" */
  kCFKMonadSetLength = 5 /* "monad_set_length" */
};

/* The kind that a feature name stands for, letters A to Z folded. */
eComputedFeatureKind computedFeatureKindOf(const std::string& name);

class FeatureInfo {
public:
  FeatureInfo(const std::string& name, const std::string& parameter1, FEATURE_TYPE type,
              const std::string& defaultValue);
  FeatureInfo(const FeatureInfo& other) = default;
  FeatureInfo& operator=(const FeatureInfo& other) = default;
  ~FeatureInfo() = default;

  const std::string& getName() const { return m_name; }
  const std::string& getParameter1() const { return m_parameter1; }
  const std::string& getDefaultValue() const { return m_defaultValue; }
  FEATURE_TYPE getType() const { return m_type; }
  FEATURE_TYPE getRetrievedType() const { return m_retrievedType; }
  const std::string& getRetrievedFeatureName() const { return m_retrievedFeatureName; }
  eComputedFeatureKind getComputedFeatureKind() const { return m_computedKind; }
  bool getIsComputed() const { return m_computedKind != kCFKNone; }
  bool getIsSelf() const { return m_computedKind == kCFKSelf; }

  /* The name in results and the key of fetched values, such as
   * "first_monad(monads)". */
  std::string getHumanReadableFeatureName() const;

  /* Turns the value fetched for the retrieved feature into the feature's
   * own value. */
  void changeIntoComputedValue(OmfValue& value) const;

private:
  std::string m_name;
  std::string m_parameter1;
  std::string m_defaultValue;
  FEATURE_TYPE m_type;
  FEATURE_TYPE m_retrievedType;
  std::string m_retrievedFeatureName;
  eComputedFeatureKind m_computedKind;
};

class ObjectTypeInfo {
public:
  ObjectTypeInfo(const std::string& name, id_d_t objectTypeId, eObjectRangeType rangeType)
      : m_name(name), m_objectTypeId(objectTypeId), m_rangeType(rangeType) {}
  ObjectTypeInfo(const ObjectTypeInfo& other) = default;
  ObjectTypeInfo& operator=(const ObjectTypeInfo& other) = default;

  const std::string& getObjectTypeName() const { return m_name; }
  id_d_t getObjectTypeId() const { return m_objectTypeId; }
  eObjectRangeType getObjectRangeType() const { return m_rangeType; }

private:
  std::string m_name;
  id_d_t m_objectTypeId;
  eObjectRangeType m_rangeType;
};

#endif
