/*
 * Object types: their object_types rows and objects tables, the flags that
 * hold range type and monad uniqueness, the largest object length, and the
 * object-type cache.
 *
 * Names are stored and looked up lower-cased; the objects table of a type
 * is its lower-cased name followed by "_objects".
 */
#include "monadex/omfdb/omfdb.h"


#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/sql_stream.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/string_set_cache.h"
#include "omfdb_rows.h"

namespace {

// The source named in the exceptions this file throws.
const char SOURCE[] = "omfdb";

// object_type_flags holds the range type in its three low bits and the monad uniqueness in the
// bits of 0x78; there, bit value 8 marks unique first monads, 16 marks unique first and last
// monads, and no bit set marks neither.
const int32_t RANGE_TYPE_MASK = 0x7;
const int32_t UNIQUENESS_MASK = 0x78;
const int32_t UNIQUE_FIRST_MONADS_BITS = 8;
const int32_t UNIQUE_FIRST_AND_LAST_MONADS_BITS = 16;

/* From this version on object_types has largest_object_length. */
const int32_t LARGEST_OBJECT_LENGTH_SCHEMA_VERSION = 12;

// An unknown value throws instead of returning false, so encoding and table creation stop on it
// with an exception.
void checkRangeType(eObjectRangeType range_type) {
  if (range_type != kORTMultipleRange && range_type != kORTSingleRange &&
      range_type != kORTSingleMonad) {
    MONADEX_THROW(MonadexException, SOURCE, "Unknown object range type");
  }
}

void checkUniqueness(eMonadUniquenessType uniqueness) {
  if (uniqueness != kMUTUniqueFirstMonads && uniqueness != kMUTUniqueFirstAndLastMonads &&
      uniqueness != kMUTWithoutUniqueMonads) {
    MONADEX_THROW(MonadexException, SOURCE, "Unknown monad uniqueness type");
  }
}

/* A single-monad object's first and last monad are one: unique first and
 * last monads are unique first monads there. */
eMonadUniquenessType effectiveUniqueness(eObjectRangeType range_type,
                                         eMonadUniquenessType uniqueness) {
  if (uniqueness == kMUTUniqueFirstAndLastMonads && range_type == kORTSingleMonad) {
    return kMUTUniqueFirstMonads;
  }
  return uniqueness;
}

int32_t encodeObjectTypeFlags(eObjectRangeType range_type, eMonadUniquenessType uniqueness) {
  checkRangeType(range_type);
  checkUniqueness(uniqueness);
  // Without unique monads no bit is added. A single-monad type asked for unique first and last
  // monads is stored with bit 8, as unique first monads, and reads back that way.
  switch (effectiveUniqueness(range_type, uniqueness)) {
    case kMUTUniqueFirstMonads:
      return range_type | UNIQUE_FIRST_MONADS_BITS;
    case kMUTUniqueFirstAndLastMonads:
      return range_type | UNIQUE_FIRST_AND_LAST_MONADS_BITS;
    default:
      return range_type;
  }
}

eObjectRangeType decodeRangeType(int32_t flags) {
  // The uniqueness bits are masked off here, so they never disturb the range type; a low value
  // other than the three range types throws.
  switch (flags & RANGE_TYPE_MASK) {
    case kORTMultipleRange:
      return kORTMultipleRange;
    case kORTSingleRange:
      return kORTSingleRange;
    case kORTSingleMonad:
      return kORTSingleMonad;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown OT range");
  }
}

eMonadUniquenessType decodeUniqueness(int32_t flags) {
  // Only 8, 16 and 0 are accepted in the masked bits; a mix such as 24 throws.
  switch (flags & UNIQUENESS_MASK) {
    case UNIQUE_FIRST_MONADS_BITS:
      return kMUTUniqueFirstMonads;
    case UNIQUE_FIRST_AND_LAST_MONADS_BITS:
      return kMUTUniqueFirstAndLastMonads;
    case 0:
      return kMUTWithoutUniqueMonads;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown monad uniqueness");
  }
}

}  // namespace

/*
 * Creating and dropping.
 */

bool OmfDB::createObjectType(const std::string& object_type_name,
                             const std::list<FeatureInfo>& features,
                             eObjectRangeType range_type, eMonadUniquenessType uniqueness,
                             id_d_t& object_type_id) {
  static const char METHOD[] = "OmfDB::createObjectType";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string lower_name = lowercaseCopyOf(object_type_name);

  /* An abort also gives the type id back to the sequence. */
  OwnTransaction transaction(*this);
  // The type's id is taken first, because the object_types row, the features and the cache all
  // carry it.
  id_d_t new_id = 0;
  if (!getNextTypeID(new_id)) {
    return failStep(METHOD, "getNextTypeID");
  }
  const int32_t flags = encodeObjectTypeFlags(range_type, uniqueness);
  // The new row starts with largest_object_length 0, since the type has no objects yet; its name
  // is stored lower-cased.
  const std::string sql =
      "INSERT INTO object_types "
      "(object_type_id, object_type_name, object_type_flags, largest_object_length)\n"
      "VALUES ( " +
      long2string(new_id) + ", " + escapeStringForSQL(lower_name) + ", " + long2string(flags) +
      ", 0)\n";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  // The objects table is made before the features, and the indices after both:
  // createIndicesOnOTObjects looks the type up and reads its features, so it has to come after the
  // row and the features are written.
  if (!createObjectTypeOT_objects(object_type_name, range_type, uniqueness, features)) {
    return failStep(METHOD, "OmfDB::createObjectTypeOT_objects");
  }
  for (const FeatureInfo& feature : features) {
    if (!createFeature(object_type_name, new_id, feature)) {
      return failStep(METHOD, "Creating feature");
    }
  }
  // Every type also gets a feature named self, of type id_d with default 0, after the features
  // given.
  if (!createFeature(object_type_name, new_id,
                     FeatureInfo("self", "", FEATURE_TYPE_ID_D, "0"))) {
    return failStep(METHOD, "Creating feature 'self'");
  }
  // The failure text of the index creation stands, so none is added here.
  if (!createIndicesOnOTObjects(lower_name)) {
    return false;
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  // The lookup made while the indices were created may already have cached the type; in that case
  // the entry is left as it is.
  addObjectTypeToCache(new_id, lower_name, flags, 0);
  object_type_id = new_id;
  return true;
}

bool OmfDB::createObjectTypeOT_objects(const std::string& object_type_name,
                                       eObjectRangeType range_type,
                                       eMonadUniquenessType uniqueness,
                                       const std::list<FeatureInfo>& features) {
  static const char METHOD[] = "OmfDB::createObjectTypeOT_objects";
  if (!m_pConnection) {
    return false;
  }
  checkRangeType(range_type);
  // The uniqueness is made effective before the table is laid out. A single-monad table has no
  // last_monad column, so a key on first and last monads could not be declared, and first_monad
  // becomes the key instead.
  uniqueness = effectiveUniqueness(range_type, uniqueness);
  checkUniqueness(uniqueness);
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  // Every feature name is checked before any SQL is built, so a bad name creates nothing.
  for (const FeatureInfo& feature : features) {
    if (!checkIdentifier(METHOD, feature.getRetrievedFeatureName())) {
      return false;
    }
  }

  SQLStream sql;
  sql << "CREATE TABLE " << objectsTableName(object_type_name, false) << " (\n";
  // With no unique monads, object_id_d is the INTEGER PRIMARY KEY, which SQLite makes the rowid.
  // With unique first monads, first_monad takes that place, and with unique first and last monads
  // the pair below is the key. The standard index covers the column that is not the key.
  if (uniqueness == kMUTWithoutUniqueMonads) {
    sql << "    object_id_d INTEGER PRIMARY KEY NOT NULL,\n";
  } else {
    sql << "    object_id_d INT NOT NULL,\n";
  }
  if (uniqueness == kMUTUniqueFirstMonads) {
    sql << "    first_monad INTEGER PRIMARY KEY NOT NULL";
  } else {
    sql << "    first_monad INT NOT NULL";
  }
  // Single-monad objects keep only first_monad; multiple-range objects also keep their whole monad
  // set as text in monads.
  if (range_type != kORTSingleMonad) {
    sql << ",\n    last_monad INT NOT NULL";
  }
  if (range_type == kORTMultipleRange) {
    sql << ",\n    monads " << getTextColumnType() << " NOT NULL";
  }
  for (const FeatureInfo& feature : features) {
    sql << ",\n";
    makeFeatureColumnDeclaration(sql, feature, true);
    // A set-of-monads feature gets a second column that holds the set's first monad, named
    // first_monad_ plus the encoded feature name; fetches use it to window by that set.
    if ((feature.getRetrievedType() & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_SET_OF_MONADS) {
      sql << ",\n    first_monad_" << encodeFeatureName(feature.getRetrievedFeatureName())
          << " INT NOT NULL";
    }
  }
  if (uniqueness == kMUTUniqueFirstAndLastMonads) {
    sql << ",\n    PRIMARY KEY (first_monad, last_monad)";
  }
  sql << "\n)";
  if (!m_pConnection->execCommand(sql.str())) {
    return failQuery(METHOD, sql.str());
  }
  return true;
}

/* The string-set tables of the type's FROM SET features go with it, so
 * that the type can be created again under its name. */
bool OmfDB::dropObjectType(const std::string& object_type_name, id_d_t object_type_id) {
  static const char METHOD[] = "OmfDB::dropObjectType";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string lower_name = lowercaseCopyOf(object_type_name);

  // The string-set tables, the objects table and both rows are removed in one transaction; the
  // caches change only after it commits.
  OwnTransaction transaction(*this);
  eObjectRangeType range_type = kORTMultipleRange;
  // The range type is not used; this fails when the type does not exist.
  if (!requireRangeType(METHOD, object_type_name, range_type)) {
    return false;
  }
  std::list<FeatureInfo> features;
  // Features are read before anything is dropped, because the list is needed for the string-set
  // tables and again for the caches.
  if (!getFeaturesForObjectType(object_type_id, features)) {
    return failStep(METHOD, "Getting all features");
  }
  for (const FeatureInfo& feature : features) {
    if (featureTypeIsFromSet(feature.getType()) &&
        !dropStringSetTable(object_type_name, feature.getName())) {
      return failStep(METHOD, "dropping OT_ftr_FEATURE_NAME_set table for object type '" +
                                  object_type_name + "' and feature '" + feature.getName() +
                                  "'");
    }
  }
  const std::string id_text = long2string(object_type_id);
  if (!execCommands(METHOD, {"DROP TABLE " + objectsTableName(lower_name, true),
                             "DELETE FROM features\nWHERE object_type_id = " + id_text,
                             "DELETE FROM object_types\nWHERE object_type_id = " + id_text})) {
    return false;
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  forgetObjectType(lower_name, object_type_id, features);
  return true;
}

/*
 * Looking object types up.
 */

bool OmfDB::objectTypeExists(const std::string& object_type_name, bool& exists,
                             id_d_t& object_type_id, eObjectRangeType& range_type,
                             eMonadUniquenessType& uniqueness) {
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier("OmfDB::objectTypeExists", object_type_name)) {
    return false;
  }
  std::string lower_name = lowercaseCopyOf(object_type_name);
  // A cached type is answered without SQL. A missing type is never cached, so each lookup of it
  // queries object_types again.
  const auto cached = m_objectTypeCache.find(lower_name);
  if (cached != m_objectTypeCache.end()) {
    object_type_id = cached->second.objectTypeId;
    range_type = decodeRangeType(cached->second.objectTypeFlags);
    uniqueness = decodeUniqueness(cached->second.objectTypeFlags);
    exists = true;
    return true;
  }
  return readObjectType(objectTypeSelect("object_type_id") +
                            "WHERE object_type_name = " + escapeStringForSQL(lower_name),
                        false, lower_name, object_type_id, exists, range_type, uniqueness);
}

bool OmfDB::objectTypeExistsById(id_d_t object_type_id, bool& exists,
                                 std::string& object_type_name, eObjectRangeType& range_type,
                                 eMonadUniquenessType& uniqueness) {
  if (!m_pConnection) {
    return false;
  }
  // The cache is keyed by name, so a lookup by id walks it entry by entry.
  for (const auto& cached : m_objectTypeCache) {
    if (cached.second.objectTypeId == object_type_id) {
      object_type_name = cached.first;
      range_type = decodeRangeType(cached.second.objectTypeFlags);
      uniqueness = decodeUniqueness(cached.second.objectTypeFlags);
      exists = true;
      return true;
    }
  }
  return readObjectType(objectTypeSelect("object_type_name") +
                            "WHERE object_type_id = " + long2string(object_type_id),
                        true, object_type_name, object_type_id, exists, range_type,
                        uniqueness);
}

std::string OmfDB::objectTypeSelect(const std::string& key_column) const {
  // The key column comes first, so readObjectType finds it at column 0, the flags at 1 and, from
  // schema version 12 on, the length at 2.
  std::string sql = "SELECT " + key_column + ", object_type_flags";
  if (m_schemaVersion >= LARGEST_OBJECT_LENGTH_SCHEMA_VERSION) {
    sql += ", largest_object_length";
  }
  return sql + "\nFROM object_types\n";
}

/* Column 0 is what the caller did not know: the name when it looked up by
 * id, the id when it looked up by name.  The outputs are written only when
 * the type exists. */
bool OmfDB::readObjectType(const std::string& sql, bool by_id, std::string& lower_name,
                           id_d_t& object_type_id, bool& exists, eObjectRangeType& range_type,
                           eMonadUniquenessType& uniqueness) {
  std::string name;
  // The entry starts with the caller's id, which a lookup by id keeps; a lookup by name replaces
  // it with column 0.
  ObjectTypeCacheEntry entry{object_type_id, 0, 0};
  const auto read_entry = [&](OmfConnection& row) {
    return (by_id ? row.accessTuple(0, name) : row.accessTuple(0, entry.objectTypeId)) &&
           row.accessTuple(1, entry.objectTypeFlags) &&
           (m_schemaVersion < LARGEST_OBJECT_LENGTH_SCHEMA_VERSION ||
            row.accessTuple(2, entry.largestObjectLength));
  };
  bool found = false;
  if (!selectFirstRow(*this, "OmfDB::objectTypeExists", sql, found, read_entry)) {
    return false;
  }
  // No row is a success with exists false.
  exists = found;
  if (!found) {
    return true;
  }
  if (by_id) {
    lower_name = name;
  }
  range_type = decodeRangeType(entry.objectTypeFlags);
  uniqueness = decodeUniqueness(entry.objectTypeFlags);
  object_type_id = entry.objectTypeId;
  // In an older schema the length is computed from the objects table. When that fails, the lookup
  // still succeeds, but the type is not cached, and the next lookup reads it again.
  if (m_schemaVersion < LARGEST_OBJECT_LENGTH_SCHEMA_VERSION &&
      !getLargestObjectLength(lower_name, range_type, entry.largestObjectLength)) {
    return true;
  }
  addObjectTypeToCache(entry.objectTypeId, lower_name, entry.objectTypeFlags,
                       entry.largestObjectLength);
  return true;
}

bool OmfDB::lookUpObjectType(const std::string& object_type_name, ObjectTypeFacts& type) {
  return objectTypeExists(object_type_name, type.exists, type.id, type.rangeType,
                          type.uniqueness);
}

bool OmfDB::getOTObjectRangeType(const std::string& object_type_name,
                                 eObjectRangeType& range_type) {
  if (!m_pConnection) {
    return false;
  }
  ObjectTypeFacts type;
  if (!lookUpObjectType(object_type_name, type)) {
    // A failed lookup and a missing type both make the result false. Only the failed lookup adds a
    // step to the error text, and range_type is left as it was when the type is missing.
    return failStep("OmfDB::getOTObjectRangeType",
                    "checking whether " + object_type_name + " existed");
  }
  if (type.exists) {
    range_type = type.rangeType;
  }
  return type.exists;
}

bool OmfDB::requireRangeType(const std::string& method, const std::string& object_type_name,
                             eObjectRangeType& range_type) {
  if (!getOTObjectRangeType(object_type_name, range_type)) {
    return failStep(method, "getting range type of object type " + object_type_name);
  }
  return true;
}

bool OmfDB::getObjectTypes(std::list<std::string>& object_type_names) {
  static const char METHOD[] = "OmfDB::getObjectTypes";
  if (!m_pConnection) {
    return false;
  }
  return selectStrings(*this, METHOD, "SELECT object_type_name\nFROM object_types",
                       object_type_names);
}

bool OmfDB::objectTypeHasObjects(const std::string& object_type_name, bool& has_objects) {
  static const char METHOD[] = "OmfDB::objectTypeHasObjects";
  if (!m_pConnection) {
    return false;
  }
  if (!m_pConnection->connectionOk()) {
    return failStep(METHOD, "connectionOk()");
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  // LIMIT 1 reads at most one row: whether a first tuple exists tells whether the table has
  // objects.
  const std::string sql =
      "SELECT object_id_d FROM " + objectsTableName(object_type_name, true) + " LIMIT 1";
  if (!m_pConnection->execSelect(sql)) {
    return failStep(METHOD, "executing LIMIT select.");
  }
  has_objects = m_pConnection->hasMoreTuples();
  m_pConnection->finalize();
  return true;
}

std::string OmfDB::objectsTableName(const std::string& object_type_name, bool check_exists) {
  return normalizeTableName(lowercaseCopyOf(object_type_name) + "_objects", check_exists);
}

/*
 * The largest object length.
 */

/* A database of an older schema has no column for it, and one whose query
 * fails is asked again from the objects table. */
bool OmfDB::getLargestObjectLength(const std::string& object_type_name,
                                   eObjectRangeType range_type, int32_t& length) {
  static const char METHOD[] = "OmfDB::getLargestObjectLength";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string lower_name = lowercaseCopyOf(object_type_name);
  const auto cached = m_objectTypeCache.find(lower_name);
  // The cache answers first; on a miss, the row is read or the length is computed, and the result
  // is not cached here.
  if (cached != m_objectTypeCache.end()) {
    length = cached->second.largestObjectLength;
    return true;
  }
  if (m_schemaVersion >= LARGEST_OBJECT_LENGTH_SCHEMA_VERSION) {
    const std::string sql =
        "SELECT largest_object_length\nFROM object_types\nWHERE object_type_name = " +
        escapeStringForSQL(lower_name);
    if (m_pConnection->execSelect(sql)) {
      return readRow(*this, METHOD,
                     [&length](OmfConnection& row) { return row.accessTuple(0, length); });
    }
    // A failing select is recorded, and the length is then computed from the objects table, as in
    // an older schema.
    failQuery(METHOD, sql);
  }
  // The first query's statement is ended before the objects table is queried.
  m_pConnection->finalize();
  return getLargestObjectLengthFromOT_objects(lower_name, range_type, length);
}

bool OmfDB::getLargestObjectLengthFromOT_objects(const std::string& object_type_name,
                                                 eObjectRangeType range_type,
                                                 int32_t& length) {
  static const char METHOD[] = "OmfDB::getLargestObjectLengthFromOT_objects";
  if (!m_pConnection) {
    return false;
  }
  bool has_objects = false;
  if (!objectTypeHasObjects(object_type_name, has_objects)) {
    return failStep(METHOD, "finding out whether object type had objects");
  }
  if (!has_objects) {
    length = 0;
    return true;
  }
  // Single-monad objects all have length 1, so no table scan is needed.
  if (range_type == kORTSingleMonad) {
    length = 1;
    return true;
  }
  // The length spans first to last monad, gaps included: an object on monads 1-2 and 8-9 counts
  // 9-1+1 = 9.
  const std::string sql = "SELECT MAX(last_monad - first_monad + 1)\nFROM " +
                          objectsTableName(object_type_name, true);
  return selectInteger(*this, METHOD, sql, length);
}

/* Without force the stored length only grows.  An older schema keeps no
 * length: then only the cache learns it. */
bool OmfDB::setLargestObjectLength(const std::string& object_type_name, int32_t length,
                                   eObjectRangeType range_type, bool force) {
  static const char METHOD[] = "OmfDB::setLargestObjectLength";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  const std::string lower_name = lowercaseCopyOf(object_type_name);

  OwnTransaction transaction(*this);
  if (!force) {
    int32_t present = 0;
    if (!getLargestObjectLength(object_type_name, range_type, present)) {
      return failStep(METHOD, "getting largest object length");
    }
    // An equal or larger stored length is kept: with 7 stored, 5 leaves 7, while 9 is written. The
    // transaction that covered the read is committed with nothing written.
    if (present >= length) {
      transaction.commit();
      return true;
    }
  }
  if (m_schemaVersion >= LARGEST_OBJECT_LENGTH_SCHEMA_VERSION) {
    const std::string sql =
        "UPDATE object_types\nSET largest_object_length = " + long2string(length) +
        "\nWHERE object_type_name = " + escapeStringForSQL(lower_name);
    if (!m_pConnection->execCommand(sql)) {
      return failQuery(METHOD, sql);
    }
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  const auto cached = m_objectTypeCache.find(lower_name);
  // A type that is not yet cached gets no entry here.
  if (cached != m_objectTypeCache.end()) {
    cached->second.largestObjectLength = length;
  }
  return true;
}

/*
 * The object-type cache.
 */

void OmfDB::addObjectTypeToCache(id_d_t object_type_id, const std::string& lower_name,
                                 int32_t flags, int32_t largest_object_length) {
  // emplace leaves an entry that is already there as it is, so adding a type twice keeps the first
  // values.
  m_objectTypeCache.emplace(
      lower_name, ObjectTypeCacheEntry{object_type_id, flags, largest_object_length});
}

/* The type's entry, its features' rows and the string sets whose tables
 * went with it. */
void OmfDB::forgetObjectType(const std::string& lower_name, id_d_t object_type_id,
                             const std::list<FeatureInfo>& features) {
  m_objectTypeCache.erase(lower_name);
  // The features' entries in the table cache go by the type's id, which is why the id is needed
  // besides the name.
  removeFeaturesFromTableCache(object_type_id);
  for (const FeatureInfo& feature : features) {
    if (featureTypeIsFromSet(feature.getType())) {
      m_stringSetCache->erase(object_type_id, encodeFeatureName(feature.getName()));
    }
  }
}
