/*
 * Every allocation and every I/O call a statement makes, failing in turn.
 *
 * For each kind of statement (a create, an update by id and by monads, a
 * delete, a read, a schema statement, and a caller's transaction of
 * several), on a plain and on a keyed file, the n-th C++ allocation, the
 * n-th allocation of the SQLite library, and the n-th I/O call of the page
 * layer (with EIO, and with ENOSPC) fail, for every n until the statement
 * runs through without meeting the n-th call.  After each:
 *   - the process lives, and the engine answered (a failed statement; no
 *     std::bad_alloc reaches the caller);
 *   - the file holds what the statements that answered success put there,
 *     all of a transaction or none of it, never a part, and passes the
 *     library's integrity check;
 *   - a failed statement says its cause, and says no text twice;
 *   - no lock is held: another connection may write at once;
 *   - the same engine stores the next statement.
 *
 * The file is read by a connection of its own (which plays back a journal
 * left hot, as any next user would).  Every point of the I/O calls and of
 * the library's allocations is run (a few dozen to a thousand a kind, some
 * seconds to a minute): a fault may lie at one call alone, such as a row of a
 * cache's read.  The C++ allocations, thousands a kind, are sampled with a
 * stride from a seed (MORPHODRILL_TEST_SEED, else a new one, said in the
 * test's output), the first and last point always among them.
 * MORPHODRILL_FAULT_SWEEP=full runs every point of every mode;
 * MORPHODRILL_FAULT_SWEEP=sampled samples every mode, for the program's
 * whole, shuffled run, which looks for what one test leaves for another.
 * A full sweep stopped at a point is taken up there with
 * MORPHODRILL_FAULT_FROM=n; MORPHODRILL_FAULT_TRACE prints the stack of
 * each call made to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <iterator>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "support_database_snapshot.h"
#include "support_tql_run.h"

/* A C++ allocation failing in a grammar rule's action loses what that
 * rule had not yet handed on (the parser cannot tell which of its values
 * the action had taken), as the parser's own failing-allocation test
 * allows; the values a parse leaves whole are checked there.  Every other
 * leak of a failed statement counts here. */
extern "C" const char* __lsan_default_suppressions() {
  return "leak:parseTQL\n";
}

namespace {

const char kKey[] = "0x1b2c3d4e 0x00000001 0x2c3d4e5f 0x00000003 "
                    "0x3d4e5f60 0x00000005 0x4e5f6071 0x00000007";

/* The statements of one kind, run one after the other; a kind of several
 * is a caller's transaction, opened by its first and ended by its last. */
struct StatementKind {
  const char* name;
  std::vector<std::string> statements;
};

const StatementKind kKinds[] = {
    {"Create",
     {"CREATE OBJECT FROM MONADS = {400-401} [word surface := \"new\"; gloss := \"a new "
      "word\"; lemma := 7;] GO"}},
    {"UpdateById", {"UPDATE OBJECTS BY ID_DS = 1150 [word gloss := \"changed\"; lemma := 9;] GO"}},
    {"UpdateByMonads", {"UPDATE OBJECTS BY MONADS = {100-140} [word gloss := \"by monads\";] GO"}},
    {"Delete", {"DELETE OBJECTS BY ID_DS = 1200 [word] GO"}},
    {"Read", {"SELECT ALL OBJECTS WHERE [word lemma > 100 GET gloss] GO"}},
    {"Schema", {"CREATE OBJECT TYPE [clause kind : INTEGER; text : STRING FROM SET;] GO"}},
    {"Transaction",
     {"BEGIN TRANSACTION GO", "UPDATE OBJECTS BY ID_DS = 1002 [word gloss := \"first\";] GO",
      "SELECT ALL OBJECTS WHERE [word lemma > 100 GET gloss] GO",
      "UPDATE OBJECTS BY ID_DS = 1290 [word gloss := \"second\";] GO",
      "CREATE OBJECT FROM MONADS = {402} [word surface := \"third\";] GO",
      "COMMIT TRANSACTION GO"}},
};

const char kNextStatement[] = "CREATE OBJECT FROM MONADS = {9000} [word surface := \"next\";] GO";

/* What may be said of each kind of failure. */
const std::vector<std::string> kMemoryCauses = {"out of memory", "std::bad_alloc"};
const std::vector<std::string> kEioCauses = {"disk I/O error", "unable to open database file"};
const std::vector<std::string> kEnospcCauses = {"database or disk is full", "disk I/O error",
                                                "unable to open database file"};

/* Texts that a failure says at most once in one statement's answer. */
const std::vector<std::string> kSaidOnce = {
    "out of memory",
    "disk I/O error",
    "database or disk is full",
    "unable to open database file",
    "database disk image is malformed",
    "std::bad_alloc",
    "The library rolled the statement's writes back after that failure.",
    "The library rolled the transaction back after that failure",
    "The statement stopped half-way",
    "The statement's writes could not be committed",
};

/* Texts of the library that an answer never says: the engine names a
 * savepoint or ends a transaction only while the library holds it. */
const std::vector<std::string> kNeverSaid = {
    "no such savepoint",
    "no transaction is active",
};

struct FaultMode {
  const char* name;
  eFaultKind kind;
  int error;
  const std::vector<std::string>* causes;
};

const FaultMode kModes[] = {
    {"CxxAllocation", kFaultCxxAllocation, 0, &kMemoryCauses},
    {"LibraryAllocation", kFaultLibraryAllocation, 0, &kMemoryCauses},
    {"IoEIO", kFaultIo, EIO, &kEioCauses},
    {"IoENOSPC", kFaultIo, ENOSPC, &kEnospcCauses},
};

/* A stream buffer that never allocates while it takes text: the engine's
 * answers are caught without an allocation of the test's own. */
class FixedCapture : public std::streambuf {
public:
  FixedCapture() { m_text.reserve(1 << 20); }
  std::string text() const { return m_text; }
  void clear() { m_text.clear(); }

protected:
  int overflow(int c) override {
    if (c != traits_type::eof() && m_text.size() < m_text.capacity()) {
      m_text.push_back(static_cast<char>(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) {
      overflow(static_cast<unsigned char>(s[i]));
    }
    return n;
  }

private:
  std::string m_text;
};

class StreamsCaught {
public:
  StreamsCaught() : m_out(std::cout.rdbuf(&m_outText)), m_err(std::cerr.rdbuf(&m_errText)) {}
  ~StreamsCaught() {
    std::cout.rdbuf(m_out);
    std::cerr.rdbuf(m_err);
  }
  StreamsCaught(const StreamsCaught&) = delete;
  StreamsCaught& operator=(const StreamsCaught&) = delete;
  FixedCapture& err() { return m_errText; }

private:
  FixedCapture m_outText;
  FixedCapture m_errText;
  std::streambuf* m_out;
  std::streambuf* m_err;
};

/* One statement's answer. */
struct Answer {
  bool success = false;
  bool threw = false;
  /* The row of a transaction statement's table ("true" or "false"). */
  std::string row;
  std::string said;
};

std::string keyOf(bool keyed) { return keyed ? kKey : ""; }

std::string snapshotOf(const std::string& path, bool keyed) {
  return databaseSnapshot(path, keyOf(keyed));
}

bool passesIntegrityCheck(const std::string& path, bool keyed) {
  SQLite3OmfConnection checker(path, keyOf(keyed));
  return firstColumn(checker, "PRAGMA integrity_check") == std::vector<std::string>{"ok"};
}

/* Another connection may take the write lock at once. */
bool noLockHeld(const std::string& path, bool keyed) {
  SQLite3OmfConnection other(path, keyOf(keyed));
  other.setBusyTimeout(0);
  return other.execCommand("BEGIN IMMEDIATE") && other.execCommand("ROLLBACK");
}

/* Runs one statement on the engine, its answer caught; a fault stays
 * armed throughout but for the test's own reading of the answer. */
Answer runStatement(EngineOnDatabase& engine, const std::string& text, StreamsCaught& streams) {
  Answer answer;
  streams.err().clear();
  bool compiled = false;
  try {
    const bool ran = engine.env().executeString(text, compiled, false, true);
    answer.success = ran && compiled;
  } catch (const std::bad_alloc&) {
    answer.threw = true;
  }
  holdFault(true);
  answer.said = streams.err().text();
  if (answer.threw) {
    answer.said += "\nstd::bad_alloc";
  } else if (answer.success) {
    const std::vector<std::string> rows = engine.resultRows();
    answer.row = rows.empty() ? "" : rows[0];
  }
  holdFault(false);
  return answer;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool isTransaction(const StatementKind& kind) { return kind.statements.size() > 1; }

/* The lines one snapshot has and the other lacks, a few of each. */
std::string differences(const std::string& expected, const std::string& found) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> all;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
      all.push_back(line);
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> want = lines(expected);
  const std::vector<std::string> have = lines(found);
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::back_inserter(missing));
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::back_inserter(extra));
  std::string text;
  for (size_t i = 0; i < missing.size() && i < 6; ++i) {
    text += "- " + missing[i] + "\n";
  }
  for (size_t i = 0; i < extra.size() && i < 6; ++i) {
    text += "+ " + extra[i] + "\n";
  }
  if (text.empty()) {
    /* The same lines in another order or grouping. */
    size_t at = 0;
    while (at < expected.size() && at < found.size() && expected[at] == found[at]) {
      ++at;
    }
    const size_t from = at < 200 ? 0 : at - 200;
    text = "differs at byte " + std::to_string(at) + ":\n" + expected.substr(from, 400) +
           "\n=== found:\n" + found.substr(from, 400);
  }
  return text;
}

/* What each statement answered, for a failure's message. */
std::string answersSaid(const std::vector<Answer>& answers) {
  std::string text;
  for (size_t i = 0; i < answers.size(); ++i) {
    text += "statement " + std::to_string(i) + (answers[i].success ? " succeeded" : " failed") +
            (answers[i].row.empty() ? "" : " (" + answers[i].row + ")") + ":\n" +
            answers[i].said.substr(0, 1500) + "\n";
  }
  return text;
}

/*
 * The files each test starts from: one made with the words, per key, and
 * what the statements leave there when nothing fails.
 */
class Files {
public:
  explicit Files(bool keyed) : m_keyed(keyed), m_template(m_folder.file("template.db")) {
    SQLite3OmfDB creator("omf", "");
    EXPECT_TRUE(creator.createDatabase(m_template, kCSUTF8, keyOf(keyed)));
    std::string words = "CREATE OBJECTS WITH OBJECT TYPE [word]";
    for (int i = 1; i <= 300; ++i) {
      words += " CREATE OBJECT FROM MONADS = {" + std::to_string(i) +
               "} WITH ID_D = " + std::to_string(1000 + i) + " [surface := \"s" +
               std::to_string(i % 17) + "\"; gloss := \"the gloss of word " +
               std::to_string(i) + ", long enough to fill a few pages\"; lemma := " +
               std::to_string(i) + ";]";
    }
    EngineOnDatabase engine(kOKConsole, m_template, keyOf(keyed));
    EXPECT_TRUE(engine
                    .run("CREATE OBJECT TYPE [word surface : STRING FROM SET; gloss : STRING; "
                         "lemma : INTEGER WITH INDEX;] GO " +
                             words + " GO",
                         false, true)
                    .db_success);
    m_before = snapshotOf(m_template, keyed);
  }

  /* A fresh copy of the file the words are in. */
  std::string copy(const std::string& name) const {
    const std::string path = m_folder.file(name);
    writeWholeFile(path, readWholeFile(m_template));
    std::remove((path + "-journal").c_str());
    return path;
  }

  const std::string& before() const { return m_before; }

  /* What the statements that answered success leave, run with nothing
   * failing; which ones did is a mask over the kind's statements. */
  const std::string& expected(const StatementKind& kind, unsigned mask) {
    const std::string name = std::string(kind.name) + std::to_string(mask);
    auto found = m_expected.find(name);
    if (found != m_expected.end()) {
      return found->second;
    }
    const std::string path = copy(name + ".db");
    {
      EngineOnDatabase engine(kOKConsole, path, keyOf(m_keyed));
      for (size_t i = 0; i < kind.statements.size(); ++i) {
        if (mask & (1u << i)) {
          EXPECT_TRUE(engine.run(kind.statements[i], false, true).db_success);
        }
      }
    }
    return m_expected[name] = snapshotOf(path, m_keyed);
  }

private:
  bool m_keyed;
  TempFolder m_folder;
  std::string m_template;
  std::string m_before;
  std::map<std::string, std::string> m_expected;
};

Files& filesFor(bool keyed) {
  static std::unique_ptr<Files> files[2];
  if (!files[keyed]) {
    files[keyed].reset(new Files(keyed));
  }
  return *files[keyed];
}

struct Point {
  const StatementKind* kind;
  bool keyed;
  const FaultMode* mode;
};

std::string pointName(const Point& point, long n) {
  return std::string(point.kind->name) + (point.keyed ? " keyed" : " plain") + ", " +
         point.mode->name + " at call " + std::to_string(n);
}

/* Runs the kind with the n-th call failing (0: none) and checks all that
 * must hold after it; whether the n-th call was met. */
bool runPoint(const Point& point, long n, long* calls) {
  const std::string where = pointName(point, n);
  setFaultPoint(where.c_str());
  SCOPED_TRACE(where);
  Files& files = filesFor(point.keyed);
  const std::string path = files.copy("run.db");
  const StatementKind& kind = *point.kind;

  std::unique_ptr<EngineOnDatabase> engine(
      new EngineOnDatabase(kOKConsole, path, keyOf(point.keyed)));
  std::vector<Answer> answers;
  /* The test's own allocation, not the engine's: made before the fault. */
  answers.reserve(kind.statements.size());
  {
    StreamsCaught streams;
    armFault(point.mode->kind, n, point.mode->error);
    for (const std::string& statement : kind.statements) {
      answers.push_back(runStatement(*engine, statement, streams));
    }
  }
  const bool fired = disarmFault();
  if (calls != nullptr) {
    *calls = faultCallsMet();
  }

  /* Which statements stored what they answered; a transaction that was
   * begun stores them only when it is committed. */
  unsigned mask = 0;
  bool failed = false;
  for (size_t i = 0; i < answers.size(); ++i) {
    if (answers[i].success) {
      mask |= 1u << i;
    }
    failed = failed || !answers[i].success;
  }
  if (isTransaction(kind)) {
    const bool began = answers.front().success && answers.front().row == "true";
    const bool committed = answers.back().success && answers.back().row == "true";
    if (began && !committed) {
      mask = 0;
      /* A COMMIT that failed may leave the transaction open: the caller
       * aborts it, as the answer asks. */
      engine->run("ABORT TRANSACTION GO", false, true);
    }
    failed = failed || (began && !committed);
  }

  for (size_t i = 0; i < answers.size(); ++i) {
    const Answer& answer = answers[i];
    SCOPED_TRACE("statement " + std::to_string(i) + " said:\n" + answer.said);
    EXPECT_FALSE(answer.threw) << "std::bad_alloc reached the caller";
    for (const std::string& text : kSaidOnce) {
      EXPECT_LE(occurrences(answer.said, text), 1u) << "said twice: " << text;
    }
    for (const std::string& text : kNeverSaid) {
      EXPECT_EQ(occurrences(answer.said, text), 0u) << "said: " << text;
    }
    if (!answer.success) {
      bool cause_said = false;
      for (const std::string& cause : *point.mode->causes) {
        cause_said = cause_said || answer.said.find(cause) != std::string::npos;
      }
      /* A statement refused in a transaction already lost says why it
       * was refused. */
      cause_said = cause_said ||
                   answer.said.find("rolled the transaction back") != std::string::npos ||
                   answer.said.find("so the transaction was rolled back") != std::string::npos;
      EXPECT_TRUE(cause_said) << "no cause said";
    }
  }
  if (!fired) {
    EXPECT_FALSE(failed) << "a statement failed with nothing failing";
  }

  SCOPED_TRACE(answersSaid(answers));
  EXPECT_TRUE(noLockHeld(path, point.keyed)) << "a lock is held";
  const std::string found = snapshotOf(path, point.keyed);
  if (mask == 0 && isTransaction(kind)) {
    EXPECT_TRUE(found == files.before())
        << "the transaction's writes in part:\n" << differences(files.before(), found);
  } else {
    const std::string& expected = files.expected(kind, mask);
    EXPECT_TRUE(found == expected) << "the file is not what the answers say:\n"
                                   << differences(expected, found);
  }
  EXPECT_TRUE(passesIntegrityCheck(path, point.keyed));

  const TQLRun next = engine->run(kNextStatement, false, true);
  EXPECT_TRUE(next.db_success && next.compiler_success) << "the next statement:\n" << next.err;
  engine.reset();
  EXPECT_NE(snapshotOf(path, point.keyed), found) << "the next statement stored nothing";
  setFaultPoint("");
  return fired;
}

/* The seed of the sampled points, said once a program. */
unsigned sampleSeed() {
  static const unsigned seed = [] {
    const char* given = std::getenv("MORPHODRILL_TEST_SEED");
    const unsigned chosen =
        given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                         : std::random_device()();
    std::printf("Failure points sampled with MORPHODRILL_TEST_SEED=%u\n", chosen);
    return chosen;
  }();
  return seed;
}

/* How many points of the mode a sweep runs: every one (0), or at most
 * this many. */
long sampledPoints(const FaultMode& mode) {
  const char* given = std::getenv("MORPHODRILL_FAULT_SWEEP");
  const std::string sweep = given != nullptr ? given : "";
  if (sweep == "full") {
    return 0;
  }
  if (mode.kind == kFaultCxxAllocation || sweep == "sampled") {
    return 6;
  }
  return 0;
}

class FailuresInTurn
    : public ::testing::TestWithParam<std::tuple<const StatementKind*, bool, const FaultMode*>> {
};


TEST_P(FailuresInTurn, LeaveTheFileWholeSayTheCauseOnceAndHoldNoLock) {
  ASSERT_TRUE(faultInjectionReady());
  const Point point = {std::get<0>(GetParam()), std::get<1>(GetParam()),
                       std::get<2>(GetParam())};
  /* The calls the kind makes when nothing fails, counted on a second run:
   * the first fills the blocks the engine keeps for reuse (a process's
   * first read makes allocations no later one does). */
  long total = 0;
  EXPECT_FALSE(runPoint(point, 0, nullptr));
  EXPECT_FALSE(runPoint(point, 0, &total));
  if (total == 0) {
    /* A read meets no full disk: it writes nothing. */
    EXPECT_EQ(point.mode->error, ENOSPC);
    EXPECT_STREQ(point.kind->name, "Read");
    return;
  }

  const long sampled = sampledPoints(*point.mode);
  const bool full = sampled == 0 || sampled >= total;
  const long stride = full ? 1 : total / sampled;
  std::mt19937 random(sampleSeed() + static_cast<unsigned>(total));
  /* A sweep stopped at a point may be taken up there again. */
  const char* from = std::getenv("MORPHODRILL_FAULT_FROM");
  const long first = from != nullptr ? std::max(1L, std::atol(from)) : 1;
  long n = full ? first : 1 + static_cast<long>(random() % static_cast<unsigned long>(stride));
  long run = 0;
  if (!full) {
    runPoint(point, 1, nullptr);
    ++run;
  }
  for (; n <= total && !HasFailure(); n += stride, ++run) {
    EXPECT_TRUE(runPoint(point, n, nullptr)) << "the call was not met again";
  }
  if (!full && !HasFailure()) {
    EXPECT_TRUE(runPoint(point, total, nullptr));
    ++run;
  }
  /* One call past the last: the statements run through. */
  EXPECT_FALSE(runPoint(point, total + 1, nullptr));
  RecordProperty("points", static_cast<int>(total));
  /* The C stream: the engine's runs leave std::cout pointed back at the
   * console but may have set its state. */
  std::printf("%s: %ld points, %ld run\n", pointName(point, total).c_str(), total, run);
  std::fflush(stdout);
}

std::string caseName(
    const ::testing::TestParamInfo<std::tuple<const StatementKind*, bool, const FaultMode*>>&
        info) {
  return std::string(std::get<0>(info.param)->name) +
         (std::get<1>(info.param) ? "_Keyed_" : "_Plain_") + std::get<2>(info.param)->name;
}

std::vector<const StatementKind*> allKinds() {
  std::vector<const StatementKind*> kinds;
  for (const StatementKind& kind : kKinds) {
    kinds.push_back(&kind);
  }
  return kinds;
}

std::vector<const FaultMode*> allModes() {
  std::vector<const FaultMode*> modes;
  for (const FaultMode& mode : kModes) {
    modes.push_back(&mode);
  }
  return modes;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FailuresInTurn,
                         ::testing::Combine(::testing::ValuesIn(allKinds()),
                                            ::testing::Bool(),
                                            ::testing::ValuesIn(allModes())),
                         caseName);

}  // namespace
