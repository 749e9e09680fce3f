#include "layers/exact_cost.h"

#include <algorithm>

#include "engine/layer_counts.h"
#include "layers/layer_search.h"
#include "layers/record_text.h"

namespace layers {

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kMaxU64 = ~uint64_t{0};
// Code, libraries, TBB's pools and allocator slack of a small run.
constexpr uint64_t kBaseBytes = 48 * kMiB;
// A worker thread's stack and its allocator arena, reserved when the thread starts.
constexpr uint64_t kThreadBytes = 8 * kMiB;
constexpr uint64_t kSliceRecords = uint64_t{1} << 20;

uint64_t sat_add(uint64_t a, uint64_t b) {
  return a > kMaxU64 - b ? kMaxU64 : a + b;
}
uint64_t sat_mul(uint64_t a, uint64_t b) {
  return b != 0 && a > kMaxU64 / b ? kMaxU64 : a * b;
}

}  // namespace

double search_seconds(int depth) {
  constexpr double kSecondsPerBoard = 130e-9;
  double boards = 0;
  for (int d = 0; d <= depth; ++d)
    boards += static_cast<double>(boards_at_distance(d));
  return boards * kSecondsPerBoard;
}

uint64_t text_slice_bytes(int depth) {
  return std::min(kSliceRecords, boards_at_distance(depth)) * record_length(depth);
}

ExactCost exact_cost(int depth, uint64_t sample, int threads) {
  // The two layers held while the next is built: the later one whole, the earlier one shrinking
  // while the new one grows; 1/16 more for the allocator's rounding and the bucket vectors.
  uint64_t boards = 0;
  for (int d = 1; d < depth; ++d)
    boards = std::max(boards, sat_add(boards_at_distance(d), boards_at_distance(d - 1)));
  uint64_t memory = sat_mul(sat_add(boards, boards / 16), 8);
  memory = sat_add(memory, sat_mul(gather_capacity_for(depth), 8));
  memory =
      sat_add(memory, sat_add(kBaseBytes, sat_mul(static_cast<uint64_t>(threads), kThreadBytes)));
  uint64_t written = boards_at_distance(depth);
  if (sample > 0) {
    // The kept pairs and, at worst, one piece of candidates beside them.
    memory = sat_add(memory, sat_mul(sample, 32));
    written = std::min(written, sample);
  }
  memory = sat_add(memory, text_slice_bytes(depth));
  return ExactCost{memory, sat_mul(written, record_length(depth))};
}

}  // namespace layers
