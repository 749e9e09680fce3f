// The rank and the distance tables of every small size against independent answers: the plain
// breadth-first search over strings of plain_bfs.h (every board's distance, sizes up to ten
// squares, the transposed sizes looked up through their images) and the published layer counts
// of 3x3 and 3x4 (tests/data/layer-counts-3x3.txt, -3x4.txt).
#include "small/distance_table.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "plain_bfs.h"
#include "small/board_rank.h"
#include "small/distance_source.h"
#include "small/shortest_path.h"
#include "support/true_distance.h"

namespace {

SmallBoard board_of(const std::string& text, BoardSize size) {
  SmallBoard board;
  const std::string problem = read_board(text, size, &board);
  EXPECT_EQ(problem, "") << text;
  return board;
}

// The board after `moves` of the blank, moved in the string by row and column arithmetic; ""
// when a move leaves the board.
std::string plain_replay(std::string board, int cols, const std::string& moves) {
  const int rows = static_cast<int>(board.size()) / cols;
  for (const char m : moves) {
    const int blank = static_cast<int>(board.find('-'));
    int r = blank / cols;
    int c = blank % cols;
    r += m == 'D' ? 1 : m == 'U' ? -1 : 0;
    c += m == 'R' ? 1 : m == 'L' ? -1 : 0;
    if (r < 0 || r >= rows || c < 0 || c >= cols) return "";
    std::swap(board[static_cast<size_t>(blank)], board[static_cast<size_t>(r * cols + c)]);
  }
  return board;
}

class EverySize : public testing::TestWithParam<BoardSize> {};

TEST_P(EverySize, RankIsABijectionOntoTheSolvableBoards) {
  const BoardSize size = GetParam();
  const RankLayout layout = rank_layout(size);
  uint64_t all = 1;
  for (int k = 2; k <= size.squares(); ++k)
    all *= static_cast<uint64_t>(k);
  ASSERT_EQ(layout.count, all / 2);
  // Every index of the sizes up to ten squares, a spread of them (the first and last included)
  // on the twelve-square ones.
  const uint64_t step = layout.count > 2000000 ? 997 : 1;
  std::unordered_set<std::string> seen;
  for (uint64_t i = 0; i < layout.count; i += step) {
    const SmallBoard board = board_unrank(layout, i);
    ASSERT_TRUE(is_solvable(board)) << board_text(board);
    ASSERT_EQ(board_rank(layout, board), i) << board_text(board);
    if (step == 1) seen.insert(board_text(board));
  }
  EXPECT_EQ(board_rank(layout, board_unrank(layout, layout.count - 1)), layout.count - 1);
  EXPECT_EQ(board_unrank(layout, board_rank(layout, goal_board(size))), goal_board(size));
  if (step == 1) {
    EXPECT_EQ(seen.size(), layout.count);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EverySize,
                         testing::Values(BoardSize{2, 2}, BoardSize{2, 3}, BoardSize{3, 2},
                                         BoardSize{2, 4}, BoardSize{4, 2}, BoardSize{2, 5},
                                         BoardSize{5, 2}, BoardSize{3, 3}, BoardSize{2, 6},
                                         BoardSize{6, 2}, BoardSize{3, 4}, BoardSize{4, 3}),
                         [](const testing::TestParamInfo<BoardSize>& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.cols);
                         });

class PlainSize : public testing::TestWithParam<BoardSize> {};

TEST_P(PlainSize, EveryDistanceIsThePlainSearchsAndEveryShortestSolutionReplays) {
  const BoardSize size = GetParam();
  const PlainDistances& plain = plain_distances(size.rows, size.cols);
  const DistanceTable table = build_distance_table(size);
  ASSERT_EQ(plain.distance.size(), table.layout.count);
  EXPECT_EQ(table.layers, plain.layers);
  std::vector<int> replayed(plain.layers.size(), 0);
  for (const auto& [text, distance] : plain.distance) {
    const SmallBoard board = board_of(text, size);
    ASSERT_EQ(table_distance(table, board), distance) << text;
    // A few boards of every layer: a shortest solution of the table's length that replays to
    // the goal.
    if (replayed[static_cast<size_t>(distance)]++ >= 8) continue;
    const std::string moves = shortest_moves(table, board);
    EXPECT_EQ(static_cast<int>(moves.size()), distance) << text;
    EXPECT_EQ(plain_replay(text, size.cols, moves), plain_goal(size.rows, size.cols))
        << text << " " << moves;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlainSize,
                         testing::Values(BoardSize{2, 2}, BoardSize{2, 3}, BoardSize{3, 2},
                                         BoardSize{2, 4}, BoardSize{4, 2}, BoardSize{3, 3},
                                         BoardSize{2, 5}, BoardSize{5, 2}),
                         [](const testing::TestParamInfo<BoardSize>& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.cols);
                         });

TEST(DistanceTable, SameCellsOnOneThreadAndOnFour) {
  for (const BoardSize size : {BoardSize{2, 5}, BoardSize{3, 3}}) {
    DistanceTable one, four;
    tbb::task_arena(1).execute([&] { one = build_distance_table(size); });
    tbb::task_arena(4).execute([&] { four = build_distance_table(size); });
    EXPECT_TRUE(one.cells == four.cells) << size_name(size);
    EXPECT_EQ(one.layers, four.layers) << size_name(size);
  }
}

TEST(PublishedCounts, ThreeByThree) {
  const std::vector<uint64_t> published = published_counts("layer-counts-3x3.txt");
  ASSERT_EQ(published.size(), 32u);
  EXPECT_EQ(build_distance_table({3, 3}).layers, published);
  EXPECT_EQ(build_distance_table({3, 3}).diameter(), 31);
}

// The 3x4 table as the programs get it, kept in the test tables' folder (built there once for
// the whole suite).
TEST(PublishedCounts, ThreeByFour) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the 3x4 table's build is left out of the sanitizer build";
#endif
  const std::vector<uint64_t> published = published_counts("layer-counts-3x4.txt");
  ASSERT_EQ(published.size(), 54u);
  const char* dir = std::getenv("PUZZLES_TEST_TABLE_DIR");
  ASSERT_NE(dir, nullptr);
  DistanceRequest request;
  request.size = {3, 4};
  request.dir = dir;
  request.program = "test";
  std::string refusal;
  const std::unique_ptr<const DistanceTable> table = obtain_distance_table(request, &refusal);
  ASSERT_NE(table, nullptr) << refusal;
  EXPECT_EQ(table->layers, published);
  // A board far from the goal and its shortest solution, replayed without the table.
  uint64_t deepest = 0;
  const uint8_t* bytes = table->bytes();
  while (bytes[deepest] != 53)
    ++deepest;
  for (const BoardSize size : {BoardSize{3, 4}, BoardSize{4, 3}}) {
    const SmallBoard board = size == BoardSize{3, 4}
                                 ? board_unrank(table->layout, deepest)
                                 : transpose(board_unrank(table->layout, deepest));
    const std::string moves = shortest_moves(*table, board);
    EXPECT_EQ(moves.size(), 53u) << board_text(board);
    EXPECT_EQ(plain_replay(board_text(board), size.cols, moves), plain_goal(size.rows, size.cols));
  }
}

}  // namespace
