/*
 * Features: the typed attributes of an object type's objects.  A feature is
 * one row of the table features, one column of the objects table (two for a
 * set of monads), and for a string FROM SET a string-set table of its own.
 *
 * The feature cache answers the many existence checks and listings of the
 * query language without SQL once a type's features have been read.
 */
#include "monadex/omfdb/omfdb.h"

#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <vector>

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/sql_stream.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/string_list.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/omf_ffeatures.h"
#include "monadex/omfdb/string_set_cache.h"
#include "omfdb_rows.h"

namespace {

const char SOURCE[] = "omfdb";

/* GET FEATURES asks for this many objects in one query. */
const size_t FEATURES_BATCH_SIZE = 20;

/* Stored feature names carry this in front of the name. */
const size_t FEATURE_PREFIX_LENGTH = 4;

// Masks off every bit outside FEATURE_TYPE_BASE_MASK, so flagged variants of a kind compare equal
// to the plain kind.
FEATURE_TYPE baseTypeOf(FEATURE_TYPE feature_type) {
  return feature_type & FEATURE_TYPE_BASE_MASK;
}

// True for an enumeration or a list of one, whatever other bits the type carries.
bool isEnumerationType(FEATURE_TYPE feature_type) {
  const FEATURE_TYPE base = baseTypeOf(feature_type);
  return base == FEATURE_TYPE_ENUM || base == FEATURE_TYPE_LIST_OF_ENUM;
}

// The four computed kinds that take a set-of-monads parameter; featureExists answers for these
// without a stored row.
bool isMonadFeatureKind(eComputedFeatureKind kind) {
  return kind == kCFKFirstMonad || kind == kCFKLastMonad || kind == kCFKMonadCount ||
         kind == kCFKMonadSetLength;
}

/* The SQL type of a stored feature's column. */
std::string columnTypeOf(FEATURE_TYPE feature_type) {
  // A string FROM SET stores the id_d of its string in the string-set table, so its column is INT.
  // Other strings, sets of monads and lists are stored as text.
  switch (baseTypeOf(feature_type)) {
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      return OmfDB::featureTypeIsFromSet(feature_type) ? "INT" : OmfDB::getTextColumnType();
    case FEATURE_TYPE_INTEGER:
    case FEATURE_TYPE_ID_D:
    case FEATURE_TYPE_ENUM:
      return "INT";
    case FEATURE_TYPE_SET_OF_MONADS:
    case FEATURE_TYPE_LIST_OF_INTEGER:
    case FEATURE_TYPE_LIST_OF_ID_D:
    case FEATURE_TYPE_LIST_OF_ENUM:
      return OmfDB::getTextColumnType();
    default:
      // An unknown base kind throws rather than returning a type.
      MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE");
  }
}

/* The stored name without its "ftr_"; a name too short to carry it (none
 * that this layer writes) is taken as it stands. */
std::string featureNameFromColumn(const std::string& column) {
  // For example, "ftr_pos" gives "pos", and "ftr_" alone gives an empty name.
  if (column.size() < FEATURE_PREFIX_LENGTH) {
    return column;
  }
  return column.substr(FEATURE_PREFIX_LENGTH);
}

}  // namespace

/*
 * Names, types and column declarations.
 */

std::string OmfDB::encodeFeatureName(const std::string& feature_name) {
  // This is the form used both as the stored feature_name and as the objects-table column. For
  // example, "Pos" gives "ftr_pos".
  return "ftr_" + lowercaseCopyOf(feature_name);
}

// The FROM_SET bit counts only for string and ascii kinds; an integer carrying that bit gives
// false.
bool OmfDB::featureTypeIsFromSet(FEATURE_TYPE feature_type) {
  const FEATURE_TYPE base = baseTypeOf(feature_type);
  return (base == FEATURE_TYPE_STRING || base == FEATURE_TYPE_ASCII) &&
         (feature_type & FEATURE_TYPE_FROM_SET) != 0;
}

bool OmfDB::featureTypeIsWithIndex(FEATURE_TYPE feature_type) {
  // The whole value, flags included, is compared. A type at or above FEATURE_TYPE_SMALLEST_ENUM_ID
  // never counts as indexed, even with the bit set.
  return feature_type < FEATURE_TYPE_SMALLEST_ENUM_ID &&
         (feature_type & FEATURE_TYPE_WITH_INDEX) != 0;
}

void OmfDB::makeFeatureColumnDeclaration(std::ostream& out, const FeatureInfo& feature,
                                         bool not_null) {
  // Computed features have no column, so nothing is written. Otherwise the output is four spaces,
  // the column name, the SQL type and, on request, " NOT NULL ".
  if (feature.getIsComputed()) {
    return;
  }
  out << "    " << encodeFeatureName(feature.getRetrievedFeatureName()) << " "
      << columnTypeOf(feature.getRetrievedType());
  if (not_null) {
    out << " NOT NULL ";
  }
}

/*
 * The feature cache.
 */

void OmfDB::addFeatureToTableCache(id_d_t object_type_id, const std::string& feature_name,
                                   FEATURE_TYPE feature_type, const std::string& default_value,
                                   bool is_computed) {
  /* A type's entry holds all its features or is absent: an entry that
   * lost one to a failed allocation is dropped, to be read again. */
  try {
    // operator[] makes the type's entry when absent. The name is stored lowercased, and nothing
    // here stops a duplicate, which is why callers go through addFeatureToTableCacheIfAbsent.
    m_featureCache[object_type_id].push_back(
        CachedFeature{lowercaseCopyOf(feature_name), feature_type, default_value, is_computed});
  } catch (const std::bad_alloc&) {
    // The whole type is erased, not just the lost feature, so a later lookup misses and rereads
    // every feature; the exception then goes on to the caller.
    m_featureCache.erase(object_type_id);
    throw;
  }
}

// The comparison ignores case, so callers need not lowercase the name. The pointer points into the
// type's vector and must not be kept across a later add to that type, which may reallocate it.
const OmfDB::CachedFeature* OmfDB::findCachedFeature(id_d_t object_type_id,
                                                     const std::string& feature_name) const {
  const auto type = m_featureCache.find(object_type_id);
  if (type == m_featureCache.end()) {
    return nullptr;
  }
  for (const CachedFeature& feature : type->second) {
    if (strcmpNocase(feature.lowerName, feature_name) == 0) {
      return &feature;
    }
  }
  return nullptr;
}

void OmfDB::addFeatureToTableCacheIfAbsent(id_d_t object_type_id,
                                           const std::string& feature_name,
                                           FEATURE_TYPE feature_type,
                                           const std::string& default_value,
                                           bool is_computed) {
  if (findCachedFeature(object_type_id, feature_name) == nullptr) {
    addFeatureToTableCache(object_type_id, feature_name, feature_type, default_value,
                           is_computed);
  }
}

// Only the first feature whose name matches is removed. A type left with no features loses its
// entry, so its next lookup reads the table again.
void OmfDB::removeFeatureFromTableCache(id_d_t object_type_id,
                                        const std::string& feature_name) {
  const auto type = m_featureCache.find(object_type_id);
  if (type == m_featureCache.end()) {
    return;
  }
  std::vector<CachedFeature>& features = type->second;
  for (auto feature = features.begin(); feature != features.end(); ++feature) {
    if (strcmpNocase(feature->lowerName, feature_name) == 0) {
      features.erase(feature);
      break;
    }
  }
  if (features.empty()) {
    m_featureCache.erase(type);
  }
}

void OmfDB::removeFeaturesFromTableCache(id_d_t object_type_id) {
  m_featureCache.erase(object_type_id);
}

/*
 * Recording, adding and dropping features.
 */

bool OmfDB::createFeature(const std::string& object_type_name, id_d_t object_type_id,
                          const FeatureInfo& feature) {
  static const char METHOD[] = "OmfDB::createFeature";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, feature.getName()) || !checkDefaultValue(METHOD, feature)) {
    return false;
  }
  // The row stores "ftr_" plus the lowercased name, the same form that featureExists and
  // dropFeature search for.
  const std::string name = lowercaseCopyOf(feature.getName());
  const std::string sql =
      "INSERT INTO features (\n"
      "    object_type_id,\n"
      "    feature_name,\n"
      "    feature_type_id,\n"
      "    default_value,\n"
      "    computed\n"
      ")\n"
      "VALUES (\n"
      "    " +
      long2string(object_type_id) + ", " + escapeStringForSQL(encodeFeatureName(name)) + ", " +
      long2string(feature.getType()) + ", " + escapeStringForSQL(feature.getDefaultValue()) +
      ", '" + bool2YN(feature.getIsComputed()) +
      "'\n"
      ")";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  // The string-set table is made only after the features row is written.
  if (featureTypeIsFromSet(feature.getRetrievedType()) &&
      !createStringSetTable(object_type_name, name)) {
    return failStep(METHOD, "Creating OT_ftr_FEATURE_NAME_set table for object type " +
                                object_type_name + " and feature " + name);
  }
  /* Brings the type's other features into the cache first: a cache that
   * holds any feature of a type must hold all of them. */
  std::list<FeatureInfo> features;
  // If the type was not cached, this read picks up the row just inserted through the same
  // connection. If it was cached, the list lacks the new feature and the add below supplies it,
  // with no duplicate either way.
  if (!getFeaturesForObjectType(object_type_id, features)) {
    return false;
  }
  addFeatureToTableCacheIfAbsent(object_type_id, name, feature.getType(),
                                 feature.getDefaultValue(), feature.getIsComputed());
  return true;
}

/* The existing objects of the type get the feature's default.  A string
 * FROM SET is recorded before its column is added, so that the column can
 * hold the id_d of the default string in the set just made. */
bool OmfDB::addFeature(const std::string& object_type_name, id_d_t object_type_id,
                       const FeatureInfo& feature) {
  static const char METHOD[] = "OmfDB::addFeature";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature.getName())) {
    return false;
  }
  // Every return before commit() leaves the transaction uncommitted.
  OwnTransaction transaction(*this);
  ObjectTypeFacts type;
  if (!lookUpObjectType(object_type_name, type)) {
    return failStep(METHOD, "checking whether " + object_type_name + " existed");
  }
  if (!type.exists) {
    return failStep(METHOD, ": object type " + object_type_name + " did not exist");
  }
  // Only the SQLite3 backend is handled here; any other throws.
  if (m_backendKind != kSQLite3) {
    MONADEX_THROW(MonadexException, SOURCE, "Unknown m_backend_kind.");
  }
  // For a string FROM SET, createFeature runs first so that its string-set table exists when the
  // column's default is turned into an id_d. Every other kind adds the column first and records
  // the row afterwards.
  const bool record_first = featureTypeIsFromSet(feature.getRetrievedType());
  if (record_first && !createFeature(object_type_name, object_type_id, feature)) {
    return failStep(METHOD, "Creating feature");
  }
  if (!addFeatureToOT_objects(object_type_name, object_type_id, type.rangeType,
                              type.uniqueness, feature)) {
    return failStep(METHOD, "addFeatureToOT_objects");
  }
  if (!record_first && !createFeature(object_type_name, object_type_id, feature)) {
    return failStep(METHOD, "Creating feature");
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  std::list<FeatureInfo> features;
  if (!getFeaturesForObjectType(object_type_id, features)) {
    return false;
  }
  // createFeature may already have cached the feature; the IfAbsent add makes this second add
  // harmless.
  addFeatureToTableCacheIfAbsent(object_type_id, feature.getName(), feature.getType(),
                                 feature.getDefaultValue(), feature.getIsComputed());
  return true;
}

/* The column goes first, then the string-set table, then the features row:
 * a backend that rebuilds the objects table reads the type's features
 * while the row is still there. */
bool OmfDB::dropFeature(const std::string& object_type_name, const std::string& feature_name,
                        FEATURE_TYPE feature_type, id_d_t object_type_id) {
  static const char METHOD[] = "OmfDB::dropFeature";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature_name)) {
    return false;
  }
  OwnTransaction transaction(*this);
  ObjectTypeFacts type;
  if (!lookUpObjectType(object_type_name, type)) {
    return failStep(METHOD, "checking whether " + object_type_name + " existed");
  }
  // The column is dropped while the features row still exists, since dropFeatureFromOT_objects
  // looks the feature up to learn its type.
  if (!dropFeatureFromOT_objects(object_type_name, feature_name, type.rangeType,
                                 type.uniqueness, object_type_id)) {
    return failStep(METHOD, "dropFeatureFromOT_objects");
  }
  if (featureTypeIsFromSet(feature_type) &&
      !dropStringSetTable(object_type_name, feature_name)) {
    return failStep(METHOD, "dropping OT_ftr_FEATURE_NAME_set table for object type '" +
                                object_type_name + "' and feature '" + feature_name + "'");
  }
  // The row is matched on the encoded lowercase name, the form createFeature wrote.
  const std::string sql = "DELETE FROM features\n"
                          "WHERE object_type_id = " +
                          long2string(object_type_id) +
                          "\n"
                          "      AND feature_name = " +
                          escapeStringForSQL(encodeFeatureName(feature_name));
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  // The string-set cache key is "ftr_" plus the lowercase name, the same key getFeatureVectors
  // uses with getEntry.
  removeFeatureFromTableCache(object_type_id, feature_name);
  m_stringSetCache->erase(object_type_id, encodeFeatureName(feature_name));
  return true;
}

/*
 * The objects table's part, for backends that keep the layer's SQL.
 */

/* A default must name a constant that exists: the column holds its value. */
bool OmfDB::enumDefaultToSQL(const std::string& method, FEATURE_TYPE feature_type,
                             const std::string& constant, std::string& value) {
  // A false return from enumConstExists means the lookup itself failed, while exists false means
  // no such constant. On success, value is the constant's integer as decimal text; a constant
  // whose value is 3 gives "3".
  bool exists = false;
  int32_t enum_value = 0;
  bool is_default = false;
  if (!enumConstExists(constant, feature_type, exists, enum_value, is_default)) {
    return fail(method + ": Database error: Could not find enumeration constant with name '" +
                constant + "'.\n");
  }
  if (!exists) {
    return fail(method + ": Enum constant with name '" + constant + "' did not exist.\n");
  }
  value = long2string(enum_value);
  return true;
}

bool OmfDB::addFeatureToOT_objects(const std::string& object_type_name, id_d_t object_type_id,
                                   eObjectRangeType, eMonadUniquenessType,
                                   const FeatureInfo& feature) {
  static const char METHOD[] = "OmfDB::addFeatureToOT_objects";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, object_type_name, feature.getRetrievedFeatureName()) ||
      !checkDefaultValue(METHOD, feature)) {
    return false;
  }
  const std::string table = objectsTableName(object_type_name, false);
  const std::string column = encodeFeatureName(feature.getRetrievedFeatureName());
  const FEATURE_TYPE feature_type = feature.getType();
  try {
    SQLStream alter;
    alter << "ALTER TABLE " << table << " ADD";
    makeFeatureColumnDeclaration(alter, feature, false);

    std::string value;
    // Integer and id_d columns get a SQL DEFAULT, and an enumeration gets its constant's integer.
    // The remaining kinds get no DEFAULT clause and rely on the UPDATE below.
    switch (baseTypeOf(feature_type)) {
      case FEATURE_TYPE_INTEGER:
      case FEATURE_TYPE_ID_D:
        value = featureValueToSQL(object_type_name, object_type_id, false, feature);
        alter << " DEFAULT " << value;
        break;
      case FEATURE_TYPE_ENUM:
        if (!enumDefaultToSQL(METHOD, feature_type, feature.getDefaultValue(), value)) {
          return false;
        }
        alter << " DEFAULT " << value;
        break;
      case FEATURE_TYPE_STRING:
      case FEATURE_TYPE_ASCII:
      case FEATURE_TYPE_SET_OF_MONADS:
      case FEATURE_TYPE_LIST_OF_INTEGER:
      case FEATURE_TYPE_LIST_OF_ID_D:
      case FEATURE_TYPE_LIST_OF_ENUM:
        break;
      default:
        // An unknown type returns false before any SQL has run.
        return fail(std::string(METHOD) + ": Feature type with number " +
                    long2string(feature_type) +
                    " is unknown.  Please report this fault to the makers of "
                    "Morphodrill.\n");
    }

    if (!m_pConnection->execCommand(alter.str())) {
      return failQuery(METHOD, alter.str());
    }
    // A set of monads also gets a first_monad_ companion column, which dropFeatureFromOT_objects
    // removes with it.
    if (baseTypeOf(feature_type) == FEATURE_TYPE_SET_OF_MONADS) {
      const std::string companion =
          "ALTER TABLE " + table + " ADD " + " first_monad_" + column + " INT NOT NULL";
      if (!m_pConnection->execCommand(companion)) {
        return failQuery(METHOD, companion);
      }
    }
    // An enumeration keeps the integer found above. Every other kind is rendered again with true
    // for the UPDATE, which sets the new column in every existing row.
    if (baseTypeOf(feature_type) != FEATURE_TYPE_ENUM) {
      value = featureValueToSQL(object_type_name, object_type_id, true, feature);
    }
    const std::string update = "UPDATE " + table + " SET " + column + " = " + value;
    if (!m_pConnection->execCommand(update)) {
      return failQuery(METHOD, update);
    }
  } catch (const OmfDBDBError& e) {
    // An OmfDBDBError thrown inside the block becomes a false return that carries its text.
    return fail(std::string(METHOD) + ": " + e.text() + " failed.\n");
  }
  // The index is made only after the column has been filled.
  if (featureTypeIsWithIndex(feature_type)) {
    createFeatureIndex(object_type_name, feature);
  }
  return true;
}

bool OmfDB::dropFeatureFromOT_objects(const std::string& object_type_name,
                                      const std::string& feature_name, eObjectRangeType,
                                      eMonadUniquenessType, id_d_t object_type_id) {
  static const char METHOD[] = "OmfDB::dropFeatureFromOT_objects";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, object_type_name)) {
    return false;
  }
  bool exists = false;
  FEATURE_TYPE feature_type = 0;
  std::string default_value;
  bool is_computed = false;
  // This returns false both when the lookup fails and when the feature does not exist, so nothing
  // is dropped for an unknown name.
  if (!featureExists(feature_name, object_type_id, exists, feature_type, default_value,
                     is_computed) ||
      !exists) {
    return false;
  }
  const std::string table = objectsTableName(object_type_name, false);
  const std::string column = encodeFeatureName(feature_name);
  std::vector<std::string> statements = {"ALTER TABLE " + table + " DROP COLUMN " + column};
  // A set of monads also drops its first_monad_ companion; execCommands runs both statements.
  if (feature_type == FEATURE_TYPE_SET_OF_MONADS) {
    statements.push_back("ALTER TABLE " + table + " DROP COLUMN first_monad_" + column);
  }
  return execCommands(METHOD, statements);
}

/*
 * Looking features up.
 */

bool OmfDB::featureExists(const std::string& feature_name, id_d_t object_type_id, bool& exists,
                          FEATURE_TYPE& feature_type, std::string& default_value,
                          bool& is_computed) {
  static const char METHOD[] = "OmfDB::featureExists";
  if (!m_pConnection) {
    return false;
  }
  // "monads" exists for every type as a set of monads with default " { 1 } ", and no SQL is run
  // for it.
  if (strcmpNocase(feature_name, "monads") == 0) {
    feature_type = FEATURE_TYPE_SET_OF_MONADS;
    default_value = " { 1 } ";
    is_computed = false;
    exists = true;
    return true;
  }

  /* first_monad, last_monad, monad_count and monad_set_length exist where
   * their parameter (monads when none is written) is a set of monads.  A
   * name without parentheses is the one piece. */
  std::list<std::string> pieces;
  // A name is split only when it has parentheses; a result of more than two pieces throws.
  if (feature_name.find_first_of("()") != std::string::npos) {
    splitString(feature_name, "()", pieces);
  }
  if (pieces.size() > 2) {
    MONADEX_THROW(MonadexException, SOURCE, "Unknown feature name structure: " + feature_name);
  }
  const std::string& kind_name = pieces.empty() ? feature_name : pieces.front();
  // The parameter is checked by a recursive call. For example, "last_monad" with no parameter
  // checks "monads", which hits the fixed case above, so it exists as a computed INTEGER with
  // default "1".
  if (isMonadFeatureKind(computedFeatureKindOf(kind_name))) {
    const std::string parameter = pieces.size() == 2 ? pieces.back() : "monads";
    bool parameter_exists = false;
    FEATURE_TYPE parameter_type = 0;
    std::string parameter_default;
    bool parameter_computed = false;
    if (!featureExists(parameter, object_type_id, parameter_exists, parameter_type,
                       parameter_default, parameter_computed)) {
      appendLocalError(std::string(METHOD) +
                       ": parameter1 feature did not exist for feature " + feature_name +
                       "\n");
      return false;
    }
    if (parameter_exists && baseTypeOf(parameter_type) == FEATURE_TYPE_SET_OF_MONADS) {
      feature_type = FEATURE_TYPE_INTEGER;
      default_value = "1";
      is_computed = true;
      exists = true;
    } else {
      appendLocalError(std::string(METHOD) + ": parameter1 of " + feature_name +
                       " did not exist, or was not a set of monads.\n");
      exists = false;
    }
    // A parameter that is missing or not a set of monads still returns true, with exists false and
    // an error appended; false is kept for failed lookups.
    return true;
  }

  // A cache hit answers without SQL, matching the name case-insensitively.
  if (const CachedFeature* cached = findCachedFeature(object_type_id, feature_name)) {
    feature_type = cached->type;
    default_value = cached->defaultValue;
    is_computed = cached->isComputed;
    exists = true;
    return true;
  }

  if (!checkIdentifier(METHOD, feature_name)) {
    return false;
  }
  const std::string sql = "SELECT feature_type_id, default_value, computed\n"
                          "FROM features\n"
                          "WHERE object_type_id = " +
                          long2string(object_type_id) +
                          "\n"
                          "      AND feature_name = " +
                          escapeStringForSQL(encodeFeatureName(feature_name));
  // exists is set by selectFirstRow; the lambda fills the outputs from the first row only.
  const bool read = selectFirstRow(*this, METHOD, sql, exists, [&](OmfConnection& row) {
    return row.accessTuple(0, feature_type) && row.accessTuple(1, default_value) &&
           row.accessTuple(2, is_computed);
  });
  if (!read) {
    return false;
  }
  // After a database hit, the whole type is loaded into the cache so that later checks on any of
  // its features skip SQL.
  std::list<FeatureInfo> features;
  return getFeaturesForObjectType(object_type_id, features);
}

// This appends to features and never clears them. Cached features come back with lowercase names
// and without their computed flag.
bool OmfDB::getFeaturesForObjectType(id_d_t object_type_id, std::list<FeatureInfo>& features) {
  static const char METHOD[] = "OmfDB::getFeaturesForObjectType";
  if (!m_pConnection) {
    return false;
  }
  const auto cached = m_featureCache.find(object_type_id);
  if (cached != m_featureCache.end()) {
    for (const CachedFeature& feature : cached->second) {
      features.emplace_back(feature.lowerName, "", feature.type, feature.defaultValue);
    }
    return true;
  }

  // Rows come ordered by feature_type_id, not by name or creation order.
  const std::string sql = "SELECT feature_name, feature_type_id, default_value, computed\n"
                          "FROM features\n"
                          "WHERE object_type_id = " +
                          long2string(object_type_id) + "\nORDER BY feature_type_id";
  /* The type's entry is made here; a read that stops half-way (an error,
   * a failed allocation) must not leave it holding only some features. */
  bool read = false;
  // The type's cache entry comes into being only if at least one row is read. A type with no
  // features therefore queries the table on every call.
  try {
    read = forEachRow(*this, METHOD, sql, [&](OmfConnection& row) {
      std::string column;
      FEATURE_TYPE feature_type = 0;
      std::string default_value;
      bool is_computed = false;
      if (!row.accessTuple(0, column) || !row.accessTuple(1, feature_type) ||
          !row.accessTuple(2, default_value) || !row.accessTuple(3, is_computed)) {
        return false;
      }
      const std::string name = featureNameFromColumn(column);
      features.emplace_back(name, "", feature_type, default_value);
      addFeatureToTableCacheIfAbsent(object_type_id, name, feature_type, default_value,
                                     is_computed);
      return true;
    });
  } catch (...) {
    // Whether by exception or by a false return, a read that stops part-way erases the type's
    // entry, so the cache never holds only some of a type's features.
    m_featureCache.erase(object_type_id);
    throw;
  }
  if (!read) {
    m_featureCache.erase(object_type_id);
  }
  return read;
}

/*
 * GET FEATURES: the values of given objects.
 */

bool OmfDB::getFeatures(const std::string& object_type_name, id_d_t object_type_id,
                        eObjectRangeType range_type, const std::list<FeatureInfo>& features,
                        const SetOfMonads& id_ds, std::list<std::list<std::string>>& rows) {
  static const char METHOD[] = "OmfDB::getFeatures";
  if (!m_pConnection) {
    return false;
  }
  // rows is cleared even when reading fails later on.
  rows.clear();
  SOMMonadIterator id_d(&id_ds);
  // With no features asked for, each id_d gives a one-column row and no query is run.
  if (features.empty()) {
    while (id_d.hasNext()) {
      rows.push_back({id_d2string(id_d.next())});
    }
    return true;
  }

  ReadGroup group(*this);
  /* Enumeration values are shown by constant name, read from the cache. */
  std::set<id_d_t> enum_ids;
  for (const FeatureInfo& feature : features) {
    if (isEnumerationType(feature.getType())) {
      // The enumeration id is taken with FEATURE_TYPE_ENUM_MASK; the set loads each enumeration
      // once however many features use it.
      enum_ids.insert(feature.getType() & FEATURE_TYPE_ENUM_MASK);
    }
  }
  for (id_d_t enum_id : enum_ids) {
    if (!loadEnumConstantsIntoCache(enum_id)) {
      appendLocalError("getFeatures: Loading enumeration constants into cache failed.\n");
      return false;
    }
  }
  SetOfMonads all_m_1;
  if (!getAll_m_1(all_m_1)) {
    appendLocalError("getFeatures: Loading all_m_1 failed.\n");
    return false;
  }

  IntegerList batch;
  while (id_d.hasNext()) {
    batch.addValueBack(id_d.next());
    // Batches hold 20 id_ds, and the last one is flushed when the iterator runs out; 45 id_ds give
    // batches of 20, 20 and 5. The batch is emptied after each call.
    if (batch.length() == FEATURES_BATCH_SIZE || !id_d.hasNext()) {
      if (!getFeaturesExec(object_type_name, object_type_id, range_type, features, all_m_1,
                           batch, rows)) {
        return failStep(METHOD, "getting features.");
      }
      batch = IntegerList();
    }
  }
  return true;
}

/* One batch: the objects come in the instance set's order, by first monad
 * and then id_d; id_ds without an object give no row. */
bool OmfDB::getFeaturesExec(const std::string& object_type_name, id_d_t object_type_id,
                            eObjectRangeType, const std::list<FeatureInfo>& features,
                            const SetOfMonads& all_m_1, const IntegerList& id_ds,
                            std::list<std::list<std::string>>& rows) {
  static const char METHOD[] = "OmfDB::getFeaturesExec";
  // An empty batch adds no rows.
  if (id_ds.isEmpty()) {
    return true;
  }
  Inst inst(features);
  inst.setMonads(all_m_1);

  /* self IN (id_ds) */
  std::unique_ptr<OmfFFeatures> filter(newOmfFFeatures(
      nullptr, newOmfFTerm(nullptr, newOmfFFactor(newOmfComparisonWithList(
                                        "self", "", FEATURE_TYPE_ID_D, object_type_name,
                                        object_type_id, &id_ds)))));
  const std::string pre_query = filter->getPrequeryString(this);
  // all_m_1, read once in getFeatures, bounds the search, and the filter limits it to the batch's
  // id_ds.
  if (!getInst(object_type_name, object_type_id, all_m_1, all_m_1, pre_query, filter.get(),
               features, "monads", kMSOPartOf, &inst)) {
    return failStep(METHOD, "quering the DB.");
  }

  for (InstSkipListConstIterator it = inst.getBody()->getSkipList().begin(); it.hasNext();) {
    const InstObject* object = it.next();
    // Each row holds the id_d's text and then one text per feature, in the order of features;
    // index follows the same order into the object's values.
    std::list<std::string> row = {id_d2string(object->getID_D())};
    int32_t index = 0;
    for (const FeatureInfo& feature : features) {
      const OmfValue* value = object->getFeature(index++);
      // Enumeration values are shown by constant name from m_enumConstCache, which getFeatures
      // loaded beforehand; every other value uses toString.
      row.push_back(isEnumerationType(feature.getType())
                        ? value->toStringForFeatureType(feature.getType(), *m_enumConstCache)
                        : value->toString());
    }
    rows.push_back(row);
  }
  return true;
}
