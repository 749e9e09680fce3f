// The solver on the pattern tables: the nodes and moves of a plain IDA* that computes the bound
// afresh on every board, and Korf's 100 instances against their published lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/board.h"
#include "optimal/ida_star.h"
#include "optimal/moves.h"
#include "support/reference_bfs.h"
#include "support/shared_inputs.h"
#include "tables/pattern_tables.h"

namespace {

// IDA* with pattern_bound computed afresh on every board, in the solver's order (U, D, R, L,
// never straight back) with its count of nodes (every board expanded, the root of each pass
// included).
class PlainSearch {
 public:
  explicit PlainSearch(const PatternTables& tables) : tables_(tables) {}

  // The moves of the first shortest solution; nodes() then counts the nodes of every pass.
  std::string solve(PackedBoard board) {
    for (limit_ = pattern_bound(tables_, board);; limit_ = next_) {
      next_ = 1000;
      moves_.clear();
      if (descend(board, 0, -1)) return moves_;
    }
  }
  uint64_t nodes() const { return nodes_; }

 private:
  bool descend(PackedBoard board, int g, int back) {
    ++nodes_;
    if (board == kGoalKey) return true;
    const int blank = blank_position(board);
    for (int d = 0; d < 4; ++d) {
      if ((move_mask[blank] & (1 << d)) == 0 || d == back) continue;
      const PackedBoard child = apply_move(board, d);
      const int f = g + 1 + pattern_bound(tables_, child);
      if (f > limit_) {
        next_ = std::min(next_, f);
        continue;
      }
      moves_ += kMoveLetters[d];
      if (descend(child, g + 1, d ^ 1)) return true;
      moves_.pop_back();
    }
    return false;
  }

  const PatternTables& tables_;
  int limit_ = 0;
  int next_ = 0;
  uint64_t nodes_ = 0;
  std::string moves_;
};

class SolverOnSplit : public testing::TestWithParam<PatternSplit> {};

// The solver keeps its bound up to date move by move (indexes, entries, the mirror image); on
// every board it must be pattern_bound itself, so the solver expands exactly the nodes of the
// plain search and finds the same moves. Boards: random walks of 60 moves from the goal.
TEST_P(SolverOnSplit, ExpandsTheNodesOfThePlainSearch) {
  const PatternTables& tables = tables_of(GetParam());
  uint64_t state = 12345;
  for (int b = 0; b < 6; ++b) {
    PackedBoard board = kGoalKey;
    for (int step = 0, back = -1; step < 60;) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const int d = static_cast<int>(state >> 62);
      if ((move_mask[blank_position(board)] & (1 << d)) == 0 || d == back) continue;
      board = apply_move(board, d);
      back = d ^ 1;
      ++step;
    }
    PlainSearch plain(tables);
    const std::string moves = plain.solve(board);
    const std::optional<OptimalSolution> solution = solve_optimal(board, {}, &tables);
    ASSERT_TRUE(solution.has_value()) << board_text(board);
    EXPECT_EQ(solution->moves, moves) << board_text(board);
    EXPECT_EQ(solution->nodes, plain.nodes()) << board_text(board);
  }
}

INSTANTIATE_TEST_SUITE_P(Splits, SolverOnSplit,
                         testing::Values(PatternSplit::k555, PatternSplit::k663),
                         [](const testing::TestParamInfo<PatternSplit>& info) {
                           return info.param == PatternSplit::k555 ? "Split555" : "Split663";
                         });

void expect_published_length(const PatternTables& tables, const KorfInstance& k) {
  const PackedBoard board = pack_board(k.board.c_str());
  const std::optional<OptimalSolution> solution = solve_optimal(board, {}, &tables);
  ASSERT_TRUE(solution.has_value()) << k.number;
  EXPECT_EQ(solution->length, k.length) << "instance " << k.number << " " << k.board;
  EXPECT_EQ(replay_moves(board, solution->moves), std::optional<PackedBoard>(kGoalKey)) << k.number;
}

TEST(KorfHundred, FileHoldsTheHundred) {
  ASSERT_EQ(korf_instances().size(), 100u);
}

// The instances at most 50 moves long, on the small tables, and the same moves as under the
// plain bound for the shortest of them (the first shortest path in direction order is never
// cut by an admissible bound, so the answer does not depend on the bound).
TEST(KorfHundred, ShortInstancesOnTheSmallTables) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
  for (const KorfInstance& k : korf_instances()) {
    if (k.length > 50) continue;
    expect_published_length(tables, k);
    if (k.length <= 45) {
      const PackedBoard board = pack_board(k.board.c_str());
      EXPECT_EQ(solve_optimal(board, {}, &tables)->moves, solve_optimal(board)->moves) << k.number;
    }
  }
}

// Whether a board is exactly D moves away, where D is past the median distance: a pass within
// D - 2 must fail first, for a pass within D can reach the goal by a longer path than the
// shortest. The instances of 52-56 moves, on the small tables, are at their length and not two
// moves farther.
TEST(KorfHundred, AtTheirLengthAndNotTwoMovesFarther) {
  const PatternTables& tables = tables_of(PatternSplit::k663);
  int checked = 0;
  for (const KorfInstance& k : korf_instances()) {
    if (k.length < 52 || k.length > 56) continue;
    const PackedBoard board = pack_board(k.board.c_str());
    EXPECT_TRUE(is_at_distance(board, k.length, nullptr, &tables)) << k.number;
    EXPECT_FALSE(is_at_distance(board, k.length + 2, nullptr, &tables)) << k.number;
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

// All 100 on the 7-8 tables; they take minutes to build on two cores, so the sanitizer build,
// ten times slower, leaves them out.
TEST(KorfHundred, EveryInstanceOnTheSevenEightTables) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the 7-8 tables are built in the plain builds only";
#endif
  const PatternTables& tables = tables_of(PatternSplit::k78);
  ASSERT_EQ(tables.split, PatternSplit::k78);
  for (const KorfInstance& k : korf_instances())
    expect_published_length(tables, k);
}

}  // namespace
