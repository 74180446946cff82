/*
 * Sets of monads against boost::icl::interval_set doing the same work in the
 * same run: each case is a pair of benchmarks, ".../Monadex/..." and
 * ".../Boost/...", so the ratio reads off their times.  The counter
 * "s_per_range" is the time per range handled (1n = one nanosecond); over
 * 10 000, 100 000 and 1 000 000 ranges it shows that building a list-form
 * set in ascending order costs the same per range at every size.
 */
#include <benchmark/benchmark.h>

#include <boost/icl/closed_interval.hpp>
#include <boost/icl/interval_set.hpp>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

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

const Ranges& data(bool random, monad_m offset) {
  static const Ranges a = ascendingRanges(kRanges, 0, 1);
  static const Ranges b = ascendingRanges(kRanges, 5, 2);
  static const Ranges aRandom = shuffled(a);
  if (offset != 0) return b;
  return random ? aRandom : a;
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

/* Both sides must have built the same set, or the comparison is void. */
void checkSame(benchmark::State& state, const SetOfMonads& ours, const IclSet& theirs) {
  if (ours.rangeCount() != boost::icl::interval_count(theirs) ||
      static_cast<size_t>(ours.getCardinality()) != boost::icl::cardinality(theirs)) {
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

void BuildList_Monadex(benchmark::State& state) {
  const Ranges& ranges = data(state.range(0) != 0, 0);
  for (auto _ : state) {
    SetOfMonads set = listOf(ranges);
    benchmark::DoNotOptimize(set.last());
  }
  checkSame(state, listOf(ranges), iclOf(ranges));
  perRange(state, kRanges);
}

void BuildTree_Monadex(benchmark::State& state) {
  const Ranges& ranges = data(state.range(0) != 0, 0);
  for (auto _ : state) {
    TreeSetOfMonads set = treeOf(ranges);
    benchmark::DoNotOptimize(set.last());
  }
  checkSame(state, SetOfMonads(treeOf(ranges)), iclOf(ranges));
  perRange(state, kRanges);
}

void Build_Boost(benchmark::State& state) {
  const Ranges& ranges = data(state.range(0) != 0, 0);
  for (auto _ : state) {
    IclSet set = iclOf(ranges);
    benchmark::DoNotOptimize(set.iterative_size());
  }
  perRange(state, kRanges);
}

/* ---------------------------------------------------------------- */
/* Set operations on two sets of 100 000 ranges each                   */
/* ---------------------------------------------------------------- */

void UnionList_Monadex(benchmark::State& state) {
  const SetOfMonads a = listOf(data(false, 0));
  const SetOfMonads b = listOf(data(false, 5));
  for (auto _ : state) {
    state.PauseTiming();
    SetOfMonads result = a;
    state.ResumeTiming();
    result.unionWith(b);
    benchmark::DoNotOptimize(result.last());
  }
  SetOfMonads check = a;
  check.unionWith(b);
  checkSame(state, check, iclOf(data(false, 0)) + iclOf(data(false, 5)));
  perRange(state, 2 * kRanges);
}

void UnionTree_Monadex(benchmark::State& state) {
  const TreeSetOfMonads a = treeOf(data(false, 0));
  const TreeSetOfMonads b = treeOf(data(false, 5));
  for (auto _ : state) {
    state.PauseTiming();
    TreeSetOfMonads result = a;
    state.ResumeTiming();
    result.unionWith(b);
    benchmark::DoNotOptimize(result.last());
  }
  TreeSetOfMonads check = a;
  check.unionWith(b);
  checkSame(state, SetOfMonads(check), iclOf(data(false, 0)) + iclOf(data(false, 5)));
  perRange(state, 2 * kRanges);
}

void Union_Boost(benchmark::State& state) {
  const IclSet a = iclOf(data(false, 0));
  const IclSet b = iclOf(data(false, 5));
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
  const SetOfMonads a = listOf(data(false, 0));
  const SetOfMonads b = listOf(data(false, 5));
  for (auto _ : state) {
    SetOfMonads result = SetOfMonads::intersect(a, b);
    benchmark::DoNotOptimize(result.last());
  }
  checkSame(state, SetOfMonads::intersect(a, b), iclOf(data(false, 0)) & iclOf(data(false, 5)));
  perRange(state, 2 * kRanges);
}

void Intersect_Boost(benchmark::State& state) {
  const IclSet a = iclOf(data(false, 0));
  const IclSet b = iclOf(data(false, 5));
  for (auto _ : state) {
    IclSet result = a & b;
    benchmark::DoNotOptimize(result.iterative_size());
  }
  perRange(state, 2 * kRanges);
}

void DifferenceList_Monadex(benchmark::State& state) {
  const SetOfMonads a = listOf(data(false, 0));
  const SetOfMonads b = listOf(data(false, 5));
  for (auto _ : state) {
    state.PauseTiming();
    SetOfMonads result = a;
    state.ResumeTiming();
    result.difference(b);
    benchmark::DoNotOptimize(result.last());
  }
  SetOfMonads check = a;
  check.difference(b);
  checkSame(state, check, iclOf(data(false, 0)) - iclOf(data(false, 5)));
  perRange(state, 2 * kRanges);
}

void Difference_Boost(benchmark::State& state) {
  const IclSet a = iclOf(data(false, 0));
  const IclSet b = iclOf(data(false, 5));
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
BENCHMARK(BuildList_Monadex)->ArgName("random")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTree_Monadex)->ArgName("random")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Build_Boost)->ArgName("random")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(UnionList_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(UnionTree_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(Union_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(IntersectList_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(Intersect_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(DifferenceList_Monadex)->Unit(benchmark::kMillisecond);
BENCHMARK(Difference_Boost)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
