/*
 * TQL text run by another process on a database file that a test keeps
 * open: for the tests of what an open engine environment sees of another
 * process's commits.
 *
 * The child opens an engine environment of its own on the file, runs the
 * text through it (each statement commits as it ends), closes the file
 * and ends; the caller waits for it.  The test's own environment must not
 * be inside a statement or a transaction then, or the child would wait
 * for its locks.
 */
#ifndef SUPPORT_OTHER_PROCESS_H
#define SUPPORT_OTHER_PROCESS_H

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "monadex/tql/monadex_environment.h"
#include "support_tql_run.h"

/* How long the other process may take before it counts as hung. */
const int kOtherProcessSeconds = 60;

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
  int fds[2];
  if (pipe(fds) != 0) {
    return "no pipe to the other process";
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return "the other process could not be started";
  }
  if (child == 0) {
    close(fds[0]);
    const std::string report = runTextAsOtherProcess(path, key, text);
    size_t written = 0;
    while (written < report.size()) {
      const ssize_t n = write(fds[1], report.data() + written, report.size() - written);
      if (n <= 0) {
        break;
      }
      written += static_cast<size_t>(n);
    }
    close(fds[1]);
    _exit(report.empty() ? 0 : 1);
  }
  close(fds[1]);
  std::string report;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(kOtherProcessSeconds);
  bool hung = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    pollfd readable{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      hung = true;
      break;
    }
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    report.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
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

#endif
