/*
 * Sets of monads: the ranges of text positions that every object occupies
 * and that every query restricts by.
 *
 * SetOfMonads keeps its ranges in one sorted array (LVlist), so that ranges
 * arriving in ascending order are appended in constant time, the common
 * one-range set needs no heap memory at all, and unions, intersections and
 * differences are single merging passes.  TreeSetOfMonads keeps them in an
 * ordered map, for ranges that arrive in any order.
 *
 * Ranges in a set are sorted, and no two overlap or touch: consecutive
 * ranges r and s have s.first >= r.last + 2.  An empty set has no range,
 * first monad MAX_MONAD and last monad 0.
 *
 * Iterators do not own what they run over and are not told when it
 * changes: a set must not be changed while an iterator over it is in use.
 */
#ifndef MONADS_H
#define MONADS_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/monadex_types.h"

class OmfOutput;
class SetOfMonads;
class TreeSetOfMonads;

/* Out of line, so that the inline checks below stay small. */
[[noreturn]] void throwBadMonads(monad_m first, monad_m last);
[[noreturn]] void throwLVlistError(const char* message);

/* One range of monads, first..last, with first <= last. */
class MonadSetElement {
public:
  MonadSetElement(monad_m first, monad_m last) : m_first(first), m_last(last) {
    if (last < first) {
      throwBadMonads(first, last);
    }
  }
  explicit MonadSetElement(monad_m monad) : m_first(monad), m_last(monad) {}

  monad_m first() const { return m_first; }
  monad_m last() const { return m_last; }

  bool operator==(const MonadSetElement& other) const {
    return m_first == other.m_first && m_last == other.m_last;
  }
  bool operator!=(const MonadSetElement& other) const { return !(*this == other); }

private:
  /* The set widens and trims its ranges in place, where the result is a
   * valid range by construction. */
  friend class SetOfMonads;

  monad_m m_first;
  monad_m m_last;
};

/*
 * A list of plain values kept in one array, with room for one value inside
 * the list itself.  Values are copied byte-wise, so only trivially copyable
 * types are allowed.
 */
template <typename T>
class LVlist {
  static_assert(std::is_trivially_copyable<T>::value, "LVlist moves its values with memcpy");

public:
  LVlist() : m_items(m_slot.item()), m_length(0), m_capacity(1) {}
  LVlist(const LVlist& other) : LVlist() { copyFrom(other); }
  LVlist(LVlist&& other) noexcept : LVlist() { takeFrom(other); }
  ~LVlist() { freeArray(); }

  LVlist& operator=(const LVlist& other) {
    if (this != &other) {
      m_length = 0;
      copyFrom(other);
    }
    return *this;
  }
  LVlist& operator=(LVlist&& other) noexcept {
    if (this != &other) {
      freeArray();
      takeFrom(other);
    }
    return *this;
  }

  bool isEmpty() const { return m_length == 0; }
  uint32_t length() const { return m_length; }

  const T* begin() const { return m_items; }
  const T* end() const { return m_items + m_length; }
  T* begin() { return m_items; }
  T* end() { return m_items + m_length; }

  const T& first() const {
    if (m_length == 0) throwLVlistError("m_pRoot is 0");
    return m_items[0];
  }
  const T& last() const {
    if (m_length == 0) throwLVlistError("m_pTail is 0");
    return m_items[m_length - 1];
  }
  T& first() { return const_cast<T&>(static_cast<const LVlist&>(*this).first()); }
  T& last() { return const_cast<T&>(static_cast<const LVlist&>(*this).last()); }

  void append(const T& item) {
    if (m_length == m_capacity) {
      grow(m_length + 1);
    }
    new (m_items + m_length) T(item);
    ++m_length;
  }

  /* Inserts before the value at position (at most the length, which
   * appends). */
  void insert(uint32_t position, const T& item) {
    if (m_length == m_capacity) {
      grow(m_length + 1);
    }
    std::memmove(static_cast<void*>(m_items + position + 1), m_items + position,
                 sizeof(T) * (m_length - position));
    new (m_items + position) T(item);
    ++m_length;
  }

  /* Removes count values from position on. */
  void remove(uint32_t position, uint32_t count) {
    if (count == 0) return;
    if (m_length == 0) throwLVlistError("length == 0");
    if (position >= m_length || count > m_length - position) {
      throwLVlistError("no node to remove");
    }
    std::memmove(static_cast<void*>(m_items + position), m_items + position + count,
                 sizeof(T) * (m_length - position - count));
    m_length -= count;
  }

  void reserve(uint32_t capacity) {
    if (capacity > m_capacity) grow(capacity);
  }

  /* Empties the list and gives its memory back. */
  void clear() {
    freeArray();
    m_items = m_slot.item();
    m_length = 0;
    m_capacity = 1;
  }

private:
  /* Room for one value without constructing it. */
  union Slot {
    Slot() {}
    T* item() { return &value; }
    T value;
  };

  bool usesSlot() const { return m_items == &m_slot.value; }

  /* realloc, because the values may be moved byte-wise: a big array then
   * moves by remapping its pages instead of copying them. */
  void grow(uint32_t needed) {
    uint64_t capacity = static_cast<uint64_t>(m_capacity) * 2;
    if (capacity < 4) capacity = 4;
    if (capacity < needed) capacity = needed;
    if (capacity > UINT32_MAX) throw std::bad_alloc();
    void* items = usesSlot() ? std::malloc(capacity * sizeof(T))
                             : std::realloc(m_items, capacity * sizeof(T));
    if (items == nullptr) throw std::bad_alloc();
    if (usesSlot()) {
      std::memcpy(items, m_items, sizeof(T) * m_length);
    }
    m_items = static_cast<T*>(items);
    m_capacity = static_cast<uint32_t>(capacity);
  }

  void freeArray() {
    if (!usesSlot()) {
      std::free(m_items);
    }
  }

  /* Appends the other list's values; this list is empty. */
  void copyFrom(const LVlist& other) {
    reserve(other.m_length);
    std::memcpy(static_cast<void*>(m_items), other.m_items, sizeof(T) * other.m_length);
    m_length = other.m_length;
  }

  /* Takes over the other list's values and leaves it empty.  This list
   * holds no array of its own. */
  void takeFrom(LVlist& other) {
    if (other.usesSlot()) {
      m_items = m_slot.item();
      m_capacity = 1;
      std::memcpy(static_cast<void*>(m_items), other.m_items, sizeof(T) * other.m_length);
    } else {
      m_items = other.m_items;
      m_capacity = other.m_capacity;
    }
    m_length = other.m_length;
    other.m_items = other.m_slot.item();
    other.m_length = 0;
    other.m_capacity = 1;
  }

  Slot m_slot; /* first, so that it exists before m_items points at it */
  T* m_items;
  uint32_t m_length;
  uint32_t m_capacity;
};

/* Runs over the values of an LVlist: hasNext, then next returns the current
 * value and advances. */
template <typename T>
class LVlistConstIterator {
public:
  LVlistConstIterator() : m_pMotherLVlist(nullptr), m_current(nullptr), m_end(nullptr) {}
  explicit LVlistConstIterator(const LVlist<T>* list)
      : m_pMotherLVlist(list),
        m_current(list ? list->begin() : nullptr),
        m_end(list ? list->end() : nullptr) {}

  bool hasNext() const { return m_current != m_end; }

  /* The value held by the list, not a copy. */
  const T& next() {
    if (!hasNext()) throwLVlistError("hasNext() is false");
    return *m_current++;
  }

  const T& current() const {
    if (m_pMotherLVlist == nullptr) throwLVlistError("m_pMotherLVlist is 0");
    if (!hasNext()) throwLVlistError("hasNext() is false");
    return *m_current;
  }

protected:
  const LVlist<T>* m_pMotherLVlist;
  const T* m_current; /* m_end at the end */
  const T* m_end;
};

/* The iterator over the ranges of a SetOfMonads, in ascending order. */
class SOMConstIterator : public LVlistConstIterator<MonadSetElement> {
public:
  SOMConstIterator() {}
  /* With no set, or an empty one, it is at its end from the start. */
  explicit SOMConstIterator(const SetOfMonads* set);

private:
  /* isMember(monad, iterator) moves the caller's iterator. */
  friend class SetOfMonads;
};

class SetOfMonads {
public:
  SetOfMonads() : m_first(MAX_MONAD), m_last(0) {}
  SetOfMonads(monad_m first, monad_m last);
  explicit SetOfMonads(const TreeSetOfMonads& tree);
  /* Reads the compact form. */
  explicit SetOfMonads(const std::string& compact);
  SetOfMonads(const SetOfMonads& other) = default;
  SetOfMonads(SetOfMonads&& other) noexcept;
  SetOfMonads& operator=(const SetOfMonads& other) = default;
  SetOfMonads& operator=(SetOfMonads&& other) noexcept;
  ~SetOfMonads() = default;

  /* The cached bounds: MAX_MONAD and 0 when empty. */
  monad_m first() const { return m_first; }
  monad_m last() const { return m_last; }
  bool isEmpty() const { return m_ranges.isEmpty(); }
  bool hasOnlyOneRange() const { return m_ranges.length() == 1; }
  uint32_t rangeCount() const { return m_ranges.length(); }
  const MonadSetElement& firstRange() const { return m_ranges.first(); }
  const MonadSetElement& lastRange() const { return m_ranges.last(); }
  SOMConstIterator constIterator() const { return SOMConstIterator(this); }

  /* One range at a time.  A range beyond the set's last, or continuing
   * it, costs constant time; any other moves the ranges after its place,
   * so many ranges out of order go through addRanges instead. */
  void add(monad_m monad) { addMSE(MonadSetElement(monad)); }
  void add(monad_m first, monad_m last) { addMSE(MonadSetElement(first, last)); }
  void addMSE(const MonadSetElement& range);
  void removeMSE(monad_m first, monad_m last);

  /* Many ranges in any order, with the result of adding (removing) them
   * one by one: they are sorted and joined first, then merged with the set
   * in one pass, so the cost is near-linear in the ranges given and the
   * set's, whatever their order. */
  void addRanges(std::vector<MonadSetElement> ranges);
  void removeRanges(std::vector<MonadSetElement> ranges);
  void unionWith(const SetOfMonads& other);
  void difference(const SetOfMonads& other);
  void clear();

  static SetOfMonads intersect(const SetOfMonads& a, const SetOfMonads& b);
  SetOfMonads getGaps() const;
  SetOfMonads fillGaps(monad_m maxGap) const;

  bool isMember(monad_m monad) const;
  bool isMember(monad_m monad, SOMConstIterator& it) const;
  bool gapExists(monad_m monad, monad_m& gapLast) const;
  int32_t getCardinality() const;
  void getMonadList(std::list<monad_m>& monads) const;
  bool operator==(const SetOfMonads& other) const;
  bool operator!=(const SetOfMonads& other) const { return !(*this == other); }
  static bool overlap(const SetOfMonads& a, const SetOfMonads& b);
  bool partOf(const SetOfMonads& other) const;
  bool startsIn(const SetOfMonads& other) const;
  static bool overlapTree(const SetOfMonads& set, const TreeSetOfMonads& tree);

  /* " { 1-3, 5, 70-200 } " */
  std::string toString() const;
  void fromString(const std::string& text);
  /* "1z2y2y11z22"; the reader adds to the set. */
  std::string toCompactString() const;
  void fromCompactString(const std::string& compact);
  void printJSON(OmfOutput* out) const;
  void printXML(OmfOutput* out) const;

private:
  friend class SOMConstIterator;

  static SetOfMonads unionOf(std::vector<MonadSetElement>& ranges);
  void refreshBounds();
  void appendAll(const MonadSetElement* from, const MonadSetElement* end);
  void mergeUnion(const SetOfMonads& other);
  void mergeDifference(const SetOfMonads& other);

  LVlist<MonadSetElement> m_ranges;
  monad_m m_first;
  monad_m m_last;
};

inline SOMConstIterator::SOMConstIterator(const SetOfMonads* set)
    : LVlistConstIterator<MonadSetElement>(set ? &set->m_ranges : nullptr) {}

class TreeSOMConstIterator;

class TreeSetOfMonads {
public:
  /* first monad -> last monad of each range */
  typedef std::map<monad_m, monad_m> Map;

  TreeSetOfMonads() : m_first(MAX_MONAD), m_last(0) {}
  explicit TreeSetOfMonads(const SetOfMonads& set);
  TreeSetOfMonads(const TreeSetOfMonads& other) = default;
  TreeSetOfMonads& operator=(const TreeSetOfMonads& other);

  monad_m first() const { return m_first; }
  monad_m last() const { return m_last; }
  bool isEmpty() const { return m_map.empty(); }
  size_t rangeCount() const { return m_map.size(); }
  TreeSOMConstIterator constIterator() const;

  void add(monad_m first, monad_m last);
  void unionWith(const TreeSetOfMonads& other);
  void clear();

  bool isMember(monad_m monad) const;
  bool overlapsRange(monad_m first, monad_m last) const;
  TreeSetOfMonads fillGaps(monad_m maxGap) const;

private:
  friend class TreeSOMConstIterator;

  void merge(monad_m first, monad_m last);
  Map::iterator absorb(Map::iterator from, monad_m first, monad_m last);
  void checkBounds() const;

  Map m_map;
  monad_m m_first;
  monad_m m_last;
};

/* Runs over the ranges of a TreeSetOfMonads in ascending order. */
class TreeSOMConstIterator {
public:
  explicit TreeSOMConstIterator(const TreeSetOfMonads& set)
      : m_mother(&set.m_map), m_hint(set.m_map.begin()) {}

  bool hasNext() const { return m_hint != m_mother->end(); }
  /* A copy of the current range. */
  MonadSetElement next();

private:
  const TreeSetOfMonads::Map* m_mother;
  TreeSetOfMonads::Map::const_iterator m_hint;
};

inline TreeSOMConstIterator TreeSetOfMonads::constIterator() const {
  return TreeSOMConstIterator(*this);
}

/* Runs over the single monads of a SetOfMonads in ascending order. */
class SOMMonadIterator {
public:
  explicit SOMMonadIterator(const SetOfMonads* set);

  bool hasNext() const { return m_ranges.hasNext(); }
  monad_m current() const;
  monad_m next();

private:
  SOMConstIterator m_ranges;
  monad_m m_current; /* MAX_MONAD at the end */
};

#endif
