/*
 * Feature filters: rendering the nodes as SQL.
 */
#include "monadex/omfdb/omf_ffeatures.h"

#include <algorithm>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/regex_prefix.h"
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

/* The strings that a pattern of "~" can match all begin with its literal
 * prefix: they lie from the prefix on and below its upper bound (none
 * when upper is ""). */
struct PrefixRange {
  std::string lower;
  std::string upper;
};

bool prefixRangeOf(const std::string& pattern, PrefixRange& range) {
  range.lower = regexLiteralPrefix(pattern);
  if (range.lower.empty()) {
    return false;
  }
  if (!prefixUpperBound(range.lower, range.upper)) {
    range.upper.clear();
  }
  return true;
}

/* The range as conditions on column, each followed by " AND ": put before
 * the pattern's REGEXP, they let the database find the strings through an
 * index on column, and they never change what the REGEXP alone selects
 * (a NULL is outside the range and matches nothing). */
std::string rangeConditions(OmfDB* pDB, const std::string& column, const PrefixRange& range) {
  std::string text = column + " >= " + pDB->escapeStringForSQL(range.lower) + " AND ";
  if (!range.upper.empty()) {
    text += column + " < " + pDB->escapeStringForSQL(range.upper) + " AND ";
  }
  return text;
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
  return makePrequeryString(pDB, "OS");
}

std::string OmfComparison::makePrequeryString(OmfDB* pDB, const std::string& alias) const {
  const std::string column = pDB->encodeFeatureNameForPrequeryString(
      m_feature_name, m_parameter1, m_feature_type, alias);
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
      PrefixRange range;
      if (m_comparison_op == kTilde && OmfDB::featureTypeIsWithIndex(m_feature_type) &&
          prefixRangeOf(value, range) &&
          pDB->featureIndexNarrows(m_object_type_name, m_feature_name, range.lower,
                                   range.upper)) {
        return "(" + rangeConditions(pDB, column, range) + column + " " + op_text + " " +
               literal + ")";
      }
    } else if (readsTheString(m_comparison_op)) {
      return makeStringSetOrderCondition(pDB, column, value);
    } else if (value.find('\0') != std::string::npos) {
      /* No stored string holds a zero byte: the id_d of a missing one. */
      literal = "0";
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
 * evaluation does.  The table's strings are always indexed, and the index
 * holds the ids too, so a pattern's prefix range is read in the index
 * alone: never more than the whole table.
 */
std::string OmfComparison::makeStringSetOrderCondition(OmfDB* pDB, const std::string& column,
                                                       const std::string& text) const {
  if (!isIdentifier(m_object_type_name)) {
    throw OmfDBDBError("OmfComparison::makePrequeryString: The name '" + m_object_type_name +
                       "' is not an identifier.");
  }
  const std::string table = pDB->normalizeTableName(
      m_object_type_name + "_" + OmfDB::encodeFeatureName(m_feature_name) + "_set", true);
  PrefixRange range;
  const std::string narrowing = m_comparison_op == kTilde && prefixRangeOf(text, range)
                                    ? rangeConditions(pDB, "string_value", range)
                                    : std::string();
  return column + " IN (SELECT id_d FROM " + table + " WHERE " + narrowing + "string_value " +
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
 *
 * A chain of thousands of ANDs or ORs is a chain of as many nodes, deeper
 * than nested calls could follow: rendering walks the tree with a stack of
 * its own, and the destructors free a chain in a loop.
 *
 * Rendering also measures what SQLite makes of the text: the height of its
 * expression tree (each AND, OR and NOT one level above its operands;
 * SQLite takes 1000) and the depth its parser reaches (an opening
 * parenthesis, a NOT, an OR or AND still waiting for its right operand each
 * hold entries on a stack of 100).  The limits below leave room for the
 * statement around the condition.
 */

namespace {

const int32_t kMaxExpressionHeight = 900;
const int32_t kMaxParserDepth = 60;

/* A condition placed inside a subquery of another statement's condition
 * must leave room for both: it is kept to a tenth of the height and a
 * third of the depth. */
const int32_t kMaxInnerExpressionHeight = 90;
const int32_t kMaxInnerParserDepth = 20;

}  // namespace

/* Writes a tree's text in written order and measures it on the way. */
class PrequeryWriter {
public:
  explicit PrequeryWriter(OmfDB* pDB, const std::string& alias = "OS")
      : m_pDB(pDB), m_alias(alias), m_height(0), m_depth(0) {}

  std::string write(const OmfFFeatures* features) {
    return write(Step{nullptr, features, nullptr, nullptr, 0, 0});
  }
  std::string write(const OmfFTerm* term) {
    return write(Step{nullptr, nullptr, term, nullptr, 0, 0});
  }
  std::string write(const OmfFFactor* factor) {
    return write(Step{nullptr, nullptr, nullptr, factor, 0, 0});
  }

  /* Whether SQLite can parse the text last written. */
  bool fitsTheDatabase() const {
    return m_height <= kMaxExpressionHeight && m_depth <= kMaxParserDepth;
  }
  bool fitsInASubquery() const {
    return m_height <= kMaxInnerExpressionHeight && m_depth <= kMaxInnerParserDepth;
  }

private:
  /* Exactly one of text and the three nodes is set.  height: the levels
   * of the expression above the part; depth: the parser's entries below
   * it. */
  struct Step {
    const char* text;
    const OmfFFeatures* features;
    const OmfFTerm* term;
    const OmfFFactor* factor;
    int32_t height;
    int32_t depth;
  };

  std::string write(const Step& first) {
    std::string text;
    m_steps.push_back(first);
    while (!m_steps.empty()) {
      const Step step = m_steps.back();
      m_steps.pop_back();
      if (step.text) {
        text += step.text;
      } else if (step.features) {
        pushFeatures(step);
      } else if (step.term) {
        pushTerm(step);
      } else {
        writeFactor(step, text);
      }
    }
    return text;
  }

  void pushText(const char* text) {
    m_steps.push_back(Step{text, nullptr, nullptr, nullptr, 0, 0});
  }

  /* The chain holds the last alternative first, so pushing while walking
   * it brings the first to the top.  "a OR b OR c" is ((a OR b) OR c): the
   * last alternative one level down, every earlier one a level further,
   * the first as deep as the second. */
  void pushFeatures(const Step& step) {
    int32_t position = 0;
    for (const OmfFFeatures* node = step.features; node; node = node->m_pRest.get()) {
      if (!node->m_pTerm) {
        throwNullPointer();
      }
      const bool has_rest = node->m_pRest != nullptr;
      if (node != step.features) {
        pushText(" OR ");
      }
      m_steps.push_back(Step{nullptr, nullptr, node->m_pTerm.get(), nullptr,
                             step.height + position + (has_rest ? 1 : 0),
                             step.depth + (has_rest ? 2 : 0)});
      ++position;
    }
  }

  void pushTerm(const Step& step) {
    int32_t position = 0;
    for (const OmfFTerm* node = step.term; node; node = node->m_pRest.get()) {
      if (!node->m_pFactor) {
        throwNullPointer();
      }
      const bool has_rest = node->m_pRest != nullptr;
      if (node != step.term) {
        pushText(" AND ");
      }
      m_steps.push_back(Step{nullptr, nullptr, nullptr, node->m_pFactor.get(),
                             step.height + position + (has_rest ? 1 : 0),
                             step.depth + (has_rest ? 2 : 0)});
      ++position;
    }
  }

  void writeFactor(const Step& step, std::string& text) {
    const OmfFFactor* factor = step.factor;
    if (factor->m_pNegated) {
      text += "NOT (";
      pushText(")");
      m_steps.push_back(Step{nullptr, nullptr, nullptr, factor->m_pNegated.get(),
                             step.height + 1, step.depth + 2});
    } else if (factor->m_pParenthesised) {
      text += "(";
      pushText(")");
      m_steps.push_back(Step{nullptr, factor->m_pParenthesised.get(), nullptr, nullptr,
                             step.height, step.depth + 1});
    } else if (factor->m_pComparison) {
      const std::string comparison = factor->m_pComparison->makePrequeryString(m_pDB, m_alias);
      /* A list or a subquery in parentheses weighs more than a column
       * and a value. */
      const bool nests = comparison.find('(') != std::string::npos;
      measure(step.height + (nests ? 5 : 3), step.depth + (nests ? 10 : 1));
      text += comparison;
    } else {
      MONADEX_THROW(MonadexException, SOURCE, "isFeatureComparison() must return true.");
    }
  }

  void measure(int32_t height, int32_t depth) {
    m_height = std::max(m_height, height);
    m_depth = std::max(m_depth, depth);
  }

  OmfDB* m_pDB;
  const std::string m_alias;
  std::vector<Step> m_steps;
  int32_t m_height;
  int32_t m_depth;
};

OmfFFeatures::OmfFFeatures(OmfFFeatures* pRest, OmfFTerm* pTerm)
    : m_pTerm(pTerm), m_pRest(pRest), m_pCachedText() {}

OmfFFeatures::~OmfFFeatures() {
  m_pTerm.reset();
  std::unique_ptr<OmfFFeatures> rest = std::move(m_pRest);
  while (rest) {
    rest->m_pTerm.reset();
    std::unique_ptr<OmfFFeatures> next = std::move(rest->m_pRest);
    rest = std::move(next);
  }
  m_pCachedText.reset();
}

std::string OmfFFeatures::makePrequeryString(OmfDB* pDB) const {
  return PrequeryWriter(pDB).write(this);
}

std::string OmfFFeatures::makeInnerPrequeryString(OmfDB* pDB, const std::string& alias) const {
  PrequeryWriter writer(pDB, alias);
  std::string text = writer.write(this);
  return writer.fitsInASubquery() ? text : std::string();
}

const std::string& OmfFFeatures::getPrequeryString(OmfDB* pDB) {
  if (!m_pCachedText) {
    PrequeryWriter writer(pDB);
    std::string text = writer.write(this);
    m_pCachedText.emplace(writer.fitsTheDatabase() ? std::move(text) : std::string());
  }
  return *m_pCachedText;
}

OmfFTerm::OmfFTerm(OmfFTerm* pRest, OmfFFactor* pFactor)
    : m_pFactor(pFactor), m_pRest(pRest) {}

OmfFTerm::~OmfFTerm() {
  m_pFactor.reset();
  std::unique_ptr<OmfFTerm> rest = std::move(m_pRest);
  while (rest) {
    rest->m_pFactor.reset();
    std::unique_ptr<OmfFTerm> next = std::move(rest->m_pRest);
    rest = std::move(next);
  }
}

std::string OmfFTerm::makePrequeryString(OmfDB* pDB) const {
  return PrequeryWriter(pDB).write(this);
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
  return PrequeryWriter(pDB).write(this);
}
