/*
 * Instance sets: the objects of one object type fetched for a query, kept
 * in a skip list ordered by first monad and then by id_d.
 *
 * A database operation fills an Inst through InstBody::addObject and then
 * freezes it; from then on it is read only.  The query evaluation walks it
 * start monad by start monad within a window, seeks to the first object at
 * or after a monad, and asks whether an object is present.
 *
 * Every node, every InstObject and every value array of an Inst is carved
 * from one arena that the Inst owns: filling makes no heap block per object
 * and destruction frees the chunks at once, running only the objects'
 * destructors.  Objects arriving in ascending order (as fetches mostly
 * deliver them) are appended without a search.
 */
#ifndef INST_H
#define INST_H

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "monadex/foundation/arena.h"
#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"
#include "monadex/omfdb/inst_object.h"

class FeatureInfo;
class InstSkipList;

/* Out of line, so that the inline iterator stays small. */
[[noreturn]] void throwInstError(const char* message);

/*
 * A node of level k: its object, followed in the same arena block by k+1
 * forward pointers (levels 0 to k).
 */
struct InstSkipListNode {
  InstObject* object;

  InstSkipListNode** forward() { return reinterpret_cast<InstSkipListNode**>(this + 1); }
  InstSkipListNode* const* forward() const {
    return reinterpret_cast<InstSkipListNode* const*>(this + 1);
  }
  const InstSkipListNode* next() const { return forward()[0]; }
};

/*
 * The levels of new nodes: the number of 0 bits before the first 1 bit,
 * drawn from a 30-bit buffer refilled from a linear congruential generator
 * with a fixed seed, so that every Inst is built the same way.
 */
class InstLevelGenerator {
public:
  InstLevelGenerator();
  int32_t next();

private:
  int32_t m_randomBitsLeft;
  int32_t m_randomBits;
  uint32_t m_randomState;
};

/* Stands on an object of a skip list, or at its end (the NIL node).
 * Copied by value; it does not own the list. */
class InstSkipListConstIterator {
public:
  InstSkipListConstIterator() : m_pMotherSkipList(nullptr), m_current(nullptr) {}
  InstSkipListConstIterator(const InstSkipList* list, const InstSkipListNode* node)
      : m_pMotherSkipList(list), m_current(node) {}

  inline bool hasNext() const;
  /* The current object, then on to the next. */
  inline const InstObject* next();
  /* At the end, the sentinel. */
  inline const InstObject* current() const;
  /* 2147483647 at the end. */
  inline monad_m currentFirstMonad() const;
  /* Moves to the first object with a larger first monad and gives that
   * monad; 0 when none is left (the iterator is then at the end). */
  monad_m nextFirstMonad();

private:
  const InstSkipList* m_pMotherSkipList;
  const InstSkipListNode* m_current;
};

class InstSkipList {
public:
  static const int32_t kMaxLevel = 17;
  /* The arena of nodes, objects and values. */
  static const int32_t kArenaChunkSize = 524288;
  /* The sentinel's monads lie above every monad, so every search stops at
   * the NIL node. */
  static const monad_m kSentinelMonad = 0x7fffffff;

  /* The arena's chunks take chunkSize bytes. */
  explicit InstSkipList(int32_t chunkSize = kArenaChunkSize);
  /* Runs the objects' destructors and frees the arena. */
  ~InstSkipList();

  InstSkipList(const InstSkipList&) = delete;
  InstSkipList& operator=(const InstSkipList&) = delete;

  /* Before every object with the same or a larger key. */
  void insert(InstObject* object, monad_m first);

  InstSkipListConstIterator begin() const { return {this, m_header->next()}; }
  InstSkipListConstIterator end() const { return {this, m_nil}; }
  /* The first object whose first monad is m or more.  A search that
   * follows the one before it closely (as retrieval's, start monad after
   * start monad) walks on from where that one ended. */
  InstSkipListConstIterator findFirstAtOrAfter(monad_m m) const;
  bool containsObject(monad_m first, id_d_t id_d) const;

  /* Destroys the objects but leaves their memory to the arena.  Objects
   * whose destruction frees nothing are not visited. */
  void clear();

  Arena& getArena() { return *m_arena; }

private:
  friend class InstSkipListConstIterator;
  friend class InstTestAccess;

  bool isAfterLast(monad_m first, id_d_t id_d) const;
  void findUpdates(monad_m first, id_d_t id_d, InstSkipListNode** update) const;
  InstSkipListNode* newNode(int32_t level, InstObject* object);
  void resetHeader();

  int32_t m_level;
  InstSkipListNode* m_nil;
  InstSkipListNode* m_header;
  InstLevelGenerator m_levels;
  /* Whether an object inserted needs its destructor run. */
  bool m_needsDestruction;
  std::unique_ptr<Arena> m_arena;
  InstObject m_sentinel;
  /* The last node of each level (the header when a level is empty): the
   * search result for a key above every key in the list. */
  InstSkipListNode* m_last[kMaxLevel + 1];
  /* The node before the result of the last search, or null. */
  mutable const InstSkipListNode* m_finger;
};

/* The contents that an Inst shares with its copies. */
class InstBody {
public:
  /* What a visited Inst hands each fetched object to. */
  typedef std::function<void(const InstObject&)> Visitor;

  void addObject(InstObject* object, monad_m first, monad_m last);
  /* Empty but for a visited Inst. */
  const Visitor& getVisitor() const { return m_visitor; }

  /* Carves an InstObject from the Inst's arena.  An object carved here must
   * be added, or its destructor is never run. */
  template <typename... Args>
  InstObject* newInstObject(Args&&... args) {
    void* room = getArena().allocate(sizeof(InstObject));
    return new (room) InstObject(std::forward<Args>(args)...);
  }
  /* Room for an InstObject followed by its count values, carved at once:
   * the values are constructed in place (none when count is 0), then the
   * object with new (room.object) InstObject(..., room.values, count). */
  struct ObjectRoom {
    void* object;
    OmfValue* values;
  };
  ObjectRoom allocateObjectRoom(int32_t count) {
    const int32_t object_size = static_cast<int32_t>(sizeof(InstObject));
    static_assert(sizeof(InstObject) % alignof(OmfValue) == 0, "values follow the object");
    char* room = static_cast<char*>(
        getArena().allocate(object_size + count * static_cast<int32_t>(sizeof(OmfValue))));
    return {room, count > 0 ? reinterpret_cast<OmfValue*>(room + object_size) : nullptr};
  }
  /* A set of monads carved from the arena, taken from monads, for an
   * object made with setInArena. */
  SetOfMonads* newSetInArena(SetOfMonads&& monads) {
    void* room = getArena().allocate(sizeof(SetOfMonads));
    return new (room) SetOfMonads(std::move(monads));
  }
  /* A visited Inst keeps no objects and has no arena: asking for it, or
   * for its skip list, raises MonadexException. */
  Arena& getArena() { return skipList().getArena(); }
  /* Room for count values, to be constructed in place. */
  OmfValue* allocateValues(int32_t count) {
    return static_cast<OmfValue*>(
        getArena().allocate(count * static_cast<int32_t>(sizeof(OmfValue))));
  }

  const std::vector<std::string>& getFeatureNames() const { return m_featureNames; }
  const InstSkipList& getSkipList() const { return skipList(); }

  bool getIsCached() const { return m_isCached; }
  void setIsCached(bool isCached) { m_isCached = isCached; }
  bool getIsFrozen() const { return m_isFrozen; }
  /* true is Inst::freeze. */
  void setIsFrozen(bool isFrozen);

  /* At the first object whose first monad is m, else at the end. */
  void findStartingAt(monad_m m, InstSkipListConstIterator& out) const;
  /* Every object's range first..last, merged. */
  void getMonadRanges(TreeSetOfMonads& out) const;
  /* Smallest first monad..largest last monad; empty when nothing was
   * added. */
  void getMonadBounds(TreeSetOfMonads& out) const;

  InstSkipListConstIterator endIterator() const {
    return m_isFrozen ? m_end : skipList().end();
  }

private:
  friend class Inst;
  InstBody(std::vector<std::string> featureNames, Visitor visitor);

  const InstSkipList& skipList() const;
  InstSkipList& skipList();

  std::vector<std::string> m_featureNames;
  Visitor m_visitor;
  /* None for a visited Inst, which hands its objects on as they come. */
  std::optional<InstSkipList> m_skipList;
  bool m_isCached;
  monad_m m_smallestFirst;
  monad_m m_largestLast;
  bool m_isFrozen;
  InstSkipListConstIterator m_end;
};

class Inst {
public:
  explicit Inst(const std::vector<std::string>& featureNames);
  /* The names are the features' human-readable names, in list order. */
  explicit Inst(const std::list<FeatureInfo>& features);
  /* A visited Inst, which keeps nothing: getInst hands each object it
   * would add to visitor instead, while the object's row is read, and the
   * object and its values are gone when visitor returns.  So the objects of
   * a fetch can be read in a pass with room for one.  The set itself stays
   * empty. */
  Inst(const std::list<FeatureInfo>& features, InstBody::Visitor visitor);
  /* Shares the other's body without owning it; it must not outlive the
   * other.  Neither the monads nor the window are copied. */
  Inst(const Inst& other);
  Inst& operator=(const Inst&) = delete;
  ~Inst();

  /* A copy of monads; the window becomes its first..last. */
  void setMonads(const SetOfMonads& monads);
  const SetOfMonads& getMonads() const { return m_monads; }

  InstBody* getBody() const { return m_pBody; }
  void freeze() { m_pBody->setIsFrozen(true); }

  /* At the first object that starts at or after the window's first monad
   * and ends within the window, else at the end.  Objects that start in
   * the window and end after it are passed over. */
  InstSkipListConstIterator getConstIterator() const;
  /* On to the next larger first monad; to the end past the window. */
  void advanceToNextStartMonad(InstSkipListConstIterator& it) const;

private:
  SetOfMonads m_monads;
  monad_m m_windowFirst;
  monad_m m_windowLast;
  InstBody* m_pBody;
  std::unique_ptr<InstBody> m_ownedBody; /* null in a copy */
};

inline bool InstSkipListConstIterator::hasNext() const {
  if (m_pMotherSkipList == nullptr) {
    throwInstError("m_pMotherSkipList is 0");
  }
  return m_current != m_pMotherSkipList->m_nil;
}

inline const InstObject* InstSkipListConstIterator::next() {
  if (!hasNext()) {
    throwInstError("hasNext() is false");
  }
  const InstObject* object = m_current->object;
  m_current = m_current->next();
  return object;
}

inline const InstObject* InstSkipListConstIterator::current() const {
  if (m_pMotherSkipList == nullptr) {
    throwInstError("mother skip list is 0");
  }
  return m_current->object;
}

inline monad_m InstSkipListConstIterator::currentFirstMonad() const {
  return current()->first();
}

#endif
