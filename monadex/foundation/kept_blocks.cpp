/*
 * Kept blocks: one chain of kept blocks per size class, per thread.
 */
#include "monadex/foundation/kept_blocks.h"

#include <new>

#include "monadex/foundation/kept_records.h"

namespace {

const size_t kSizeClasses = KeptBlocks::kLargest / KeptBlocks::kGrain;

/* The kept blocks of each size class, linked through their first bytes. */
struct Chains {
  void* head[kSizeClasses] = {};
  size_t count[kSizeClasses] = {};

  ~Chains();
};

thread_local Chains t_chains;
/* Set when the thread's chains are gone.  A plain flag has no destructor,
 * so it can still be read then. */
thread_local bool t_gone = false;

Chains::~Chains() {
  for (size_t c = 0; c < kSizeClasses; ++c) {
    while (head[c] != nullptr) {
      void* next = *static_cast<void**>(head[c]);
      ::operator delete(head[c]);
      head[c] = next;
    }
    count[c] = 0;
  }
  t_gone = true;
}

/* Sizes 1 to kGrain are class 0, and so on. */
size_t sizeClassOf(size_t size) { return (size - 1) / KeptBlocks::kGrain; }

bool isKept(size_t size) {
  return MONADEX_RECORDS_KEPT && size != 0 && size <= KeptBlocks::kLargest && !t_gone;
}

}  // namespace

/* A block made here has the full size of its class, so that it can serve
 * any size of the class when it is kept. */
void* KeptBlocks::take(size_t size) {
  if (!isKept(size)) {
    return ::operator new(size);
  }
  const size_t c = sizeClassOf(size);
  Chains& chains = t_chains;
  void* block = chains.head[c];
  if (block == nullptr) {
    return ::operator new((c + 1) * kGrain);
  }
  chains.head[c] = *static_cast<void**>(block);
  --chains.count[c];
  return block;
}

void KeptBlocks::give(void* block, size_t size) noexcept {
  if (block != nullptr && isKept(size)) {
    const size_t c = sizeClassOf(size);
    Chains& chains = t_chains;
    if (chains.count[c] < kKeptPerSize) {
      *static_cast<void**>(block) = chains.head[c];
      chains.head[c] = block;
      ++chains.count[c];
      return;
    }
  }
  ::operator delete(block);
}

size_t KeptBlocks::keptCount(size_t size) {
  return isKept(size) ? t_chains.count[sizeClassOf(size)] : 0;
}
