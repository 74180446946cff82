/*
 * Nothing the engine keeps for reuse needs memory to be set up or let go:
 * a thread's first use of what it keeps (the C++ runtime would record a
 * destructor with the C library then, an allocation whose failure ends the
 * process) and an arena's destructor, which keeps its buffers for the
 * next arena, both run with every allocation failing.  Each case runs in
 * a process of its own, so that one that ends its process is told.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "fault_injection.h"
#include "monadex/foundation/arena.h"
#include "support_tql_run.h"

#include "fault_under_asan.h"

#ifdef FAULTS_UNDER_ASAN
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace {

/* How the process that ran body ended: "" when it returned (with
 * checkLeaks, and nothing leaked: what a thread kept is let go when the
 * thread ends), else how. */
std::string endOfProcess(const std::function<void()>& body, bool checkLeaks) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    body();
#ifdef FAULTS_UNDER_ASAN
    _exit(checkLeaks && __lsan_do_recoverable_leak_check() != 0 ? 3 : 0);
#else
    (void)checkLeaks;
    _exit(0);
#endif
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    return "ended by signal " + std::to_string(WTERMSIG(status));
  }
  return WEXITSTATUS(status) == 0   ? ""
         : WEXITSTATUS(status) == 3 ? "leaked"
                                    : "exited with " + std::to_string(WEXITSTATUS(status));
}

/* Runs body on a thread of its own, which has used nothing it keeps. */
void onNewThread(const std::function<void()>& body) {
  std::thread thread(body);
  thread.join();
}

/* A statement parsed and run on a new thread with its n-th allocation
 * failing, for every n until one runs through.  (What a failed grammar
 * rule's action leaves is the failure sweep's to tell from a leak.) */
TEST(LettingGoWithoutMemory, AThreadsFirstStatementSurvivesEveryAllocationFailing) {
  ASSERT_TRUE(faultInjectionReady());
  EngineOnNewDatabase engine(kOKConsole);
  ASSERT_TRUE(engine.run("CREATE OBJECT TYPE [word surface : STRING;] GO CREATE OBJECT FROM "
                         "MONADS = {1-3} [word surface := \"uno\";] GO",
                         false, true)
                  .db_success);
  const std::string text = "SELECT ALL OBJECTS WHERE [word surface = \"uno\"] GO";
  long runs = 0;
  const std::string end = endOfProcess([&] {
    CapturedStandardStreams quiet;
    for (bool met = true; met; ++runs) {
      onNewThread([&] {
        bool compiled = false;
        armFault(kFaultAllocation, runs + 1);
        engine.env().executeString(text, compiled, false, true);
        met = disarmFault();
      });
    }
  }, false);
  EXPECT_EQ(end, "") << "a failed allocation on a thread's first statement ended the process";
}

/* An arena whose buffers are kept gives them back with no memory to be
 * had, on a thread that keeps none yet and on one that keeps some. */
TEST(LettingGoWithoutMemory, AnArenaLetsGoOfItsBuffersWithEveryAllocationFailing) {
  ASSERT_TRUE(faultInjectionReady());
  const std::string end = endOfProcess([] {
    onNewThread([] {
      for (int round = 0; round < 3; ++round) {
        std::unique_ptr<Arena> arenas[4];
        for (std::unique_ptr<Arena>& arena : arenas) {
          arena.reset(new Arena(ArenaChunk::kKeptBufferSize));
          for (int i = 0; i < 3; ++i) {
            arena->allocate(ArenaChunk::kKeptBufferSize - 64);
          }
        }
        armFault(kFaultAllocation, 1, true);
        for (std::unique_ptr<Arena>& arena : arenas) {
          arena.reset();
        }
        disarmFault();
      }
    });
  }, true);
  EXPECT_EQ(end, "") << "letting an arena go needed memory";
}

}  // namespace
