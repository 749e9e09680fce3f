// The optimal solver against exact distances: boards of every layer of a breadth-first search
// from the goal, deeper boards of known length, and the contracts of limits and replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "optimal/ida_star.h"
#include "optimal/moves.h"
#include "support/reference_bfs.h"
#include "tables/heuristic.h"

namespace {

// The solution is shortest (its length is `distance`), and its moves lead to the goal.
void expect_shortest(PackedBoard board, int distance) {
  const std::optional<OptimalSolution> solution = solve_optimal(board);
  ASSERT_TRUE(solution.has_value()) << board_text(board);
  EXPECT_EQ(solution->length, distance) << board_text(board);
  EXPECT_EQ(solution->moves.size(), static_cast<size_t>(distance)) << board_text(board);
  EXPECT_EQ(replay_moves(board, solution->moves), std::optional<PackedBoard>(kGoalKey))
      << board_text(board) << " " << solution->moves;
  EXPECT_TRUE(is_at_distance(board, distance)) << board_text(board);
  EXPECT_FALSE(is_at_distance(board, distance + 2)) << board_text(board);
  if (distance >= 2) {
    EXPECT_FALSE(is_at_distance(board, distance - 2)) << board_text(board);
  }
  EXPECT_FALSE(is_at_distance(board, distance + 1)) << board_text(board);
}

class BreadthFirstLayer : public testing::TestWithParam<int> {};

// Up to 40 boards spread over the layer, with the bound checked on the whole layer.
TEST_P(BreadthFirstLayer, ShortestLengthReplayAndBound) {
  const int d = GetParam();
  const std::vector<PackedBoard>& layer = goal_layers()[static_cast<size_t>(d)];
  ASSERT_FALSE(layer.empty());
  for (const PackedBoard board : layer) {
    const int h = lower_bound(board);
    ASSERT_LE(h, d) << board_text(board);
    ASSERT_EQ(h % 2, d % 2) << board_text(board);
  }
  const size_t step = layer.size() / 40 + 1;
  for (size_t i = 0; i < layer.size(); i += step)
    expect_shortest(layer[i], d);
}

INSTANTIATE_TEST_SUITE_P(Distances, BreadthFirstLayer, testing::Range(0, 16));

struct KnownBoard {
  const char* board;
  int distance;
};

// Printed in a failure message as the board and its length.
void PrintTo(const KnownBoard& known, std::ostream* out) {
  *out << known.board << " at " << known.distance;
}

class DeepBoard : public testing::TestWithParam<KnownBoard> {};

TEST_P(DeepBoard, ShortestLengthAndReplay) {
  const PackedBoard board = pack_board(GetParam().board);
  const int distance = GetParam().distance;
  if (distance <= 30) {
    ASSERT_EQ(distance_up_to_30(board), distance) << GetParam().board;
  }
  expect_shortest(board, distance);
}

// The lengths up to 30 are checked again here by two breadth-first searches meeting in the
// middle. The deeper ones were checked once, outside the test suite: the 34- and 40-move boards
// by the same meeting searches with radius 17 and 20, the 46- and 50-move boards by an IDA*
// with the plain Manhattan distance written separately for the purpose.
INSTANTIATE_TEST_SUITE_P(
    Known, DeepBoard,
    testing::Values(KnownBoard{"9523ED74-1B8A6FC", 22}, KnownBoard{"1234B-68E57C9DAF", 16},
                    KnownBoard{"51239674DAB8E-FC", 10}, KnownBoard{"-5239174D6B8EAFC", 14},
                    KnownBoard{"52F37189AB4C6DE-", 34}, KnownBoard{"1368E5C274-F9DBA", 34},
                    KnownBoard{"1623C7E84F9B5AD-", 40}, KnownBoard{"2D43186-7B59EAFC", 40},
                    KnownBoard{"92463EBC-5A781DF", 46}, KnownBoard{"74ABE52-C318DF96", 50}),
    [](const testing::TestParamInfo<KnownBoard>& info) {
      std::string name = std::string(info.param.board) + "_" + std::to_string(info.param.distance);
      std::replace(name.begin(), name.end(), '-', '_');  // names take letters, digits and '_'
      return name;
    });

TEST(SolverContract, OtherParityAndLimitsGiveNoSolution) {
  EXPECT_FALSE(solve_optimal(pack_board("123456789ABCDFE-")).has_value());
  EXPECT_FALSE(is_at_distance(pack_board("123456789ABCDFE-"), 1));
  const PackedBoard deep = pack_board("1-FEDCBA98765432");
  SolveLimits few;
  few.max_nodes = 10000;
  EXPECT_FALSE(solve_optimal(deep, few).has_value());
  std::atomic<bool> cancel{true};
  SolveLimits cancelled;
  cancelled.cancel = &cancel;
  EXPECT_FALSE(solve_optimal(deep, cancelled).has_value());
}

TEST(Replay, AppliesLegalMovesAndRefusesOthers) {
  const PackedBoard goal = kGoalKey;
  EXPECT_EQ(replay_moves(goal, ""), std::optional<PackedBoard>(goal));
  EXPECT_EQ(replay_moves(goal, "U"), std::optional<PackedBoard>(pack_board("123456789AB-DEFC")));
  EXPECT_EQ(replay_moves(goal, "L"), std::optional<PackedBoard>(pack_board("123456789ABCDE-F")));
  EXPECT_EQ(replay_moves(goal, "UDLR"), std::optional<PackedBoard>(goal));
  EXPECT_FALSE(replay_moves(goal, "D").has_value());     // off the bottom
  EXPECT_FALSE(replay_moves(goal, "R").has_value());     // off the right
  EXPECT_FALSE(replay_moves(goal, "LLLL").has_value());  // off the left
  EXPECT_FALSE(replay_moves(goal, "UUUU").has_value());  // off the top
  EXPECT_FALSE(replay_moves(goal, "Ux").has_value());
}

}  // namespace
