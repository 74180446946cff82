/*
 * Named monad sets: one row of monad_sets (id and lower-cased name) and one
 * row of monad_sets_monads per range of the set.
 */
#include "monadex/omfdb/omfdb.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

/* The set's name is checked first.  found is true from the moment the set's
 * row is there, also when reading it fails. */
bool OmfDB::selectMonadSetId(const std::string& method, const std::string& monad_set_name,
                             bool& found, int32_t& id) {
  // The name is checked before it is built into SQL, so a bad name fails here and no query is run.
  if (!checkIdentifier(method, monad_set_name)) {
    return false;
  }
  // Names are stored lower-cased by createMonadSet, so the name is lower-cased here too and a set
  // is found under any letter case of its name; escapeStringForSQL makes it a quoted literal.
  const std::string sql = "SELECT monad_set_id FROM monad_sets WHERE monad_set_name = " +
                          escapeStringForSQL(lowercaseCopyOf(monad_set_name));
  // Only the first row found is read: found tells whether there was one, and id comes from that
  // row alone, so with two sets of one name both this lookup and dropMonadSet reach the first.
  return selectFirstRow(*this, method, sql, found,
                        [&id](OmfConnection& row) { return row.accessTuple(0, id); });
}

bool OmfDB::createMonadSetFromRange(const std::string& monad_set_name, monad_m first,
                                    monad_m last) {
  if (!m_pConnection) {
    return false;
  }
  // The range becomes a set of one range, so createMonadSet writes a single monad_sets_monads row:
  // first 3 and last 7 give the row (id, 3, 7).
  const SetOfMonads monads(first, last);
  return createMonadSet(monad_set_name, monads);
}

bool OmfDB::createMonadSet(const std::string& monad_set_name, const SetOfMonads& monads) {
  static const char METHOD[] = "OmfDB::createMonadSet";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, monad_set_name)) {
    return false;
  }
  const std::string name = lowercaseCopyOf(monad_set_name);

  // The set's row and all its range rows go in one transaction that is committed only at the end;
  // each early return below leaves it uncommitted.
  OwnTransaction transaction(*this);
  id_d_t id = 0;
  if (!getNextOtherID(id)) {
    return failStep(METHOD, "getNextOtherID");
  }
  const std::string id_text = long2string(id);
  const std::string insert_set =
      "INSERT INTO monad_sets (monad_set_id, monad_set_name) VALUES (" + id_text + "," +
      escapeStringForSQL(name) + ")";
  if (!m_pConnection->execCommand(insert_set)) {
    return failQuery(METHOD, insert_set);
  }
  // One row is written per range of the set: the set {1-3, 7} gives the rows (id, 1, 3) and (id,
  // 7, 7).
  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    const MonadSetElement range = ranges.next();
    const std::string insert_range =
        "INSERT INTO monad_sets_monads (monad_set_id, mse_first, mse_last) VALUES (" +
        id_text + "," + long2string(range.first()) + ", " + long2string(range.last()) + ")";
    if (!m_pConnection->execCommand(insert_range)) {
      return failQuery(METHOD, insert_range);
    }
  }
  m_pConnection->finalize();
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

/* A set without ranges exists with the empty set. */
bool OmfDB::monadSetExists(const std::string& monad_set_name, bool& exists,
                           SetOfMonads& monads) {
  static const char METHOD[] = "OmfDB::monadSetExists";
  if (!m_pConnection) {
    return false;
  }
  // Cleared first, so that a set that does not exist comes back empty; the ranges of one that does
  // are added row by row.
  monads.clear();
  int32_t id = 0;
  if (!selectMonadSetId(METHOD, monad_set_name, exists, id)) {
    return false;
  }
  if (!exists) {
    return true;
  }
  const std::string select_ranges =
      "SELECT mse_first, mse_last FROM monad_sets_monads WHERE monad_set_id = " +
      long2string(id);
  return forEachRow(*this, METHOD, select_ranges, [&monads](OmfConnection& row) {
    monad_m first = 0;
    monad_m last = 0;
    // A column that cannot be read stops the walk and makes the call fail.
    if (!row.accessTuple(0, first) || !row.accessTuple(1, last)) {
      return false;
    }
    monads.add(first, last);
    return true;
  });
}

bool OmfDB::selectMonadSets(std::list<std::string>& monad_set_names) {
  static const char METHOD[] = "OmfDB::selectMonadSets";
  if (!m_pConnection) {
    return false;
  }
  // The names come back as they are stored, lower-cased.
  monad_set_names.clear();
  return selectStrings(*this, METHOD, "SELECT monad_set_name FROM monad_sets",
                       monad_set_names);
}

/* Of two sets with one name only the first goes. */
bool OmfDB::dropMonadSet(const std::string& monad_set_name) {
  static const char METHOD[] = "OmfDB::dropMonadSet";
  if (!m_pConnection) {
    return false;
  }
  bool exists = false;
  int32_t id = 0;
  if (!selectMonadSetId(METHOD, monad_set_name, exists, id)) {
    return false;
  }
  // Dropping a set that does not exist succeeds and changes nothing.
  if (!exists) {
    return true;
  }
  OwnTransaction transaction(*this);
  const std::string id_text = long2string(id);
  // The ranges are deleted before the set's row, and both deletions are committed together below.
  if (!execCommands(METHOD, {"DELETE\nFROM monad_sets_monads\nWHERE monad_set_id = " + id_text,
                             "DELETE\nFROM monad_sets\nWHERE monad_set_id = " + id_text})) {
    return false;
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

/* Monads are not stored apart from objects: these only check their
 * arguments. */
bool OmfDB::insertMonadRange(monad_m first, monad_m last) {
  static const char METHOD[] = "OmfDB::insertMonadRange";
  if (!m_pConnection) {
    return false;
  }
  if (last < first) {
    return failStep(METHOD, "last monad given was smaller than first");
  }
  std::list<std::string> object_type_names;
  if (!getObjectTypes(object_type_names)) {
    return failStep(METHOD, "Could not get object types");
  }
  // Each object type is checked in turn; the first that fails ends the loop, and the later ones
  // are not checked.
  for (const std::string& name : object_type_names) {
    if (!insertMonads(name, first, last)) {
      return false;
    }
  }
  return true;
}

bool OmfDB::insertMonads(const std::string& object_type_name, monad_m first, monad_m last) {
  static const char METHOD[] = "OmfDB::insertMonads";
  if (!m_pConnection) {
    return false;
  }
  if (last < first) {
    return failStep(METHOD, "last monad given was smaller than first");
  }
  eObjectRangeType range_type = kORTMultipleRange;
  // The range type read here is not used: the call succeeds exactly when the type exists and its
  // range type can be read.
  return requireRangeType(METHOD, object_type_name, range_type);
}
