// The bounded cache: which entries it keeps and in what order, beside a
// plain model of least-recent eviction; that what it counts covers what it
// holds on the heap; move-only values, kept or refused.  It needs no
// display, but is one of the layout folder's pieces.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "heap_use.h"
#include "veskhtml/layout/bounded_cache.h"

namespace {

using Cache = VeskBoundedCache<int>;

// The plain model: entries most recently used first, each with its cost as
// the cache's contract states it.
struct ModelEntry {
  std::string key;
  int value;
  size_t bytes;
};

struct Model {
  size_t maxBytes;
  std::vector<ModelEntry> entries;

  size_t bytes() const {
    size_t sum = 0;
    for (const auto& entry : entries) sum += entry.bytes;
    return sum;
  }
  int find(const std::string& key) const {
    for (size_t k = 0; k < entries.size(); ++k)
      if (entries[k].key == key) return int(k);
    return -1;
  }
  bool erase(const std::string& key) {
    const int at = find(key);
    if (at < 0) return false;
    entries.erase(entries.begin() + at);
    return true;
  }
  const int* get(const std::string& key) {
    const int at = find(key);
    if (at < 0) return nullptr;
    const ModelEntry entry = entries[size_t(at)];
    entries.erase(entries.begin() + at);
    entries.insert(entries.begin(), entry);
    return &entries.front().value;
  }
  bool put(const std::string& key, int value, size_t value_bytes) {
    erase(key);
    // Within the bound, without a sum that could pass the size_t range.
    if (value_bytes > maxBytes || key.size() > maxBytes - value_bytes ||
        Cache::kEntryBytes > maxBytes - value_bytes - key.size())
      return false;
    const size_t cost = key.size() + value_bytes + Cache::kEntryBytes;
    while (bytes() + cost > maxBytes) entries.pop_back();
    entries.insert(entries.begin(), ModelEntry{key, value, cost});
    return true;
  }
};

// Every key the model keeps, most recent first, is in the cache with its
// value (the lookups refresh the cache's order from the oldest up, which
// leaves it as it was), and the cache keeps nothing more.
void ExpectSame(Cache& cache, const Model& model, const std::string& where) {
  ASSERT_EQ(cache.Count(), model.entries.size()) << where;
  EXPECT_EQ(cache.Bytes(), model.bytes()) << where;
  EXPECT_LE(cache.Bytes(), cache.MaxBytes()) << where;
  for (auto entry = model.entries.rbegin(); entry != model.entries.rend(); ++entry) {
    const int* value = cache.Get(entry->key);
    ASSERT_NE(value, nullptr) << where << ": " << entry->key.size() << "-byte key";
    EXPECT_EQ(*value, entry->value) << where;
  }
}

// A key named by a letter, as long as asked.
std::string Key(char name, size_t length) { return std::string(length, name); }

TEST(BoundedCache, KeepsTheMostRecentlyUsedWithinItsBytes) {
  const size_t e = Cache::kEntryBytes;
  struct Op {
    char what;  // p(ut), g(et), e(rase), c(lear)
    char key;
    size_t keyLength;
    size_t valueBytes;
    bool result;  // kept, found, erased
  };
  const struct {
    const char* name;
    size_t maxBytes;
    std::vector<Op> ops;
  } cases[] = {
      {"within the bound all stay",
       3 * (e + 10),
       {{'p', 'a', 10, 0, true}, {'p', 'b', 10, 0, true}, {'p', 'c', 10, 0, true}}},
      {"one more evicts the oldest",
       3 * (e + 10),
       {{'p', 'a', 10, 0, true},
        {'p', 'b', 10, 0, true},
        {'p', 'c', 10, 0, true},
        {'p', 'd', 10, 0, true},
        {'g', 'a', 10, 0, false}}},
      {"a get makes an entry the newest",
       3 * (e + 10),
       {{'p', 'a', 10, 0, true},
        {'p', 'b', 10, 0, true},
        {'p', 'c', 10, 0, true},
        {'g', 'a', 10, 0, true},
        {'p', 'd', 10, 0, true},
        {'g', 'b', 10, 0, false}}},
      {"a long key costs its bytes and evicts several",
       3 * (e + 10),
       {{'p', 'a', 10, 0, true},
        {'p', 'b', 10, 0, true},
        {'p', 'c', 10, 0, true},
        {'p', 'd', 2 * e + 20, 0, true}}},
      {"the value's bytes count as the key's",
       3 * (e + 10),
       {{'p', 'a', 10, 0, true}, {'p', 'b', 10, 0, true}, {'p', 'c', 0, 2 * e + 20, true}}},
      {"an entry past the bound is refused and its key's old value is gone",
       2 * e + 100,
       {{'p', 'a', 10, 0, true},
        {'p', 'b', 10, 0, true},
        {'p', 'b', 2 * e + 100, 0, false},
        {'p', 'c', 1, 2 * e + 100, false}}},
      {"an entry of exactly the bound is kept alone",
       2 * e + 100,
       {{'p', 'a', 10, 0, true}, {'p', 'b', e + 100, 0, true}}},
      {"a value put again replaces the old and costs the new",
       3 * (e + 10),
       {{'p', 'a', 10, 0, true},
        {'p', 'b', 10, 0, true},
        {'p', 'a', 10, e + 20, true},
        {'p', 'c', 10, 0, true}}},
      {"erase and clear",
       3 * (e + 10),
       {{'p', 'a', 10, 0, true},
        {'p', 'b', 10, 0, true},
        {'e', 'a', 10, 0, true},
        {'e', 'a', 10, 0, false},
        {'p', 'c', 10, 0, true},
        {'c', 0, 0, 0, true},
        {'p', 'd', 10, 0, true}}},
      {"a bound of nothing keeps nothing", 0, {{'p', 'a', 0, 0, false}}},
      {"sizes that do not fit in a size_t are refused",
       size_t(-1),
       {{'p', 'a', 0, size_t(-1), false}, {'p', 'b', 10, size_t(-1) - e - 5, false}}},
  };
  for (const auto& c : cases) {
    Cache cache(c.maxBytes);
    Model model{c.maxBytes, {}};
    int next_value = 0;
    for (size_t k = 0; k < c.ops.size(); ++k) {
      const Op& op = c.ops[k];
      const std::string key = Key(op.key, op.keyLength);
      const std::string where = std::string(c.name) + ", step " + std::to_string(k);
      switch (op.what) {
        case 'p': {
          const int value = next_value++;
          EXPECT_EQ(cache.Put(key, int(value), op.valueBytes) != nullptr, op.result) << where;
          model.put(key, value, op.valueBytes);
          break;
        }
        case 'g':
          EXPECT_EQ(cache.Get(key) != nullptr, op.result) << where;
          model.get(key);
          break;
        case 'e':
          EXPECT_EQ(cache.Erase(key), op.result) << where;
          model.erase(key);
          break;
        case 'c':
          cache.Clear();
          model.entries.clear();
          break;
      }
      ExpectSame(cache, model, where);
    }
  }
}

// Random puts, gets and erases of keys from empty to a few entries long,
// many sharing a long prefix, beside the model after every step.
TEST(BoundedCache, MatchesTheModelOverRandomUse) {
  const size_t max_bytes = 16 * Cache::kEntryBytes + 4000;
  Cache cache(max_bytes);
  Model model{max_bytes, {}};
  std::mt19937 random(63);
  for (int step = 0; step < 4000; ++step) {
    const size_t length = random() % 3 == 0 ? random() % 3000 : random() % 40;
    const std::string key = std::string(length, 'x') + std::to_string(random() % 24);
    const std::string where = "step " + std::to_string(step);
    const unsigned what = random() % 8;
    if (what < 4) {
      const size_t value_bytes = random() % 5 == 0 ? random() % 8000 : random() % 100;
      const bool kept = model.put(key, step, value_bytes);
      EXPECT_EQ(cache.Put(key, int(step), value_bytes) != nullptr, kept) << where;
    } else if (what < 7) {
      const int* kept = model.get(key);
      const int* value = cache.Get(key);
      ASSERT_EQ(value != nullptr, kept != nullptr) << where;
      if (value) {
        EXPECT_EQ(*value, *kept) << where;
      }
    } else {
      EXPECT_EQ(cache.Erase(key), model.erase(key)) << where;
    }
    ExpectSame(cache, model, where);
  }
}

// What the cache counts is at least what it holds on the heap, for keys
// short enough to sit inside the string and long ones, while it fills,
// while it evicts, and (nearly) nothing once cleared: glibc counts the
// blocks its thread cache keeps for reuse, up to seven of each size, as in
// use, against the hundreds of blocks a full cache holds.
TEST(BoundedCache, CountsAllItHoldsOnTheHeap) {
  for (size_t key_length : {0, 1, 15, 16, 17, 100, 1000, 5000}) {
    const size_t max_bytes = 200 * (Cache::kEntryBytes + key_length);
    std::vector<std::string> keys;
    for (int k = 0; k < 1000; ++k)
      keys.push_back(std::to_string(k) + std::string(key_length, 'k'));
    HeapGrowth growth;
    Cache cache(max_bytes);
    for (size_t k = 0; k < keys.size(); ++k) {
      cache.Put(keys[k], int(k), 0);
      EXPECT_LE(growth.bytes(), (long long)cache.Bytes())
          << key_length << "-byte keys, " << k + 1 << " puts";
    }
    EXPECT_LT(cache.Count(), 1000u);
    EXPECT_LE(cache.Bytes(), max_bytes);
    const long long full = growth.bytes();
    EXPECT_GT(full, 0);
    cache.Clear();
    EXPECT_LE(growth.bytes(), full / 8) << key_length << "-byte keys, cleared";
  }
}

// Trim lets go of the oldest entries that are not spared, until those
// hold the second bound, and of no spared one.
TEST(BoundedCache, TrimsWhatItDoesNotSpare) {
  const size_t entry = Cache::kEntryBytes + 1;  // a one-byte key
  Cache cache(100 * entry);
  for (int k = 0; k < 8; ++k) cache.Put(std::string(1, char('a' + k)), k, 0);
  // Spares the even values; the odd ones (b, d, f, h, oldest first) keep
  // to two entries' bytes: b and d go.
  cache.Trim(2 * entry, [](int value) { return value % 2 == 0; });
  EXPECT_EQ(cache.Count(), 6u);
  for (char key : std::string("acefgh")) EXPECT_NE(cache.Get(std::string(1, key)), nullptr);
  cache.Trim(0, [](int) { return true; });
  EXPECT_EQ(cache.Count(), 6u);
  cache.Trim(0, [](int) { return false; });
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
}

// A value that counts its destructions, held by a unique pointer.
struct Counted {
  explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
  ~Counted() { ++*m_destroyed; }
  int* m_destroyed;
};

TEST(BoundedCache, HoldsMoveOnlyValues) {
  using Pointers = VeskBoundedCache<std::unique_ptr<Counted>>;
  int destroyed = 0;
  {
    Pointers cache(2 * Pointers::kEntryBytes + 220);  // two of these entries
    auto first = std::make_unique<Counted>(&destroyed);
    Counted* const first_held = first.get();
    std::unique_ptr<Counted>* kept = cache.Put("first", std::move(first), 100);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get(), first_held);
    EXPECT_EQ(first, nullptr);  // moved in

    // Refused: the caller keeps its value and may still use it.
    auto large = std::make_unique<Counted>(&destroyed);
    EXPECT_EQ(cache.Put("large", std::move(large), 3 * Pointers::kEntryBytes), nullptr);
    EXPECT_NE(large, nullptr);
    EXPECT_EQ(destroyed, 0);

    // Replaced and evicted values are destroyed once each.
    cache.Put("first", std::make_unique<Counted>(&destroyed), 100);
    EXPECT_EQ(destroyed, 1);
    cache.Put("second", std::make_unique<Counted>(&destroyed), 100);
    cache.Put("third", std::make_unique<Counted>(&destroyed), 100);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(cache.Get("first"), nullptr);
    ASSERT_NE(cache.Get("second"), nullptr);
    EXPECT_NE(cache.Get("second")->get(), nullptr);
    EXPECT_TRUE(cache.Erase("second"));
    EXPECT_EQ(destroyed, 3);
  }
  // The cache's end destroys the one it kept, the scope's the refused one.
  EXPECT_EQ(destroyed, 5);
}

}  // namespace
