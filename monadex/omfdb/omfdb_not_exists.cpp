/*
 * The condition that keeps, of a fetch, the objects in which no object of
 * another type lies: for an object block whose inner context asks that
 * no such object exist, this is the question the hand-written SQL asks,
 * and the database answers it for every outer object in one statement.
 *
 * An inner object lies in an outer object of one range exactly when it
 * begins at or after the outer object's first monad and ends at or before
 * its last; an index on first monads finds the ones that begin within.
 * In an outer object of several ranges an inner object may also fall into
 * a gap, which first and last monads cannot tell, so those outer objects
 * are all kept (they are the ones whose stored monads have a "y", see
 * omfdb_several_ranges.cpp) and are decided the usual way.
 *
 * The inner filter must state the inner block's constraints exactly: a
 * weaker one would find an inner object that the constraints reject, and
 * drop an outer object that should match.
 */
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/omfdb/omfdb.h"

std::string OmfDB::makeNotExistsCondition(eObjectRangeType outer_range_type,
                                          const std::string& inner_type_name,
                                          eObjectRangeType inner_range_type,
                                          OmfFFeatures* inner_filter) {
  const std::string type_name = lowercaseCopyOf(inner_type_name);
  if (!isIdentifier(type_name)) {
    return "";
  }
  std::string filter;
  if (inner_filter) {
    try {
      filter = inner_filter->makeInnerPrequeryString(this, "NX");
    } catch (const OmfDBDBError&) {
      return "";
    }
    if (filter.empty()) {
      return "";
    }
  }
  const std::string outer_last =
      outer_range_type == kORTSingleMonad ? "OS.first_monad" : "OS.last_monad";
  std::string tests = "NX.first_monad BETWEEN OS.first_monad AND " + outer_last;
  if (inner_range_type != kORTSingleMonad) {
    tests += " AND NX.last_monad <= " + outer_last;
  }
  if (!filter.empty()) {
    tests += " AND (" + filter + ")";
  }
  const std::string condition = "NOT EXISTS (SELECT 1 FROM " +
                                normalizeTableName(type_name + "_objects", true) +
                                " NX WHERE " + tests + ")";
  if (outer_range_type != kORTMultipleRange) {
    return condition;
  }
  return "(" + condition + " OR " + severalRangesPrequery("") + ")";
}
