/*
 * Packed straws: the answer of a query whose every straw is one object of
 * one object block, kept as the objects' id_ds and monads rather than as
 * straws and matched objects.
 *
 * Such an answer can be large (every verb of a corpus) while each straw
 * says little: an id_d, a first and a last monad, and the block, which is
 * the same for all.  So an entry takes 12 bytes; an object of several
 * ranges keeps its set aside and points to it from the entry.  Entries lie
 * in chunks of a fixed size, so growing never copies what is there and
 * never holds twice the room.  Only the first chunk starts small and
 * doubles up to that size: most answers are a few straws, and a full chunk
 * for each would be a large block of the heap taken and given back per
 * query.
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
  id_d_t idAt(int64_t i) const { return entry(i).id_d; }
  /* The monads of entry i go into monads, replacing what it held. */
  void monadsAt(int64_t i, SetOfMonads& monads) const;

private:
  struct Entry {
    id_d_t id_d;
    monad_m first;
    /* The last monad; below zero, -1 - the index of the object's set in
     * m_sets. */
    monad_m last;
  };
  static constexpr int32_t kChunkEntries = 4096;
  static constexpr int32_t kFirstEntries = 16;

  const Entry& entry(int64_t i) const {
    return m_chunks[static_cast<size_t>(i / kChunkEntries)][i % kChunkEntries];
  }
  Entry& slotFor(int64_t i);
  void growFirstChunk();
  static bool before(const Entry& a, const Entry& b) {
    return a.first < b.first || (a.first == b.first && a.id_d < b.id_d);
  }
  std::vector<std::unique_ptr<Entry[]>> m_chunks;
  /* The entries the first chunk has room for. */
  int32_t m_firstCapacity;
  int64_t m_count;
  std::vector<SetOfMonads> m_sets;
  ObjectBlockBase* m_block;
  /* Whether every entry came after the one before it. */
  bool m_sorted;
};

#endif
