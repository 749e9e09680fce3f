// The lower bound's two terms on boards whose Manhattan distance and conflicts were counted by
// hand, so that a weaker bound (conflicts of rows only, of columns only, or pairs instead of
// the tiles to take out) shows as a wrong value, not only as a slower solve.
#include "tables/heuristic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountedBoard {
  const char* name;
  const char* board;
  int manhattan;
  int row_conflicts;     // twice the tiles to take out of their goal row, over all rows
  int column_conflicts;  // the same over all columns
};

void PrintTo(const CountedBoard& c, std::ostream* out) {
  *out << c.name << " " << c.board;
}

class CountedBound : public testing::TestWithParam<CountedBoard> {};

TEST_P(CountedBound, ManhattanConflictsAndBoundAreTheCountedOnes) {
  const CountedBoard& c = GetParam();
  const PackedBoard board = pack_board(c.board);
  EXPECT_EQ(manhattan_distance(board), c.manhattan);
  EXPECT_EQ(linear_conflicts(board), c.row_conflicts + c.column_conflicts);
  EXPECT_EQ(lower_bound(board), c.manhattan + c.row_conflicts + c.column_conflicts);
}

// The goal is 123456789ABCDEF-: tile t belongs at square t - 1 (row (t-1)/4, column (t-1)%4).
// A line's conflict counts only the tiles whose goal is in that line, in the order they stand:
// 2 x (their number - the longest run of them whose goal positions increase). Every board here
// is solvable; all tiles not named stand at their goal squares.
INSTANTIATE_TEST_SUITE_P(
    ByHand, CountedBound,
    testing::Values(
        // Row 0 reads 4 3 2 1: goal columns 3 2 1 0, longest increasing run 1, so 3 tiles out:
        // 6. Manhattan 3 + 1 + 1 + 3. No tile stands in its goal column outside the goal
        // squares, so the columns add nothing.
        CountedBoard{"RowReversed", "432156789ABCDEF-", 8, 6, 0},
        // Column 0 reads D 9 5 1 from the top: goal rows 3 2 1 0, 3 tiles out: 6. Manhattan
        // 3 + 1 + 1 + 3; rows 0..3 hold D 2 3 4, 9 6 7 8, 5 A B C, 1 E F -: the tiles of each
        // row's goal stand in order, so the rows add nothing.
        CountedBoard{"ColumnReversed", "D23496785ABC1EF-", 8, 0, 6},
        // Rows: 3 1 2 C, 5 6 7 8, 9 A B 4, E D F -.
        // Row 0: 3 1 2 have goal columns 2 0 1 (C belongs to row 2): run 0 1, one tile out: 2.
        // Row 3: E D have goal columns 1 0: one out: 2. Column 3 reads C 8 4 -: goal rows
        // 2 1 0, two out: 4. Columns 0..2 hold 3 5 9 E, 1 6 A D, 2 7 B F, whose own tiles stand
        // in order. Manhattan: 3 2, 1 1, 2 1, C 2, 4 2, E 1, D 1.
        CountedBoard{"RowsAndAColumn", "312C56789AB4EDF-", 10, 4, 4},
        // Rows: 1 E 3 4, 7 6 5 8, 9 A B C, D 2 F -. Tile 6, at its goal square, is in both
        // conflicts. Row 1: 7 6 5 8 have goal columns 2 1 0 3, longest run 2 (such as 1 3), two
        // out: 4. Column 1 reads E 6 A 2: goal rows 3 1 2 0, longest run 2 (1 2), two out: 4.
        // Rows 0 and 3 (E and 2 are strangers there) and the other columns are in order.
        // Manhattan: E 3, 7 2, 5 2, 2 3.
        CountedBoard{"SharedTile", "1E3476589ABCD2F-", 10, 4, 4},
        // A board 22 moves from the goal whose Manhattan distance is already 22 (9 2, 5 2, 2 1,
        // 3 1, E 3, D 3, 4 1, 1 3, 8 1, A 2, 6 2, C 1): the bound never exceeds the distance, so
        // no line may hold a conflict, and none does (each line holds at most one tile of its
        // goal, or such tiles in order: 2 3 in row 0, 7 B F in column 2, 4 8 C in column 3).
        CountedBoard{"NoConflictAtTheDistance", "9523ED74-1B8A6FC", 22, 0, 0}),
    [](const testing::TestParamInfo<CountedBoard>& info) { return std::string(info.param.name); });

}  // namespace
