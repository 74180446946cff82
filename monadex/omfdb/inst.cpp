/*
 * Instance sets: the skip list, its iterator, the shared body and the Inst.
 */
#include "monadex/omfdb/inst.h"

#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/omfdb/infos.h"

const char SOURCE[] = "inst";

void throwInstError(const char* message) { MONADEX_THROW(MonadexException, SOURCE, message); }

/* The first state is the seed advanced once; only 10 of its bits are used
 * before the first refill. */
InstLevelGenerator::InstLevelGenerator()
    : m_randomBitsLeft(10), m_randomBits(0), m_randomState(0x10932f5bu) {
  // The state advances by a linear congruential step, wrapping modulo 2^32 because it is unsigned.
  m_randomState = m_randomState * 1103515245u + 12345u;
  m_randomBits = static_cast<int32_t>(m_randomState);
}

// next() counts the zero bits, taken from the low end, before the first one bit, so each level
// comes half as often as the one below it; for example, low bits 0, 0, 1 give level 2.
int32_t InstLevelGenerator::next() {
  int32_t level = 0;
  for (;;) {
    const int32_t bit = m_randomBits & 1;
    m_randomBits >>= 1;
    // After the first 10 bits, each refill supplies 30 bits, so the state's two top bits are never
    // consumed.
    if (--m_randomBitsLeft == 0) {
      m_randomState = m_randomState * 1103515245u + 12345u;
      m_randomBits = static_cast<int32_t>(m_randomState);
      m_randomBitsLeft = 30;
    }
    if (bit != 0) {
      return level;
    }
    ++level;
  }
}

// The iterator moves past every object that shares the current first monad and stops at the first
// object with a larger one, whose first monad is returned. When there is none, it returns 0 and
// leaves the iterator at nil.
monad_m InstSkipListConstIterator::nextFirstMonad() {
  if (m_pMotherSkipList == nullptr) {
    throwInstError("mother skip list is 0");
  }
  const InstSkipListNode* nil = m_pMotherSkipList->m_nil;
  if (m_current == nil) {
    throwInstError("iter is at end");
  }
  const monad_m current = m_current->object->first();
  for (m_current = m_current->next(); m_current != nil; m_current = m_current->next()) {
    if (m_current->object->first() > current) {
      return m_current->object->first();
    }
  }
  return 0;
}

// The sentinel's key lets a search in findFirstAtOrAfter stop at nil without testing for it. The
// header gets all kMaxLevel+1 forward slots.
InstSkipList::InstSkipList(int32_t chunkSize)
    : m_level(0),
      m_nil(nullptr),
      m_header(nullptr),
      m_needsDestruction(false),
      m_arena(new Arena(chunkSize)),
      m_sentinel(NIL, kSentinelMonad, kSentinelMonad, nullptr, 0) {
  m_nil = newNode(0, &m_sentinel);
  m_nil->forward()[0] = nullptr;
  m_header = newNode(kMaxLevel, nullptr);
  resetHeader();
}

InstSkipList::~InstSkipList() { clear(); }

// Each node holds level+1 forward pointers placed after the struct in arena memory. This code
// never deletes a node on its own.
InstSkipListNode* InstSkipList::newNode(int32_t level, InstObject* object) {
  const size_t size = sizeof(InstSkipListNode) + (level + 1) * sizeof(InstSkipListNode*);
  InstSkipListNode* node =
      new (m_arena->allocate(static_cast<int32_t>(size))) InstSkipListNode{object};
  return node;
}

// Every header level points at nil and every last-node slot at the header, so the list reads as
// empty and the next insert appends. The finger is dropped because its node may no longer be
// linked.
void InstSkipList::resetHeader() {
  for (int32_t k = 0; k <= kMaxLevel; ++k) {
    m_header->forward()[k] = m_nil;
    m_last[k] = m_header;
  }
  m_level = 0;
  m_finger = nullptr;
}

// Objects are destroyed in place, not deleted, and only once some inserted object asked for
// destruction. The nodes are unlinked but not freed here.
void InstSkipList::clear() {
  if (m_needsDestruction) {
    for (InstSkipListNode* node = m_header->forward()[0]; node != m_nil;
         node = node->forward()[0]) {
      node->object->~InstObject();
    }
  }
  m_needsDestruction = false;
  resetHeader();
}

// Keys order by first monad, then by id_d, so objects with an equal first monad keep a fixed
// order.
static bool keyBelow(const InstObject* object, monad_m first, id_d_t id_d) {
  return object->first() < first || (object->first() == first && object->getID_D() < id_d);
}

/* Strictly above the last key: an equal key goes before the last node and
 * needs the search. */
bool InstSkipList::isAfterLast(monad_m first, id_d_t id_d) const {
  // In an empty list m_last[0] is the header, which always counts as before the new key.
  const InstSkipListNode* last = m_last[0];
  return last == m_header || keyBelow(last->object, first, id_d);
}

/* update[k] becomes the last node of level k whose key is below the new
 * one, for every level in use. */
void InstSkipList::findUpdates(monad_m first, id_d_t id_d, InstSkipListNode** update) const {
  InstSkipListNode* x = m_header;
  for (int32_t k = m_level; k >= 0; --k) {
    for (InstSkipListNode* y = x->forward()[k]; y != m_nil && keyBelow(y->object, first, id_d);
         y = x->forward()[k]) {
      x = y;
    }
    update[k] = x;
  }
}

/* The level is drawn before the search, which draws nothing: the levels
 * come out as they would after it.  An object after the last one (the
 * usual case) needs only the last nodes of its own levels. */
void InstSkipList::insert(InstObject* object, monad_m first) {
  // Once any object needs destruction, clear() runs the destructor of every object in the list.
  if (!m_needsDestruction && object->needsDestruction()) {
    m_needsDestruction = true;
  }
  int32_t level = m_levels.next();
  // The header has slots only up to kMaxLevel.
  if (level > kMaxLevel) {
    level = kMaxLevel;
  }
  InstSkipListNode* update[kMaxLevel + 1];
  const bool append = isAfterLast(first, object->getID_D());
  if (!append) {
    findUpdates(first, object->getID_D(), update);
  }
  // The list grows by at most one level per insert, linked from the header; for example, at
  // m_level 2 a draw of 5 becomes level 3.
  if (level > m_level) {
    level = ++m_level;
    update[level] = m_header;
  }
  // Appending links after the last node of each level, which is the node a search would also find.
  if (append) {
    for (int32_t k = 0; k <= level; ++k) {
      update[k] = m_last[k];
    }
  }

  InstSkipListNode* node = newNode(level, object);
  for (int32_t k = level; k >= 0; --k) {
    node->forward()[k] = update[k]->forward()[k];
    update[k]->forward()[k] = node;
    // A node followed by nil becomes the last of its level, which keeps isAfterLast and later
    // appends constant-time.
    if (node->forward()[k] == m_nil) {
      m_last[k] = node;
    }
  }
}

// The finger is the node before the previous answer. A later query for a larger monad first tries
// up to four steps from it, and nil's sentinel key ends those steps too. The finger is changed
// inside a const method.
InstSkipListConstIterator InstSkipList::findFirstAtOrAfter(monad_m m) const {
  const int32_t kFingerSteps = 4;
  if (m_finger != nullptr && m_finger->object->first() < m) {
    const InstSkipListNode* x = m_finger;
    for (int32_t step = 0; step < kFingerSteps; ++step) {
      const InstSkipListNode* y = x->next();
      if (y->object->first() >= m) {
        m_finger = x;
        return {this, y};
      }
      x = y;
    }
  }
  // The search ends at the last node whose first monad is below m. Its successor is the answer,
  // and that successor is nil when no object starts at or after m.
  const InstSkipListNode* x = m_header;
  for (int32_t k = m_level; k >= 0; --k) {
    for (const InstSkipListNode* y = x->forward()[k]; y->object->first() < m;
         y = x->forward()[k]) {
      x = y;
    }
  }
  // The header holds no object, so it cannot serve as the finger.
  m_finger = x == m_header ? nullptr : x;
  return {this, x->next()};
}

bool InstSkipList::containsObject(monad_m first, id_d_t id_d) const {
  /* Fetches mostly deliver objects in ascending order: then no search. */
  if (isAfterLast(first, id_d)) {
    return false;
  }
  // Objects with an equal first monad are adjacent, so only that run is scanned for the id_d.
  InstSkipListConstIterator it = findFirstAtOrAfter(first);
  while (it.hasNext() && it.currentFirstMonad() == first) {
    if (it.next()->getID_D() == id_d) {
      return true;
    }
  }
  return false;
}

InstBody::InstBody(std::vector<std::string> featureNames, Visitor visitor)
    : m_featureNames(std::move(featureNames)),
      m_visitor(std::move(visitor)),
      m_isCached(false),
      m_smallestFirst(MAX_MONAD),
      m_largestLast(0),
      m_isFrozen(false) {
  // A body with a visitor keeps no skip list, and skipList() then throws.
  if (!m_visitor) {
    m_skipList.emplace(int32_t{InstSkipList::kArenaChunkSize});
  }
}

const InstSkipList& InstBody::skipList() const {
  if (!m_skipList) {
    throwInstError("A visited Inst keeps no objects");
  }
  return *m_skipList;
}

InstSkipList& InstBody::skipList() {
  if (!m_skipList) {
    throwInstError("A visited Inst keeps no objects");
  }
  return *m_skipList;
}

void InstBody::addObject(InstObject* object, monad_m first, monad_m last) {
  if (m_isFrozen) {
    throwInstError("Don't add anything after Inst is frozen!");
  }
  // The bounds widen with every object added and are read by getMonadBounds.
  if (first < m_smallestFirst) {
    m_smallestFirst = first;
  }
  if (last > m_largestLast) {
    m_largestLast = last;
  }
  skipList().insert(object, first);
}

// Freezing records the end iterator in m_end.
void InstBody::setIsFrozen(bool isFrozen) {
  m_isFrozen = isFrozen;
  if (isFrozen && m_skipList) {
    m_end = m_skipList->end();
  }
}

// The result is the first object starting exactly at m, or the end iterator; for example, with
// objects at 3 and 7, m = 5 gives end.
void InstBody::findStartingAt(monad_m m, InstSkipListConstIterator& out) const {
  out = skipList().findFirstAtOrAfter(m);
  if (out.currentFirstMonad() != m) {
    out = endIterator();
  }
}

void InstBody::getMonadRanges(TreeSetOfMonads& out) const {
  out.clear();
  InstSkipListConstIterator it = skipList().begin();
  while (it.hasNext()) {
    const InstObject* object = it.next();
    // Each object contributes its first..last span.
    out.add(object->first(), object->last());
  }
}

void InstBody::getMonadBounds(TreeSetOfMonads& out) const {
  out.clear();
  // The starting bounds MAX_MONAD..0 mean no object was added, and the output then stays empty.
  if (m_smallestFirst != MAX_MONAD || m_largestLast != 0) {
    out.add(m_smallestFirst, m_largestLast);
  }
}

static std::vector<std::string> humanReadableNames(const std::list<FeatureInfo>& features) {
  std::vector<std::string> names;
  names.reserve(features.size());
  for (const FeatureInfo& feature : features) {
    names.push_back(feature.getHumanReadableFeatureName());
  }
  return names;
}

/* The window stays unset (the empty set's bounds) until setMonads. */
Inst::Inst(const std::vector<std::string>& featureNames)
    : m_windowFirst(MAX_MONAD),
      m_windowLast(0),
      m_pBody(new InstBody(featureNames, nullptr)),
      m_ownedBody(m_pBody) {}

Inst::Inst(const std::list<FeatureInfo>& features)
    : m_windowFirst(MAX_MONAD),
      m_windowLast(0),
      m_pBody(new InstBody(humanReadableNames(features), nullptr)),
      m_ownedBody(m_pBody) {}

Inst::Inst(const std::list<FeatureInfo>& features, InstBody::Visitor visitor)
    : m_windowFirst(MAX_MONAD),
      m_windowLast(0),
      m_pBody(new InstBody(humanReadableNames(features), std::move(visitor))),
      m_ownedBody(m_pBody) {}

// The copy shares the other's body but takes no ownership of it. It starts with an unset window
// rather than the other's.
Inst::Inst(const Inst& other)
    : m_windowFirst(MAX_MONAD), m_windowLast(0), m_pBody(other.m_pBody) {}

Inst::~Inst() = default;

// getConstIterator filters by the window first..last, not by the set's own ranges.
void Inst::setMonads(const SetOfMonads& monads) {
  m_monads = monads;
  m_windowFirst = monads.first();
  m_windowLast = monads.last();
}

// Iteration starts at the first object beginning at or after the window start and skips objects
// that end past the window. It yields end once the next object starts past the window. For
// example, with window 10..20 and objects 12..25 and 15..18, the first is skipped and 15..18 is
// returned.
InstSkipListConstIterator Inst::getConstIterator() const {
  InstSkipListConstIterator it = m_pBody->getSkipList().findFirstAtOrAfter(m_windowFirst);
  while (it.hasNext()) {
    if (it.current()->last() <= m_windowLast) {
      return it;
    }
    it.next();
    if (it.hasNext() && it.currentFirstMonad() > m_windowLast) {
      it = m_pBody->endIterator();
    }
  }
  return it;
}

void Inst::advanceToNextStartMonad(InstSkipListConstIterator& it) const {
  // At end, nextFirstMonad is not reached. When the iterator runs out, it returns 0, which never
  // exceeds the window, and the iterator stays at nil.
  if (it.hasNext() && it.nextFirstMonad() > m_windowLast) {
    it = m_pBody->endIterator();
  }
}
