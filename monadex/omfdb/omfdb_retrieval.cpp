/*
 * Retrieval by monads for the statements of the query language: the objects
 * of one object type that have monads in a set (as table rows), start at a
 * monad or lie within ranges, and the monads of objects given by id_d.
 * The fetch into an instance set for query evaluation,
 * getObjectsHavingMonadsIn, lives with getInst (omfdb_fetch.cpp).
 */
#include "monadex/omfdb/omfdb.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

namespace {

/* The SQL texts of the batched operations stay bounded by this many ranges
 * per query. */
const int32_t kRangesPerBatch = 200;

/* The columns that locate an object, after object_id_d. */
std::string monadColumns(eObjectRangeType range_type) {
  switch (range_type) {
    case kORTMultipleRange:
      return "monads";
    case kORTSingleRange:
      return "first_monad, last_monad";
    default:
      return "first_monad";
  }
}

/* The monads of the row of a "SELECT object_id_d, " + monadColumns(...)
 * query, added to monads. */
bool readObjectMonads(OmfConnection& row, eObjectRangeType range_type, SetOfMonads& monads) {
  if (range_type == kORTMultipleRange) {
    std::string compact;
    if (!row.accessTuple(1, compact)) {
      return false;
    }
    monads.fromCompactString(compact);
    return true;
  }
  monad_m first = 0;
  if (!row.accessTuple(1, first)) {
    return false;
  }
  monad_m last = first;
  if (range_type == kORTSingleRange && !row.accessTuple(2, last)) {
    return false;
  }
  monads.add(first, last);
  return true;
}

}  // namespace

/*
 * Objects having monads in a set, into a table: one row per object with
 * the first of its monads that lies in the set.
 */

bool OmfDB::getObjectsHavingMonadsInMonadSetBatched(std::string object_type_name,
                                                    const SetOfMonads& monads,
                                                    eObjectRangeType range_type,
                                                    Table& result) {
  // Each range of monads goes into a batch, and each batch of up to kRangesPerBatch ranges is sent
  // as its own query. For example, 450 ranges give three queries, of 200, 200 and 50 ranges. An
  // empty set runs no query and returns true with result untouched.
  if (!m_pConnection) {
    return false;
  }
  // The group is held for the whole loop, so every batch query runs while it lives.
  ReadGroup group(*this);
  // This set is shared by all batches. Because an id_d already in it is skipped, an object gives
  // one row only, taken from the first batch whose ranges share monads with it.
  std::set<id_d_t> reported;
  SetOfMonads batch;
  int32_t ranges_in_batch = 0;
  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    batch.addMSE(ranges.next());
    ++ranges_in_batch;
    // The batch is flushed when it is full, or after the last range even if it is short.
    if (ranges_in_batch == kRangesPerBatch || !ranges.hasNext()) {
      if (!getObjectsHavingMonadsInMonadSet(object_type_name, batch, reported, range_type,
                                            result)) {
        // The whole result is cleared, including any rows it held before the call, so no partial
        // output from earlier batches is left.
        result.clear();
        return false;
      }
      batch.clear();
      ranges_in_batch = 0;
    }
  }
  return true;
}

// An empty set returns true before the name is checked. Rows are appended to result, and
// reported_id_ds both filters the rows and is extended by them.
bool OmfDB::getObjectsHavingMonadsInMonadSet(std::string object_type_name,
                                             const SetOfMonads& monads,
                                             std::set<id_d_t>& reported_id_ds,
                                             eObjectRangeType range_type, Table& result) {
  static const char METHOD[] = "OmfDB::getObjectsHavingMonadsInMonadSet";
  if (!m_pConnection) {
    return false;
  }
  if (monads.isEmpty()) {
    return true;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }

  /* The extent of an object, first to last monad, meets a range. */
  const std::string last_column = range_type == kORTSingleMonad ? "first_monad" : "last_monad";
  // The condition holds when the object's extent overlaps the range. For example, range 10..20 and
  // object 15..30 give 15 <= 20 and 30 >= 10, so it holds.
  auto meets = [&last_column](monad_m first, monad_m last) {
    return "first_monad <= " + long2string(last) + " AND " + last_column +
           " >= " + long2string(first);
  };
  // The span of the whole set bounds every query. With more than one range, an OR of the per-range
  // tests also excludes objects that lie wholly in a gap. For {1-5, 10-12} the condition is
  // "first_monad <= 12 AND last_monad >= 1 AND ((first_monad <= 5 AND last_monad >= 1) OR
  // (first_monad <= 12 AND last_monad >= 10))".
  std::string condition = meets(monads.first(), monads.last());
  if (!monads.hasOnlyOneRange()) {
    condition += " AND (\n";
    SOMConstIterator ranges = monads.constIterator();
    while (ranges.hasNext()) {
      const MonadSetElement& range = ranges.next();
      condition += "(" + meets(range.first(), range.last()) + ")";
      if (ranges.hasNext()) {
        condition += " OR ";
      }
    }
    condition += ")";
  }
  // The column indexes read below follow this list: object_id_d is 0 and first_monad is 1.
  // last_monad is 2, except for single-monad types. monads is 3, for multiple-range types only.
  const std::string sql = "SELECT object_id_d, first_monad" +
                          std::string(range_type == kORTSingleMonad ? "" : ", last_monad") +
                          (range_type == kORTMultipleRange ? ", monads" : "") + "\n" +
                          "FROM " + objectsTableName(object_type_name, true) + "\n" +
                          "WHERE " + condition + "\nORDER BY object_id_d";

  // compact is declared outside the reader so that its buffer is reused across rows.
  std::string compact;
  return forEachRow(*this, METHOD, sql, [&](OmfConnection& row) {
    id_d_t id_d = NIL;
    monad_m first = 0;
    monad_m last = 0;
    if (!row.accessTuple(0, id_d) || !row.accessTuple(1, first)) {
      return false;
    }
    // A single-monad object has no last_monad column, so its extent is the one monad first..first.
    last = first;
    if (range_type != kORTSingleMonad && !row.accessTuple(2, last)) {
      return false;
    }
    SetOfMonads object_monads;
    // The SQL matched only the extent of a multiple-range object, and its gaps may still miss the
    // set. Its exact monads are therefore read for the intersection below.
    if (range_type == kORTMultipleRange) {
      if (!row.accessTuple(3, compact)) {
        return false;
      }
      object_monads.fromCompactString(compact);
    } else {
      object_monads.add(first, last);
    }

    /* An object that misses this batch is not recorded: a later batch may
     * still report it. */
    if (reported_id_ds.count(id_d) == 0) {
      // For example, an object {3-4, 20-25} and the set {10-22} pass the SQL on the extent 3..25.
      // The common monads are {20-22}, so the row holds the type name, 20 and the id_d.
      const SetOfMonads common = SetOfMonads::intersect(object_monads, monads);
      if (!common.isEmpty()) {
        reported_id_ds.insert(id_d);
        result.newline();
        result.append(object_type_name);
        result.append(long2string(common.first()));
        result.append(id_d2string(id_d));
      }
    }
    return true;
  });
}

/*
 * Objects starting at a monad, and objects within ranges.
 */

bool OmfDB::getObjectsStartingAtSm(const std::string& object_type_name, monad_m sm,
                                   std::list<id_d_t>& id_ds) {
  // This matches only objects whose first_monad equals sm exactly. The id_ds are appended to the
  // list, which is not cleared first.
  static const char METHOD[] = "OmfDB::getObjectsStartingAtSm";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string sql = "SELECT object_id_d\n"
                          "FROM " +
                          objectsTableName(object_type_name, true) +
                          "\n"
                          "WHERE first_monad = " +
                          long2string(sm);
  return selectID_Ds(*this, METHOD, sql, id_ds);
}

bool OmfDB::getObjectsWithinMonads(const SetOfMonads& monads,
                                   const std::string& object_type_name,
                                   eObjectRangeType range_type, std::list<id_d_t>& id_ds) {
  static const char METHOD[] = "OmfDB::getObjectsWithinMonads";
  if (!m_pConnection) {
    return false;
  }
  // The list is cleared before the empty check, so an empty set yields an empty list and true.
  id_ds.clear();
  if (monads.isEmpty()) {
    return true;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  // An object qualifies only if its extent fits inside one range of the set, as built by
  // makeWithinMonadsCondition.
  const std::string sql = " SELECT object_id_d\n"
                          "FROM " +
                          objectsTableName(object_type_name, true) +
                          "\n"
                          "WHERE (" +
                          makeWithinMonadsCondition(monads, range_type) + ")";
  return selectID_Ds(*this, METHOD, sql, id_ds);
}

/*
 * Monads of objects by id_d.
 */

bool OmfDB::getSOMForObject(const std::string& object_type_name, id_d_t id_d,
                            eObjectRangeType range_type, SetOfMonads& monads) {
  // The monads are added to what monads already holds. An id_d without a row gives true and leaves
  // monads unchanged. Otherwise column 0 is read, then the monads from column 1 on.
  static const char METHOD[] = "OmfDB::getSOMForObject";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string sql = "SELECT object_id_d, " + monadColumns(range_type) + "\n" + "FROM " +
                          objectsTableName(object_type_name, true) + "\n" +
                          "WHERE object_id_d = " + long2string(id_d);
  return selectRow(*this, METHOD, sql, [&](OmfConnection& row) {
    id_d_t found = NIL;
    return !row.hasMoreTuples() ||
           (row.accessTuple(0, found) && readObjectMonads(row, range_type, monads));
  });
}

bool OmfDB::getMonadsFromID_D(id_d_t id_d, id_d_t object_type_id, SetOfMonads& monads) {
  static const char METHOD[] = "getMonadsFromID_D";
  if (!m_pConnection) {
    return false;
  }
  // The type lookup and the object read both happen while this group lives.
  ReadGroup group(*this);
  bool exists = false;
  std::string name;
  eObjectRangeType range_type = kORTMultipleRange;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  // The lookup supplies the type's name and range type, which getSOMForObject needs to build its
  // query.
  if (!objectTypeExistsById(object_type_id, exists, name, range_type, uniqueness)) {
    appendLocalError(std::string(METHOD) +
                     ": Could not get object type name for object id_d " + id_d2string(id_d) +
                     ".\n\n");
    return false;
  }
  // A type that does not exist is recorded in the error text, yet the call returns true with
  // monads unchanged.
  if (!exists) {
    appendLocalError(std::string(METHOD) + ": Object type for object with object id_d " +
                     id_d2string(id_d) + " does not exist.\n\n");
    return true;
  }
  if (!getSOMForObject(name, id_d, range_type, monads)) {
    appendLocalError(std::string(METHOD) +
                     ": Could not getSOMForObject for object with object id_d " +
                     id_d2string(id_d) + ".\n\n");
    return false;
  }
  return true;
}

// Here id_ds is a set of object ids stored as ranges. Each query covers at most kRangesPerBatch of
// those ranges, and rows are appended to result in id_d order within each query.
bool OmfDB::getMonadsFromID_Ds(const SetOfMonads& id_ds, const std::string& object_type_name,
                               eObjectRangeType range_type, Table& result) {
  static const char METHOD[] = "OmfDB::getMonadsFromID_Ds";
  if (!m_pConnection) {
    return false;
  }
  if (id_ds.isEmpty()) {
    return true;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  ReadGroup group(*this);
  const std::string prefix = "SELECT object_id_d, " + monadColumns(range_type) + "\n" +
                             "FROM " + objectsTableName(object_type_name, true) + "\n";

  SOMConstIterator ranges = id_ds.constIterator();
  while (ranges.hasNext()) {
    std::string sql = prefix + "WHERE ";
    // A single id becomes an equality and a wider range becomes a between test. For example, {7,
    // 10-12} gives "object_id_d = 7" OR "(object_id_d>= 10 AND object_id_d<=12)".
    for (int32_t terms = 0; terms < kRangesPerBatch && ranges.hasNext(); ++terms) {
      const MonadSetElement& range = ranges.next();
      if (range.first() == range.last()) {
        sql += "object_id_d = " + long2string(range.first());
      } else {
        sql += "(object_id_d>= " + long2string(range.first()) +
               " AND object_id_d<=" + long2string(range.last()) + ")";
      }
      // " OR " is added only when another term follows in the same query. The term that fills the
      // batch, or the last term, ends the WHERE clause with a newline.
      sql += terms + 1 < kRangesPerBatch && ranges.hasNext() ? "\n OR " : "\n";
    }
    sql += "\nORDER BY object_id_d";

    // Each object gives one row per range of its monads. For example, id_d 5 with {1-2, 4} gives
    // the rows (5, 1, 2) and (5, 4, 4).
    const bool read = forEachRow(*this, METHOD, sql, [&](OmfConnection& row) {
      id_d_t id_d = NIL;
      SetOfMonads object_monads;
      if (!row.accessTuple(0, id_d) || !readObjectMonads(row, range_type, object_monads)) {
        return false;
      }
      SOMConstIterator object_ranges = object_monads.constIterator();
      while (object_ranges.hasNext()) {
        const MonadSetElement& range = object_ranges.next();
        result.newline();
        result.append(id_d2string(id_d));
        result.append(long2string(range.first()));
        result.append(long2string(range.last()));
      }
      return true;
    });
    // Rows appended by earlier queries stay in result when a later query fails.
    if (!read) {
      return false;
    }
  }
  return true;
}

// A test like this is built for each range, joined by OR. For {1-5, 8-9} and single-range objects
// it gives "((first_monad>=1 AND last_monad<=5) OR (first_monad>=8 AND last_monad<=9))". An object
// spanning a gap matches no term. An empty set gives "()", which is why getObjectsWithinMonads
// returns before calling this.
std::string OmfDB::makeWithinMonadsCondition(const SetOfMonads& monads,
                                             eObjectRangeType range_type) {
  std::string condition = "(";
  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    const MonadSetElement& range = ranges.next();
    const std::string first = long2string(range.first());
    const std::string last = long2string(range.last());
    condition += "(first_monad>=" + first;
    // A single-monad object has only first_monad, so both bounds test that column.
    if (range_type == kORTSingleMonad) {
      condition += " AND first_monad<=" + last;
    } else if (range_type == kORTSingleRange) {
      condition += " AND last_monad<=" + last;
    } else {
      // Multiple-range objects are tested by their extent, first_monad to last_monad, and not by
      // the gaps within it.
      condition += " AND first_monad<=" + last + " AND last_monad<=" + last;
    }
    condition += ranges.hasNext() ? ") OR " : ")";
  }
  return condition + ")";
}
