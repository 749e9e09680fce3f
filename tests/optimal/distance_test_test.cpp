// The quick test of a candidate: the weighted depth-first search and the bounded-cost search
// against exact distances (neither ever reports a solution shorter than the board's distance,
// and with room enough both find one at the distance), and the candidate test, at each of its
// stages, against breadth-first distances and against is_at_distance on deep candidates, at
// the distance and near it.
#include "optimal/distance_test.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "optimal/bounded_cost_search.h"
#include "optimal/ida_star.h"
#include "optimal/weighted_dfs.h"
#include "sampler/sampler.h"
#include "support/reference_bfs.h"
#include "support/shared_inputs.h"

namespace {

// The bounds a search may stand on: the plain one and two splits of the tables.
const PatternTables* bound_of(int which) {
  return which == 0 ? nullptr : &tables_of(which == 1 ? PatternSplit::k555 : PatternSplit::k663);
}

std::string bound_name(const testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "Conflicts" : info.param == 1 ? "Split555" : "Split663";
}

// About `per_layer` boards spread over each layer from `first` to 15 of the breadth-first search
// from the goal, each with its distance.
std::vector<std::pair<int, PackedBoard>> spread_boards(int first, size_t per_layer) {
  std::vector<std::pair<int, PackedBoard>> boards;
  const std::vector<std::vector<PackedBoard>>& layers = goal_layers();
  for (int d = first; d < static_cast<int>(layers.size()); ++d) {
    const std::vector<PackedBoard>& layer = layers[static_cast<size_t>(d)];
    for (size_t i = 0; i < layer.size(); i += layer.size() / per_layer + 1)
      boards.emplace_back(d, layer[i]);
  }
  return boards;
}

class SearchBound : public testing::TestWithParam<int> {};

// Every board of layers 0-15 against its breadth-first distance d: nothing within d - 1 or
// fewer moves is ever reported, and a solution within d moves (the shortest, when there is
// no room to spare) and within d + 2 is found.
TEST_P(SearchBound, ReportsNoSolutionShorterThanTheDistanceAndFindsOneAtIt) {
  BoundedCostSearch search(bound_of(GetParam()), 1 << 14);
  for (const auto& [d, board] : spread_boards(0, 300)) {
    for (int m = std::max(0, d - 5); m < d; ++m)
      ASSERT_FALSE(search.solution_within(board, m)) << board_text(board) << " within " << m;
    ASSERT_TRUE(search.solution_within(board, d)) << board_text(board) << " at " << d;
    ASSERT_TRUE(search.solution_within(board, d + 2)) << board_text(board);
  }
}

// The exact pass the quick search leaves boards to: a solution within m moves exactly when m is
// at least the breadth-first distance, and none for the other parity.
TEST_P(SearchBound, OnePassFindsASolutionExactlyWithinTheDistance) {
  const PatternTables* tables = bound_of(GetParam());
  for (const auto& [d, board] : spread_boards(0, 100)) {
    for (int m = std::max(0, d - 4); m <= d + 4; m += 2)
      ASSERT_EQ(has_solution_within(board, m, nullptr, tables), m >= d)
          << board_text(board) << " within " << m;
  }
  EXPECT_FALSE(has_solution_within(pack_board("123456789ABCDFE-"), 40, nullptr, tables));
}

INSTANTIATE_TEST_SUITE_P(Bounds, SearchBound, testing::Values(0, 1, 2), bound_name);

// The pass split into tasks, as the sampler's threads call it: Korf's instances with their
// published lengths L, several at once in an arena of four threads (whose idle threads take
// tasks of the others' passes), a solution within L and none within L - 2.
TEST(SplitPass, KorfInstancesWithinTheirLengthsFromThreadsAtOnce) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
  const std::vector<KorfInstance>& instances = korf_instances();
  constexpr int kInstances = 12;
  std::vector<int> within(kInstances, -1);
  std::vector<int> short_of(kInstances, -1);
  tbb::task_arena arena(4);
  arena.execute([&] {
    tbb::parallel_for(0, kInstances, [&](int i) {
      const PackedBoard board = pack_board(instances[static_cast<size_t>(i)].board.c_str());
      const int length = instances[static_cast<size_t>(i)].length;
      within[static_cast<size_t>(i)] = has_solution_within(board, length, nullptr, &tables);
      short_of[static_cast<size_t>(i)] = has_solution_within(board, length - 2, nullptr, &tables);
    });
  });
  for (int i = 0; i < kInstances; ++i) {
    EXPECT_EQ(within[static_cast<size_t>(i)], 1) << instances[static_cast<size_t>(i)].board;
    EXPECT_EQ(short_of[static_cast<size_t>(i)], 0) << instances[static_cast<size_t>(i)].board;
  }
}

constexpr uint64_t kNodesEnough = std::numeric_limits<uint64_t>::max();

class WeightedBound : public testing::TestWithParam<int> {};

// Every board of layers 0-15 against its breadth-first distance d: with nodes enough, the
// weighted search proves that there is no solution within d - 1 or fewer moves, and finds one
// within d (a shortest one, when there is no room to spare) and within d + 4.
TEST_P(WeightedBound, NoSolutionShorterThanTheDistanceAndOneAtIt) {
  WeightedSearcher search(bound_of(GetParam()));
  for (const auto& [d, board] : spread_boards(0, 300)) {
    for (int m = std::max(0, d - 5); m < d; ++m)
      ASSERT_EQ(search.solution_within(board, m, kNodesEnough), WeightedSearch::kNone)
          << board_text(board) << " within " << m;
    for (const int m : {d, d + 4})
      ASSERT_EQ(search.solution_within(board, m, kNodesEnough), WeightedSearch::kFound)
          << board_text(board) << " within " << m;
  }
  EXPECT_EQ(search.solution_within(pack_board("123456789ABCDFE-"), 40, kNodesEnough),
            WeightedSearch::kNone);
}

// The searches of a batch, taking turns, give each board the answer and the nodes of its
// search alone: deep candidates on few nodes, so that every answer occurs (boards of the other
// half and one 80 moves away, whose bound is above the limit, among the kNone), in batches of
// every size up to a few times the searches that take turns.
TEST_P(WeightedBound, TurnsGiveEachBoardItsOwnAnswerAndNodes) {
  const PatternTables* tables = bound_of(GetParam());
  constexpr int kLimit = 56;
  constexpr uint64_t kNodes = 300;
  std::vector<PackedBoard> boards;
  for (uint64_t n = 0; n < 60; ++n)
    boards.push_back(candidate_board(17, n));
  boards[5] = pack_board("123456789ABCDFE-");
  boards[31] = pack_board("-C9DFBAE37254861");
  boards[47] = pack_board("213456789ABCDEF-");
  std::vector<WeightedSearch> alone(boards.size());
  std::vector<uint64_t> nodes_alone(boards.size(), 0);
  int seen[3] = {};
  for (size_t i = 0; i < boards.size(); ++i) {
    WeightedSearcher fresh(tables);
    alone[i] = fresh.solution_within(boards[i], kLimit, kNodes, &nodes_alone[i]);
    ++seen[static_cast<int>(alone[i])];
  }
  EXPECT_GT(seen[static_cast<int>(WeightedSearch::kFound)], 0);
  EXPECT_GT(seen[static_cast<int>(WeightedSearch::kNone)], 0);
  EXPECT_GT(seen[static_cast<int>(WeightedSearch::kGaveUp)], 0);
  WeightedSearcher search(tables);
  for (const size_t size :
       {size_t{1}, size_t{3}, size_t{kInterleavedSearches}, size_t{9}, size_t{60}}) {
    for (size_t from = 0; from + size <= boards.size(); from += size) {
      std::vector<WeightedSearch> together(size);
      uint64_t nodes = 0;
      search.solutions_within(std::span<const PackedBoard>(boards).subspan(from, size), kLimit,
                              kNodes, together, &nodes);
      uint64_t expected = 0;
      for (size_t i = 0; i < size; ++i) {
        ASSERT_EQ(together[i], alone[from + i]) << board_text(boards[from + i]) << " in " << size;
        expected += nodes_alone[from + i];
      }
      ASSERT_EQ(nodes, expected) << "boards " << from << " to " << from + size;
    }
  }
}

class WeightedTables : public testing::TestWithParam<int> {};

// Korf's instances (41-66 moves), with their published lengths L, on the nodes the candidate
// test allows: no solution within L - 2 is ever reported; with ten moves to spare, one is found
// for most of them; and no search spends more nodes than it was given.
TEST_P(WeightedTables, KorfInstancesWithinTheirLengthsOnlyAndTheNodesGiven) {
  WeightedSearcher search(bound_of(GetParam()));
  constexpr uint64_t kNodes = DistanceTest::kDescentNodes;
  int found = 0;
  for (const KorfInstance& k : korf_instances()) {
    const PackedBoard board = pack_board(k.board.c_str());
    uint64_t nodes = 0;
    EXPECT_NE(search.solution_within(board, k.length - 2, kNodes, &nodes), WeightedSearch::kFound)
        << k.board;
    EXPECT_LE(nodes, kNodes) << k.board;
    nodes = 0;
    found += search.solution_within(board, k.length + 10, kNodes, &nodes) == WeightedSearch::kFound;
    EXPECT_LE(nodes, kNodes) << k.board;
  }
  EXPECT_GE(found, 50);  // 60 under 5-5-5, 76 under 6-6-3
}

INSTANTIATE_TEST_SUITE_P(Bounds, WeightedBound, testing::Values(0, 1, 2), bound_name);
INSTANTIATE_TEST_SUITE_P(Bounds, WeightedTables, testing::Values(1, 2), bound_name);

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

// A stage of the candidate test: the weighted search with its usual nodes first, or given a
// single node, so that the bounded-cost search and the passes decide.
struct QuickCase {
  int bound;
  uint64_t descent_nodes;
};

std::string quick_case_name(const testing::TestParamInfo<QuickCase>& info) {
  return bound_name(testing::TestParamInfo<int>(info.param.bound, info.index)) +
         (info.param.descent_nodes > 1 ? "Weighted" : "BestFirst");
}

class QuickTestStage : public testing::TestWithParam<QuickCase> {};

// With the quick searches tried at every distance, boards of layers 8-15 against their
// breadth-first distances d: at d and only at d, at every distance from d - 4 to d + 4; and
// the stage under test settled some.
TEST_P(QuickTestStage, AtTheBreadthFirstDistanceOnly) {
  const QuickCase c = GetParam();
  DistanceTest test(bound_of(c.bound), DistanceTest::kDefaultExpansions, 2, c.descent_nodes);
  for (const auto& [d, board] : spread_boards(8, 100)) {
    for (int D = d - 4; D <= d + 4; ++D)
      ASSERT_EQ(test.at_distance(board, D), D == d) << board_text(board) << " at " << D;
  }
  if (c.descent_nodes > 1) {
    EXPECT_GT(test.counts().descended, 0u);
  } else {
    EXPECT_EQ(test.counts().descended, 0u);
    EXPECT_GT(test.counts().quick, 0u);
  }
  EXPECT_GT(test.counts().found_at, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stages, QuickTestStage,
                         testing::Values(QuickCase{0, DistanceTest::kDescentNodes},
                                         QuickCase{1, DistanceTest::kDescentNodes},
                                         QuickCase{2, DistanceTest::kDescentNodes}, QuickCase{0, 1},
                                         QuickCase{1, 1}, QuickCase{2, 1}),
                         quick_case_name);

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
    std::vector<bool> exact;
    int at = 0;
    uint64_t n = 0;
    for (; n < kCandidates || at == 0; ++n) {
      const PackedBoard board = candidate_board(41, n);
      exact.push_back(is_at_distance(board, depth, nullptr, &tables));
      ASSERT_EQ(test.at_distance(board, depth), exact.back())
          << board_text(board) << " at " << depth;
      at += exact.back();
    }
    // The same candidates tested together, in batches of the sampler's size and of others.
    for (const size_t batch : {size_t{64}, size_t{7}}) {
      DistanceTest together(&tables);
      for (uint64_t from = 0; from < n; from += batch) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(batch, n - from));
        std::vector<PackedBoard> boards(size);
        for (size_t i = 0; i < size; ++i)
          boards[i] = candidate_board(41, from + i);
        bool found[64];
        together.at_distance(boards, depth, std::span<bool>(found, size));
        for (size_t i = 0; i < size; ++i)
          ASSERT_EQ(found[i], exact[from + i])
              << board_text(boards[i]) << " at " << depth << " in a batch of " << batch;
      }
      EXPECT_EQ(together.counts().tested, n);
    }
    const DistanceTestCounts& counts = test.counts();
    EXPECT_EQ(counts.tested, n);
    if (depth > 53) {
      EXPECT_GT(counts.descended, 0u) << depth;
      EXPECT_LT(counts.descended + counts.quick + counts.passes,
                counts.tested);  // the other parity: none of them
    } else {
      EXPECT_EQ(counts.descended + counts.quick, 0u) << depth;
      EXPECT_EQ(counts.passes, counts.tested) << depth;
    }
  }
}

}  // namespace
