// The quick test of a candidate: the bounded-cost search against exact distances (it never
// reports a solution shorter than the board's distance, and with room enough it finds one at
// the distance), and the candidate test against is_at_distance on deep candidates, at the
// distance and near it.
#include "optimal/distance_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

#include "optimal/bounded_cost_search.h"
#include "optimal/ida_star.h"
#include "sampler/sampler.h"
#include "support/reference_bfs.h"
#include "support/shared_inputs.h"

namespace {

std::string text(PackedBoard board) {
  char s[kBoardSize];
  unpack_board(board, s);
  return s;
}

// The bounds a search may stand on: the plain one and two splits of the tables.
const PatternTables* bound_of(int which) {
  return which == 0 ? nullptr : &tables_of(which == 1 ? PatternSplit::k555 : PatternSplit::k663);
}

std::string bound_name(const testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "Conflicts" : info.param == 1 ? "Split555" : "Split663";
}

class SearchBound : public testing::TestWithParam<int> {};

// Every board of layers 0-15 against its breadth-first distance d: nothing within d - 1 or
// fewer moves is ever reported, and a solution within d moves (the shortest, when there is
// no room to spare) and within d + 2 is found.
TEST_P(SearchBound, ReportsNoSolutionShorterThanTheDistanceAndFindsOneAtIt) {
  BoundedCostSearch search(bound_of(GetParam()), 1 << 14);
  const std::vector<std::vector<PackedBoard>>& layers = goal_layers();
  for (int d = 0; d < static_cast<int>(layers.size()); ++d) {
    const std::vector<PackedBoard>& layer = layers[static_cast<size_t>(d)];
    const size_t step = layer.size() / 300 + 1;
    for (size_t i = 0; i < layer.size(); i += step) {
      const PackedBoard board = layer[i];
      for (int m = std::max(0, d - 5); m < d; ++m)
        ASSERT_FALSE(search.solution_within(board, m)) << text(board) << " within " << m;
      ASSERT_TRUE(search.solution_within(board, d)) << text(board) << " at " << d;
      ASSERT_TRUE(search.solution_within(board, d + 2)) << text(board);
    }
  }
}

// The exact pass the quick search leaves boards to: a solution within m moves exactly when m is
// at least the breadth-first distance, and none for the other parity.
TEST_P(SearchBound, OnePassFindsASolutionExactlyWithinTheDistance) {
  const PatternTables* tables = bound_of(GetParam());
  const std::vector<std::vector<PackedBoard>>& layers = goal_layers();
  for (int d = 0; d < static_cast<int>(layers.size()); ++d) {
    const std::vector<PackedBoard>& layer = layers[static_cast<size_t>(d)];
    const size_t step = layer.size() / 100 + 1;
    for (size_t i = 0; i < layer.size(); i += step) {
      for (int m = std::max(0, d - 4); m <= d + 4; m += 2)
        ASSERT_EQ(has_solution_within(layer[i], m, nullptr, tables), m >= d)
            << text(layer[i]) << " within " << m;
    }
  }
  EXPECT_FALSE(has_solution_within(pack_board("123456789ABCDFE-"), 40, nullptr, tables));
}

INSTANTIATE_TEST_SUITE_P(Bounds, SearchBound, testing::Values(0, 1, 2), bound_name);

// Korf's instances (41-66 moves), with their published lengths L: no solution of L - 2 moves
// is ever reported, whatever the expansions allowed; with ten moves to spare the search finds
// a solution for at least three in four within the expansions the candidate test allows.
TEST(BoundedCostSearch, KorfInstancesWithinTheirLengthsOnly) {
  BoundedCostSearch search(&tables_of(PatternSplit::k663), DistanceTest::kDefaultExpansions);
  const std::vector<KorfInstance>& instances = korf_instances();
  ASSERT_EQ(instances.size(), 100u);
  int found = 0;
  for (const KorfInstance& k : instances) {
    const PackedBoard board = pack_board(k.board.c_str());
    EXPECT_FALSE(search.solution_within(board, k.length - 2)) << k.board;
    uint64_t expansions = 0;
    if (search.solution_within(board, k.length + 10, &expansions)) ++found;
    EXPECT_LE(expansions, DistanceTest::kDefaultExpansions);
  }
  EXPECT_GE(found, 75);
}

class QuickTestBound : public testing::TestWithParam<int> {};

// With the bounded-cost search tried at every distance, boards of layers 8-15 against their
// breadth-first distances d: at d and only at d, at every distance from d - 4 to d + 4.
TEST_P(QuickTestBound, AtTheBreadthFirstDistanceOnly) {
  DistanceTest test(bound_of(GetParam()), DistanceTest::kDefaultExpansions, 2);
  const std::vector<std::vector<PackedBoard>>& layers = goal_layers();
  for (int d = 8; d < static_cast<int>(layers.size()); ++d) {
    const std::vector<PackedBoard>& layer = layers[static_cast<size_t>(d)];
    const size_t step = layer.size() / 100 + 1;
    for (size_t i = 0; i < layer.size(); i += step) {
      for (int D = d - 4; D <= d + 4; ++D)
        ASSERT_EQ(test.at_distance(layer[i], D), D == d) << text(layer[i]) << " at " << D;
    }
  }
  EXPECT_GT(test.counts().quick, 0u);
  EXPECT_GT(test.counts().found_at, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bounds, QuickTestBound, testing::Values(0, 1, 2), bound_name);

// The answer of the candidate test is is_at_distance's on every candidate, at distances past
// the median where the quick search does the most (the many candidates nearer than D, and
// those at D) and before it: the first candidates of a seed, and on until one is at D.
TEST(DistanceTest, SameAnswersAsIsAtDistance) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
#ifdef PUZZLES_SANITIZED
  constexpr uint64_t kCandidates = 12;  // ten times slower there
#else
  constexpr uint64_t kCandidates = 60;
#endif
  for (const int depth : {50, 54, 56}) {
    DistanceTest test(&tables);
    int at = 0;
    uint64_t n = 0;
    for (; n < kCandidates || at == 0; ++n) {
      const PackedBoard board = candidate_board(41, n);
      const bool exact = is_at_distance(board, depth, nullptr, &tables);
      ASSERT_EQ(test.at_distance(board, depth), exact) << text(board) << " at " << depth;
      at += exact;
    }
    const DistanceTestCounts& counts = test.counts();
    EXPECT_EQ(counts.tested, n);
    if (depth > 53) {
      EXPECT_GT(counts.quick, 0u) << depth;
      EXPECT_LT(counts.quick + counts.passes, counts.tested);  // the other parity: neither
    } else {
      EXPECT_EQ(counts.quick, 0u) << depth;
      EXPECT_EQ(counts.passes, counts.tested) << depth;
    }
  }
}

}  // namespace
