/*
 * Feature filters: rendering the nodes as SQL.
 */
#include "monadex/omfdb/omf_ffeatures.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omfdb.h"

namespace {

const char SOURCE[] = "omf_ffeatures";

bool isOrderingOp(eComparisonOp op) {
  return op == kLessThan || op == kGreaterThan || op == kLessThanOrEqual ||
         op == kGreaterThanOrEqual;
}

bool isRegexOp(eComparisonOp op) { return op == kTilde || op == kNotTilde; }

/* Comparisons that read the string itself, not its id in a string set. */
bool readsTheString(eComparisonOp op) { return isOrderingOp(op) || isRegexOp(op); }

/* A regular expression is matched by the backend's REGEXP function, which
 * only a backend that supports the operators has. */
std::string operatorText(OmfDB* pDB, eComparisonOp op) {
  if (isRegexOp(op)) {
    return op == kTilde ? "REGEXP" : "NOT REGEXP";
  }
  return pDB->eComparisonOp2SQLString(op);
}

bool isStringType(FEATURE_TYPE type) {
  const FEATURE_TYPE base = type & FEATURE_TYPE_BASE_MASK;
  return base == FEATURE_TYPE_STRING || base == FEATURE_TYPE_ASCII;
}

bool isListType(FEATURE_TYPE type) {
  const FEATURE_TYPE base = type & FEATURE_TYPE_BASE_MASK;
  return base == FEATURE_TYPE_LIST_OF_INTEGER || base == FEATURE_TYPE_LIST_OF_ID_D ||
         base == FEATURE_TYPE_LIST_OF_ENUM;
}

bool isNumberKind(eEVKind kind) {
  return kind == kEVInt || kind == kEVEnum || kind == kEVID_D;
}

[[noreturn]] void throwNullPointer() {
  MONADEX_THROW(MonadexException, SOURCE, "Null-pointer violation.");
}

}  // namespace

/*
 * OmfComparison
 */

OmfComparison::OmfComparison(const std::string& feature_name, const std::string& parameter1,
                             FEATURE_TYPE feature_type, const std::string& object_type_name,
                             id_d_t object_type_id, eComparisonOp op)
    : m_feature_name(feature_name),
      m_parameter1(parameter1),
      m_feature_type(feature_type),
      m_object_type_name(lowercaseCopyOf(object_type_name)),
      m_object_type_id(object_type_id),
      m_comparison_op(op),
      m_pValue(),
      m_enum_constants(),
      m_pIntegerList(nullptr) {}

OmfComparison::~OmfComparison() {}

std::string OmfComparison::makePrequeryString(OmfDB* pDB) const {
  const std::string column =
      pDB->encodeFeatureNameForPrequeryString(m_feature_name, m_parameter1, m_feature_type);
  if (m_pValue) {
    return makeValueCondition(pDB, column);
  }
  std::string text = column + " " + pDB->eComparisonOp2SQLString(m_comparison_op) + " ";
  if (m_comparison_op != kIn) {
    MONADEX_THROW(MonadexException, SOURCE, "m_comparison_op must be IN.");
  }
  appendInList(text);
  return text;
}

/*
 * Every value reaches SQL through the backend's escaping or as a number
 * made from the value's own integer, so no value can change the statement.
 */
std::string OmfComparison::makeValueCondition(OmfDB* pDB, const std::string& column) const {
  const std::string op_text = operatorText(pDB, m_comparison_op);
  const std::string value = m_pValue->toString();
  std::string literal;
  if (isStringType(m_feature_type)) {
    if ((m_feature_type & FEATURE_TYPE_FROM_SET) == 0) {
      literal = pDB->escapeStringForSQL(value);
    } else if (readsTheString(m_comparison_op)) {
      return makeStringSetOrderCondition(pDB, column, value);
    } else {
      /* A string missing from the set gives the id_d 0, which no string
       * has: = finds nothing and <> everything, as in memory. */
      const FeatureInfo info(m_feature_name, m_parameter1, m_feature_type, value);
      literal = pDB->featureValueToSQL(m_object_type_name, m_object_type_id, false, info);
    }
  } else if (isListType(m_feature_type)) {
    /* A list column holds " 1 2 3 ": the value between blanks. */
    literal = pDB->escapeStringForSQL("% " + value + " %");
  } else if (isNumberKind(m_pValue->getKind())) {
    literal = value;
  } else {
    literal = pDB->escapeStringForSQL(value);
  }
  return column + " " + op_text + " " + literal;
}

/*
 * The column of a FROM SET feature holds string ids, whose order is not the
 * strings' order: the strings themselves are compared (or matched) in the
 * string-set table.  SQLite compares TEXT byte by byte, as the query
 * evaluation does.
 */
std::string OmfComparison::makeStringSetOrderCondition(OmfDB* pDB, const std::string& column,
                                                       const std::string& text) const {
  if (!isIdentifier(m_object_type_name)) {
    throw OmfDBDBError("OmfComparison::makePrequeryString: The name '" + m_object_type_name +
                       "' is not an identifier.");
  }
  const std::string table = pDB->normalizeTableName(
      m_object_type_name + "_" + OmfDB::encodeFeatureName(m_feature_name) + "_set", true);
  return column + " IN (SELECT id_d FROM " + table + " WHERE string_value " +
         operatorText(pDB, m_comparison_op) + " " + pDB->escapeStringForSQL(text) + ")";
}

void OmfComparison::appendInList(std::string& text) const {
  text += " (";
  bool first = true;
  if (m_pIntegerList != nullptr) {
    for (int32_t value : m_pIntegerList->values()) {
      text += first ? "" : ",";
      text += long2string(value);
      first = false;
    }
  } else {
    for (const EnumConstInfo& constant : m_enum_constants) {
      text += first ? "" : ",";
      text += long2string(constant.getValue());
      first = false;
    }
  }
  text += ")";
}

/*
 * The nodes.  No parentheses are added around OR and AND lists: the tree is
 * an OR of ANDs, which SQL reads the same way (AND binds first).
 */

OmfFFeatures::OmfFFeatures(OmfFFeatures* pRest, OmfFTerm* pTerm)
    : m_pTerm(pTerm), m_pRest(pRest), m_pCachedText() {}

OmfFFeatures::~OmfFFeatures() {
  m_pTerm.reset();
  m_pRest.reset();
  m_pCachedText.reset();
}

std::string OmfFFeatures::makePrequeryString(OmfDB* pDB) const {
  if (!m_pTerm) {
    throwNullPointer();
  }
  if (m_pRest) {
    return m_pRest->makePrequeryString(pDB) + " OR " + m_pTerm->makePrequeryString(pDB);
  }
  return m_pTerm->makePrequeryString(pDB);
}

const std::string& OmfFFeatures::getPrequeryString(OmfDB* pDB) {
  if (!m_pCachedText) {
    m_pCachedText.reset(new std::string(makePrequeryString(pDB)));
  }
  return *m_pCachedText;
}

OmfFTerm::OmfFTerm(OmfFTerm* pRest, OmfFFactor* pFactor)
    : m_pFactor(pFactor), m_pRest(pRest) {}

OmfFTerm::~OmfFTerm() {
  m_pFactor.reset();
  m_pRest.reset();
}

std::string OmfFTerm::makePrequeryString(OmfDB* pDB) const {
  if (!m_pFactor) {
    throwNullPointer();
  }
  if (m_pRest) {
    return m_pRest->makePrequeryString(pDB) + " AND " + m_pFactor->makePrequeryString(pDB);
  }
  return m_pFactor->makePrequeryString(pDB);
}

OmfFFactor::OmfFFactor(OmfFFactor* pNegated, OmfFFeatures* pParenthesised,
                       OmfComparison* pComparison)
    : m_pNegated(pNegated), m_pParenthesised(pParenthesised), m_pComparison(pComparison) {}

OmfFFactor::~OmfFFactor() {
  m_pNegated.reset();
  m_pParenthesised.reset();
  m_pComparison.reset();
}

std::string OmfFFactor::makePrequeryString(OmfDB* pDB) const {
  if (m_pNegated) {
    return "NOT (" + m_pNegated->makePrequeryString(pDB) + ")";
  }
  if (m_pParenthesised) {
    return "(" + m_pParenthesised->makePrequeryString(pDB) + ")";
  }
  if (m_pComparison) {
    return m_pComparison->makePrequeryString(pDB);
  }
  MONADEX_THROW(MonadexException, SOURCE, "isFeatureComparison() must return true.");
}
