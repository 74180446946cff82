// The bytes a test program holds on the heap, for tests that bound what a
// page costs: the allocator's own count of the bytes handed out and not
// yet freed (AddressSanitizer's when the program runs under it, glibc's
// otherwise; glibc counts each block's whole size, a header and the
// rounding up to 16 bytes, the sanitizer the bytes asked for).  The count
// is exact for the program's own allocations, so a bound with a wide
// margin over what a page needs holds on every run; the toolkit's caches
// that a first use fills are best filled before the count starts.
#ifndef TESTS_SUPPORT_HEAP_USE_H
#define TESTS_SUPPORT_HEAP_USE_H

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TESTS_HEAP_USE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_HEAP_USE_ASAN 1
#endif
#endif

#ifdef TESTS_HEAP_USE_ASAN
// The sanitizer's runtime answers it; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

inline size_t HeapBytesInUse() {
#ifdef TESTS_HEAP_USE_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The growth of the heap from the moment it is made.
class HeapGrowth {
public:
  HeapGrowth() : m_start(HeapBytesInUse()) {}
  // Negative when more was freed than taken.
  long long bytes() const { return (long long)HeapBytesInUse() - (long long)m_start; }

private:
  size_t m_start;
};

#endif
