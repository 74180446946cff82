/*
 * The chunked arena and the big string.
 */
#include "monadex/foundation/arena.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/string_func.h"
#include "monadex/foundation/thread_end.h"

const char SOURCE[] = "arena";

/* Every record is aligned for any object. */
static const int32_t kAlignment = Arena::kAlignment;

namespace {

/*
 * The buffers kept by one thread, in room of their own: keeping one needs
 * no memory, so an arena's destructor never does.  They are freed when the
 * thread ends (thread_end.h); a thread whose end cannot be watched keeps
 * none, and an arena that outlives them (one owned by a static object)
 * frees its buffers itself.
 */
struct KeptBuffers {
  unsigned char* buffers[ArenaChunk::kKeptBuffers];
  size_t count;
  ThreadEndHook hook;
};

static_assert(std::is_trivially_destructible<KeptBuffers>::value,
              "a thread-local object's first use records no destructor");

void freeKeptBuffers();

thread_local KeptBuffers t_kept = {{}, 0, {freeKeptBuffers, nullptr, false, false}};

void freeKeptBuffers() {
  while (t_kept.count > 0) {
    delete[] t_kept.buffers[--t_kept.count];
  }
}

/* See Arena::reusedBufferBytes. */
thread_local int64_t t_reused_bytes = 0;

unsigned char* newBuffer(int32_t capacity) {
  if (capacity == ArenaChunk::kKeptBufferSize && t_kept.count > 0) {
    t_reused_bytes += capacity;
    return t_kept.buffers[--t_kept.count];
  }
  return new unsigned char[capacity > 0 ? capacity : 1];
}

}  // namespace

void ArenaBufferRelease::operator()(unsigned char* buffer) const {
  if (capacity == ArenaChunk::kKeptBufferSize && t_kept.count < ArenaChunk::kKeptBuffers &&
      runAtThreadEnd(t_kept.hook)) {
    t_kept.buffers[t_kept.count++] = buffer;
    t_reused_bytes -= capacity;
  } else {
    delete[] buffer;
  }
}

ArenaChunk::ArenaChunk(int32_t capacity_)
    : used(0),
      capacity(capacity_),
      buffer(newBuffer(capacity_), ArenaBufferRelease{capacity_}) {}

Arena::Arena(int32_t chunkSize) : m_tail(nullptr), m_chunk_size(chunkSize) {
  m_head.reset(new ArenaChunk(chunkSize));
  m_tail = m_head.get();
}

Arena::~Arena() {
  /* Unlink iteratively so that a long chain does not recurse deeply. */
  std::unique_ptr<ArenaChunk> chunk = std::move(m_head);
  while (chunk) {
    chunk = std::move(chunk->next);
  }
}

void Arena::addChunk(int32_t capacity) {
  m_tail->next.reset(new ArenaChunk(capacity));
  m_tail = m_tail->next.get();
}

/*
 * A new chunk opens when the request does not fit within the chunk size
 * (not the tail's capacity, so an oversized chunk takes one request only).
 * An oversized chunk is twice the request, rounded down to a multiple of 4.
 */
static int32_t oversizedCapacity(int32_t n) {
  int64_t doubled = 2 * static_cast<int64_t>(n);
  if (doubled > INT32_MAX) {
    return -1; /* no chunk of that size can exist; reported below */
  }
  return static_cast<int32_t>(doubled) & ~3;
}

unsigned char* Arena::carve(int32_t offset, int32_t n) {
  if (static_cast<int64_t>(offset) + n > m_chunk_size) {
    int32_t capacity = n > m_chunk_size ? oversizedCapacity(n) : m_chunk_size;
    if (capacity < 0) {
      MONADEX_THROW(MonadexException, SOURCE,
                    "Chunk not grown correctly. size = " + long2string(n) +
                        ", m_chunk_size = " + long2string(m_chunk_size));
    }
    addChunk(capacity);
    offset = 0;
  }
  if (static_cast<int64_t>(offset) + n > m_tail->capacity) {
    MONADEX_THROW(MonadexException, SOURCE,
                  "Chunk not grown correctly. size = " + long2string(n) +
                      ", m_chunk_size = " + long2string(m_chunk_size));
  }
  m_tail->used = offset + n;
  return m_tail->buffer.get() + offset;
}

/* What allocate does when the request does not fit where the tail chunk's
 * records end. */
void* Arena::allocateInNewChunk(int32_t n) {
  int32_t aligned = (m_tail->used + kAlignment - 1) & ~(kAlignment - 1);
  if (aligned > m_tail->capacity) {
    aligned = m_tail->capacity;
  }
  return carve(aligned, n);
}

unsigned char* Arena::allocateBytes(int32_t n) { return carve(m_tail->used, n); }

void Arena::clear() {
  std::unique_ptr<ArenaChunk> chunk = std::move(m_head->next);
  while (chunk) {
    chunk = std::move(chunk->next);
  }
  m_tail = m_head.get();
  m_tail->used = 0;
}

int64_t Arena::reusedBufferBytes() { return t_reused_bytes; }

void Bigstring::append(const char* bytes, size_t length) {
  while (length > 0) {
    if (tail()->used == tail()->capacity) {
      addChunk(chunkSize());
      if (tail()->capacity <= 0) {
        MONADEX_THROW(
            MonadexException, SOURCE,
            "Chunk not grown correctly. size = " + long2string(static_cast<int32_t>(length)) +
                ", m_chunk_size = " + long2string(chunkSize()));
      }
    }
    size_t room = static_cast<size_t>(tail()->capacity - tail()->used);
    int32_t piece = static_cast<int32_t>(std::min(length, room));
    std::memcpy(allocateBytes(piece), bytes, piece);
    bytes += piece;
    length -= piece;
  }
}

/* One-byte appends leave the last byte of each chunk unused; the text is the
 * same. */
void Bigstring::addChar(char c) {
  if (tail()->used + 1 >= chunkSize()) {
    addChunk(chunkSize());
  }
  *allocateBytes(1) = static_cast<unsigned char>(c);
}

std::string Bigstring::toString() const {
  size_t length = 0;
  for (const ArenaChunk* chunk = head(); chunk; chunk = chunk->next.get()) {
    length += chunk->used;
  }
  std::string text;
  text.reserve(length);
  for (const ArenaChunk* chunk = head(); chunk; chunk = chunk->next.get()) {
    text.append(reinterpret_cast<const char*>(chunk->buffer.get()), chunk->used);
  }
  return text;
}

/* A step below one byte would never move on. */
static int32_t alignedStep(int32_t step) {
  if (step < 1) {
    step = 1;
  }
  return (step + kAlignment - 1) & ~(kAlignment - 1);
}

ArenaConstIterator::ArenaConstIterator(int32_t step, const Arena* arena)
    : m_arena(arena), m_chunk(arena->head()), m_offset(0), m_step(alignedStep(step)) {
  skipReadChunks();
}

ArenaConstIterator::~ArenaConstIterator() {}

void ArenaConstIterator::skipReadChunks() {
  while (m_chunk && m_offset >= m_chunk->used) {
    m_chunk = m_chunk->next.get();
    m_offset = 0;
  }
}

bool ArenaConstIterator::hasNext() const { return m_chunk != nullptr; }

const void* ArenaConstIterator::next() {
  if (!hasNext()) {
    MONADEX_THROW(MonadexException, SOURCE, "hasNext() is false");
  }
  const void* record = m_chunk->buffer.get() + m_offset;
  m_offset += m_step;
  skipReadChunks();
  return record;
}
