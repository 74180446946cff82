/*
 * Exact pre-queries.  A block's pre-query normally only narrows a fetch:
 * whatever SQL cannot state the way the evaluation tests it is left out,
 * and retrieval tests every fetched object in full.  Some plans need more
 * than that; to ask SQL whether an object of the block exists anywhere,
 * the SQL condition must hold for exactly the objects the constraints
 * accept, or an object it misses would turn the answer round.
 *
 * So this test is conservative.  A comparison is exact only where both
 * sides certainly agree: a stored number (integer, id_d, enumeration, not
 * a list) compared with a number of its kind by =, <>, <, <=, > or >=, or
 * IN a non-empty list of numbers or constants; and a stored text (not from
 * a string set) compared with a text by = or <>, or matched by ~ or !~.
 * Such columns always hold a value: they are declared NOT NULL, and a
 * feature added later gets its default in every row.  SQLite compares
 * integers as the evaluation does, and texts byte for byte (the columns
 * take the default collation), as the evaluation compares its strings; its
 * REGEXP is the evaluation's own matcher (TQLRegex), compiled from the
 * same pattern and run on the same bytes, and a failed match is no match
 * on both sides; no stored text holds a zero byte, where the evaluation
 * would stop reading.  Computed features, lists, patterns on a string
 * set, string sets and object references are left out.
 * AND, OR, NOT and parentheses of exact comparisons are exact, as long as
 * the whole tree made it into the pre-query.
 */
#include "monadex/query/tql_exact_constraints.h"

#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/omfdb.h"
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_query.h"

namespace {

bool isOrderOrEquality(eComparisonOp op) {
  return op == kEqual || op == kNotEqual || op == kLessThan || op == kLessThanOrEqual ||
         op == kGreaterThan || op == kGreaterThanOrEqual;
}

/* A stored text compared with a text value for equality, or matched by a
 * pattern where SQL has REGEXP. */
bool exactTextComparison(OmfDB* db, const FeatureComparison* comparison, FEATURE_TYPE type) {
  const eComparisonOp op = comparison->getComparisonOp();
  const Value* value = comparison->getValue();
  const bool equality = op == kEqual || op == kNotEqual;
  const bool pattern = (op == kTilde || op == kNotTilde) &&
                       db->comparisonOpIsSupported(op, db->getEVKindFromFeatureType(type));
  return (type & FEATURE_TYPE_FROM_SET) == 0 && (equality || pattern) &&
         value != nullptr && value->getKind() == kValString &&
         value->getString().find('\0') == std::string::npos &&
         comparison->getIntegerList() == nullptr && comparison->getEnumConstList() == nullptr;
}

bool exactComparison(OmfDB* db, const FeatureComparison* comparison) {
  const FeatureInfo& info = comparison->getFeatureInfo();
  if (info.getIsComputed()) {
    return false;
  }
  const FEATURE_TYPE type = info.getType();
  const FEATURE_TYPE base = type & FEATURE_TYPE_BASE_MASK;
  if (base == FEATURE_TYPE_STRING || base == FEATURE_TYPE_ASCII) {
    return exactTextComparison(db, comparison, type);
  }
  const bool enumeration = base == FEATURE_TYPE_ENUM;
  if (!enumeration && base != FEATURE_TYPE_INTEGER && base != FEATURE_TYPE_ID_D) {
    return false;
  }
  const eComparisonOp op = comparison->getComparisonOp();
  if (!db->comparisonOpIsSupported(op, db->getEVKindFromFeatureType(type))) {
    return false;
  }
  if (const Value* value = comparison->getValue()) {
    const eValueKind wanted = enumeration ? kValEnumConst : kValInteger;
    return value->getKind() == wanted && isOrderOrEquality(op) &&
           comparison->getIntegerList() == nullptr && comparison->getEnumConstList() == nullptr;
  }
  if (op != kIn) {
    return false;
  }
  if (enumeration) {
    return comparison->getEnumConstList() != nullptr &&
           !comparison->getEnumConstInfos().empty();
  }
  return comparison->getIntegerList() != nullptr && !comparison->getIntegerList()->isEmpty();
}

}  // namespace

bool prequeryIsExact(OmfDB* db, ObjectBlock* block) {
  const FFeatures* constraints = block->getFeatureConstraints();
  if (constraints == nullptr) {
    return true;
  }
  if (!block->getUsePrequery()) {
    return false;
  }
  for (const FeatureComparison* comparison : constraints->comparisonsInWrittenOrder()) {
    if (!exactComparison(db, comparison)) {
      return false;
    }
  }
  return block->getOmfFFeatures(db) != nullptr && !block->getPrequeryString().empty();
}
