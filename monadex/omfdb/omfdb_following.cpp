/*
 * The condition that keeps, of a fetch, only the objects that other
 * objects follow: the fetched object's first monad must be among those
 * of a join over its own type's table (FL, with the fetch's filter) and
 * the tables of the following objects (FO0, FO1 ...), each following
 * object where it must begin (so many monads after FL's last), meeting
 * its own condition and equal to FL in the features it must share.
 *
 * The join is what a programmer would write for the whole sequence; SQLite
 * runs it once, keeps the first monads it finds, and then looks the
 * fetched objects up by first monad, which every objects table keys or
 * indexes.  The join may begin with any of its tables, such as that of a
 * following object with a rare word.  (An EXISTS subquery per fetched
 * row says the same, but costs a cursor opened per row: about a third
 * more.)  Where several objects share a first monad, all of them pass
 * when one does; the query evaluation tests each one fully anyway.
 *
 * The condition must let through every object that has such followers,
 * so whatever SQL cannot state exactly is left out: a following object's
 * filter too large to nest, and a shared feature whose SQL equality could
 * differ from the query evaluation's.  A following object with nothing
 * left to test is left out, and with none left, so is the condition; so
 * is it when the fetch's own filter is too large to nest.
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

/* The filter over the table named alias; "" when there is none, or it
 * is too large to nest, or a string it compares with could not be looked
 * up. */
std::string innerFilter(OmfDB* db, OmfFFeatures* filter, const std::string& alias) {
  if (filter == nullptr) {
    return "";
  }
  try {
    return filter->makeInnerPrequeryString(db, alias);
  } catch (const OmfDBDBError&) {
    return "";
  }
}

}  // namespace

std::string OmfDB::makeFollowingCondition(const std::string& object_type_name,
                                          eObjectRangeType range_type, OmfFFeatures* filter,
                                          const std::vector<FollowingObject>& following) {
  const std::string type_name = lowercaseCopyOf(object_type_name);
  if (range_type == kORTMultipleRange || !isIdentifier(type_name)) {
    return "";
  }
  const std::string first_filter = innerFilter(this, filter, "FL");
  if (filter && first_filter.empty()) {
    return "";
  }
  const std::string last = range_type == kORTSingleRange ? "FL.last_monad" : "FL.first_monad";
  std::string tables = normalizeTableName(type_name + "_objects", true) + " FL";
  std::string tests = first_filter.empty() ? "" : "(" + first_filter + ")";
  bool follows = false;
  for (size_t i = 0; i < following.size(); ++i) {
    const FollowingObject& object = following[i];
    const std::string following_type = lowercaseCopyOf(object.objectTypeName);
    if (!isIdentifier(following_type)) {
      continue;
    }
    const std::string alias = "FO" + long2string(static_cast<int32_t>(i));
    std::string own = innerFilter(this, object.filter, alias);
    own = own.empty() ? "" : " AND (" + own + ")";
    for (const std::pair<FeatureInfo, FeatureInfo>& shared : object.sharedFeatures) {
      const FeatureInfo& its = shared.first;
      const FeatureInfo& other = shared.second;
      if (equalInSQL(its, other) && isIdentifier(its.getRetrievedFeatureName()) &&
          isIdentifier(other.getRetrievedFeatureName())) {
        own += " AND " + alias + "." + encodeFeatureName(its.getRetrievedFeatureName()) +
               " = FL." + encodeFeatureName(other.getRetrievedFeatureName());
      }
    }
    if (own.empty()) {
      continue;
    }
    follows = true;
    tables += ", " + normalizeTableName(following_type + "_objects", true) + " " + alias;
    const std::string distance = long2string(object.distance);
    tests += (tests.empty() ? "" : " AND ") + alias + ".first_monad = " + last + " + " +
             distance + own;
    /* The same equation the other way round lets SQLite begin the join
     * with a following object whose filter an index serves. */
    if (range_type == kORTSingleMonad) {
      tests += " AND FL.first_monad = " + alias + ".first_monad - " + distance;
    }
  }
  if (!follows) {
    return "";
  }
  return "OS.first_monad IN (SELECT FL.first_monad FROM " + tables + " WHERE " + tests + ")";
}
