// The compact store of the layers' buckets and the ranks it stores: every entry comes back, in
// order, with its mask, at the edges of the coding (no entry, one, the whole range, the largest
// value); and the rank is a bijection of the reachable boards with the blank on one square.
#include "layers/compact_bucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/board.h"
#include "layers/board_mix.h"
#include "layers/board_rank.h"

namespace {

using Entries = std::vector<std::pair<uint64_t, unsigned>>;  // (value, mask), increasing

Entries decoded(const layers::CompactBucket& bucket) {
  Entries out;
  layers::decode_bucket(bucket,
                        [&](uint64_t value, unsigned mask) { out.emplace_back(value, mask); });
  return out;
}

struct BucketCase {
  std::string name;
  Entries entries;
};

Entries every_value(uint64_t n) {
  Entries e;
  for (uint64_t v = 0; v < n; ++v)
    e.emplace_back(v, static_cast<unsigned>(v * 7 % 16));
  return e;
}

Entries spread(uint64_t n, uint64_t range, uint64_t seed) {
  std::set<uint64_t> values;
  while (values.size() < n)
    values.insert(layers::splitmix64(seed) % range);
  Entries e;
  for (const uint64_t v : values)
    e.emplace_back(v, static_cast<unsigned>(v % 15 + 1));
  return e;
}

class CompactBucketTest : public testing::TestWithParam<BucketCase> {};

TEST_P(CompactBucketTest, GivesBackEveryEntryInOrderWithItsMask) {
  const Entries& entries = GetParam().entries;
  std::vector<uint64_t> coded;
  for (const auto& [value, mask] : entries)
    coded.push_back(value << 4 | mask);
  const layers::CompactBucket bucket = layers::encode_bucket(coded);
  EXPECT_EQ(bucket.count, entries.size());
  EXPECT_EQ(decoded(bucket), entries);
  if (entries.size() >= 64) {
    // Within 2 bits an entry (and a word) of the sorted values' information plus the masks.
    const double range = static_cast<double>(entries.back().first + 1);
    const double n = static_cast<double>(entries.size());
    const double bound = n * (std::max(0.0, std::log2(range / n)) + 2 + 4) + 3 * 64;
    EXPECT_LE(static_cast<double>(bucket.words.size() * 64), bound);
  }
}

const uint64_t kLargest = (uint64_t{1} << layers::kMaxValueBits) - 1;

INSTANTIATE_TEST_SUITE_P(
    Edges, CompactBucketTest,
    testing::Values(BucketCase{"Empty", {}}, BucketCase{"OneAtZero", {{0, 5}}},
                    BucketCase{"OneLargest", {{kLargest, 15}}},
                    BucketCase{"ZeroAndLargest", {{0, 1}, {kLargest, 2}}},
                    BucketCase{"WholeSmallRange", every_value(1000)},
                    BucketCase{"WholeRangeOfAWord", every_value(64)},
                    BucketCase{"SparseWide", spread(3000, kLargest, 1)},
                    BucketCase{"DenseHalf", spread(5000, 10000, 2)},
                    BucketCase{"RankLike", spread(20000, uint64_t{1} << 32, 3)}),
    [](const testing::TestParamInfo<BucketCase>& info) { return info.param.name; });

// Reachable boards: random walks from the goal, by the engine's move tables.
std::vector<PackedBoard> walked_boards(int count, int steps) {
  std::vector<PackedBoard> boards;
  uint64_t seed = 42;
  for (int b = 0; b < count; ++b) {
    PackedBoard key = kGoalKey;
    int blank = blank_position(key);
    for (int s = 0; s < steps; ++s) {
      const int dir = static_cast<int>(layers::splitmix64(seed) % 4);
      if (!(move_mask[blank] & (1 << dir))) continue;
      const int to = blank + move_offset[dir];
      key = slide_tile(key, blank, to);
      blank = to;
    }
    boards.push_back(key);
  }
  return boards;
}

TEST(BoardRank, IsABijectionOfTheReachableBoardsOfEachSquare) {
  std::set<std::pair<int, uint64_t>> ranks;
  std::set<PackedBoard> boards;
  for (const PackedBoard key : walked_boards(20000, 200)) {
    const int blank = blank_position(key);
    const uint64_t rank = layers::board_rank(key, blank);
    ASSERT_LT(rank, layers::kRanksPerSquare);
    ASSERT_EQ(layers::board_of_rank(rank, blank), key) << std::hex << key;
    boards.insert(key);
    ranks.emplace(blank, rank);
  }
  EXPECT_EQ(ranks.size(), boards.size());
  for (int square = 0; square < 16; ++square) {
    for (const uint64_t rank : {uint64_t{0}, layers::kRanksPerSquare - 1}) {
      const PackedBoard key = layers::board_of_rank(rank, square);
      EXPECT_EQ(blank_position(key), square);
      EXPECT_EQ(layers::board_rank(key, square), rank);
    }
  }
}

// The search keeps the rank of a move along the row, and stores the ranks' codes.
TEST(BoardRank, MoveAlongTheRowKeepsTheRankAndCodesAreABijection) {
  for (const PackedBoard key : walked_boards(5000, 150)) {
    const int blank = blank_position(key);
    for (const int dir : {2, 3}) {
      if (!(move_mask[blank] & (1 << dir))) continue;
      const int to = blank + move_offset[dir];
      EXPECT_EQ(layers::board_rank(slide_tile(key, blank, to), to), layers::board_rank(key, blank));
    }
    const uint64_t rank = layers::board_rank(key, blank);
    EXPECT_EQ(layers::code_rank(layers::rank_code(rank)), rank);
  }
  for (const uint64_t code : {uint64_t{0}, uint64_t{1}, layers::kRankMask})
    EXPECT_EQ(layers::rank_code(layers::code_rank(code)), code);
}

}  // namespace
