#include "monadex/storage/sqlite3omfdb.h"

#include <cstdio>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/storage/sqlite3conn.h"

namespace {

/* The default database: no file is open under it. */
const char DEFAULT_DB_NAME[] = "omf";

const int SEQUENCE_COUNT = 3;
const int OBJECT_ID_D_SEQUENCE = 0;

std::string sequenceTable(int sequence) { return "sequence_" + long2string(sequence); }

std::string createSequenceTableSQL(int sequence) {
  return "CREATE TABLE " + sequenceTable(sequence) +
         " (\n"
         "   sequence_value INTEGER PRIMARY KEY\n"
         ")";
}

std::string insertSequenceRowSQL(int sequence) {
  return "INSERT INTO " + sequenceTable(sequence) +
         " (sequence_value)\n"
         "VALUES ( 0 )";
}

std::string incrementSequenceSQL(int sequence) {
  return "UPDATE " + sequenceTable(sequence) + " SET sequence_value = sequence_value + 1;";
}

std::string selectSequenceSQL(int sequence) {
  return "SELECT sequence_value FROM " + sequenceTable(sequence) + ";";
}

std::string setSequenceSQL(int sequence, int32_t value) {
  return "UPDATE " + sequenceTable(sequence) + " SET sequence_value = " + long2string(value) +
         ";";
}

}  // namespace

SQLite3OmfDB::SQLite3OmfDB(const std::string& db_name, const std::string& key)
    : OmfDB(kSQLite3) {
  m_maxTableNameLength = 1024;
  m_pConnection.reset(new SQLite3OmfConnection(db_name, key));
  SQLite3OmfDB::useDatabase(db_name, key, false);
}

SQLite3OmfDB::~SQLite3OmfDB() = default;

SQLite3OmfConnection& SQLite3OmfDB::connection() {
  return static_cast<SQLite3OmfConnection&>(*m_pConnection);
}

/*
 * Opening, creating and dropping.
 */

bool SQLite3OmfDB::useDatabase(const std::string& db_name, const std::string& key,
                               bool create) {
  static const char METHOD[] = "SQLite3OmfDB::useDatabase";
  if (!connection().useDatabase(db_name, key, create)) {
    /* A file that could not be looked at may well be there: its cause,
     * said by the connection, is the whole answer. */
    if (!connection().fileUnseenAtOpen()) {
      appendLocalError(std::string(METHOD) +
                       ": Either an error or occurred, or database does not exist.  "
                       "If the latter, use CREATE DATABASE first.\n");
    }
    return false;
  }
  if (db_name != DEFAULT_DB_NAME) {
    const std::string sql = "PRAGMA synchronous = OFF";
    if (!m_pConnection->execCommand(sql)) {
      failQuery(METHOD, sql);
      connection().abandonDatabase();
      return false;
    }
  }
  /* SQLite opens any file and reads it only when asked: a file that is no
   * database of ours, or one scrambled under another key, shows here.
   * Keeping it open would let the next statement write into it. */
  if (!OmfDB::useDatabase(db_name, key, create)) {
    connection().abandonDatabase();
    return false;
  }
  return m_pConnection->connectionOk();
}

bool SQLite3OmfDB::createDatabase(const std::string& db_name, eCharset charset,
                                  const std::string& key) {
  static const char METHOD[] = "SQLite3OmfDB::createDatabase";
  if (!canUseCharset(charset)) {
    appendLocalError(std::string(METHOD) + ": Cannot use this charset with this backend.\n");
    return false;
  }
  const MadeFiles made = filesToBeMade(db_name);
  try {
    if (useDatabase(db_name, key, true) && checkNotInitialized(METHOD) &&
        initializeDatabase(db_name, key)) {
      return true;
    }
    letGoOfUnfinished(db_name, made);
    return false;
  } catch (...) {
    /* No memory, most likely: what was made goes all the same. */
    letGoOfUnfinished(db_name, made);
    throw;
  }
}

/* A failed creation leaves no half-made database behind: a file it made
 * is closed, its lock let go, and removed, so that the name is free for
 * the next try.  A file that was there before stays in use as it is (its
 * writes rolled back), and so does the default name, which has none. */
void SQLite3OmfDB::letGoOfUnfinished(const std::string& db_name, const MadeFiles& made) {
  if (!made.file || db_name == DEFAULT_DB_NAME) {
    return;
  }
  connection().removeMadeDatabase(db_name, made);
  emptyCaches();
}

bool SQLite3OmfDB::dropDatabase(const std::string& db_name) {
  static const char METHOD[] = "SQLite3OmfDB::dropDatabase";
  if (!fileExists(db_name.c_str())) {
    appendLocalError(std::string(METHOD) + ": database name did not exist.\n" +
                     "Could not switch database context to '" + db_name + "'\n");
    return false;
  }
  if (!useDatabase(DEFAULT_DB_NAME, "", false)) {
    return failStep(METHOD, "useDatabase 'omf'");
  }
  if (std::remove(db_name.c_str()) != 0) {
    appendLocalError("Could not remove file '" + db_name + "'.");
    return false;
  }
  std::remove((db_name + "-journal").c_str());
  return true;
}

void SQLite3OmfDB::isValidDatabaseName(const std::string& db_name, bool& is_valid) {
  is_valid = db_name.find('\0') == std::string::npos;
}

eCharset SQLite3OmfDB::getDefaultCharset() { return kCSUTF8; }

bool SQLite3OmfDB::canUseCharset(eCharset charset) { return charset == kCSUTF8; }

/*
 * Sequences: each table holds the id given out last.
 */

bool SQLite3OmfDB::createSequenceTables() {
  /* The method texts are the stored forms that callers match. */
  static const char CREATE_METHOD[] = "SQLite3OmfDB::createSequenceTables118";
  static const char INSERT_METHOD[] = "SQLite3OmfDB::CreateSequenceTables";
  if (!m_pConnection) {
    return false;
  }
  OwnTransaction transaction(*this);
  for (int sequence = 0; sequence < SEQUENCE_COUNT; ++sequence) {
    const std::string sql = createSequenceTableSQL(sequence);
    if (!m_pConnection->execCommand(sql)) {
      return failQuery(CREATE_METHOD, sql);
    }
  }
  for (int sequence = 0; sequence < SEQUENCE_COUNT; ++sequence) {
    const std::string sql = insertSequenceRowSQL(sequence);
    if (!m_pConnection->execCommand(sql)) {
      return failQuery(sequence == 0 ? CREATE_METHOD : INSERT_METHOD, sql);
    }
  }
  if (!transaction.commit()) {
    return failStep("SQLite3OmfDB::createSequenceTables", "commitTransaction");
  }
  return true;
}

bool SQLite3OmfDB::getNextID(int sequence, int32_t& id) {
  static const char METHOD[] = "SQLite3OmfDB::getNextID";
  if (!m_pConnection) {
    return false;
  }
  OwnTransaction transaction(*this);
  const std::string increment = incrementSequenceSQL(sequence);
  if (!m_pConnection->execCommand(increment)) {
    return failQuery(METHOD, increment);
  }
  int32_t value = 0;
  bool found = false;
  if (!selectFirstInteger(METHOD, selectSequenceSQL(sequence), found, value)) {
    return false;
  }
  if (!found) {
    return failAccessTuple(METHOD);
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  id = value;
  return true;
}

bool SQLite3OmfDB::setNextObjectID_DIfNotHigher(id_d_t next_id_d) {
  static const char METHOD[] = "SQLite3OmfDB::setNextObjectID_DIfNotHigher";
  if (!m_pConnection) {
    return false;
  }
  OwnTransaction transaction(*this);
  int32_t current = 0;
  bool found = false;
  if (!selectFirstInteger(METHOD, selectSequenceSQL(OBJECT_ID_D_SEQUENCE), found, current)) {
    return false;
  }
  if (!found) {
    return fail(std::string(METHOD) + ": there were no results.\n");
  }

  /* In 64 bits: next_id_d - 1 must not wrap for the smallest id_d. */
  const int64_t last_given = static_cast<int64_t>(next_id_d) - 1;
  if (current < last_given) {
    const std::string update =
        setSequenceSQL(OBJECT_ID_D_SEQUENCE, static_cast<int32_t>(last_given));
    if (!m_pConnection->execCommand(update)) {
      return failQuery(METHOD, update);
    }
  }
  if (!transaction.commit()) {
    return failStep(METHOD, "commitTransaction");
  }
  return true;
}

/*
 * Quoting.
 */

std::string SQLite3OmfDB::escapeStringForSQL(const std::string& text) {
  std::string literal;
  literal.reserve(text.size() * 2 + 3);
  literal += '\'';
  for (char c : text) {
    if (c == '\'') {
      literal += '\'';
    }
    literal += c;
  }
  literal += '\'';
  return literal;
}

bool SQLite3OmfDB::comparisonOpIsSupported(eComparisonOp op, eEVKind kind) {
  if (op == kTilde || op == kNotTilde) {
    return kind == kEVString;
  }
  return OmfDB::comparisonOpIsSupported(op, kind);
}

uint32_t SQLite3OmfDB::getMaxStringSetJoins() { return 0; }
