/*
 * System calls failing beneath SQLite's unix layer, where a disk or a full
 * file system fails them, met by statements run as the program runs them
 * (through MonadexEnv, their answers and reports caught).  The layer turns
 * a failure into what the engine meets: a read's EIO into "database disk
 * image is malformed", after which the library writes nothing more in the
 * transaction; an open for writing that fails into a file opened to read
 * only.  Each case fails the n-th call of its kind within one statement,
 * for every n until the statement meets no n-th call, on a fresh copy of a
 * small file, plain and keyed, and checks what the user is told against
 * what the file holds:
 *   - a statement says its cause at most once, and a failed one says one;
 *   - a transaction whose COMMIT answers false, after statements that
 *     answered success, was said to be lost at the statement that lost it,
 *     and every statement after that is refused saying so;
 *   - the file holds exactly what the answers say, and passes the
 *     library's integrity check; no lock is held; the next transaction
 *     stores.
 * A COMMIT refused by a failure says why, even where its answer is a
 * table's "false"; a lock the system refuses to give back as a COMMIT
 * ends comes after the writes are stored: the COMMIT has committed, and
 * says so.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "support_database_snapshot.h"
#include "support_temp_folder.h"
#include "support_tql_run.h"

namespace {

const char kKey[] = "k3y-7by";
const char kMalformed[] = "database disk image is malformed";
const char kTransactionLost[] = "so the transaction was rolled back";

/* Two words and a phrase, of an object type with an enumeration feature. */
const char kSetup[] = "CREATE ENUMERATION colour = { red, green } GO "
                      "CREATE OBJECT TYPE [word gloss : STRING; hue : colour;] GO "
                      "CREATE OBJECT TYPE [phrase kind : INTEGER;] GO "
                      "CREATE OBJECT FROM MONADS = {1} WITH ID_D = 1 [word gloss := 'a';] GO "
                      "CREATE OBJECT FROM MONADS = {2} WITH ID_D = 2 [word gloss := 'b';] GO "
                      "CREATE OBJECT FROM MONADS = {1-2} WITH ID_D = 3 [phrase kind := 4;] GO";

const char kGlosses[] = "SELECT object_id_d || '=' || ftr_gloss FROM word_objects ORDER BY 1";

std::string keyOf(bool keyed) { return keyed ? kKey : ""; }

/* The small file, made once per key; each point runs on a copy. */
class Template {
public:
  explicit Template(bool keyed) : m_keyed(keyed) {
    EngineOnNewDatabase engine(kOKConsole, keyOf(keyed));
    const TQLRun made = engine.run(kSetup, false, true);
    EXPECT_TRUE(made.db_success && made.compiler_success) << made.err;
    m_bytes = readWholeFile(engine.path());
  }

  std::string copy(const TempFolder& folder) const {
    const std::string path = folder.file("t.db");
    writeWholeFile(path, m_bytes);
    return path;
  }

  bool keyed() const { return m_keyed; }

private:
  bool m_keyed;
  std::string m_bytes;
};

const Template& templateFor(bool keyed) {
  static const Template plain(false);
  static const Template scrambled(true);
  return keyed ? scrambled : plain;
}

std::vector<std::string> glossesOf(const std::string& path, bool keyed) {
  SQLite3OmfConnection reader(path, keyOf(keyed));
  return firstColumn(reader, kGlosses);
}

bool integrityHolds(const std::string& path, bool keyed) {
  SQLite3OmfConnection checker(path, keyOf(keyed));
  return firstColumn(checker, "PRAGMA integrity_check") == std::vector<std::string>{"ok"};
}

bool noLockHeld(const std::string& path, bool keyed) {
  SQLite3OmfConnection other(path, keyOf(keyed));
  other.setBusyTimeout(0);
  return other.execCommand("BEGIN IMMEDIATE") && other.execCommand("ROLLBACK");
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

/* One statement's answer: its success, the row of a transaction
 * statement's table, and what it said: the report of a failed statement
 * (which holds the backend's text), else the backend's text. */
struct Answer {
  bool success = false;
  std::string row;
  std::string said;
};

Answer answerOf(EngineOnDatabase& engine, const std::string& statement) {
  const TQLRun run = engine.run(statement, false, true);
  Answer answer;
  answer.success = run.db_success && run.compiler_success;
  const std::vector<std::string> rows = engine.resultRows();
  answer.row = answer.success && !rows.empty() ? rows[0] : "";
  answer.said = answer.success ? engine.db().getLocalError() : run.err;
  return answer;
}

/*
 * A read that fails with EIO, in a caller's transaction and alone.
 */

const char kUpdateOne[] = "UPDATE OBJECTS BY ID_DS = 1 [word gloss := 'one';] GO";
const char kUpdateTwo[] = "UPDATE OBJECTS BY ID_DS = 2 [word gloss := 'two';] GO";

struct ReadCase {
  const char* name;
  std::vector<std::string> statements;
  /* The statement whose reads fail in turn. */
  size_t failing;
};

const ReadCase kReadCases[] = {
    {"ARead",
     {"BEGIN TRANSACTION GO", kUpdateOne, "SELECT ALL OBJECTS WHERE [phrase] GO", kUpdateTwo,
      "COMMIT TRANSACTION GO"},
     2},
    {"AWrite",
     {"BEGIN TRANSACTION GO", kUpdateOne, "SELECT ALL OBJECTS WHERE [phrase] GO", kUpdateTwo,
      "COMMIT TRANSACTION GO"},
     1},
    {"ALoneWrite", {kUpdateOne}, 0},
};

/* What the file must hold after the answers: the updates that answered
 * success, when the transaction (if any) committed. */
std::vector<std::string> glossesAnswered(const ReadCase& c,
                                         const std::vector<Answer>& answers) {
  const bool transaction = c.statements.size() > 1;
  const bool committed = !transaction || answers.back().row == "true";
  const bool one = committed && answers[transaction ? 1 : 0].success;
  const bool two = committed && transaction && answers[3].success;
  return {one ? "1=one" : "1=a", two ? "2=two" : "2=b"};
}

/* Runs the case with the n-th read of the failing statement failing;
 * whether it was met. */
bool runReadPoint(const ReadCase& c, const Template& file, long n) {
  SCOPED_TRACE(std::string(c.name) + (file.keyed() ? " keyed" : " plain") + ", read " +
               std::to_string(n) + " fails");
  TempFolder folder;
  const std::string path = file.copy(folder);
  std::vector<Answer> answers;
  bool fired = false;
  {
    EngineOnDatabase engine(kOKConsole, path, keyOf(file.keyed()));
    for (size_t i = 0; i < c.statements.size(); ++i) {
      if (i != c.failing) {
        answers.push_back(answerOf(engine, c.statements[i]));
        continue;
      }
      armSystemCallFault("pread64", EIO, n);
      answers.push_back(answerOf(engine, c.statements[i]));
      fired = disarmFault();
    }
    if (c.statements.size() > 1 && answers.back().row != "true") {
      /* A COMMIT that answered false leaves nothing to end. */
      EXPECT_TRUE(answerOf(engine, "ABORT TRANSACTION GO").success);
    }
  }

  std::string told;
  for (size_t i = 0; i < answers.size(); ++i) {
    told += "statement " + std::to_string(i) +
            (answers[i].success ? " succeeded" : " failed") + " (" + answers[i].row + "):\n" +
            answers[i].said + "\n";
  }
  SCOPED_TRACE(told);
  bool lost = false;
  for (size_t i = 0; i < answers.size(); ++i) {
    const Answer& answer = answers[i];
    EXPECT_LE(occurrences(answer.said, kMalformed), 1u) << "statement " << i;
    if (!answer.success) {
      EXPECT_TRUE(answer.said.find(kMalformed) != std::string::npos ||
                  answer.said.find(kTransactionLost) != std::string::npos)
          << "statement " << i << " failed without a cause";
    }
    if (lost && i + 1 < answers.size()) {
      EXPECT_FALSE(answer.success) << "statement " << i << " ran in a lost transaction";
    }
    lost = lost || answer.said.find(kTransactionLost) != std::string::npos;
  }
  if (c.statements.size() > 1 && answers.back().row != "true") {
    /* Whatever answered success before is gone: that was said where the
     * failure was met, and the COMMIT says it again. */
    EXPECT_NE(answers[c.failing].said.find(kTransactionLost), std::string::npos)
        << "the transaction was dropped unsaid";
    EXPECT_NE(answers.back().said.find(kTransactionLost), std::string::npos)
        << "the COMMIT said not why";
  }
  if (!fired) {
    for (const Answer& answer : answers) {
      EXPECT_TRUE(answer.success) << "a statement failed with nothing failing";
    }
  }
  EXPECT_EQ(glossesOf(path, file.keyed()), glossesAnswered(c, answers));
  EXPECT_TRUE(integrityHolds(path, file.keyed()));
  EXPECT_TRUE(noLockHeld(path, file.keyed()));

  EngineOnDatabase next(kOKConsole, path, keyOf(file.keyed()));
  const TQLRun stored =
      next.run("BEGIN TRANSACTION GO " + std::string(kUpdateTwo) + " COMMIT TRANSACTION GO",
               false, true);
  EXPECT_TRUE(stored.db_success && stored.compiler_success) << stored.err;
  EXPECT_EQ(glossesOf(path, file.keyed())[1], "2=two")
      << "the next transaction stored nothing";
  return fired;
}

class ReadFailures : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFailures, LoseTheTransactionSaidOnceOrLeaveItWhole) {
  for (bool keyed : {false, true}) {
    long n = 1;
    while (runReadPoint(GetParam(), templateFor(keyed), n) && !HasFailure()) {
      ++n;
    }
    EXPECT_GT(n, 1) << "no read was met";
    std::printf("%s %s: %ld reads failed in turn\n", GetParam().name,
                keyed ? "keyed" : "plain", n - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(InAStatement, ReadFailures, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) {
                           return std::string(param.param.name);
                         });

/* A read that fails while CREATE OBJECTS checks the constant of an
 * enumeration is a failure of the database, said with its cause, never
 * one of the text. */
TEST(SystemCallFailures, ATypeCheckThatCannotReadFailsAsTheDatabase) {
  const char kCreate[] = "CREATE OBJECTS WITH OBJECT TYPE [word] "
                         "CREATE OBJECT FROM MONADS = {5} [gloss := 'x'; hue := green;] GO";
  const Template& file = templateFor(false);
  bool fired = true;
  for (long n = 1; fired && !HasFailure(); ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " fails");
    TempFolder folder;
    EngineOnDatabase engine(kOKConsole, file.copy(folder));
    TQLRun run;
    armSystemCallFault("pread64", EIO, n);
    run = engine.run(kCreate, false, true);
    fired = disarmFault();
    EXPECT_EQ(run.err.find("failed with compiler error"), std::string::npos) << run.err;
    EXPECT_EQ(occurrences(run.err, kMalformed), run.db_success ? 0u : 1u) << run.err;
  }
}

/* The library opens a file it fails to open for writing to read only:
 * USE fails then, saying why, rather than answering success and refusing
 * every write after it with no cause. */
TEST(SystemCallFailures, AnOpenForWritingThatFailsFailsTheUse) {
  const struct {
    int error;
    const char* said;
  } cases[] = {{EIO, "Input/output error"}, {ENOSPC, "No space left on device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    TempFolder folder;
    const std::string path = templateFor(false).copy(folder);
    EngineOnDatabase engine(kOKConsole, "omf");
    TQLRun use;
    armSystemCallFault("open", c.error, 1);
    use = engine.run("USE DATABASE '" + path + "' GO", false, true);
    EXPECT_TRUE(disarmFault());
    EXPECT_FALSE(use.db_success);
    EXPECT_EQ(occurrences(use.err, c.said), 1u) << use.err;
    const TQLRun again =
        engine.run("USE DATABASE '" + path + "' GO " + kUpdateOne, false, true);
    EXPECT_TRUE(again.db_success && again.compiler_success) << again.err;
    EXPECT_EQ(glossesOf(path, false)[0], "1=one");
  }
}

/* CREATE DATABASE whose writes fail in turn says the write's cause, and
 * nothing of the tables it asked about before it made them, nor of a
 * rollback there was no transaction for. */
TEST(SystemCallFailures, ACreateDatabaseWhoseWriteFailsSaysOnlyItsCause) {
  bool fired = true;
  for (long n = 1; fired && !HasFailure(); ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    TempFolder folder;
    EngineOnDatabase engine(kOKConsole, "omf");
    TQLRun run;
    armSystemCallFault("pwrite64", EIO, n);
    run = engine.run("CREATE DATABASE '" + folder.file("new.db") + "' GO", false, true);
    fired = disarmFault();
    EXPECT_TRUE(run.db_success || occurrences(run.err, "disk I/O error") == 1) << run.err;
    EXPECT_EQ(run.err.find("no such table"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("No transaction in progress"), std::string::npos) << run.err;
  }
}

/*
 * A COMMIT that meets a failure: every fcntl and every write of the
 * COMMIT (a lone statement's, or the caller's) failing in turn.
 */

const char kLockKept[] = "could not be let go";
const char kReport[] = "ERROR: Database error while executing query:";

struct EndCase {
  const char* name;
  std::vector<std::string> statements;
};

const EndCase kEndCases[] = {
    {"ACallersCommit", {"BEGIN TRANSACTION GO", kUpdateOne, "COMMIT TRANSACTION GO"}},
    {"ALoneWrite", {kUpdateOne}},
};

struct EndColumn {
  const char* call;
  int error;
  /* The library's text of the failure. */
  const char* said;
  /* Some point lets go of the lock only after the writes are stored. */
  bool keepsLock;
};

const EndColumn kEndColumns[] = {
    {"fcntl", EIO, "disk I/O error", true},
    {"fcntl", EACCES, "disk I/O error", true},
    {"pwrite64", EIO, "disk I/O error", false},
    {"pwrite64", ENOSPC, "database or disk is full", false},
};

/* What a point came to: the call was met; the COMMIT answered false or
 * failed; it answered stored and said the lock was kept. */
struct EndPoint {
  bool met = false;
  bool refused = false;
  bool lockKept = false;
};

/* Runs the case with the n-th call of the column failing in its last
 * statement, and checks what it answered and said against the file. */
EndPoint runEndPoint(const EndCase& c, bool keyed, const EndColumn& column, long n) {
  SCOPED_TRACE(std::string(c.name) + (keyed ? " keyed, " : " plain, ") + column.call + " " +
               std::strerror(column.error) + " at call " + std::to_string(n));
  TempFolder folder;
  const std::string path = templateFor(keyed).copy(folder);
  EngineOnDatabase engine(kOKConsole, path, keyOf(keyed));
  for (size_t i = 0; i + 1 < c.statements.size(); ++i) {
    EXPECT_TRUE(answerOf(engine, c.statements[i]).success) << c.statements[i];
  }
  EndPoint point;
  TQLRun run;
  armSystemCallFault(column.call, column.error, n);
  run = engine.run(c.statements.back(), false, true);
  point.met = disarmFault();
  const bool success = run.db_success && run.compiler_success;
  const std::vector<std::string> rows = engine.resultRows();
  const bool lone = c.statements.size() == 1;
  const bool stored = success && (lone || (!rows.empty() && rows[0] == "true"));
  point.refused = !stored;
  point.lockKept = occurrences(run.err, kLockKept) == 1;
  SCOPED_TRACE("answered " + std::string(stored ? "stored" : "not stored") + ", said:\n" +
               run.err);

  EXPECT_EQ(glossesOf(path, keyed)[0], stored ? "1=one" : "1=a")
      << "the file is not what the answer says";
  EXPECT_LE(occurrences(run.err, kLockKept), 1u);
  if (stored) {
    EXPECT_EQ(run.err.find(kReport), std::string::npos) << "a stored COMMIT said it failed";
    EXPECT_EQ(occurrences(run.err, column.said), occurrences(run.err, kLockKept));
  } else {
    /* Refused, in its table or as a failure: said once, with its cause,
     * in a report that names it. */
    EXPECT_EQ(occurrences(run.err, kReport), 1u);
    EXPECT_NE(run.err.find(c.statements.back().substr(0, 18)), std::string::npos);
    EXPECT_EQ(occurrences(run.err, column.said), 1u) << "the cause is not said once";
    EXPECT_EQ(occurrences(run.err, kLockKept), 0u);
  }
  if (!point.met) {
    EXPECT_TRUE(stored) << "nothing failed";
  }
  EXPECT_TRUE(noLockHeld(path, keyed)) << "a lock is held while the engine lives";
  if (!lone && !stored) {
    answerOf(engine, "ABORT TRANSACTION GO");
  }
  EXPECT_TRUE(answerOf(engine, kUpdateTwo).success);
  EXPECT_EQ(glossesOf(path, keyed)[1], "2=two") << "the next statement stored nothing";
  EXPECT_TRUE(integrityHolds(path, keyed));
  return point;
}

class EndFailures : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndFailures, AnswerWhatIsStoredAndSayWhyOnce) {
  bool refused = false;
  for (const bool keyed : {false, true}) {
    for (const EndColumn& column : kEndColumns) {
      bool lockKept = false;
      long n = 1;
      for (EndPoint point; (point = runEndPoint(GetParam(), keyed, column, n)).met &&
                           !HasFailure();
           ++n) {
        refused = refused || point.refused;
        lockKept = lockKept || point.lockKept;
      }
      EXPECT_EQ(lockKept, column.keepsLock)
          << column.call << ": the lock was said kept after stored writes";
    }
  }
  EXPECT_TRUE(refused) << "no point refused the COMMIT";
}

INSTANTIATE_TEST_SUITE_P(AtTheEnd, EndFailures, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
