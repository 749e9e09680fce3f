// Memory for the large arrays of the pattern tables: the cells the solver reads on every move and
// a build's working state, on transparent huge pages where the system has them.
//
// A block of at least kHugePageBytes is mapped on its own, aligned to a huge page, and the kernel
// is asked (madvise MADV_HUGEPAGE) to back it with huge pages: one TLB entry then covers 2 MiB
// instead of 4 KiB, so the scattered lookups of the solver and of a build rarely miss the TLB,
// and filling the block takes 512 times fewer page faults. Where the kernel declines, the block
// works the same on ordinary pages. Smaller blocks come from the C heap. Either way a block
// starts zeroed, and it counts against the address-space and data limits like any allocation.
//
// Nothing here fails except where marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// `bytes` bytes, zeroed, aligned to a huge page when `bytes` >= kHugePageBytes. Throws
// std::bad_alloc when the memory cannot be had. huge_free(p, bytes) gives it back (the same
// `bytes`); huge_free(nullptr, ...) does nothing.
void* huge_alloc(size_t bytes);
void huge_free(void* block, size_t bytes);

// The memory a block of `bytes` from huge_alloc takes once touched: whole huge pages when it is
// mapped on its own, else `bytes`. (While it is mapped, one huge page more of address space
// is held for a moment, to align its start.)
size_t huge_block_bytes(size_t bytes);

// An allocator over huge_alloc, for std::vector.
template <typename T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(huge_alloc(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { huge_free(p, n * sizeof(T)); }
  // An element made without a value is left as the memory holds it: zero, since every block
  // starts zeroed. So resize() does not write a table's cells before a load reads them in.
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
  template <typename U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

// The cells of a pattern table.
using TableCells = std::vector<uint8_t, HugePageAllocator<uint8_t>>;

// An array of `size` zeroed T on huge_alloc's memory, given back when it goes. Throws
// std::bad_alloc when the memory cannot be had.
template <typename T>
class HugeArray {
  static_assert(std::is_trivial_v<T>);

 public:
  explicit HugeArray(size_t size)
      : data_(static_cast<T*>(huge_alloc(size * sizeof(T)))), size_(size) {}
  ~HugeArray() { huge_free(data_, size_ * sizeof(T)); }
  HugeArray(const HugeArray&) = delete;
  HugeArray& operator=(const HugeArray&) = delete;

  friend void swap(HugeArray& a, HugeArray& b) {
    std::swap(a.data_, b.data_);
    std::swap(a.size_, b.size_);
  }

  T* data() const { return data_; }
  T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_;
  size_t size_;
};
