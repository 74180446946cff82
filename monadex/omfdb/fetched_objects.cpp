/*
 * Fetching objects into an instance set, for getInst and
 * getObjectsHavingMonadsIn.
 */
#include "fetched_objects.h"

#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/omfdb.h"

// Column 0 is always the id_d. Without monad columns, column 1 holds the compact text of the
// monads and first and last are left untouched.
bool readFetchedRow(OmfConnection& row, bool monad_columns, eObjectRangeType range_type,
                    id_d_t& id_d, monad_m& first, monad_m& last, std::string& compact) {
  if (!row.accessTuple(0, id_d)) {
    return false;
  }
  if (!monad_columns) {
    return row.accessTuple(1, compact);
  }
  if (!row.accessTuple(1, first)) {
    return false;
  }
  // Only kORTSingleRange reads a second monad column, so every other range type gets last equal to
  // first; for example, a row (7, 12) gives the monads 12..12.
  last = first;
  return range_type != kORTSingleRange || row.accessTuple(2, last);
}

bool makeFeatureVectors(OmfDB& db, const std::list<FeatureInfo>& features_to_get,
                        const std::string& object_type_name, id_d_t object_type_id,
                        eObjectRangeType range_type, FeatureVectors& vectors) {
  // All six pieces come from one call. Later, for each row, types, names and cacheEntries are
  // passed to getFeatureValues.
  return db.getFeatureVectors(features_to_get, object_type_name, object_type_id, range_type,
                              vectors.columns, vectors.types, vectors.names,
                              vectors.cacheEntries, vectors.joinCondition, vectors.fromTables);
}

std::string fetchedMonadColumns(const std::string& monad_set_name, eObjectRangeType range_type) {
  // Only the name "monads", in any letter case, selects the object table's own monad columns. Any
  // other name is a set-of-monads feature, and its encoded column is read instead.
  if (strcmpNocase(monad_set_name, "monads") != 0) {
    return "OS." + OmfDB::encodeFeatureName(monad_set_name);
  }
  // The own columns follow the range type: multiple ranges are one monads column, single ranges
  // are first and last, and any other type is first_monad alone.
  switch (range_type) {
    case kORTMultipleRange:
      return "OS.monads";
    case kORTSingleRange:
      return "OS.first_monad, OS.last_monad";
    default:
      return "OS.first_monad";
  }
}

/* The values are made before the object: a row whose values cannot be read
 * adds nothing. */
bool addFetchedObject(OmfDB& db, InstBody& body, id_d_t id_d, monad_m first, monad_m last,
                      std::unique_ptr<SetOfMonads> monads, eObjectRangeType range_type,
                      int32_t first_column, const std::list<FeatureInfo>& features_to_get,
                      const FeatureVectors& vectors) {
  const int32_t count = static_cast<int32_t>(features_to_get.size());
  OmfValue* values = nullptr;
  // With no features to get, no value array is made and values stays null.
  if (count > 0) {
    values = body.allocateValues(count);
    // A failed read returns before an object is made, so nothing is added to the body.
    if (!db.getFeatureValues(count, range_type, first_column, features_to_get, vectors.types,
                             vectors.names, vectors.cacheEntries, values)) {
      return false;
    }
  }
  InstObject* object;
  // Only a set of several ranges is kept as a set. Release comes after the call, so the unique_ptr
  // still deletes the set if newInstObject throws.
  if (monads && !monads->hasOnlyOneRange()) {
    object = body.newInstObject(id_d, monads.get(), values, count, false);
    monads.release();
  } else {
    object = body.newInstObject(id_d, first, last, values, count);
  }
  // The body's bounds and the object's place in the skip list come from first and last, not from
  // the set.
  body.addObject(object, first, last);
  return true;
}
