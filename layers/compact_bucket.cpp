#include "layers/compact_bucket.h"

namespace layers {

CompactBucket encode_bucket(std::span<const uint64_t> entries) {
  CompactBucket bucket;
  const uint64_t n = entries.size();
  if (n == 0) return bucket;
  const uint64_t largest = entries.back() >> 4;
  // low_bits = floor(log2(range / n)): the high parts then take between n and 2n bits more.
  const uint64_t per_entry = (largest + 1) / n;
  const int bits = per_entry == 0 ? 0 : std::bit_width(per_entry) - 1;
  const uint64_t low_words = (n * static_cast<uint64_t>(bits) + 63) / 64;
  const uint64_t high_bits = n + (largest >> bits) + 1;
  const uint64_t high_words = (high_bits + 63) / 64;
  const uint64_t mask_words = (n + 15) / 16;
  bucket.words.assign(low_words + high_words + mask_words, 0);
  bucket.count = static_cast<uint32_t>(n);
  bucket.low_bits = bits;
  bucket.mask_word = static_cast<uint32_t>(low_words + high_words);
  uint64_t* low = bucket.words.data();
  uint64_t* high = low + low_words;
  uint64_t* masks = low + bucket.mask_word;
  const uint64_t low_mask = (uint64_t{1} << bits) - 1;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t value = entries[i] >> 4;
    if (bits != 0) {
      const uint64_t at = i * static_cast<uint64_t>(bits);
      const unsigned shift = static_cast<unsigned>(at % 64);
      low[at / 64] |= (value & low_mask) << shift;
      if (shift + static_cast<unsigned>(bits) > 64)
        low[at / 64 + 1] |= (value & low_mask) >> (64 - shift);
    }
    const uint64_t h = (value >> bits) + i;
    high[h / 64] |= uint64_t{1} << (h % 64);
    masks[i / 16] |= (entries[i] & 15u) << (4 * (i % 16));
  }
  return bucket;
}

}  // namespace layers
