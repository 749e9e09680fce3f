// The bytes a board takes in each output format, which the up-front room check counts, against
// the text the formats really write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/output_format.h"
#include "engine/packed_board.h"
#include "optimal/ida_star.h"
#include "sampler/sampler.h"

namespace {

// Boards at their true distance: the JSON lines' Manhattan distance and bound are at most that
// distance, which is what bounds their bytes.
TEST(ExactLineBytes, MatchTheTextOfEveryFormat) {
  for (const char* text : {"123456789ABCDEF-", "123456789ABCDE-F", "12345678-ABC9DEF",
                           "1234B-68E57C9DAF", "9523ED74-1B8A6FC", "-23156789ABCDEF4"}) {
    const PackedBoard board = pack_board(text);
    const int depth = solve_optimal(board)->length;
    for (const OutputFormat format :
         {OutputFormat::kLines, OutputFormat::kJson, OutputFormat::kNumbers}) {
      std::string line;
      append_exact_lines(std::vector<PackedBoard>{board}, depth, format, &line);
      if (format == OutputFormat::kJson && depth >= 10) {
        EXPECT_LE(line.size(), exact_line_bytes(format, depth)) << line;
      } else {
        EXPECT_EQ(line.size(), exact_line_bytes(format, depth))
            << static_cast<int>(format) << " at depth " << depth << ": " << line;
      }
    }
  }
  // The most a JSON line takes at two digits: every figure of two digits.
  EXPECT_EQ(exact_line_bytes(OutputFormat::kJson, 40),
            std::string("{\"board\":\"123456789ABCDEF-\",\"distance\":40,\"manhattan\":40,"
                        "\"bound\":40}\n")
                .size());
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
