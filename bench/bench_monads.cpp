/*
 * Sets of monads against boost::icl::interval_set doing the same work in the
 * same run: each case is a pair of benchmarks, ".../Monadex/..." and
 * ".../Boost/...", so the ratio reads off their times.  The counter
 * "s_per_range" is the time per range handled (1n = one nanosecond).
 *
 * Building: one range at a time in ascending order over 10 000 to
 * 1 000 000 ranges costs the same per range at every size; 1 000 000
 * ranges in ascending, descending and random order, through the batch
 * insert, the text reader and the tree form, cost near-linear time in
 * every order, which the ratios to Boost printed at the end show.
 */
#include <benchmark/benchmark.h>

#include <boost/icl/closed_interval.hpp>
#include <boost/icl/interval_set.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "monadex/foundation/monads.h"

namespace {

typedef boost::icl::closed_interval<monad_m, std::less> IclRange;
typedef boost::icl::interval_set<monad_m, std::less, IclRange> IclSet;
typedef std::vector<std::pair<monad_m, monad_m>> Ranges;

const int kRanges = 100000;

/*
 * n disjoint ranges of one to five monads, ten monads apart.  The set with
 * offset 5 interleaves with the one with offset 0, so that about half of
 * their ranges overlap or touch.
 */
Ranges ascendingRanges(int n, monad_m offset, unsigned seed) {
  std::mt19937 random(seed);
  Ranges ranges;
  ranges.reserve(n);
  for (int i = 0; i < n; ++i) {
    const monad_m first = i * 10 + 1 + offset + static_cast<monad_m>(random() % 3);
    ranges.emplace_back(first, first + static_cast<monad_m>(random() % 5));
  }
  return ranges;
}

Ranges shuffled(Ranges ranges) {
  std::shuffle(ranges.begin(), ranges.end(), std::mt19937(7));
  return ranges;
}

const Ranges& data(monad_m offset) {
  static const Ranges a = ascendingRanges(kRanges, 0, 1);
  static const Ranges b = ascendingRanges(kRanges, 5, 2);
  return offset != 0 ? b : a;
}

SetOfMonads listOf(const Ranges& ranges) {
  SetOfMonads set;
  for (const auto& r : ranges) set.add(r.first, r.second);
  return set;
}

TreeSetOfMonads treeOf(const Ranges& ranges) {
  TreeSetOfMonads set;
  for (const auto& r : ranges) set.add(r.first, r.second);
  return set;
}

IclSet iclOf(const Ranges& ranges) {
  IclSet set;
  for (const auto& r : ranges) set.add(IclRange(r.first, r.second));
  return set;
}

void perRange(benchmark::State& state, int64_t ranges) {
  state.counters["s_per_range"] = benchmark::Counter(
      static_cast<double>(ranges),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/* Both sides must have built the same set, range for range, or the
 * comparison is void. */
void checkSame(benchmark::State& state, const SetOfMonads& ours, const IclSet& theirs) {
  bool same = ours.rangeCount() == boost::icl::interval_count(theirs);
  SOMConstIterator range = ours.constIterator();
  for (auto it = theirs.begin(); same && it != theirs.end(); ++it) {
    const MonadSetElement& r = range.next();
    same = r.first() == boost::icl::first(*it) && r.last() == boost::icl::last(*it);
  }
  if (!same) {
    state.SkipWithError("the two sets differ");
  }
}

/* ---------------------------------------------------------------- */
/* Building                                                           */
/* ---------------------------------------------------------------- */

Ranges sized(int n) { return ascendingRanges(n, 0, 3); }

void BuildAscendingList_Monadex(benchmark::State& state) {
  const Ranges ranges = sized(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SetOfMonads set = listOf(ranges);
    benchmark::DoNotOptimize(set.last());
  }
  perRange(state, state.range(0));
}

void BuildAscendingList_Boost(benchmark::State& state) {
  const Ranges ranges = sized(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    IclSet set = iclOf(ranges);
    benchmark::DoNotOptimize(set.iterative_size());
  }
  perRange(state, state.range(0));
}

/*
 * 1 000 000 ranges in ascending, descending and random order: ours through
 * the batch insert, through the text reader, and through the tree form
 * converted to the list form; Boost adding them one by one.
 */
enum Order { kAscending, kDescending, kRandom };
const int kManyRanges = 1000000;

const Ranges& ordered(Order order) {
  static const Ranges ascending = ascendingRanges(kManyRanges, 0, 4);
  static const Ranges descending(ascending.rbegin(), ascending.rend());
  static const Ranges random = shuffled(ascending);
  return order == kAscending ? ascending : order == kDescending ? descending : random;
}

std::vector<MonadSetElement> elementsOf(const Ranges& ranges) {
  std::vector<MonadSetElement> elements;
  elements.reserve(ranges.size());
  for (const auto& r : ranges) elements.emplace_back(r.first, r.second);
  return elements;
}

/* " { a-b, c-d, ... } " in the order given. */
std::string textOf(const Ranges& ranges) {
  std::string text = " { ";
  for (const auto& r : ranges) {
    text += std::to_string(r.first) + "-" + std::to_string(r.second) + ", ";
  }
  return text + "} ";
}

void BuildInOrderBatch_Monadex(benchmark::State& state, Order order) {
  const Ranges& ranges = ordered(order);
  const std::vector<MonadSetElement> elements = elementsOf(ranges);
  SetOfMonads set;
  for (auto _ : state) {
    set.clear();
    set.addRanges(elements);
    benchmark::DoNotOptimize(set.last());
  }
  checkSame(state, set, iclOf(ranges));
  perRange(state, kManyRanges);
}

void BuildInOrderText_Monadex(benchmark::State& state, Order order) {
  const Ranges& ranges = ordered(order);
  const std::string text = textOf(ranges);
  SetOfMonads set;
  for (auto _ : state) {
    set.fromString(text);
    benchmark::DoNotOptimize(set.last());
  }
  checkSame(state, set, iclOf(ranges));
  perRange(state, kManyRanges);
}

void BuildInOrderTree_Monadex(benchmark::State& state, Order order) {
  const Ranges& ranges = ordered(order);
  SetOfMonads set;
  for (auto _ : state) {
    set = SetOfMonads(treeOf(ranges));
    benchmark::DoNotOptimize(set.last());
  }
  checkSame(state, set, iclOf(ranges));
  perRange(state, kManyRanges);
}

void BuildInOrder_Boost(benchmark::State& state, Order order) {
  const Ranges& ranges = ordered(order);
  for (auto _ : state) {
    IclSet set = iclOf(ranges);
    benchmark::DoNotOptimize(set.iterative_size());
  }
  perRange(state, kManyRanges);
}

/* ---------------------------------------------------------------- */
/* Set operations on two sets of 100 000 ranges each                   */
/* ---------------------------------------------------------------- */

void UnionList_Monadex(benchmark::State& state) {
  const SetOfMonads a = listOf(data(0));
  const SetOfMonads b = listOf(data(5));
  for (auto _ : state) {
    state.PauseTiming();
    SetOfMonads result = a;
    state.ResumeTiming();
    result.unionWith(b);
    benchmark::DoNotOptimize(result.last());
  }
  SetOfMonads check = a;
  check.unionWith(b);
  checkSame(state, check, iclOf(data(0)) + iclOf(data(5)));
  perRange(state, 2 * kRanges);
}

void UnionTree_Monadex(benchmark::State& state) {
  const TreeSetOfMonads a = treeOf(data(0));
  const TreeSetOfMonads b = treeOf(data(5));
  for (auto _ : state) {
    state.PauseTiming();
    TreeSetOfMonads result = a;
    state.ResumeTiming();
    result.unionWith(b);
    benchmark::DoNotOptimize(result.last());
  }
  TreeSetOfMonads check = a;
  check.unionWith(b);
  checkSame(state, SetOfMonads(check), iclOf(data(0)) + iclOf(data(5)));
  perRange(state, 2 * kRanges);
}

void Union_Boost(benchmark::State& state) {
  const IclSet a = iclOf(data(0));
  const IclSet b = iclOf(data(5));
  for (auto _ : state) {
    state.PauseTiming();
    IclSet result = a;
    state.ResumeTiming();
    result += b;
    benchmark::DoNotOptimize(result.iterative_size());
  }
  perRange(state, 2 * kRanges);
}

void IntersectList_Monadex(benchmark::State& state) {
  const SetOfMonads a = listOf(data(0));
  const SetOfMonads b = listOf(data(5));
  for (auto _ : state) {
    SetOfMonads result = SetOfMonads::intersect(a, b);
    benchmark::DoNotOptimize(result.last());
  }
  checkSame(state, SetOfMonads::intersect(a, b), iclOf(data(0)) & iclOf(data(5)));
  perRange(state, 2 * kRanges);
}

void Intersect_Boost(benchmark::State& state) {
  const IclSet a = iclOf(data(0));
  const IclSet b = iclOf(data(5));
  for (auto _ : state) {
    IclSet result = a & b;
    benchmark::DoNotOptimize(result.iterative_size());
  }
  perRange(state, 2 * kRanges);
}

void DifferenceList_Monadex(benchmark::State& state) {
  const SetOfMonads a = listOf(data(0));
  const SetOfMonads b = listOf(data(5));
  for (auto _ : state) {
    state.PauseTiming();
    SetOfMonads result = a;
    state.ResumeTiming();
    result.difference(b);
    benchmark::DoNotOptimize(result.last());
  }
  SetOfMonads check = a;
  check.difference(b);
  checkSame(state, check, iclOf(data(0)) - iclOf(data(5)));
  perRange(state, 2 * kRanges);
}

void Difference_Boost(benchmark::State& state) {
  const IclSet a = iclOf(data(0));
  const IclSet b = iclOf(data(5));
  for (auto _ : state) {
    state.PauseTiming();
    IclSet result = a;
    state.ResumeTiming();
    result -= b;
    benchmark::DoNotOptimize(result.iterative_size());
  }
  perRange(state, 2 * kRanges);
}

}  // namespace

/* Pairs in the order they print: ours first, then Boost. */
BENCHMARK(BuildAscendingList_Monadex)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BuildAscendingList_Boost)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK_CAPTURE(BuildInOrderBatch_Monadex, ascending, kAscending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderText_Monadex, ascending, kAscending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderTree_Monadex, ascending, kAscending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrder_Boost, ascending, kAscending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderBatch_Monadex, descending, kDescending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderText_Monadex, descending, kDescending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderTree_Monadex, descending, kDescending)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrder_Boost, descending, kDescending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderBatch_Monadex, random, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderText_Monadex, random, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrderTree_Monadex, random, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildInOrder_Boost, random, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(UnionList_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(UnionTree_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(Union_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(IntersectList_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(Intersect_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(DifferenceList_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(Difference_Boost)->Unit(benchmark::kMillisecond);

namespace {

/* Ours over Boost for each way of building, per order: near-linear means
 * the same ratio in every order. */
void printRatios(const bench_support::RatioReporter& reporter) {
  static const char* const orders[] = {"ascending", "descending", "random"};
  static const char* const ways[] = {"Batch", "Text", "Tree"};
  std::printf("building %d ranges, ours/Boost:\n", kManyRanges);
  for (const char* order : orders) {
    std::printf("  %-10s", order);
    for (const char* way : ways) {
      const double ratio =
          reporter.ratio(std::string("BuildInOrder") + way + "_Monadex/" + order,
                         std::string("BuildInOrder_Boost/") + order);
      if (ratio >= 0) {
        std::printf("  %s %.3f", way, ratio);
      }
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, bench_support::RatioReporter::kCPUTime,
                                      printRatios);
}
