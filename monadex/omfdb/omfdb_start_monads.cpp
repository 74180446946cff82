/*
 * The first monads of the objects of a type that meet a pre-query
 * condition, without the objects: for a query that needs only to know
 * where candidates start before it decides which of them to fetch.
 *
 * The SELECT reads the first monad alone, so that SQLite can answer it
 * from an index on the condition's column without visiting the objects'
 * rows (the first monad is the row key of types with unique first monads,
 * and the first column of the first-monad index of the others).  It reads
 * no more rows than the caller can use: past that number the caller's
 * plan does not pay, and a condition without an index would be read to
 * the end.
 */
#include "monadex/omfdb/omfdb.h"

#include <algorithm>
#include <cstdint>

#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

namespace {

const char METHOD[] = "OmfDB::getStartMonads";

}  // namespace

bool OmfDB::getStartMonads(const std::string& object_type_name,
                           const std::string& pre_query_string, monad_m first, monad_m last,
                           int32_t most, std::vector<monad_m>& starts, bool& all) {
  starts.clear();
  all = false;
  if (!m_pConnection || !checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  ReadGroup group(*this);
  BoundQuery query;
  query.append("SELECT OS.first_monad\nFROM " + objectsTableName(object_type_name, true) +
               " OS\nWHERE ");
  if (!pre_query_string.empty()) {
    query.append("(" + pre_query_string + ") AND ");
  }
  query.append("OS.first_monad BETWEEN ");
  query.appendNumber(first);
  query.append(" AND ");
  query.appendNumber(last);
  /* One row more than most tells that there are more. */
  query.append(" LIMIT ");
  query.appendNumber(static_cast<int32_t>(std::min<int64_t>(int64_t(most) + 1, INT32_MAX)));
  bool sorted = true;
  const bool read = forEachRow(*this, METHOD, query, [&](OmfConnection& row) {
    monad_m m = 0;
    if (!row.accessTuple(0, m)) {
      return false;
    }
    sorted = sorted && (starts.empty() || starts.back() <= m);
    starts.push_back(m);
    return true;
  });
  if (!read) {
    starts.clear();
    return false;
  }
  all = int64_t(starts.size()) <= most;
  /* An index on the condition gives its rows in first-monad order only for
   * one value of the column. */
  if (!sorted) {
    std::sort(starts.begin(), starts.end());
  }
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return true;
}
