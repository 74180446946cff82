/*
 * Enumerations and their constants.
 *
 * Two caches spare the lookups their SQL: the enumeration table cache (rows
 * of enumeration id text and name) and the enumeration-constant cache.  They
 * fill lazily, one entry per miss or per row written, and hold only what the
 * tables hold: an entry is added after the SQL that wrote or read it went
 * through (and after the commit, when the operation began the transaction),
 * and an operation that fails with part of its work done inside a caller's
 * transaction forgets what it can no longer vouch for.  A rollback empties
 * both caches (OmfDB::abortTransaction).
 *
 * Every id taken here may be a feature type code, so only its enumeration
 * bits are used, in SQL and in the caches alike.
 */
#include "monadex/omfdb/omfdb.h"

#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

namespace {

/* Columns of the enumeration table cache. */
const int32_t ID_COLUMN = 1;
const int32_t NAME_COLUMN = 2;

id_d_t enumIdOf(id_d_t id_or_feature_type) {
  return id_or_feature_type & FEATURE_TYPE_ENUM_MASK;
}

std::string selectConstantByValueSQL(id_d_t enum_id, int32_t value) {
  return "SELECT enum_value_name, is_default\n"
         "FROM enumeration_constants\n"
         "WHERE enum_id = " +
         long2string(enum_id) + " AND value = " + long2string(value) + "\n";
}

}  // namespace

/*
 * The caches.
 */

/* Callers add a row only after a miss or for a new id, so an id has one row. */
void OmfDB::addEnumToTableCache(id_d_t enum_id, const std::string& enum_name) {
  m_enumTableCache->newline();
  m_enumTableCache->append(id_d2string(enum_id));
  m_enumTableCache->append(enum_name);
}

/* False, with nothing changed, when the enumeration has a cached constant of
 * that value already. */
bool OmfDB::addEnumConstToCache(id_d_t enum_id, const std::string& enum_name,
                                const std::string& name, int32_t value, bool is_default) {
  return m_enumConstCache->addEnumConst(enumIdOf(enum_id), enum_name,
                                        EnumConstInfo(name, value, is_default));
}

/* A constant read from the table joins the cache, under the name of its
 * enumeration. */
bool OmfDB::cacheReadConstant(const std::string& method, id_d_t enum_id,
                              const std::string& name, int32_t value, bool is_default) {
  std::string enum_name;
  bool enum_exists = false;
  if (!enumExistsById(enum_id, enum_exists, enum_name)) {
    return failStep(method, "Getting name of enum using enumExists");
  }
  if (!enum_exists) {
    appendLocalError(method + ": Enum with id_d " + id_d2string(enum_id) +
                     " did not exist.\n");
    return false;
  }
  return addEnumConstToCache(enum_id, enum_name, name, value, is_default);
}

/* The constant of an enumeration that has value.  found is left as it
 * was when the query or the read fails. */
bool OmfDB::selectConstantByValue(const std::string& method, id_d_t enum_id, int32_t value,
                                  bool& found, std::string& name, bool& is_default) {
  bool has_row = false;
  if (!selectFirstRow(*this, method, selectConstantByValueSQL(enum_id, value), has_row,
                      [&](OmfConnection& row) {
                        return row.accessTuple(0, name) && row.accessTuple(1, is_default);
                      })) {
    return false;
  }
  found = has_row;
  return true;
}

/*
 * Enumerations.
 */

bool OmfDB::createEnum(const std::string& enum_name, id_d_t& enum_id) {
  static const char METHOD[] = "OmfDB::createEnum";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, enum_name)) {
    return false;
  }
  OwnTransaction transaction(*this);
  if (!getNextTypeID(enum_id)) {
    return failStep(METHOD, "getNextTypeID");
  }
  const std::string sql = "INSERT INTO enumerations (enum_id, enum_name)\n"
                          "VALUES ( " +
                          long2string(enum_id) + ", " + escapeStringForSQL(enum_name) + " )";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  addEnumToTableCache(enum_id, enum_name);
  return true;
}

bool OmfDB::dropEnum(id_d_t enum_id) {
  static const char METHOD[] = "OmfDB::dropEnum";
  if (!m_pConnection) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  OwnTransaction transaction(*this);
  const std::string drop_constants = "DELETE\n"
                                     "FROM enumeration_constants\n"
                                     "WHERE enum_id = " +
                                     long2string(id);
  if (!m_pConnection->execCommand(drop_constants)) {
    return failQuery(METHOD, drop_constants);
  }
  const std::string drop_enum = "DELETE\n"
                                "FROM enumerations\n"
                                "WHERE enum_id = " +
                                long2string(id);
  if (!m_pConnection->execCommand(drop_enum)) {
    /* Inside a caller's transaction the constants are gone already. */
    m_enumConstCache->dropEnum(id);
    return failQuery(METHOD, drop_enum);
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  const TableIterator row = m_enumTableCache->find(id_d2string(id), ID_COLUMN, true);
  if (row.hasNext()) {
    m_enumTableCache->erase(row);
  }
  m_enumConstCache->dropEnum(id);
  return true;
}

/* Column 0 is what the caller did not know: the name when it looked up by
 * id, the id when it looked up by name.  An enumeration found joins the
 * table cache; exists is written only when the query was read. */
bool OmfDB::readEnumeration(const std::string& sql, bool by_id, id_d_t& enum_id,
                            std::string& enum_name, bool& exists) {
  bool found = false;
  if (!selectFirstRow(*this, "OmfDB::enumExists", sql, found, [&](OmfConnection& row) {
        return by_id ? row.accessTuple(0, enum_name) : row.accessTuple(0, enum_id);
      })) {
    return false;
  }
  exists = found;
  if (found) {
    addEnumToTableCache(enum_id, enum_name);
  }
  return true;
}

/* Its texts name "OmfDB::enumExists", as the lookup by name does. */
bool OmfDB::enumExistsById(id_d_t enum_id, bool& exists, std::string& enum_name) {
  if (!m_pConnection) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  TableIterator row = m_enumTableCache->find(id_d2string(id), ID_COLUMN, true);
  if (row.hasNext()) {
    enum_name = m_enumTableCache->getColumn(row, NAME_COLUMN);
    exists = true;
    return true;
  }
  id_d_t known_id = id;
  return readEnumeration("SELECT enum_name\n"
                         "FROM enumerations\n"
                         "WHERE enum_id = " +
                             long2string(id),
                         true, known_id, enum_name, exists);
}

/* The cache finds a name in any case of A-Z, the SQL only as written: a
 * name cached once is found in every case from then on. */
bool OmfDB::enumExists(const std::string& enum_name, bool& exists, id_d_t& enum_id) {
  static const char METHOD[] = "OmfDB::enumExists";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, enum_name)) {
    return false;
  }
  TableIterator row = m_enumTableCache->find(enum_name, NAME_COLUMN, true);
  if (row.hasNext()) {
    enum_id = string2long(m_enumTableCache->getColumn(row, ID_COLUMN));
    exists = true;
    return true;
  }
  std::string known_name = enum_name;
  return readEnumeration("SELECT enum_id\n"
                         "FROM enumerations\n"
                         "WHERE enum_name = " +
                             escapeStringForSQL(enum_name),
                         false, enum_id, known_name, exists);
}

/* Answers from the cache only when a cached constant is the default;
 * nothing read here is cached. */
bool OmfDB::getDefault(id_d_t enum_id, bool& exists, std::string& default_name) {
  static const char METHOD[] = "OmfDB::getDefault";
  if (!m_pConnection) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  const EnumConstInfo* cached = m_enumConstCache->getDefault(id);
  if (cached != nullptr) {
    default_name = cached->getName();
    exists = true;
    return true;
  }
  const std::string sql = "SELECT enum_value_name\n"
                          "FROM enumeration_constants\n"
                          "WHERE enum_id = " +
                          long2string(id) +
                          "\n"
                          "      AND is_default = 'Y'";
  return selectFirstRow(*this, METHOD, sql, exists,
                        [&](OmfConnection& row) { return row.accessTuple(0, default_name); });
}

/*
 * Constants.
 */

/* No transaction of its own.  False without a text when the row is stored
 * but the cache keeps another constant of the same value. */
bool OmfDB::createEnumConst(id_d_t enum_id, const std::string& enum_name,
                            const EnumConstInfo& info) {
  static const char METHOD[] = "OmfDB::CreateEnumConst";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, info.getName())) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  const std::string sql = "INSERT INTO enumeration_constants (\n"
                          "    enum_id,\n"
                          "    enum_value_name,\n"
                          "    value,\n"
                          "    is_default\n"
                          ")\n"
                          "VALUES (\n"
                          "    " +
                          long2string(id) + ", " + escapeStringForSQL(info.getName()) + ", " +
                          long2string(info.getValue()) + ", '" + bool2YN(info.getIsDefault()) +
                          "'\n"
                          ")";
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  return addEnumConstToCache(id, enum_name, info.getName(), info.getValue(),
                             info.getIsDefault());
}

bool OmfDB::enumConstExists(const std::string& name, id_d_t enum_id, bool& exists,
                            int32_t& value, bool& is_default) {
  static const char METHOD[] = "OmfDB::enumConstExists";
  if (!m_pConnection) {
    return false;
  }
  exists = false;
  if (!checkIdentifier(METHOD, name)) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  const EnumConstInfo* cached = m_enumConstCache->findByName(id, name);
  if (cached != nullptr) {
    value = cached->getValue();
    is_default = cached->getIsDefault();
    exists = true;
    return true;
  }
  const std::string sql = "SELECT enum_value_name, value, is_default\n"
                          "FROM enumeration_constants\n"
                          "WHERE enum_id = " +
                          long2string(id) +
                          " AND enum_value_name = " + escapeStringForSQL(name) + "\n";
  /* The key (enum_id, enum_value_name) allows one row; the first row of
   * the name as written is the constant. */
  const bool read = forEachRow(*this, METHOD, sql, [&](OmfConnection& row) {
    if (exists) {
      return true;
    }
    std::string row_name;
    if (!row.accessTuple(0, row_name) || !row.accessTuple(1, value) ||
        !row.accessTuple(2, is_default)) {
      return false;
    }
    exists = strcmpCase(row_name, name) == 0;
    return true;
  });
  if (!read) {
    return false;
  }
  if (!exists) {
    return true;
  }
  return cacheReadConstant(METHOD, id, name, value, is_default);
}

/* Its texts name "OmfDB::enumConstExists", as the lookup by name does. */
bool OmfDB::enumConstExistsByValue(int32_t value, id_d_t enum_id, bool& exists,
                                   std::string& name, bool& is_default) {
  static const char METHOD[] = "OmfDB::enumConstExists";
  if (!m_pConnection) {
    return false;
  }
  exists = false;
  const id_d_t id = enumIdOf(enum_id);
  const EnumConstInfo* cached = m_enumConstCache->findByValue(id, value);
  if (cached != nullptr) {
    name = cached->getName();
    is_default = cached->getIsDefault();
    exists = true;
    return true;
  }
  if (!selectConstantByValue(METHOD, id, value, exists, name, is_default)) {
    return false;
  }
  if (!exists) {
    return true;
  }
  return cacheReadConstant(METHOD, id, name, value, is_default);
}

/* False also when the enumeration or the value is not there.  The cache
 * knows the enumeration by the name it was first given, exactly; the
 * lookup by name below folds A-Z once the enumeration is cached. */
bool OmfDB::getEnumConstNameFromValue(int32_t value, const std::string& enum_name,
                                      std::string& name) {
  static const char METHOD[] = "OmfDB::getEnumConstNameFromValue";
  if (!m_pConnection) {
    return false;
  }
  const EnumConstInfo* cached = m_enumConstCache->findByEnumNameAndValue(enum_name, value);
  if (cached != nullptr) {
    name = cached->getName();
    return true;
  }
  bool enum_exists = false;
  id_d_t id = NIL;
  if (!enumExists(enum_name, enum_exists, id)) {
    appendLocalError(std::string(METHOD) + ": enumExists returned with DB error.\n");
    return false;
  }
  if (!enum_exists) {
    appendLocalError(std::string(METHOD) + ": enumeration did not exist\n");
    return false;
  }
  bool found = false;
  bool is_default = false;
  if (!selectConstantByValue(METHOD, id, value, found, name, is_default)) {
    return false;
  }
  if (!found) {
    appendLocalError(std::string(METHOD) + ": enumeration constant with value " +
                     long2string(value) + " did not exist\n");
    return false;
  }
  /* The constant is the answer even when the cache has its value already
   * (the enumeration registered there under a name written otherwise). */
  addEnumConstToCache(id, enum_name, name, value, is_default);
  return true;
}

/* No transaction of its own.  The cache forgets the name even when the
 * value did not match the row: forgetting never disagrees with the table. */
bool OmfDB::dropEnumConst(id_d_t enum_id, const std::string& name, int32_t value) {
  static const char METHOD[] = "OmfDB::dropEnumConst";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, name)) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  const std::string sql = "DELETE\n"
                          "FROM enumeration_constants\n"
                          "WHERE enum_id = " +
                          long2string(id) +
                          " AND enum_value_name = " + escapeStringForSQL(name) +
                          " AND value = " + long2string(value);
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  m_enumConstCache->dropEnumConst(id, name);
  return true;
}

/* No transaction of its own.  The row changes only when it had old_value,
 * and the cache follows it: a cached constant takes the new value only when
 * it had the old one, and is forgotten when another cached constant holds
 * the new value (the cache keeps values unique, the table does not). */
bool OmfDB::updateEnumConst(const std::string& name, id_d_t enum_id, int32_t old_value,
                            int32_t new_value) {
  static const char METHOD[] = "OmfDB::updateEnumConst";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, name)) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  const std::string sql = "UPDATE enumeration_constants\n"
                          "SET value = " +
                          long2string(new_value) +
                          "\n"
                          "WHERE enum_id = " +
                          long2string(id) +
                          "\n"
                          "      AND enum_value_name = " +
                          escapeStringForSQL(name) +
                          "\n"
                          "      AND value = " +
                          long2string(old_value);
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  const EnumConstInfo* cached = m_enumConstCache->findByName(id, name);
  if (cached == nullptr || cached->getValue() != old_value) {
    return true;
  }
  const EnumConstInfo* holder = m_enumConstCache->findByValue(id, new_value);
  if (holder != nullptr && holder != cached) {
    m_enumConstCache->dropEnumConst(id, name);
  } else {
    m_enumConstCache->updateValue(id, name, new_value);
  }
  return true;
}

/* Every constant is set to 'N' before the named one gets 'Y', so a name
 * that no constant has leaves the enumeration without a default. */
bool OmfDB::setDefaultEnumConst(id_d_t enum_id, const std::string& name) {
  static const char METHOD[] = "OmfDB::setDefaultEnumConst";
  if (!m_pConnection) {
    return false;
  }
  if (!checkIdentifier(METHOD, name)) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  OwnTransaction transaction(*this);
  const std::string clear_defaults = "UPDATE enumeration_constants\n"
                                     "SET is_default = 'N'\n"
                                     "WHERE enum_id = " +
                                     long2string(id);
  if (!m_pConnection->execCommand(clear_defaults)) {
    return failQuery(METHOD, clear_defaults);
  }
  const std::string set_default = "UPDATE enumeration_constants\n"
                                  "SET is_default = 'Y'\n"
                                  "WHERE enum_id = " +
                                  long2string(id) +
                                  "\n"
                                  "      AND enum_value_name = " +
                                  escapeStringForSQL(name);
  if (!m_pConnection->execCommand(set_default)) {
    /* Inside a caller's transaction the old default is cleared already. */
    m_enumConstCache->dropEnum(id);
    return failQuery(METHOD, set_default);
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  m_enumConstCache->setDefault(id, name);
  return true;
}

/*
 * Listings.
 */

/* In the order the database yields them; the cache is not consulted. */
bool OmfDB::getEnumerations(std::list<std::string>& enum_names) {
  static const char METHOD[] = "OmfDB::getEnumerations";
  if (!m_pConnection) {
    return false;
  }
  return selectStrings(*this, METHOD,
                       "SELECT enum_name\n"
                       "FROM enumerations",
                       enum_names);
}

/* Every constant read joins the cache; a constant the cache has already
 * keeps its cached record. */
bool OmfDB::readEnumConstants(const std::string& caller, id_d_t enum_id,
                              std::list<EnumConstInfo>* constants) {
  const std::string method = "OmfDB::" + caller;
  const id_d_t id = enumIdOf(enum_id);
  std::string enum_name;
  bool enum_exists = false;
  if (!enumExistsById(id, enum_exists, enum_name)) {
    return failStep(caller, "Getting enumeration name.");
  }
  if (!enum_exists) {
    appendLocalError(caller + ": Enum did not exist.\n");
    return false;
  }
  std::string sql = "SELECT enum_value_name, value, is_default\n"
                    "FROM enumeration_constants\n"
                    "WHERE enum_id = " +
                    long2string(id);
  if (constants != nullptr) {
    sql += "\nORDER BY enum_value_name";
  }
  return forEachRow(*this, method, sql, [&](OmfConnection& row) {
    std::string name;
    int32_t value = 0;
    bool is_default = false;
    if (!row.accessTuple(0, name) || !row.accessTuple(1, value) ||
        !row.accessTuple(2, is_default)) {
      return false;
    }
    if (constants != nullptr) {
      constants->emplace_back(name, value, is_default);
    }
    m_enumConstCache->addEnumConst(id, enum_name, EnumConstInfo(name, value, is_default));
    return true;
  });
}

/* Ordered by name as the database orders text. */
bool OmfDB::getEnumConstants(id_d_t enum_id, std::list<EnumConstInfo>& constants) {
  if (!m_pConnection) {
    return false;
  }
  return readEnumConstants("getEnumConstants", enum_id, &constants);
}

bool OmfDB::loadEnumConstantsIntoCache(id_d_t enum_id) {
  if (!m_pConnection) {
    return false;
  }
  return readEnumConstants("loadEnumConstantsIntoCache", enum_id, nullptr);
}

/* Enumeration features count with and without WITH INDEX, so that an
 * enumeration in use is always found in use; lists of enumeration
 * constants have no indexed form. */
bool OmfDB::getObjectTypesUsingEnumeration(id_d_t enum_id,
                                           std::list<std::string>& object_type_names) {
  static const char METHOD[] = "OmfDB::getObjectTypesUsingEnumeration";
  if (!m_pConnection) {
    return false;
  }
  const id_d_t id = enumIdOf(enum_id);
  const std::string sql = "SELECT DISTINCT OT.object_type_name\n"
                          "FROM object_types OT, features F\n"
                          "WHERE OT.object_type_id = F.object_type_id \n"
                          "      AND (F.feature_type_id = " +
                          long2string(id | FEATURE_TYPE_ENUM) +
                          "\n"
                          "           OR F.feature_type_id = " +
                          long2string(id | FEATURE_TYPE_LIST_OF_ENUM) +
                          "\n"
                          "           OR F.feature_type_id = " +
                          long2string(id | FEATURE_TYPE_WITH_INDEX | FEATURE_TYPE_ENUM) + ")";
  return selectStrings(*this, METHOD, sql, object_type_names);
}
