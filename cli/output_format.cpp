#include "cli/output_format.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "batch/board_numbers.h"
#include "layers/record_text.h"
#include "tables/heuristic.h"
#include "tables/pattern_tables.h"

bool parse_output_format(const std::string& name, OutputFormat* format) {
  if (name == "records") {
    *format = OutputFormat::kRecords;
  } else if (name == "lines") {
    *format = OutputFormat::kLines;
  } else if (name == "json") {
    *format = OutputFormat::kJson;
  } else if (name == "numbers") {
    *format = OutputFormat::kNumbers;
  } else {
    return false;
  }
  return true;
}

int solver_bound(PackedBoard board, const PatternTables* tables) {
  return tables != nullptr ? pattern_bound(*tables, board) : lower_bound(board);
}

namespace {

// Appends the JSON keys that tell a board's difficulty, after the keys before them, to *text.
void append_difficulty(int manhattan, int bound, std::string* text) {
  char keys[48];
  const int length =
      std::snprintf(keys, sizeof keys, ",\"manhattan\":%d,\"bound\":%d", manhattan, bound);
  text->append(keys, static_cast<size_t>(length));
}

void append_lines_in_order(std::span<const PackedBoard> boards, int depth, OutputFormat format,
                           std::string* text, const PatternTables* tables, NumbersFrame frame) {
  const std::string distance = std::to_string(depth);
  char board[kBoardSize];
  for (const PackedBoard key : boards) {
    unpack_board(key, board);
    switch (format) {
      case OutputFormat::kRecords:
      case OutputFormat::kLines:
        text->append(board, kBoardChars).append(" ").append(distance).append("\n");
        break;
      case OutputFormat::kJson:
        text->append("{\"board\":\"").append(board, kBoardChars).append("\",\"distance\":");
        text->append(distance);
        append_difficulty(manhattan_distance(key), solver_bound(key, tables), text);
        text->append("}\n");
        break;
      case OutputFormat::kNumbers: {
        char numbers[kBoardNumbersMaxBytes + 1];
        char* end = write_board_numbers(board, numbers, frame);
        *end++ = '\n';
        text->append(numbers, end);
        break;
      }
    }
  }
}

}  // namespace

void append_exact_lines(std::span<const PackedBoard> boards, int depth, OutputFormat format,
                        std::string* text, const PatternTables* tables, NumbersFrame frame) {
  // Long pieces are formatted in parallel, in chunks joined in order.
  constexpr size_t kChunk = 4096;
  if (boards.size() <= kChunk) {
    append_lines_in_order(boards, depth, format, text, tables, frame);
    return;
  }
  std::vector<std::string> chunks((boards.size() + kChunk - 1) / kChunk);
  tbb::parallel_for(size_t{0}, chunks.size(), [&](size_t k) {
    const size_t at = k * kChunk;
    append_lines_in_order(boards.subspan(at, std::min(kChunk, boards.size() - at)), depth, format,
                          &chunks[k], tables, frame);
  });
  for (const std::string& chunk : chunks)
    text->append(chunk);
}

std::string optimal_line(const SolvedBoard& solved, OutputFormat format, NumbersFrame frame) {
  const std::string length = std::to_string(solved.length);
  switch (format) {
    case OutputFormat::kRecords:
    case OutputFormat::kLines:
      return solved.board + " " + length + " " + (solved.moves.empty() ? "-" : solved.moves) + "\n";
    case OutputFormat::kJson: {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.6f", solved.seconds);
      std::string line = "{\"board\":\"" + solved.board +
                         "\",\"tag\":" + (solved.has_tag ? std::to_string(solved.tag) : "null") +
                         ",\"length\":" + length + ",\"moves\":\"" + solved.moves +
                         "\",\"nodes\":" + std::to_string(solved.nodes) + ",\"time\":" + seconds;
      append_difficulty(solved.manhattan, solved.bound, &line);
      return line + "}\n";
    }
    case OutputFormat::kNumbers: {
      const std::string moves = moves_in_numbers_frame(solved.moves, frame);
      return board_numbers_text(solved.board.c_str(), frame) + " " + length + " " +
             (moves.empty() ? "-" : moves) + "\n";
    }
  }
  return "";
}

uint64_t exact_line_bytes(OutputFormat format, int depth) {
  const uint64_t digits = depth < 10 ? 1 : 2;
  switch (format) {
    case OutputFormat::kRecords:
      return layers::record_length(depth);
    case OutputFormat::kLines:
      return 16 + 1 + digits + 1;
    case OutputFormat::kJson:  // manhattan and bound at most the distance
      return 41 + digits + 13 + digits + 9 + digits;
    case OutputFormat::kNumbers:
      return 38;
  }
  return layers::record_length(depth);
}
