// The output formats of puzzles --exact/--sample and vask --optimal (--format F):
//   records  the default: the batch records of Puzzles.dat (puzzles), the report lines and the
//            summary of vask --optimal (vask/optimal_report.h), byte for byte as ever
//   lines    plain lines, each ended by a line feed: "BOARD D" for --exact (the board and its
//            distance), "BOARD LENGTH MOVES" for vask --optimal (MOVES "-" for none)
//   json     JSON Lines, one object a line: {"board":B,"distance":D} for --exact;
//            {"board":B,"tag":N or null,"length":L,"moves":M,"nodes":N,"time":S} for vask
//            --optimal (nodes expanded, time in seconds of the solve)
//   numbers  the numeric form of batch/board_numbers.h: sixteen numbers 0..15, the blank 0, in
//            the convention of published benchmark sets; vask --optimal adds LENGTH and the
//            MOVES of that form's frame (U/D and L/R swapped by its half turn)
// What --exact writes as records, lines or numbers reads back into vask as a batch
// (vask/batch_inputs.h).
//
// Nothing here fails: boards and moves hold only letters, digits and '-', so the JSON needs no
// escapes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/packed_board.h"

enum class OutputFormat { kRecords, kLines, kJson, kNumbers };

// The names --format takes, as a usage message lists them.
inline constexpr char kOutputFormatNames[] = "records, lines, json or numbers";

// Reads a --format name into *format; false for any other text.
bool parse_output_format(const std::string& name, OutputFormat* format);

// Appends the lines of `boards` at distance `depth` in `format` (not kRecords, whose text
// layers/record_text.h lays out) to *text.
void append_exact_lines(std::span<const PackedBoard> boards, int depth, OutputFormat format,
                        std::string* text);

// The bytes one board of layer `depth` (0..80) takes in `format`: every board of a layer takes
// the same (records: layers::record_length; lines "BOARD D\n"; json
// {"board":"BOARD","distance":D} and a line feed; numbers 16 numbers 0-15 with 15 spaces and a
// line feed, 38 bytes).
uint64_t exact_line_bytes(OutputFormat format, int depth);

// One board solved by vask --optimal.
struct SolvedBoard {
  std::string board;
  bool has_tag = false;
  int tag = 0;
  int length = 0;
  std::string moves;  // the blank's moves, U D L R; empty for the goal
  uint64_t nodes = 0;
  double seconds = 0;
};

// The line of `solved` in `format` (not kRecords), with its line feed.
std::string optimal_line(const SolvedBoard& solved, OutputFormat format);
