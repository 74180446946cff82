/*
 * Instance sets of 1 000 000 objects against two standard containers doing
 * the same work: a std::vector of the same records (reserved, and sorted
 * with std::sort once filled unless they came in key order already) and a
 * std::multimap keyed by first monad and id_d.  Each benchmark runs ours
 * and one reference in turn within each repetition; the run ends with the
 * median ratios.  Both sides of a pair are checked to find the same objects
 * before anything is timed.
 *
 * Fill: adds every object (in key order, as fetches mostly deliver them, or
 * shuffled) and freezes; "bytes_per_object" is the peak of heap memory in
 * use during our fill, divided by the number of objects.  Walk: walks a
 * window of 80% of the monads start monad by start monad, as the query
 * evaluation does, reading the feature value of every object it stands on.
 */
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"

/* Heap bytes in use and their peak, counted by every operator new.  Kept
 * out of line, so that the compiler does not pair a new expression with
 * the free inside. */
static size_t g_inUse = 0;
static size_t g_peak = 0;

__attribute__((noinline)) void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  g_inUse += malloc_usable_size(p);
  g_peak = std::max(g_peak, g_inUse);
  return p;
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_inUse -= malloc_usable_size(p);
  std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

const int32_t kObjects = 1000000;
/* About two objects start at each monad. */
const monad_m kMonads = 500000;

struct Object {
  id_d_t id_d;
  monad_m first;
  monad_m last;
};

/* The reference's record: the same key, range and one feature value. */
struct Record {
  id_d_t id_d;
  monad_m first;
  monad_m last;
  OmfValue value;

  bool operator<(const Record& other) const {
    return first != other.first ? first < other.first : id_d < other.id_d;
  }
};

typedef std::multimap<std::pair<monad_m, id_d_t>, Record> RecordMap;

/* Objects of one to ten monads with distinct id_ds, in key order or
 * shuffled. */
const std::vector<Object>& objects(bool shuffled) {
  static std::vector<Object> sorted;
  static std::vector<Object> random;
  if (sorted.empty()) {
    std::mt19937 generator(42);
    std::vector<id_d_t> ids(kObjects);
    for (int32_t i = 0; i < kObjects; ++i) ids[i] = i + 1;
    std::shuffle(ids.begin(), ids.end(), generator);
    for (int32_t i = 0; i < kObjects; ++i) {
      const monad_m first = static_cast<monad_m>(generator() % kMonads) + 1;
      sorted.push_back({ids[i], first, first + static_cast<monad_m>(generator() % 10)});
    }
    std::sort(sorted.begin(), sorted.end(), [](const Object& a, const Object& b) {
      return a.first != b.first ? a.first < b.first : a.id_d < b.id_d;
    });
    random = sorted;
    std::shuffle(random.begin(), random.end(), generator);
  }
  return shuffled ? random : sorted;
}

/* Filled as the fetches fill it: object and value carved from the arena. */
Inst* fillInst(const std::vector<Object>& data) {
  Inst* inst = new Inst(std::vector<std::string>{"count"});
  InstBody* body = inst->getBody();
  for (const Object& o : data) {
    OmfValue* value = new (body->allocateValues(1)) OmfValue(kEVInt, o.id_d);
    InstObject* object = body->newInstObject(o.id_d, o.first, o.last, value, 1);
    body->addObject(object, o.first, o.last);
  }
  inst->freeze();
  return inst;
}

std::vector<Record>* fillVector(const std::vector<Object>& data) {
  std::vector<Record>* records = new std::vector<Record>();
  records->reserve(data.size());
  for (const Object& o : data) {
    records->push_back({o.id_d, o.first, o.last, OmfValue(kEVInt, o.id_d)});
  }
  if (!std::is_sorted(records->begin(), records->end())) {
    std::sort(records->begin(), records->end());
  }
  return records;
}

RecordMap* fillMap(const std::vector<Object>& data) {
  RecordMap* map = new RecordMap();
  for (const Object& o : data) {
    map->emplace(std::make_pair(o.first, o.id_d),
                 Record{o.id_d, o.first, o.last, OmfValue(kEVInt, o.id_d)});
  }
  return map;
}

const char* fillOrder(const benchmark::State& state) {
  return state.range(0) != 0 ? "filled shuffled" : "filled in key order";
}

const monad_m kWindowFirst = kMonads / 10;
const monad_m kWindowLast = kMonads - kMonads / 10;

/* The walks: the sum of the values of the objects they stand on, one per
 * start monad in the window (the first that ends in the window, then the
 * first of each larger start monad). */
int64_t walkInst(const Inst& inst) {
  int64_t sum = 0;
  for (InstSkipListConstIterator it = inst.getConstIterator(); it.hasNext();
       inst.advanceToNextStartMonad(it)) {
    sum += it.current()->getFeature(0)->getInt();
  }
  return sum;
}

int64_t walkVector(const std::vector<Record>& records) {
  const Record* begin = records.data();
  const Record* end = begin + records.size();
  int64_t sum = 0;
  const Record* r = std::lower_bound(begin, end, kWindowFirst,
                                     [](const Record& x, monad_m m) { return x.first < m; });
  while (r != end && r->last > kWindowLast && r->first <= kWindowLast) ++r;
  while (r != end && r->first <= kWindowLast) {
    sum += r->value.getInt();
    const monad_m current = r->first;
    while (r != end && r->first == current) ++r;
  }
  return sum;
}

int64_t walkMap(const RecordMap& map) {
  int64_t sum = 0;
  auto r = map.lower_bound(std::make_pair(kWindowFirst, 0));
  while (r != map.end() && r->second.last > kWindowLast && r->first.first <= kWindowLast) {
    ++r;
  }
  while (r != map.end() && r->first.first <= kWindowLast) {
    sum += r->second.value.getInt();
    const monad_m current = r->first.first;
    while (r != map.end() && r->first.first == current) ++r;
  }
  return sum;
}

Inst* windowed(Inst* inst) {
  inst->setMonads(SetOfMonads(kWindowFirst, kWindowLast));
  return inst;
}

/* Fills ours and a reference in turn; the structures are freed outside
 * the times. */
template <typename Fill>
void benchFill(benchmark::State& state, Fill fill_reference) {
  const std::vector<Object>& data = objects(state.range(0) != 0);
  size_t bytes = 0;
  bench_support::runInterleavedTimed(state, [&](bool ours) {
    if (ours) {
      const size_t before = g_inUse;
      g_peak = g_inUse;
      Inst* inst = nullptr;
      const double seconds = bench_support::secondsOf([&] { return (inst = fillInst(data)); });
      bytes = g_peak - before;
      delete inst;
      return seconds;
    }
    decltype(fill_reference(data)) filled = nullptr;
    const double seconds =
        bench_support::secondsOf([&] { return (filled = fill_reference(data)) != nullptr; });
    delete filled;
    return seconds;
  });
  state.counters["bytes_per_object"] = static_cast<double>(bytes) / kObjects;
  state.SetLabel(fillOrder(state));
}

void BM_Fill_Vector(benchmark::State& state) { benchFill(state, fillVector); }
void BM_Fill_Multimap(benchmark::State& state) { benchFill(state, fillMap); }

#define ORDERS Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)
BENCHMARK(BM_Fill_Vector)->ORDERS;
BENCHMARK(BM_Fill_Multimap)->ORDERS;

template <typename Reference, typename Walk>
void benchWalk(benchmark::State& state, Reference* reference, Walk walk_reference) {
  std::unique_ptr<Inst> inst(windowed(fillInst(objects(state.range(0) != 0))));
  std::unique_ptr<Reference> filled(reference);
  bench_support::runInterleaved(state, [&](bool ours) {
    const int64_t sum = ours ? walkInst(*inst) : walk_reference(*filled);
    benchmark::DoNotOptimize(sum);
    return true;
  });
  state.SetLabel(fillOrder(state));
}

void BM_Walk_Vector(benchmark::State& state) {
  benchWalk(state, fillVector(objects(state.range(0) != 0)), walkVector);
}
void BM_Walk_Multimap(benchmark::State& state) {
  benchWalk(state, fillMap(objects(state.range(0) != 0)), walkMap);
}

BENCHMARK(BM_Walk_Vector)->ORDERS;
BENCHMARK(BM_Walk_Multimap)->ORDERS;

/* Before timing: the three walks add up the same values. */
bool sameWalks() {
  for (bool shuffled : {false, true}) {
    std::unique_ptr<Inst> inst(windowed(fillInst(objects(shuffled))));
    std::unique_ptr<std::vector<Record>> records(fillVector(objects(shuffled)));
    std::unique_ptr<RecordMap> map(fillMap(objects(shuffled)));
    const int64_t ours = walkInst(*inst);
    if (ours == 0 || ours != walkVector(*records) || ours != walkMap(*map)) {
      std::fputs("The walks do not find the same objects.\n", stderr);
      return false;
    }
  }
  return true;
}

void printRatios(const bench_support::RatioReporter& reporter) {
  std::printf("\nMedian ratio of the instance set to the reference (0 = in key order, "
              "1 = shuffled):\n");
  for (const std::string& name : reporter.names()) {
    reporter.printRatio(name, 1e9, "ms", 1e-3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench_support::runBenchmarks(argc, argv, printRatios, sameWalks);
}
