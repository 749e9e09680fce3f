#include "layers/exact_cost.h"

#include <algorithm>
#include <cmath>

#include "budget/figures.h"
#include "budget/footprint.h"
#include "engine/layer_counts.h"
#include "layers/layer_search.h"
#include "layers/record_text.h"

namespace layers {

namespace {

constexpr uint64_t kSliceRecords = uint64_t{1} << 20;

}  // namespace

double search_seconds(int depth) {
  double boards = 0;
  for (int d = 0; d <= depth; ++d)
    boards += static_cast<double>(boards_at_distance(d));
  return boards * kLayerModelSecondsPerBoard;
}

uint64_t text_slice_bytes(int depth) {
  return std::min(kSliceRecords, boards_at_distance(depth)) * record_length(depth);
}

namespace {

// Bytes of layer d as the search stores it (compact_bucket.h): per board the low bits, about
// log2(range / count) of a bucket whose range is 2^40 codes over the groups of 8 squares, then
// at most 3 bits of high part and 4 of mask, and one more for the rounding down of the low bits
// that leaves them short of the range. Squares with unequal shares need fewer bits in all, not
// more (the logarithm is concave). Plus each bucket's record and heap block.
uint64_t stored_layer_bytes(int d, int group_bits) {
  constexpr double kCodes = 8.0 * static_cast<double>(uint64_t{1} << 40);
  constexpr uint64_t kBucketBytes = 64;
  const uint64_t n = boards_at_distance(d);
  const double ratio = n == 0 ? 1 : std::max(1.0, kCodes / static_cast<double>(n));
  const double bits = std::floor(std::log2(ratio)) + 1 + 3 + 4;
  const uint64_t buckets = uint64_t{16} << group_bits;
  return saturating_add(static_cast<uint64_t>(static_cast<double>(n) * bits / 8),
                        buckets * kBucketBytes);
}

// The keys of one pass of gathering into layer d (from layer d - 1) of a search to `depth`, 8
// bytes each: a target square's keys, at most its sources, the boards of its two to four
// neighbouring squares (at most half the layer before: the 8 squares of one colour hold it, the
// central ones meet four of them), or, when passes split them, the capacity and 1/8 for the
// unequal sizes of the groups.
uint64_t gather_bytes(int depth, int d) {
  const uint64_t sources = boards_at_distance(d - 1) / 2;
  const uint64_t capacity = gather_capacity_for(depth);
  return saturating_mul(std::min(sources, saturating_add(capacity, capacity / 8)), 8);
}

}  // namespace

// Per thread: the neighbours of one source bucket, one group being sorted and its runs, and
// the sorted groups of the last layer waiting to be handed out (4 a thread), each at most about
// twice the largest group of the last layer.
uint64_t search_scratch_bytes(int depth, int threads) {
  const uint64_t group = boards_at_distance(depth) / 8 >> group_bits_for(depth);
  return saturating_mul(static_cast<uint64_t>(threads), saturating_mul(group, 2 * 8 * (3 + 4)));
}

uint64_t search_text_bytes(int depth, uint64_t sample) {
  // The text buffer grows to the largest piece written: a group of the layer (at most about
  // twice the mean), or slices of the sample.
  const uint64_t piece = saturating_mul(2, boards_at_distance(depth) / 8 >> group_bits_for(depth));
  return sample > 0
             ? text_slice_bytes(depth)
             : std::min(text_slice_bytes(depth), saturating_mul(piece, record_length(depth)));
}

ExactCost exact_cost(int depth, uint64_t sample, int threads) {
  // While layer d + 1 is built, layer d is held whole beside it and one pass of keys; the last
  // layer is handed out as it is sorted, so then only layer depth - 1 and a pass are held.
  const int bits = group_bits_for(depth);
  uint64_t search = 0;
  if (depth >= 1)
    search = saturating_add(depth >= 2 ? stored_layer_bytes(depth - 1, bits) : 0,
                            gather_bytes(depth, depth));
  for (int d = 1; d < depth; ++d) {
    const uint64_t held =
        saturating_add(saturating_add(stored_layer_bytes(d - 1, bits), stored_layer_bytes(d, bits)),
                       gather_bytes(depth, d));
    search = std::max(search, held);
  }
  // Code, libraries and TBB, and each thread's stack and allocator blocks (kLayerModelBaseBytes
  // and kLayerModelThreadBytes of budget/figures.h): little of a thread's is resident, but a data
  // limit counts all of it. Hence below depth 26 the figure is 2-7 times the resident peak.
  // 1/8 more for the blocks the allocator's arenas keep between the layers.
  uint64_t memory =
      saturating_add(saturating_add(search, search / 8), search_scratch_bytes(depth, threads));
  memory = saturating_add(
      memory, saturating_add(kLayerModelBaseBytes, saturating_mul(static_cast<uint64_t>(threads),
                                                                  kLayerModelThreadBytes)));
  uint64_t written = boards_at_distance(depth);
  if (sample > 0) {
    // The kept pairs and, at worst, one piece of candidates beside them.
    memory = saturating_add(memory, saturating_mul(sample, 32));
    written = std::min(written, sample);
  }
  memory = saturating_add(memory, search_text_bytes(depth, sample));
  return ExactCost{memory, saturating_mul(written, record_length(depth))};
}

}  // namespace layers
