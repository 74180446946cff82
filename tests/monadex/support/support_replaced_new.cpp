/*
 * The replaced global allocation functions of support_replaced_new.h.
 */
#include "support_replaced_new.h"

#include <cstdlib>
#include <new>

namespace {

// Asks the hook once per allocation before touching malloc; a zero size is raised to one byte
// because malloc may return null for zero, which the throwing forms would take as failure.
void* allocate(std::size_t size) {
  if (replacedNewFailsNow()) {
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

// posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requested
// alignments are raised to it; any nonzero result is reported as a null block.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (replacedNewFailsNow()) {
    return nullptr;
  }
  const std::size_t align = static_cast<std::size_t>(alignment);
  void* block = nullptr;
  if (posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align,
                     size == 0 ? 1 : size) != 0) {
    return nullptr;
  }
  return block;
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = allocate(size);
  // A null block, whether from the hook or from malloc, becomes std::bad_alloc.
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

// Array and nothrow forms forward to the same helpers, so each allocation consults the hook
// exactly once.
void* operator new[](std::size_t size) { return operator new(size); }

// Nothrow forms hand the null pointer straight back instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  void* block = allocateAligned(size, alignment);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}

// Every form releases with free, which suits blocks from both malloc and posix_memalign; the size
// and alignment arguments are not needed for that.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
