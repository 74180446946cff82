/*
 * Checks Inst, the skip list of InstObjects in its body, and ArenaConstIterator. Objects are
 * described as Spec values, added through the body's arena the way fetches add them, and the Inst
 * is then frozen. The tests compare the list order, the walk through a monad window, lookups by
 * start monad and the monad ranges against a sorted copy of the specs, traced by plain loops.
 * InstTestAccess reads node levels that the public interface hides. Further tests cover ties on
 * the key, frozen refusal, iterator misuse messages, copies sharing one body, feature names,
 * InstObject monads and values, and reading arena records across chunks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monads.h"
#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/infos.h"
#include "monadex/omfdb/inst.h"
#include "monadex/omfdb/inst_object.h"
#include "support_exception.h"

/* Reads the level of every node, which the public interface does not
 * show. */
class InstTestAccess {
public:
  /* The levels of the nodes in list order. */
  static std::vector<int32_t> nodeLevels(const Inst& inst) {
    const InstSkipList& list = inst.getBody()->getSkipList();
    std::map<const InstSkipListNode*, int32_t> levels;
    std::vector<const InstSkipListNode*> order;
    // A node linked at level k shows up on every level up to k, so the last k written is its
    // highest level; level 0 holds every node and gives the order.
    for (int32_t k = 0; k <= InstSkipList::kMaxLevel; ++k) {
      for (const InstSkipListNode* node = list.m_header->forward()[k]; node != list.m_nil;
           node = node->forward()[k]) {
        if (k == 0) order.push_back(node);
        levels[node] = k;
      }
    }
    std::vector<int32_t> result;
    for (const InstSkipListNode* node : order) result.push_back(levels[node]);
    return result;
  }
};

namespace {

/* An object as the tests describe it: its key and its ranges. */
struct Spec {
  id_d_t id_d;
  std::vector<std::pair<monad_m, monad_m>> ranges;

  monad_m first() const { return ranges.front().first; }
  monad_m last() const { return ranges.back().second; }
  // Orders by first monad, then id_d, the key the list is kept in; std::sort uses it to build the
  // reference copy.
  bool operator<(const Spec& other) const {
    return first() != other.first() ? first() < other.first() : id_d < other.id_d;
  }
};

/* Adds an object the way the fetches do: carved from the Inst's arena with
 * one string value naming it, so that ASan sees values not destroyed. */
const InstObject* addSpec(Inst& inst, const Spec& spec) {
  InstBody* body = inst.getBody();
  OmfValue* values = body->allocateValues(1);
  // The value is built in place in the storage allocateValues returned.
  new (values) OmfValue("object " + std::to_string(spec.id_d));
  InstObject* object;
  // A single range goes in as first and last; several ranges go into a SetOfMonads built on the
  // heap.
  if (spec.ranges.size() == 1) {
    object = body->newInstObject(spec.id_d, spec.first(), spec.last(), values, 1);
  } else {
    SetOfMonads* set = new SetOfMonads();
    for (const auto& range : spec.ranges) set->add(range.first, range.second);
    object = body->newInstObject(spec.id_d, set, values, 1, false);
  }
  // The object's first and last monads go in alongside it as its key and its extent.
  body->addObject(object, spec.first(), spec.last());
  return object;
}

Inst* newInst(const std::vector<Spec>& specs) {
  Inst* inst = new Inst(std::vector<std::string>{"name"});
  for (const Spec& spec : specs) addSpec(*inst, spec);
  // Freezing comes after every add, because a frozen Inst refuses objects.
  inst->freeze();
  return inst;
}

void setWindow(Inst& inst, monad_m first, monad_m last) {
  inst.setMonads(SetOfMonads(first, last));
}

/* Every object of the list, in list order, as "first:id_d". */
std::vector<std::string> keysOf(const Inst& inst) {
  std::vector<std::string> keys;
  InstSkipListConstIterator it = inst.getBody()->getSkipList().begin();
  while (it.hasNext()) {
    const InstObject* object = it.next();
    keys.push_back(std::to_string(object->first()) + ":" + std::to_string(object->getID_D()));
  }
  return keys;
}

std::vector<std::string> keysOf(const std::vector<Spec>& sorted) {
  std::vector<std::string> keys;
  for (const Spec& spec : sorted) {
    keys.push_back(std::to_string(spec.first()) + ":" + std::to_string(spec.id_d));
  }
  return keys;
}

/* The objects the Inst's walk stands on, start monad by start monad. */
std::vector<id_d_t> walk(const Inst& inst) {
  std::vector<id_d_t> stops;
  for (InstSkipListConstIterator it = inst.getConstIterator(); it.hasNext();
       inst.advanceToNextStartMonad(it)) {
    stops.push_back(it.current()->getID_D());
  }
  return stops;
}

/* The same walk over a sorted copy. */
std::vector<id_d_t> walk(const std::vector<Spec>& sorted, monad_m first, monad_m last) {
  // Gives the stops the Inst's walk must match. Objects starting before the window are skipped.
  // Until the first stop, objects ending after the window are skipped too, and everything ends
  // once an object starts after the window. After that the walk stops once per distinct start
  // monad, on the first object in key order. Window 10..20 over 1 (10-12), 2 (10-30), 3 (12-40), 4
  // (14-20), 5 (20-21) stops at 1, 3, 4, 5: 3 is kept although it ends at 40.
  std::vector<id_d_t> stops;
  size_t i = 0;
  while (i < sorted.size() && sorted[i].first() < first) ++i;
  while (i < sorted.size() && sorted[i].last() > last) {
    ++i;
    if (i < sorted.size() && sorted[i].first() > last) i = sorted.size();
  }
  while (i < sorted.size()) {
    stops.push_back(sorted[i].id_d);
    const monad_m current = sorted[i].first();
    while (i < sorted.size() && sorted[i].first() == current) ++i;
    if (i < sorted.size() && sorted[i].first() > last) i = sorted.size();
  }
  return stops;
}

std::vector<Spec> randomSpecs(int32_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Spec> specs;
  for (int32_t i = 0; i < count; ++i) {
    Spec spec;
    // Starts fall in 1..2000 and ids in 1..100003, so id 100004 never occurs.
    spec.id_d = (i * 7919) % 100003 + 1; /* distinct, not in key order */
    monad_m first = static_cast<monad_m>(random() % 2000) + 1;
    // One spec in five gets 2 to 4 ranges. Each range covers 1 to 15 monads, and the next one
    // begins 2 to 6 past its last monad, e.g. last 10 gives a next first of 12..16.
    const int32_t ranges = random() % 5 == 0 ? 2 + static_cast<int32_t>(random() % 3) : 1;
    for (int32_t r = 0; r < ranges; ++r) {
      const monad_m last = first + static_cast<monad_m>(random() % 15);
      spec.ranges.emplace_back(first, last);
      first = last + 2 + static_cast<monad_m>(random() % 5);
    }
    specs.push_back(spec);
  }
  return specs;
}

TEST(Inst, RandomObjectsWalkAsTheirSortedCopy) {
  const std::vector<Spec> specs = randomSpecs(5000, 11);
  std::unique_ptr<Inst> inst(newInst(specs));
  std::vector<Spec> sorted = specs;
  std::sort(sorted.begin(), sorted.end());

  EXPECT_EQ(keysOf(*inst), keysOf(sorted));

  std::mt19937 random(5);
  // The whole monad span and a one-monad window come first, then 200 random windows up to 300
  // monads long.
  std::vector<std::pair<monad_m, monad_m>> windows = {{1, 2100000000}, {1, 1}};
  for (int32_t i = 0; i < 200; ++i) {
    const monad_m first = static_cast<monad_m>(random() % 2100) + 1;
    windows.emplace_back(first, first + static_cast<monad_m>(random() % 300));
  }
  for (const auto& window : windows) {
    setWindow(*inst, window.first, window.second);
    ASSERT_EQ(walk(*inst), walk(sorted, window.first, window.second))
        << window.first << ".." << window.second;
  }

  /* Searches close after each other (which walk on from the last one),
   * and searches anywhere. */
  std::vector<monad_m> searched;
  for (monad_m m = 0; m <= 2100; m += 7) {
    searched.push_back(m);
  }
  for (monad_m m = 500; m <= 600; ++m) {
    searched.push_back(m);
  }
  for (int32_t i = 0; i < 300; ++i) {
    searched.push_back(static_cast<monad_m>(random() % 2200));
  }
  for (monad_m m : searched) {
    InstSkipListConstIterator it;
    // findStartingAt must land on the object starting exactly at m with the smallest id_d, the
    // first such spec in sorted order, or at the end when nothing starts there.
    inst->getBody()->findStartingAt(m, it);
    auto found = std::find_if(sorted.begin(), sorted.end(),
                              [m](const Spec& s) { return s.first() == m; });
    if (found == sorted.end()) {
      EXPECT_FALSE(it.hasNext()) << m;
    } else {
      ASSERT_TRUE(it.hasNext()) << m;
      EXPECT_EQ(it.current()->getID_D(), found->id_d) << m;
    }
    const auto at_or_after =
        std::lower_bound(sorted.begin(), sorted.end(), m,
                         [](const Spec& s, monad_m v) { return s.first() < v; });
    // findFirstAtOrAfter matches lower_bound on the first monad and reports kSentinelMonad when
    // nothing starts at or after m.
    const InstSkipListConstIterator seek =
        inst->getBody()->getSkipList().findFirstAtOrAfter(m);
    EXPECT_EQ(seek.currentFirstMonad(), at_or_after == sorted.end()
                                            ? InstSkipList::kSentinelMonad
                                            : at_or_after->first());
  }

  const InstSkipList& list = inst->getBody()->getSkipList();
  for (size_t i = 0; i < sorted.size(); i += 97) {
    EXPECT_TRUE(list.containsObject(sorted[i].first(), sorted[i].id_d));
    // Ids are distinct, so the same id one monad later cannot be present.
    EXPECT_FALSE(list.containsObject(sorted[i].first() + 1, sorted[i].id_d));
    EXPECT_FALSE(list.containsObject(sorted[i].first(), 100004));
  }

  // The expected ranges are the union of each object's first..last span, gaps between its ranges
  // included; the bounds are a single range from the smallest first to the largest last.
  TreeSetOfMonads expected, ranges, bounds;
  monad_m smallest = MAX_MONAD, largest = 0;
  for (const Spec& spec : specs) {
    expected.add(spec.first(), spec.last());
    smallest = std::min(smallest, spec.first());
    largest = std::max(largest, spec.last());
  }
  inst->getBody()->getMonadRanges(ranges);
  EXPECT_EQ(SetOfMonads(ranges), SetOfMonads(expected));
  inst->getBody()->getMonadBounds(bounds);
  EXPECT_EQ(SetOfMonads(bounds), SetOfMonads(smallest, largest));
}

TEST(Inst, AscendingAndDescendingFillsBuildTheSameOrder) {
  std::vector<Spec> specs;
  // Three consecutive i share a start, e.g. i = 0, 1, 2 start at monad 1 with ids 1, 2, 3, so no
  // key repeats.
  for (int32_t i = 0; i < 300; ++i) specs.push_back({i % 7 + 1, {{i / 3 + 1, i / 3 + 4}}});
  std::vector<Spec> sorted = specs;
  std::sort(sorted.begin(), sorted.end());
  std::vector<Spec> descending(sorted.rbegin(), sorted.rend());
  // Inserting the same keys in ascending and in descending order must give one list order.
  std::unique_ptr<Inst> up(newInst(sorted));
  std::unique_ptr<Inst> down(newInst(descending));
  EXPECT_EQ(keysOf(*up), keysOf(sorted));
  EXPECT_EQ(keysOf(*down), keysOf(sorted));
}

TEST(Inst, EmptyInstIsAtTheEndEverywhere) {
  Inst inst(std::vector<std::string>{});
  inst.freeze();
  setWindow(inst, 1, 100);
  EXPECT_FALSE(inst.getConstIterator().hasNext());
  TreeSetOfMonads bounds;
  bounds.add(3, 4);
  // The bounds had 3-4 in them beforehand; an empty Inst leaves the set empty rather than adding
  // to it.
  inst.getBody()->getMonadBounds(bounds);
  EXPECT_TRUE(bounds.isEmpty());
  InstSkipListConstIterator it;
  inst.getBody()->findStartingAt(1, it);
  EXPECT_FALSE(it.hasNext());
  // At the end the iterator still answers current and currentFirstMonad, reporting the end node
  // instead of throwing.
  EXPECT_EQ(it.currentFirstMonad(), 2147483647);
  EXPECT_EQ(it.current()->getID_D(), 0);
  EXPECT_FALSE(inst.getBody()->getSkipList().containsObject(1, 1));
}

TEST(Inst, EqualFirstMonadsGoByIdDAndAnEqualKeyGoesFirst) {
  std::unique_ptr<Inst> inst(new Inst(std::vector<std::string>{"name"}));
  addSpec(*inst, {9, {{5, 6}}});
  addSpec(*inst, {3, {{5, 5}}});
  const InstObject* older = addSpec(*inst, {4, {{5, 9}}});
  // The second object with key 5:4 is placed ahead of the first one.
  const InstObject* newer = addSpec(*inst, {4, {{5, 9}}});
  EXPECT_EQ(keysOf(*inst), (std::vector<std::string>{"5:3", "5:4", "5:4", "5:9"}));
  // Skips 5:3 so that the two objects with key 5:4 are read next.
  InstSkipListConstIterator it = inst->getBody()->getSkipList().begin();
  it.next();
  EXPECT_EQ(it.next(), newer);
  EXPECT_EQ(it.next(), older);
}

TEST(Inst, NextFirstMonadSkipsEqualStarts) {
  std::unique_ptr<Inst> inst(newInst({{1, {{5, 5}}}, {2, {{5, 8}}}, {3, {{7, 7}}}}));
  InstSkipListConstIterator it = inst->getBody()->getSkipList().begin();
  // Starting at monad 5, the other object that starts at 5 is passed over and 7 comes back.
  EXPECT_EQ(it.nextFirstMonad(), 7);
  EXPECT_EQ(it.current()->getID_D(), 3);
  // With no later start, 0 comes back and the iterator is left at the end; a further call throws.
  EXPECT_EQ(it.nextFirstMonad(), 0);
  EXPECT_FALSE(it.hasNext());
  EXPECT_EQ(thrownMessage("inst", [&] { it.nextFirstMonad(); }), "iter is at end");
}

TEST(Inst, WindowPassesOverObjectsEndingAfterIt) {
  struct Case {
    std::vector<Spec> objects;
    std::vector<id_d_t> stops;
  };
  // Window 10..20 throughout; the second case ends empty because the object after 10-25 starts at
  // 21, past the window.
  const Case cases[] = {
      {{{1, {{8, 12}}}, {2, {{10, 25}}}, {3, {{11, 15}}}}, {3}},
      {{{1, {{10, 25}}}, {2, {{21, 22}}}}, {}},
      {{{1, {{10, 12}}}, {2, {{10, 30}}}, {3, {{12, 40}}}, {4, {{14, 20}}}, {5, {{20, 21}}}},
       {1, 3, 4, 5}},
      {{{1, {{10, 12}, {18, 22}}}, {2, {{11, 11}}}}, {2}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Inst> inst(newInst(c.objects));
    setWindow(*inst, 10, 20);
    EXPECT_EQ(walk(*inst), c.stops);
  }
}

TEST(Inst, FrozenInstRefusesObjectsAndStaysUnchanged) {
  std::unique_ptr<Inst> inst(newInst({{1, {{5, 5}}}}));
  EXPECT_TRUE(inst->getBody()->getIsFrozen());
  InstBody* body = inst->getBody();
  // The object comes from the body but is refused, so it never enters the list.
  InstObject* object = body->newInstObject(2, 1, 1, nullptr, 0);
  EXPECT_EQ(thrownMessage("inst", [&] { body->addObject(object, 1, 1); }),
            "Don't add anything after Inst is frozen!");
  // The refused object was never linked into the list, so the test runs its destructor itself.
  object->~InstObject();
  EXPECT_EQ(keysOf(*inst), std::vector<std::string>{"5:1"});
  TreeSetOfMonads bounds;
  body->getMonadBounds(bounds);
  EXPECT_EQ(SetOfMonads(bounds), SetOfMonads(5, 5));
}

TEST(Inst, TheFirstTwentyLevelsAreFixed) {
  std::vector<Spec> specs;
  for (int32_t i = 1; i <= 20; ++i) specs.push_back({i, {{i, i}}});
  std::unique_ptr<Inst> inst(newInst(specs));
  // The levels are given exactly, so the first twenty insertions get the same levels on every run.
  EXPECT_EQ(
      InstTestAccess::nodeLevels(*inst),
      (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 3, 1, 1, 0, 2, 4, 0, 2, 0}));
}

TEST(Inst, IteratorMisuseRaisesItsMessage) {
  std::unique_ptr<Inst> inst(newInst({{1, {{5, 5}}}}));
  InstSkipListConstIterator unbound;
  InstSkipListConstIterator at_end = inst->getBody()->getSkipList().end();
  // Unbound iterators and end iterators throw, and hasNext and next word their message differently
  // from the other methods.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { unbound.hasNext(); }, "m_pMotherSkipList is 0"},
      {[&] { unbound.next(); }, "m_pMotherSkipList is 0"},
      {[&] { unbound.current(); }, "mother skip list is 0"},
      {[&] { unbound.currentFirstMonad(); }, "mother skip list is 0"},
      {[&] { unbound.nextFirstMonad(); }, "mother skip list is 0"},
      {[&] { at_end.next(); }, "hasNext() is false"},
      {[&] { at_end.nextFirstMonad(); }, "iter is at end"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thrownMessage("inst", c.first), c.second);
  }
}

TEST(Inst, CopiesShareTheBodyWithTheirOwnWindow) {
  std::unique_ptr<Inst> inst(newInst({{1, {{5, 5}}}, {2, {{9, 9}}}}));
  setWindow(*inst, 1, 6);
  Inst copy(*inst);
  EXPECT_EQ(copy.getBody(), inst->getBody());
  // A copy shares the body but starts with an empty window, so the two windows below are
  // independent.
  EXPECT_TRUE(copy.getMonads().isEmpty());
  setWindow(copy, 7, 10);
  EXPECT_EQ(walk(copy), std::vector<id_d_t>{2});
  EXPECT_EQ(walk(*inst), std::vector<id_d_t>{1});
}

TEST(Inst, FeatureNamesComeFromTheFeatureInfos) {
  const std::list<FeatureInfo> features = {
      FeatureInfo("surface", "", FEATURE_TYPE_STRING, ""),
      FeatureInfo("SELF", "", FEATURE_TYPE_INTEGER, ""),
      FeatureInfo("first_monad", "", FEATURE_TYPE_INTEGER, "")};
  Inst inst(features);
  // The names are the human-readable ones: SELF folds to self and first_monad gains its parameter.
  EXPECT_EQ(inst.getBody()->getFeatureNames(),
            (std::vector<std::string>{"surface", "self", "first_monad(monads)"}));
  EXPECT_FALSE(inst.getBody()->getIsCached());
  inst.getBody()->setIsCached(true);
  EXPECT_TRUE(inst.getBody()->getIsCached());
}

TEST(InstObject, MonadsAndValues) {
  InstObject single(4, 10, 12, nullptr, 0);
  EXPECT_TRUE(single.hasOnlyOneMSE());
  EXPECT_EQ(single.last(), 12);
  SetOfMonads monads(1, 2);
  // getMonads adds to the set it is given, so 1-2 stays beside 10-12.
  single.getMonads(monads);
  EXPECT_EQ(monads.toString(), " { 1-2, 10-12 } ");
  // An object built without values throws when a feature is asked for.
  EXPECT_EQ(thrownMessage("inst_object", [&] { single.getFeature(0); }),
            "feature_val_arr is 0");

  SetOfMonads* set = new SetOfMonads(3, 4);
  set->add(8, 9);
  OmfValue* values = new OmfValue[2];
  values[1] = OmfValue(std::string("two"));
  InstObject own(5, set, values, 2, true);
  EXPECT_EQ(own.first(), 3);
  EXPECT_EQ(own.last(), 9);
  EXPECT_EQ(own.getNoOfValues(), 2);
  EXPECT_FALSE(own.hasOnlyOneMSE());
  own.getMonads(monads);
  EXPECT_EQ(monads.toString(), " { 3-4, 8-9 } ");
  EXPECT_EQ(own.getFeature(1)->getString(), "two");

  InstObject one_range(6, new SetOfMonads(7, 7), nullptr, 0, false);
  EXPECT_TRUE(one_range.hasOnlyOneMSE());
  // An empty set does not count as a single range.
  InstObject empty(7, new SetOfMonads(), nullptr, 0, false);
  EXPECT_FALSE(empty.hasOnlyOneMSE());
}

/* Records of 24 bytes in chunks that hold two of them at most. */
TEST(ArenaConstIterator, ReadsBackEveryRecordAcrossChunks) {
  Arena arena(64);
  std::vector<const void*> records;
  for (int32_t i = 0; i < 9; ++i) {
    int32_t* record = static_cast<int32_t*>(arena.allocate(24));
    record[0] = i;
    records.push_back(record);
  }
  ArenaConstIterator it(24, &arena);
  std::vector<const void*> read;
  while (it.hasNext()) read.push_back(it.next());
  EXPECT_EQ(read, records);
  // Reading past the last record throws.
  EXPECT_EQ(thrownMessage("arena", [&] { it.next(); }), "hasNext() is false");

  Arena empty(64);
  EXPECT_FALSE(ArenaConstIterator(8, &empty).hasNext());

  /* An oversized first record leaves the first chunk empty. */
  Arena oversized(64);
  const void* big = oversized.allocate(100);
  const void* small = oversized.allocate(100);
  // Stepping by 100 bytes passes the empty first chunk and still yields both records in the order
  // they were allocated.
  ArenaConstIterator big_steps(100, &oversized);
  ASSERT_TRUE(big_steps.hasNext());
  EXPECT_EQ(big_steps.next(), big);
  EXPECT_EQ(big_steps.next(), small);
  EXPECT_FALSE(big_steps.hasNext());
}

TEST(ArenaConstIterator, ReadsPointerRecordsInOrder) {
  Arena arena(524288);
  std::vector<int32_t> targets(100000);
  for (int32_t& target : targets) {
    *static_cast<int32_t**>(arena.allocate(sizeof(int32_t*))) = &target;
  }
  // At 8 bytes a pointer, the 100000 records fill 800000 bytes, more than one 524288-byte chunk.
  ArenaConstIterator it(sizeof(int32_t*), &arena);
  size_t i = 0;
  while (it.hasNext()) {
    // Stops the loop before it could read more records than were written.
    ASSERT_LT(i, targets.size());
    EXPECT_EQ(*static_cast<int32_t* const*>(it.next()), &targets[i]);
    ++i;
  }
  EXPECT_EQ(i, targets.size());
}

}  // namespace
