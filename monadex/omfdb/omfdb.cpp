#include "monadex/omfdb/omfdb.h"

#include "monadex/foundation/crc32.h"
#include "monadex/foundation/enum_const_cache.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/table.h"
#include "monadex/omfdb/omf_connection.h"
#include "monadex/omfdb/string_set_cache.h"
#include "omfdb_feature_vectors.h"
#include "omfdb_rows.h"

namespace {

const char SOURCE[] = "omfdb";

/* Stored table names are made with these: never change them. */
const char FIRST_TABLE_NAME_CONSTANT[] = "qR4tNv8mWs";
const char SECOND_TABLE_NAME_CONSTANT[] = "Hx2pLd7eQj";

const char DASH_LINE[] = "---------------------\n";

}  // namespace

OmfDB::OmfDB(eBackendKind backend_kind)
    : m_pConnection(),
      m_localError(),
      m_enumTableCache(new Table()),
      m_enumConstCache(new EnumConstCache()),
      m_featureCache(),
      m_objectTypeCache(),
      m_stringSetCache(new StringSetCache()),
      m_featureVectorsCache(new FeatureVectorsCache()),
      m_schemaVersion(OMF_SCHEMA_VERSION),
      m_backendKind(backend_kind),
      m_maxTableNameLength(63) {}

/* The connection goes first: it commits what is still open and closes the
 * file before the caches are freed. */
OmfDB::~OmfDB() {
  m_pConnection.reset();
  m_enumTableCache.reset();
  m_enumConstCache.reset();
  m_featureCache.clear();
  m_stringSetCache.reset();
  m_featureVectorsCache.reset();
  m_objectTypeCache.clear();
}

/*
 * Failure texts.
 */

/* A connection whose file failed to open (the last USE met a lock, say)
 * has closed the one open before and answers every query with false, and
 * no text of its own: the failure says why. */
bool OmfDB::fail(const std::string& text) {
  appendLocalError(text);
  if (m_pConnection) {
    if (!m_pConnection->connectionOk()) {
      appendLocalError("No database is open.\n");
    }
    m_pConnection->finalize();
  }
  return false;
}

bool OmfDB::checkIdentifier(const std::string& method, const std::string& name) {
  if (isIdentifier(name)) {
    return true;
  }
  return fail(method + ": The name '" + name + "' is not an identifier.\n");
}

bool OmfDB::checkIdentifier(const char* method, const std::string& name) {
  return isIdentifier(name) || checkIdentifier(std::string(method), name);
}

bool OmfDB::checkIdentifiers(const std::string& method, const std::string& first,
                             const std::string& second) {
  return checkIdentifier(method, first) && checkIdentifier(method, second);
}

bool OmfDB::failQuery(const std::string& method, const std::string& sql) {
  return fail(method + ": Query '\n" + sql + "\n' failed.\n");
}

bool OmfDB::failStep(const std::string& method, const std::string& step) {
  return fail(method + ": " + step + " failed.\n");
}

bool OmfDB::failAccessTuple(const std::string& method) {
  return fail(method + ": accessTuple() failed.\n");
}

bool OmfDB::failGetNextTuple(const std::string& method) {
  return fail(method + ": getNextTuple() failed.\n");
}

bool OmfDB::failNullValue(const std::string& method) {
  return fail(method + ": NULL VALUE EXCEPTION.\n");
}

/*
 * Running commands, and the one row reader of the backends.
 */

bool OmfDB::execCommands(const std::string& method,
                         const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) {
    if (!m_pConnection->execCommand(sql)) {
      return failQuery(method, sql);
    }
  }
  return true;
}

bool OmfDB::selectFirstInteger(const std::string& method, const std::string& sql, bool& found,
                               int32_t& value) {
  return selectFirstRow(*this, method, sql, found,
                        [&value](OmfConnection& row) { return row.accessTuple(0, value); });
}

void OmfDB::beginReadGroup() {
  if (m_pConnection) {
    m_pConnection->beginReadGroup();
  }
}

void OmfDB::endReadGroup() {
  if (m_pConnection) {
    m_pConnection->endReadGroup();
  }
}

/* Every statement looks whether the file is still the one its name leads
 * to, so that a transaction on a replaced file is rolled back as soon as
 * any statement comes.  A database or transaction statement then runs: it
 * opens or drops a database by its name, and what it would do on the file
 * open fails there (BEGIN and COMMIT answer false, VACUUM fails).  A file
 * that could not be looked at refuses this statement alone, with the
 * cause: a reading or writing one here, one that manages on the file's
 * own steps.  All of the statement's waits for locks share one time-out. */
bool OmfDB::beginStatement(eStatementAccess access, StatementOpened& opened) {
  static const char METHOD[] = "OmfDB::beginStatement";
  if (m_pConnection) {
    m_pConnection->enterStatement();
    opened.entered = true;
  }
  const eDatabaseFileLook look =
      m_pConnection ? m_pConnection->lookAtDatabaseFile() : kFileIsTheDatabase;
  if (!m_pConnection || access == kStatementManages) {
    emptyCachesChangedElsewhere();
    return true;
  }
  if (access == kStatementReads) {
    beginReadGroup();
    opened.grouped = true;
  }
  if (look == kFileReplaced) {
    return fail(std::string(METHOD) +
                ": The database file was replaced or removed after it was opened; "
                "open the database again.\n");
  }
  if (look == kFileNotLookedAt) {
    m_pConnection->refuseUnseenFile();
    return failStep(METHOD, "Looking at the database file");
  }
  const bool locked = access == kStatementReads ? m_pConnection->lockReadGroup()
                                                : m_pConnection->beginStatementWrite();
  if (!locked) {
    return failStep(METHOD, "Locking the database");
  }
  emptyCachesChangedElsewhere();
  return true;
}

/* The connection is the one the statement began on: a statement that
 * opens another database does so on the same connection. */
bool OmfDB::endStatement(eStatementAccess access, StatementOpened& opened) {
  const bool ended = endStatementOnFile(access, opened);
  opened.grouped = false;
  if (opened.entered && m_pConnection) {
    opened.entered = false;
    m_pConnection->leaveStatement();
  }
  return ended;
}

/* The caches may hold what the rolled-back writes made; they are emptied
 * without asking the file anything, which the statement's end must not
 * depend on. */
void OmfDB::abandonStatement(eStatementAccess access, StatementOpened& opened) {
  if (m_pConnection && access == kStatementWrites) {
    m_pConnection->abandonStatementWrite();
    clearCaches();
    m_cachesVersionKnown = false;
  }
  endStatement(access, opened);
}

bool OmfDB::endStatementOnFile(eStatementAccess access, const StatementOpened& opened) {
  if (!m_pConnection || access == kStatementManages) {
    return true;
  }
  if (access == kStatementReads) {
    if (opened.grouped) {
      endReadGroup();
    }
    return true;
  }
  if (opened.failed && m_pConnection->undoStatementWrite()) {
    /* Emptied without asking the file, as for a statement that threw. */
    clearCaches();
    m_cachesVersionKnown = false;
  }
  if (m_pConnection->endStatementWrite()) {
    return true;
  }
  emptyCaches();
  return failStep("OmfDB::endStatement", "commitTransaction");
}

void OmfDB::clearLocalError() {
  m_localError.clear();
  if (m_pConnection) {
    m_pConnection->clearLocalError();
  }
}

std::string OmfDB::getLocalError() const {
  std::string text = m_localError + "\n";
  if (m_pConnection) {
    text += m_pConnection->getLocalError();
  }
  return text;
}

std::string OmfDB::errorMessage() {
  if (!m_pConnection) {
    return "";
  }
  std::string remote;
  m_pConnection->errorMessage(remote);
  const std::string local = getLocalError();
  std::string text = "Remote error message:\n" + remote;
  if (!remote.empty()) {
    text += "\n";
  }
  text += DASH_LINE;
  text += "Local error message:\n" + local;
  if (!local.empty()) {
    text += "\n";
  }
  text += DASH_LINE;
  return text;
}

/*
 * Transactions and caches.
 */

/* Whatever is cached from now on is read from the database as it is now
 * or later. */
void OmfDB::emptyCaches() {
  clearCaches();
  m_cachesVersionKnown = m_pConnection && m_pConnection->externalVersion(m_cachesVersion);
}

void OmfDB::clearCaches() {
  m_enumTableCache->clear();
  m_featureCache.clear();
  m_enumConstCache->clear();
  m_objectTypeCache.clear();
  m_stringSetCache->clear();
  m_featureVectorsCache->clear();
  m_allMonads = AllMonadsRead();
}

/* Another connection may have changed anything a cache holds: a type made
 * again under a new id, a feature stored another way, strings added to a
 * set, a longer object, an enumeration's constants.  So every cache goes,
 * and is filled again from the database as the statement finds it. */
void OmfDB::emptyCachesChangedElsewhere() {
  uint64_t version = 0;
  const bool known = m_pConnection && m_pConnection->externalVersion(version);
  if (!known || !m_cachesVersionKnown || version != m_cachesVersion) {
    clearCaches();
  }
  m_cachesVersionKnown = known;
  m_cachesVersion = version;
  if (m_versionChecked) {
    m_versionChecked();
  }
}

bool OmfDB::beginTransaction() { return m_pConnection && m_pConnection->beginTransaction(); }

bool OmfDB::commitTransaction() {
  if (!m_pConnection) {
    return false;
  }
  if (m_pConnection->commitTransaction()) {
    return true;
  }
  emptyCaches();
  return false;
}

bool OmfDB::abortTransaction() {
  if (!m_pConnection) {
    return false;
  }
  const bool result = m_pConnection->abortTransaction();
  emptyCaches();
  return result;
}

bool OmfDB::transactionInProgress() {
  return m_pConnection && m_pConnection->transactionInProgress();
}

bool OmfDB::connectionOk() { return m_pConnection && m_pConnection->connectionOk(); }

bool OwnTransaction::commit() {
  if (!m_isOpen) {
    return true;
  }
  if (!m_db.commitTransaction()) {
    return false;
  }
  m_isOpen = false;
  return true;
}

/* A COMMIT that failed may have ended the transaction already (the
 * library rolled it back): then there is nothing to roll back, and
 * nothing is said of it. */
void OwnTransaction::abort() {
  if (m_isOpen) {
    m_isOpen = false;
    if (m_db.transactionInProgress()) {
      m_db.abortTransaction();
    }
  }
}

/*
 * Names and SQL text.
 */

std::string OmfDB::normalizeTableName(const std::string& name, bool check_exists) {
  const size_t max_length = static_cast<size_t>(m_maxTableNameLength);
  if (name.size() <= max_length) {
    return name;
  }
  if (check_exists) {
    bool exists = false;
    if (!tableExists(name.substr(0, max_length), exists) || exists) {
      return name;
    }
  }
  const std::string whole = FIRST_TABLE_NAME_CONSTANT + name + SECOND_TABLE_NAME_CONSTANT;
  const uint32_t crc =
      getCRC32(reinterpret_cast<const unsigned char*>(whole.data()), whole.size());
  return name.substr(0, max_length - 9) + "_" + uint2hex8(crc);
}

std::string OmfDB::shortenNameIfTooLong(const std::string& name) {
  if (name.size() <= static_cast<size_t>(m_maxTableNameLength)) {
    return name;
  }
  return normalizeTableName(name, false);
}

std::string OmfDB::escapeStringForSQL(const std::string&) {
  MONADEX_THROW(MonadexException, SOURCE,
                "OmfDB::escapeStringForSQL() should be overridden in descendant class, "
                "and not called directly!");
}

std::string OmfDB::emptyStringHook(const std::string&) { return ""; }

/*
 * Feature types.
 */

bool OmfDB::featureTypeToString(FEATURE_TYPE feature_type, std::string& name) {
  switch (feature_type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_INTEGER:
      name = "integer";
      return true;
    case FEATURE_TYPE_STRING:
      name = "string";
      return true;
    case FEATURE_TYPE_ASCII:
      name = "ascii";
      return true;
    case FEATURE_TYPE_ID_D:
      name = "id_d";
      return true;
    case FEATURE_TYPE_SET_OF_MONADS:
      name = "set of monads";
      return true;
    case FEATURE_TYPE_LIST_OF_INTEGER:
      name = "list of integer";
      return true;
    case FEATURE_TYPE_LIST_OF_ID_D:
      name = "list of id_d";
      return true;
    case FEATURE_TYPE_ENUM:
    case FEATURE_TYPE_LIST_OF_ENUM: {
      bool exists = false;
      std::string enum_name;
      if (!enumExistsById(feature_type, exists, enum_name) || !exists) {
        return false;
      }
      const bool is_list =
          (feature_type & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_LIST_OF_ENUM;
      name = is_list ? "list of " + enum_name : enum_name;
      return true;
    }
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE");
  }
}

bool OmfDB::featureTypeToTableColumnType(FEATURE_TYPE feature_type, TableColumnType& tc_type,
                                         std::string& enum_name) {
  switch (feature_type & FEATURE_TYPE_BASE_MASK) {
    case FEATURE_TYPE_INTEGER:
      tc_type = kTCInteger;
      return true;
    case FEATURE_TYPE_STRING:
    case FEATURE_TYPE_ASCII:
      tc_type = kTCString;
      return true;
    case FEATURE_TYPE_ID_D:
      tc_type = kTCID_D;
      return true;
    case FEATURE_TYPE_SET_OF_MONADS:
      tc_type = kTCSetOfMonads;
      return true;
    case FEATURE_TYPE_LIST_OF_INTEGER:
      tc_type = kTCListOfInteger;
      return true;
    case FEATURE_TYPE_LIST_OF_ID_D:
      tc_type = kTCListOfID_D;
      return true;
    case FEATURE_TYPE_ENUM:
    case FEATURE_TYPE_LIST_OF_ENUM: {
      const bool is_list =
          (feature_type & FEATURE_TYPE_BASE_MASK) == FEATURE_TYPE_LIST_OF_ENUM;
      tc_type = is_list ? kTCListOfEnum : kTCEnum;
      bool exists = false;
      return enumExistsById(feature_type, exists, enum_name) && exists;
    }
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown FEATURE_TYPE");
  }
}

/*
 * The base's fixed answers: operations that only a backend can carry out,
 * and hooks that a backend may fill.
 */

bool OmfDB::setNextObjectID_DIfNotHigher(id_d_t) { return false; }

bool OmfDB::getNextID(int, int32_t&) { return false; }

bool OmfDB::createDatabase(const std::string&, eCharset, const std::string&) { return false; }

bool OmfDB::lockTablesForCreateObjects(const std::string&, const std::list<FeatureInfo>&) {
  return true;
}

bool OmfDB::unlockTablesForCreateObjects(const std::string&) { return true; }

bool OmfDB::vacuum(bool) { return false; }

eCharset OmfDB::getDefaultCharset() { return kCSISO_8859_1; }

bool OmfDB::canUseCharset(eCharset) { return true; }

uint32_t OmfDB::getMaxStringSetJoins() { return 6; }

bool OmfDB::createMonadIndexOnOTObjects(const std::string&, eObjectRangeType) { return true; }

bool OmfDB::dropMonadIndexOnOTObjects(const std::string&) { return true; }

bool OmfDB::createSequenceTables() { return false; }

bool OmfDB::featureIndexNarrows(const std::string&, const std::string&, const std::string&,
                                const std::string&) {
  return false;
}
