// A compact store of one bucket of a layer: sorted distinct values, each with a 4-bit mask, in
// about 2 + log2(range / count) + 4 bits an entry (Elias-Fano coding).
//
// Each value v is split into its low `low_bits` bits, stored side by side, and its high part
// h = v >> low_bits, stored in unary: entry i sets bit h + i of a bit array, so the high parts
// cost one bit an entry plus one bit per 2^low_bits of the range. low_bits is chosen from the
// count and the largest value, so that the two parts together stay within 2 bits of the
// information the sorted values carry. The masks follow, 16 to a word. Read back in order only
// (decode_bucket), which is all a breadth-first layer needs.
//
// Nothing here fails unless marked.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace layers {

// The largest value a bucket holds is below 2^kMaxValueBits.
inline constexpr int kMaxValueBits = 56;

struct CompactBucket {
  std::vector<uint64_t> words;  // the low parts, then the unary high parts, then the masks
  uint32_t count = 0;
  uint32_t mask_word = 0;  // the first word of the masks
  int low_bits = 0;
};

// Codes `entries`, each value << 4 | mask, in strictly increasing order of value, every value
// below 2^kMaxValueBits and fewer than 2^32 entries. Throws std::bad_alloc when memory runs out.
CompactBucket encode_bucket(std::span<const uint64_t> entries);

// Bytes the bucket holds on the heap.
inline uint64_t bucket_bytes(const CompactBucket& bucket) {
  return bucket.words.capacity() * sizeof(uint64_t);
}

// The entries of `bucket` whose mask lacks bit `bit` (0..3).
inline uint64_t count_without(const CompactBucket& bucket, unsigned bit) {
  constexpr uint64_t kLowBits = 0x1111111111111111ull;
  const uint64_t* masks = bucket.words.data() + bucket.mask_word;
  uint64_t n = 0;
  for (uint64_t at = 0; at < bucket.count; at += 16) {
    uint64_t lacking = ~masks[at / 16] >> bit & kLowBits;
    // The nibbles past the last entry are not entries.
    if (bucket.count - at < 16) lacking &= (uint64_t{1} << (4 * (bucket.count - at))) - 1;
    n += static_cast<uint64_t>(std::popcount(lacking));
  }
  return n;
}

// Calls visit(value, mask) for each entry of `bucket`, in increasing order of value.
template <class Visit>
void decode_bucket(const CompactBucket& bucket, Visit&& visit) {
  const uint64_t* low = bucket.words.data();
  const int bits = bucket.low_bits;
  const uint64_t low_mask = (uint64_t{1} << bits) - 1;
  const uint64_t* high = low + (static_cast<uint64_t>(bucket.count) * bits + 63) / 64;
  const uint64_t* masks = bucket.words.data() + bucket.mask_word;
  uint64_t i = 0;
  for (uint64_t w = 0; i < bucket.count; ++w) {
    for (uint64_t set = high[w]; set != 0; set &= set - 1) {
      const uint64_t h = w * 64 + static_cast<uint64_t>(std::countr_zero(set)) - i;
      uint64_t l = 0;
      if (bits != 0) {
        const uint64_t at = i * static_cast<uint64_t>(bits);
        const uint64_t word = at / 64;
        const unsigned shift = static_cast<unsigned>(at % 64);
        l = low[word] >> shift;
        if (shift + static_cast<unsigned>(bits) > 64) l |= low[word + 1] << (64 - shift);
        l &= low_mask;
      }
      const unsigned mask = static_cast<unsigned>(masks[i / 16] >> (4 * (i % 16))) & 15u;
      visit(h << bits | l, mask);
      ++i;
    }
  }
}

}  // namespace layers
