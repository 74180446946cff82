/*
 * Retrieval by monads: the objects of one object type that have monads in a
 * set, start at a monad or lie within ranges, and the monads of objects
 * given by id_d.
 *
 * Query evaluation fills its instance sets for overlap through
 * getObjectsHavingMonadsIn; the answer must be exact.  The SQL only narrows
 * the rows by first monad, with a window wide enough for the longest object
 * of the type; every fetched row is then tested against the caller's set
 * here, so that rows which the window or a filled gap let through are
 * dropped.
 */
#include "monadex/omfdb/omfdb.h"

#include <algorithm>
#include <memory>

#include "fetched_objects.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

namespace {

const char HAVING_METHOD[] = "OmfDB::getObjectsHavingMonadsIn";
const char EXEC_METHOD[] = "OmfDB::getObjectsHavingMonadsInExec";
const char UNIQUE_METHOD[] = "getObjectsHavingMonadsInFromSingleUniqueMonadOT";
const char UNIQUE_EXEC_METHOD[] = "OmfDB::getObjectsHavingMonadsInFromSingleUniqueMonadExec";

/* Sets of close ranges are fetched as one range: a gap of up to this many
 * monads costs less to read than another query. */
const int32_t kGapFillingLength = 1600;

/* The SQL texts of the batched operations stay bounded by this many ranges
 * per query. */
const int32_t kRangesPerBatch = 200;

bool isOwnMonads(const std::string& monad_set_name) {
  return strcmpNocase(monad_set_name, "monads") == 0;
}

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

/*
 * "SELECT " + head + feature columns, the FROM list, and the WHERE clause
 * up to the monad condition, which the caller appends: the join condition,
 * the pre-query condition, and " AND " before the monad condition when
 * something stands before it.
 */
std::string makeHavingMonadsSelect(const std::string& head, const std::string& columns,
                                   const std::string& from_tables,
                                   const std::string& join_condition,
                                   const std::string& pre_query_string,
                                   bool restrict_monads) {
  std::string sql = "SELECT " + head + columns + "\nFROM " + from_tables + "\n";
  if (join_condition.empty() && pre_query_string.empty() && !restrict_monads) {
    return sql;
  }
  sql += "WHERE " + join_condition;
  if (!pre_query_string.empty()) {
    sql += (join_condition.empty() ? "(" : " AND (") + pre_query_string + ")";
  }
  if (restrict_monads && (!join_condition.empty() || !pre_query_string.empty())) {
    sql += " AND ";
  }
  return sql;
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

bool getObjectsHavingMonadsInExec(OmfDB& db, const std::string& monad_condition,
                                  const std::string& select, const TreeSetOfMonads& monads,
                                  eObjectRangeType range_type,
                                  const std::list<FeatureInfo>& features_to_get,
                                  const FeatureVectors& vectors,
                                  const std::string& monad_set_name, Inst* pInst) {
  const bool monad_columns_only = isOwnMonads(monad_set_name) && range_type != kORTMultipleRange;
  const int32_t first_value_column =
      monad_columns_only && range_type == kORTSingleRange ? 3 : 2;
  InstBody& body = *pInst->getBody();
  std::string compact;
  const auto read_object = [&](OmfConnection& row) {
    id_d_t id_d = NIL;
    monad_m first = 0;
    monad_m last = 0;
    std::unique_ptr<SetOfMonads> som;
    bool keep = false;
    if (!readFetchedRow(row, monad_columns_only, range_type, id_d, first, last, compact)) {
      return false;
    }
    if (monad_columns_only) {
      keep = range_type == kORTSingleRange ? monads.overlapsRange(first, last)
                                           : monads.isMember(first);
    } else {
      som.reset(new SetOfMonads(compact));
      keep = SetOfMonads::overlapTree(*som, monads);
      first = som->first();
      last = som->last();
    }

    /* The window of one query never reaches into the next one's, but an
     * object must be added once whatever the windows are. */
    if (!keep || body.getSkipList().containsObject(first, id_d)) {
      return true;
    }
    return addFetchedObject(db, body, id_d, first, last, std::move(som), range_type,
                            first_value_column, features_to_get, vectors);
  };
  try {
    return forEachRow(db, EXEC_METHOD, select + monad_condition, read_object);
  } catch (const BadMonadsException& e) {
    /* forEachRow has released the statement on the way out. */
    db.appendLocalError(std::string(EXEC_METHOD) + ": Bad monads exception: " + e.text() +
                        " failed.\n");
    return false;
  }
}

/* One range first..last of the gap-filled set; monads is the caller's set,
 * unfilled, against which the rows are tested. */
bool getObjectsHavingMonadsInRange(OmfDB& db, eObjectRangeType range_type, monad_m first,
                                   monad_m last, const TreeSetOfMonads& monads,
                                   const SetOfMonads& all_m_1,
                                   const std::string& pre_query_string,
                                   const std::list<FeatureInfo>& features_to_get,
                                   const FeatureVectors& vectors, int32_t largest_object_length,
                                   const std::string& monad_set_name, Inst* pInst) {
  const bool own_monads = isOwnMonads(monad_set_name);
  const std::string set_column = own_monads ? "" : OmfDB::encodeFeatureName(monad_set_name);
  const bool restrict_monads =
      !own_monads || first != all_m_1.first() || last != all_m_1.last();

  const std::string select = makeHavingMonadsSelect(
      "OS.object_id_d, " + fetchedMonadColumns(monad_set_name, range_type), vectors.columns,
      vectors.fromTables, vectors.joinCondition, pre_query_string, restrict_monads);

  /* An object no longer than the largest object length that overlaps
   * first..last starts in the window below; nothing starts before all
   * monads. */
  std::string condition;
  if (!own_monads) {
    condition = "(first_monad_" + set_column + "<=" + long2string(last) + ")";
  } else if (restrict_monads) {
    const int64_t lowest =
        std::max<int64_t>(int64_t(first) - largest_object_length + 1, all_m_1.first());
    condition = "(first_monad<=" + long2string(last) +
                " AND first_monad>=" + longlong2string(lowest) + ")";
  }

  if (!getObjectsHavingMonadsInExec(db, condition, select, monads, range_type, features_to_get,
                                    vectors, monad_set_name, pInst)) {
    db.appendLocalError(std::string(HAVING_METHOD) +
                     ": OmfDB::getObjectsHavingMonadsInExec() failed.\n");
    return false;
  }
  return true;
}

bool getObjectsHavingMonadsInFromSingleUniqueMonadExec(
    OmfDB& db, const std::string& monad_condition, const std::string& select,
    const std::list<FeatureInfo>& features_to_get, const FeatureVectors& vectors,
    Inst* pInst) {
  InstBody& body = *pInst->getBody();
  return forEachRow(db, UNIQUE_EXEC_METHOD, select + monad_condition, [&](OmfConnection& row) {
    id_d_t id_d = NIL;
    monad_m monad = 0;
    return row.accessTuple(0, id_d) && row.accessTuple(1, monad) &&
           addFetchedObject(db, body, id_d, monad, monad, nullptr, kORTSingleMonad, 2,
                            features_to_get, vectors);
  });
}

/* Single-monad types with unique first monads: the SQL selects exactly the
 * objects at the monads, one query per range of the set. */
bool getObjectsHavingMonadsInFromSingleUniqueMonadOT(
    OmfDB& db, const std::string& object_type_name, id_d_t object_type_id,
    const SetOfMonads& monads, const std::string& pre_query_string,
    const std::list<FeatureInfo>& features_to_get, Inst* pInst) {
  FeatureVectors vectors;
  if (!makeFeatureVectors(db, features_to_get, lowercaseCopyOf(object_type_name),
                          object_type_id, kORTSingleMonad, vectors)) {
    db.appendLocalError(std::string(UNIQUE_METHOD) + ": getting feature vectors failed.\n");
    return false;
  }
  const std::string select =
      makeHavingMonadsSelect("OS.object_id_d, OS.first_monad", vectors.columns,
                             vectors.fromTables, vectors.joinCondition, pre_query_string, true);

  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    const MonadSetElement& range = ranges.next();
    const std::string condition =
        range.first() == range.last()
            ? "(first_monad=" + long2string(range.first()) + ")"
            : "(first_monad>=" + long2string(range.first()) +
                  " AND first_monad<=" + long2string(range.last()) + ")";
    if (!getObjectsHavingMonadsInFromSingleUniqueMonadExec(db, condition, select,
                                                           features_to_get, vectors, pInst)) {
      return false;
    }
  }
  pInst->freeze();
  return true;
}

}  // namespace

/*
 * Objects having monads in a set, into an Inst.
 */

bool OmfDB::getObjectsHavingMonadsIn(std::string object_type_name, id_d_t object_type_id,
                                     eObjectRangeType range_type, const SetOfMonads& monads,
                                     const SetOfMonads& all_m_1,
                                     const std::string& pre_query_string,
                                     OmfFFeatures* /* pFeatures: its text is the pre-query */,
                                     const std::list<FeatureInfo>& features_to_get,
                                     const std::string& monad_set_name, Inst* pInst) {
  if (!m_pConnection) {
    return false;
  }
  const bool own_monads = isOwnMonads(monad_set_name);
  if (!checkIdentifier(HAVING_METHOD, object_type_name) ||
      (!own_monads && !checkIdentifier(HAVING_METHOD, monad_set_name))) {
    return false;
  }
  const std::string lower_name = lowercaseCopyOf(object_type_name);

  ObjectTypeFacts type;
  if (!lookUpObjectType(object_type_name, type)) {
    return false;
  }
  /* Without the type its uniqueness is unknown; callers pass existing
   * types, so this is the caller's error. */
  if (!type.exists) {
    return failStep(HAVING_METHOD, "finding object type " + object_type_name);
  }

  if (own_monads && range_type == kORTSingleMonad &&
      type.uniqueness == kMUTUniqueFirstMonads) {
    return getObjectsHavingMonadsInFromSingleUniqueMonadOT(
        *this, object_type_name, object_type_id, monads, pre_query_string, features_to_get, pInst);
  }

  int32_t largest_length = 1;
  if (own_monads && !getLargestObjectLength(lower_name, range_type, largest_length)) {
    appendLocalError(std::string(HAVING_METHOD) + ": getting largest object length failed.\n");
    return false;
  }

  FeatureVectors vectors;
  if (!makeFeatureVectors(*this, features_to_get, lower_name, object_type_id, range_type,
                          vectors)) {
    appendLocalError(std::string(HAVING_METHOD) + ": getting feature vectors failed.\n");
    return false;
  }

  /* With a set-of-monads feature the whole span is one query: the SQL can
   * test only the first monad of the feature's set. */
  int64_t gap_length = std::max<int64_t>(kGapFillingLength, largest_length);
  if (!own_monads) {
    gap_length = std::max<int64_t>(0, int64_t(monads.last()) - monads.first() + 1);
  }
  const TreeSetOfMonads unfilled(monads);
  const TreeSetOfMonads filled = unfilled.fillGaps(static_cast<monad_m>(gap_length));

  TreeSOMConstIterator ranges = filled.constIterator();
  while (ranges.hasNext()) {
    const MonadSetElement range = ranges.next();
    if (!getObjectsHavingMonadsInRange(*this, range_type, range.first(), range.last(),
                                       unfilled, all_m_1, pre_query_string, features_to_get,
                                       vectors, largest_length, monad_set_name, pInst)) {
      pInst->freeze();
      return false;
    }
  }
  pInst->freeze();
  return true;
}

/*
 * Objects having monads in a set, into a table: one row per object with
 * the first of its monads that lies in the set.
 */

bool OmfDB::getObjectsHavingMonadsInMonadSetBatched(std::string object_type_name,
                                                    const SetOfMonads& monads,
                                                    eObjectRangeType range_type,
                                                    Table& result) {
  if (!m_pConnection) {
    return false;
  }
  std::set<id_d_t> reported;
  SetOfMonads batch;
  int32_t ranges_in_batch = 0;
  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    batch.addMSE(ranges.next());
    ++ranges_in_batch;
    if (ranges_in_batch == kRangesPerBatch || !ranges.hasNext()) {
      if (!getObjectsHavingMonadsInMonadSet(object_type_name, batch, reported, range_type,
                                            result)) {
        result.clear();
        return false;
      }
      batch.clear();
      ranges_in_batch = 0;
    }
  }
  return true;
}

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
  auto meets = [&last_column](monad_m first, monad_m last) {
    return "first_monad <= " + long2string(last) + " AND " + last_column + " >= " +
           long2string(first);
  };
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
  const std::string sql =
      "SELECT object_id_d, first_monad" +
      std::string(range_type == kORTSingleMonad ? "" : ", last_monad") +
      (range_type == kORTMultipleRange ? ", monads" : "") + "\n" +
      "FROM " + objectsTableName(object_type_name, true) + "\n" +
      "WHERE " + condition + "\nORDER BY object_id_d";

  std::string compact;
  return forEachRow(*this, METHOD, sql, [&](OmfConnection& row) {
    id_d_t id_d = NIL;
    monad_m first = 0;
    monad_m last = 0;
    if (!row.accessTuple(0, id_d) || !row.accessTuple(1, first)) {
      return false;
    }
    last = first;
    if (range_type != kORTSingleMonad && !row.accessTuple(2, last)) {
      return false;
    }
    SetOfMonads object_monads;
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
  static const char METHOD[] = "OmfDB::getObjectsStartingAtSm";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string sql =
      "SELECT object_id_d\n"
      "FROM " + objectsTableName(object_type_name, true) + "\n"
      "WHERE first_monad = " + long2string(sm);
  return selectID_Ds(*this, METHOD, sql, id_ds);
}

bool OmfDB::getObjectsWithinMonads(const SetOfMonads& monads,
                                   const std::string& object_type_name,
                                   eObjectRangeType range_type, std::list<id_d_t>& id_ds) {
  static const char METHOD[] = "OmfDB::getObjectsWithinMonads";
  if (!m_pConnection) {
    return false;
  }
  id_ds.clear();
  if (monads.isEmpty()) {
    return true;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string sql =
      " SELECT object_id_d\n"
      "FROM " + objectsTableName(object_type_name, true) + "\n"
      "WHERE (" + makeWithinMonadsCondition(monads, range_type) + ")";
  return selectID_Ds(*this, METHOD, sql, id_ds);
}

/*
 * Monads of objects by id_d.
 */

bool OmfDB::getSOMForObject(const std::string& object_type_name, id_d_t id_d,
                            eObjectRangeType range_type, SetOfMonads& monads) {
  static const char METHOD[] = "OmfDB::getSOMForObject";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string sql =
      "SELECT object_id_d, " + monadColumns(range_type) + "\n" +
      "FROM " + objectsTableName(object_type_name, true) + "\n" +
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
  bool exists = false;
  std::string name;
  eObjectRangeType range_type = kORTMultipleRange;
  eMonadUniquenessType uniqueness = kMUTWithoutUniqueMonads;
  if (!objectTypeExistsById(object_type_id, exists, name, range_type, uniqueness)) {
    appendLocalError(std::string(METHOD) + ": Could not get object type name for object id_d " +
                     id_d2string(id_d) + ".\n\n");
    return false;
  }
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
  const std::string prefix =
      "SELECT object_id_d, " + monadColumns(range_type) + "\n" +
      "FROM " + objectsTableName(object_type_name, true) + "\n";

  SOMConstIterator ranges = id_ds.constIterator();
  while (ranges.hasNext()) {
    std::string sql = prefix + "WHERE ";
    for (int32_t terms = 0; terms < kRangesPerBatch && ranges.hasNext(); ++terms) {
      const MonadSetElement& range = ranges.next();
      if (range.first() == range.last()) {
        sql += "object_id_d = " + long2string(range.first());
      } else {
        sql += "(object_id_d>= " + long2string(range.first()) +
               " AND object_id_d<=" + long2string(range.last()) + ")";
      }
      sql += terms + 1 < kRangesPerBatch && ranges.hasNext() ? "\n OR " : "\n";
    }
    sql += "\nORDER BY object_id_d";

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
    if (!read) {
      return false;
    }
  }
  return true;
}

std::string OmfDB::makeWithinMonadsCondition(const SetOfMonads& monads,
                                             eObjectRangeType range_type) {
  std::string condition = "(";
  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    const MonadSetElement& range = ranges.next();
    const std::string first = long2string(range.first());
    const std::string last = long2string(range.last());
    condition += "(first_monad>=" + first;
    if (range_type == kORTSingleMonad) {
      condition += " AND first_monad<=" + last;
    } else if (range_type == kORTSingleRange) {
      condition += " AND last_monad<=" + last;
    } else {
      condition += " AND first_monad<=" + last + " AND last_monad<=" + last;
    }
    condition += ranges.hasNext() ? ") OR " : ")";
  }
  return condition + ")";
}
