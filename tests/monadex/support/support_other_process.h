/*
 * TQL text run by another process on a database file that a test keeps
 * open: for the tests of what an open engine environment sees of another
 * process's commits.
 *
 * runInOtherProcess: the child opens an engine environment of its own on
 * the file, runs the text through it (each statement commits as it ends),
 * closes the file and ends; the caller waits for it.  The test's own
 * environment must not be inside a statement or a transaction then, or the
 * child would wait for its locks.
 *
 * OtherProcessOnCall: a child started while the test's environment is idle
 * (a process must not be forked while SQLite holds a lock in it), which
 * opens the file at once and runs its text when the test calls run(), from
 * inside a statement of the test's environment (OmfDB's version-checked
 * hook).  It runs the text in one transaction and never waits for a lock:
 * either the whole text is committed there and then, or a lock that the
 * test's statement holds stops it and nothing of it is stored.
 */
#ifndef SUPPORT_OTHER_PROCESS_H
#define SUPPORT_OTHER_PROCESS_H

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_execution_environment.h"
#include "monadex/storage/sqlite3omfdb.h"
#include "monadex/tql/monadex_environment.h"
#include "monadex/tql/tql_execute.h"
#include "support_tql_run.h"

/* How long the other process may take before it counts as hung. */
const int kOtherProcessSeconds = 60;

/* What OtherProcessOnCall::run answers when a lock kept the text out. */
const char kKeptOutByALock[] = "kept out by a lock";

/* What went wrong in a child process, or "": a child cannot use the
 * test's assertions, so it notes each check that failed and sends the
 * text back as its report. */
struct Report {
  std::string text;
  void expect(bool holds, const std::string& what, const std::string& detail = "") {
    if (!holds) {
      text += "not so: " + what + "\n" + detail + "\n";
    }
  }
};

namespace other_process_detail {

inline void writeAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      break;
    }
    written += static_cast<size_t>(n);
  }
}

/* Forks a child that runs work() and writes what it answers into a pipe,
 * "" meaning success; the read end in fd.  -1 when no child started. */
inline pid_t startChild(const std::function<std::string()>& work, int& fd) {
  int fds[2];
  if (pipe(fds) != 0) {
    return -1;
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (child == 0) {
    close(fds[0]);
    const std::string report = work();
    writeAll(fds[1], report);
    close(fds[1]);
    _exit(report.empty() ? 0 : 1);
  }
  close(fds[1]);
  fd = fds[0];
  return child;
}

/* The child's report, read from fd until the child closes it; then the
 * child is waited for.  A child that outlives kOtherProcessSeconds is
 * killed. */
inline std::string awaitReport(int fd, pid_t child) {
  std::string report;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(kOtherProcessSeconds);
  bool hung = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      hung = true;
      break;
    }
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    report.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (hung) {
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (hung) {
    return "the other process did not end within " + std::to_string(kOtherProcessSeconds) +
           " seconds";
  }
  if (!WIFEXITED(status)) {
    return "the other process ended abnormally (status " + std::to_string(status) + ")";
  }
  if (WEXITSTATUS(status) != 0 && report.empty()) {
    return "the other process failed without a report";
  }
  return report;
}

}  // namespace other_process_detail

/* What the child reports through the pipe: "" when every statement ran
 * and compiled, else what its environment said. */
inline std::string runTextAsOtherProcess(const std::string& path, const std::string& key,
                                         const std::string& text) {
  std::string report;
  {
    CapturedStandardStreams streams;
    MonadexEnv environment(kOKConsole, kCSUTF8, "", "", key, path, kSQLite3);
    bool compiled = false;
    const bool ran = environment.executeString(text, compiled, false, true);
    if (!ran || !compiled) {
      report = "the other process's text failed:\n" + streams.err();
    }
  }
  return report;
}

/* Runs text in another process on the file at path, opened under key;
 * "" when it ran, else why not. */
inline std::string runInOtherProcess(const std::string& path, const std::string& key,
                                     const std::string& text) {
  int fd = -1;
  const pid_t child = other_process_detail::startChild(
      [&] { return runTextAsOtherProcess(path, key, text); }, fd);
  if (child < 0) {
    return "the other process could not be started";
  }
  return other_process_detail::awaitReport(fd, child);
}

class OtherProcessOnCall {
public:
  /* Starts the child, which opens the file at path under key at once. */
  OtherProcessOnCall(const std::string& path, const std::string& key,
                     const std::string& text) {
    int go[2];
    if (pipe(go) != 0) {
      return;
    }
    m_child = other_process_detail::startChild(
        [&] {
          close(go[1]);
          return runWhenCalled(go[0], path, key, text);
        },
        m_reports);
    close(go[0]);
    m_go = go[1];
    if (m_child < 0) {
      close(m_go);
    }
  }
  ~OtherProcessOnCall() {
    if (m_child > 0 && !m_ran) {
      run('q');
    }
  }
  OtherProcessOnCall(const OtherProcessOnCall&) = delete;
  OtherProcessOnCall& operator=(const OtherProcessOnCall&) = delete;

  /* Runs the text now: "" when it was committed, kKeptOutByALock when a
   * lock kept it out (nothing of it stored), else why not. */
  std::string run() {
    return m_child > 0 ? run('r') : "the other process could not be started";
  }
  bool ran() const { return m_ran; }

private:
  std::string run(char what) {
    m_ran = true;
    other_process_detail::writeAll(m_go, std::string(1, what));
    close(m_go);
    return other_process_detail::awaitReport(m_reports, m_child);
  }

  static std::string runWhenCalled(int go, const std::string& path, const std::string& key,
                                   const std::string& text) {
    CapturedStandardStreams streams;
    ImpatientDB db(path, key);
    std::ostringstream sink;
    OmfOutput out(kCSUTF8, &sink, kOKConsole, 3);
    TQLExecEnv env(&db, &out);
    char what = 'q';
    if (read(go, &what, 1) != 1 || what != 'r') {
      return "";
    }
    bool compiled = false;
    bool ran = db.beginTransaction();
    ran = executeTQLText(&env, text, compiled, false, true, nullptr) && compiled && ran;
    ran = ran && db.commitTransaction();
    const std::string said = streams.err() + db.errorMessage();
    if (ran) {
      return "";
    }
    db.abortTransaction();
    if (said.find("database is locked") != std::string::npos) {
      return kKeptOutByALock;
    }
    return "the other process's text failed:\n" + said;
  }

  pid_t m_child = -1;
  int m_go = -1;
  int m_reports = -1;
  bool m_ran = false;
};

/* Runs text through engine while another process runs other_text on its
 * file (under key) at the start of the text's statement number at (from
 * 1), once that statement has compared the version: the other process
 * commits there, or a lock of the statement keeps it out and it runs again
 * as soon as text has run.  theirs_first tells which; run is what text
 * gave, which must have run. */
inline void runRacedByOtherProcess(EngineOnDatabase& engine, const std::string& key,
                                   const std::string& text, bool print, size_t at,
                                   const std::string& other_text, TQLRun& run,
                                   bool& theirs_first) {
  OtherProcessOnCall other(engine.path(), key, other_text);
  std::string other_ran;
  size_t statements = 0;
  engine.db().setVersionCheckedHook([&] {
    if (++statements == at) {
      other_ran = other.run();
    }
  });
  run = engine.run(text, print, true);
  engine.db().setVersionCheckedHook(nullptr);
  ASSERT_TRUE(other.ran()) << "the text has fewer statements";
  ASSERT_TRUE(other_ran.empty() || other_ran == kKeptOutByALock) << other_ran;
  theirs_first = other_ran.empty();
  SCOPED_TRACE(theirs_first ? "the other process committed first" : "ours was first");
  ASSERT_TRUE(run.db_success && run.compiler_success) << text << "\n" << run.err;
  if (!theirs_first) {
    ASSERT_EQ("", runInOtherProcess(engine.path(), key, other_text)) << other_text;
  }
}

#endif
