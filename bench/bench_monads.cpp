/*
 * Sets of monads against boost::icl::interval_set doing the same work in the
 * same run: each benchmark runs a round of ours and a round of Boost in
 * turn (bench_support.h), each timed on its own, and the run ends with the
 * median ratio of each case and each side's time per range handled.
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

/* The number of ranges a round handles, for the time per range. */
void perRange(benchmark::State& state, int64_t ranges) {
  state.counters["ranges"] = static_cast<double>(ranges);
}

/* Both sides must make the same set, range for range, or the comparison
 * is void: each benchmark asks before anything is timed, and stops at
 * once when they differ. */
bool sameSets(benchmark::State& state, const SetOfMonads& ours, const IclSet& theirs) {
  bool same = ours.rangeCount() == boost::icl::interval_count(theirs);
  SOMConstIterator range = ours.constIterator();
  for (auto it = theirs.begin(); same && it != theirs.end(); ++it) {
    const MonadSetElement& r = range.next();
    same = r.first() == boost::icl::first(*it) && r.last() == boost::icl::last(*it);
  }
  if (!same) {
    state.SkipWithError("the two sets differ");
  }
  return same;
}

/* ---------------------------------------------------------------- */
/* Building                                                           */
/* ---------------------------------------------------------------- */

using bench_support::secondsOf;

Ranges sized(int n) { return ascendingRanges(n, 0, 3); }

void BuildAscendingList(benchmark::State& state) {
  const Ranges ranges = sized(static_cast<int>(state.range(0)));
  if (!sameSets(state, listOf(ranges), iclOf(ranges))) {
    return;
  }
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    return secondsOf([&] {
      if (ours) {
        SetOfMonads set = listOf(ranges);
        benchmark::DoNotOptimize(set.last());
      } else {
        IclSet set = iclOf(ranges);
        benchmark::DoNotOptimize(set.iterative_size());
      }
      return true;
    });
  });
  perRange(state, state.range(0));
}

/*
 * 1 000 000 ranges in ascending, descending and random order: ours through
 * the batch insert, through the text reader, and through the tree form
 * converted to the list form; Boost adding them one by one.
 */
enum Order { kAscending, kDescending, kRandom };
enum Way { kBatch, kText, kTree };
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

void BuildInOrder(benchmark::State& state, Way way, Order order) {
  const Ranges& ranges = ordered(order);
  const std::vector<MonadSetElement> elements = elementsOf(ranges);
  const std::string text = textOf(ranges);
  SetOfMonads set;
  auto build = [&] {
    if (way == kBatch) {
      set.clear();
      set.addRanges(elements);
    } else if (way == kText) {
      set.fromString(text);
    } else {
      set = SetOfMonads(treeOf(ranges));
    }
  };
  build();
  if (!sameSets(state, set, iclOf(ranges))) {
    return;
  }
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    return secondsOf([&] {
      if (!ours) {
        IclSet theirs = iclOf(ranges);
        benchmark::DoNotOptimize(theirs.iterative_size());
        return true;
      }
      build();
      benchmark::DoNotOptimize(set.last());
      return true;
    });
  });
  perRange(state, kManyRanges);
}

/* ---------------------------------------------------------------- */
/* Set operations on two sets of 100 000 ranges each                   */
/* ---------------------------------------------------------------- */

/* The seconds of an operation on a copy of a set: the copy is made before
 * the clock starts. */
template <typename Set, typename Operation>
double onCopy(const Set& set, Operation operation) {
  Set result = set;
  return secondsOf([&] {
    operation(result);
    return true;
  });
}

void UnionList(benchmark::State& state) {
  const SetOfMonads a = listOf(data(0));
  const SetOfMonads b = listOf(data(5));
  const IclSet icl_a = iclOf(data(0));
  const IclSet icl_b = iclOf(data(5));
  SetOfMonads check = a;
  check.unionWith(b);
  if (!sameSets(state, check, icl_a + icl_b)) {
    return;
  }
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    return ours ? onCopy(a,
                         [&](SetOfMonads& result) {
                           result.unionWith(b);
                           benchmark::DoNotOptimize(result.last());
                         })
                : onCopy(icl_a, [&](IclSet& result) {
                    result += icl_b;
                    benchmark::DoNotOptimize(result.iterative_size());
                  });
  });
  perRange(state, 2 * kRanges);
}

void UnionTree(benchmark::State& state) {
  const TreeSetOfMonads a = treeOf(data(0));
  const TreeSetOfMonads b = treeOf(data(5));
  const IclSet icl_a = iclOf(data(0));
  const IclSet icl_b = iclOf(data(5));
  TreeSetOfMonads check = a;
  check.unionWith(b);
  if (!sameSets(state, SetOfMonads(check), icl_a + icl_b)) {
    return;
  }
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    return ours ? onCopy(a,
                         [&](TreeSetOfMonads& result) {
                           result.unionWith(b);
                           benchmark::DoNotOptimize(result.last());
                         })
                : onCopy(icl_a, [&](IclSet& result) {
                    result += icl_b;
                    benchmark::DoNotOptimize(result.iterative_size());
                  });
  });
  perRange(state, 2 * kRanges);
}

void IntersectList(benchmark::State& state) {
  const SetOfMonads a = listOf(data(0));
  const SetOfMonads b = listOf(data(5));
  const IclSet icl_a = iclOf(data(0));
  const IclSet icl_b = iclOf(data(5));
  if (!sameSets(state, SetOfMonads::intersect(a, b), icl_a & icl_b)) {
    return;
  }
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    return secondsOf([&] {
      if (ours) {
        SetOfMonads result = SetOfMonads::intersect(a, b);
        benchmark::DoNotOptimize(result.last());
      } else {
        IclSet result = icl_a & icl_b;
        benchmark::DoNotOptimize(result.iterative_size());
      }
      return true;
    });
  });
  perRange(state, 2 * kRanges);
}

void DifferenceList(benchmark::State& state) {
  const SetOfMonads a = listOf(data(0));
  const SetOfMonads b = listOf(data(5));
  const IclSet icl_a = iclOf(data(0));
  const IclSet icl_b = iclOf(data(5));
  SetOfMonads check = a;
  check.difference(b);
  if (!sameSets(state, check, icl_a - icl_b)) {
    return;
  }
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    return ours ? onCopy(a,
                         [&](SetOfMonads& result) {
                           result.difference(b);
                           benchmark::DoNotOptimize(result.last());
                         })
                : onCopy(icl_a, [&](IclSet& result) {
                    result -= icl_b;
                    benchmark::DoNotOptimize(result.iterative_size());
                  });
  });
  perRange(state, 2 * kRanges);
}

}  // namespace

BENCHMARK(BuildAscendingList)->Arg(10000)->Arg(100000)->Arg(1000000)->Repetitions(5);
#define LARGE Unit(benchmark::kMillisecond)->Repetitions(5)
BENCHMARK_CAPTURE(BuildInOrder, Batch_ascending, kBatch, kAscending)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Text_ascending, kText, kAscending)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Tree_ascending, kTree, kAscending)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Batch_descending, kBatch, kDescending)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Text_descending, kText, kDescending)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Tree_descending, kTree, kDescending)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Batch_random, kBatch, kRandom)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Text_random, kText, kRandom)->LARGE;
BENCHMARK_CAPTURE(BuildInOrder, Tree_random, kTree, kRandom)->LARGE;
BENCHMARK(UnionList)->LARGE;
BENCHMARK(UnionTree)->LARGE;
BENCHMARK(IntersectList)->LARGE;
BENCHMARK(DifferenceList)->LARGE;

namespace {

/* Every pair: the median ratio of ours to Boost and each side's time per
 * range; then, for building, the ratios per order side by side:
 * near-linear means the same ratio in every order. */
void printRatios(const bench_support::RatioReporter& reporter) {
  std::printf("\nOurs beside Boost (median of the repetitions):\n");
  for (const std::string& name : reporter.names()) {
    bench_support::RatioReporter::Figures f;
    if (!reporter.figures(name, f)) continue;
    const double ranges = std::max(1.0, f.counter("ranges"));
    std::printf("  %-32s ratio %6.3f  per range: ours %7.2f ns, Boost %7.2f ns\n",
                name.c_str(), f.ratio, f.ours / ranges * 1e9, f.reference / ranges * 1e9);
  }
  static const char* const orders[] = {"ascending", "descending", "random"};
  static const char* const ways[] = {"Batch", "Text", "Tree"};
  std::printf("building %d ranges, ours/Boost:\n", kManyRanges);
  for (const char* order : orders) {
    std::printf("  %-10s", order);
    for (const char* way : ways) {
      bench_support::RatioReporter::Figures f;
      if (reporter.figures(std::string("BuildInOrder/") + way + "_" + order, f)) {
        std::printf("  %s %.3f", way, f.ratio);
      }
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios);
}
