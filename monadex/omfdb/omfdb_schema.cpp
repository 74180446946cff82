/*
 * The bookkeeping tables every database has, the life of a database
 * (creating, selecting, dropping), the schema version, the id sequences as
 * this layer uses them, and min_m / max_m.
 */
#include "monadex/omfdb/omfdb.h"

#include <iostream>

#include "monadex/foundation/monads.h"
#include "monadex/foundation/string_func.h"
#include "monadex/omfdb/omf_connection.h"
#include "omfdb_rows.h"

namespace {

/* The default database: no file is open under it. */
const char DEFAULT_DB_NAME[] = "omf";

/* The sequences of getNextID. */
const int OBJECT_ID_D_SEQUENCE = 0;
const int TYPE_ID_SEQUENCE = 1;
const int OTHER_ID_SEQUENCE = 2;

/* The bookkeeping tables other than schema_version, min_m and max_m, in the
 * order in which a new database gets them.  The two blanks before NOT NULL
 * after a VARCHAR length are part of the stored text. */
const char CREATE_ENUMERATIONS[] = "CREATE TABLE enumerations (\n"
                                   "    enum_id INTEGER PRIMARY KEY NOT NULL,\n"
                                   "    enum_name VARCHAR(512)  NOT NULL\n"
                                   ")";
// The key (enum_id, enum_value_name) lets a constant's name occur once per enumeration.
const char CREATE_ENUMERATION_CONSTANTS[] = "CREATE TABLE enumeration_constants (\n"
                                            "    enum_id INT NOT NULL,\n"
                                            "    enum_value_name VARCHAR(512)  NOT NULL,\n"
                                            "    value INT NOT NULL,\n"
                                            "    is_default CHAR(1) NOT NULL,\n"
                                            "    PRIMARY KEY (enum_id, enum_value_name)\n"
                                            ")";
const char CREATE_OBJECT_TYPES[] = "CREATE TABLE object_types (\n"
                                   "    object_type_id INTEGER PRIMARY KEY NOT NULL,\n"
                                   "    object_type_name VARCHAR(512)  NOT NULL,\n"
                                   "    object_type_flags INT NOT NULL DEFAULT 0,\n"
                                   "    largest_object_length INT NOT NULL DEFAULT 0\n"
                                   ")";
// A monad set's name is in monad_sets and its ranges are rows of monad_sets_monads, both keyed by
// monad_set_id.
const char CREATE_MONAD_SETS[] = "CREATE TABLE monad_sets (\n"
                                 "   monad_set_id INTEGER PRIMARY KEY NOT NULL,\n"
                                 "   monad_set_name VARCHAR(512)  NOT NULL\n"
                                 ")";
// The key (monad_set_id, mse_first) allows one range per start monad in each set.
const char CREATE_MONAD_SETS_MONADS[] = "CREATE TABLE monad_sets_monads (\n"
                                        "   monad_set_id INT NOT NULL,\n"
                                        "   mse_first INT NOT NULL,\n"
                                        "   mse_last INT NOT NULL,\n"
                                        "   PRIMARY KEY (monad_set_id, mse_first)\n"
                                        ")";

// This is a function rather than a constant because the default_value column type comes from
// getTextColumnType() when it is called.
std::string createFeaturesSQL() {
  return "CREATE TABLE features (\n"
         "    object_type_id INT NOT NULL,\n"
         "    feature_name VARCHAR(512)  NOT NULL,\n"
         "    feature_type_id INT NOT NULL,\n"
         "    default_value " +
         OmfDB::getTextColumnType() +
         " NOT NULL,\n"
         "    computed CHAR(1) NOT NULL DEFAULT 'N',\n"
         "    PRIMARY KEY (object_type_id, feature_name)\n"
         ")";
}

/* schema_version, min_m and max_m hold one row with dummy_id 0 and one
 * value column named as the table. */
std::string createSingleRowTableSQL(const std::string& table, const std::string& padding) {
  // padding goes between the value column's name and INT. For example, ("min_m", "    ") gives the
  // line "    min_m    INT NOT NULL", while schema_version uses one blank.
  return "CREATE TABLE " + table +
         " (\n"
         "    dummy_id INTEGER PRIMARY KEY NOT NULL,\n"
         "    " +
         table + padding +
         "INT NOT NULL\n"
         ")";
}

// For example, "min_m" gives "SELECT min_m\nFROM min_m\nWHERE dummy_id = 0", which addresses the
// one row inserted at creation.
std::string selectSingleRowSQL(const std::string& table) {
  return "SELECT " + table +
         "\n"
         "FROM " +
         table +
         "\n"
         "WHERE dummy_id = 0";
}

// This updates the single dummy_id 0 row in place. A table without that row is left as it is.
std::string updateSingleRowSQL(const std::string& table, int32_t value) {
  return "UPDATE " + table +
         "\n"
         "SET " +
         table + " = " + long2string(value) +
         "\n"
         "WHERE dummy_id = 0";
}

std::string insertSchemaVersionSQL(int32_t schema_version) {
  return "INSERT INTO schema_version (dummy_id, schema_version)\n"
         "VALUES ( 0, " +
         long2string(schema_version) + " )";
}

std::string insertMonadBoundSQL(const std::string& table, monad_m value) {
  return "INSERT INTO " + table + " (dummy_id, " + table +
         ")\n"
         "VALUES ( 0 , " +
         long2string(value) + " )";
}

// LIMIT 1 keeps the existence probe to at most one row, however large the table is.
std::string tableProbeSQL(const std::string& table_name) {
  return "SELECT *\n"
         "FROM " +
         table_name +
         "\n"
         "LIMIT 1";
}

}  // namespace

/*
 * Ids.
 */

bool OmfDB::getNextObjectID_D(id_d_t& id_d) { return getNextID(OBJECT_ID_D_SEQUENCE, id_d); }

/* Type ids share their low 16 bits with nothing: enumeration feature types
 * carry the enumeration's id in the bits above the base type. */
bool OmfDB::getNextTypeID(id_d_t& id) {
  // The raw sequence value n becomes n shifted left by 16. For example, 3 becomes 196608, leaving
  // the low 16 bits zero.
  if (!getNextID(TYPE_ID_SEQUENCE, id)) {
    return false;
  }
  // The shift is done on the unsigned value and the result is cast back to id_d_t.
  id = static_cast<id_d_t>(static_cast<uint32_t>(id) << 16);
  return true;
}

bool OmfDB::getNextOtherID(id_d_t& id) { return getNextID(OTHER_ID_SEQUENCE, id); }

/*
 * Creating, selecting and dropping a database.
 */

bool OmfDB::createDatabaseWithDefaultCharset(const std::string& db_name,
                                             const std::string& key) {
  return createDatabase(db_name, getDefaultCharset(), key);
}

// useDatabase with create set takes the current schema version without reading any table. Then the
// object_types check refuses a database that already has it, and every table is created under one
// transaction.
bool OmfDB::initializeDatabase(const std::string& db_name, const std::string& key) {
  static const char METHOD[] = "OmfDB::initializeDatabase";
  if (!m_pConnection) {
    return false;
  }
  if (!useDatabase(db_name, key, true)) {
    return failStep(METHOD, "useDatabase");
  }
  if (!checkNotInitialized(METHOD)) {
    return false;
  }

  // Any return before commit() leaves this transaction uncommitted.
  OwnTransaction transaction(*this);
  if (!createSchemaVersionTable(OMF_SCHEMA_VERSION)) {
    return failStep(METHOD, "createSchemaVersionTable");
  }
  if (!createSequenceTables()) {
    return failStep(METHOD, "createSequenceTables");
  }
  // The features table comes after object_types, and min_m/max_m come before the monad set tables,
  // in the order described above.
  if (!execCommands(METHOD, {CREATE_ENUMERATIONS, CREATE_ENUMERATION_CONSTANTS,
                             CREATE_OBJECT_TYPES, createFeaturesSQL()})) {
    return false;
  }
  if (!createMin_max_m_table()) {
    return failStep(METHOD, "Creating min_m/max_m table");
  }
  if (!execCommands(METHOD, {CREATE_MONAD_SETS, CREATE_MONAD_SETS_MONADS})) {
    return false;
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

bool OmfDB::createSchemaVersionTable(int32_t schema_version) {
  static const char METHOD[] = "OmfDB::createSchemaVersionTable";
  if (!m_pConnection) {
    return false;
  }
  // The created table gets its single dummy_id 0 row immediately, because getSchemaVersion and
  // setSchemaVersion read and update only that row.
  return execCommands(METHOD, {createSingleRowTableSQL("schema_version", " "),
                               insertSchemaVersionSQL(schema_version)});
}

bool OmfDB::getSchemaVersion(int32_t& schema_version) {
  if (!m_pConnection) {
    return false;
  }
  // selectInteger treats a missing row as a failure, so a table without its row makes this return
  // false.
  return selectInteger(*this, "OmfDB::getSchemaVersion", selectSingleRowSQL("schema_version"),
                       schema_version);
}

bool OmfDB::setSchemaVersion(int32_t schema_version) {
  if (!m_pConnection) {
    return false;
  }
  return updateSingleRowTable("OmfDB::setSchemaVersion", "schema_version", schema_version);
}

// There is no connection check here: the callers check m_pConnection before calling.
bool OmfDB::updateSingleRowTable(const std::string& method, const std::string& table,
                                 int32_t value) {
  const std::string sql = updateSingleRowSQL(table, value);
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(method, sql);
  }
  return true;
}

// The key is not used. Caches are emptied on every switch. For the default name (in any case) or
// when creating, the version is set to OMF_SCHEMA_VERSION without reading; otherwise it is read
// from schema_version.
bool OmfDB::useDatabase(const std::string& db_name, const std::string&, bool create) {
  emptyCaches();
  if (strcmpNocase(db_name, DEFAULT_DB_NAME) == 0 || create) {
    m_schemaVersion = OMF_SCHEMA_VERSION;
    return true;
  }
  int32_t schema_version = 0;
  if (!getSchemaVersion(schema_version)) {
    return false;
  }
  m_schemaVersion = schema_version;
  return true;
}

bool OmfDB::useDatabaseNoCreate(const std::string& db_name, const std::string& key) {
  return useDatabase(db_name, key, false);
}

// The default database is selected first, so the database to be dropped is no longer the current
// one. The name is lowercased before it goes into the DROP statement.
bool OmfDB::dropDatabase(const std::string& db_name) {
  static const char METHOD[] = "OmfDB::dropDatabase";
  if (!m_pConnection) {
    return false;
  }
  if (!useDatabaseNoCreate(DEFAULT_DB_NAME, "")) {
    return failStep(METHOD, "useDatabase 'omf'");
  }
  std::string name;
  lowercaseInto(db_name, name);
  const std::string sql = "DROP DATABASE " + name;
  if (!m_pConnection->execCommand(sql)) {
    return failQuery(METHOD, sql);
  }
  return true;
}

void OmfDB::isValidDatabaseName(const std::string& db_name, bool& is_valid) {
  is_valid = isIdentifier(db_name);
}

// A database counts as initialized when its object_types table exists.
bool OmfDB::checkNotInitialized(const std::string& method) {
  bool is_initialized = false;
  if (!databaseIsInitialized(is_initialized)) {
    return false;
  }
  if (is_initialized) {
    appendLocalError(method + ": Database was initialized already\n");
    return false;
  }
  return true;
}

// is_initialized is set to false first, so it is false on every failure path.
bool OmfDB::databaseIsInitialized(bool& is_initialized) {
  is_initialized = false;
  if (!m_pConnection) {
    return false;
  }
  return tableExists("object_types", is_initialized);
}

/* A table that cannot be read is taken not to exist; the backend's reason
 * stays in the connection's error text, unless it says just that the
 * table does not exist: that is the answer asked for, not a failure, and
 * would be taken for the cause of whatever fails next. */
bool OmfDB::tableExists(std::string table_name, bool& exists) {
  // The error text is saved before the probe so that it can be restored when the probe fails only
  // because the table is missing.
  static const char METHOD[] = "OmfDB::tableExists";
  if (!m_pConnection) {
    return false;
  }
  if (!m_pConnection->connectionOk()) {
    appendLocalError(std::string(METHOD) + ": connectionOk() failed.\n");
    return false;
  }
  const std::string said_before = m_pConnection->getLocalError();
  // finalize() runs on every way out after this point, so the probe's statement is never left
  // open.
  if (!m_pConnection->execSelect(tableProbeSQL(table_name))) {
    exists = false;
    m_pConnection->finalize();
    std::string missing = said_before;
    // For example, with saved text "A", the error text is compared with "A" joined to "no such
    // table: x". Only an exact match is rolled back to "A".
    joinSentences(missing, "no such table: " + table_name);
    if (m_pConnection->getLocalError() == missing) {
      m_pConnection->clearLocalError();
      m_pConnection->appendLocalError(said_before);
    }
    return true;
  }
  exists = true;
  // The rows are stepped through to the end before the statement is released. A stepping failure
  // returns false with exists already set to true.
  bool more = m_pConnection->hasMoreTuples();
  while (more) {
    if (!m_pConnection->getNextTuple(more)) {
      std::cerr << METHOD << ": getNextTuple returned error." << std::endl;
      m_pConnection->finalize();
      return false;
    }
  }
  m_pConnection->finalize();
  return true;
}

/*
 * min_m and max_m: the smallest and largest monad of all objects; the pair
 * (MAX_MONAD, 0) stands for a database without monads.
 */

bool OmfDB::createMin_max_m_table() {
  static const char METHOD[] = "OmfDB::createMin_max_m_table";
  if (!m_pConnection) {
    return false;
  }
  // The new table holds the empty pair: max_m is 0 and min_m is MAX_MONAD.
  return execCommands(
      METHOD,
      {createSingleRowTableSQL("max_m", "    "), insertMonadBoundSQL("max_m", 0),
       createSingleRowTableSQL("min_m", "    "), insertMonadBoundSQL("min_m", MAX_MONAD)});
}

bool OmfDB::getMin_m(monad_m& min_m) {
  if (!m_pConnection) {
    return false;
  }
  /* Read by every query: the text is made once. */
  static const std::string sql = selectSingleRowSQL("min_m");
  // The static text is built on the first call only. selectInteger fails if the row is missing.
  return selectInteger(*this, "OmfDB::getMin_m", sql, min_m);
}

bool OmfDB::getMax_m(monad_m& max_m) {
  if (!m_pConnection) {
    return false;
  }
  /* Read by every query: the text is made once. */
  static const std::string sql = selectSingleRowSQL("max_m");
  return selectInteger(*this, "OmfDB::getMax_m", sql, max_m);
}

// min_m only moves down unless force is set. For example, with a stored 10, a value of 5 is
// written and a value of 12 is ignored.
bool OmfDB::setMin_m(monad_m min_m, bool force) {
  static const char METHOD[] = "OmfDB::setMin_m";
  if (!m_pConnection) {
    return false;
  }
  monad_m current = 0;
  if (!getMin_m(current)) {
    return failStep(METHOD, "Getting current min_m");
  }
  if (force || min_m < current) {
    return updateSingleRowTable(METHOD, "min_m", min_m);
  }
  return true;
}

// max_m only moves up unless force is set. For example, with a stored 10, a value of 12 is written
// and a value of 5 is ignored.
bool OmfDB::setMax_m(monad_m max_m, bool force) {
  static const char METHOD[] = "OmfDB::setMax_m";
  if (!m_pConnection) {
    return false;
  }
  monad_m current = 0;
  if (!getMax_m(current)) {
    return failStep(METHOD, "Getting current max_m");
  }
  if (force || max_m > current) {
    return updateSingleRowTable(METHOD, "max_m", max_m);
  }
  return true;
}

/* Inconsistent bounds (min_m above max_m, other than the empty pair) throw
 * BadMonadsException from the set. */
/* Every query reads min_m and max_m.  While the connection can tell that
 * the database is the one they were read from, they are not read again. */
bool OmfDB::getAll_m_1(SetOfMonads& all_m_1) {
  static const char METHOD[] = "OmfDB::getAll_m_1";
  if (!m_pConnection) {
    return false;
  }
  // When readVersion fails, versioned is false, so the cache is never marked known and both tables
  // are read on every call.
  uint64_t version = 0;
  const bool versioned = m_pConnection->readVersion(version);
  monad_m min_m = 0;
  monad_m max_m = 0;
  if (versioned && m_allMonads.known && m_allMonads.version == version) {
    min_m = m_allMonads.min_m;
    max_m = m_allMonads.max_m;
  } else {
    // The cache is marked unknown before reading, so a failure between the two reads cannot leave
    // stale bounds marked as valid.
    m_allMonads.known = false;
    if (!getMin_m(min_m)) {
      return failStep(METHOD, "Getting min_m");
    }
    if (!getMax_m(max_m)) {
      return failStep(METHOD, "Getting max_m");
    }
    m_allMonads.known = versioned;
    m_allMonads.version = version;
    m_allMonads.min_m = min_m;
    m_allMonads.max_m = max_m;
  }
  // The empty pair gives an empty set. Any other pair gives one range, for example min 1 and max
  // 100 give {1-100}.
  if (min_m == MAX_MONAD && max_m == 0) {
    all_m_1 = SetOfMonads();
  } else {
    all_m_1 = SetOfMonads(min_m, max_m);
  }
  return true;
}

/* Widens min_m and max_m by the objects of one type; a type without
 * objects, or a NULL bound, changes nothing. */
bool OmfDB::setMin_max_m_fromObjectType(const std::string& object_type_name, bool) {
  static const char METHOD[] = "OmfDB::setMin_max_m_fromObjectType";
  if (!m_pConnection) {
    return false;
  }
  // The lowercased name is used for both the range-type lookup and the table name.
  const std::string lower_name = lowercaseCopyOf(object_type_name);
  eObjectRangeType range_type = kORTMultipleRange;
  if (!getOTObjectRangeType(lower_name, range_type)) {
    return failStep(METHOD, "getting range type of object type " + object_type_name);
  }
  const std::string last_column = range_type == kORTSingleMonad ? "first_monad" : "last_monad";
  const std::string table = objectsTableName(lower_name, true);

  bool has_objects = false;
  // The type is probed for rows first, so a type without objects returns before the MIN/MAX query.
  if (!selectHasRows(*this, METHOD, "SELECT object_id_d\nFROM " + table + "\nLIMIT 1",
                     has_objects)) {
    return false;
  }
  if (!has_objects) {
    return true;
  }

  const std::string bounds =
      "SELECT MIN(first_monad), MAX(" + last_column + ")\nFROM " + table;
  monad_m first = 0;
  monad_m last = 0;
  bool has_bounds = true;
  // A NULL bound is caught inside the reader, so readRow's own handler does not turn it into a
  // failure.
  const bool read = selectRow(*this, METHOD, bounds, [&](OmfConnection& row) {
    /* A NULL bound is no failure here: it changes nothing. */
    try {
      return row.accessTuple(0, first) && row.accessTuple(1, last);
    } catch (const OmfNULLValueException&) {
      has_bounds = false;
      return true;
    }
  });
  if (!read) {
    return false;
  }
  if (!has_bounds) {
    return true;
  }
  // Both bounds are passed without force, so each one can only widen the stored range.
  if (!setMin_m(first, false)) {
    return failStep(METHOD, "Setting min_m");
  }
  if (!setMax_m(last, false)) {
    return failStep(METHOD, "Setting max_m");
  }
  return true;
}

// Both bounds are first forced to the empty pair, then each type widens them. A failure partway
// leaves bounds that cover only the types processed so far.
bool OmfDB::setMin_max_m_fromObjectTypes(bool verbose) {
  if (!m_pConnection) {
    return false;
  }
  std::list<std::string> object_type_names;
  if (!getObjectTypes(object_type_names)) {
    std::cerr << "FAILURE: Could not get list of object types in database!" << std::endl;
    return false;
  }
  if (!setMin_m(MAX_MONAD, true)) {
    std::cerr << "FAILURE: Could not set min_m unconditionally!" << std::endl;
    return false;
  }
  if (!setMax_m(0, true)) {
    std::cerr << "FAILURE: Could not set max_m unconditionally!" << std::endl;
    return false;
  }
  if (verbose) {
    std::cerr << "\nSetting min_m/max_m from object types..." << std::endl;
  }
  bool first = true;
  for (const std::string& name : object_type_names) {
    if (verbose) {
      // Names are printed comma-separated on one line, with no comma before the first.
      std::cerr << (first ? "" : ", ") << name;
    }
    first = false;
    if (!setMin_max_m_fromObjectType(name, verbose)) {
      return false;
    }
  }
  if (verbose) {
    std::cerr << "... Done!" << std::endl;
  }
  return true;
}
