/*
 * The sweep of fault_sweep.h: the file it starts from, the runs it
 * compares, a point run in this process or in one of its own, and the
 * checks made after it.
 */
#include "fault_sweep.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "fault_answers.h"
#include "fault_file_look.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/monadex_environment.h"

#include "fault_under_asan.h"

#ifdef FAULTS_UNDER_ASAN
extern "C" int __lsan_do_recoverable_leak_check();
extern "C" void __lsan_ignore_object(const void* block);
#endif

/*
 * What a failed grammar rule left.  When a rule's action fails, the parser
 * lets go of the rule's values without knowing which the action had taken
 * (tqlParseAbandonReduction, which the program reaches through the wrapper
 * here); the blocks the parse handed out until then (the rule's values, and
 * what its action made before it failed) are not reported as leaks.  What
 * the parse hands out after that (the failure's report, the parser and its
 * tokens let go) is checked like all else, and so is every block of a parse
 * whose rules all ran.
 */
namespace {

TQLExecEnv* g_watchedEnv = nullptr;
void* g_parseBlocks[1 << 14];
size_t g_parseBlockCount = 0;
bool g_ruleAbandoned = false;

void watchParse(void* block) {
  if (g_watchedEnv != nullptr && g_watchedEnv->getCompilerStage() == kStageParse &&
      g_parseBlockCount < sizeof g_parseBlocks / sizeof g_parseBlocks[0]) {
    g_parseBlocks[g_parseBlockCount++] = block;
  }
}

void startWatchingParse(TQLExecEnv* env) {
  g_watchedEnv = env;
  g_parseBlockCount = 0;
  g_ruleAbandoned = false;
  watchAllocations(watchParse);
}

/* Stops watching; what an abandoned rule's parse handed out is let go. */
void stopWatchingParse() {
  watchAllocations(nullptr);
  g_watchedEnv = nullptr;
#ifdef FAULTS_UNDER_ASAN
  if (g_ruleAbandoned) {
    for (size_t i = 0; i < g_parseBlockCount; ++i) {
      __lsan_ignore_object(g_parseBlocks[i]);
    }
  }
#endif
  g_parseBlockCount = 0;
  g_ruleAbandoned = false;
}

}  // namespace

extern "C" void __real__Z24tqlParseAbandonReductionPvi(void* parser, int code);

extern "C" void __wrap__Z24tqlParseAbandonReductionPvi(void* parser, int code) {
  g_ruleAbandoned = true;
  watchAllocations(nullptr);
  __real__Z24tqlParseAbandonReductionPvi(parser, code);
}

namespace {

const char kKey[] = "0x1b2c3d4e 0x00000001 0x2c3d4e5f 0x00000003 "
                    "0x3d4e5f60 0x00000005 0x4e5f6071 0x00000007";

/* The words and phrases every point starts from: enough rows that reads
 * and writes meet several pages of each table. */
std::string fixtureText() {
  std::string text =
      "CREATE OBJECT TYPE [word surface : STRING FROM SET; gloss : STRING; "
      "lemma : INTEGER WITH INDEX;] GO CREATE OBJECT TYPE [phrase kind : STRING;] GO "
      "CREATE OBJECTS WITH OBJECT TYPE [word]";
  for (int i = 1; i <= 60; ++i) {
    text += " CREATE OBJECT FROM MONADS = {" + std::to_string(i) +
            "} WITH ID_D = " + std::to_string(1000 + i) + " [surface := \"s" +
            std::to_string(i % 7) + "\"; gloss := \"the gloss of word " + std::to_string(i) +
            ", long enough to fill a few pages\"; lemma := " + std::to_string(i) + ";]";
  }
  text += " GO CREATE OBJECTS WITH OBJECT TYPE [phrase]";
  for (int i = 0; i < 6; ++i) {
    text += " CREATE OBJECT FROM MONADS = {" + std::to_string(1 + 10 * i) + "-" +
            std::to_string(10 + 10 * i) + "} WITH ID_D = " + std::to_string(2000 + i) +
            " [kind := \"np\";]";
  }
  return text + " GO";
}

/* What a process tells the sweep, in memory both share. */
struct SharedReport {
  int written;
  int met;
  uint64_t failedSite;
  long freshCount;
  long warmCount;
  FaultCall fresh[kFaultCallsRecorded];
  FaultCall warm[kFaultCallsRecorded];
  char faults[1 << 16];
};

/* Sets the report's text, cut to its room. */
void reportFaults(SharedReport* report, const std::string& faults) {
  const size_t length = std::min(faults.size(), sizeof report->faults - 1);
  std::memcpy(report->faults, faults.data(), length);
  report->faults[length] = '\0';
}

/* Runs work in a process of its own; why that process did not end of
 * itself, or empty. */
template <typename Work>
std::string inOwnProcess(SharedReport* report, Work work) {
  report->written = 0;
  report->met = 0;
  report->faults[0] = '\0';
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    return std::string("fork failed: ") + std::strerror(errno);
  }
  if (child == 0) {
    work();
    report->written = 1;
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    return std::string("the process ended by signal ") + strsignal(WTERMSIG(status));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report->written == 0) {
    return "the process ended with status " + std::to_string(WEXITSTATUS(status));
  }
  return "";
}

/* A folder on a memory file system when one may be written: a point
 * copies its file and the library's syncs reach no disk. */
std::string makeFolder() {
  const char* root = std::getenv("TMPDIR");
  const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                           : root != nullptr && *root  ? root
                                                       : "/tmp";
  std::string pattern = base + "/morphodrill-sweep-XXXXXX";
  return mkdtemp(&pattern[0]) != nullptr ? pattern : "";
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

/* Text set off under the line that says what it is. */
std::string indented(const std::string& text) {
  std::string result;
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = text.find('\n', from);
    const size_t stop = end == std::string::npos ? text.size() : end;
    result += "    " + text.substr(from, stop - from) + "\n";
    from = stop + 1;
  }
  return result;
}

int callIndexOf(const std::string& call) {
  const std::vector<std::string> names = systemCallNames();
  return static_cast<int>(std::find(names.begin(), names.end(), call) - names.begin());
}

/* The sites of a run's calls of the column, in order. */
std::vector<uint64_t> sitesOf(const KindRun& run, const FaultColumn& column) {
  const int call = column.kind == kFaultSystemCall ? callIndexOf(column.call) : 0;
  std::vector<uint64_t> sites;
  for (const FaultCall& c : run.calls) {
    if (c.kind == column.kind && c.call == call) {
      sites.push_back(c.site);
    }
  }
  return sites;
}

/* For each call of a, the number (from 1) of the call of b it matches, or
 * 0: a longest common subsequence of their sites. */
std::vector<long> matched(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  std::vector<long> match(a.size(), 0);
  if (a == b) {
    for (size_t i = 0; i < a.size(); ++i) {
      match[i] = static_cast<long>(i) + 1;
    }
    return match;
  }
  const size_t m = b.size() + 1;
  std::vector<uint16_t> length((a.size() + 1) * m, 0);
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      length[i * m + j] = a[i] == b[j] ? length[(i + 1) * m + j + 1] + 1
                                       : std::max(length[(i + 1) * m + j], length[i * m + j + 1]);
    }
  }
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) {
      match[i++] = static_cast<long>(++j);
    } else if (length[(i + 1) * m + j] >= length[i * m + j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return match;
}

}  // namespace

std::string FaultColumn::name() const {
  switch (kind) {
    case kFaultAllocation:
      return "allocation";
    case kFaultLibraryAllocation:
      return "library allocation";
    case kFaultSystemCall:
      break;
  }
  return call + " " + strerrorname_np(error) + (onward ? " onward" : " once");
}

/*
 * One run of the kind, with or without a point.
 */
namespace {

class Point {
public:
  Point(const StatementKind& kind, bool keyed, const std::string& folder,
        const std::string& start)
      : m_kind(kind),
        m_keyed(keyed),
        m_key(keyed ? kKey : ""),
        m_folder(folder),
        m_start(start),
        m_file(folder + "/run.db"),
        m_newFile(folder + "/new.db") {}

  /* Runs the kind with the column's n-th call failing (none without a
   * column); what did not hold, or empty.  With checkLeaks, this process
   * is checked for leaks at the end. */
  std::string run(const FaultColumn* column, long n, SharedReport* report, bool checkLeaks);

private:
  /* The text with the kind's files put in: those of the point, or others
   * beside them. */
  std::string substituted(const std::string& text, const std::string& file,
                          const std::string& newFile) const {
    std::string result = text;
    replaceAll(result, "$FILE", file);
    replaceAll(result, "$NEW", newFile);
    replaceAll(result, "$KEY", m_keyed ? std::string(" WITH KEY '") + kKey + "'" : "");
    return result;
  }
  std::string substituted(const std::string& text) const {
    return substituted(text, m_file, m_newFile);
  }
  const std::string& checkedFile() const {
    return m_kind.checks == kChecksNewFile ? m_newFile : m_file;
  }
  MonadexEnv* makeEnvironment(const std::string& file) const {
    return new MonadexEnv(kOKConsole, kCSUTF8, "", "", m_key, file, kSQLite3);
  }
  void startFiles(const std::string& file, const std::string& newFile) const;
  std::string expectedHolding(unsigned mask, bool withNext) const;
  bool runArmed(const FaultColumn* column, long n, const std::string& text,
                CaughtStreams& streams);
  std::string checkAfter(const Answers& answers, const FaultColumn* column, bool fired);
  std::string runNext();

  const StatementKind& m_kind;
  bool m_keyed;
  std::string m_key;
  std::string m_folder;
  const std::string& m_start;
  std::string m_file;
  std::string m_newFile;
  std::unique_ptr<MonadexEnv> m_env;
  /* The environment could not be made with the fault armed. */
  bool m_notMade = false;
};

/* A copy of the file the kind starts from, and no file where it makes
 * one. */
void Point::startFiles(const std::string& file, const std::string& newFile) const {
  for (const std::string& name : {file + "-journal", newFile, newFile + "-journal"}) {
    std::remove(name.c_str());
  }
  writeFile(file, m_start);
}

/* What the statements of mask store with nothing failing, run one after
 * the other on files of their own, and then, withNext, the kind's next
 * statement; made once and kept beside the files. */
std::string Point::expectedHolding(unsigned mask, bool withNext) const {
  const std::string kept =
      m_folder + "/expected-" + std::to_string(mask) + (withNext ? "-next" : "");
  if (fileExists(kept)) {
    return readFile(kept);
  }
  const std::string file = m_folder + "/expected.db";
  const std::string newFile = m_folder + "/expected-new.db";
  startFiles(file, newFile);
  {
    std::unique_ptr<MonadexEnv> env(
        makeEnvironment(m_kind.start == kStartOnFile ? file : std::string("omf")));
    CaughtStreams quiet;
    quiet.catchThem();
    std::vector<std::string> texts;
    for (size_t i = 0; i < m_kind.statements.size(); ++i) {
      if (mask & (1u << i)) {
        texts.push_back(m_kind.statements[i]);
      }
    }
    if (withNext) {
      texts.push_back(m_kind.again + "\n" + m_kind.next);
    }
    for (const std::string& text : texts) {
      bool compiled = false;
      env->executeString(substituted(text, file, newFile), compiled, false, true);
    }
  }
  const std::string expected =
      lookAtFile(m_kind.checks == kChecksNewFile ? newFile : file, m_key).held;
  writeFile(kept, expected);
  return expected;
}

/* The kind's text, run as the program runs it with the fault armed;
 * whether an exception reached the caller.  An environment that could
 * not be made (its constructor threw, the caller's only way to hear it)
 * runs nothing, and one is made with nothing failing for what follows. */
bool Point::runArmed(const FaultColumn* column, long n, const std::string& text,
                     CaughtStreams& streams) {
  streams.catchThem();
  setFaultSiteBase();
  if (column == nullptr) {
    armFault(kFaultAllocation, 0);
  } else if (column->kind == kFaultSystemCall) {
    armSystemCallFault(column->call, column->error, n, column->onward);
  } else {
    armFault(column->kind, n);
  }
  if (m_kind.start == kStartOnNothing) {
    try {
      m_env.reset(makeEnvironment("omf"));
    } catch (const std::bad_alloc&) {
      holdFault(true);
      m_env.reset(makeEnvironment("omf"));
      m_notMade = true;
      return false;
    }
    /* The engine's first output unties the standard streams from C's
     * (sync_with_stdio), which puts buffers of the C++ library's in place
     * of those caught: in a fresh process they are caught again. */
    if (std::cerr.rdbuf() != &streams) {
      streams.catchThem();
    }
  }
  bool threw = false;
  try {
    startWatchingParse(m_env->getExecEnv());
    bool compiled = false;
    m_env->executeString(text, compiled, true, true);
  } catch (...) {
    threw = true;
  }
  return threw;
}

std::string Point::run(const FaultColumn* column, long n, SharedReport* report,
                       bool checkLeaks) {
  startFiles(m_file, m_newFile);
  if (m_kind.start == kStartOnFile) {
    m_env.reset(makeEnvironment(m_file));
  }
  std::vector<std::string> statements;
  std::string text;
  for (const std::string& statement : m_kind.statements) {
    statements.push_back(substituted(statement));
    text += statements.back() + "\n";
  }
  CaughtStreams streams;
  const bool threw = runArmed(column, n, text, streams);
  const bool fired = disarmFault();
  streams.release();
  report->met = fired;
  report->failedSite = failedCallSite();

  std::string faults = threw ? "an exception reached the caller\n" : "";
  const Answers answers(m_notMade ? "" : streams.text(), statements);
  if (!m_notMade) {
    faults += answers.faultsOfCauses(column, fired);
  }
  faults += checkAfter(answers, column, fired);
  stopWatchingParse();
#ifdef FAULTS_UNDER_ASAN
  if (checkLeaks && __lsan_do_recoverable_leak_check() != 0) {
    faults += "memory leaked (the report is above)\n";
  }
#else
  (void)checkLeaks;
#endif
  if (!faults.empty()) {
    faults += "The program said:\n" + streams.text().substr(0, 6000) + "\n";
  }
  return faults;
}

/* What a file holds but the indexes named, which the program said it left
 * out: their entries of the catalogue. */
static std::string withoutIndexes(const std::string& held,
                                  const std::vector<std::string>& indexes) {
  if (indexes.empty()) {
    return held;
  }
  std::istringstream lines(held);
  std::string kept;
  bool leftOut = false;
  for (std::string line; std::getline(lines, line);) {
    /* An entry's SQL runs on over lines of its own up to the next entry
     * or the first table's rows. */
    const bool entryEnds = line.compare(0, 6, "index ") == 0 ||
                           line.compare(0, 6, "table ") == 0 ||
                           line.compare(0, 8, "trigger ") == 0 ||
                           (!line.empty() && line.back() == ':' &&
                            line.find(' ') == std::string::npos);
    if (entryEnds) {
      leftOut = false;
      for (const std::string& index : indexes) {
        const std::string head = "index " + index + ": ";
        leftOut = leftOut || line.compare(0, head.size(), head) == 0;
      }
    }
    if (!leftOut) {
      kept += line + "\n";
    }
  }
  return kept;
}

/* A lock the system refused to give back (a failed fcntl) stays until the
 * environment's next statement gives it back, and holds off every other
 * connection until then: after a failed fcntl the file is looked at once
 * the next statement ran, and must hold what the answers said and what
 * the next statement stored. */
std::string Point::checkAfter(const Answers& answers, const FaultColumn* column, bool fired) {
  std::string faults;
  const unsigned mask = m_notMade ? 0 : answers.storedMask();
  if (answers.transactionLeftToAbort()) {
    /* A COMMIT that said it failed may leave the transaction open: the
     * caller aborts it, as the answer asks. */
    bool compiled = false;
    CaughtStreams quiet;
    quiet.catchThem();
    m_env->executeString("ABORT TRANSACTION GO", compiled, false, false);
  }
  /* A file made by a statement that failed is removed with its journal,
   * so that the name is free for the next try. */
  if (mask == 0 && m_kind.checks == kChecksNewFile) {
    for (const std::string& name : {m_newFile, m_newFile + "-journal"}) {
      if (fileExists(name)) {
        faults += "a file the failed statement made is left: " + name + "\n";
      }
    }
  }
  const bool lockMayStay = column != nullptr && column->call == "fcntl";
  if (lockMayStay) {
    faults += runNext();
  }
  const FileSeen seen = lookAtFile(checkedFile(), m_key);
  if (seen.locked || (m_kind.checks == kChecksNewFile && lookAtFile(m_file, m_key).locked)) {
    faults += lockMayStay ? "a lock is held after the next statement\n" : "a lock is held\n";
  }
  const std::string expected =
      withoutIndexes(expectedHolding(mask, lockMayStay), answers.indexesLeftOut());
  if (seen.held != expected) {
    faults +=
        "the file is not what the answers say (statements stored: " + std::to_string(mask) +
        (lockMayStay ? ", and the next" : "") + "):\n" + differences(expected, seen.held);
  }
  if (!seen.whole) {
    faults += "the file fails the integrity check\n";
  }
  if (!fired && answers.anyFailed()) {
    faults += "a statement failed with nothing failing\n";
  }
  if (!lockMayStay) {
    faults += runNext();
    if (lookAtFile(checkedFile(), m_key).locked) {
      faults += "a lock is held after the next statement\n";
    }
  }
  m_env.reset();
  return faults;
}

/* The same environment stores the next statement: its commit moves the
 * file's change counter. */
std::string Point::runNext() {
  const uint32_t before = changeCounter(checkedFile());
  CaughtStreams caught;
  caught.catchThem();
  bool compiled = false;
  std::string text = substituted(m_kind.next);
  if (!m_kind.again.empty()) {
    text = substituted(m_kind.again) + "\n" + text;
  }
  const bool ran = m_env->executeString(text, compiled, false, true) && compiled;
  caught.release();
  if (!ran && m_kind.again.empty()) {
    return "the next statement failed:\n" + indented(caught.text());
  }
  if (changeCounter(checkedFile()) == before) {
    return "the next statement stored nothing:\n" + indented(caught.text());
  }
  return "";
}

/* Copies the calls a run recorded into the report. */
long copyCalls(FaultCall* to) {
  const std::vector<FaultCall>& calls = faultCallsRecorded();
  std::copy(calls.begin(), calls.end(), to);
  return static_cast<long>(calls.size());
}

}  // namespace

/*
 * The sweep: the file to start from and the two runs compared, each made
 * in a process of its own, so that this one has not used the engine when
 * its fresh points are forked.
 */
FaultSweep::FaultSweep(const StatementKind& kind, bool keyed)
    : m_kind(kind),
      m_keyed(keyed),
      m_folder(makeFolder()),
      m_shared(nullptr),
      m_leakReported(false) {
  void* shared = mmap(nullptr, sizeof(SharedReport), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  m_shared = shared == MAP_FAILED ? nullptr : shared;
  if (m_folder.empty() || m_shared == nullptr) {
    m_setupFaults = "no folder or no shared memory for the sweep";
    return;
  }
  SharedReport* report = static_cast<SharedReport*>(m_shared);
  const std::string path = m_folder + "/start.db";
  const std::string key = keyed ? kKey : "";
  std::string died = inOwnProcess(report, [&] {
    SQLite3OmfDB creator("omf", "");
    bool compiled = false;
    if (!creator.createDatabase(path, kCSUTF8, key) ||
        !MonadexEnv(kOKConsole, kCSUTF8, "", "", key, path, kSQLite3)
             .executeString(fixtureText(), compiled, false, true)) {
      reportFaults(report, "the file to start from could not be made\n");
    }
  });
  m_start = readFile(path);
  if (died.empty() && report->faults[0] == '\0') {
    died = inOwnProcess(report, [&] {
      recordFaultCalls(true);
      Point point(m_kind, m_keyed, m_folder, m_start);
      std::string faults = point.run(nullptr, 0, report, false);
      report->freshCount = copyCalls(report->fresh);
      faults += point.run(nullptr, 0, report, false);
      report->warmCount = copyCalls(report->warm);
      reportFaults(report, faults);
    });
  }
  m_setupFaults = died.empty() ? std::string(report->faults) : died;
  m_fresh.calls.assign(report->fresh, report->fresh + report->freshCount);
  m_warm.calls.assign(report->warm, report->warm + report->warmCount);
}

FaultSweep::~FaultSweep() {
  if (m_shared != nullptr) {
    munmap(m_shared, sizeof(SharedReport));
  }
  if (!m_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
}

std::vector<std::string> FaultSweep::systemCallsMade() const {
  const std::vector<std::string> names = systemCallNames();
  std::vector<std::string> made;
  for (size_t i = 0; i < names.size(); ++i) {
    for (const KindRun* run : {&m_fresh, &m_warm}) {
      if (!sitesOf(*run, {kFaultSystemCall, names[i], 0, false}).empty() &&
          std::find(made.begin(), made.end(), names[i]) == made.end()) {
        made.push_back(names[i]);
      }
    }
  }
  return made;
}

/* Each fresh call, at the warm run's number when that run makes it too,
 * else in a fresh process; then the warm run's own calls. */
std::vector<SweepPoint> FaultSweep::pointsOf(const FaultColumn& column,
                                             long* freshCalls) const {
  const std::vector<uint64_t> fresh = sitesOf(m_fresh, column);
  const std::vector<uint64_t> warm = sitesOf(m_warm, column);
  const std::vector<long> match = matched(fresh, warm);
  std::vector<bool> warmTaken(warm.size(), false);
  std::vector<SweepPoint> points;
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (match[i] == 0) {
      points.push_back({true, static_cast<long>(i) + 1, fresh[i]});
    } else {
      warmTaken[match[i] - 1] = true;
      points.push_back({false, match[i], fresh[i]});
    }
  }
  for (size_t j = 0; j < warm.size(); ++j) {
    if (!warmTaken[j]) {
      points.push_back({false, static_cast<long>(j) + 1, warm[j]});
    }
  }
  if (freshCalls != nullptr) {
    *freshCalls = static_cast<long>(fresh.size());
  }
  return points;
}

std::string FaultSweep::warmUp() {
  SharedReport* report = static_cast<SharedReport*>(m_shared);
  return Point(m_kind, m_keyed, m_folder, m_start).run(nullptr, 0, report, false);
}

std::string FaultSweep::pointName(const FaultColumn& column, const SweepPoint& point) const {
  return std::string(m_kind.name) + (m_keyed ? " keyed" : " plain") + ", " + column.name() +
         (point.fresh ? " at call " : " at the warmed call ") + std::to_string(point.n);
}

PointOutcome FaultSweep::runPoint(const FaultColumn& column, const SweepPoint& point) {
  PointOutcome outcome;
  SharedReport* report = static_cast<SharedReport*>(m_shared);
  const std::string where = pointName(column, point);
  setFaultPoint(where.c_str());
  Point run(m_kind, m_keyed, m_folder, m_start);
  if (point.fresh) {
    outcome.faults = inOwnProcess(
        report, [&] { reportFaults(report, run.run(&column, point.n, report, true)); });
    outcome.faults += report->faults;
  } else {
    outcome.faults = run.run(&column, point.n, report, false);
  }
  outcome.met = report->met != 0;
  if (outcome.met && report->failedSite != point.site) {
    outcome.faults +=
        "the call made to fail came from elsewhere than the run compared had it\n";
  }
  setFaultPoint("");
  return outcome;
}

bool FaultSweep::leakedHere() {
#ifdef FAULTS_UNDER_ASAN
  if (!m_leakReported && __lsan_do_recoverable_leak_check() != 0) {
    /* What leaked stays leaked: it is reported once. */
    m_leakReported = true;
    return true;
  }
#endif
  return false;
}
