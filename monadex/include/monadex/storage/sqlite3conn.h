/*
 * The connection over SQLite 3: one database file, opened plainly or, when
 * a key is given, through the page codec (page_codec.h).
 *
 * The default name "omf" stands for no file: the connection then holds no
 * handle and every operation that needs one answers false.  Library texts
 * (sqlite3_errmsg, or the error text of sqlite3_exec) go into the local
 * error text; there is no separate remote error text.
 *
 * A file locked by another connection is waited for: all the waits of one
 * statement of the database layer (enterStatement to leaveStatement;
 * outside one, of one call), at its BEGIN, its reads, every spill of the
 * page cache and its final COMMIT, together spend at most the busy
 * time-out (5 seconds unless set otherwise), counted as the time waited,
 * whatever the statement's own work takes.  When the wait ends without
 * the lock, or when waiting could only deadlock (a transaction that has
 * read and now wants to write while another holds the write lock), the
 * statement fails with the library's text ("database is locked") and the
 * whole transaction is rolled back, which hands its locks to the other
 * side.  A transaction begun through beginTransaction is then lost: every
 * statement fails until the caller ends it (commitTransaction fails,
 * abortTransaction succeeds), so that nothing meant for it lands on its
 * own.
 *
 * Threads: a connection is used by one thread at a time (the program runs
 * the engine on its one GUI thread; each thread that opens files of its own
 * opens its own connection), so the handle is opened without SQLite's
 * per-call mutex (SQLITE_OPEN_NOMUTEX): no call on it pays for a lock.  A
 * connection must therefore never be used by two threads at once.
 *
 * Statements are kept: execSelect parses a text once and keeps the
 * statement (by its shape, the 32 used last) for the next call with the
 * same shape, so repeated fetches parse nothing.  The shape of a query is
 * its text with its string literals taken out and bound as parameters
 * (query_shape.h), and for execSelectBound its numbers as well: a query
 * asked again for another word is parsed once.  A command given with its
 * shape (execCommandBound: an object's update, a string added to its set)
 * is kept alike, with the queries.  A shape that does not
 * prepare (a single-quoted name, as in AS 'alias', became a "?") gives
 * way to the text as it is.  Queries use SQLite's legacy preparer, whose statements step
 * with the results that the row operations know.  A kept statement never
 * runs against a schema it was not prepared for: SQLite checks the schema
 * when a statement starts, a legacy statement then fails its first step
 * (SQLITE_SCHEMA underneath), and the connection prepares the text again
 * and steps once more, as if it had been prepared then; and every
 * statement that changes the schema here empties the kept statements.
 * Closing the file finalizes them all.  So do the commands that begin and
 * end transactions and savepoints (BEGIN, COMMIT, ROLLBACK, SAVEPOINT,
 * RELEASE, ROLLBACK TO), which every writing statement runs: each is
 * prepared at its first use and kept until the file is closed.
 *
 * Read groups (omf_connection.h) share one read transaction, begun with a
 * group's first query when no transaction is open, held by a statement of
 * the connection's own that stays on its row, and ended at the group's end
 * or before any command, transaction or vacuum.
 *
 * A writing statement's transaction (beginStatementWrite) is BEGIN
 * IMMEDIATE: it waits for another connection's write lock up to the busy
 * time-out.  Inside it, a transaction that an operation begins is a
 * savepoint, committed by its release and rolled back to its start, so
 * that the lock stays until the statement ends.  A busy result inside it
 * rolls the whole statement back, as it does a transaction of the
 * caller's, and says so with the library's text; every command then fails
 * until endStatementWrite.  A failure after which the library has rolled
 * the transaction back itself (an I/O error, a full disk), or writes
 * nothing more in it (a damaged page, a read that failed: SQLITE_CORRUPT),
 * loses the statement, or the caller's transaction, the same way, said
 * at the failure.  A final COMMIT that fails otherwise (a deferred
 * constraint, a full disk) rolls the statement back as well.  A COMMIT,
 * the statement's or the caller's, whose only failure came after the
 * writes were stored (the system refused to let go of the lock) has
 * committed: it answers success, and the refusal is said on the standard
 * error stream; the next statement takes the locks anew.
 *
 * In a transaction of the caller's, a writing statement runs inside a
 * savepoint of its own (SAVEPOINT at its start, RELEASE at its end), which
 * costs no I/O: the library keeps what the savepoint needs in memory
 * (temp_store), a copy of each page the statement changes that the
 * transaction had changed before.  A statement that fails, or stops
 * half-way, is rolled back to its savepoint (undoStatementWrite) and the
 * transaction goes on without it.  When the library has ended the
 * transaction with the failure, or the savepoint's release or rollback
 * fails itself, the caller's transaction is lost as after a lock, said
 * once with its cause; no savepoint is ever named after the library ended
 * the transaction, so nothing answers that it is missing.
 *
 * The file is the one its name led to when it was opened: the name is
 * kept as it was given (made absolute, its links kept), with the device
 * and inode it led to, and so is the path the library resolved then, by
 * which it keeps the journal.  Once either is found to lead elsewhere
 * (lookAtDatabaseFile, at every statement and when the file is closed),
 * the transaction in progress is rolled back at once, and every operation
 * on the file fails until another file is opened.  A look that fails
 * otherwise (no search permission, an I/O error) refuses the calls until
 * the next look, saying its cause once, and keeps the transaction; a file
 * closed after such a look, or after it was found replaced, has its
 * transaction rolled back, which is said.
 *
 * The transaction the connection holds is one value, its state, with
 * the cause of a loss and whether the statement has said it.  Each state
 * says whose transaction the library holds (none; the caller's, begun
 * through beginTransaction; a writing statement's own, begun through
 * beginStatementWrite), what is open inside it (a writing statement's
 * savepoint in the caller's; an operation's savepoint in a statement's)
 * and whether it was lost (rolled back while its owner still takes it
 * for open: every call in it is refused until the owner ends it).  Every
 * move has its function, and the moves are these:
 *
 *      the caller's                            a writing statement's
 *
 *                           kNoTransaction
 *                          |  ^        ^  |
 *          beginTransaction|  |(a)  (b)|  |beginStatementWrite
 *                          v  |        |  v
 *            kCallerTransaction        kStatementTransaction -lose-> kStatementLost
 *               |  ^     |                 |  ^                            ^
 *   beginState- |  |(c)  |lose   beginTrans-|  |(d)                         |(d)
 *   mentWrite   v  |     v       action    v  |                            |
 *      kCallerStatement  kCallerLost      kStatementOperation -lose-> kStatementOperationLost
 *               |          ^   |(a)
 *           lose|       (c)|   v
 *               v          |  kNoTransaction
 *      kCallerStatementLost+
 *
 *   (a) commitTransaction, abortTransaction, or a COMMIT that the library
 *       ended as it failed;
 *   (b) endStatementWrite, from each of the four states of a statement's;
 *   (c) endStatementWrite, undoStatementWrite, abandonStatementWrite: the
 *       statement's savepoint released or rolled back to; lost when that
 *       fails;
 *   (d) commitTransaction, abortTransaction of the operation's savepoint;
 *   lose: a lock past the time-out, a failure after which the library
 *       ended the transaction or writes nothing more in it, a statement
 *       that stopped half-way, the file found replaced.

 * Closing the file ends every state at kNoTransaction.  The test build
 * checks at every move that it is one of these, and that the library
 * holds a transaction in each state that is neither lost nor
 * kNoTransaction.
 *
 * A transaction's journal ends in place: COMMIT and ROLLBACK cut it to
 * nothing through the file the library holds open, wherever it stands by
 * then, so no journal is left to be played into another file; an empty
 * journal file stays beside the database.  A process that dies in a
 * transaction leaves its journal whole beside the file, where the next
 * user plays it back.  Another process that opens the name while this one
 * writes to a file that was replaced may still take the old file's live
 * journal for the new file's.
 */
#ifndef SQLITE3CONN_H
#define SQLITE3CONN_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monadex/omfdb/omf_connection.h"

struct sqlite3;
struct sqlite3_stmt;
struct stat;
class StatementCache;
struct KeptStatement;

/* The value of one parameter ("?") of a statement: of a repeated one, or
 * of a query once its shape is made (query_shape.h). */
struct SQLite3Parameter {
  bool isText;
  int32_t number;
  std::string text;
};

/* Of a database's file and its journal, those that an open made; only
 * these may be removed when the database could not be made. */
struct MadeFiles {
  bool file;
  bool journal;
};

class SQLite3OmfConnection : public OmfConnection {
public:
  static constexpr int32_t DEFAULT_BUSY_TIMEOUT_MS = 5000;
  /* The page cache's limit in KiB. */
  static constexpr int32_t PAGE_CACHE_KIB = 65536;

  /* An empty name stands for "omf".  Opens like useDatabase(name, key,
   * false); whoever owns the connection opens again and looks at that. */
  SQLite3OmfConnection(const std::string& db_name, const std::string& key);
  /* Commits a transaction still in progress, then closes the file. */
  ~SQLite3OmfConnection() override;

  /* False after a failed open of a named file; true for "omf". */
  bool connectionOk() override;
  /* Prepares the query and steps to its first row. */
  bool execSelect(const std::string& query) override;
  /* Runs the text, which may hold several statements. */
  bool execCommand(const std::string& query) override;
  /* There is no remote error text: false, remote_error untouched. */
  bool errorMessage(std::string& remote_error) override;
  bool beginTransaction() override;
  bool commitTransaction() override;
  bool abortTransaction() override;
  /* -1 without a file, else 0: nothing counts tuples. */
  int32_t getTupleCount() override;
  bool getNextTuple(bool& more_tuples) override;
  bool hasMoreTuples() override;
  /* Column reads on the current row; a NULL raises OmfNULLValueException. */
  bool accessTuple(int column, std::string& value) override;
  bool accessTuple(int column, int32_t& value) override;
  bool accessTuple(int column, bool& value) override;
  void finalize() override;
  bool accessTupleText(int column, const char*& text, size_t& length) override;
  bool execSelectBound(const std::string& query, const std::string& shape,
                       const std::vector<int32_t>& numbers) override;
  void beginReadGroup() override;
  void endReadGroup() override;
  bool readVersion(uint64_t& version) override;
  /* True: the literal text of execSelectBound and execCommandBound only
   * names its shape. */
  bool bindsParameters() const override;
  bool externalVersion(uint64_t& version) override;
  bool lockReadGroup() override;
  bool beginStatementWrite() override;
  bool endStatementWrite() override;
  bool undoStatementWrite() override;
  void abandonStatementWrite() override;
  /* One stat of the name, and one of the library's path where that is
   * another text: whether both still lead to the file opened. */
  eDatabaseFileLook lookAtDatabaseFile() override;
  void enterStatement() override;
  void leaveStatement() override;
  void refuseUnseenFile() override;
  bool transactionInProgress() override;
  /* The shape's kept statement, as a query's, stepped to its end. */
  bool execCommandBound(const std::string& command, const std::string& shape,
                        const std::vector<int32_t>& numbers) override;

  /* Closes the file in use (committing an open transaction where the
   * name still leads to the file, else rolling it back) and opens
   * db_name; unless create is set the file must exist already.  With
   * create set, a file that is there already must take the key ("file is
   * not a database" when it is scrambled under another key, or scrambled
   * and no key is given). */
  virtual bool useDatabase(const std::string& db_name, const std::string& key, bool create);

  /* Lets go of the file in use without opening another, rolling back what
   * is still open: as after a failed open, connectionOk answers false. */
  void abandonDatabase();

  /* Whether the last open failed because the file could not be looked at
   * (its cause is said), which does not show that it is missing. */
  bool fileUnseenAtOpen() const { return m_fileUnseenAtOpen; }

  /* Lets go of a file that an open with create set made under db_name
   * (made.file) and that could not be made a database (abandonDatabase),
   * and removes it, unless the name leads to another by now, and its
   * journal when made says that was made too.  False when either stays,
   * said with its name. */
  bool removeMadeDatabase(const std::string& db_name, const MadeFiles& made);

  /* Runs one statement, as execCommand does, but refuses unrun a text that
   * holds anything other than white space after its first statement: for
   * statements built from SQL read back out of a database file. */
  bool execOneStatement(const std::string& query);

  /* The low 32 bits of the row id of the last insert; untouched without a
   * file. */
  void getLastInsertRowID(int32_t& id);
  /* "VACUUM", then "ANALYZE" when asked. */
  bool vacuum(bool analyze);

  /* How long a statement waits in all for the locks another connection
   * holds (a statement of the database layer, or else one call); for the
   * file open now and those opened later.  0 or less: not at all. */
  void setBusyTimeout(int32_t milliseconds);
  int32_t busyTimeout() const { return m_busyTimeout; }
  /* For tests that let another connection's lock go at a given point of a
   * statement's waits, not after a time of their own, which a loaded
   * machine stretches: called each time the library asks to wait for a
   * lock, before the pause, with how long the statement (or call) has
   * waited so far and whether this wait is refused.  None by default. */
  void setLockWaitHook(std::function<void(int64_t waited_microseconds, bool refused)> hook) {
    m_lockWaitHook = std::move(hook);
  }

  /* Runs a statement that reads no rows, with parameters ("?") bound in
   * order: values never become SQL text.  The statement stays prepared
   * (with the 8 used last) for the next call with the same text, so bulk
   * writes parse it once; it goes with the file.  Releases the current statement like
   * execCommand; false with the library's message appended to the local error text. */
  bool execRepeated(const std::string& sql, const std::vector<SQLite3Parameter>& parameters);

protected:
  /* What a step result means for the current row (one of SQLite's codes). */
  bool takeStepResult(int result, bool& more_tuples);

private:
  /* The commands kept prepared, in the order of their texts
   * (sqlite3conn.cpp); a savepoint's ROLLBACK TO runs its RELEASE after
   * it. */
  enum eCommand {
    kBegin,
    kBeginImmediate,
    kCommit,
    kRollback,
    kBeginSavepoint,
    kReleaseSavepoint,
    kRollbackToSavepoint,
    kStatementSavepoint,
    kReleaseStatementSavepoint,
    kRollbackToStatementSavepoint,
    kCommandCount
  };

  bool openDatabase(const std::string& path, const std::string& key);
  bool openedForWriting(const std::string& path, int open_error);
  bool prepareQuery(const std::string& text, const std::vector<int32_t>* numbers);
  int keptQuery(const std::string& shape, KeptStatement*& kept);
  bool bindParameters();
  int stepFirst();
  int prepareVersionRead();
  int beginGroupTransaction();
  void endGroupTransaction();
  void releaseGroupRead();
  static int noteSchemaChange(void* connection, int action, const char*, const char*,
                              const char*, const char*);
  bool fileTakesKey();
  void commitBeforeClosing();
  void closeDatabase();
  bool endTransaction(eCommand command);
  bool refuseInLostTransaction();
  bool mayRun();
  bool mayRunEnding(bool ending);
  bool runText(const char* sql);
  bool execKept(eCommand command);
  bool readyForCommand(bool ending);
  bool runCommand(eCommand command);
  int runKept(eCommand command, std::string& text);
  void failCommand(int result, const std::string& text, bool ending);
  bool committedWithLockKept() const;
  void sayLockKept();
  static int waitForLock(void* connection, int count);
  bool waitOnce(int count);
  void restartWait();
  int lockResult(int result) const;
  std::string libraryText(int result) const;
  /* Why a transaction was lost, for what is said of it. */
  enum eLossCause {
    kLostToALock,
    kLostByTheLibrary,
    kLostToWritesRefused,
    kLostHalfWay,
    kLostEndingAStatement
  };
  /* The transaction's states (drawn at the top of this file). */
  enum eTransactionState {
    kNoTransaction,
    kCallerTransaction,
    kCallerStatement,
    kCallerStatementLost,
    kCallerLost,
    kStatementTransaction,
    kStatementOperation,
    kStatementOperationLost,
    kStatementLost,
  };
  /* What the last look at the file found: it leads to the file opened; the
   * look failed (nothing runs on the file until the next look); the name
   * leads elsewhere (nothing runs on the file until another is opened). */
  enum eFileState { kFileSeen, kFileUnseen, kFileMoved };
  static bool moveAllowed(eTransactionState from, eTransactionState to);
  void moveTo(eTransactionState next);
  void checkState() const;
  bool holdsTransaction() const;
  bool transactionLost() const;
  bool transactionBegun() const;
  bool inStatementTransaction() const;
  bool inStatementSavepoint() const;
  bool inOperationSavepoint() const;
  eTransactionState afterBegunEnds() const;
  void loseTransaction();
  void loseTransactionFor(eLossCause cause);
  bool beginStatementSavepoint();
  bool endStatementSavepoint(eCommand command, eLossCause cause);
  const char* lossSentence() const;
  void failBusy(const std::string& text);
  void appendLibraryError(int result, const std::string& text);
  void sayLibraryError(const std::string& text);
  void noteFailureInTheLibrary(int result);
  bool transactionEndedByTheLibrary() const;
  void sayLoss();
  void startStatement();
  int stepQuery();
  static bool endsTransaction(eCommand command);
  std::string unseenSentence(const char* end) const;
  void keepNameIdentity(bool found_before);
  bool failRemoval(const char* what, const std::string& path);
  bool fileToUse(const std::string& path);
  void failPrepare(int result);
  bool runMaintenance(const char* sql);
  void forgetStatements();

  /* The transaction's state, and the values that go with it: why it was
   * lost (in a lost state), and whether the statement (or call) has said
   * what was lost. */
  eTransactionState m_state;
  eLossCause m_lossCause;
  bool m_lossSaid;
  /* The file's name, made absolute but with its links as given, and the
   * device and inode it led to when the file was opened; not known
   * without a file, and for a database in memory or a temporary one. */
  std::string m_name;
  bool m_nameKnown;
  uint64_t m_nameDevice;
  uint64_t m_nameInode;
  /* The path SQLite resolved at open, by which it keeps the journal;
   * known with the name.  Whether it is another text than the name (a
   * name with links): then each is looked at. */
  std::string m_libraryPath;
  bool m_twoPaths;
  /* What the last look found; the errno of a look that failed, and
   * whether a refusal has said it. */
  eFileState m_fileState;
  int m_unseenError;
  bool m_unseenSaid;
  /* The journal is set to end in place (JOURNAL_IN_PLACE). */
  bool m_journalInPlace;
  /* The layer's count of journal refusals when this connection last took
   * one (codecJournalRefusalCount). */
  uint64_t m_journalRefusalsSeen;
  /* How many statements are entered and not left. */
  int32_t m_statementDepth;
  /* How long the statement (or call) has waited for locks so far, and
   * whether a lock was refused in it since. */
  int64_t m_waitedMicroseconds;
  bool m_lockRefused;
  std::function<void(int64_t, bool)> m_lockWaitHook;
  int32_t m_busyTimeout;
  sqlite3* m_pDB;
  sqlite3_stmt* m_pStmt;
  int32_t m_nTupleCount;
  bool m_bHasRow;
  bool m_bConnectionOk;
  /* Queries (legacy preparer) and the repeated statements
   * (second preparer, whose failed steps tell the library's text). */
  std::unique_ptr<StatementCache> m_queries;
  std::unique_ptr<StatementCache> m_repeated;
  /* The current statement when it is a kept query; else m_pStmt is
   * owned. */
  KeptStatement* m_current;
  /* The shape of the current query and the parameters bound to it, kept
   * for a statement prepared again (and their room for the next query);
   * whether it has not been stepped since. */
  std::string m_shape;
  std::vector<SQLite3Parameter> m_parameters;
  bool m_firstStep;
  /* The query that execSelectBound announced to execSelect. */
  const std::string* m_announcedQuery;
  const std::string* m_announcedShape;
  const std::vector<int32_t>* m_announcedNumbers;
  /* A statement changed the schema: the kept statements go. */
  bool m_schemaChanged;
  int32_t m_readGroupDepth;
  /* Whether the group's read transaction is held, by m_groupRead (PRAGMA
   * data_version) stepped to its row. */
  bool m_groupTransaction;
  sqlite3_stmt* m_groupRead;
  /* The kept commands, each null until its first use. */
  sqlite3_stmt* m_commands[kCommandCount];
  /* How many files this connection has opened: with the library's data
   * version, the version that readVersion tells. */
  uint32_t m_filesOpened;
  bool m_fileUnseenAtOpen;
};

/* Whether the default VFS says that the path exists. */
bool fileExists(const char* path);

/* Which of a database's file and its journal an open with create set
 * would make, looked at before it: those whose names lead to nothing now,
 * not even a link.  A name that cannot be looked at is taken to lead to a
 * file, which is never removed. */
MadeFiles filesToBeMade(const std::string& db_name);

/* The call with which a connection looks at its file's paths, stat unless
 * a test puts another in its place (null: stat again), to make the look
 * fail as a file system can.  For every connection of the process. */
void setDatabaseFileLook(int (*look)(const char* path, struct stat* found));

#endif
