// The bytes a board takes in each output format, which the up-front room check counts, against
// the text the formats really write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/output_format.h"
#include "engine/packed_board.h"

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

}  // namespace
