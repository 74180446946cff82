/*
 * The condition that keeps, of a fetch, only the objects that other
 * objects follow: for each following object, an EXISTS subquery over its
 * type's table that finds it where it must begin (so many monads after the
 * fetched object's last), meeting its own condition and equal to the
 * fetched object in the features it must share.
 *
 * The subquery looks its object up by first monad, which every objects
 * table keys or indexes, so the whole condition costs a few lookups per
 * row that the fetch reads anyway.
 *
 * The condition must let through every object that has such followers,
 * so whatever SQL cannot state exactly is left out: a filter too large to
 * nest (its subquery is then a test of existence alone, which is dropped
 * too when nothing else remains), and a shared feature whose SQL equality
 * could differ from the query evaluation's.
 */
#include <string>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/omfdb/omfdb.h"

namespace {

bool isNumberType(FEATURE_TYPE base) {
  return base == FEATURE_TYPE_INTEGER || base == FEATURE_TYPE_ID_D ||
         base == FEATURE_TYPE_ENUM;
}

bool isStringType(FEATURE_TYPE base) {
  return base == FEATURE_TYPE_STRING || base == FEATURE_TYPE_ASCII;
}

/* Whether SQL's = on the two stored columns agrees with the evaluation's
 * equality of their values: numbers with numbers; texts stored in the
 * row (not as ids of a string set) with texts of the same kind, both
 * compared byte by byte.  Computed features have no column. */
bool equalInSQL(const FeatureInfo& own, const FeatureInfo& other) {
  if (own.getIsComputed() || other.getIsComputed()) {
    return false;
  }
  const FEATURE_TYPE a = own.getRetrievedType();
  const FEATURE_TYPE b = other.getRetrievedType();
  const FEATURE_TYPE base_a = a & FEATURE_TYPE_BASE_MASK;
  const FEATURE_TYPE base_b = b & FEATURE_TYPE_BASE_MASK;
  if (isNumberType(base_a) && isNumberType(base_b)) {
    return true;
  }
  return isStringType(base_a) && base_a == base_b && !OmfDB::featureTypeIsFromSet(a) &&
         !OmfDB::featureTypeIsFromSet(b);
}

}  // namespace

std::string OmfDB::makeFollowingCondition(eObjectRangeType range_type,
                                          const std::vector<FollowingObject>& following) {
  if (range_type == kORTMultipleRange) {
    return "";
  }
  const std::string last = range_type == kORTSingleRange ? "OS.last_monad" : "OS.first_monad";
  std::string condition;
  for (size_t i = 0; i < following.size(); ++i) {
    const FollowingObject& object = following[i];
    const std::string type_name = lowercaseCopyOf(object.objectTypeName);
    if (!isIdentifier(type_name)) {
      continue;
    }
    const std::string alias = "FO" + long2string(static_cast<int32_t>(i));
    std::string tests;
    if (object.filter) {
      std::string filter;
      try {
        filter = object.filter->makeInnerPrequeryString(this, alias);
      } catch (const OmfDBDBError&) {
        /* A string it compares with could not be looked up: no filter. */
      }
      if (!filter.empty()) {
        tests += " AND (" + filter + ")";
      }
    }
    for (const std::pair<FeatureInfo, FeatureInfo>& shared : object.sharedFeatures) {
      const FeatureInfo& own = shared.first;
      const FeatureInfo& other = shared.second;
      if (!equalInSQL(own, other) || !isIdentifier(own.getRetrievedFeatureName()) ||
          !isIdentifier(other.getRetrievedFeatureName())) {
        continue;
      }
      tests += " AND " + alias + "." + encodeFeatureName(own.getRetrievedFeatureName()) +
               " = OS." + encodeFeatureName(other.getRetrievedFeatureName());
    }
    if (tests.empty()) {
      continue;
    }
    if (!condition.empty()) {
      condition += " AND ";
    }
    condition += "EXISTS (SELECT 1 FROM " + normalizeTableName(type_name + "_objects", true) +
                 " " + alias + " WHERE " + alias + ".first_monad = " + last + " + " +
                 long2string(object.distance) + tests + ")";
  }
  return condition;
}
