/*
 * Instance sets of 1 000 000 objects against two standard containers doing
 * the same work in the same run.  Each case is a set of benchmarks named
 * ".../Inst", ".../VectorSort" (a std::vector of the same records, sorted
 * with std::sort once filled) and ".../Multimap" (a std::multimap keyed by
 * first monad and id_d), so the ratio reads off their times.
 *
 * Fill: adds every object (in key order, as fetches mostly deliver them, or
 * shuffled) and freezes; "bytes_per_object" is the peak of heap memory in
 * use during the fill, divided by the number of objects.  Walk: walks a
 * window of 80% of the monads start monad by start monad, as the query
 * evaluation does, reading the feature value of every object it stands on.
 * "s_per_object" is the time per object (1n = one nanosecond).
 */
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"

/* Heap bytes in use and their peak, counted by every operator new. */
static size_t g_inUse = 0;
static size_t g_peak = 0;

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  g_inUse += malloc_usable_size(p);
  g_peak = std::max(g_peak, g_inUse);
  return p;
}

void operator delete(void* p) noexcept {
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
  for (const Object& o : data) {
    records->push_back({o.id_d, o.first, o.last, OmfValue(kEVInt, o.id_d)});
  }
  std::sort(records->begin(), records->end());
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

void perObject(benchmark::State& state, int64_t objects) {
  state.counters["s_per_object"] = benchmark::Counter(
      static_cast<double>(objects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/* Times the fill; the structure is freed outside the timing. */
template <typename Fill>
void benchFill(benchmark::State& state, Fill fill) {
  const std::vector<Object>& data = objects(state.range(0) != 0);
  size_t bytes = 0;
  for (auto _ : state) {
    const size_t before = g_inUse;
    g_peak = g_inUse;
    auto* filled = fill(data);
    bytes = g_peak - before;
    state.PauseTiming();
    delete filled;
    state.ResumeTiming();
  }
  perObject(state, kObjects);
  state.counters["bytes_per_object"] = static_cast<double>(bytes) / kObjects;
  state.SetLabel(fillOrder(state));
}

void BM_Fill_Inst(benchmark::State& state) { benchFill(state, fillInst); }
void BM_Fill_VectorSort(benchmark::State& state) { benchFill(state, fillVector); }
void BM_Fill_Multimap(benchmark::State& state) { benchFill(state, fillMap); }

BENCHMARK(BM_Fill_Inst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_VectorSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Multimap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const monad_m kWindowFirst = kMonads / 10;
const monad_m kWindowLast = kMonads - kMonads / 10;

/* The objects a walk stands on: one per start monad in the window. */
int64_t walkCount() {
  static int64_t count = 0;
  if (count == 0) {
    std::unique_ptr<Inst> inst(fillInst(objects(false)));
    inst->setMonads(SetOfMonads(kWindowFirst, kWindowLast));
    for (InstSkipListConstIterator it = inst->getConstIterator(); it.hasNext();
         inst->advanceToNextStartMonad(it)) {
      ++count;
    }
  }
  return count;
}

void BM_Walk_Inst(benchmark::State& state) {
  std::unique_ptr<Inst> inst(fillInst(objects(state.range(0) != 0)));
  inst->setMonads(SetOfMonads(kWindowFirst, kWindowLast));
  for (auto _ : state) {
    int64_t sum = 0;
    for (InstSkipListConstIterator it = inst->getConstIterator(); it.hasNext();
         inst->advanceToNextStartMonad(it)) {
      sum += it.current()->getFeature(0)->getInt();
    }
    benchmark::DoNotOptimize(sum);
  }
  perObject(state, walkCount());
  state.SetLabel(fillOrder(state));
}

/* The same walk: the first object in the window that ends in it, then the
 * first object of each larger start monad up to the window's end. */
void BM_Walk_VectorSort(benchmark::State& state) {
  std::unique_ptr<std::vector<Record>> records(fillVector(objects(state.range(0) != 0)));
  const Record* begin = records->data();
  const Record* end = begin + records->size();
  for (auto _ : state) {
    int64_t sum = 0;
    const Record* r = std::lower_bound(
        begin, end, kWindowFirst, [](const Record& x, monad_m m) { return x.first < m; });
    while (r != end && r->last > kWindowLast && r->first <= kWindowLast) ++r;
    while (r != end && r->first <= kWindowLast) {
      sum += r->value.getInt();
      const monad_m current = r->first;
      while (r != end && r->first == current) ++r;
    }
    benchmark::DoNotOptimize(sum);
  }
  perObject(state, walkCount());
  state.SetLabel(fillOrder(state));
}

void BM_Walk_Multimap(benchmark::State& state) {
  std::unique_ptr<RecordMap> map(fillMap(objects(state.range(0) != 0)));
  for (auto _ : state) {
    int64_t sum = 0;
    auto r = map->lower_bound(std::make_pair(kWindowFirst, 0));
    while (r != map->end() && r->second.last > kWindowLast && r->first.first <= kWindowLast) {
      ++r;
    }
    while (r != map->end() && r->first.first <= kWindowLast) {
      sum += r->second.value.getInt();
      const monad_m current = r->first.first;
      while (r != map->end() && r->first.first == current) ++r;
    }
    benchmark::DoNotOptimize(sum);
  }
  perObject(state, walkCount());
  state.SetLabel(fillOrder(state));
}

BENCHMARK(BM_Walk_Inst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_VectorSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_Multimap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
