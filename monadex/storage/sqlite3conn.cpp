#include "monadex/storage/sqlite3conn.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/storage/page_codec.h"
#include "query_shape.h"
#include "sqlite_regexp.h"
#include "statement_cache.h"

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
const char STATEMENT_LOST[] =
    "SQLite3OmfConnection: The database stayed locked, so the statement's writes were "
    "rolled back.";
const char STATEMENT_ROLLED_BACK[] =
    "SQLite3OmfConnection: The library rolled the statement's writes back after that failure.";
const char TRANSACTION_ROLLED_BACK[] =
    "SQLite3OmfConnection: The library rolled the transaction back after that failure; end it "
    "before going on.";
const char STATEMENT_WRITES_REFUSED[] =
    "SQLite3OmfConnection: The library writes nothing more in a transaction after that "
    "failure, so the statement's writes were rolled back.";
const char TRANSACTION_WRITES_REFUSED[] =
    "SQLite3OmfConnection: The library writes nothing more in a transaction after that "
    "failure, so the transaction was rolled back; end it before going on.";
const char STATEMENT_NOT_COMMITTED[] =
    "SQLite3OmfConnection: The statement's writes could not be committed, so they were "
    "rolled back.";
const char STATEMENT_ABANDONED[] =
    "SQLite3OmfConnection: The statement stopped half-way, so its writes were rolled back.";
const char TRANSACTION_ABANDONED[] =
    "SQLite3OmfConnection: The statement stopped half-way, so the transaction was rolled "
    "back; end it before going on.";
const char TRANSACTION_STATEMENT_UNENDED[] =
    "SQLite3OmfConnection: The statement's end within the transaction failed, so the "
    "transaction was rolled back; end it before going on.";
const char LOCK_KEPT[] =
    "SQLite3OmfConnection: The writes were committed, but the lock on the database file could "
    "not be let go (";
const char FILE_MOVED[] =
    "SQLite3OmfConnection: The database file was replaced or removed after it was opened; "
    "open the database again.";
const char FILE_UNSEEN[] = "SQLite3OmfConnection: The database file cannot be looked at: ";
const char FILE_UNSEEN_END[] = "; the statement was not run.";
const char ROLLED_BACK_AT_CLOSE[] = ", so the transaction in progress was rolled back.";
const char FILE_MOVED_AT_CLOSE[] =
    "SQLite3OmfConnection: The database file was replaced or removed after it was opened";

/* Ends every transaction's journal through the file SQLite holds open (it
 * is cut to nothing), never by removing it by its name: the name may lead
 * elsewhere by then, and a journal left whole beside the file would be
 * played into whatever file stands there next.  An empty journal file
 * stays beside the database. */
const char JOURNAL_IN_PLACE[] = "PRAGMA journal_mode = TRUNCATE";

/* The path as it was given, made absolute against the process's folder
 * now (as SQLite makes the path it keeps, so that a later change of folder
 * does not change the file named), but with its links kept: SQLite's path
 * has them resolved, and would go on naming the old file when a link is
 * pointed elsewhere. */
std::string absoluteName(const std::string& path) {
  char folder[PATH_MAX];
  if (path.empty() || path[0] == '/' || getcwd(folder, sizeof folder) == nullptr) {
    return path;
  }
  return std::string(folder) + "/" + path;
}

/* The call that looks at a path (setDatabaseFileLook). */
int (*g_lookAtPath)(const char* path, struct stat* found) = stat;

/* The device and inode that name leads to now, through its links; false
 * when it leads nowhere, errno telling why.  One system call. */
bool nameLeadsTo(const std::string& name, uint64_t& device, uint64_t& inode) {
  struct stat found;
  if (g_lookAtPath(name.c_str(), &found) != 0) {
    return false;
  }
  device = static_cast<uint64_t>(found.st_dev);
  inode = static_cast<uint64_t>(found.st_ino);
  return true;
}

/* How a path stands to the file opened; a worse finding is greater. */
enum ePathLook { kPathLeadsToIt, kPathNotLookedAt, kPathLeadsElsewhere };

/* Only a path that leads to nothing (no such file, a part of it that is
 * no folder) or to another file leads elsewhere.  Any other failure of
 * the look (a folder not searchable, a loop of links, a name too long, an
 * I/O error, a stale network handle, no memory) tells nothing of the
 * file; its errno goes into error. */
ePathLook lookAtPath(const std::string& path, uint64_t device, uint64_t inode, int& error) {
  uint64_t found_device = 0;
  uint64_t found_inode = 0;
  if (nameLeadsTo(path, found_device, found_inode)) {
    return found_device == device && found_inode == inode ? kPathLeadsToIt
                                                          : kPathLeadsElsewhere;
  }
  error = errno;
  return error == ENOENT || error == ENOTDIR ? kPathLeadsElsewhere : kPathNotLookedAt;
}

/* Whether the name leads to nothing at all, not even a dangling link
 * (which the library would follow to make a file elsewhere). */
bool nameLeadsNowhere(const std::string& path) {
  struct stat found;
  return lstat(path.c_str(), &found) != 0 && errno == ENOENT;
}

/* The unix layer's own system call of that name, with which the library
 * reaches its files, so that a failure met there is met here too; the
 * system's own where the layer has none. */
template <typename Call>
Call asTheLibrary(const char* name, Call system) {
  sqlite3_vfs* layer = sqlite3_vfs_find("unix");
  if (layer != nullptr && layer->iVersion >= 3 && layer->xGetSystemCall != nullptr) {
    sqlite3_syscall_ptr found = layer->xGetSystemCall(layer, name);
    if (found != nullptr) {
      return reinterpret_cast<Call>(found);
    }
  }
  return system;
}

int unlinkAsTheLibrary(const char* path) {
  return asTheLibrary<int (*)(const char*)>("unlink", unlink)(path);
}

int statAsTheLibrary(const char* path, struct stat* found) {
  return asTheLibrary<int (*)(const char*, struct stat*)>("stat", stat)(path, found);
}

/* The pauses between two tries for a lock, in milliseconds, the last one
 * repeated: short at first, as most locks are held briefly. */
const int WAIT_STEPS[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
const int WAIT_STEP_COUNT = sizeof WAIT_STEPS / sizeof WAIT_STEPS[0];

int64_t microsecondsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/* The texts of the kept commands (SQLite3OmfConnection::eCommand), in its
 * order.  own_transaction is the savepoint that an operation's own
 * transaction is inside a writing statement's transaction.
 * statement_writes is the savepoint of a writing statement in a
 * transaction of the caller's; its name is its own: the operations'
 * savepoint lives only inside a statement's transaction, never in the
 * caller's. */
const char* const COMMAND_TEXTS[] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT own_transaction",
    "RELEASE own_transaction",
    "ROLLBACK TO own_transaction",
    "SAVEPOINT statement_writes",
    "RELEASE statement_writes",
    "ROLLBACK TO statement_writes",
};

bool isBusy(int result) { return (result & 0xff) == SQLITE_BUSY; }

/* Binds the parameters in order; SQLite's result of the first that fails.
 * The texts must outlive the statement's steps. */
int bindParameters(sqlite3_stmt* statement, const std::vector<SQLite3Parameter>& parameters) {
  int index = 1;
  for (const SQLite3Parameter& parameter : parameters) {
    const int result =
        parameter.isText
            ? sqlite3_bind_text(statement, index, parameter.text.data(),
                                static_cast<int>(parameter.text.size()), SQLITE_STATIC)
            : sqlite3_bind_int(statement, index, parameter.number);
    if (result != SQLITE_OK) {
      return result;
    }
    ++index;
  }
  return SQLITE_OK;
}

/* What the rare results of a step say.  Made once and thrown out of line,
 * so that what takes a step's result stays small enough to be part of
 * every step (getNextTuple). */
const std::string STEP_MISUSE("GetNetxTuple: result == SQLITE_MISUSE.");

[[noreturn]] void unknownStepResult() {
  MONADEX_THROW(MonadexException, SOURCE,
                "We should not get any other return values than the above");
}

/* How many queries, and how many repeated and internal statements, a
 * connection keeps prepared. */
const size_t QUERIES_KEPT = 32;
const size_t REPEATED_KEPT = 8;

}  // namespace

bool fileExists(const char* path) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  int exists = 0;
  return vfs != nullptr &&
         vfs->xAccess(vfs, path, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && exists != 0;
}

MadeFiles filesToBeMade(const std::string& db_name) {
  const std::string path = literalPath(db_name);
  MadeFiles made;
  made.file = nameLeadsNowhere(path);
  made.journal = made.file && nameLeadsNowhere(path + "-journal");
  return made;
}

void setDatabaseFileLook(int (*look)(const char* path, struct stat* found)) {
  g_lookAtPath = look != nullptr ? look : stat;
}

SQLite3OmfConnection::SQLite3OmfConnection(const std::string& db_name, const std::string& key)
    : m_state(kNoTransaction),
      m_lossCause(kLostToALock),
      m_lossSaid(false),
      m_nameKnown(false),
      m_nameDevice(0),
      m_nameInode(0),
      m_twoPaths(false),
      m_fileState(kFileSeen),
      m_unseenError(0),
      m_unseenSaid(false),
      m_journalInPlace(false),
      m_journalRefusalsSeen(0),
      m_statementDepth(0),
      m_waitedMicroseconds(0),
      m_lockRefused(false),
      m_busyTimeout(DEFAULT_BUSY_TIMEOUT_MS),
      m_pDB(nullptr),
      m_pStmt(nullptr),
      m_nTupleCount(0),
      m_bHasRow(false),
      m_bConnectionOk(false),
      m_queries(new StatementCache(QUERIES_KEPT)),
      m_repeated(new StatementCache(REPEATED_KEPT)),
      m_current(nullptr),
      m_firstStep(false),
      m_announcedQuery(nullptr),
      m_announcedShape(nullptr),
      m_announcedNumbers(nullptr),
      m_schemaChanged(false),
      m_readGroupDepth(0),
      m_groupTransaction(false),
      m_groupRead(nullptr),
      m_commands(),
      m_filesOpened(0),
      m_fileUnseenAtOpen(false) {
  useDatabase(db_name.empty() ? "omf" : db_name, key, false);
}

SQLite3OmfConnection::~SQLite3OmfConnection() {
  commitBeforeClosing();
  finalize();
  closeDatabase();
}

bool SQLite3OmfConnection::useDatabase(const std::string& db_name, const std::string& key,
                                       bool create) {
  endGroupTransaction();
  commitBeforeClosing();
  finalize();
  closeDatabase();

  m_bConnectionOk = db_name == "omf";
  m_fileUnseenAtOpen = false;
  if (m_bConnectionOk) {
    return true;
  }
  /* Opening creates a missing file; this is what keeps a misspelt name
   * from becoming an empty database. */
  const std::string path = literalPath(db_name);
  if (!create && !fileToUse(path)) {
    return false;
  }
  if (!openDatabase(path, key) || (create && !fileTakesKey())) {
    closeDatabase();
    return false;
  }
  m_bConnectionOk = true;
  return true;
}

/* As the library's look (xAccess) tells whether a file is there (an
 * empty file is none: the library takes it for a database not made yet),
 * but with the cause of a look that fails: a file that cannot be looked
 * at is not said to be missing. */
bool SQLite3OmfConnection::fileToUse(const std::string& path) {
  struct stat found;
  if (statAsTheLibrary(path.c_str(), &found) == 0) {
    return !S_ISREG(found.st_mode) || found.st_size > 0;
  }
  const int cause = errno;
  if (cause != ENOENT && cause != ENOTDIR) {
    m_fileUnseenAtOpen = true;
    appendLocalError("SQLite3OmfConnection::useDatabase: The database file '" + path +
                     "' cannot be looked at: " + std::strerror(cause) + ".");
  }
  return false;
}

void SQLite3OmfConnection::abandonDatabase() {
  finalize();
  closeDatabase();
  m_bConnectionOk = false;
}

/* The file goes first: a file whose removal fails keeps the journal that
 * may be needed to roll its pages back.  Without the identity kept at the
 * open (the open itself failed, or a second open of it), only an empty
 * file is taken for the one the failed open made. */
bool SQLite3OmfConnection::removeMadeDatabase(const std::string& db_name,
                                              const MadeFiles& made) {
  const std::string path = literalPath(db_name);
  const bool identity_known = m_nameKnown && m_nameInode != 0;
  const uint64_t device = m_nameDevice;
  const uint64_t inode = m_nameInode;
  abandonDatabase();
  struct stat found;
  if (lstat(path.c_str(), &found) != 0) {
    return errno == ENOENT || failRemoval("database file", path);
  }
  const bool same = identity_known ? static_cast<uint64_t>(found.st_dev) == device &&
                                         static_cast<uint64_t>(found.st_ino) == inode
                                   : S_ISREG(found.st_mode) && found.st_size == 0;
  if (!same) {
    appendLocalError("SQLite3OmfConnection: The file '" + path +
                     "' was left as it is: it is no longer the one the statement made.");
    return false;
  }
  if (unlinkAsTheLibrary(path.c_str()) != 0 && errno != ENOENT) {
    return failRemoval("database file", path);
  }
  const std::string journal = path + "-journal";
  if (made.journal && unlinkAsTheLibrary(journal.c_str()) != 0 && errno != ENOENT) {
    return failRemoval("journal", journal);
  }
  return true;
}

bool SQLite3OmfConnection::failRemoval(const char* what, const std::string& path) {
  const int cause = errno;
  appendLocalError(std::string("SQLite3OmfConnection: The unfinished ") + what + " '" + path +
                   "' could not be removed: " + std::strerror(cause) + ".");
  return false;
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
  /* What the name leads to is taken before the file is opened: a file put
   * under the name while it is being opened is then refused at the first
   * statement, never kept as the database's. */
  m_name = absoluteName(path);
  const bool found_before = nameLeadsTo(m_name, m_nameDevice, m_nameInode);
  /* The table parsed above is the one the file gets: one parse per open.
   * The errno that the open leaves may tell why it opened the file to
   * read only (openedForWriting). */
  errno = 0;
  int result = codecOpenWithTable(path.c_str(), length != 0 ? &table : nullptr, &m_pDB);
  const int open_error = errno;
  ++m_filesOpened;
  if (m_pDB == nullptr) {
    appendLocalError("SQLite3OmfConnection::useDatabase: m_pDB was NULL.");
    /* The library makes no handle when it has no memory for one. */
    if (result != SQLITE_OK && result != SQLITE_ERROR) {
      appendLocalError(sqlite3_errstr(result));
    }
    return false;
  }
  if (result != SQLITE_OK) {
    /* A codec failure leaves the handle without an error of its own. */
    bool handle_has_error = sqlite3_errcode(m_pDB) != SQLITE_OK;
    appendLibraryError(result,
                       handle_has_error ? sqlite3_errmsg(m_pDB) : sqlite3_errstr(result));
    return false;
  }
  if (!openedForWriting(path, open_error)) {
    return false;
  }
  keepNameIdentity(found_before);
  sqlite3_busy_handler(m_pDB, waitForLock, this);
  sqlite3_set_authorizer(m_pDB, noteSchemaChange, this);
  if (registerRegexpFunction(m_pDB) != SQLITE_OK) {
    appendLocalError(sqlite3_errmsg(m_pDB));
    return false;
  }
  /* Temporary tables, statement journals and VACUUM's copy stay in memory;
   * for a scrambled file this also keeps them from reaching the disk
   * plain.  The page cache may grow to hold a query's working set (the
   * candidates of its blocks), so that no page is read and decoded twice
   * in one statement; it takes memory only for pages read. */
  return runText("PRAGMA temp_store = MEMORY") &&
         runText(("PRAGMA cache_size = -" + std::to_string(PAGE_CACHE_KIB)).c_str());
}

/* The library opens a file that it cannot open for writing to read only,
 * and says so only at the first write ("attempt to write a readonly
 * database").  A user who may not write the file (its permission bits, a
 * file system mounted read-only) may still read it, and writes are
 * refused so; any other cause (an I/O error, a full disk) is a failure
 * of the open, said now, with the errno of a try of this connection's
 * own, else the one the library's open left. */
bool SQLite3OmfConnection::openedForWriting(const std::string& path, int open_error) {
  if (sqlite3_db_readonly(m_pDB, "main") != 1) {
    return true;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  const int cause = fd < 0 ? errno : open_error;
  if (fd >= 0) {
    close(fd);
  }
  if (fd < 0 && (cause == EACCES || cause == EPERM || cause == EROFS)) {
    return true;
  }
  std::string text = "SQLite3OmfConnection::useDatabase: The database file could be opened "
                     "for reading only";
  text += cause != 0 ? std::string(": ") + std::strerror(cause) + "." : ".";
  appendLocalError(text);
  return false;
}

/* An in-memory or temporary database has no name that another process
 * could take from it.  A file that the open made was not there before:
 * its identity is taken now (a name that leads nowhere even now keeps
 * none, which no file has, and is refused at once). */
void SQLite3OmfConnection::keepNameIdentity(bool found_before) {
  const char* opened = sqlite3_db_filename(m_pDB, "main");
  m_nameKnown = opened != nullptr && opened[0] != '\0';
  m_libraryPath = m_nameKnown ? opened : "";
  m_twoPaths = m_libraryPath != m_name;
  if (m_nameKnown && !found_before && !nameLeadsTo(m_name, m_nameDevice, m_nameInode)) {
    m_nameDevice = m_nameInode = 0;
  }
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

/* A transaction still open when the file is closed is committed, unless
 * the name leads elsewhere now (a file that is no longer the database's
 * takes no write, and the look rolls the transaction back) or the file
 * cannot be looked at, which does not show that it still is the
 * database's: that transaction is rolled back too.  Either is said, since
 * the statement that closes the file goes on and nothing else would tell
 * that the transaction is gone. */
void SQLite3OmfConnection::commitBeforeClosing() {
  if (!transactionBegun()) {
    return;
  }
  const eDatabaseFileLook look = lookAtDatabaseFile();
  if (look == kFileIsTheDatabase) {
    commitTransaction();
  } else if (look == kFileNotLookedAt) {
    loseTransaction();
    appendLocalError(unseenSentence(ROLLED_BACK_AT_CLOSE));
  } else {
    appendLocalError(std::string(FILE_MOVED_AT_CLOSE) + ROLLED_BACK_AT_CLOSE);
  }
}

void SQLite3OmfConnection::closeDatabase() {
  /* A statement still prepared would keep the file open. */
  forgetStatements();
  m_groupTransaction = false;
  if (m_pDB != nullptr) {
    sqlite3_close(m_pDB);
    m_pDB = nullptr;
  }
  /* The library ends whatever transaction it held with the handle. */
  m_state = kNoTransaction;
  m_nameKnown = false;
  m_fileState = kFileSeen;
  m_journalInPlace = false;
}

void SQLite3OmfConnection::setBusyTimeout(int32_t milliseconds) {
  m_busyTimeout = milliseconds;
}

/*
 * Waiting for locks.  The library asks waitForLock each time it finds a
 * lock held: at BEGIN IMMEDIATE (the reserved lock), at the shared lock of
 * a read, at the exclusive lock a spill of the page cache or a COMMIT
 * needs, and at the exclusive lock that plays back a hot journal.  All
 * those waits of one statement of the database layer (enterStatement to
 * leaveStatement), or else of one call, share one time-out, which only
 * the time spent waiting uses up: a statement whose own work takes longer
 * than the time-out may still wait at its COMMIT what its earlier waits
 * left.  A spill that cannot have its lock is no failure to the library,
 * which then goes on holding the pages in memory: so a lock refused once
 * ends the statement (lockResult), and every later wait in it is refused
 * at once.
 */

int SQLite3OmfConnection::waitForLock(void* connection, int count) {
  return static_cast<SQLite3OmfConnection*>(connection)->waitOnce(count) ? 1 : 0;
}

/* The pause is measured as it was slept, so that a busy machine, which
 * wakes the process late, spends the time-out no faster than the clock. */
bool SQLite3OmfConnection::waitOnce(int count) {
  const int64_t left = int64_t(m_busyTimeout) * 1000 - m_waitedMicroseconds;
  const bool refused = left <= 0 || m_lockRefused;
  if (m_lockWaitHook) {
    m_lockWaitHook(m_waitedMicroseconds, refused);
  }
  if (refused) {
    m_lockRefused = true;
    return false;
  }
  const int step = WAIT_STEPS[std::min(std::max(count, 0), WAIT_STEP_COUNT - 1)];
  const int64_t start = microsecondsNow();
  sqlite3_sleep(static_cast<int>(std::min<int64_t>(step, (left + 999) / 1000)));
  m_waitedMicroseconds += microsecondsNow() - start;
  return true;
}

void SQLite3OmfConnection::restartWait() {
  m_waitedMicroseconds = 0;
  m_lockRefused = false;
}

/* A statement inside another shares the outer one's time-out. */
void SQLite3OmfConnection::enterStatement() {
  if (m_statementDepth++ == 0) {
    startStatement();
  }
}

/* A statement of the database layer, or else a call, begins: it has
 * waited for nothing yet and said nothing of a lost transaction. */
void SQLite3OmfConnection::startStatement() {
  restartWait();
  m_lossSaid = false;
}

void SQLite3OmfConnection::leaveStatement() {
  if (m_statementDepth > 0 && --m_statementDepth == 0) {
    restartWait();
  }
}

/* The library's text of a result: its own message of the failure, or
 * for a result that lockResult made, the text of that result. */
std::string SQLite3OmfConnection::libraryText(int result) const {
  return (sqlite3_errcode(m_pDB) & 0xff) == (result & 0xff) ? sqlite3_errmsg(m_pDB)
                                                            : sqlite3_errstr(result);
}

/* A step that succeeded after a lock was refused in it (a spill of the
 * page cache) counts as the lock's failure while its transaction is still
 * open, holding what could not be written.  One that ended its own
 * transaction has had every lock it needed: what it answers holds. */
int SQLite3OmfConnection::lockResult(int result) const {
  /* Every step of every statement passes here, and a refusal is rare: it
   * is asked first. */
  if (!m_lockRefused) {
    return result;
  }
  const bool succeeded = result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE;
  return succeeded && sqlite3_get_autocommit(m_pDB) == 0 ? SQLITE_BUSY : result;
}

/*
 * The transaction's state (sqlite3conn.h draws the states and the moves).
 * Every change of m_state is a move made here, by moveTo, which the test
 * build checks; the predicates below are the only readers.
 */

bool SQLite3OmfConnection::moveAllowed(eTransactionState from, eTransactionState to) {
  switch (from) {
    case kNoTransaction:
      return to == kCallerTransaction || to == kStatementTransaction;
    case kCallerTransaction:
      return to == kNoTransaction || to == kCallerStatement || to == kCallerLost;
    case kCallerStatement:
      return to == kCallerTransaction || to == kCallerStatementLost;
    case kCallerStatementLost:
      return to == kCallerLost;
    case kCallerLost:
      return to == kNoTransaction;
    case kStatementTransaction:
      return to == kNoTransaction || to == kStatementOperation || to == kStatementLost;
    case kStatementOperation:
      return to == kNoTransaction || to == kStatementTransaction ||
             to == kStatementOperationLost;
    case kStatementOperationLost:
      return to == kNoTransaction || to == kStatementLost;
    case kStatementLost:
      return to == kNoTransaction;
  }
  return false;
}

void SQLite3OmfConnection::moveTo(eTransactionState next) {
  assert(next == m_state || moveAllowed(m_state, next));
  m_state = next;
  checkState();
}

/* What holds in every state, checked in the test build: a state other
 * than kNoTransaction has a file; a transaction held and not lost is one
 * the library holds (every move into such a state follows a command that
 * succeeded); one that is lost has let go of every statement and of the
 * group's read; and a file found replaced holds none. */
void SQLite3OmfConnection::checkState() const {
#ifndef NDEBUG
  assert(m_state == kNoTransaction || m_pDB != nullptr);
  assert(!holdsTransaction() || sqlite3_get_autocommit(m_pDB) == 0);
  assert(!transactionLost() || (m_pStmt == nullptr && !m_groupTransaction));
  assert(m_fileState != kFileMoved || !holdsTransaction());
#endif
}

/* A transaction the library holds for its owner. */
bool SQLite3OmfConnection::holdsTransaction() const {
  return m_state == kCallerTransaction || m_state == kCallerStatement ||
         m_state == kStatementTransaction || m_state == kStatementOperation;
}

bool SQLite3OmfConnection::transactionLost() const {
  return m_state == kCallerLost || m_state == kCallerStatementLost ||
         m_state == kStatementLost || m_state == kStatementOperationLost;
}

/* A transaction begun through beginTransaction (the caller's, or an
 * operation's inside a statement's), lost or not. */
bool SQLite3OmfConnection::transactionBegun() const {
  return m_state == kCallerTransaction || m_state == kCallerStatement ||
         m_state == kCallerStatementLost || m_state == kCallerLost ||
         m_state == kStatementOperation || m_state == kStatementOperationLost;
}

/* A writing statement's own transaction, lost or not. */
bool SQLite3OmfConnection::inStatementTransaction() const {
  return m_state == kStatementTransaction || m_state == kStatementOperation ||
         m_state == kStatementOperationLost || m_state == kStatementLost;
}

/* A writing statement's savepoint in the caller's transaction, to be
 * ended at the statement's end, lost or not. */
bool SQLite3OmfConnection::inStatementSavepoint() const {
  return m_state == kCallerStatement || m_state == kCallerStatementLost;
}

/* An operation's transaction inside a statement's, lost or not. */
bool SQLite3OmfConnection::inOperationSavepoint() const {
  return m_state == kStatementOperation || m_state == kStatementOperationLost;
}

/* Where the end of a transaction begun through beginTransaction leads:
 * an operation's ends inside its statement's. */
SQLite3OmfConnection::eTransactionState SQLite3OmfConnection::afterBegunEnds() const {
  switch (m_state) {
    case kStatementOperation:
      return kStatementTransaction;
    case kStatementOperationLost:
      return kStatementLost;
    default:
      return kNoTransaction;
  }
}

/* The whole transaction goes, the caller's, a statement's or a group's, so
 * that its locks go to whoever waits for them and nothing of it is
 * half-written; the caller's and the statement's are lost until ended. */
void SQLite3OmfConnection::loseTransaction() {
  finalize();
  if (sqlite3_get_autocommit(m_pDB) == 0) {
    sqlite3_exec(m_pDB, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  releaseGroupRead();
  switch (m_state) {
    case kCallerTransaction:
      moveTo(kCallerLost);
      break;
    case kCallerStatement:
      moveTo(kCallerStatementLost);
      break;
    case kStatementTransaction:
      moveTo(kStatementLost);
      break;
    case kStatementOperation:
      moveTo(kStatementOperationLost);
      break;
    default:
      break;
  }
}

/* A busy result ends the wait: the lock outlasted the time-out, or waiting
 * could only deadlock.  A statement's writes are said to be gone with the
 * failure that lost them: after a failed final COMMIT no command follows
 * to say it. */
void SQLite3OmfConnection::failBusy(const std::string& text) {
  loseTransaction();
  m_lossCause = kLostToALock;
  sayLibraryError(text);
  if (inStatementTransaction()) {
    sayLoss();
  }
}

/* A library's text of a failure (result), and what the failure did to
 * the transaction. */
void SQLite3OmfConnection::appendLibraryError(int result, const std::string& text) {
  sayLibraryError(text);
  noteFailureInTheLibrary(result);
}

/* A library's text of a failure, and when the failure was a journal the
 * process could not write, which one and why: the library says only that
 * it could not open a file.  A text the statement has said already is not
 * said again: a cause that stays (a full disk) fails the write that met
 * it and then the COMMIT that ends the statement, in the same words. */
void SQLite3OmfConnection::sayLibraryError(const std::string& text) {
  if (!localErrorSays(text)) {
    appendLocalError(text);
  }
  const std::string journal = codecTakeJournalRefusal(m_pDB);
  if (!journal.empty()) {
    appendLocalError("SQLite3OmfConnection: The journal '" + m_libraryPath + "-journal' " +
                     journal + ".");
  }
}

/* Some failures (an I/O error, a full disk) make the library roll the
 * whole transaction back itself.  After others it keeps the transaction
 * but writes nothing more in it: a page found damaged, or a read that
 * failed (the library takes a read's EIO for a damaged file), gives
 * SQLITE_CORRUPT, after which every write of the transaction, its COMMIT
 * too, fails the same way and the COMMIT rolls it back.  Either way what
 * the connection still takes for an open transaction (the caller's, a
 * statement's, or a savepoint in it) is lost as after a lock, said at the
 * failure that lost it: every later call in it is refused, so that
 * nothing meant for it is written on its own, and its end says nothing of
 * a savepoint or a COMMIT that are gone.  A failed end of a transaction
 * needs no such note: the transaction is over either way, and its end is
 * never said to be refused.  SQLITE_OK for a look without a failure. */
void SQLite3OmfConnection::noteFailureInTheLibrary(int result) {
  if (transactionEndedByTheLibrary()) {
    loseTransactionFor(kLostByTheLibrary);
  } else if ((result & 0xff) == SQLITE_CORRUPT && holdsTransaction()) {
    loseTransactionFor(kLostToWritesRefused);
  }
}

/* A loss said at once, with its cause. */
void SQLite3OmfConnection::loseTransactionFor(eLossCause cause) {
  loseTransaction();
  m_lossCause = cause;
  sayLoss();
}

/* Whether the library has ended a transaction that the connection still
 * takes for open: it asks the library, whatever failed. */
bool SQLite3OmfConnection::transactionEndedByTheLibrary() const {
  return holdsTransaction() && sqlite3_get_autocommit(m_pDB) != 0;
}

/* What was lost and why, once a statement: every later call of the same
 * statement is refused without saying it again. */
void SQLite3OmfConnection::sayLoss() {
  if (m_lossSaid) {
    return;
  }
  m_lossSaid = true;
  if (transactionLost()) {
    appendLocalError(lossSentence());
  }
}

/* A statement's own transaction is lost only to a lock, the library or
 * an exception; a caller's also to the failed end of a statement's
 * savepoint. */
const char* SQLite3OmfConnection::lossSentence() const {
  const bool statement = inStatementTransaction();
  switch (m_lossCause) {
    case kLostByTheLibrary:
      return statement ? STATEMENT_ROLLED_BACK : TRANSACTION_ROLLED_BACK;
    case kLostToWritesRefused:
      return statement ? STATEMENT_WRITES_REFUSED : TRANSACTION_WRITES_REFUSED;
    case kLostHalfWay:
      return statement ? STATEMENT_ABANDONED : TRANSACTION_ABANDONED;
    case kLostEndingAStatement:
      return TRANSACTION_STATEMENT_UNENDED;
    case kLostToALock:
      break;
  }
  return statement ? STATEMENT_LOST : TRANSACTION_LOST;
}

/* Preparing reads the schema, so it may meet a lock too. */
void SQLite3OmfConnection::failPrepare(int result) {
  if (isBusy(result)) {
    failBusy(sqlite3_errmsg(m_pDB));
  } else {
    appendLibraryError(result, sqlite3_errmsg(m_pDB));
  }
}

/* What every call that runs statements on the file does first: outside a
 * statement of the database layer the call waits for locks on a time-out
 * of its own; nothing runs in a lost transaction or on a file that could
 * not be looked at (which is said once a look); and the journal is set to
 * end in place, at the first call (setting it reads the schema, which
 * opening leaves to the first statement). */
bool SQLite3OmfConnection::mayRun() { return mayRunEnding(false); }

/* As mayRun, before a command that ends the transaction (endsTransaction),
 * which runs whatever the library did to the transaction: its failure
 * ends it anyway. */
bool SQLite3OmfConnection::mayRunEnding(bool ending) {
  if (m_statementDepth == 0) {
    startStatement();
  }
  /* A journal refused in an earlier call is no cause of what this one
   * meets.  Taking it costs a search of the handle's files, so it is
   * taken only after the layer has refused one. */
  const uint64_t refusals = codecJournalRefusalCount();
  if (refusals != m_journalRefusalsSeen) {
    m_journalRefusalsSeen = refusals;
    codecTakeJournalRefusal(m_pDB);
  }
  /* A failure that no path said (a read of the caller's that failed
   * quietly) may still have ended the transaction. */
  if (!ending) {
    noteFailureInTheLibrary(SQLITE_OK);
  }
  if (refuseInLostTransaction()) {
    return false;
  }
  if (m_fileState == kFileUnseen) {
    refuseUnseenFile();
    return false;
  }
  if (!m_journalInPlace) {
    m_journalInPlace = runText(JOURNAL_IN_PLACE);
  }
  return m_journalInPlace;
}

/* The kept commands that end a transaction or an operation's savepoint
 * (a COMMIT, RELEASE or ROLLBACK), whose failure ends it anyway: it is
 * never noted as ended by the library (noteFailureInTheLibrary). */
bool SQLite3OmfConnection::endsTransaction(eCommand command) {
  return command == kCommit || command == kRollback || command == kReleaseSavepoint ||
         command == kRollbackToSavepoint;
}

/* Runs the text as it is; a failure is told with the library's text. */
bool SQLite3OmfConnection::runText(const char* sql) {
  char* error = nullptr;
  const int result = lockResult(sqlite3_exec(m_pDB, sql, nullptr, nullptr, &error));
  if (result == SQLITE_OK) {
    /* The library makes a text only for a failure. */
    return true;
  }
  const std::string text = error != nullptr ? error : sqlite3_errstr(result);
  sqlite3_free(error);
  failCommand(result, text, false);
  return false;
}

/* Runs a kept command as runText runs a text, failing alike. */
bool SQLite3OmfConnection::runCommand(eCommand command) {
  std::string text;
  const int result = lockResult(runKept(command, text));
  if (result == SQLITE_OK) {
    return true;
  }
  if (command == kCommit && committedWithLockKept()) {
    sayLockKept();
    return true;
  }
  /* A step that succeeded but met a refused lock has no text of its own. */
  failCommand(result, text.empty() ? sqlite3_errstr(result) : text, endsTransaction(command));
  return false;
}

/* A command's failure, told with the library's text; a busy result loses
 * the transaction. */
void SQLite3OmfConnection::failCommand(int result, const std::string& text, bool ending) {
  if (isBusy(result)) {
    failBusy(text);
  } else if (ending) {
    sayLibraryError(text);
  } else {
    appendLibraryError(result, text);
  }
}

/* The commands that begin and end transactions and savepoints run at
 * every writing statement, and parsing their texts each time cost more
 * than running them: each is prepared at its first use and kept, reset
 * after every run, until the file is closed.  A prepare that fails keeps
 * nothing, so the next use prepares again.  A rollback to a savepoint
 * then releases it, as the text "ROLLBACK TO x; RELEASE x" did: the first
 * failure ends the run.  The library's result (SQLITE_OK when done), and
 * for a failure its text, taken before the reset (which may clear it). */
int SQLite3OmfConnection::runKept(eCommand command, std::string& text) {
  static_assert(sizeof COMMAND_TEXTS / sizeof COMMAND_TEXTS[0] == kCommandCount,
                "a text for every kept command");
  sqlite3_stmt*& statement = m_commands[command];
  int result = SQLITE_OK;
  if (statement == nullptr) {
    result = sqlite3_prepare_v2(m_pDB, COMMAND_TEXTS[command], -1, &statement, nullptr);
  }
  if (result == SQLITE_OK) {
    result = sqlite3_step(statement);
    result = result == SQLITE_DONE ? SQLITE_OK : result;
  }
  if (result != SQLITE_OK) {
    text = libraryText(result);
  }
  sqlite3_reset(statement);
  if (result == SQLITE_OK && command == kRollbackToSavepoint) {
    return runKept(kReleaseSavepoint, text);
  }
  if (result == SQLITE_OK && command == kRollbackToStatementSavepoint) {
    return runKept(kReleaseStatementSavepoint, text);
  }
  return result;
}

/* The library lets go of the write lock after a COMMIT has written the
 * file and emptied the journal, so a failure there (the system refused to
 * downgrade or release the lock: SQLITE_IOERR_RDLOCK, SQLITE_IOERR_UNLOCK)
 * comes after the writes are stored.  The library still answers the
 * COMMIT as failed, resets its pager and leaves the transaction ended, so
 * that the next statement reads the file anew and takes its locks again.
 * Taking that answer for a failed commit would tell the caller that
 * stored writes were rolled back. */
bool SQLite3OmfConnection::committedWithLockKept() const {
  const int code = sqlite3_extended_errcode(m_pDB);
  return (code == SQLITE_IOERR_RDLOCK || code == SQLITE_IOERR_UNLOCK) &&
         sqlite3_get_autocommit(m_pDB) != 0;
}

/* Said once, on the standard error stream: the statement or COMMIT that
 * met it answers success, which it is, and says no error. */
void SQLite3OmfConnection::sayLockKept() {
  const int cause = sqlite3_system_errno(m_pDB);
  std::cerr << LOCK_KEPT << sqlite3_errmsg(m_pDB)
            << (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string()) << ")."
            << std::endl;
}

/* Why the last look failed, and what came of it. */
std::string SQLite3OmfConnection::unseenSentence(const char* end) const {
  return FILE_UNSEEN + std::string(std::strerror(m_unseenError)) + end;
}

/* Said once a look: a statement may be refused at several calls. */
void SQLite3OmfConnection::refuseUnseenFile() {
  if (m_fileState == kFileUnseen && !m_unseenSaid) {
    m_unseenSaid = true;
    appendLocalError(unseenSentence(FILE_UNSEEN_END));
  }
}

bool SQLite3OmfConnection::transactionInProgress() {
  return m_pDB != nullptr && transactionBegun();
}

bool SQLite3OmfConnection::refuseInLostTransaction() {
  if (m_fileState == kFileMoved) {
    appendLocalError(FILE_MOVED);
    return true;
  }
  if (transactionLost()) {
    sayLoss();
    return true;
  }
  return false;
}

bool SQLite3OmfConnection::connectionOk() { return m_bConnectionOk; }

bool SQLite3OmfConnection::execCommand(const std::string& query) {
  /* The library runs the statements one after the other and waits for a
   * lock inside the statement that meets it. */
  return readyForCommand(false) && runText(query.c_str());
}

/* As execCommand, for a command that the connection keeps prepared. */
bool SQLite3OmfConnection::execKept(eCommand command) {
  return readyForCommand(endsTransaction(command)) && runCommand(command);
}

/* What a command does before it runs: it ends the current statement and
 * the read group's transaction, and runs only where mayRun lets it. */
bool SQLite3OmfConnection::readyForCommand(bool ending) {
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  endGroupTransaction();
  return mayRunEnding(ending);
}

bool SQLite3OmfConnection::execOneStatement(const std::string& query) {
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  endGroupTransaction();
  if (!mayRun()) {
    return false;
  }
  const char* tail = nullptr;
  const int prepared = sqlite3_prepare_v2(m_pDB, query.c_str(), -1, &m_pStmt, &tail);
  if (prepared != SQLITE_OK) {
    failPrepare(prepared);
    return false;
  }
  const bool only_white_space_follows =
      tail != nullptr &&
      std::string(tail).find_first_not_of(" \t\n\v\f\r") == std::string::npos;
  if (m_pStmt == nullptr || !only_white_space_follows) {
    finalize();
    appendLocalError("SQLite3OmfConnection::execOneStatement: "
                     "The text is not exactly one statement; nothing was run.");
    return false;
  }
  int result;
  while ((result = sqlite3_step(m_pStmt)) == SQLITE_ROW) {
  }
  result = lockResult(result);
  if (isBusy(result)) {
    failBusy(libraryText(result));
  } else if (result != SQLITE_DONE) {
    appendLibraryError(result, sqlite3_errmsg(m_pDB));
  }
  finalize();
  return result == SQLITE_DONE;
}

bool SQLite3OmfConnection::execSelect(const std::string& query) {
  /* The announcement of execSelectBound holds for this text alone. */
  const bool announced = m_announcedQuery != nullptr &&
                         (m_announcedQuery == &query || *m_announcedQuery == query);
  const std::string& text = announced ? *m_announcedShape : query;
  const std::vector<int32_t>* numbers = announced ? m_announcedNumbers : nullptr;
  m_announcedQuery = nullptr;
  if (m_pDB == nullptr) {
    return false;
  }
  finalize();
  if (!mayRun()) {
    return false;
  }
  beginGroupTransaction();
  if (!prepareQuery(text, numbers)) {
    return false;
  }
  bool more_tuples;
  return getNextTuple(more_tuples);
}

bool SQLite3OmfConnection::bindsParameters() const { return true; }

/* Prepared, bound and stepped as a query is, and failing as a command:
 * a write gives no row, and what a step meets is said as execCommand
 * says it.  The statement goes back to its cache at the end. */
bool SQLite3OmfConnection::execCommandBound(const std::string&, const std::string& shape,
                                            const std::vector<int32_t>& numbers) {
  if (!readyForCommand(false) || !prepareQuery(shape, &numbers)) {
    return false;
  }
  bool more_tuples = m_pStmt != nullptr;
  bool done = true;
  while (done && more_tuples) {
    done = getNextTuple(more_tuples);
  }
  finalize();
  return done;
}

bool SQLite3OmfConnection::execSelectBound(const std::string& query, const std::string& shape,
                                           const std::vector<int32_t>& numbers) {
  m_announcedQuery = &query;
  m_announcedShape = &shape;
  m_announcedNumbers = &numbers;
  const bool result = execSelect(query);
  m_announcedQuery = nullptr;
  return result;
}

/*
 * The kept statement of the text's shape, or a new one from the legacy
 * preparer (its statements step with the results that takeStepResult
 * knows), with the parameters bound.  A text whose shape cannot be made
 * is its own shape, with the numbers as its parameters.  A shape whose
 * parameters do not match its numbers never runs: that would be a fault
 * of its maker.
 *
 * SQLite reads a single-quoted text as a name where only a name can stand
 * (AS 'alias', FROM 't', CAST(n AS 'TEXT')), and no parameter can stand
 * there: the shape of such a text does not prepare, and the text is then
 * its own shape, as if none could be made.  So a shape that does not
 * prepare never decides a query's fate; a text that is at fault fails as
 * it is, with the library's message for the text.
 */
bool SQLite3OmfConnection::prepareQuery(const std::string& text,
                                        const std::vector<int32_t>* numbers) {
  /* A text without a literal is its own shape. */
  const bool shaped = text.find('\'') != std::string::npos &&
                      makeQueryShape(text, numbers, m_shape, m_parameters);
  KeptStatement* kept = nullptr;
  int prepared = SQLITE_OK;
  if (shaped) {
    prepared = keptQuery(m_shape, kept);
  }
  /* A failure of the library (a lock that kept the schema from being
   * read, an I/O error, no memory) holds for the text too: only a shape
   * that is at fault itself gives way to the text. */
  if (!shaped || prepared == SQLITE_ERROR) {
    const size_t count = numbers != nullptr ? numbers->size() : 0;
    m_parameters.resize(count);
    for (size_t i = 0; i < count; ++i) {
      m_parameters[i].isText = false;
      m_parameters[i].number = (*numbers)[i];
    }
    prepared = keptQuery(text, kept);
  }
  if (prepared != SQLITE_OK) {
    failPrepare(prepared);
    return false;
  }
  if (kept == nullptr) {
    /* No statement in the text (white space or a comment): there is no
     * statement to step. */
    return true;
  }
  m_current = kept;
  m_pStmt = kept->statement;
  if (sqlite3_bind_parameter_count(m_pStmt) != static_cast<int>(m_parameters.size())) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "The shape of a query does not have a parameter for each of its numbers.");
  }
  m_firstStep = true;
  return bindParameters();
}

/* Takes out the statement kept for shape, or prepares and keeps a new
 * one; kept stays null for a text of no statement, which is not kept.
 * SQLite's result of the preparation. */
int SQLite3OmfConnection::keptQuery(const std::string& shape, KeptStatement*& kept) {
  kept = m_queries->take(shape);
  if (kept != nullptr) {
    return SQLITE_OK;
  }
  sqlite3_stmt* statement = nullptr;
  const int prepared = sqlite3_prepare(m_pDB, shape.c_str(), -1, &statement, nullptr);
  if (prepared != SQLITE_OK) {
    sqlite3_finalize(statement);
    return prepared;
  }
  if (statement != nullptr) {
    kept = m_queries->add(shape, statement);
  }
  return SQLITE_OK;
}

bool SQLite3OmfConnection::bindParameters() {
  if (::bindParameters(m_pStmt, m_parameters) != SQLITE_OK) {
    appendLocalError(sqlite3_errmsg(m_pDB));
    finalize();
    return false;
  }
  return true;
}

/*
 * The first step of a query.  SQLite checks at a statement's start that the
 * schema is the one it was prepared for; a legacy statement that finds
 * otherwise fails with SQLITE_ERROR, and its reset tells SQLITE_SCHEMA.
 * The text is then prepared again and stepped, as if it had been prepared
 * just now; the other kept statements are stale as well and go at the
 * next finalize.
 */
int SQLite3OmfConnection::stepFirst() {
  m_firstStep = false;
  const int result = stepQuery();
  if (result != SQLITE_SCHEMA || m_current == nullptr) {
    return result;
  }
  m_schemaChanged = true;
  sqlite3_stmt* statement = nullptr;
  const int prepared =
      sqlite3_prepare(m_pDB, m_current->text->c_str(), -1, &statement, nullptr);
  if (prepared != SQLITE_OK || statement == nullptr) {
    sqlite3_finalize(statement);
    /* The preparer's failure, told by the caller with its text. */
    return prepared != SQLITE_OK ? prepared : SQLITE_ERROR;
  }
  sqlite3_finalize(m_current->statement);
  m_current->statement = statement;
  m_pStmt = statement;
  if (!bindParameters()) {
    return SQLITE_ERROR;
  }
  return stepQuery();
}

/* A legacy statement's step answers SQLITE_ERROR for every failure; its
 * reset tells which (an I/O error, no memory, a lock, a changed schema)
 * and leaves the library's text of it on the handle. */
int SQLite3OmfConnection::stepQuery() {
  const int result = sqlite3_step(m_pStmt);
  if (result != SQLITE_ERROR) {
    return result;
  }
  const int cause = sqlite3_reset(m_pStmt);
  return cause != SQLITE_OK ? cause : SQLITE_ERROR;
}

bool SQLite3OmfConnection::errorMessage(std::string&) { return false; }

/* Inside a writing statement's transaction an operation's own transaction
 * is a savepoint: all or nothing as before, and its end keeps the
 * statement's lock. */
bool SQLite3OmfConnection::beginTransaction() {
  if (m_pDB == nullptr || transactionBegun()) {
    return false;
  }
  const bool in_statement = inStatementTransaction();
  if (!execKept(in_statement ? kBeginSavepoint : kBegin)) {
    return false;
  }
  moveTo(in_statement ? kStatementOperation : kCallerTransaction);
  return true;
}

bool SQLite3OmfConnection::commitTransaction() {
  if (m_pDB == nullptr) {
    return false;
  }
  if (!transactionBegun()) {
    appendLocalError("commitTransaction: No transaction in progress.");
    return false;
  }
  if (m_statementDepth == 0) {
    startStatement();
  }
  if (refuseInLostTransaction()) {
    moveTo(afterBegunEnds());
    return false;
  }
  return endTransaction(inOperationSavepoint() ? kReleaseSavepoint : kCommit);
}

bool SQLite3OmfConnection::abortTransaction() {
  if (m_pDB == nullptr) {
    return false;
  }
  if (!transactionBegun()) {
    appendLocalError("abortTransaction: No transaction in progress.");
    return false;
  }
  if (transactionLost()) {
    moveTo(afterBegunEnds());
    return true; /* rolled back already */
  }
  return endTransaction(inOperationSavepoint() ? kRollbackToSavepoint : kRollback);
}

/* A failed end may leave the caller's transaction open (a deferred
 * constraint keeps COMMIT from going through), closed, or lost (the
 * database stayed locked, and it was rolled back); the state follows.  An
 * operation's savepoint whose end failed is still there. */
bool SQLite3OmfConnection::endTransaction(eCommand command) {
  if (execKept(command)) {
    moveTo(afterBegunEnds());
    return true;
  }
  if (m_state == kCallerTransaction && sqlite3_get_autocommit(m_pDB) != 0) {
    moveTo(kNoTransaction);
  }
  return false;
}

int32_t SQLite3OmfConnection::getTupleCount() { return m_pDB == nullptr ? -1 : m_nTupleCount; }

bool SQLite3OmfConnection::getNextTuple(bool& more_tuples) {
  if (m_pDB == nullptr || m_pStmt == nullptr) {
    m_bHasRow = false;
    more_tuples = false;
    return false;
  }
  const int stepped = m_firstStep ? stepFirst() : stepQuery();
  /* A row, with no lock refused, is what nearly every step answers: it
   * is taken before anything else is asked.  A statement prepared again
   * that could not be bound never answers a row. */
  if (stepped == SQLITE_ROW && !m_lockRefused) {
    m_bHasRow = more_tuples = true;
    return true;
  }
  const int result = lockResult(stepped);
  if (m_pStmt == nullptr) {
    /* A statement prepared again could not be bound: said already. */
    m_bHasRow = more_tuples = false;
    return false;
  }
  if (isBusy(result)) {
    m_bHasRow = more_tuples = false;
    failBusy(libraryText(result));
    return false;
  }
  if (result != SQLITE_ROW && result != SQLITE_DONE && result != SQLITE_MISUSE) {
    m_bHasRow = more_tuples = false;
    appendLibraryError(result, libraryText(result));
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
      appendLocalError(STEP_MISUSE);
      return false;
    default:
      unknownStepResult();
  }
}

bool SQLite3OmfConnection::hasMoreTuples() { return m_bHasRow; }

bool SQLite3OmfConnection::accessTuple(int column, std::string& value) {
  const char* text = nullptr;
  size_t length = 0;
  if (!SQLite3OmfConnection::accessTupleText(column, text, length)) {
    return false;
  }
  value.assign(text, length);
  return true;
}

/* The column's value is read through sqlite3_column_value, which a
 * connection used by one thread may (sqlite3conn.h): one call finds the
 * column, and its type, text and length come from the value. */
bool SQLite3OmfConnection::accessTupleText(int column, const char*& text, size_t& length) {
  if (!m_bHasRow || m_pStmt == nullptr) {
    return false;
  }
  sqlite3_value* value = sqlite3_column_value(m_pStmt, column);
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      throw OmfNULLValueException();
    case SQLITE_BLOB: {
      const void* blob = sqlite3_value_blob(value);
      text = blob != nullptr ? static_cast<const char*>(blob) : "";
      length = blob != nullptr ? static_cast<size_t>(sqlite3_value_bytes(value)) : 0;
      return true;
    }
    default: {
      /* Up to the first zero byte; numbers arrive in their text form.  The
       * length comes with the text, after it (the text may be made from a
       * number first). */
      const char* value_text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      if (value_text == nullptr) {
        /* A value that is not NULL has a text, if only an empty one: the
         * library found no memory to make it (a number's digits, a text in
         * another encoding).  Taken as "" the read would answer wrongly. */
        throw std::bad_alloc();
      }
      length = static_cast<size_t>(sqlite3_value_bytes(value));
      if (const void* zero = std::memchr(value_text, 0, length)) {
        length = static_cast<size_t>(static_cast<const char*>(zero) - value_text);
      }
      text = value_text;
      return true;
    }
  }
}

bool SQLite3OmfConnection::accessTuple(int column, int32_t& value) {
  if (!m_bHasRow || m_pStmt == nullptr) {
    return false;
  }
  sqlite3_value* column_value = sqlite3_column_value(m_pStmt, column);
  value = sqlite3_value_int(column_value);
  if (value == 0 && sqlite3_value_type(column_value) == SQLITE_NULL) {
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

/* A kept statement goes back to its cache, reset; any other is
 * finalized. */
void SQLite3OmfConnection::finalize() {
  if (m_current != nullptr) {
    m_queries->release(m_current);
    m_current = nullptr;
  } else if (m_pStmt != nullptr) {
    sqlite3_finalize(m_pStmt);
  }
  m_pStmt = nullptr;
  m_firstStep = false;
  m_bHasRow = false;
  m_nTupleCount = 0;
  if (m_schemaChanged) {
    m_schemaChanged = false;
    m_queries->clear();
    m_repeated->clear();
  }
}

void SQLite3OmfConnection::forgetStatements() {
  finalize();
  m_queries->clear();
  m_repeated->clear();
  sqlite3_finalize(m_groupRead);
  m_groupRead = nullptr;
  m_groupTransaction = false;
  for (sqlite3_stmt*& command : m_commands) {
    sqlite3_finalize(command);
    command = nullptr;
  }
}

/* The authorizer sees every statement as it is prepared; those that change
 * the schema make every kept statement stale. */
int SQLite3OmfConnection::noteSchemaChange(void* connection, int action, const char*,
                                           const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      static_cast<SQLite3OmfConnection*>(connection)->m_schemaChanged = true;
      break;
    default:
      break;
  }
  return SQLITE_OK;
}

/*
 * Read groups.
 */

void SQLite3OmfConnection::beginReadGroup() { ++m_readGroupDepth; }

void SQLite3OmfConnection::endReadGroup() {
  if (m_readGroupDepth > 0 && --m_readGroupDepth == 0) {
    endGroupTransaction();
  }
}

/* At a query of a group, when no transaction is open: the group's read
 * transaction begins.  A read transaction lasts while a statement of it is
 * active, so the group's own statement, the data-version pragma, is
 * stepped to its row and left there: it takes the shared lock and keeps it
 * to the group's end, which costs less than a BEGIN and a COMMIT around
 * the group.  When the lock cannot be had now, the group goes on without
 * it and its queries meet the lock themselves.  SQLite's result of the
 * step (SQLITE_OK when there was nothing to begin). */
int SQLite3OmfConnection::beginGroupTransaction() {
  if (m_readGroupDepth == 0 || m_groupTransaction || sqlite3_get_autocommit(m_pDB) == 0) {
    return SQLITE_OK;
  }
  const int prepared = prepareVersionRead();
  if (prepared != SQLITE_OK) {
    return prepared;
  }
  const int result = sqlite3_step(m_groupRead);
  m_groupTransaction = result == SQLITE_ROW;
  if (!m_groupTransaction) {
    sqlite3_reset(m_groupRead);
  }
  return result;
}

/* A reading statement holds its read lock from its start, so that the
 * version it compares holds for all it reads.  A failure other than a
 * lock is left to the group's first query, which tells it. */
bool SQLite3OmfConnection::lockReadGroup() {
  if (m_pDB == nullptr || transactionLost()) {
    return true;
  }
  const int result = beginGroupTransaction();
  if (!isBusy(result)) {
    return true;
  }
  failBusy(sqlite3_errstr(result));
  return false;
}

/* The group's statement, which externalVersion steps too; SQLite's result
 * of its preparation. */
int SQLite3OmfConnection::prepareVersionRead() {
  if (m_groupRead != nullptr) {
    return SQLITE_OK;
  }
  const int prepared =
      sqlite3_prepare_v2(m_pDB, "PRAGMA data_version", -1, &m_groupRead, nullptr);
  if (prepared != SQLITE_OK) {
    sqlite3_finalize(m_groupRead);
    m_groupRead = nullptr;
  }
  return prepared;
}

/* A writing statement takes the write lock before it reads anything, so
 * that no other connection can commit between what it compares and reads
 * and what it writes. */
bool SQLite3OmfConnection::beginStatementWrite() {
  if (m_pDB == nullptr) {
    return true;
  }
  switch (m_state) {
    case kNoTransaction:
      if (sqlite3_get_autocommit(m_pDB) == 0) {
        return true;
      }
      if (!execKept(kBeginImmediate)) {
        return false;
      }
      moveTo(kStatementTransaction);
      return true;
    case kCallerTransaction:
      return beginStatementSavepoint();
    default:
      /* A statement inside another has begun already; a transaction lost
       * already takes none: the statement's first call is refused, saying
       * why. */
      return true;
  }
}

/* In a transaction of the caller's the statement's writes begin at its
 * savepoint. */
bool SQLite3OmfConnection::beginStatementSavepoint() {
  if (!execKept(kStatementSavepoint)) {
    return false;
  }
  moveTo(kCallerStatement);
  return true;
}

/* Ends the statement's savepoint with command: its release, or the
 * rollback to it.  Nothing of the statement runs any more, and a
 * transaction the library ended is noted (and said) first, so a savepoint
 * is never named once it is gone.  When the end fails, what the
 * transaction holds is not known: it is rolled back and lost, as after a
 * lock, before anything is said (saying may fail in turn), and then the
 * library's text and the loss, for cause unless the library ended it.
 * False unless ended. */
bool SQLite3OmfConnection::endStatementSavepoint(eCommand command, eLossCause cause) {
  finalize();
  endGroupTransaction();
  noteFailureInTheLibrary(SQLITE_OK);
  if (m_state != kCallerStatement) {
    moveTo(kCallerLost);
    return false;
  }
  std::string text;
  const int result = runKept(command, text);
  if (result == SQLITE_OK) {
    moveTo(kCallerTransaction);
    return true;
  }
  const bool ended = sqlite3_get_autocommit(m_pDB) != 0;
  loseTransaction();
  moveTo(kCallerLost);
  m_lossCause = ended ? kLostByTheLibrary : cause;
  appendLocalError(text);
  sayLoss();
  return false;
}

/* A COMMIT that met a lock has lost the statement already (failBusy).
 * One that fails otherwise (a deferred constraint, a full disk) may leave
 * the transaction open, which would keep the file locked for others and
 * take the next statement's writes in, to be committed by nobody: it is
 * rolled back. */
bool SQLite3OmfConnection::endStatementWrite() {
  if (inStatementSavepoint()) {
    /* A statement that succeeded keeps its writes in the caller's
     * transaction. */
    return endStatementSavepoint(kReleaseStatementSavepoint, kLostEndingAStatement);
  }
  if (!inStatementTransaction()) {
    return true;
  }
  bool committed = false;
  if (holdsTransaction()) {
    committed = execKept(kCommit);
    if (!committed && holdsTransaction()) {
      if (sqlite3_get_autocommit(m_pDB) == 0) {
        sqlite3_exec(m_pDB, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      appendLocalError(STATEMENT_NOT_COMMITTED);
    }
  }
  moveTo(kNoTransaction);
  return committed;
}

/* The statement's writes go, and the transaction goes on. */
bool SQLite3OmfConnection::undoStatementWrite() {
  if (!inStatementSavepoint()) {
    return false;
  }
  endStatementSavepoint(kRollbackToStatementSavepoint, kLostEndingAStatement);
  return true;
}

/* In a transaction of the caller's, a statement that wrote nothing there
 * has no savepoint, and the transaction stays as it is. */
void SQLite3OmfConnection::abandonStatementWrite() {
  if (m_pDB != nullptr && inStatementSavepoint()) {
    if (endStatementSavepoint(kRollbackToStatementSavepoint, kLostHalfWay) && !m_lossSaid) {
      m_lossSaid = true;
      appendLocalError(STATEMENT_ABANDONED);
    }
  } else if (m_pDB != nullptr && inStatementTransaction() && holdsTransaction()) {
    loseTransactionFor(kLostHalfWay);
  }
  endStatementWrite();
}

/*
 * The name says which file is the database; SQLite keeps the path it
 * resolved at open (its links followed) and makes, truncates and looks for
 * the journal by that path.  Both must lead to the file opened.  Every
 * kind of statement looks at both: a read goes through the open file, but
 * takes another process's hot journal by the library's path; a write and
 * the end of a transaction make and end their journal there.  Where both
 * are the same text (a name without links), one look serves both.
 *
 * A move is noticed once: from then on the file is not looked at again.
 * A look that fails refuses the calls until the next look.
 */
eDatabaseFileLook SQLite3OmfConnection::lookAtDatabaseFile() {
  if (m_pDB == nullptr || !m_nameKnown || m_fileState == kFileMoved) {
    return m_fileState == kFileMoved ? kFileReplaced : kFileIsTheDatabase;
  }
  int error = 0;
  ePathLook look = lookAtPath(m_name, m_nameDevice, m_nameInode, error);
  if (look != kPathLeadsElsewhere && m_twoPaths) {
    int library_error = 0;
    const ePathLook library =
        lookAtPath(m_libraryPath, m_nameDevice, m_nameInode, library_error);
    if (library > look) {
      look = library;
      error = library_error;
    }
  }
  m_fileState = look == kPathNotLookedAt ? kFileUnseen : kFileSeen;
  m_unseenError = error;
  m_unseenSaid = false;
  if (look == kPathLeadsToIt) {
    return kFileIsTheDatabase;
  }
  if (look == kPathNotLookedAt) {
    return kFileNotLookedAt;
  }
  loseTransaction();
  m_fileState = kFileMoved;
  return kFileReplaced;
}

/* The group's transaction only ever read; it ends before anything else
 * runs, and at the group's end. */
void SQLite3OmfConnection::endGroupTransaction() {
  if (!m_groupTransaction) {
    return;
  }
  finalize();
  releaseGroupRead();
}

/* Resetting the group's statement ends its read transaction once no other
 * statement is active. */
void SQLite3OmfConnection::releaseGroupRead() {
  m_groupTransaction = false;
  if (m_groupRead != nullptr) {
    sqlite3_reset(m_groupRead);
  }
}

/* The library's data version changes with every change committed to the
 * file, here or by another connection, but it is only current while the
 * read lock is held: so it is read in the group's transaction, whose
 * statement holds the lock from the group's start, and never in a
 * transaction that may have written.  The number of the file opened keeps
 * two files apart. */
bool SQLite3OmfConnection::readVersion(uint64_t& version) {
#if SQLITE_VERSION_NUMBER >= 3034000
  if (m_pDB == nullptr || transactionLost()) {
    return false;
  }
  beginGroupTransaction();
  if (!m_groupTransaction) {
    return false;
  }
  unsigned int data_version = 0;
  if (sqlite3_txn_state(m_pDB, "main") != SQLITE_TXN_READ ||
      sqlite3_file_control(m_pDB, "main", SQLITE_FCNTL_DATA_VERSION, &data_version) !=
          SQLITE_OK) {
    return false;
  }
  version = (uint64_t(m_filesOpened) << 32) | data_version;
  return true;
#else
  (void)version;
  return false;
#endif
}

/* PRAGMA data_version is the number: unlike the file's data version
 * (readVersion) it leaves out the commits of this connection, whose writes
 * keep the layer's caches right as they go.  In a group the group's own
 * statement, on its row since the group's read transaction began, holds
 * it; elsewhere the statement is stepped once and reset, which in a
 * transaction of the caller's reads within it.  A group that could not
 * have its read lock is not waited for again: it tells nothing. */
bool SQLite3OmfConnection::externalVersion(uint64_t& version) {
  if (m_pDB == nullptr || transactionLost()) {
    return false;
  }
  beginGroupTransaction();
  sqlite3_int64 data_version = 0;
  if (m_groupTransaction) {
    data_version = sqlite3_column_int64(m_groupRead, 0);
  } else {
    const bool in_group_alone = m_readGroupDepth > 0 && sqlite3_get_autocommit(m_pDB) != 0;
    if (in_group_alone || prepareVersionRead() != SQLITE_OK) {
      return false;
    }
    const int result = sqlite3_step(m_groupRead);
    const bool read = result == SQLITE_ROW;
    data_version = read ? sqlite3_column_int64(m_groupRead, 0) : 0;
    if (!read) {
      /* In a transaction of the caller's, a read that fails (an I/O
       * error, no memory) may end it. */
      const std::string text = libraryText(result);
      sqlite3_reset(m_groupRead);
      if (transactionEndedByTheLibrary()) {
        appendLibraryError(result, text);
      }
      return false;
    }
    sqlite3_reset(m_groupRead);
  }
  version = (uint64_t(m_filesOpened) << 32) | static_cast<uint32_t>(data_version);
  return true;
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
  endGroupTransaction();
  if (!mayRun() || !runMaintenance("VACUUM")) {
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
  endGroupTransaction();
  if (!mayRun()) {
    return false;
  }
  KeptStatement* kept = m_repeated->take(sql);
  if (kept == nullptr) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(m_pDB, sql.c_str(), static_cast<int>(sql.size()),
                                            &statement, nullptr);
    if (prepared != SQLITE_OK || statement == nullptr) {
      sqlite3_finalize(statement);
      failPrepare(prepared);
      return false;
    }
    kept = m_repeated->add(sql, statement);
  }
  sqlite3_stmt* statement = kept->statement;
  /* The texts outlive the step, after which the bindings are cleared. */
  int result = ::bindParameters(statement, parameters);
  if (result == SQLITE_OK) {
    result = lockResult(sqlite3_step(statement));
  }
  const bool done = result == SQLITE_DONE;
  if (!done) {
    /* The text before the reset, which may clear it. */
    const std::string text = libraryText(result);
    m_repeated->release(kept);
    if (isBusy(result)) {
      failBusy(text);
    } else {
      appendLibraryError(result, text);
    }
    return false;
  }
  m_repeated->release(kept);
  if (m_schemaChanged) {
    finalize();
  }
  return true;
}
