/*
 * Whether a range of a string feature is narrow enough for its index.
 *
 * SQLite keeps no statistics unless asked to, so its planner takes any
 * range on an indexed column for a small part of the table and reads it
 * through the index.  For a narrow range that is what pays; but an object
 * read through the index costs a lookup in the table, several times what
 * reading it in a pass over the table costs, and a range that holds a
 * large part of the objects (a one-letter prefix, a prefix most values
 * share) would read slower than the pass it replaces.  So the range is
 * counted first, in the index alone, no further than the tenth of the
 * objects beyond which it would not pay; the table's count comes from
 * SQLite's count of the whole table, which reads no rows.
 *
 * Counting costs about as much as the narrowed read itself on a small
 * table, and every query with the pattern asks again: so an answer is
 * kept while the database is the version it was counted in.  An answer
 * only chooses how the strings are found, never which: a pattern's
 * REGEXP still decides.
 */
#include "monadex/storage/sqlite3omfdb.h"

#include <cstdint>
#include <utility>

#include "monadex/foundation/string_func.h"

namespace {

/* A range of at most a tenth of the objects is read through the index. */
const int32_t kNarrowingShare = 10;

/* Answers kept at most: a query asks for a few patterns, a session for
 * not many more; past this all are forgotten. */
const size_t kAnswersKept = 64;

}  // namespace

bool SQLite3OmfDB::featureIndexNarrows(const std::string& object_type_name,
                                       const std::string& feature_name,
                                       const std::string& lower, const std::string& upper) {
  if (!m_pConnection || !isIdentifier(object_type_name) || !isIdentifier(feature_name)) {
    return false;
  }
  /* The pre-query is made before the query's own group begins: this
   * group reads the version and counts in one read transaction. */
  ReadGroup group(*this);
  uint64_t version = 0;
  const bool versioned = m_pConnection->readVersion(version);
  NarrowingKey key(object_type_name, feature_name, lower, upper);
  const auto kept = m_narrowingAnswers.find(key);
  if (versioned && kept != m_narrowingAnswers.end() && kept->second.version == version) {
    return kept->second.narrows;
  }
  bool narrows = false;
  if (!countIndexNarrows(object_type_name, feature_name, lower, upper, narrows)) {
    return false;
  }
  if (versioned) {
    if (m_narrowingAnswers.size() >= kAnswersKept) {
      m_narrowingAnswers.clear();
    }
    m_narrowingAnswers[std::move(key)] = NarrowingAnswer{version, narrows};
  }
  return narrows;
}

bool SQLite3OmfDB::countIndexNarrows(const std::string& object_type_name,
                                     const std::string& feature_name, const std::string& lower,
                                     const std::string& upper, bool& narrows) {
  static const char METHOD[] = "SQLite3OmfDB::featureIndexNarrows";
  std::string table;
  std::string index;
  getFeatureIndexNames(object_type_name, feature_name, table, index);
  table = normalizeTableName(table, false);
  index = shortenNameIfTooLong(index);
  bool found = false;
  int32_t indices = 0;
  int32_t objects = 0;
  if (!selectFirstInteger(METHOD,
                          "SELECT count(*) FROM sqlite_master\n"
                          "WHERE type = 'index' AND name = " +
                              escapeStringForSQL(index) + " COLLATE NOCASE",
                          found, indices)) {
    return false;
  }
  if (indices == 0) {
    narrows = false;
    return true;
  }
  if (!selectFirstInteger(METHOD, "SELECT count(*) FROM " + table, found, objects)) {
    return false;
  }
  const std::string column = encodeFeatureName(feature_name);
  std::string range = column + " >= " + escapeStringForSQL(lower);
  if (!upper.empty()) {
    range += " AND " + column + " < " + escapeStringForSQL(upper);
  }
  /* A row past the first tenth: the range holds more. */
  bool beyond = false;
  int32_t one = 0;
  if (!selectFirstInteger(METHOD,
                          "SELECT 1 FROM " + table + " INDEXED BY " + index + "\nWHERE " +
                              range + " LIMIT 1 OFFSET " +
                              long2string(objects / kNarrowingShare),
                          beyond, one)) {
    return false;
  }
  narrows = !beyond;
  return true;
}
