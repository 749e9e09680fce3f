/*
 * Scans a distance table's cells for the boards at one distance, giving their indices in full for
 * a range or as a seeded random sample. Indices belong to the canonical size; board_at turns one
 * into a board of the requested orientation. The table is only read, and sampling relies on
 * table.layers agreeing with the cells.
 */
#include "small/layer_boards.h"

#include <utility>

#include "engine/mix64.h"

namespace {

// A splitmix64 stream and exact uniform integers from it.
class Stream {
 public:
  explicit Stream(uint64_t seed) : state_(seed) {}

  uint64_t next() { return splitmix64_mix(state_ += kSplitmixGamma); }

  // A uniform integer in [0, bound), bound >= 1: the multiply-shift method with rejection of
  // the few words that would favour some results (Lemire).
  uint64_t below(uint64_t bound) {
    __uint128_t product = static_cast<__uint128_t>(next()) * bound;
    auto low = static_cast<uint64_t>(product);
    // The threshold is less than bound, so a low word of at least bound is accepted without the
    // division. For bound 3, 2^64 mod 3 is 1, so just the low word 0 is redrawn.
    if (low < bound) {
      const uint64_t threshold = (0 - bound) % bound;
      while (low < threshold) {
        product = static_cast<__uint128_t>(next()) * bound;
        low = static_cast<uint64_t>(product);
      }
    }
    return static_cast<uint64_t>(product >> 64);
  }

 private:
  uint64_t state_;
};

}  // namespace

void layer_indices(const DistanceTable& table, int distance, uint64_t begin, uint64_t end,
                   std::vector<uint32_t>* indices) {
  const uint8_t* bytes = table.bytes();
  const auto want = static_cast<uint8_t>(distance);
  for (uint64_t i = begin; i < end; ++i)
    if (bytes[i] == want) indices->push_back(static_cast<uint32_t>(i));
}

SmallBoard board_at(const DistanceTable& table, BoardSize size, uint64_t index) {
  const SmallBoard board = board_unrank(table.layout, index);
  return size == table.layout.size ? board : transpose(board);
}

std::vector<uint32_t> sample_layer(const DistanceTable& table, int distance, uint64_t count,
                                   uint64_t seed) {
  Stream stream(seed);
  std::vector<uint32_t> chosen;
  chosen.reserve(count);
  const uint8_t* bytes = table.bytes();
  const auto want = static_cast<uint8_t>(distance);
  uint64_t left = table.layers[static_cast<size_t>(distance)];
  for (uint64_t i = 0; i < table.layout.count && chosen.size() < count; ++i) {
    if (bytes[i] != want) continue;
    // With 3 boards left and 2 wanted, draws 0 and 1 take this one. Once left equals the number
    // wanted, every draw does, so the sample comes out full.
    if (stream.below(left) < count - chosen.size()) chosen.push_back(static_cast<uint32_t>(i));
    --left;
  }
  for (size_t k = chosen.size(); k > 1; --k)
    std::swap(chosen[k - 1], chosen[stream.below(k)]);
  return chosen;
}
