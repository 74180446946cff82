/*
 * A chunked byte arena, and a growable text built on it.
 *
 * Many small records are carved from an arena with one pointer bump each and
 * are freed all at once, by Arena::clear or by destroying the arena; they are
 * never freed one by one.  Every record handed out by Arena::allocate is
 * aligned for any object, since records hold pointers.
 */
#ifndef ARENA_H
#define ARENA_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/* Gives a chunk's buffer back (see ArenaChunk). */
struct ArenaBufferRelease {
  int32_t capacity;
  void operator()(unsigned char* buffer) const;
};

/*
 * One chunk.  Buffers of kKeptBufferSize bytes (the chunks of instance
 * sets) are kept, up to kKeptBuffers per thread, for the next chunk of that
 * size the thread asks for: a query that fills and drops large instance
 * sets one after the other would otherwise have the heap hand the memory
 * back to the system and fault it in again, page by page, every time.
 */
struct ArenaChunk {
  static const int32_t kKeptBufferSize = 524288;
  static const size_t kKeptBuffers = 64;

  std::unique_ptr<ArenaChunk> next;
  int32_t used;
  int32_t capacity;
  std::unique_ptr<unsigned char[], ArenaBufferRelease> buffer;

  explicit ArenaChunk(int32_t capacity);
};

class Arena {
public:
  /* The alignment of every record handed out by allocate. */
  static const int32_t kAlignment = alignof(std::max_align_t);

  /* Allocates the first chunk at once. */
  explicit Arena(int32_t chunkSize);
  virtual ~Arena();

  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  /* Room for n bytes, not initialised, aligned for any object.  Inline
   * when it fits the tail chunk, which it nearly always does. */
  void* allocate(int32_t n) {
    const int32_t aligned = (m_tail->used + kAlignment - 1) & ~(kAlignment - 1);
    if (n >= 0 && aligned <= m_tail->capacity && n <= m_tail->capacity - aligned &&
        n <= m_chunk_size - aligned) {
      m_tail->used = aligned + n;
      return m_tail->buffer.get() + aligned;
    }
    return allocateInNewChunk(n);
  }

  /* Frees every chunk but the first, which is kept for reuse. */
  void clear();

  /* The bytes of kept buffers that the calling thread has handed out
   * again, less those it has taken back into keeping: the chunk memory in
   * use that a count of heap allocations does not see, for measurements.
   * It may go below 0 when buffers handed out before are kept again. */
  static int64_t reusedBufferBytes();

  int32_t chunkSize() const { return m_chunk_size; }

  /* Walking the chunks, for readers of the arena's contents. */
  const ArenaChunk* head() const { return m_head.get(); }
  const ArenaChunk* tail() const { return m_tail; }

protected:
  /* Room for n bytes at the tail chunk's used count, without alignment. */
  unsigned char* allocateBytes(int32_t n);

  /* Links a new chunk of the given capacity after the tail. */
  void addChunk(int32_t capacity);

private:
  void* allocateInNewChunk(int32_t n);
  unsigned char* carve(int32_t offset, int32_t n);

  ArenaChunk* m_tail;
  std::unique_ptr<ArenaChunk> m_head;
  int32_t m_chunk_size;
};

/* A text kept as consecutive pieces in the chunks of an arena, so that it
 * grows without copying what is already there. */
class Bigstring : public Arena {
public:
  explicit Bigstring(int32_t chunkSize) : Arena(chunkSize) {}

  void append(const char* bytes, size_t length);
  void addChar(char c);

  /* The whole text, assembled in one allocation. */
  std::string toString() const;
};

/*
 * Reads back records of one size carved one after another from an arena
 * with allocate.  Since allocate aligns every record, consecutive records
 * lie the record size rounded up to kAlignment apart.  The iterator does
 * not own the arena, which must not grow while it is in use.
 */
class ArenaConstIterator {
public:
  /* At the first record of the arena's first chunk. */
  ArenaConstIterator(int32_t step, const Arena* arena);
  virtual ~ArenaConstIterator();

  bool hasNext() const;
  /* The current record's address, then on to the next. */
  const void* next();

private:
  /* Passes over chunks whose records are all read. */
  void skipReadChunks();

  /* The arena read; the walk itself goes by chunk. */
  [[maybe_unused]] const Arena* m_arena;
  const ArenaChunk* m_chunk;
  int32_t m_offset;
  int32_t m_step;
};

#endif
