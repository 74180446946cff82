/*
 * Packed straws: entries of id_d and monads in chunks of columns, put in
 * reading order once they are all there.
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
      m_wide(other.m_wide),
      m_block(other.m_block),
      m_sorted(other.m_sorted) {
  for (size_t c = 0; c < other.m_chunks.size(); ++c) {
    const Chunk& chunk = other.m_chunks[c];
    const int32_t capacity = capacityOf(c);
    m_chunks.push_back(newChunk(capacity, chunk.spans != nullptr));
    std::copy(chunk.ids.get(), chunk.ids.get() + capacity, m_chunks.back().ids.get());
    std::copy(chunk.firsts.get(), chunk.firsts.get() + capacity, m_chunks.back().firsts.get());
    if (chunk.spans) {
      std::copy(chunk.spans.get(), chunk.spans.get() + capacity, m_chunks.back().spans.get());
    }
  }
}

PackedStraws::~PackedStraws() {}

PackedStraws::Chunk PackedStraws::newChunk(int32_t capacity, bool spans) {
  Chunk chunk;
  chunk.ids.reset(new id_d_t[capacity]);
  chunk.firsts.reset(new monad_m[capacity]);
  if (spans) {
    chunk.spans.reset(new uint8_t[capacity]());
  }
  return chunk;
}

PackedStraws::Chunk& PackedStraws::chunkFor(int64_t i) {
  const size_t chunk = static_cast<size_t>(i / kChunkEntries);
  if (chunk == 0 && i >= m_firstCapacity) {
    growFirstChunk();
  } else if (chunk == m_chunks.size()) {
    m_chunks.push_back(newChunk(kChunkEntries, false));
  }
  return m_chunks[chunk];
}

/* Twice the room, up to a full chunk, with the entries there copied. */
void PackedStraws::growFirstChunk() {
  const int32_t capacity =
      m_firstCapacity == 0 ? kFirstEntries : std::min(2 * m_firstCapacity, kChunkEntries);
  const bool spans = !m_chunks.empty() && m_chunks[0].spans != nullptr;
  Chunk grown = newChunk(capacity, spans);
  if (!m_chunks.empty()) {
    const Chunk& old = m_chunks[0];
    std::copy(old.ids.get(), old.ids.get() + m_firstCapacity, grown.ids.get());
    std::copy(old.firsts.get(), old.firsts.get() + m_firstCapacity, grown.firsts.get());
    if (spans) {
      std::copy(old.spans.get(), old.spans.get() + m_firstCapacity, grown.spans.get());
    }
    m_chunks[0] = std::move(grown);
  } else {
    m_chunks.push_back(std::move(grown));
  }
  m_firstCapacity = capacity;
}

PackedStraws::Entry PackedStraws::entry(int64_t i) const {
  const Chunk& chunk = m_chunks[static_cast<size_t>(i / kChunkEntries)];
  const int64_t at = i % kChunkEntries;
  const uint8_t span = chunk.spans ? chunk.spans[at] : 0;
  return Entry{chunk.ids[at], chunk.firsts[at], span, -1};
}

/* Entry i takes the entry's values; its room is there already.  A span
 * other than 0 gives its chunk the column of spans. */
void PackedStraws::put(int64_t i, const Entry& entry) {
  Chunk& chunk = m_chunks[static_cast<size_t>(i / kChunkEntries)];
  const int64_t at = i % kChunkEntries;
  chunk.ids[at] = entry.id_d;
  chunk.firsts[at] = entry.first;
  if (entry.span != 0 && !chunk.spans) {
    chunk.spans.reset(new uint8_t[capacityOf(static_cast<size_t>(i / kChunkEntries))]());
  }
  if (chunk.spans) {
    chunk.spans[at] = entry.span;
  }
}

void PackedStraws::add(id_d_t id_d, const SetOfMonads& monads) {
  const int64_t reach = static_cast<int64_t>(monads.last()) - monads.first();
  const bool wide = !monads.hasOnlyOneRange() || reach >= kWide;
  const Entry added{id_d, monads.first(), wide ? kWide : static_cast<uint8_t>(reach), -1};
  if (m_count > 0 && !before(entry(m_count - 1), added)) {
    m_sorted = false;
  }
  chunkFor(m_count);
  if (wide) {
    m_wide.emplace_back(m_count, monads);
  }
  put(m_count, added);
  ++m_count;
}

/* Fetches deliver the rows in order, unless they read them through the
 * index of a feature (a pattern's prefix range): then a copy is sorted,
 * with the order inlined, and put back, the wide sets in their new order. */
void PackedStraws::finish() {
  if (m_sorted) {
    return;
  }
  std::vector<Entry> all;
  all.reserve(static_cast<size_t>(m_count));
  size_t wide = 0;
  for (int64_t i = 0; i < m_count; ++i) {
    Entry e = entry(i);
    if (e.span == kWide) {
      e.wide = static_cast<int64_t>(wide++);
    }
    all.push_back(e);
  }
  std::sort(all.begin(), all.end(),
            [](const Entry& a, const Entry& b) { return before(a, b); });
  std::vector<std::pair<int64_t, SetOfMonads>> sets;
  sets.reserve(m_wide.size());
  for (int64_t i = 0; i < m_count; ++i) {
    const Entry& e = all[static_cast<size_t>(i)];
    put(i, e);
    if (e.span == kWide) {
      sets.emplace_back(i, std::move(m_wide[static_cast<size_t>(e.wide)].second));
    }
  }
  m_wide.swap(sets);
  m_sorted = true;
}

void PackedStraws::monadsAt(int64_t i, SetOfMonads& monads) const {
  const Entry e = entry(i);
  if (e.span != kWide) {
    monads = SetOfMonads(e.first, e.first + e.span);
    return;
  }
  const auto found = std::lower_bound(
      m_wide.begin(), m_wide.end(), i,
      [](const std::pair<int64_t, SetOfMonads>& wide, int64_t at) { return wide.first < at; });
  monads = found->second;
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
