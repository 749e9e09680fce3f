// The sampler: uniform candidates of the solvable half, samples at exactly the distance asked,
// the same sample whatever the thread count and whatever the bound, and the refusals.
#include "sampler/sampler.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "engine/board.h"
#include "optimal/ida_star.h"
#include "support/chi_square.h"
#include "support/reference_bfs.h"
#include "support/shared_inputs.h"

namespace {

TEST(Candidates, SolvableRepeatableAndEvenlySpread) {
  // Where the blank and where tiles 1 and 2 stand (the two the parity fix exchanges): each of
  // the 16 squares equally likely. With 15 degrees of freedom the statistic stays below 37.7
  // 999 times in 1000 for a uniform draw; the fixed seed makes the test repeatable.
  constexpr int kDraws = 64000;
  std::vector<double> blank(16), one(16), two(16), corner_pair(256);
  std::set<PackedBoard> distinct;
  for (uint64_t n = 0; n < kDraws; ++n) {
    const PackedBoard board = candidate_board(12345, n);
    ASSERT_EQ(board, candidate_board(12345, n));
    ASSERT_TRUE(packed_is_solvable(board));
    distinct.insert(board);
    for (int k = 0; k < 16; ++k) {
      const unsigned t = tile_at(board, k);
      if (t == 0) blank[static_cast<size_t>(k)] += 1;
      if (t == 1) one[static_cast<size_t>(k)] += 1;
      if (t == 2) two[static_cast<size_t>(k)] += 1;
    }
    corner_pair[tile_at(board, 0) * 16 + tile_at(board, 15)] += 1;
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kDraws));
  EXPECT_LT(chi_square(blank, kDraws / 16.0), 37.7);
  EXPECT_LT(chi_square(one, kDraws / 16.0), 37.7);
  EXPECT_LT(chi_square(two, kDraws / 16.0), 37.7);
  // Ordered pairs of distinct values in the first and last squares: 240 cells, 239 degrees of
  // freedom (below 320 999 times in 1000).
  std::vector<double> pairs;
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b)
      if (a != b) pairs.push_back(corner_pair[static_cast<size_t>(a * 16 + b)]);
  EXPECT_LT(chi_square(pairs, kDraws / 240.0), 320);
  EXPECT_NE(candidate_board(12345, 0), candidate_board(12346, 0));
}

class SampleDepth : public testing::TestWithParam<int> {};

TEST_P(SampleDepth, ExactDistanceDistinctAndIndependentOfThreads) {
  const int depth = GetParam();
  const SampleOptions one{depth, 8, 99, 1, false};
  const SampleResult single = sample_at_distance(one);
  SampleOptions many = one;
  many.threads = 4;
  const SampleResult parallel = sample_at_distance(many);
  EXPECT_EQ(single.boards, parallel.boards);
  ASSERT_EQ(single.boards.size(), 8u);
  EXPECT_EQ(std::set<PackedBoard>(single.boards.begin(), single.boards.end()).size(), 8u);
  for (const PackedBoard board : single.boards)
    EXPECT_EQ(distance_up_to_30(board), depth);
  SampleOptions other = one;
  other.seed = 100;
  EXPECT_NE(sample_at_distance(other).boards, single.boards);
}

INSTANTIATE_TEST_SUITE_P(Depths, SampleDepth, testing::Values(28, 30));

TEST(SampleRefusal, ImpossibleAndHoursLongRequests) {
  struct Case {
    SampleOptions options;
    const char* reason;
  };
  const Case cases[] = {
      {{81, 1, 0, 1, false}, "0..80"},
      {{-1, 1, 0, 1, false}, "0..80"},
      {{30, 0, 0, 1, false}, "at least one board"},
      {{1, 3, 0, 1, false}, "fewer boards"},
      {{30, 1, 0, 0, false}, "thread"},
      {{12, 1000, 0, 14, false}, "hours"},
      {{76, 1000, 0, 14, false}, "hours"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = sample_refusal(c.options, kMaxSampleSeconds, true);
    ASSERT_TRUE(refusal.has_value()) << c.reason;
    EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
  }
  EXPECT_FALSE(sample_refusal({30, 1000, 0, 14, false}, kMaxSampleSeconds, true).has_value());
  EXPECT_FALSE(sample_refusal({45, 1000, 0, 14, false}, kMaxSampleSeconds, true).has_value());
  // The pattern tables bring distance 70 within the hour that the plain bound needs days for,
  // and a limit of 0 refuses no long request.
  EXPECT_FALSE(sample_refusal({70, 1000, 0, 14, false}, kMaxSampleSeconds, true).has_value());
  EXPECT_TRUE(sample_refusal({70, 1000, 0, 14, false}, kMaxSampleSeconds, false).has_value());
  EXPECT_FALSE(sample_refusal({76, 1000, 0, 14, false}, 0, true).has_value());
  EXPECT_THROW(sample_at_distance({1, 3, 0, 1, false}), std::invalid_argument);
  EXPECT_THROW(sample_at_distance({30, 1, 0, 0, false}), std::invalid_argument);
  // More threads, less time; more boards, more time.
  for (const bool tables : {false, true}) {
    EXPECT_LT(estimate_sample_seconds(40, 1000, 14, tables),
              estimate_sample_seconds(40, 1000, 1, tables));
    EXPECT_LT(estimate_sample_seconds(40, 100, 1, tables),
              estimate_sample_seconds(40, 1000, 1, tables));
  }
  // Up to depth 30, where --method auto may still take the layer, the two cost models agree, so
  // auto chooses as it did before the tables.
  for (const int depth : {20, 25, 30})
    EXPECT_EQ(estimate_sample_seconds(depth, 1000, 1, true),
              estimate_sample_seconds(depth, 1000, 1, false));
}

TEST(PatternSampler, SameSampleWithAndWithoutTables) {
  for (const int depth : {38, 46}) {
    SampleOptions plain{depth, 12, 2027, 4, false};
    SampleOptions tabled = plain;
    tabled.tables = &tables_of(PatternSplit::k555);
    const SampleResult a = sample_at_distance(plain);
    const SampleResult b = sample_at_distance(tabled);
    EXPECT_EQ(a.boards, b.boards) << depth;
    for (const PackedBoard board : b.boards)
      EXPECT_EQ(solve_optimal(board)->length, depth) << board_text(board);
  }
}

}  // namespace
