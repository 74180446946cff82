/*
 * Kept blocks: one chain of kept blocks per size class, per thread.
 */
#include "monadex/foundation/kept_blocks.h"

#include <new>
#include <type_traits>

#include "monadex/foundation/kept_records.h"
#include "monadex/foundation/thread_end.h"

namespace {

const size_t kSizeClasses = KeptBlocks::kLargest / KeptBlocks::kGrain;

/* The kept blocks of each size class, freed when the thread ends
 * (thread_end.h): plain data, so that no destructor is recorded at its
 * first use.  A thread whose end cannot be watched keeps no block. */
struct Chains {
  KeptChain chain[kSizeClasses];
  ThreadEndHook hook;
};

static_assert(std::is_trivially_destructible<Chains>::value,
              "a thread-local object's first use records no destructor");

void freeChains();

thread_local Chains t_chains = {{}, {freeChains, nullptr, false, false}};

void freeChains() {
  for (KeptChain& c : t_chains.chain) {
    c.freeAll();
  }
}

/* Sizes 1 to kGrain are class 0, and so on. */
size_t sizeClassOf(size_t size) { return (size - 1) / KeptBlocks::kGrain; }

bool isKept(size_t size) {
  return MONADEX_RECORDS_KEPT && size != 0 && size <= KeptBlocks::kLargest &&
         !t_chains.hook.ran;
}

}  // namespace

/* A block made here has the full size of its class, so that it can serve
 * any size of the class when it is kept. */
void* KeptBlocks::take(size_t size) {
  if (!isKept(size)) {
    return ::operator new(size);
  }
  const size_t c = sizeClassOf(size);
  void* block = t_chains.chain[c].take();
  return block != nullptr ? block : ::operator new((c + 1) * kGrain);
}

void KeptBlocks::give(void* block, size_t size) noexcept {
  if (block != nullptr && isKept(size) && runAtThreadEnd(t_chains.hook) &&
      t_chains.chain[sizeClassOf(size)].keep(block, kKeptPerSize)) {
    return;
  }
  ::operator delete(block);
}

size_t KeptBlocks::keptCount(size_t size) {
  return isKept(size) ? t_chains.chain[sizeClassOf(size)].count : 0;
}
