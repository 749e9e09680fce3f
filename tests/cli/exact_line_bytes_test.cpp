// The bytes a board takes in each output format, which the up-front room check counts, against
// the text the formats really write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/output_format.h"
#include "engine/packed_board.h"
#include "optimal/sampler.h"

namespace {

TEST(ExactLineBytes, MatchTheTextOfEveryFormat) {
  const std::vector<PackedBoard> boards = {pack_board("1-34628B59A7DEFC"),
                                           pack_board("-123456789ABCDEF"),
                                           pack_board("FEDCBA987654321-")};
  for (const OutputFormat format :
       {OutputFormat::kLines, OutputFormat::kJson, OutputFormat::kNumbers}) {
    for (const int depth : {0, 9, 11, 80}) {
      std::string text;
      append_exact_lines(boards, depth, format, &text);
      EXPECT_EQ(text.size(), boards.size() * exact_line_bytes(format, depth))
          << static_cast<int>(format) << " at depth " << depth << ": " << text;
    }
  }
  // Records go through the batch writer: "\r\nvask BOARD Level_D", 31 bytes at one digit, 32 at
  // two.
  EXPECT_EQ(exact_line_bytes(OutputFormat::kRecords, 9), 31u);
  EXPECT_EQ(exact_line_bytes(OutputFormat::kRecords, 11), 32u);
}

// A long piece is formatted in parallel, in chunks joined in order: the text is that of its
// boards formatted one by one, whatever the length of the last chunk, in every format.
TEST(ExactLines, LongPieceIsItsBoardsInOrder) {
  std::vector<PackedBoard> boards;
  for (uint64_t n = 0; n < 3 * 4096 + 77; ++n)
    boards.push_back(candidate_board(20, n));
  for (const OutputFormat format :
       {OutputFormat::kLines, OutputFormat::kJson, OutputFormat::kNumbers}) {
    std::string one_by_one;
    for (const PackedBoard board : boards)
      append_exact_lines(std::span<const PackedBoard>(&board, 1), 44, format, &one_by_one);
    for (const size_t size : {boards.size(), size_t{2 * 4096}, size_t{4096 + 1}}) {
      std::string text;
      append_exact_lines(std::span<const PackedBoard>(boards.data(), size), 44, format, &text);
      EXPECT_EQ(text, one_by_one.substr(0, size * exact_line_bytes(format, 44)))
          << static_cast<int>(format) << ", " << size << " boards";
    }
  }
}

}  // namespace
