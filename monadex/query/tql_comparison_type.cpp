/*
 * The type pass over feature constraints: every comparison is checked
 * against the type of its feature, so that evaluation
 * (tql_feature_comparison.cpp) only meets combinations it can carry out.
 *
 * What goes together, by right-hand side:
 *   integer          integer and id_d features under any of = < > <> <=
 *                    >=; a list of integers or of id_ds under HAS
 *   constant         a feature of the constant's enumeration under = < >
 *                    <> <= >=; a list of that enumeration under HAS
 *   string           string and ascii features (regular expressions too)
 *   list of integers IN: integer and id_d features; =: lists of integers
 *                    and id_ds, and the empty list for a list of constants
 *   list of names    IN: an enumeration feature; =: a list of enumeration
 *                    constants
 *   ref.feature      HAS: a list whose elements have ref.feature's type;
 *                    IN: an integer, id_d or constant in a list of its
 *                    type; otherwise the same type on both sides (lists
 *                    only under =, sets of monads only under =)
 * Everything else is refused with a message.  A set of monads is never
 * compared with an integer, a scalar feature never under HAS, and a string
 * never with a list: the values could not be compared.
 *
 * In the messages, f is the feature's name as written, h its name as
 * results show it.
 */
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/query/tql_feature_constraints.h"

// SOURCE is the origin passed to every MONADEX_THROW in this file.
static const char SOURCE[] = "tql_query";

namespace {

// The bits outside the base mask carry which enumeration an enum or list-of-enum type belongs to.
// Because of this, two types with the same base can still differ, and sameEnumeration compares
// those other bits.
FEATURE_TYPE baseOf(FEATURE_TYPE type) { return type & FEATURE_TYPE_BASE_MASK; }

// Only these three bases count as lists. The default branch of typeUsageHas relies on this: when
// it is reached, the base must be list of enum.
bool isList(FEATURE_TYPE type) {
  const FEATURE_TYPE base = baseOf(type);
  return base == FEATURE_TYPE_LIST_OF_INTEGER || base == FEATURE_TYPE_LIST_OF_ID_D ||
         base == FEATURE_TYPE_LIST_OF_ENUM;
}

bool isString(FEATURE_TYPE type) {
  const FEATURE_TYPE base = baseOf(type);
  return base == FEATURE_TYPE_STRING || base == FEATURE_TYPE_ASCII;
}

bool isNumber(FEATURE_TYPE type) {
  const FEATURE_TYPE base = baseOf(type);
  return base == FEATURE_TYPE_INTEGER || base == FEATURE_TYPE_ID_D;
}

// Only the enumeration bits are compared. typeUsageHas, typeUsageIn and typeUsageOther first
// establish that the base is an enumeration or a list of one.
bool sameEnumeration(FEATURE_TYPE a, FEATURE_TYPE b) {
  return (a & FEATURE_TYPE_ENUM_MASK) == (b & FEATURE_TYPE_ENUM_MASK);
}

/* The comparison operators that order or equate two single values. */
bool isRelational(eComparisonOp op) { return op >= kEqual && op <= kGreaterThanOrEqual; }

// These sentences are appended to the end of messages that refuse HAS or IN.
const char kHasIsForLists[] =
    "The HAS operator is only for comparing lists with atomic values.\n";
const char kInIsForAtoms[] =
    "The IN operator is only for comparing atomic values with lists.\n";

}  // namespace

// There are two outcomes. Returning false passes on a hard failure from a term. Leaving result
// false means a type error, and the loop stops at the first term that has one, so only that term's
// messages are appended.
bool FFeatures::type(TQLExecEnv* env, bool& result) {
  for (FTerm* term : termsInWrittenOrder()) {
    if (!term->type(env, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

// This stops at the first factor with a type error, in the same way as FFeatures::type.
bool FTerm::type(TQLExecEnv* env, bool& result) {
  for (FFactor* factor : factorsInWrittenOrder()) {
    if (!factor->type(env, result)) {
      return false;
    }
    if (!result) {
      return true;
    }
  }
  return true;
}

// Negation and parentheses do not change types, so the inner expression is typed in place of the
// factor.
bool FFactor::type(TQLExecEnv* env, bool& result) {
  if (m_negated) {
    return m_negated->type(env, result);
  }
  if (m_parenthesised) {
    return m_parenthesised->type(env, result);
  }
  return m_comparison->type(env, result);
}

// The kind of right-hand side chooses the checker. Each checker returns an empty string on success
// or the whole message on failure. result is reset to true here, so a passing comparison reports
// true whatever the caller passed in. The method returns true except when it throws.
bool FeatureComparison::type(TQLExecEnv* env, bool& result) {
  result = true;
  std::string messages;
  if (m_value) {
    switch (m_value->getKind()) {
      case kValEnumConst:
        messages = typeEnumConst();
        break;
      case kValInteger:
        messages = typeInteger();
        break;
      case kValString:
        messages = typeString();
        break;
      // For an object reference usage, the type compared is that of the feature it refers to, and
      // the operator picks one of three checkers.
      case kValObjectReferenceUsage: {
        const FEATURE_TYPE usage_type =
            m_value->getObjectReferenceUsage()->getFeatureInfo().getType();
        if (m_op == kHas) {
          messages = typeUsageHas(usage_type);
        } else if (m_op == kIn) {
          messages = typeUsageIn(usage_type);
        } else {
          messages = typeUsageOther(usage_type);
        }
        break;
      }
      // An unknown kind is an internal error and throws instead of producing a type message.
      default:
        MONADEX_THROW(MonadexException, SOURCE, "Kind unknown");
    }
  } else if (m_enum_constants) {
    messages = typeEnumConstList();
  } else if (m_integers) {
    messages = typeIntegerList();
  } else {
    MONADEX_THROW(MonadexException, SOURCE, "Kind unknown");
  }
  if (!messages.empty()) {
    env->getError().appendError(messages);
    result = false;
  }
  return true;
}

// A list feature must use HAS and must be a list of enumeration constants. A scalar feature must
// not use HAS. Both cases then reach the same-enumeration test, because list-of-enum types carry
// the enumeration bits too. For example, a list of enumeration E under HAS with a constant of E
// passes, while under = it is refused.
std::string FeatureComparison::typeEnumConst() const {
  const FEATURE_TYPE t = m_info.getType();
  const std::string& f = *m_feature_name;
  if (isList(t)) {
    if (m_op != kHas) {
      return "The list feature " + f +
             " is being compared with an enumeration constant, but the comparison operator "
             "is not HAS, as it should be.\n";
    }
    if (baseOf(t) != FEATURE_TYPE_LIST_OF_ENUM) {
      return "The list feature " + f +
             " is being compared with a enumeration constant using the HAS operator, but the "
             "list is not a list of enum constants.\n";
    }
  } else if (m_op == kHas) {
    return "The feature " + f +
           " is being compared with an enumeration constant using the HAS operator,\nbut the "
           "feature is not a list.\n" +
           kHasIsForLists;
  }
  if (!sameEnumeration(m_value->getValueType(), t)) {
    return "The feature " + f +
           " is being compared with an enumeration constant.  The enumeration constant does "
           "not belong to the enumeration which is the type of the feature.\n";
  }
  return "";
}

// Under HAS, the only lists left after excluding list of enum are lists of integers or id_ds, so
// they pass. A set of monads is refused under every operator, but the message differs: relational
// operators get the "cannot compare" text, and the rest name the feature by its human-readable
// name. Integer and id_d features pass under any operator except HAS.
std::string FeatureComparison::typeInteger() const {
  const FEATURE_TYPE t = m_info.getType();
  const std::string& f = *m_feature_name;
  if (isList(t)) {
    if (m_op != kHas) {
      return "The list feature " + f +
             " is being compared with an integer, but the comparison operator is not HAS, as "
             "it should be.\n";
    }
    if (baseOf(t) == FEATURE_TYPE_LIST_OF_ENUM) {
      return "The list feature " + f +
             " is being compared with a integer using the HAS operator, but the list is "
             "neither a list of integers, nor a list of id_ds.\n";
    }
    return "";
  }
  if (baseOf(t) == FEATURE_TYPE_SET_OF_MONADS) {
    if (isRelational(m_op)) {
      return "The set-of-monads feature " + f +
             " is being compared with\nan integer.\nCannot compare a set of monads with an "
             "integer.\n";
    }
    return "The computed feature " + m_info.getHumanReadableFeatureName() +
           " is being compared with a integer,\nbut the comparison operator is not one of: =, "
           "<>, <, <=, >, >=.\n";
  }
  if (isNumber(t)) {
    if (m_op == kHas) {
      return "The feature " + f +
             " is being compared with an integer using the HAS operator,\nbut the feature is "
             "not a list.\n" +
             kHasIsForLists;
    }
    return "";
  }
  // Strings, enumerations and every other base end here.
  return "The feature " + f +
         " is being compared with an integer.  The feature is neither an integer nor an "
         "id_d.\n";
}

// The string test comes first, so a list feature compared with a string is reported as "not a
// string" rather than given the HAS message.
std::string FeatureComparison::typeString() const {
  const FEATURE_TYPE t = m_info.getType();
  const std::string& f = *m_feature_name;
  if (!isString(t)) {
    return "The feature " + f +
           " is being compared with a string.  The feature is not a string.\n";
  }
  if (m_op == kHas) {
    return "The feature " + f +
           " is being compared with a string using the HAS operator,\nbut the feature is not "
           "a list.\n" +
           kHasIsForLists;
  }
  /* No stored string holds a zero byte, and SQL text would end at it; a
   * regular expression is matched here and may hold one. */
  if (m_op != kTilde && m_op != kNotTilde &&
      m_value->getString().find('\0') != std::string::npos) {
    // For example, f = with a value holding a zero byte is refused, while f ~ with the same value
    // passes.
    return "The feature " + f +
           " is being compared with a string that holds a zero byte.\nNo string in the "
           "database can hold a zero byte.\n";
  }
  return "";
}

// This passes only when the feature is a list and the usage is a scalar of the element type. A
// list of enumeration E also needs the usage to be an enumeration constant of E.
std::string FeatureComparison::typeUsageHas(FEATURE_TYPE u) const {
  const FEATURE_TYPE t = m_info.getType();
  const std::string& f = *m_feature_name;
  const std::string head =
      "The feature " + f + " is being compared\nusing HAS and an object reference usage.";
  if (isList(t) && !isList(u)) {
    switch (baseOf(t)) {
      case FEATURE_TYPE_LIST_OF_INTEGER:
        if (baseOf(u) == FEATURE_TYPE_INTEGER) {
          return "";
        }
        return head +
               " The feature is a list of integer, but\nthe object reference usage is not an "
               "integer.\n";
      case FEATURE_TYPE_LIST_OF_ID_D:
        if (baseOf(u) == FEATURE_TYPE_ID_D) {
          return "";
        }
        return head +
               " The feature is a list of id_d, but\nthe object reference usage is not an "
               "id_d.\n";
      default:
        if (baseOf(u) == FEATURE_TYPE_ENUM && sameEnumeration(t, u)) {
          return "";
        }
        if (baseOf(u) == FEATURE_TYPE_ENUM) {
          return head +
                 " The feature is a list of enum\nconstants, but the object reference usage "
                 "is not the same enum.\n";
        }
        return head +
               " The feature is a list of enum\nconstants, but the object reference usage is "
               "not an enum.\n";
    }
  }
  // Reached when the feature is not a list, or when both sides are lists. The message says which
  // case applies.
  return head + "\n" +
         (isList(t) ? "The feature is a list, but so is the object reference usage.\n"
                    : "The feature is not a list.\n") +
         kHasIsForLists;
}

// This mirrors typeUsageHas: the feature must be a scalar and the usage a list of its type. An
// enumeration feature must also match the list's enumeration.
std::string FeatureComparison::typeUsageIn(FEATURE_TYPE u) const {
  const FEATURE_TYPE t = m_info.getType();
  const std::string& f = *m_feature_name;
  const std::string head =
      "The feature " + f + " is being compared\nusing IN and an object reference usage.";
  if (!isList(t) && isList(u)) {
    switch (baseOf(t)) {
      case FEATURE_TYPE_INTEGER:
        if (baseOf(u) == FEATURE_TYPE_LIST_OF_INTEGER) {
          return "";
        }
        return head +
               " The feature is an integer, but\nthe object reference usage is not a list of "
               "integer.\n";
      case FEATURE_TYPE_ID_D:
        if (baseOf(u) == FEATURE_TYPE_LIST_OF_ID_D) {
          return "";
        }
        return head +
               " The feature is an id_d, but\nthe object reference usage is not a list of "
               "id_d.\n";
      // A set-of-monads feature is refused even when the usage is a list of integers.
      case FEATURE_TYPE_SET_OF_MONADS:
        /* A set of monads holds integers; it is not one. */
        return "The set-of-monads feature " + f +
               " is being compared\nusing IN and an object reference usage.\nCannot compare "
               "a set of monads with a list of integer.\n";
      case FEATURE_TYPE_ENUM:
        if (baseOf(u) == FEATURE_TYPE_LIST_OF_ENUM && sameEnumeration(t, u)) {
          return "";
        }
        if (baseOf(u) == FEATURE_TYPE_LIST_OF_ENUM) {
          return head +
                 " The feature is an enum,\n but the object reference usage is not the same "
                 "enum.\n";
        }
        return head +
               " The feature is an enum,\nbut the object reference usage is not a list of "
               "enum.\n";
      // Every other scalar base lands here and gets the string message.
      default:
        return head +
               " The feature is a string, but\nthe object reference usage is a list, which "
               "holds no strings.\n";
    }
  }
  // Reached when the feature is a list or the usage is not. The message says which case applies.
  return head + "\n" +
         (isList(u) ? "The object reference usage is a list, but so is the feature.\n"
                    : "The object reference usage is not a list.\n") +
         kInIsForAtoms;
}

// This handles operators other than HAS and IN. Two sets of monads pass only under =. STRING and
// ASCII are treated as one type. Otherwise the bases must be equal, and enumerations must match.
// For example, an ascii feature against a string usage under < passes, while a set of monads
// against an id_d usage gets the general mismatch message.
std::string FeatureComparison::typeUsageOther(FEATURE_TYPE u) const {
  const FEATURE_TYPE t = m_info.getType();
  const std::string& f = *m_feature_name;
  const FEATURE_TYPE bt = baseOf(t);
  const FEATURE_TYPE bu = baseOf(u);
  if (bt == FEATURE_TYPE_SET_OF_MONADS && bu == FEATURE_TYPE_SET_OF_MONADS) {
    if (m_op == kEqual) {
      return "";
    }
    return "The feature " + f +
           " is being compared with an object reference usage. Both are sets of monads, so "
           "you must use = as the comparison operator.\n";
  }
  // An integer usage gets its own message. Any other type paired with a set of monads falls
  // through to the general mismatch below.
  if (bt == FEATURE_TYPE_SET_OF_MONADS && bu == FEATURE_TYPE_INTEGER) {
    return "The set-of-monads feature " + f +
           " is being compared with\nan object reference whose type is INTEGER.\nCannot "
           "compare a set of monads with an integer.\n";
  }
  const bool enumerations = (bt == FEATURE_TYPE_ENUM || bt == FEATURE_TYPE_LIST_OF_ENUM);
  const bool match = (isString(t) && isString(u)) ||
                     (bt == bu && bt != FEATURE_TYPE_SET_OF_MONADS && !isString(t) &&
                      (!enumerations || sameEnumeration(t, u)));
  if (!match) {
    return "The feature " + f +
           " is being compared with an object reference usage whose feature is of a "
           "different type.\n";
  }
  // Both sides here are lists of the same type. Of the operators that reach this method, only = is
  // accepted for them.
  if (isList(t) && m_op != kEqual) {
    return "The feature " + f +
           " is being compared with an object reference usage. Both are lists, so you must "
           "use either IN, HAS, or = as the comparison operator.\n";
  }
  return "";
}

/* The symbol pass has made sure that the feature is an enumeration. */
std::string FeatureComparison::typeEnumConstList() const {
  // IN accepts only a scalar feature, and = accepts only a list-of-enum feature. Any other
  // operator throws rather than producing a message.
  const FEATURE_TYPE base = baseOf(m_info.getType());
  const std::string& f = *m_feature_name;
  switch (m_op) {
    case kIn:
      if (base == FEATURE_TYPE_LIST_OF_ENUM) {
        return "The list feature " + f +
               " is being compared with a list of enumeration constants using IN.\n" +
               kInIsForAtoms;
      }
      return "";
    case kEqual:
      if (base != FEATURE_TYPE_LIST_OF_ENUM) {
        return "The feature " + f +
               " is being compared with a list of enumeration constants using =,\nbut the "
               "feature is not a list.  Use IN to compare it with the constants of a list.\n";
      }
      return "";
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unknown comparison_op in FeatureComparison::type()");
  }
}

// IN accepts integer and id_d scalars, and = accepts lists of integers or id_ds. An empty list
// literal also equals a list-of-enum feature, because it holds no integers that could conflict.
// For example, f = () on a list of enumeration constants passes, while f = (1) gets not_integers.
// Any other operator throws.
std::string FeatureComparison::typeIntegerList() const {
  const FEATURE_TYPE base = baseOf(m_info.getType());
  const std::string& f = *m_feature_name;
  // This message is built once and shared by the IN and = branches.
  const std::string not_integers =
      "The feature " + f +
      " is being compared with a list of integers.  The feature is neither of type INTEGER, "
      "nor of type ID_D, or of type LIST OF INTEGER, nor of type LIST OF ID_D.\n";
  switch (m_op) {
    case kIn:
      if (base == FEATURE_TYPE_INTEGER || base == FEATURE_TYPE_ID_D) {
        return "";
      }
      if (base == FEATURE_TYPE_SET_OF_MONADS) {
        return "The set-of-monads feature " + f +
               " is being compared with a list of integer, using IN.\nCannot compare a set of "
               "monads with a list of integer.\n";
      }
      return not_integers;
    case kEqual:
      if (base == FEATURE_TYPE_LIST_OF_INTEGER || base == FEATURE_TYPE_LIST_OF_ID_D) {
        return "";
      }
      if (base == FEATURE_TYPE_LIST_OF_ENUM && m_integers->values().empty()) {
        return "";
      }
      return not_integers;
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unknown comparison_op in FeatureComparison::type()");
  }
}
