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

struct ArenaChunk {
  std::unique_ptr<ArenaChunk> next;
  int32_t used;
  int32_t capacity;
  std::unique_ptr<unsigned char[]> buffer;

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

  /* Room for n bytes, not initialised, aligned for any object. */
  void* allocate(int32_t n);

  /* Frees every chunk but the first, which is kept for reuse. */
  void clear();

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
