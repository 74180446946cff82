/*
 * Packed straws: the answer of a query whose every straw is one object of
 * one object block, kept as the objects' id_ds and monads rather than as
 * straws and matched objects.
 *
 * Such an answer can be large (every verb of a corpus) while each straw
 * says little: an id_d, a first monad, how far the object reaches, and the
 * block, which is the same for all.  So the entries are kept column by
 * column: the id_ds, the first monads, and a byte per entry for its last
 * monad's distance from its first, which is left out for as long as every
 * entry of a chunk is one monad.  An entry takes 8 bytes (9 with the
 * byte); an object of several ranges, or of a range longer than a byte
 * tells, keeps its set aside, found by its entry.  Entries lie in chunks
 * of a fixed size, so growing never copies what is there and never holds
 * twice the room.  Only the first chunk starts small and doubles up to
 * that size: most answers are a few straws, and a full chunk for each
 * would be a large block of the heap taken and given back per query.
 *
 * A list of straws holds packed straws until something changes the list;
 * then it makes them real straws (ListOfStraws::unpack).  Reading does not
 * change it: the sheaf iterator makes one straw at a time (see
 * SheafConstIterator for how long it lives).
 */
#ifndef MONADEX_QUERY_TQL_PACKED_STRAWS_H
#define MONADEX_QUERY_TQL_PACKED_STRAWS_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "monadex/foundation/monadex_types.h"
#include "monadex/foundation/monads.h"

class ObjectBlockBase;

class PackedStraws {
public:
  /* block (not owned) is the block of every matched object. */
  explicit PackedStraws(ObjectBlockBase* block);
  /* Deep. */
  PackedStraws(const PackedStraws& other);
  PackedStraws& operator=(const PackedStraws&) = delete;
  ~PackedStraws();

  /* Adds a straw of the one object. */
  void add(id_d_t id_d, const SetOfMonads& monads);
  /* Puts the straws in reading order, that of their first monads and then
   * of their id_ds, whatever the order they were added in.  Called once,
   * after the last add and before the first read. */
  void finish();

  int64_t size() const { return m_count; }
  bool isEmpty() const { return m_count == 0; }
  ObjectBlockBase* getBlock() const { return m_block; }

  /* Entry i, from 0, in reading order. */
  id_d_t idAt(int64_t i) const {
    return m_chunks[static_cast<size_t>(i / kChunkEntries)].ids[i % kChunkEntries];
  }
  /* The monads of entry i go into monads, replacing what it held. */
  void monadsAt(int64_t i, SetOfMonads& monads) const;

private:
  /* One entry, whole: while the entries are put in order. */
  struct Entry {
    id_d_t id_d;
    monad_m first;
    uint8_t span;
    /* For a wide span: the index of its set in m_wide, else -1. */
    int64_t wide;
  };
  /* The columns of up to kChunkEntries entries.  spans is null while
   * every entry of the chunk is one monad (span 0). */
  struct Chunk {
    std::unique_ptr<id_d_t[]> ids;
    std::unique_ptr<monad_m[]> firsts;
    std::unique_ptr<uint8_t[]> spans;
  };
  static constexpr int32_t kChunkEntries = 4096;
  static constexpr int32_t kFirstEntries = 16;
  /* The span of an entry whose monads are kept in m_wide. */
  static constexpr uint8_t kWide = 255;

  int32_t capacityOf(size_t chunk) const {
    return chunk == 0 ? m_firstCapacity : kChunkEntries;
  }
  static Chunk newChunk(int32_t capacity, bool spans);
  /* The chunk and place of entry i, the room made when i is the next. */
  Chunk& chunkFor(int64_t i);
  void growFirstChunk();
  Entry entry(int64_t i) const;
  void put(int64_t i, const Entry& entry);
  static bool before(const Entry& a, const Entry& b) {
    return a.first < b.first || (a.first == b.first && a.id_d < b.id_d);
  }

  std::vector<Chunk> m_chunks;
  /* The entries the first chunk has room for. */
  int32_t m_firstCapacity;
  int64_t m_count;
  /* The monads of the entries of wide span, with their entries, in entry
   * order. */
  std::vector<std::pair<int64_t, SetOfMonads>> m_wide;
  ObjectBlockBase* m_block;
  /* Whether every entry came after the one before it. */
  bool m_sorted;
};

#endif
