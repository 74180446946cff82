/*
 * Feature types as written, and their codes.
 */
#include "monadex/tql/tql_types.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_execution_environment.h"

static const char SOURCE[] = "tql_helper_classes";

using namespace tql;

// Only the integer, id_d and set-of-monads kinds are accepted; a set of monads made here has the
// multiple-range type.
TQLType::TQLType(eTQLTypeKind kind, bool with_index)
    : m_kind(kind),
      m_featureType(0),
      m_withIndex(with_index),
      m_fromSet(false),
      m_setRangeType(kORTMultipleRange) {
  if (kind != kInteger && kind != kID_D && kind != kSetOfMonads) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Type was neither kInteger nor kID_D nor kSetOfMonads");
  }
}

// Only string and ASCII kinds are accepted, and only they carry the from-set flag.
TQLType::TQLType(eTQLTypeKind kind, bool from_set, bool with_index)
    : m_kind(kind),
      m_featureType(0),
      m_withIndex(with_index),
      m_fromSet(from_set),
      m_setRangeType(kORTMultipleRange) {
  if (kind != kString && kind != kASCII) {
    MONADEX_THROW(MonadexException, SOURCE, "Type was neither kString nor kASCII");
  }
}

// Plain lists are never indexed.
TQLType::TQLType(eTQLTypeKind kind)
    : m_kind(kind),
      m_featureType(0),
      m_withIndex(false),
      m_fromSet(false),
      m_setRangeType(kORTMultipleRange) {
  if (kind != kListOfInteger && kind != kListOfID_D) {
    MONADEX_THROW(MonadexException, SOURCE, "type was neither kListOfInteger nor kListOfID_D");
  }
}

// Lists of enumerations drop with_index; the name pointer itself is kept, and type() and
// getEnumName later dereference it.
TQLType::TQLType(std::string* enum_name, bool is_list, bool with_index)
    : m_kind(is_list ? kListOfEnumeration : kEnumeration),
      m_enumName(enum_name),
      m_featureType(0),
      m_withIndex(is_list ? false : with_index),
      m_fromSet(false),
      m_setRangeType(kORTMultipleRange) {}

TQLType::TQLType(eObjectRangeType set_range_type)
    : m_kind(kSetOfMonads),
      m_featureType(0),
      m_withIndex(false),
      m_fromSet(false),
      m_setRangeType(set_range_type) {}

TQLType::~TQLType() {}

const std::string& TQLType::getEnumName() const {
  // Only the enumeration constructor sets the name, so other kinds throw instead of reading it.
  if (m_kind != kEnumeration && m_kind != kListOfEnumeration) {
    MONADEX_THROW(MonadexException, "tql_types",
                  "type is not enumeration or list of enumeration");
  }
  return *m_enumName;
}

// Builds m_featureType by OR-ing a base code with flags: scalar kinds take the index flag, string
// and ASCII also take the from-set flag, plain lists and sets of monads take none; false comes
// back only from a failed enumeration lookup.
bool TQLType::type(TQLExecEnv* env) {
  // A flag that is off contributes zero, so the OR leaves the base code as it is.
  const FEATURE_TYPE index = m_withIndex ? FEATURE_TYPE_WITH_INDEX : 0;
  const FEATURE_TYPE from_set = m_fromSet ? FEATURE_TYPE_FROM_SET : 0;
  switch (m_kind) {
    case kInteger:
      m_featureType = FEATURE_TYPE_INTEGER | index;
      return true;
    case kString:
      m_featureType = FEATURE_TYPE_STRING | from_set | index;
      return true;
    case kASCII:
      m_featureType = FEATURE_TYPE_ASCII | from_set | index;
      return true;
    case kID_D:
      m_featureType = FEATURE_TYPE_ID_D | index;
      return true;
    case kListOfInteger:
      m_featureType = FEATURE_TYPE_LIST_OF_INTEGER;
      return true;
    case kListOfID_D:
      m_featureType = FEATURE_TYPE_LIST_OF_ID_D;
      return true;
    case kSetOfMonads:
      m_featureType = FEATURE_TYPE_SET_OF_MONADS;
      return true;
    case kEnumeration:
    case kListOfEnumeration: {
      /* The symbol pass made sure the enumeration exists. */
      bool exists = false;
      id_d_t enum_id = NIL;
      // A failed lookup makes the pass return false with m_featureType left unchanged.
      if (!env->getDB()->enumExists(*m_enumName, exists, enum_id)) {
        return false;
      }
      // The enumeration's id shares one word with its flag, joined by OR, so an indexed
      // enumeration carries id, flag and index bit together.
      m_featureType = m_kind == kEnumeration ? (enum_id | FEATURE_TYPE_ENUM | index)
                                             : (enum_id | FEATURE_TYPE_LIST_OF_ENUM);
      return true;
    }
  }
  // Reached only when m_kind holds a value outside every listed case.
  MONADEX_THROW(MonadexException, SOURCE, "Unknown TQLType type.");
}
