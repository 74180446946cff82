/*
 * Packed straws: entries of id_d and monads in chunks, put in reading
 * order once they are all there.
 */
#include "monadex/query/tql_packed_straws.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "monadex/query/tql_sheaf.h"

PackedStraws::PackedStraws(ObjectBlockBase* block)
    : m_firstCapacity(0), m_count(0), m_block(block), m_sorted(true) {}

PackedStraws::PackedStraws(const PackedStraws& other)
    : m_firstCapacity(other.m_firstCapacity),
      m_count(other.m_count),
      m_sets(other.m_sets),
      m_block(other.m_block),
      m_sorted(other.m_sorted) {
  for (const std::unique_ptr<Entry[]>& chunk : other.m_chunks) {
    const int32_t capacity = m_chunks.empty() ? m_firstCapacity : kChunkEntries;
    m_chunks.emplace_back(new Entry[capacity]);
    std::copy(chunk.get(), chunk.get() + capacity, m_chunks.back().get());
  }
}

PackedStraws::~PackedStraws() {}

PackedStraws::Entry& PackedStraws::slotFor(int64_t i) {
  const size_t chunk = static_cast<size_t>(i / kChunkEntries);
  if (chunk == 0 && i >= m_firstCapacity) {
    growFirstChunk();
  } else if (chunk == m_chunks.size()) {
    m_chunks.emplace_back(new Entry[kChunkEntries]);
  }
  return m_chunks[chunk][i % kChunkEntries];
}

/* Twice the room, up to a full chunk, with the entries there copied. */
void PackedStraws::growFirstChunk() {
  const int32_t capacity =
      m_firstCapacity == 0 ? kFirstEntries : std::min(2 * m_firstCapacity, kChunkEntries);
  std::unique_ptr<Entry[]> grown(new Entry[capacity]);
  if (!m_chunks.empty()) {
    std::copy(m_chunks[0].get(), m_chunks[0].get() + m_firstCapacity, grown.get());
    m_chunks[0] = std::move(grown);
  } else {
    m_chunks.push_back(std::move(grown));
  }
  m_firstCapacity = capacity;
}

void PackedStraws::add(id_d_t id_d, const SetOfMonads& monads) {
  Entry added{id_d, monads.first(), monads.last()};
  if (!monads.hasOnlyOneRange()) {
    added.last = static_cast<monad_m>(-1 - static_cast<int64_t>(m_sets.size()));
    m_sets.push_back(monads);
  }
  if (m_count > 0 && !before(entry(m_count - 1), added)) {
    m_sorted = false;
  }
  slotFor(m_count) = added;
  ++m_count;
}

/* Fetches deliver the rows in order, unless they read them through the
 * index of a feature (a pattern's prefix range): then a copy is sorted,
 * with the order inlined, and put back. */
void PackedStraws::finish() {
  if (m_sorted) {
    return;
  }
  std::vector<Entry> all;
  all.reserve(static_cast<size_t>(m_count));
  for (int64_t i = 0; i < m_count; ++i) {
    all.push_back(entry(i));
  }
  std::sort(all.begin(), all.end(),
            [](const Entry& a, const Entry& b) { return before(a, b); });
  for (int64_t i = 0; i < m_count; ++i) {
    slotFor(i) = all[static_cast<size_t>(i)];
  }
  m_sorted = true;
}

void PackedStraws::monadsAt(int64_t i, SetOfMonads& monads) const {
  const Entry& e = entry(i);
  if (e.last >= 0) {
    monads = SetOfMonads(e.first, e.last);
    return;
  }
  monads = m_sets[static_cast<size_t>(-1 - static_cast<int64_t>(e.last))];
}

/*
 * Reading: the sheaf iterator over packed straws.
 */

/* Two rooms, used in turn, each for one straw and its matched object.  A
 * room is emptied before it is used again, so reading makes no heap block
 * for an object of one range. */
class SheafConstIterator::Made {
public:
  Made() : m_next(0) {}
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;
  ~Made() {
    for (Room& room : m_rooms) {
      room.empty();
    }
  }

  /* A straw of the matched object, in the room used longest ago. */
  Straw* make(const PackedStraws& packed, int64_t i) {
    Room& room = m_rooms[m_next];
    m_next = 1 - m_next;
    room.empty();
    packed.monadsAt(i, m_monads);
    MatchedObject* mo = new (&room.mo) MatchedObject(packed.idAt(i), m_monads, nullptr,
                                                     packed.getBlock());
    room.straw = new (&room.strawRoom) Straw();
    room.straw->append(mo);
    return room.straw;
  }

private:
  struct Room {
    typename std::aligned_storage<sizeof(Straw), alignof(Straw)>::type strawRoom;
    typename std::aligned_storage<sizeof(MatchedObject), alignof(MatchedObject)>::type mo;
    Straw* straw = nullptr;

    /* The straw lets go of its matched object, which is destroyed here,
     * since it was not made with new. */
    void empty() {
      if (straw == nullptr) {
        return;
      }
      MatchedObject* made = straw->takeFirst();
      straw->~Straw();
      straw = nullptr;
      made->~MatchedObject();
    }
  };

  Room m_rooms[2];
  int m_next;
  SetOfMonads m_monads;
};

void SheafConstIterator::dropMade() {
  delete m_made;
  m_made = nullptr;
}

Straw* SheafConstIterator::nextPacked() {
  if (!hasNext()) {
    /* Past the end this raises as every list iterator does. */
    return m_ring.next();
  }
  Straw* straw = current();
  ++m_position;
  return straw;
}

Straw* SheafConstIterator::current() {
  if (!m_packed) {
    return m_ring.current();
  }
  if (!hasNext()) {
    return nullptr;
  }
  if (!m_made) {
    m_made = new Made();
  }
  return m_made->make(*m_packed, m_position);
}
