/*
 * The backend connection: the one road from the database layer to an SQL
 * library.
 *
 * Every OmfDB owns one connection and runs all of its SQL text through it:
 * commands, queries whose rows it steps through column by column, and at
 * most one transaction at a time.  Failures answer false and append a text
 * to the connection's local error text, each as a sentence of its own
 * (joinSentences); only the database layer empties that text.
 *
 * Repeated queries: a query whose numbers change from call to call (a
 * window of monads, say) may also be given as its shape, the same text
 * with "?" for each of those numbers, and the numbers in order
 * (execSelectBound).  A connection that keeps prepared statements runs the
 * shape with the numbers bound, so that every call with the same shape
 * parses nothing; one that does not runs the literal text.  The rows, the
 * failures and their texts are those of execSelect on the literal text.
 * A command written again and again with other values (an object's
 * update) is given the same way (execCommandBound), and runs as
 * execCommand on its literal text would.
 *
 * Read groups: the queries run between beginReadGroup and the matching
 * endReadGroup (groups nest; the outermost counts) may share one read
 * transaction, instead of one each.  The connection begins it at the first
 * query of the group when no transaction is open, and ends it at the end of
 * the group, or before anything else than a query runs (a command, a
 * transaction begun, a vacuum): so a group never holds a write, never
 * reaches into a transaction that someone begins, and a transaction open
 * already is used as it is.  By default a group changes nothing.
 *
 * Statements: the database layer's statements (OmfDB::beginStatement)
 * compare the version under a lock they keep to their end.  A reading
 * statement is a read group whose read transaction it takes at once
 * (lockReadGroup).  A writing statement outside a transaction takes the
 * write lock first (beginStatementWrite): a transaction that holds it to
 * the statement's end (endStatementWrite), in which the transactions that
 * operations begin are nested, each all or nothing as without it.  In a
 * transaction of the caller's a writing statement is all or nothing within
 * that transaction: one that fails is rolled back to its start
 * (undoStatementWrite), and the transaction goes on.
 */
#ifndef OMF_CONNECTION_H
#define OMF_CONNECTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* What a look at the database file found (lookAtDatabaseFile). */
enum eDatabaseFileLook { kFileIsTheDatabase, kFileReplaced, kFileNotLookedAt };

/* Puts more after text as a sentence of its own: after a blank when text
 * ends a sentence, after ". " when it does not, and as it is when text is
 * empty or ends a line.  The one place where two error texts meet, so that
 * a library's text and the engine's sentence after it never run
 * together. */
void joinSentences(std::string& text, const std::string& more);

class OmfConnection {
public:
  OmfConnection() = default;
  OmfConnection(const OmfConnection&) = delete;
  OmfConnection& operator=(const OmfConnection&) = delete;
  virtual ~OmfConnection();

  /* The virtual operations keep this order; backends rely on it. */
  virtual bool connectionOk() = 0;
  virtual bool execSelect(const std::string& query) = 0;
  virtual bool execCommand(const std::string& query) = 0;
  virtual bool errorMessage(std::string& remote_error) = 0;
  virtual bool beginTransaction() = 0;
  virtual bool commitTransaction() = 0;
  virtual bool abortTransaction() = 0;
  virtual int32_t getTupleCount() = 0;
  virtual bool getNextTuple(bool& more_tuples) = 0;
  virtual bool hasMoreTuples() = 0;
  virtual bool accessTuple(int column, std::string& value) = 0;
  virtual bool accessTuple(int column, int32_t& value) = 0;
  virtual bool accessTuple(int column, bool& value) = 0;
  virtual void finalize() = 0;
  /* Nothing calls it; it keeps its place among the operations. */
  virtual bool defaultFalseHook(int32_t, int32_t);

  /* Added after the operations above, in this order. */
  /* execSelect(query), where shape is query with "?" for each of the
   * numbers (see above).  By default: execSelect(query). */
  virtual bool execSelectBound(const std::string& query, const std::string& shape,
                               const std::vector<int32_t>& numbers);
  /* See above; by default they do nothing. */
  virtual void beginReadGroup();
  virtual void endReadGroup();
  /* What accessTuple(column, string) gives, without a copy: the text stays
   * valid until the next column read or step.  By default read through
   * accessTuple(column, string) into a buffer of the connection. */
  virtual bool accessTupleText(int column, const char*& text, size_t& length);
  /* Within a read group, the version of the database that the group's
   * transaction reads (taking its read lock now when no query has yet): a
   * number that stays the same exactly as long as nothing changes the
   * database, through this connection or any other.  False when there is
   * none to tell (outside a group, or in a transaction of the caller's);
   * by default always. */
  virtual bool readVersion(uint64_t& version);
  /* Whether execSelectBound and execCommandBound run the shape with the
   * numbers bound, and read their literal text for nothing else: then a
   * caller may give the shape in its place and make the literal text only
   * for a failure's report.  By default false. */
  virtual bool bindsParameters() const;
  /* A number that changes whenever another connection commits a change to
   * the database, to its rows or to its schema, and with every file
   * opened; this connection's own commits leave it as it is.  The
   * database layer keeps its caches while it stays the same.  Read within
   * a read group, it is read in the group's transaction (taking its read
   * lock now when no query has yet) and holds for all the group reads; in
   * a transaction of the caller's it holds until that ends; elsewhere it
   * tells the database as it was at that moment.  False when there is none
   * to tell; by default always. */
  virtual bool externalVersion(uint64_t& version);
  /* Within a read group and outside a transaction: takes the group's read
   * transaction now, rather than at the group's first query.  False, with
   * the library's text, when the lock could not be had (another
   * connection held it past the busy time-out); by default true. */
  virtual bool lockReadGroup();
  /* Outside a transaction: begins the transaction of a writing statement,
   * which holds the write lock from now on (see above); false, with the
   * library's text, when the lock could not be had.  In a transaction of
   * the caller's: marks the statement's start within it, to which a
   * failure rolls back; false, with the library's text, when that could
   * not be done.  By default true. */
  virtual bool beginStatementWrite();
  /* Commits what the statement's transaction holds, whether the statement
   * succeeded or not (what its operations rolled back is gone already),
   * or in a transaction of the caller's keeps what the statement wrote
   * there; false, with the library's text, when that could not be done,
   * and then nothing of the statement is stored.  True without such a
   * transaction, and by default. */
  virtual bool endStatementWrite();
  /* Before endStatementWrite, for a writing statement that failed in a
   * transaction of the caller's: what it wrote there is rolled back, and
   * the transaction goes on.  When that cannot be done, the caller's
   * transaction is rolled back and lost as after a lock, said with its
   * cause.  True when anything may have been rolled back (what the layer
   * cached since may be gone); false outside a transaction of the
   * caller's, where a failed statement's end is endStatementWrite's, and
   * by default. */
  virtual bool undoStatementWrite();
  /* Ends a writing statement that threw half-way: what it wrote cannot be
   * told from what it meant to, so nothing of it is committed: in a
   * transaction of the caller's it is rolled back as undoStatementWrite
   * does, and its own transaction is rolled back and lost as after a
   * lock.  By default nothing. */
  virtual void abandonStatementWrite();
  /* Looks whether the file opened as the database is still the one its
   * name leads to.  kFileReplaced when it is not (removed, another file
   * moved or made in its place, a link on its path pointed elsewhere):
   * once found, that stays until another file is opened, the transaction
   * in progress (the caller's or a statement's) has been rolled back, and
   * every operation on the file fails, so that no write lands in a file
   * that is no longer the database's.  kFileNotLookedAt when the look
   * itself failed (a folder not searchable, an I/O error): nothing is
   * known of the file, so every operation on it fails until the next look,
   * the first of them saying why (refuseUnseenFile), and the transaction
   * in progress stays.
   * kFileIsTheDatabase without a file, for a database in memory or a
   * temporary one, and by default. */
  virtual eDatabaseFileLook lookAtDatabaseFile();
  /* A database layer's statement begins or ends: between the two, all its
   * waits for locks share one busy time-out.  By default nothing. */
  virtual void enterStatement();
  virtual void leaveStatement();
  /* After a look that failed: says in the local error text why the
   * statement is not run, unless that was said since the look.  By
   * default nothing. */
  virtual void refuseUnseenFile();
  /* Whether a transaction begun through beginTransaction is still to be
   * ended by its owner, one that was lost too: false after its COMMIT or
   * ROLLBACK, also one that failed and ended it.  By default true: a
   * connection that cannot tell is asked to end it. */
  virtual bool transactionInProgress();
  /* execCommand(command), where shape is command with "?" for each of the
   * numbers (see above).  By default: execCommand(command). */
  virtual bool execCommandBound(const std::string& command, const std::string& shape,
                                const std::vector<int32_t>& numbers);

  /* Whether the look finds the file replaced. */
  bool databaseFileMoved() { return lookAtDatabaseFile() == kFileReplaced; }

  /* Joins the text to what is there as one more sentence (joinSentences). */
  void appendLocalError(const std::string& text);
  std::string getLocalError() const { return m_local_errormessage; }
  bool localErrorSays(const std::string& text) const {
    return m_local_errormessage.find(text) != std::string::npos;
  }
  /* Used by the database layer when it clears its own error text. */
  void clearLocalError() { m_local_errormessage.clear(); }

private:
  std::string m_local_errormessage;
  std::string m_textBuffer;
};

#endif
