/*
 * Sheaves, lists of straws and straws.
 */
#include "monadex/query/tql_sheaf.h"

#include <atomic>
#include <new>
#include <utility>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/query/tql_query.h"

const char SOURCE[] = "tql_sheaf";

/*
 * SheafArena
 */

namespace {

/* The arena recycling on this thread: the one of the retrieval running. */
thread_local SheafArena* t_recycling = nullptr;

/* Tags are handed out in turn, 0 left out. */
uint32_t nextArenaTag() {
  // The counter is atomic, so arenas built on different threads still get distinct tags. After
  // 4294967295 the increment wraps to 0, which the loop skips, giving 1. Straws made outside an
  // arena keep tag 0, which therefore matches no arena.
  static std::atomic<uint32_t> last(0);
  uint32_t tag = ++last;
  while (tag == 0) {
    tag = ++last;
  }
  return tag;
}

}  // namespace

// Each arena gets a fresh tag, and both free lists start empty.
SheafArena::SheafArena()
    : Arena(kChunkSize),
      m_tag(nextArenaTag()),
      m_freeStraws(nullptr),
      m_freeMatchedObjects(nullptr) {}

SheafArena::FreeRecord*& SheafArena::freeListFor(int32_t size) {
  // Only two record sizes exist here. Any size other than a Straw's is treated as a
  // MatchedObject's, and the static_assert below keeps the two sizes apart.
  return size == static_cast<int32_t>(sizeof(Straw)) ? m_freeStraws : m_freeMatchedObjects;
}

void* SheafArena::allocateRecord(int32_t size) {
  FreeRecord*& free_list = freeListFor(size);
  // A record given back earlier is reused first, popped from the head of its list.
  if (free_list) {
    FreeRecord* record = free_list;
    free_list = record->next;
    return record;
  }
  /* The records hold nothing wider than a pointer, so they are packed at
   * their own sizes, not at the arena's alignment for any object. */
  return allocateBytes(size);
}

// Records are recycled only into the arena now recycling on this thread, and only if that arena
// made them. For tag 0, another arena's tag, or no recycling arena, nothing is done.
void SheafArena::giveBack(void* record, int32_t size, uint32_t tag) {
  SheafArena* arena = t_recycling;
  if (arena == nullptr || arena->m_tag != tag) {
    return;
  }
  FreeRecord*& free_list = arena->freeListFor(size);
  // The freed record's own bytes hold the link to the next free one, which is why each record must
  // be at least pointer-aligned.
  FreeRecord* freed = new (record) FreeRecord{free_list};
  free_list = freed;
}

// Recycling is scoped. It installs its arena on this thread, and its destructor puts back the one
// before, so nested retrievals restore the outer arena.
SheafArena::Recycling::Recycling(SheafArena* arena) : m_previous(t_recycling) {
  t_recycling = arena;
}

SheafArena::Recycling::~Recycling() { t_recycling = m_previous; }

static_assert(sizeof(Straw) != sizeof(MatchedObject), "the free lists go by size");
static_assert(sizeof(Straw) % alignof(void*) == 0 &&
                  sizeof(MatchedObject) % alignof(void*) == 0 &&
                  alignof(Straw) <= alignof(void*) && alignof(MatchedObject) <= alignof(void*),
              "records packed one after another stay aligned");

/*
 * Straw
 */

Straw::Straw() : m_ringNext(nullptr), m_last(0), m_arenaTag(0) {}

// A copy owns fresh heap copies of the matched objects and keeps m_last. It has tag 0, so it
// belongs to no arena even when the original did.
Straw::Straw(const Straw& other) : m_ringNext(nullptr), m_last(other.m_last), m_arenaTag(0) {
  StrawConstIterator it = other.constIterator();
  while (it.hasNext()) {
    m_list.append(new MatchedObject(*it.next()));
  }
}

Straw::~Straw() { deleteMatchedObjects(); }

Straw* Straw::newIn(SheafArena& arena) {
  // The record is constructed in arena memory and then stamped with the arena's tag, so that
  // giving it back later can find the right arena.
  Straw* straw = new (arena.allocateRecord(static_cast<int32_t>(sizeof(Straw)))) Straw();
  straw->m_arenaTag = arena.getTag();
  return straw;
}

void Straw::dispose(Straw* straw) { SheafArena::dispose(straw); }

void Straw::deleteMatchedObjects() {
  // Each matched object is taken off the list before it is disposed, so the list is empty
  // afterwards.
  while (MatchedObject* mo = m_list.takeFirst()) {
    MatchedObject::dispose(mo);
  }
}

void Straw::forgetMatchedObjects() {
  // The objects are unlinked, not freed, so whoever took them owns them. m_last goes back to 0 for
  // the next appends.
  m_list.clear();
  m_last = 0;
}

void Straw::append(MatchedObject* mo) {
  m_list.append(mo);
  // m_last keeps the highest last monad of all appended objects. Appending objects ending at 7 and
  // then at 4 leaves it at 7.
  if (mo->getLast() > m_last) {
    m_last = mo->getLast();
  }
}

void Straw::prepend(const Straw& other, SheafArena* arena) {
  // Copies are collected in their own ring and spliced in front in one step, so other's order is
  // kept ahead of this straw's objects. With an arena the copies are made in it; otherwise they
  // are made on the heap.
  Lring<MatchedObject> copies;
  StrawConstIterator it = other.constIterator();
  while (it.hasNext()) {
    const MatchedObject& mo = *it.next();
    copies.append(arena ? MatchedObject::newIn(*arena, mo) : new MatchedObject(mo));
  }
  m_list.prependAll(copies);
}

void Straw::prependMoved(Straw& other) {
  // Moves other's objects in front of this straw's, leaving other with none.
  m_list.prependAll(other.m_list);
  other.m_last = 0;
}

/*
 * ListOfStraws
 */

ListOfStraws::ListOfStraws(std::unique_ptr<PackedStraws> packed) : m_packed(std::move(packed)) {
  // An empty packed list is dropped, so m_packed is set only when it holds entries.
  if (m_packed->isEmpty()) {
    m_packed.reset();
  }
}

ListOfStraws::ListOfStraws(const ListOfStraws& other) {
  // A packed list is copied packed; otherwise each straw is copied.
  if (other.m_packed) {
    m_packed.reset(new PackedStraws(*other.m_packed));
    return;
  }
  appendCopies(other);
}

ListOfStraws::~ListOfStraws() { clear(); }

void ListOfStraws::unpack() {
  if (!m_packed) {
    return;
  }
  // Each packed entry becomes a heap straw holding one matched object, built from the entry's
  // id_d, its monads and the packed list's block. The monad set is refilled for each entry.
  std::unique_ptr<PackedStraws> packed = std::move(m_packed);
  SetOfMonads monads;
  for (int64_t i = 0; i < packed->size(); ++i) {
    packed->monadsAt(i, monads);
    Straw* straw = new Straw();
    m_list.append(straw);
    straw->append(new MatchedObject(packed->idAt(i), monads, nullptr, packed->getBlock()));
  }
}

void ListOfStraws::swap(ListOfStraws& other) {
  m_list.swap(other.m_list);
  m_packed.swap(other.m_packed);
}

void ListOfStraws::appendStraw(Straw* straw) {
  // Packed entries are turned into straws first, so the new straw lands after them.
  if (m_packed) {
    unpack();
  }
  m_list.append(straw);
}

void ListOfStraws::appendCopies(const ListOfStraws& other) {
  // This list is unpacked so that the heap copies of other's straws land after its entries.
  unpack();
  SheafConstIterator it = other.constIterator();
  while (it.hasNext()) {
    m_list.append(new Straw(*it.next()));
  }
}

void ListOfStraws::appendList(ListOfStraws* other) {
  // Takes ownership of other: its straws are moved over and the emptied list is deleted.
  unpack();
  other->unpack();
  m_list.appendAll(other->m_list);
  delete other;
}

int32_t ListOfStraws::takeRange(ListOfStraws* other, int32_t start, int32_t n) {
  // other is owned from here on. Straws before start are taken and freed, and those not reached
  // stay in other and are freed with it. With start 2 and n 3 the stop is 5, so positions 0 and 1
  // are freed and positions 2 to 5 are appended.
  std::unique_ptr<ListOfStraws> owned(other);
  unpack();
  int32_t taken = 0;
  int64_t position = 0;
  // Computed in 64 bits so that start + n cannot overflow.
  const int64_t stop = static_cast<int64_t>(start) + n;
  while (position <= stop) {
    StrawPtr straw(other->takeFirst());
    if (!straw) {
      break;
    }
    if (position >= start) {
      m_list.append(straw.release());
      ++taken;
    }
    ++position;
  }
  return taken;
}

int32_t ListOfStraws::appendRetrieved(ListOfStraws* other) {
  // Only the matched objects that results show are kept. A straw left with none is freed, and the
  // count returned is the number of straws appended.
  std::unique_ptr<ListOfStraws> owned(other);
  unpack();
  int32_t appended = 0;
  while (Straw* taken = other->takeFirst()) {
    StrawPtr straw(taken);
    /* The written ones are taken out; the rest go with the straw. */
    Straw kept_mos;
    // rest is a local straw, so the unwritten objects are disposed when it goes out of scope at
    // the end of each turn.
    Straw rest;
    while (MatchedObject* mo = straw->takeFirst()) {
      (mo->isWritten() ? kept_mos : rest).append(mo);
    }
    if (kept_mos.isEmpty()) {
      continue;
    }
    /* The straw itself is reused for what is kept, so that it stays where
     * it was made. */
    straw->forgetMatchedObjects();
    while (MatchedObject* mo = kept_mos.takeFirst()) {
      straw->append(mo);
    }
    m_list.append(straw.release());
    ++appended;
  }
  return appended;
}

void ListOfStraws::prependToAll(const Straw& straw) {
  unpack();
  // An empty list gets one copy of straw instead, so the result still carries its objects.
  if (isEmpty()) {
    m_list.append(new Straw(straw));
    return;
  }
  SheafConstIterator it = constIterator();
  while (it.hasNext()) {
    it.next()->prepend(straw);
  }
}

void ListOfStraws::clear() {
  // Packed entries are simply dropped, and straws are disposed one by one.
  m_packed.reset();
  while (Straw* straw = m_list.takeFirst()) {
    Straw::dispose(straw);
  }
}

std::vector<StrawPtr> ListOfStraws::releaseStraws() {
  // Ownership passes to the caller, and the list is left empty.
  unpack();
  std::vector<StrawPtr> straws;
  while (Straw* straw = m_list.takeFirst()) {
    straws.emplace_back(straw);
  }
  return straws;
}

/*
 * Sheaf
 */

Sheaf::Sheaf(bool failed) : m_plist(failed ? nullptr : new ListOfStraws()) {}

// Takes ownership of list. A null list gives the same state as Sheaf(true).
Sheaf::Sheaf(ListOfStraws* list) : m_plist(list) {}

// Only the straws are copied. A sheaf that holds object block copies may not be copied and throws
// instead.
Sheaf::Sheaf(const Sheaf& other)
    : m_plist(other.m_plist ? new ListOfStraws(*other.m_plist) : nullptr) {
  if (other.m_pOBBVec) {
    MONADEX_THROW(MonadexException, SOURCE, "other.m_pOBBVec was non-0");
  }
}

/* The straws first: their matched objects point into the block copies. */
Sheaf::~Sheaf() {
  m_plist.reset();
  m_pOBBVec.reset();
}

SheafConstIterator Sheaf::constIterator() const {
  // A sheaf with no list yields an iterator over nothing.
  return m_plist ? m_plist->constIterator() : SheafConstIterator(nullptr);
}

void Sheaf::setObjectBlockCopies(std::unique_ptr<ObjectBlockCopies> copies) {
  m_pOBBVec = std::move(copies);
}

std::unique_ptr<ObjectBlockCopies> Sheaf::takeObjectBlockCopies() {
  return std::move(m_pOBBVec);
}

const Sheaf& theEmptySheaf() {
  // It is built once on first use and shared. It has an empty list, so it is not a failed sheaf.
  static const Sheaf empty(false);
  return empty;
}
