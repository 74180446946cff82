/*
 * What the benchmarks that set ours beside a reference share: a private
 * folder for their database files, the connection of a hand-written SQL
 * reference, the interleaved timing of ours and the reference, and the main
 * that runs the benchmarks through a reporter that ends the run with the
 * median ratio of each pair.
 */
#ifndef BENCH_SUPPORT_H
#define BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "monadex/storage/sqlite3conn.h"

namespace bench_support {

/* A new folder under $TMPDIR (or /tmp); it goes at the end, with the files
 * named through file().  path() is empty when it could not be made. */
class BenchFolder {
public:
  BenchFolder() {
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        std::string(root != nullptr && *root ? root : "/tmp") + "/morphodrill-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) {
      m_path = name.data();
    }
  }
  ~BenchFolder() {
    for (const std::string& file : m_files) {
      std::remove(file.c_str());
    }
    rmdir(m_path.c_str());
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) {
    m_files.push_back(m_path + "/" + name);
    return m_files.back();
  }

private:
  std::string m_path;
  std::vector<std::string> m_files;
};

/* Opens a database file for the hand-written SQL that reads it beside the
 * engine: read-only, without SQLite's per-call mutex, with the pragmas
 * every engine connection sets, so that both sides read through page
 * caches of the same size.  The caller closes *db whatever the answer. */
inline bool openReference(const std::string& path, sqlite3** db) {
  const std::string pragmas = "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -" +
                              std::to_string(SQLite3OmfConnection::PAGE_CACHE_KIB);
  return sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                         nullptr) == SQLITE_OK &&
         sqlite3_exec(*db, pragmas.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

/*
 * Ours beside a reference, honestly: every iteration of a benchmark runs
 * one round of each on the same input, in turn (which one goes first
 * alternates), and times each round on its own.  A repetition reports the
 * seconds per round of both ("ours", "reference") and their ratio; the run
 * ends with the median of the repetitions' ratios, so that a stretch of
 * load from other work on the machine, which slows both sides of the
 * rounds it falls on, moves neither side alone.
 *
 * round(ours) runs one round of ours (true) or of the reference (false) and
 * answers whether it worked; a failed round ends the benchmark with an
 * error.  With runInterleavedTimed the round times itself (so that it can
 * leave its preparation out) and answers the seconds, or less than 0 when
 * it failed.
 */
template <typename TimedRound>
void runInterleavedTimed(benchmark::State& state, TimedRound round) {
  double ours = 0;
  double reference = 0;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool is_ours = (turn == 0) == ours_first;
      const double seconds = round(is_ours);
      if (seconds < 0) {
        state.SkipWithError(is_ours ? "ours failed" : "the reference failed");
        return;
      }
      (is_ours ? ours : reference) += seconds;
    }
    ours_first = !ours_first;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["ours"] = benchmark::Counter(ours / rounds);
  state.counters["reference"] = benchmark::Counter(reference / rounds);
  state.counters["ratio"] = benchmark::Counter(reference > 0 ? ours / reference : 0);
}

/* The seconds that f takes, or less than 0 when it answers false. */
template <typename F>
double secondsOf(F f) {
  typedef std::chrono::steady_clock Clock;
  const Clock::time_point start = Clock::now();
  if (!f()) {
    return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Round>
void runInterleaved(benchmark::State& state, Round round) {
  runInterleavedTimed(state,
                      [&](bool ours) { return secondsOf([&] { return round(ours); }); });
}

/* Prints as usual and keeps the counters of every repetition of every
 * interleaved benchmark, under "name" or "name/args"; for the benchmarks
 * that still time ours and the reference apart, each one's best time per
 * iteration over its repetitions. */
class RatioReporter : public benchmark::ConsoleReporter {
public:
  enum Clock { kRealTime, kCPUTime };

  struct Figures {
    double ratio; /* median of the repetitions' ratios */
    double ours;  /* median seconds per round */
    double reference;
    double counter(const std::string& name) const {
      auto found = counters.find(name);
      return found == counters.end() ? 0 : found->second;
    }
    std::map<std::string, double> counters; /* medians of the others */
  };

  explicit RatioReporter(Clock clock = kRealTime)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), m_clock(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) {
        continue;
      }
      const std::string& args = run.run_name.args;
      const std::string key = run.run_name.function_name + (args.empty() ? "" : "/" + args);
      if (run.counters.count("ratio") != 0) {
        if (m_samples.find(key) == m_samples.end()) {
          m_order.push_back(key);
        }
        for (const auto& counter : run.counters) {
          m_samples[key][counter.first].push_back(counter.second.value);
        }
      }
      const double time =
          m_clock == kRealTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      auto known = m_times.find(key);
      if (known == m_times.end() || time < known->second) {
        m_times[key] = time;
      }
    }
  }

  /* For benchmarks timed apart: the benchmark's best time per iteration,
   * in its time unit; -1 when it did not run. */
  double time(const std::string& name) const {
    auto known = m_times.find(name);
    return known == m_times.end() ? -1 : known->second;
  }

  /* For benchmarks timed apart: the best time of ours over the
   * reference's; -1 when either is missing. */
  double ratio(const std::string& ours, const std::string& reference) const {
    auto ours_time = m_times.find(ours);
    auto reference_time = m_times.find(reference);
    if (ours_time == m_times.end() || reference_time == m_times.end() ||
        reference_time->second <= 0) {
      return -1;
    }
    return ours_time->second / reference_time->second;
  }

  /* The figures of a benchmark; false when it did not run. */
  bool figures(const std::string& name, Figures& out) const {
    auto found = m_samples.find(name);
    if (found == m_samples.end() || found->second.count("ratio") == 0) {
      return false;
    }
    out.counters.clear();
    for (const auto& samples : found->second) {
      out.counters[samples.first] = median(samples.second);
    }
    out.ratio = out.counter("ratio");
    out.ours = out.counter("ours");
    out.reference = out.counter("reference");
    return true;
  }

  /* Every interleaved benchmark that ran, in the order they ran. */
  const std::vector<std::string>& names() const { return m_order; }

  /* "name: median ratio r (ours x, reference y per round; goal: at most g)". */
  void printRatio(const std::string& name, double goal, const char* unit_name = "us",
                  double unit = 1e-6) const {
    Figures f;
    if (!figures(name, f)) {
      return;
    }
    std::printf("  %-44s %.3f  (ours %10.2f %s, reference %10.2f %s)%s\n", name.c_str(),
                f.ratio, f.ours / unit, unit_name, f.reference / unit, unit_name,
                f.ratio <= goal ? "" : "  over the goal");
  }

private:
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  Clock m_clock;
  std::map<std::string, double> m_times;
  std::vector<std::string> m_order;
  std::map<std::string, std::map<std::string, std::vector<double>>> m_samples;
};

/* The main of such a benchmark program: runs the benchmarks chosen on the
 * command line, then print_ratios.  ready, when given, runs once the
 * arguments are known to be right; false from it ends the program before
 * anything is timed.
 *
 * The reporter writes through std::cout, the programs through stdio; the
 * engine's output writer unties the two for the whole process, so each is
 * flushed before the other writes. */
inline int runBenchmarks(int argc, char** argv, RatioReporter::Clock clock,
                         const std::function<void(const RatioReporter&)>& print_ratios,
                         const std::function<bool()>& ready = nullptr) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  if (ready && !ready()) {
    return 1;
  }
  std::fflush(stdout);
  RatioReporter reporter(clock);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::cout.flush();
  print_ratios(reporter);
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}

/* The same for interleaved benchmarks, which keep their own times. */
inline int runBenchmarks(int argc, char** argv,
                         const std::function<void(const RatioReporter&)>& print_ratios,
                         const std::function<bool()>& ready = nullptr) {
  return runBenchmarks(argc, argv, RatioReporter::kRealTime, print_ratios, ready);
}

/* The least-squares slope of ys over xs (0 when the xs do not vary): the
 * cost per unit of size, the fixed costs left out. */
inline double leastSquaresSlope(const std::vector<double>& xs, const std::vector<double>& ys) {
  const double n = static_cast<double>(xs.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    sx += xs[i];
    sy += ys[i];
    sxx += xs[i] * xs[i];
    sxy += xs[i] * ys[i];
  }
  const double d = n * sxx - sx * sx;
  return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

}  // namespace bench_support

#endif
