/*
 * What the benchmarks that set ours beside a reference share: a private
 * folder for their database files, and the main that runs the benchmarks
 * through a reporter keeping each one's time, so that the run can end with
 * the ratio of ours to the reference.
 */
#ifndef BENCH_SUPPORT_H
#define BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

/* Prints as usual and keeps each benchmark's best time per iteration over
 * its repetitions (the machine may be busy with other work, which only
 * ever makes a run slower), under "name" or "name/args". */
class RatioReporter : public benchmark::ConsoleReporter {
public:
  enum Clock { kRealTime, kCPUTime };

  explicit RatioReporter(Clock clock)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), m_clock(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) {
        continue;
      }
      const std::string& args = run.run_name.args;
      const std::string key = run.run_name.function_name + (args.empty() ? "" : "/" + args);
      const double time =
          m_clock == kRealTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      auto known = m_times.find(key);
      if (known == m_times.end() || time < known->second) {
        m_times[key] = time;
      }
    }
  }

  /* The benchmark's best time per iteration, in its time unit; -1 when it
   * did not run. */
  double time(const std::string& name) const {
    auto known = m_times.find(name);
    return known == m_times.end() ? -1 : known->second;
  }

  /* The time of ours over the reference's; -1 when either is missing. */
  double ratio(const std::string& ours, const std::string& reference) const {
    auto oursTime = m_times.find(ours);
    auto referenceTime = m_times.find(reference);
    if (oursTime == m_times.end() || referenceTime == m_times.end() ||
        referenceTime->second <= 0) {
      return -1;
    }
    return oursTime->second / referenceTime->second;
  }

private:
  Clock m_clock;
  std::map<std::string, double> m_times;
};

/* The main of such a benchmark program: runs the benchmarks chosen on the
 * command line, then print_ratios.  ready, when given, runs once the
 * arguments are known to be right; false from it ends the program before
 * anything is timed. */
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
  RatioReporter reporter(clock);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_support

#endif
