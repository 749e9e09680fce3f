// What vask accepts as a board and a level tag, and the parity test that keeps unsolvable
// boards out of the solve.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "batch/batch_file.h"
#include "engine/board.h"

namespace {

TEST(BoardProblem, AcceptsOnlyTheSixteenSymbolsEachOnce) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"123456789ABCDEF-", true},
      {"-FEDCBA987654321", true},
      {"123456789ABCDEF", false},
      {"123456789ABCDEF--", false},
      {"", false},
      {"123456789abcdef-", false},
      {"123456789ABCDE0-", false},
      {"123456789ABCDEE-", false},
      {"1234 6789ABCDEF-", false},
      {"123456789ABCDEF1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(board_problem(c.text) == nullptr, c.accepted) << '"' << c.text << '"';
  }
}

// Every board that moves reach from the goal is solvable; swapping two tiles of it (a move of
// the other half of the arrangements) makes it unsolvable.
TEST(BoardParity, ReachableBoardsAreSolvableAndSwappedOnesAreNot) {
  std::mt19937 random(1522);
  std::string board = "123456789ABCDEF-";
  int blank = 15;
  for (int step = 0; step < 5000; ++step) {
    const int direction = static_cast<int>(random() % 4);
    if ((move_mask[blank] >> direction & 1) == 0) continue;
    const int to = blank + move_offset[direction];
    std::swap(board[blank], board[to]);
    blank = to;
    ASSERT_TRUE(board_is_solvable(board.c_str())) << board;

    std::string swapped = board;
    const int a = (blank + 1 + static_cast<int>(random() % 15)) % 16;
    int b = (a + 1 + static_cast<int>(random() % 14)) % 16;
    if (b == blank) b = (b + 1) % 16 == a ? (b + 2) % 16 : (b + 1) % 16;
    ASSERT_NE(a, blank);
    ASSERT_NE(b, blank);
    ASSERT_NE(a, b);
    std::swap(swapped[a], swapped[b]);
    ASSERT_FALSE(board_is_solvable(swapped.c_str())) << swapped;
  }
}

TEST(LevelTag, ReadsSignedSixteenBitLevels) {
  struct Case {
    const char* text;
    bool accepted;
    int level;
  };
  const Case cases[] = {
      {"Level_0", true, 0},         {"Level_13", true, 13},         {"Level_-1", true, -1},
      {"Level_32767", true, 32767}, {"Level_-32768", true, -32768}, {"Level_32768", false, 0},
      {"Level_", false, 0},         {"Level_1x", false, 0},         {"level_1", false, 0},
      {"Level_+1", false, 0},       {"Level_123456", false, 0},     {"Level_ 1", false, 0},
  };
  for (const Case& c : cases) {
    int level = 12345;
    EXPECT_EQ(parse_level_tag(c.text, &level), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(level, c.level) << c.text;
    }
  }
}

// The forms of a batch line, and the lines that are none of them.
TEST(RecordLine, FormsAndTheirShapes) {
  struct Case {
    const char* line;
    RecordShape shape;
    const char* board;  // kRecord: the board found
    bool tagged;
    int level;
  };
  const Case cases[] = {
      {"vask 123456789ABCD-EF Level_2", RecordShape::kRecord, "123456789ABCD-EF", true, 2},
      {"vask\t123456789ABCD-EF", RecordShape::kRecord, "123456789ABCD-EF", false, 0},
      {"123456789ABCD-EF", RecordShape::kRecord, "123456789ABCD-EF", false, 0},
      {"123456789ABCD-EF 7", RecordShape::kRecord, "123456789ABCD-EF", true, 7},
      {"123456789ABCD-EF Level_7", RecordShape::kRecord, "123456789ABCD-EF", true, 7},
      {"1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15", RecordShape::kRecord, "123456789ABCD-EF", false, 0},
      {"1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15 Level_2", RecordShape::kRecord, "123456789ABCD-EF",
       true, 2},
      {"   ", RecordShape::kEmpty, nullptr, false, 0},
      {"# vask 123456789ABCD-EF Level_2", RecordShape::kComment, nullptr, false, 0},
      {"  #", RecordShape::kComment, nullptr, false, 0},
      {"vask 123456789ABCD-EF Level_x", RecordShape::kBadTag, nullptr, false, 0},
      {"1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15 x", RecordShape::kBadTag, nullptr, false, 0},
      {"123456789ABCD-EF x", RecordShape::kNotRecord, nullptr, false, 0},
      {"solve 123456789ABCD-EF Level_2", RecordShape::kNotRecord, nullptr, false, 0},
      {"vask", RecordShape::kNotRecord, nullptr, false, 0},
      {"vask 123456789ABCD-EF Level_2 more", RecordShape::kNotRecord, nullptr, false, 0},
      {"1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 16", RecordShape::kNotRecord, nullptr, false, 0},
      {"1 2 0 3 4 5 6 7 8 9 10 11 12 13 14", RecordShape::kNotRecord, nullptr, false, 0},
      {"1 2 0 3 4 5 6 7 8 9 10 11 12 13 14 15 2 3", RecordShape::kNotRecord, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    std::string text = c.line;
    BatchRecord record;
    const RecordShape shape = parse_record_line(text.data(), &record);
    EXPECT_EQ(static_cast<int>(shape), static_cast<int>(c.shape)) << c.line;
    if (shape != RecordShape::kRecord || c.shape != RecordShape::kRecord) continue;
    EXPECT_STREQ(record.board, c.board) << c.line;
    EXPECT_EQ(record.tag != nullptr, c.tagged) << c.line;
    if (c.tagged) {
      EXPECT_EQ(record.level, c.level) << c.line;
    }
  }
}

TEST(LevelTag, BareNumbersAreTagsToo) {
  int level = 0;
  EXPECT_TRUE(parse_tag("12", &level));
  EXPECT_EQ(level, 12);
  EXPECT_TRUE(parse_tag("Level_-3", &level));
  EXPECT_EQ(level, -3);
  for (const char* bad : {"", "x", "1x", "32768", "Level_", "+1", "123456789012"}) {
    EXPECT_FALSE(parse_tag(bad, &level)) << bad;
  }
}

}  // namespace
