#include "monadex/storage/sqlite3conn.h"

#include <sqlite3.h>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/storage/page_codec.h"

namespace {

const char SOURCE[] = "sqlite3conn";

/* The library is built to read "file:" names as URIs, whose parameters
 * would choose the VFS, the mode or another file; a database name is only
 * ever a path, so such a name is opened as the relative path it spells. */
std::string literalPath(const std::string& name) {
  if (name.compare(0, 5, "file:") == 0) {
    return "./" + name;
  }
  return name;
}

const char TRANSACTION_LOST[] =
    "SQLite3OmfConnection: The database stayed locked, so the transaction was rolled "
    "back; end it before going on.";

bool isBusy(int result) {
  return (result & 0xff) == SQLITE_BUSY;
}

}  // namespace

bool fileExists(const char* path) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  int exists = 0;
  return vfs != nullptr &&
         vfs->xAccess(vfs, path, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK &&
         exists != 0;
}

SQLite3OmfConnection::SQLite3OmfConnection(const std::string& db_name,
                                           const std::string& key)
    : m_bTransactionInProgress(false),
      m_bTransactionLost(false),
      m_busyTimeout(DEFAULT_BUSY_TIMEOUT_MS),
      m_pDB(nullptr),
      m_pStmt(nullptr),
      m_nTupleCount(0),
      m_bHasRow(false),
      m_bConnectionOk(false),
      m_pRepeatedStmt(nullptr),
      m_repeatedSQL() {
  useDatabase(db_name.empty() ? "omf" : db_name, key, false);
}

SQLite3OmfConnection::~SQLite3OmfConnection() {
  if (m_bTransactionInProgress) {
    commitTransaction();
  }
  finalize();
  closeDatabase();
}

bool SQLite3OmfConnection::useDatabase(const std::string& db_name,
                                       const std::string& key, bool create) {
  if (m_bTransactionInProgress) {
    commitTransaction();
  }
  finalize();
  closeDatabase();

  m_bConnectionOk = db_name == "omf";
  if (m_bConnectionOk) {
    return true;
  }
  /* Opening creates a missing file; this is what keeps a misspelt name
   * from becoming an empty database. */
  const std::string path = literalPath(db_name);
  if (!create && !fileExists(path.c_str())) {
    return false;
  }
  if (!openDatabase(path, key) || (create && !fileTakesKey())) {
    closeDatabase();
    return false;
  }
  m_bConnectionOk = true;
  return true;
}

void SQLite3OmfConnection::abandonDatabase() {
  finalize();
  closeDatabase();
  m_bConnectionOk = false;
}

/* Plain files go through the codec's layer too: it refuses to read a
 * scrambled file opened without its key, whose hot journal SQLite would
 * otherwise play back plain. */
bool SQLite3OmfConnection::openDatabase(const std::string& path, const std::string& key) {
  const int length = static_cast<int>(key.size());
  CodecKeyTable table;
  if (length != 0 && codecParseKey(key.data(), length, table) != 0) {
    appendLocalError("SQLite3OmfConnection::useDatabase: The key could not be parsed.");
    return false;
  }
  int result = codecOpenWithKey(path.c_str(), key.data(), length, &m_pDB);
  if (result == SQLITE_OK && length != 0) {
    result = codecSetKey(m_pDB, key.data(), length);
  }
  if (m_pDB == nullptr) {
    appendLocalError("SQLite3OmfConnection::useDatabase: m_pDB was NULL.");
    return false;
  }
  if (result != SQLITE_OK) {
    /* A codec failure leaves the handle without an error of its own. */
    bool handle_has_error = sqlite3_errcode(m_pDB) != SQLITE_OK;
    appendLocalError(handle_has_error ? sqlite3_errmsg(m_pDB) : sqlite3_errstr(result));
    return false;
  }
  sqlite3_busy_timeout(m_pDB, m_busyTimeout);
  /* Temporary tables, statement journals and VACUUM's copy stay in memory;
   * for a scrambled file this also keeps them from reaching the disk
   * plain. */
  return execCommand("PRAGMA temp_store = MEMORY");
}

/* Opening reads nothing, and a file opened for use shows a wrong key at
 * its first read.  A file opened to be created is asked at once: one that
 * is there already under another key (or scrambled, and no key given)
 * must not be written. */
bool SQLite3OmfConnection::fileTakesKey() {
  if (!execCommand("PRAGMA schema_version")) {
    return false;
  }
  if (codecKeyRefused(m_pDB)) {
    appendLocalError(sqlite3_errstr(SQLITE_NOTADB));
    return false;
  }
  return true;
}

void SQLite3OmfConnection::closeDatabase() {
  /* A statement still prepared would keep the file open. */
  releaseRepeated();
  if (m_pDB != nullptr) {
    sqlite3_close(m_pDB);
    m_pDB = nullptr;
  }
  m_bTransactionInProgress = false;
  m_bTransactionLost = false;
}

void SQLite3OmfConnection::setBusyTimeout(int32_t milliseconds) {
  m_busyTimeout = milliseconds;
  if (m_pDB != nullptr) {
    sqlite3_busy_timeout(m_pDB, milliseconds);
  }
}

/* A busy result ends the wait: the lock outlasted the time-out, or waiting
 * could only deadlock.  The whole transaction goes, so that its locks go
 * to whoever waits for them and nothing of it is half-written. */
void SQLite3OmfConnection::failBusy(const std::string& text) {
  finalize();
  if (m_pRepeatedStmt != nullptr) {
    sqlite3_reset(m_pRepeatedStmt);
  }
  if (sqlite3_get_autocommit(m_pDB) == 0) {
    sqlite3_exec(m_pDB, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  m_bTransactionLost = m_bTransactionInProgress;
  appendLocalError(text);
}

/* Preparing reads the schema, so it may meet a lock too. */
void SQLite3OmfConnection::failPrepare(int result) {
  if (isBusy(result)) {
    failBusy(sqlite3_errmsg(m_pDB));
  } else {
    appendLocalError(sqlite3_errmsg(m_pDB));
  }
}

bool SQLite3OmfConnection::refuseInLostTransaction() {
  if (m_bTransactionLost) {
    appendLocalError(TRANSACTION_LOST);
  }
  return m_bTransactionLost;
}

bool SQLite3OmfConnection::connectionOk() {
  return m_bConnectionOk;
}

bool SQLite3OmfConnection::execCommand(const std::string& query) {
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  if (refuseInLostTransaction()) {
    return false;
  }
  /* The library runs the statements one after the other and waits for a
   * lock inside the statement that meets it. */
  char* error = nullptr;
  const int result = sqlite3_exec(m_pDB, query.c_str(), nullptr, nullptr, &error);
  if (result == SQLITE_OK) {
    return true;
  }
  const std::string text = error != nullptr ? error : "";
  sqlite3_free(error);
  if (isBusy(result)) {
    failBusy(text.empty() ? sqlite3_errstr(result) : text);
  } else {
    appendLocalError(text);
  }
  return false;
}

bool SQLite3OmfConnection::execOneStatement(const std::string& query) {
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  if (refuseInLostTransaction()) {
    return false;
  }
  const char* tail = nullptr;
  const int prepared = sqlite3_prepare_v2(m_pDB, query.c_str(), -1, &m_pStmt, &tail);
  if (prepared != SQLITE_OK) {
    failPrepare(prepared);
    return false;
  }
  const bool only_white_space_follows =
      tail != nullptr && std::string(tail).find_first_not_of(" \t\n\v\f\r") == std::string::npos;
  if (m_pStmt == nullptr || !only_white_space_follows) {
    finalize();
    appendLocalError("SQLite3OmfConnection::execOneStatement: "
                     "The text is not exactly one statement; nothing was run.");
    return false;
  }
  int result;
  while ((result = sqlite3_step(m_pStmt)) == SQLITE_ROW) {
  }
  if (isBusy(result)) {
    failBusy(sqlite3_errmsg(m_pDB));
  } else if (result != SQLITE_DONE) {
    appendLocalError(sqlite3_errmsg(m_pDB));
  }
  finalize();
  return result == SQLITE_DONE;
}

bool SQLite3OmfConnection::execSelect(const std::string& query) {
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  if (refuseInLostTransaction()) {
    return false;
  }
  /* The legacy preparer: its statements step with the results that
   * takeStepResult knows. */
  const int prepared = sqlite3_prepare(m_pDB, query.c_str(), -1, &m_pStmt, nullptr);
  if (prepared != SQLITE_OK) {
    failPrepare(prepared);
    return false;
  }
  bool more_tuples;
  return getNextTuple(more_tuples);
}

bool SQLite3OmfConnection::errorMessage(std::string&) {
  return false;
}

bool SQLite3OmfConnection::beginTransaction() {
  if (m_pDB == nullptr || m_bTransactionInProgress) {
    return false;
  }
  m_bTransactionInProgress = execCommand("BEGIN");
  return m_bTransactionInProgress;
}

bool SQLite3OmfConnection::commitTransaction() {
  if (m_pDB == nullptr) {
    return false;
  }
  if (!m_bTransactionInProgress) {
    appendLocalError("commitTransaction: No transaction in progress.");
    return false;
  }
  if (refuseInLostTransaction()) {
    m_bTransactionInProgress = m_bTransactionLost = false;
    return false;
  }
  return endTransaction("COMMIT");
}

bool SQLite3OmfConnection::abortTransaction() {
  if (m_pDB == nullptr) {
    return false;
  }
  if (!m_bTransactionInProgress) {
    appendLocalError("abortTransaction: No transaction in progress.");
    return false;
  }
  if (m_bTransactionLost) {
    m_bTransactionInProgress = m_bTransactionLost = false;
    return true;  /* rolled back already */
  }
  return endTransaction("ROLLBACK");
}

/* A failed end may leave the transaction open (a deferred constraint keeps
 * COMMIT from going through), closed, or lost (the database stayed locked,
 * and it was rolled back); the flag follows. */
bool SQLite3OmfConnection::endTransaction(const char* sql) {
  if (execCommand(sql)) {
    m_bTransactionInProgress = false;
    return true;
  }
  if (!m_bTransactionLost) {
    m_bTransactionInProgress = sqlite3_get_autocommit(m_pDB) == 0;
  }
  return false;
}

int32_t SQLite3OmfConnection::getTupleCount() {
  return m_pDB == nullptr ? -1 : m_nTupleCount;
}

bool SQLite3OmfConnection::getNextTuple(bool& more_tuples) {
  if (m_pDB == nullptr || m_pStmt == nullptr) {
    m_bHasRow = false;
    more_tuples = false;
    return false;
  }
  const int result = sqlite3_step(m_pStmt);
  if (isBusy(result)) {
    m_bHasRow = more_tuples = false;
    failBusy(sqlite3_errstr(result));
    return false;
  }
  return takeStepResult(result, more_tuples);
}

bool SQLite3OmfConnection::takeStepResult(int result, bool& more_tuples) {
  switch (result) {
    case SQLITE_ROW:
      m_bHasRow = more_tuples = true;
      return true;
    case SQLITE_DONE:
      m_bHasRow = more_tuples = false;
      return true;
    case SQLITE_ERROR:
      m_bHasRow = more_tuples = false;
      return false;
    case SQLITE_MISUSE:
      m_bHasRow = more_tuples = false;
      appendLocalError("GetNetxTuple: result == SQLITE_MISUSE.");
      return false;
    default:
      MONADEX_THROW(MonadexException, SOURCE,
                    "We should not get any other return values than the above");
  }
}

bool SQLite3OmfConnection::hasMoreTuples() {
  return m_bHasRow;
}

bool SQLite3OmfConnection::accessTuple(int column, std::string& value) {
  if (!m_bHasRow || m_pStmt == nullptr) {
    return false;
  }
  /* Every library call takes the connection's mutex, so a text column is
   * read with two: its type and its text. */
  switch (sqlite3_column_type(m_pStmt, column)) {
    case SQLITE_NULL:
      throw OmfNULLValueException();
    case SQLITE_BLOB: {
      const void* blob = sqlite3_column_blob(m_pStmt, column);
      const int bytes = sqlite3_column_bytes(m_pStmt, column);
      value.assign(blob != nullptr ? static_cast<const char*>(blob) : "",
                   static_cast<size_t>(bytes));
      break;
    }
    default: {
      /* Up to the first zero byte; numbers arrive in their text form. */
      const unsigned char* text = sqlite3_column_text(m_pStmt, column);
      value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
      break;
    }
  }
  return true;
}

bool SQLite3OmfConnection::accessTuple(int column, int32_t& value) {
  if (!m_bHasRow || m_pStmt == nullptr) {
    return false;
  }
  value = sqlite3_column_int(m_pStmt, column);
  if (value == 0 && sqlite3_column_type(m_pStmt, column) == SQLITE_NULL) {
    throw OmfNULLValueException();
  }
  return true;
}

bool SQLite3OmfConnection::accessTuple(int column, bool& value) {
  if (!m_bHasRow || m_pStmt == nullptr) {
    return false;
  }
  const unsigned char* text = sqlite3_column_text(m_pStmt, column);
  if (text == nullptr || text[0] == 0) {
    throw OmfNULLValueException();
  }
  value = text[0] == 'Y';
  return true;
}

void SQLite3OmfConnection::finalize() {
  if (m_pStmt != nullptr) {
    sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
  }
  m_bHasRow = false;
  m_nTupleCount = 0;
}

void SQLite3OmfConnection::getLastInsertRowID(int32_t& id) {
  if (m_pDB != nullptr) {
    id = static_cast<int32_t>(static_cast<uint32_t>(sqlite3_last_insert_rowid(m_pDB)));
  }
}

bool SQLite3OmfConnection::vacuum(bool analyze) {
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  if (refuseInLostTransaction() || !runMaintenance("VACUUM")) {
    return false;
  }
  return !analyze || runMaintenance("ANALYZE");
}

/* Runs sql directly (not through execCommand), so that a failure is told
 * under vacuum's own name. */
bool SQLite3OmfConnection::runMaintenance(const char* sql) {
  char* error = nullptr;
  const int result = sqlite3_exec(m_pDB, sql, nullptr, nullptr, &error);
  if (result == SQLITE_OK) {
    return true;
  }
  appendLocalError(std::string("SQLite3OmfConnection::vacuum") + ": " + sql + " failed.\n");
  if (error != nullptr) {
    appendLocalError(error);
    sqlite3_free(error);
  }
  return false;
}

bool SQLite3OmfConnection::execRepeated(const std::string& sql,
                                        const std::vector<SQLite3Parameter>& parameters) {
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  if (refuseInLostTransaction() ||
      ((m_pRepeatedStmt == nullptr || sql != m_repeatedSQL) && !prepareRepeated(sql))) {
    return false;
  }
  int index = 1;
  int result = SQLITE_OK;
  for (const SQLite3Parameter& parameter : parameters) {
    /* The texts outlive the step, after which the bindings are cleared. */
    result = parameter.isText
                 ? sqlite3_bind_text(m_pRepeatedStmt, index, parameter.text.data(),
                                     static_cast<int>(parameter.text.size()), SQLITE_STATIC)
                 : sqlite3_bind_int(m_pRepeatedStmt, index, parameter.number);
    if (result != SQLITE_OK) {
      break;
    }
    ++index;
  }
  if (result == SQLITE_OK) {
    result = sqlite3_step(m_pRepeatedStmt);
  }
  const bool done = result == SQLITE_DONE;
  if (isBusy(result)) {
    failBusy(sqlite3_errmsg(m_pDB));
  } else if (!done) {
    appendLocalError(sqlite3_errmsg(m_pDB));
  }
  sqlite3_reset(m_pRepeatedStmt);
  sqlite3_clear_bindings(m_pRepeatedStmt);
  return done;
}

bool SQLite3OmfConnection::prepareRepeated(const std::string& sql) {
  releaseRepeated();
  const int prepared = sqlite3_prepare_v2(m_pDB, sql.c_str(), static_cast<int>(sql.size()),
                                          &m_pRepeatedStmt, nullptr);
  if (prepared != SQLITE_OK || m_pRepeatedStmt == nullptr) {
    releaseRepeated();
    failPrepare(prepared);
    return false;
  }
  m_repeatedSQL = sql;
  return true;
}

void SQLite3OmfConnection::releaseRepeated() {
  if (m_pRepeatedStmt != nullptr) {
    sqlite3_finalize(m_pRepeatedStmt);
    m_pRepeatedStmt = nullptr;
  }
  m_repeatedSQL.clear();
}
