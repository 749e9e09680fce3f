#include "tables/huge_pages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

// A mapped block's length: whole huge pages, so that its end is aligned too.
size_t mapped_bytes(size_t bytes) {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

void* huge_alloc(size_t bytes) {
  if (bytes < kHugePageBytes) {
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  const size_t length = mapped_bytes(bytes);
  // Mapped one huge page longer, then trimmed to an aligned start.
  void* raw = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (aligned > start) munmap(raw, aligned - start);
  if (const size_t tail = kHugePageBytes - (aligned - start); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, length, MADV_HUGEPAGE);  // a hint: ordinary pages serve where it is declined
  return block;
}

size_t huge_block_bytes(size_t bytes) {
  return bytes < kHugePageBytes ? bytes : mapped_bytes(bytes);
}

void huge_free(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kHugePageBytes) {
    std::free(block);
    return;
  }
  munmap(block, mapped_bytes(bytes));
}
