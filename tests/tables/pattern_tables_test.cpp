// The pattern tables: the placement index, each group's table and the bound of each split
// against independent searches (a plain breadth-first search of the goal's ball, and a 0-1
// search of each group's moves), admissible, and tighter than the plain bound far away.
#include "tables/pattern_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/board.h"
#include "sampler/sampler.h"
#include "support/group_costs.h"
#include "support/reference_bfs.h"
#include "support/shared_inputs.h"
#include "tables/heuristic.h"

namespace {

TEST(PlacementIndex, NumbersEveryPlacementOnceWithinItsRange) {
  for (const int size : {1, 2, 3, 4}) {
    std::set<uint64_t> seen;
    uint8_t square[4];
    const uint64_t count = placement_count(size);
    for (uint64_t code = 0; code < (uint64_t{1} << (4 * size)); ++code) {
      unsigned used = 0;
      bool distinct = true;
      for (int i = 0; i < size; ++i) {
        square[i] = static_cast<uint8_t>((code >> (4 * i)) & 15u);
        distinct = distinct && (used & (1u << square[i])) == 0;
        used |= 1u << square[i];
      }
      if (!distinct) continue;
      const uint64_t index = placement_index(square, size);
      ASSERT_LT(index, count);
      EXPECT_TRUE(seen.insert(index).second) << "size " << size << " code " << code;
    }
    EXPECT_EQ(seen.size(), count);
  }
}

// The table of a small group against the independent search of its tiles' moves: an entry is the
// least over the blank's squares, which the table holds as Manhattan distance plus twice the
// entry.
TEST(PatternTable, EveryEntryIsTheFewestMovesOfItsTiles) {
  for (const PatternGroup group : {PatternGroup{2, {1, 6}}, PatternGroup{3, {4, 11, 13}}}) {
    const PatternTable table = build_pattern_table(group);
    const int n = group.size;
    const std::vector<uint8_t> costs = group_costs(group);
    uint64_t checked = 0;
    for (uint32_t c = 0; c < costs.size(); ++c) {
      if (costs[c] == 255) continue;
      uint8_t sq[3];
      for (int i = n - 1, x = static_cast<int>(c); i >= 0; --i, x >>= 4)
        sq[i] = static_cast<uint8_t>(x & 15);
      int md = 0;
      for (int i = 0; i < n; ++i)
        md += heuristic_tables().distance[group.tiles[i]][sq[i]];
      const uint64_t index = placement_index(sq, n);
      ASSERT_EQ(md + 2 * static_cast<int>(table.excess_half(index)), costs[c])
          << "group of " << n << ", placement " << index;
      ++checked;
    }
    EXPECT_EQ(checked, placement_count(n));
  }
}

TEST(PatternBound, MirrorKeepsTheGoalAndIsItsOwnInverse) {
  EXPECT_EQ(mirror_board(kGoalKey), kGoalKey);
  for (const PackedBoard board : goal_layers()[9])
    ASSERT_EQ(mirror_board(mirror_board(board)), board) << board_text(board);
}

class SplitBound : public testing::TestWithParam<PatternSplit> {};

// Admissible with the parity of the distance on every board within 15 moves, at least the
// Manhattan distance, and symmetric under the mirror.
TEST_P(SplitBound, NeverAboveTheTrueDistance) {
  const PatternTables& tables = tables_of(GetParam());
  const std::vector<std::vector<PackedBoard>>& layers = goal_layers();
  for (int d = 0; d < static_cast<int>(layers.size()); ++d) {
    for (const PackedBoard board : layers[static_cast<size_t>(d)]) {
      const int h = pattern_bound(tables, board);
      ASSERT_LE(h, d) << board_text(board);
      ASSERT_EQ(h % 2, d % 2) << board_text(board);
      ASSERT_GE(h, manhattan_distance(board)) << board_text(board);
      ASSERT_EQ(h, pattern_bound(tables, mirror_board(board))) << board_text(board);
    }
  }
}

// Far boards get a far better bound than Manhattan distance plus linear conflicts.
TEST_P(SplitBound, TighterThanTheConflictsOnFarBoards) {
  const PatternTables& tables = tables_of(GetParam());
  int sum_tables = 0;
  int sum_conflicts = 0;
  for (uint64_t n = 0; n < 200; ++n) {
    const PackedBoard board = candidate_board(99, n);
    sum_tables += pattern_bound(tables, board);
    sum_conflicts += lower_bound(board);
  }
  EXPECT_GT(sum_tables, sum_conflicts);
}

// The bound of the 5-5-5 tables against their groups' costs found by the independent search:
// the larger of the sums over the groups of the board and of its mirror image, never the smaller
// (which gives the same answers, only slower); far boards where the two differ show it. A stored
// entry saturates at 15, so a group's cost counts at most its Manhattan distance and 30.
TEST(SplitBound555, IsTheLargerOfTheBoardsAndTheMirrorsCosts) {
  const PatternTables& tables = tables_of(PatternSplit::k555);
  const SplitLayout& layout = split_layout(PatternSplit::k555);
  std::vector<std::vector<uint8_t>> costs;
  for (int g = 0; g < layout.groups; ++g)
    costs.push_back(group_costs(layout.group[g]));
  const auto sum = [&](PackedBoard board) {
    uint8_t square_of[16];
    for (int k = 0; k < 16; ++k)
      square_of[tile_at(board, k)] = static_cast<uint8_t>(k);
    int total = 0;
    for (int g = 0; g < layout.groups; ++g) {
      const PatternGroup& group = layout.group[g];
      uint8_t sq[kMaxGroupTiles];
      int md = 0;
      for (int i = 0; i < group.size; ++i) {
        sq[i] = square_of[group.tiles[i]];
        md += heuristic_tables().distance[group.tiles[i]][sq[i]];
      }
      total += std::min<int>(costs[static_cast<size_t>(g)][group_code(sq, group.size)], md + 30);
    }
    return total;
  };
  int differ = 0;
  for (uint64_t n = 0; n < 200; ++n) {
    const PackedBoard board = candidate_board(98, n);
    const int own = sum(board);
    const int mirrored = sum(mirror_board(board));
    differ += own != mirrored;
    ASSERT_EQ(pattern_bound(tables, board), std::max(own, mirrored)) << board_text(board);
  }
  EXPECT_GT(differ, 20);
}

INSTANTIATE_TEST_SUITE_P(Splits, SplitBound,
                         testing::Values(PatternSplit::k555, PatternSplit::k663),
                         [](const testing::TestParamInfo<PatternSplit>& info) {
                           return info.param == PatternSplit::k555 ? "Split555" : "Split663";
                         });

}  // namespace
