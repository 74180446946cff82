/*
 * Fetching objects into instance sets: getInst (the window as part_of or
 * starts_in) and getObjectsHavingMonadsIn (overlap with a set of monads),
 * the two operations through which every query of the query evaluation
 * reads stored objects.
 *
 * Both read the objects of one object type with one SELECT per window, the
 * requested feature values in the same row (getFeatureVectors), and add
 * every row they keep to the Inst.  They share here the SELECT's head, the
 * reading of a row, and the adding of an object; they differ only in how
 * the window becomes a condition and which rows are kept:
 * - getInst restricts by first monad when the window leaves out more than
 *   a fifth of the database, and otherwise tests each row against the
 *   window;
 * - getObjectsHavingMonadsIn narrows by first monad, with a window wide
 *   enough for the type's longest object (or, for a set-of-monads feature,
 *   the feature set's first monad), and keeps the rows that share a monad
 *   with the caller's set, each object once;
 * - single-monad types with unique first monads need neither: the SQL
 *   selects exactly the objects at the monads.
 *
 * The numbers of the window are bound, not written into the statement
 * (BoundQuery): the connection keeps one prepared statement per shape of
 * query.  The SQL texts that failures report are the literal ones.  Every
 * operation runs its queries and lookups in one read group.
 *
 * Objects, value arrays, texts of string values and the sets of objects of
 * several ranges are carved from the Inst's arena.  An Inst with a visitor
 * keeps nothing: each object goes to the visitor while its row is read.
 */
#include "monadex/omfdb/omfdb.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/string_set_cache.h"
#include "omfdb_feature_vectors.h"
#include "omfdb_rows.h"

namespace {

const char SOURCE[] = "omfdb";
const char INST_METHOD[] = "OmfDB::getInst";
const char HAVING_METHOD[] = "OmfDB::getObjectsHavingMonadsIn";
const char EXEC_METHOD[] = "OmfDB::getObjectsHavingMonadsInExec";
const char UNIQUE_METHOD[] = "getObjectsHavingMonadsInFromSingleUniqueMonadOT";
const char UNIQUE_EXEC_METHOD[] = "OmfDB::getObjectsHavingMonadsInFromSingleUniqueMonadExec";

/* Sets of close ranges are fetched as one range: a gap of up to this many
 * monads costs less to read than another query. */
const int32_t kGapFillingLength = 1600;

bool isOwnMonads(const std::string& monad_set_name) {
  return strcmpNocase(monad_set_name, "monads") == 0;
}

}  // namespace

/* What the fetches use of the layer beyond its public interface: its
 * cache of feature vectors and the generation of its string-set cache. */
class OmfDBFetchAccess {
public:
  static FeatureVectorsCache& vectorsCache(OmfDB& db) { return *db.m_featureVectorsCache; }
  static uint32_t stringSetGeneration(OmfDB& db) { return db.m_stringSetCache->getGeneration(); }
};

namespace {

/* The SQL pieces of the features to get (getFeatureVectors), kept for the
 * next fetches of the same features unless making them looked at the
 * database (a table name too long) or joined string sets. */
bool makeFeatureVectors(OmfDB& db, const std::list<FeatureInfo>& features_to_get,
                        const std::string& lower_name, id_d_t object_type_id,
                        eObjectRangeType range_type,
                        std::shared_ptr<const FeatureVectors>& vectors) {
  FeatureVectorsCache& cache = OmfDBFetchAccess::vectorsCache(db);
  const FeatureVectorsCache::Key key{lower_name, object_type_id, range_type,
                                     OmfDBFetchAccess::stringSetGeneration(db),
                                     &features_to_get};
  vectors = cache.find(key);
  if (vectors) {
    return true;
  }
  std::shared_ptr<FeatureVectors> made(new FeatureVectors);
  if (!db.getFeatureVectors(features_to_get, lower_name, object_type_id, range_type,
                            made->columns, made->types, made->names, made->cacheEntries,
                            made->joinCondition, made->fromTables)) {
    return false;
  }
  const size_t objects_table = lower_name.size() + std::strlen("_objects");
  if (made->joinCondition.empty() &&
      objects_table <= static_cast<size_t>(db.getMaxTableNameLength()) &&
      key.stringSetGeneration == OmfDBFetchAccess::stringSetGeneration(db)) {
    cache.add(key, made);
  }
  vectors = std::move(made);
  return true;
}

/*
 * What the rows of one fetch hold and how they become objects: the id_d in
 * column 0; then either the first monad (and, for single ranges, the last)
 * as numbers, or a set of monads in compact text (objects of several
 * ranges, and a set-of-monads feature standing for the objects' monads);
 * then the feature values.
 */
struct FetchPlan {
  OmfDB* db;
  const std::list<FeatureInfo>* features;
  std::shared_ptr<const FeatureVectors> vectors;
  /* The range type the values are read for (getFeatureValues). */
  eObjectRangeType valueRangeType;
  /* The objects' own monads as one range in columns: the range type
   * that tells whether the last monad has a column of its own. */
  bool monadColumns;
  eObjectRangeType columnsRangeType;
  int32_t firstValueColumn;
  /* A set of several ranges read from a row stays the object's own. */
  bool setsKept;
};

void setMonadColumns(FetchPlan& plan, bool own_monads, eObjectRangeType stored_range_type) {
  plan.monadColumns = own_monads && stored_range_type != kORTMultipleRange;
  plan.columnsRangeType = stored_range_type;
  plan.firstValueColumn = plan.monadColumns && stored_range_type == kORTSingleRange ? 3 : 2;
}

/* "SELECT OS.object_id_d, " + the monad columns + the feature columns, and
 * the FROM list, each ending in a line feed. */
std::string selectHead(const FetchPlan& plan, const std::string& monad_set_name) {
  std::string head;
  head.reserve(64 + monad_set_name.size() + plan.vectors->columns.size() +
               plan.vectors->fromTables.size());
  head += "SELECT OS.object_id_d, ";
  if (!isOwnMonads(monad_set_name)) {
    head += "OS.";
    head += OmfDB::encodeFeatureName(monad_set_name);
  } else if (plan.columnsRangeType == kORTMultipleRange) {
    head += "OS.monads";
  } else if (plan.columnsRangeType == kORTSingleRange) {
    head += "OS.first_monad, OS.last_monad";
  } else {
    head += "OS.first_monad";
  }
  head += plan.vectors->columns;
  head += "\nFROM ";
  head += plan.vectors->fromTables;
  head += '\n';
  return head;
}

/* One row of a fetch: its id_d and monads.  set is filled only when the
 * row holds a set in compact text. */
struct FetchedRow {
  id_d_t id_d = NIL;
  monad_m first = 0;
  monad_m last = 0;
  SetOfMonads set;
  std::string compact;
};

bool readFetchedRow(OmfConnection& row, const FetchPlan& plan, FetchedRow& fetched) {
  if (!row.accessTuple(0, fetched.id_d)) {
    return false;
  }
  if (!plan.monadColumns) {
    if (!row.accessTuple(1, fetched.compact)) {
      return false;
    }
    fetched.set.clear();
    fetched.set.fromCompactString(fetched.compact);
    fetched.first = fetched.set.first();
    fetched.last = fetched.set.last();
    return true;
  }
  if (!row.accessTuple(1, fetched.first)) {
    return false;
  }
  fetched.last = fetched.first;
  return plan.columnsRangeType != kORTSingleRange || row.accessTuple(2, fetched.last);
}

/* Adds the object of the current row, with its values read from the first
 * value column on.  The values are made before the object: a row whose
 * values cannot be read adds nothing.  An object whose set has several
 * ranges takes the set over; any other is one range first..last. */
bool addFetchedObject(const FetchPlan& plan, InstBody& body, FetchedRow& fetched) {
  const int32_t count = static_cast<int32_t>(plan.features->size());
  const InstBody::ObjectRoom room = body.allocateObjectRoom(count);
  if (count > 0 &&
      !plan.db->readFeatureValues(count, plan.valueRangeType, plan.firstValueColumn,
                                  *plan.features, plan.vectors->types, plan.vectors->names,
                                  plan.vectors->cacheEntries, room.values, &body.getArena())) {
    return false;
  }
  InstObject* object;
  if (plan.setsKept && !plan.monadColumns && !fetched.set.hasOnlyOneRange()) {
    SetOfMonads* set = body.newSetInArena(std::move(fetched.set));
    object = new (room.object) InstObject(fetched.id_d, set, room.values, count, false, true);
  } else {
    object = new (room.object)
        InstObject(fetched.id_d, fetched.first, fetched.last, room.values, count);
  }
  body.addObject(object, fetched.first, fetched.last);
  return true;
}

}  // namespace

namespace {

/* Reads the rows of the query and hands each object kept to visit, made
 * in room for one: its values are built over the same storage row after
 * row, and texts go to an arena that is emptied after each.  The arena's
 * chunk stays under 1 KiB, a quick request of the heap; a longer text
 * takes a chunk of its own, given back with the row.  A fetch without
 * values needs neither room nor arena. */
template <class Keep>
bool visitObjects(const FetchPlan& plan, const char* method, const BoundQuery& query, Keep keep,
                  const InstBody::Visitor& visit) {
  const int32_t count = static_cast<int32_t>(plan.features->size());
  std::vector<std::aligned_storage<sizeof(OmfValue), alignof(OmfValue)>::type> room(
      static_cast<size_t>(count));
  OmfValue* values = count > 0 ? reinterpret_cast<OmfValue*>(room.data()) : nullptr;
  std::unique_ptr<Arena> texts(count > 0 ? new Arena(960) : nullptr);
  FetchedRow fetched;
  return forEachRow(*plan.db, method, query, [&](OmfConnection& row) {
    if (!readFetchedRow(row, plan, fetched)) {
      return false;
    }
    if (!keep(fetched)) {
      return true;
    }
    if (count > 0 &&
        !plan.db->readFeatureValues(count, plan.valueRangeType, plan.firstValueColumn,
                                    *plan.features, plan.vectors->types, plan.vectors->names,
                                    plan.vectors->cacheEntries, values, texts.get())) {
      return false;
    }
    /* The object destroys the values in place as it goes. */
    if (plan.setsKept && !plan.monadColumns && !fetched.set.hasOnlyOneRange()) {
      const InstObject object(fetched.id_d, new SetOfMonads(fetched.set), values, count, false);
      visit(object);
    } else {
      const InstObject object(fetched.id_d, fetched.first, fetched.last, values, count);
      visit(object);
    }
    if (texts) {
      texts->clear();
    }
    return true;
  });
}

/* Reads the rows of the query into the Inst, or to its visitor.  keep
 * decides on a row once its monads are read, before its values are. */
template <class Keep>
bool fetchObjects(const FetchPlan& plan, const char* method, const BoundQuery& query,
                  InstBody& body, Keep keep) {
  if (body.getVisitor()) {
    return visitObjects(plan, method, query, keep, body.getVisitor());
  }
  FetchedRow fetched;
  return forEachRow(*plan.db, method, query, [&](OmfConnection& row) {
    if (!readFetchedRow(row, plan, fetched)) {
      return false;
    }
    return !keep(fetched) || addFetchedObject(plan, body, fetched);
  });
}

/* getInst's test of a row that the SQL did not restrict to the window. */
bool inWindow(int32_t operation, monad_m first, monad_m last, monad_m window_first,
              monad_m window_last) {
  switch (operation) {
    case kMSOPartOf:
      return first >= window_first && last <= window_last;
    case kMSOStartsIn:
      return first >= window_first && first <= window_last;
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "Unknown monad set operation in OmfDB::getInst.");
  }
}

}  // namespace

/*
 * getInst.
 */

bool OmfDB::getInst(const std::string& object_type_name, id_d_t object_type_id,
                    const SetOfMonads& monads, const SetOfMonads& all_m_1,
                    const std::string& pre_query_string, OmfFFeatures* /* pFeatures */,
                    const std::list<FeatureInfo>& features_to_get,
                    const std::string& monad_set_name, int32_t monad_set_operation,
                    Inst* pInst) {
  if (!m_pConnection) {
    return false;
  }
  ReadGroup group(*this);
  eObjectRangeType range_type = kORTMultipleRange;
  if (!requireRangeType(INST_METHOD, object_type_name, range_type)) {
    return false;
  }
  return fetchInst(object_type_name, object_type_id, monads.first(), monads.last(), all_m_1,
                   pre_query_string, features_to_get, monad_set_name, range_type, &range_type,
                   monad_set_operation, pInst);
}

bool OmfDB::getInst(const std::string& object_type_name, id_d_t object_type_id,
                    monad_m window_first, monad_m window_last, const SetOfMonads& all_m_1,
                    const std::string& pre_query_string,
                    const std::list<FeatureInfo>& features_to_get,
                    const std::string& monad_set_name, eObjectRangeType range_type,
                    int32_t monad_set_operation, Inst* pInst) {
  if (!m_pConnection) {
    return false;
  }
  ReadGroup group(*this);
  return fetchInst(object_type_name, object_type_id, window_first, window_last, all_m_1,
                   pre_query_string, features_to_get, monad_set_name, range_type, nullptr,
                   monad_set_operation, pInst);
}

/* stored_range_type is the type's range type when the caller looked it up
 * already; null makes it looked up here, after the feature vectors. */
bool OmfDB::fetchInst(const std::string& object_type_name, id_d_t object_type_id,
                      monad_m window_first, monad_m window_last, const SetOfMonads& all_m_1,
                      const std::string& pre_query_string,
                      const std::list<FeatureInfo>& features_to_get,
                      const std::string& monad_set_name, eObjectRangeType range_type,
                      const eObjectRangeType* stored_range_type, int32_t monad_set_operation,
                      Inst* pInst) {
  const bool named_set = !isOwnMonads(monad_set_name);
  if (!checkIdentifier(INST_METHOD, object_type_name) ||
      (named_set && !checkIdentifier(INST_METHOD, monad_set_name))) {
    return false;
  }

  FetchPlan plan;
  plan.db = this;
  plan.features = &features_to_get;
  plan.valueRangeType = range_type;
  if (!makeFeatureVectors(*this, features_to_get, lowercaseCopyOf(object_type_name),
                          object_type_id, range_type, plan.vectors)) {
    return failStep(INST_METHOD, "getting feature vectors");
  }

  /* The window goes into the SQL only when it leaves out more than a fifth
   * of the database at either end; otherwise the rows are tested here. */
  const int64_t all_first = all_m_1.first();
  const int64_t all_last = all_m_1.last();
  const int64_t fifth = (all_last - all_first) / 5;
  const bool covers_all = window_first == all_first && window_last == all_last;
  const bool window_in_sql =
      !covers_all && (window_first > all_first + fifth || window_last < all_last - fifth);
  const bool test_rows = !covers_all && !window_in_sql;

  eObjectRangeType stored = kORTMultipleRange;
  if (stored_range_type != nullptr) {
    stored = *stored_range_type;
  } else if (!requireRangeType(INST_METHOD, object_type_name, stored)) {
    return false;
  }
  setMonadColumns(plan, !named_set, stored);
  plan.setsKept = stored == kORTMultipleRange;

  /* Every set-of-monads feature has its first monad in a column of its
   * own; the window restricts by first monad only. */
  const std::string first_column =
      named_set ? "OS.first_monad_" + encodeFeatureName(monad_set_name) : "OS.first_monad";
  const std::string& join_condition = plan.vectors->joinCondition;
  const std::string head = selectHead(plan, monad_set_name);
  BoundQuery query;
  query.reserve(head.size() + join_condition.size() + pre_query_string.size() +
                2 * first_column.size() + 32);
  query.append(head);
  const auto append_window = [&] {
    query.append(first_column);
    query.append(">=");
    query.appendNumber(window_first);
    query.append(" AND ");
    query.append(first_column);
    query.append("<=");
    query.appendNumber(window_last);
  };
  if (!pre_query_string.empty()) {
    query.append("WHERE ");
    if (!join_condition.empty()) {
      query.append(join_condition);
      query.append(" AND ");
    }
    query.append(" (");
    query.append(pre_query_string);
    query.append(")");
    if (window_in_sql) {
      query.append(" AND \n");
      append_window();
    }
  } else if (window_in_sql || !join_condition.empty()) {
    query.append("WHERE " + join_condition);
    if (window_in_sql) {
      query.append(join_condition.empty() ? "" : " AND ");
      append_window();
    }
  }

  /* A row outside the window is dropped before its values are made. */
  const bool fetched =
      fetchObjects(plan, INST_METHOD, query, *pInst->getBody(), [&](const FetchedRow& row) {
        return !test_rows ||
               inWindow(monad_set_operation, row.first, row.last, window_first, window_last);
      });
  if (!fetched) {
    return false;
  }
  pInst->freeze();
  return true;
}

/*
 * getObjectsHavingMonadsIn.
 */

namespace {

/* One range first..last of the gap-filled set; monads is the caller's set,
 * unfilled, against which the rows are tested. */
bool fetchObjectsHavingMonadsInRange(FetchPlan& plan, monad_m first, monad_m last,
                                     const TreeSetOfMonads& monads, const SetOfMonads& all_m_1,
                                     const std::string& pre_query_string,
                                     int32_t largest_object_length,
                                     const std::string& monad_set_name, Inst* pInst) {
  OmfDB& db = *plan.db;
  const bool own_monads = isOwnMonads(monad_set_name);
  const bool restrict_monads =
      !own_monads || first != all_m_1.first() || last != all_m_1.last();

  const std::string& join_condition = plan.vectors->joinCondition;
  BoundQuery query;
  query.append(selectHead(plan, monad_set_name));
  if (!join_condition.empty() || !pre_query_string.empty() || restrict_monads) {
    std::string where = "WHERE " + join_condition;
    if (!pre_query_string.empty()) {
      where += (join_condition.empty() ? "(" : " AND (") + pre_query_string + ")";
    }
    if (restrict_monads && (!join_condition.empty() || !pre_query_string.empty())) {
      where += " AND ";
    }
    query.append(where);
  }

  /* An object no longer than the largest object length that overlaps
   * first..last starts in the window below; nothing starts before all
   * monads.  A set-of-monads feature is narrowed by its set's first
   * monad. */
  if (!own_monads) {
    query.append("(first_monad_" + OmfDB::encodeFeatureName(monad_set_name) + "<=");
    query.appendNumber(last);
    query.append(")");
  } else if (restrict_monads) {
    const int64_t lowest =
        std::max<int64_t>(int64_t(first) - largest_object_length + 1, all_m_1.first());
    query.append("(first_monad<=");
    query.appendNumber(last);
    query.append(" AND first_monad>=");
    query.appendNumber(static_cast<int32_t>(lowest));
    query.append(")");
  }

  /* The window of one query never reaches into the next one's, but an
   * object must be added once whatever the windows are. */
  const InstSkipList& skip_list = pInst->getBody()->getSkipList();
  const auto overlaps = [&](const FetchedRow& row) {
    bool keep;
    if (!plan.monadColumns) {
      keep = SetOfMonads::overlapTree(row.set, monads);
    } else if (plan.columnsRangeType == kORTSingleRange) {
      keep = monads.overlapsRange(row.first, row.last);
    } else {
      keep = monads.isMember(row.first);
    }
    return keep && !skip_list.containsObject(row.first, row.id_d);
  };
  bool fetched;
  try {
    fetched = fetchObjects(plan, EXEC_METHOD, query, *pInst->getBody(), overlaps);
  } catch (const BadMonadsException& e) {
    /* The statement was released on the way out. */
    db.appendLocalError(std::string(EXEC_METHOD) + ": Bad monads exception: " + e.text() +
                        " failed.\n");
    fetched = false;
  }
  if (!fetched) {
    db.appendLocalError(std::string(HAVING_METHOD) +
                        ": OmfDB::getObjectsHavingMonadsInExec() failed.\n");
  }
  return fetched;
}

/* Single-monad types with unique first monads: the SQL selects exactly the
 * objects at the monads, one query per range of the set, and every row is
 * kept. */
bool fetchObjectsFromSingleUniqueMonadOT(OmfDB& db, const std::string& object_type_name,
                                         id_d_t object_type_id, const SetOfMonads& monads,
                                         const std::string& pre_query_string,
                                         const std::list<FeatureInfo>& features_to_get,
                                         Inst* pInst) {
  FetchPlan plan;
  plan.db = &db;
  plan.features = &features_to_get;
  plan.valueRangeType = kORTSingleMonad;
  if (!makeFeatureVectors(db, features_to_get, lowercaseCopyOf(object_type_name),
                          object_type_id, kORTSingleMonad, plan.vectors)) {
    db.appendLocalError(std::string(UNIQUE_METHOD) + ": getting feature vectors failed.\n");
    return false;
  }
  setMonadColumns(plan, true, kORTSingleMonad);
  plan.setsKept = false;

  std::string head = selectHead(plan, "monads") + "WHERE " + plan.vectors->joinCondition;
  if (!pre_query_string.empty()) {
    head += (plan.vectors->joinCondition.empty() ? "(" : " AND (") + pre_query_string + ")";
  }
  if (!plan.vectors->joinCondition.empty() || !pre_query_string.empty()) {
    head += " AND ";
  }

  SOMConstIterator ranges = monads.constIterator();
  while (ranges.hasNext()) {
    const MonadSetElement& range = ranges.next();
    BoundQuery query;
    query.append(head);
    if (range.first() == range.last()) {
      query.append("(first_monad=");
      query.appendNumber(range.first());
      query.append(")");
    } else {
      query.append("(first_monad>=");
      query.appendNumber(range.first());
      query.append(" AND first_monad<=");
      query.appendNumber(range.last());
      query.append(")");
    }
    if (!fetchObjects(plan, UNIQUE_EXEC_METHOD, query, *pInst->getBody(),
                      [](const FetchedRow&) { return true; })) {
      return false;
    }
  }
  pInst->freeze();
  return true;
}

}  // namespace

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
  ReadGroup group(*this);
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
    return fetchObjectsFromSingleUniqueMonadOT(*this, object_type_name, object_type_id, monads,
                                               pre_query_string, features_to_get, pInst);
  }

  int32_t largest_length = 1;
  if (own_monads && !getLargestObjectLength(lower_name, range_type, largest_length)) {
    appendLocalError(std::string(HAVING_METHOD) + ": getting largest object length failed.\n");
    return false;
  }

  FetchPlan plan;
  plan.db = this;
  plan.features = &features_to_get;
  plan.valueRangeType = range_type;
  if (!makeFeatureVectors(*this, features_to_get, lower_name, object_type_id, range_type,
                          plan.vectors)) {
    appendLocalError(std::string(HAVING_METHOD) + ": getting feature vectors failed.\n");
    return false;
  }
  setMonadColumns(plan, own_monads, range_type);
  plan.setsKept = true;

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
    if (!fetchObjectsHavingMonadsInRange(plan, range.first(), range.last(), unfilled, all_m_1,
                                         pre_query_string, largest_length, monad_set_name,
                                         pInst)) {
      pInst->freeze();
      return false;
    }
  }
  pInst->freeze();
  return true;
}

/*
 * InstStartFetch.
 */

namespace {

const char START_METHOD[] = "OmfDB::prepareInstStartFetch";
const char START_EXEC_METHOD[] = "InstStartFetch::fetch";

}  // namespace

/* The monads fetched for are marked in pages of 4096 bits, made as they
 * are first needed: a test costs one hash lookup and no allocation. */
struct InstStartFetch::Plan {
  static const int32_t kPageBits = 12;
  typedef std::array<uint64_t, (1 << kPageBits) / 64> Page;

  FetchPlan plan;
  /* The feature vectors point into the string-set cache: made again when
   * entries were dropped since (which a statement does not do, but a host
   * called back during retrieval might). */
  const StringSetCache* cache;
  uint32_t cacheGeneration;
  std::string lowerName;
  id_d_t objectTypeId;
  /* Everything up to the bound first monad. */
  BoundQuery head;
  /* The query of the last fetch, kept for its buffers. */
  BoundQuery query;
  std::unordered_map<int32_t, Page> fetched;
  /* By ranges: the first monads fetched, as disjoint intervals keyed by
   * their first monad and holding their last. */
  bool byRanges = false;
  std::map<monad_m, monad_m> ranges;

  /* Where m's mark lies: its bit within its page, and the bit's mask
   * within its word of the page. */
  static uint32_t bitOf(monad_m m) { return static_cast<uint32_t>(m) & ((1u << kPageBits) - 1); }
  static uint64_t maskOf(uint32_t bit) { return uint64_t(1) << (bit % 64); }

  bool isMarked(monad_m m) const {
    const auto page = fetched.find(m >> kPageBits);
    const uint32_t bit = bitOf(m);
    return page != fetched.end() && (page->second[bit / 64] & maskOf(bit));
  }

  /* Marks m; false when it was marked already. */
  bool mark(monad_m m) {
    const uint32_t bit = bitOf(m);
    uint64_t& word = fetched[m >> kPageBits][bit / 64];
    const uint64_t mask = maskOf(bit);
    if (word & mask) {
      return false;
    }
    word |= mask;
    return true;
  }
};

InstStartFetch::InstStartFetch(Plan* plan) : m_plan(plan) {}

InstStartFetch::~InstStartFetch() {}

std::unique_ptr<InstStartFetch> OmfDB::prepareInstStartFetch(
    const std::string& object_type_name, id_d_t object_type_id,
    const std::string& pre_query_string, const std::list<FeatureInfo>& features_to_get) {
  if (!m_pConnection || !checkIdentifier(START_METHOD, object_type_name)) {
    return nullptr;
  }
  ReadGroup group(*this);
  eObjectRangeType range_type = kORTMultipleRange;
  if (!requireRangeType(START_METHOD, object_type_name, range_type)) {
    return nullptr;
  }
  std::unique_ptr<InstStartFetch::Plan> start(new InstStartFetch::Plan);
  FetchPlan& plan = start->plan;
  plan.db = this;
  plan.features = &features_to_get;
  plan.valueRangeType = range_type;
  start->cache = m_stringSetCache.get();
  start->cacheGeneration = m_stringSetCache->getGeneration();
  start->lowerName = lowercaseCopyOf(object_type_name);
  start->objectTypeId = object_type_id;
  if (!makeFeatureVectors(*this, features_to_get, start->lowerName, object_type_id,
                          range_type, plan.vectors)) {
    failStep(START_METHOD, "getting feature vectors");
    return nullptr;
  }
  setMonadColumns(plan, true, range_type);
  plan.setsKept = range_type == kORTMultipleRange;

  const std::string& join_condition = plan.vectors->joinCondition;
  std::string head = selectHead(plan, "monads") + "WHERE ";
  if (!join_condition.empty()) {
    head += join_condition + " AND ";
  }
  if (!pre_query_string.empty()) {
    head += "(" + pre_query_string + ") AND ";
  }
  start->head.append(head + "OS.first_monad");
  return std::unique_ptr<InstStartFetch>(new InstStartFetch(start.release()));
}

bool InstStartFetch::fetch(monad_m m, Inst* inst) {
  if (m_plan->byRanges) {
    return fetchStartingIn(m, m, inst);
  }
  if (!m_plan->mark(m)) {
    return true;
  }
  BoundQuery& query = m_plan->query;
  query = m_plan->head;
  query.append("=");
  query.appendNumber(m);
  return run(inst);
}

/* The monads not asked for before go in lists of kBatch, the last one
 * padded with a repeat of its last monad, so that every query has the
 * same shape and the connection keeps one statement for them all. */
bool InstStartFetch::fetchEach(const std::vector<monad_m>& monads, Inst* inst) {
  static const size_t kBatch = 64;
  std::vector<monad_m> wanted;
  for (const monad_m m : monads) {
    if (m_plan->mark(m)) {
      wanted.push_back(m);
    }
  }
  for (size_t from = 0; from < wanted.size(); from += kBatch) {
    BoundQuery& query = m_plan->query;
    query = m_plan->head;
    query.append(" IN (");
    for (size_t i = 0; i < kBatch; ++i) {
      if (i > 0) {
        query.append(",");
      }
      query.appendNumber(wanted[std::min(from + i, wanted.size() - 1)]);
    }
    query.append(")");
    if (!run(inst)) {
      return false;
    }
  }
  return true;
}

bool InstStartFetch::hasFetched(monad_m m) const { return m_plan->isMarked(m); }

void InstStartFetch::byRanges() { m_plan->byRanges = true; }

/* The parts of first..last outside the ranges fetched are fetched, each
 * with one query; then first..last joins the ranges, merged with those
 * it touches so that they stay few. */
bool InstStartFetch::fetchStartingIn(monad_m first, monad_m last, Inst* inst) {
  std::map<monad_m, monad_m>& ranges = m_plan->ranges;
  auto it = ranges.upper_bound(first);
  if (it != ranges.begin() && std::prev(it)->second >= first) {
    --it;
  }
  int64_t from = first;
  while (from <= last) {
    int64_t to = last;
    if (it != ranges.end() && it->first <= last) {
      to = int64_t(it->first) - 1;
    }
    if (from <= to) {
      BoundQuery& query = m_plan->query;
      query = m_plan->head;
      query.append(" BETWEEN ");
      query.appendNumber(static_cast<monad_m>(from));
      query.append(" AND ");
      query.appendNumber(static_cast<monad_m>(to));
      if (!run(inst)) {
        return false;
      }
    }
    if (it == ranges.end() || it->first > last) {
      break;
    }
    from = int64_t(it->second) + 1;
    ++it;
  }

  /* The new range swallows those it overlaps or touches. */
  int64_t merged_first = first;
  int64_t merged_last = last;
  auto erase = ranges.upper_bound(first);
  if (erase != ranges.begin() && int64_t(std::prev(erase)->second) + 1 >= first) {
    --erase;
  }
  while (erase != ranges.end() && int64_t(erase->first) <= int64_t(last) + 1) {
    merged_first = std::min<int64_t>(merged_first, erase->first);
    merged_last = std::max<int64_t>(merged_last, erase->second);
    erase = ranges.erase(erase);
  }
  ranges[static_cast<monad_m>(merged_first)] = static_cast<monad_m>(merged_last);
  return true;
}

/* Runs the query made in m_plan->query into inst. */
bool InstStartFetch::run(Inst* inst) {
  FetchPlan& plan = m_plan->plan;
  ReadGroup group(*plan.db);
  if (m_plan->cache->getGeneration() != m_plan->cacheGeneration) {
    m_plan->cacheGeneration = m_plan->cache->getGeneration();
    if (!makeFeatureVectors(*plan.db, *plan.features, m_plan->lowerName,
                            m_plan->objectTypeId, plan.valueRangeType, plan.vectors)) {
      plan.db->appendLocalError(std::string(START_EXEC_METHOD) +
                                ": getting feature vectors failed.\n");
      return false;
    }
  }
  return fetchObjects(m_plan->plan, START_EXEC_METHOD, m_plan->query, *inst->getBody(),
                      [](const FetchedRow&) { return true; });
}
