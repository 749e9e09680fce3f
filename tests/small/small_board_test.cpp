// The notation, the numeric frames and the moves of the small boards.
#include "small/small_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "small/board_rank.h"
#include "small/distance_table.h"
#include "small/shortest_path.h"

namespace {

// One text that read_board must refuse for the given size, with the whole message it must return.
// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct Refusal {
  const char* name;
  BoardSize size;
  const char* text;
  const char* problem;
};

// Each text breaks one rule and keeps the ones reported before it: 12345678A has the nine
// characters of a 3x3 board, so only the range of its tiles can refuse it. The parity rows
// exchange tiles 1 and 2 of the goal and leave the blank at home, which no chain of moves can do.
const Refusal kRefusals[] = {
    {"TooShort", {3, 3}, "1234567-", "a 3x3 board has exactly 9 characters"},
    {"FifteenPuzzleBoard", {3, 3}, "123456789ABCDEF-", "a 3x3 board has exactly 9 characters"},
    {"TileOfABiggerSize", {3, 3}, "12345678A", "only the tiles 1-8 and the blank '-' may appear"},
    {"Lowercase", {3, 4}, "123456789ab-", "only the tiles 1-B and the blank '-' may appear"},
    {"Zero", {2, 2}, "1230", "only the tiles 1-3 and the blank '-' may appear"},
    {"TileTwice", {2, 3}, "11345-", "the tile 1 appears twice"},
    {"BlankTwice", {2, 3}, "12-45-", "the blank appears twice"},
    {"OtherParity",
     {3, 3},
     "21345678-",
     "no chain of moves connects it with the goal 12345678- (the other parity)"},
    {"OtherParityEvenColumns",
     {2, 2},
     "213-",
     "no chain of moves connects it with the goal 123- (the other parity)"},
};

class BoardRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(BoardRefusal, NamesTheProblem) {
  SmallBoard board;
  EXPECT_EQ(read_board(GetParam().text, GetParam().size, &board), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

TEST(SmallBoard, GoalsAndTheirNumbersInBothFrames) {
  EXPECT_EQ(board_text(goal_board({3, 3})), "12345678-");
  EXPECT_EQ(board_text(goal_board({4, 3})), "123456789AB-");
  // Blank-first turns the board by half and renames tile t to N - t. In the 3x3 goal the blank
  // goes from the last square to the first, and tile 8 beside it becomes 9 - 8 = 1 on the second.
  EXPECT_EQ(board_numbers(goal_board({3, 3}), NumbersFrame::kBlankFirst), "0 1 2 3 4 5 6 7 8");
  EXPECT_EQ(board_numbers(goal_board({3, 3}), NumbersFrame::kBlankLast), "1 2 3 4 5 6 7 8 0");
  EXPECT_EQ(board_numbers(goal_board({2, 6}), NumbersFrame::kBlankFirst),
            "0 1 2 3 4 5 6 7 8 9 10 11");
}

// Every board of 2x3 and 3x2 and a spread of 3x4: the numbers read back in their frame, and
// parity is the same in both frames' readings of their own numbers.
TEST(SmallBoard, NumbersReadBackInTheirFrame) {
  for (const BoardSize size : {BoardSize{2, 3}, BoardSize{3, 2}, BoardSize{3, 4}}) {
    const RankLayout layout = rank_layout(size);
    // The 360 boards of 2x3 and of 3x2 are all taken; 3x4 has 239,500,800, and a step of 9973
    // leaves about 24,000 of them.
    for (uint64_t i = 0; i<layout.count; i += layout.count> 1000 ? 9973 : 1) {
      const SmallBoard board = board_unrank(layout, i);
      for (const NumbersFrame frame : {NumbersFrame::kBlankFirst, NumbersFrame::kBlankLast}) {
        std::vector<int> numbers;
        std::istringstream in(board_numbers(board, frame));
        for (int v; in >> v;)
          numbers.push_back(v);
        SmallBoard back;
        // An empty string means the numbers were accepted. The assertion stops the test here
        // because back holds no board worth comparing after a refusal.
        ASSERT_EQ(read_board_numbers(numbers, size, frame, &back), "") << board_text(board);
        EXPECT_EQ(back, board) << board_text(board);
      }
    }
  }
}

// The blank-first numbers of a board are a grid whose goal is 0 1 ... N-1: moving the 0 in
// that grid by the frame's letters of our shortest solution reaches it, and the letters turn
// back into ours.
TEST(SmallBoard, MovesInTheBlankFirstFrameSolveItsGrid) {
  for (const BoardSize size : {BoardSize{2, 3}, BoardSize{3, 2}, BoardSize{3, 3}}) {
    const DistanceTable table = build_distance_table(size);
    const RankLayout layout = rank_layout(size);
    std::vector<int> goal(static_cast<size_t>(size.squares()));
    for (int k = 0; k < size.squares(); ++k)
      goal[static_cast<size_t>(k)] = k;
    // Steps of 97 take 1,871 of the 181,440 boards of 3x3; the two smaller sizes are walked in
    // full.
    for (uint64_t i = 0; i<layout.count; i += layout.count> 1000 ? 97 : 1) {
      const SmallBoard board = board_unrank(layout, i);
      const std::string ours = shortest_moves(table, board);
      // Take 1234-5 of 2x3, solved by R. Its blank-first grid is 1 0 2 3 4 5, where the half turn
      // makes that move an L, and the 0 steps left to give 0 1 2 3 4 5.
      const std::string theirs = moves_in_numbers_frame(ours, NumbersFrame::kBlankFirst);
      EXPECT_EQ(moves_in_numbers_frame(theirs, NumbersFrame::kBlankFirst), ours);
      // Blank-last numbers show the board as it stands, so the letters must come through
      // unchanged.
      EXPECT_EQ(moves_in_numbers_frame(ours, NumbersFrame::kBlankLast), ours);
      std::vector<int> grid;
      std::istringstream in(board_numbers(board, NumbersFrame::kBlankFirst));
      for (int v; in >> v;)
        grid.push_back(v);
      for (const char m : theirs) {
        const int at = static_cast<int>(std::find(grid.begin(), grid.end(), 0) - grid.begin());
        // The grid is stored row by row, so U and D shift the index by a whole row: on 2x3 a D
        // takes the 0 from index 1 to 4.
        const int to = at + (m == 'U' ? -size.cols : m == 'D' ? size.cols : m == 'L' ? -1 : 1);
        // Checked before the swap, which would otherwise index outside the grid.
        ASSERT_TRUE(to >= 0 && to < size.squares()) << board_text(board) << " " << theirs;
        std::swap(grid[static_cast<size_t>(at)], grid[static_cast<size_t>(to)]);
      }
      EXPECT_EQ(grid, goal) << board_text(board) << " " << theirs;
    }
  }
}

TEST(SmallBoard, NumbersRefusalsNameTheGoalAndTheOtherFrame) {
  SmallBoard board;
  // 1 2 3 4 5 6 8 7 0 read as it stands is the other parity; read blank-first it is the half
  // turn of 0 1 2 ... with two tiles exchanged and the blank moved, a board of 3x3.
  const std::vector<int> swapped = {1, 2, 3, 4, 5, 6, 8, 7, 0};
  const std::string last = read_board_numbers(swapped, {3, 3}, NumbersFrame::kBlankLast, &board);
  EXPECT_NE(last.find("goal 1 2 3 4 5 6 7 8 0 (the other parity)"), std::string::npos) << last;
  SmallBoard first_board;
  const bool first_reads =
      read_board_numbers(swapped, {3, 3}, NumbersFrame::kBlankFirst, &first_board).empty();
  // The hint must appear exactly when the blank-first reading succeeds, so the expectation comes
  // from that reading and not from a fixed answer. Here the half turn gives -21345678, one
  // exchange away from the solvable -12345678, so both sides are false.
  EXPECT_EQ(last.find("; --numbers blank-first reads it, with the goal 0 1 2 3 4 5 6 7 8") !=
                std::string::npos,
            first_reads)
      << last;
  EXPECT_EQ(read_board_numbers({1, 2, 3}, {2, 2}, NumbersFrame::kBlankLast, &board),
            "a 2x2 board has exactly 4 numbers");
  // Four numbers are the right count for 2x2, so it is the range that refuses this input, although
  // it also lacks a blank.
  EXPECT_EQ(read_board_numbers({1, 2, 3, 4}, {2, 2}, NumbersFrame::kBlankLast, &board),
            "the number 4 is not one of 0-3");
  // The number given twice is named as written, in either frame (blank-first renames the tile).
  for (const NumbersFrame frame : {NumbersFrame::kBlankLast, NumbersFrame::kBlankFirst})
    EXPECT_EQ(read_board_numbers({1, 1, 3, 0}, {2, 2}, frame, &board),
              "the number 1 appears twice");
}

TEST(SmallBoard, MovesOffTheBoardAreRefusedAndLeaveItAsItWas) {
  SmallBoard board = goal_board({2, 3});
  // The goal's blank is in the bottom right corner, so D and R would leave the board; u and X are
  // not move letters, as case matters.
  for (const char m : {'D', 'R', 'u', 'X'}) {
    EXPECT_FALSE(apply_move(&board, m)) << m;
    EXPECT_EQ(board, goal_board({2, 3}));
  }
  // The blank goes up from index 5 to index 2, and the 3 that was there drops into the corner.
  ASSERT_TRUE(apply_move(&board, 'U'));
  EXPECT_EQ(board_text(board), "12-453");
  ASSERT_TRUE(apply_move(&board, 'L'));
  EXPECT_EQ(board_text(board), "1-2453");
  EXPECT_FALSE(apply_move(&board, 'U'));
}

TEST(SmallBoard, TransposeCarriesTheGoalToTheGoalAndBack) {
  for (const BoardSize size : {BoardSize{2, 3}, BoardSize{3, 4}, BoardSize{2, 6}}) {
    EXPECT_EQ(transpose(goal_board(size)), goal_board(size.transposed()));
    const RankLayout layout = rank_layout(size);
    // The step is rounded up so that it is never zero and at most 50 boards are taken: 360 / 50 +
    // 1 = 8 gives 45 boards of 2x3.
    for (uint64_t i = 0; i < layout.count; i += layout.count / 50 + 1) {
      const SmallBoard board = board_unrank(layout, i);
      EXPECT_EQ(transpose(transpose(board)), board);
      EXPECT_TRUE(is_solvable(transpose(board))) << board_text(board);
      // Transposing exchanges each tile's row and column offsets from its goal square, so their
      // sum stays the same.
      EXPECT_EQ(manhattan_distance(transpose(board)), manhattan_distance(board));
    }
  }
  SmallBoard board;
  ASSERT_EQ(read_board("12-453", {2, 3}, &board), "");
  // Turning the rows 12- and 453 into columns gives 14, 25, -3. Tiles are then renamed by where
  // their goal squares land: 4 becomes 2, 2 becomes 3, 5 becomes 4 and 3 becomes 5, which reads
  // 1234-5 on 3x2.
  EXPECT_EQ(board_text(transpose(board)), "1234-5");
}

}  // namespace
