// Moves as solvers write them: every spelling of a sequence reads as the same blank's moves, the
// tile convention as the blank's opposite, and what is not moves is refused at its first bad
// character.
#include "judge/move_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct Reading {
  const char* text;
  MoveConvention convention;
  const char* blank;    // the blank's moves read
  const char* written;  // each move's letter as written
};

TEST(MoveText, EverySpellingReadsAsTheBlanksMoves) {
  const Reading readings[] = {
      {"URDD", MoveConvention::kBlank, "URDD", "URDD"},
      {"urdd", MoveConvention::kBlank, "URDD", "urdd"},
      {"U R D D", MoveConvention::kBlank, "URDD", "URDD"},
      {"u,r, d ,d", MoveConvention::kBlank, "URDD", "urdd"},
      {"\tU\tR,,D D ", MoveConvention::kBlank, "URDD", "URDD"},
      {"-", MoveConvention::kBlank, "", ""},
      {" - ", MoveConvention::kBlank, "", ""},
      {"", MoveConvention::kBlank, "", ""},
      {"  ,  ", MoveConvention::kBlank, "", ""},
      {"DLUU", MoveConvention::kTile, "URDD", "DLUU"},
      {"d l, u u", MoveConvention::kTile, "URDD", "dluu"},
      {"-", MoveConvention::kTile, "", ""},
  };
  for (const Reading& r : readings) {
    const MoveReading read = read_moves(r.text, r.convention);
    EXPECT_EQ(read.problem, "") << r.text;
    EXPECT_EQ(read.blank, r.blank) << r.text;
    EXPECT_EQ(read.written, r.written) << r.text;
  }
}

TEST(MoveText, TheFirstCharacterThatIsNoMoveIsNamed) {
  struct Refusal {
    std::string text;
    std::string start;  // the start of the problem
  };
  const Refusal refusals[] = {
      {"URDX", "'X' at character 4 is not a move"},
      {"U-D", "'-' at character 2 is not a move"},
      {"--", "'-' at character 1 is not a move"},
      {"U; D", "';' at character 2 is not a move"},
      {"UR\x01", "byte 01 at character 3 is not a move"},
      {"UP", "'P' at character 2 is not a move"},
  };
  for (const Refusal& r : refusals) {
    const MoveReading read = read_moves(r.text, MoveConvention::kBlank);
    EXPECT_EQ(read.problem.rfind(r.start, 0), 0u) << r.text << ": " << read.problem;
    EXPECT_EQ(read.blank, "") << r.text;
    EXPECT_EQ(read.written, "") << r.text;
  }
}

// Whatever the blank does, writing it in a convention and reading it back in that convention
// gives it back; read in the other convention, every move is turned round.
TEST(MoveText, WrittenMovesReadBackInTheirConvention) {
  std::mt19937 random(7);
  for (int n = 0; n < 200; ++n) {
    std::string blank;
    for (int k = static_cast<int>(random() % 40); k > 0; --k)
      blank += "UDLR"[random() % 4];
    for (const MoveConvention c : {MoveConvention::kBlank, MoveConvention::kTile}) {
      const std::string written = write_moves(blank, c);
      EXPECT_EQ(read_moves(written, c).blank, blank) << written;
      const MoveConvention other =
          c == MoveConvention::kBlank ? MoveConvention::kTile : MoveConvention::kBlank;
      EXPECT_EQ(read_moves(written, other).blank, opposite_moves(blank)) << written;
    }
    EXPECT_EQ(opposite_moves(opposite_moves(blank)), blank);
  }
  EXPECT_EQ(opposite_moves("UDLR"), "DURL");
}

TEST(MoveText, ConventionNames) {
  MoveConvention c = MoveConvention::kBlank;
  EXPECT_TRUE(parse_move_convention("tile", &c));
  EXPECT_EQ(c, MoveConvention::kTile);
  EXPECT_TRUE(parse_move_convention("blank", &c));
  EXPECT_EQ(c, MoveConvention::kBlank);
  for (const char* bad : {"", "Tile", "tiles", "b"})
    EXPECT_FALSE(parse_move_convention(bad, &c)) << bad;
}

}  // namespace
