/*
 * TQLType: the type of a feature as a declaration writes it (INTEGER,
 * STRING FROM SET WITH INDEX, LIST OF psp, SINGLE RANGE SET OF MONADS ...)
 * or as the object statements rebuild it from a stored feature type.
 *
 * The type pass turns it into the feature type code the database stores:
 * the base kind in the low byte, WITH INDEX and FROM SET as flags, and for
 * an enumeration the enumeration's id, whose low 16 bits are clear.  A list
 * type never has WITH INDEX or FROM SET.  A set of monads carries its range
 * type, which does not change its code.  The type owns its enumeration
 * name.
 */
#ifndef MONADEX_TQL_TQL_TYPES_H
#define MONADEX_TQL_TQL_TYPES_H

#include <cstdint>
#include <memory>
#include <string>

#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"

class TQLExecEnv;

/* The kinds live in a namespace of their own: their names are generic,
 * and every file that includes this header would otherwise meet them in
 * the global scope.  The engine's sources that use them bring them in with
 * "using namespace tql"; a caller writes tql::kInteger. */
namespace tql {

enum eTQLTypeKind : int32_t {
  kInteger = 0,
  kString = 1,
  kASCII = 2,
  kID_D = 3,
  kEnumeration = 4,
  kListOfInteger = 5,
  kListOfID_D = 6,
  kListOfEnumeration = 7,
  kSetOfMonads = 8
};

}  // namespace tql

class TQLType {
public:
  /* kInteger, kID_D or kSetOfMonads (multiple range). */
  TQLType(tql::eTQLTypeKind kind, bool with_index);
  /* kString or kASCII. */
  TQLType(tql::eTQLTypeKind kind, bool from_set, bool with_index);
  /* kListOfInteger or kListOfID_D. */
  explicit TQLType(tql::eTQLTypeKind kind);
  /* An enumeration, or a list of one; takes the name. */
  TQLType(std::string* enum_name, bool is_list, bool with_index);
  /* A set of monads of the given range type. */
  explicit TQLType(eObjectRangeType set_range_type);
  TQLType(const TQLType&) = delete;
  TQLType& operator=(const TQLType&) = delete;
  virtual ~TQLType();

  tql::eTQLTypeKind getKind() const { return m_kind; }
  /* The enumeration of kEnumeration and kListOfEnumeration; any other
   * kind raises. */
  const std::string& getEnumName() const;
  bool getWithIndex() const { return m_withIndex; }
  bool getFromSet() const { return m_fromSet; }
  eObjectRangeType getSetRangeType() const { return m_setRangeType; }

  /* The feature type code once the type pass ran; during a declaration's
   * symbol pass, the enumeration's id. */
  FEATURE_TYPE getFeatureType() const { return m_featureType; }
  void setFeatureType(FEATURE_TYPE type) { m_featureType = type; }

  /* Computes the code; false when the database failed to name an
   * enumeration's id. */
  bool type(TQLExecEnv* env);

private:
  tql::eTQLTypeKind m_kind;
  std::unique_ptr<std::string> m_enumName;
  FEATURE_TYPE m_featureType;
  bool m_withIndex;
  bool m_fromSet;
  eObjectRangeType m_setRangeType;
};

#endif
