/*
 * Indices on the objects tables: one standard index per table, chosen by
 * the type's monad uniqueness, and one per feature declared WITH INDEX.
 * They let retrieval find objects by first monad or id_d, and by feature.
 */
#include "monadex/omfdb/omfdb.h"

#include <iostream>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_connection.h"

namespace {

const char SOURCE[] = "omfdb";

/* Prefix lengths are carried for the interface; no backend writes them. */
const uint32_t FEATURE_INDEX_PREFIX_LENGTH = 20;

/* The key column already orders the table by what its key holds; the
 * standard index serves the other way in. */
void standardIndexOf(const std::string& lower_name, eMonadUniquenessType uniqueness,
                     std::string& index_name, std::string& column) {
  switch (uniqueness) {
    case kMUTUniqueFirstMonads:
    case kMUTUniqueFirstAndLastMonads:
      index_name = lower_name + "o_id_d_i";
      column = "object_id_d";
      return;
    case kMUTWithoutUniqueMonads:
      index_name = lower_name + "o_fm_i";
      column = "first_monad";
      return;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown monad uniqueness type");
  }
}

}  // namespace

/*
 * Single indices.
 */

bool OmfDB::createIndexWithPrefixLengths(
    const std::string& index_name, const std::string& table_name,
    const std::list<std::pair<std::string, uint32_t>>& columns) {
  std::list<std::string> names;
  for (const auto& column : columns) {
    names.push_back(column.first);
  }
  return createIndex(index_name, table_name, names);
}

bool OmfDB::createIndex(const std::string& index_name, const std::string& table_name,
                        const std::list<std::string>& columns) {
  static const char METHOD[] = "OmfDB::createIndex";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifiers(METHOD, index_name, table_name)) {
    return false;
  }
  std::string column_list;
  for (const std::string& column : columns) {
    if (!checkIdentifier(METHOD, column)) {
      return false;
    }
    column_list += (column_list.empty() ? "" : ", ") + column;
  }
  const std::string sql = "CREATE INDEX " + shortenNameIfTooLong(index_name) + "\n" + "ON " +
                          normalizeTableName(table_name, false) + "\n" + "(" + column_list +
                          ")\n";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  return true;
}

/* A missing index is no failure here: the backend's text stays in the
 * connection's error text. */
void OmfDB::dropIndex(const std::string& index_name, const std::string&) {
  if (!m_pConnection) {
    return;
  }
  if (!checkIdentifier("OmfDB::dropIndex", index_name)) {
    return;
  }
  m_pConnection->execCommand("DROP INDEX " + shortenNameIfTooLong(index_name) + "\n");
}

void OmfDB::getFeatureIndexNames(const std::string& object_type_name,
                                 const std::string& feature_name, std::string& table_name,
                                 std::string& index_name) {
  std::string lower_name;
  lowercaseCopy(object_type_name, lower_name);
  table_name = lower_name + "_objects";
  index_name = lower_name + "_" + encodeFeatureName(feature_name) + "_i";
}

/* A feature's index that cannot be made (no memory, a name taken) does not
 * stop what makes it: an index speeds retrieval up and is not needed for
 * its answers, so the type or the feature is stored without it, and
 * CREATE INDEXES makes it later.  So that no statement answers success
 * over it unsaid, it is said on the standard error stream, with the
 * library's cause. */
void OmfDB::createFeatureIndex(const std::string& object_type_name,
                               const FeatureInfo& feature) {
  if (!m_pConnection) {
    return;
  }
  std::string table_name;
  std::string index_name;
  getFeatureIndexNames(object_type_name, feature.getRetrievedFeatureName(), table_name,
                       index_name);
  const size_t said_before = m_pConnection->getLocalError().size();
  if (createIndexWithPrefixLengths(index_name, table_name,
                                   {{encodeFeatureName(feature.getRetrievedFeatureName()),
                                     FEATURE_INDEX_PREFIX_LENGTH}})) {
    return;
  }
  const std::string said = m_pConnection->getLocalError();
  const size_t cause = said.find_first_not_of(". ", said_before);
  std::cerr << "OmfDB::createFeatureIndex: The index " << index_name
            << " could not be made, so the feature " << feature.getRetrievedFeatureName()
            << " has none until CREATE INDEXES makes it: "
            << (cause == std::string::npos ? std::string("no cause was given")
                                           : said.substr(cause))
            << std::endl;
}

void OmfDB::dropFeatureIndex(const std::string& object_type_name, const FeatureInfo& feature) {
  std::string table_name;
  std::string index_name;
  getFeatureIndexNames(object_type_name, feature.getRetrievedFeatureName(), table_name,
                       index_name);
  dropIndex(index_name, table_name);
}

/*
 * The indices of an objects table.
 */

/* The type's id, and the standard index of its objects table as
 * standardIndexOf gives it. */
bool OmfDB::findStandardIndex(const std::string& method, const std::string& object_type_name,
                              id_d_t& object_type_id, std::string& index_name,
                              std::string& column) {
  ObjectTypeFacts type;
  if (!lookUpObjectType(object_type_name, type)) {
    return false;
  }
  if (!type.exists) {
    appendLocalError(method + ": object type " + object_type_name + " did not exist.\n");
    return false;
  }
  object_type_id = type.id;
  standardIndexOf(lowercaseCopyOf(object_type_name), type.uniqueness, index_name, column);
  return true;
}

/* A feature index that cannot be made leaves its text and does not stop
 * the others. */
bool OmfDB::createIndicesOnOTObjects(const std::string& object_type_name) {
  if (!m_pConnection) {
    return false;
  }
  id_d_t object_type_id = NIL;
  std::string index_name;
  std::string column;
  if (!findStandardIndex("OmfDB::createIndicesOnOTObjects", object_type_name, object_type_id,
                         index_name, column) ||
      !createIndex(index_name, lowercaseCopyOf(object_type_name) + "_objects", {column})) {
    return false;
  }
  std::list<FeatureInfo> features;
  if (!getFeaturesForObjectType(object_type_id, features)) {
    return false;
  }
  for (const FeatureInfo& feature : features) {
    if (featureTypeIsWithIndex(feature.getRetrievedType())) {
      createFeatureIndex(object_type_name, feature);
    }
  }
  return true;
}

bool OmfDB::dropIndicesOnOTObjects(const std::string& object_type_name) {
  static const char METHOD[] = "OmfDB::dropIndicesOnOTObjects";
  if (!m_pConnection) {
    return false;
  }
  id_d_t object_type_id = NIL;
  std::string index_name;
  std::string column;
  if (!findStandardIndex(METHOD, object_type_name, object_type_id, index_name, column)) {
    return false;
  }
  dropIndex(index_name, lowercaseCopyOf(object_type_name) + "_objects");
  std::list<FeatureInfo> features;
  if (!getFeaturesForObjectType(object_type_id, features)) {
    return false;
  }
  for (const FeatureInfo& feature : features) {
    if (featureTypeIsWithIndex(feature.getRetrievedType())) {
      dropFeatureIndex(object_type_name, feature);
    }
  }
  if (!dropMonadIndexOnOTObjects(object_type_name)) {
    return failStep(METHOD, "Dropping monad index on OT_objects.");
  }
  return true;
}

/*
 * CREATE INDEXES and DROP INDEXES.
 */

/* Succeeds once the type is found: what became of each index is in the
 * local error text. */
bool OmfDB::createIndicesOnObjectType(const std::string& object_type_name) {
  if (!m_pConnection) {
    return false;
  }
  eObjectRangeType range_type = kORTMultipleRange;
  if (!requireRangeType("OmfDB::createIndicesOnObjectType", object_type_name, range_type)) {
    return false;
  }
  std::cerr << "Creating indices on " << object_type_name << "_objects..." << std::flush;
  createIndicesOnOTObjects(object_type_name);
  std::cerr << "!" << std::endl;
  return true;
}

bool OmfDB::dropIndicesOnObjectType(const std::string& object_type_name) {
  if (!m_pConnection) {
    return false;
  }
  std::cerr << "Dropping indices on " << object_type_name << "_objects..." << std::flush;
  const bool result = dropIndicesOnOTObjects(object_type_name);
  std::cerr << "!" << std::endl;
  return result;
}
