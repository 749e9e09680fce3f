// The output formats of puzzles --exact/--sample and vask --optimal (--format F):
//   records  the default: the batch records of Puzzles.dat (puzzles), the report lines and the
//            summary of vask --optimal (vask/optimal_report.h), byte for byte as ever
//   lines    plain lines, each ended by a line feed: "BOARD D" for --exact (the board and its
//            distance), "BOARD LENGTH MOVES" for vask --optimal (MOVES "-" for none)
//   json     JSON Lines, one object a line, its keys always in this order:
//              --exact    {"board":B,"distance":D,"manhattan":M,"bound":L}
//              --optimal  {"board":B,"tag":N or null,"length":L,"moves":M,"nodes":N,"time":S,
//                          "manhattan":M,"bound":L}
//            manhattan is the board's Manhattan distance and bound the lower bound the solver
//            starts from: that of the pattern tables in use, or Manhattan distance plus linear
//            conflicts without them (optimal/ida_star.h); both are at most the distance. nodes
//            counts the nodes expanded and time the seconds of the board's own solve, as the
//            thread that solved it measured it.
//   numbers  the numeric form of batch/board_numbers.h: sixteen numbers 0..15, the blank 0, in
//            the frame asked for (by default blank-first, that of published benchmark sets);
//            vask --optimal adds LENGTH and the MOVES of that frame (blank-first: U/D and L/R
//            swapped by its half turn)
// What --exact writes as records, lines or numbers reads back into vask as a batch
// (vask/batch_inputs.h). vask --check writes lines of its own (vask/solution_check.h).
//
// Nothing here fails: boards and moves hold only letters, digits and '-', so the JSON needs no
// escapes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "batch/board_numbers.h"
#include "engine/packed_board.h"

struct PatternTables;

enum class OutputFormat { kRecords, kLines, kJson, kNumbers };

// The names --format takes, as a usage message lists them.
inline constexpr char kOutputFormatNames[] = "records, lines, json or numbers";

// Reads a --format name into *format; false for any other text.
bool parse_output_format(const std::string& name, OutputFormat* format);

// Appends the lines of `boards` at distance `depth` in `format` (not kRecords, whose text
// layers/record_text.h lays out) to *text. The bound of the JSON lines is that of `tables`
// (null: Manhattan distance plus linear conflicts); numbers are written in `frame`.
void append_exact_lines(std::span<const PackedBoard> boards, int depth, OutputFormat format,
                        std::string* text, const PatternTables* tables = nullptr,
                        NumbersFrame frame = NumbersFrame::kBlankFirst);

// The most bytes one board of layer `depth` (0..80) takes in `format` (records:
// layers::record_length; lines "BOARD D\n"; numbers 16 numbers 0-15 with 15 spaces and a line
// feed, 38 bytes; all three the same for every board of a layer). A JSON line
// {"board":"BOARD","distance":D,"manhattan":M,"bound":L} and its line feed takes this many
// bytes when M and L have as many digits as D (they are at most D), fewer otherwise.
uint64_t exact_line_bytes(OutputFormat format, int depth);

// The lower bound the solver starts from on `board`: that of `tables` (tables/pattern_tables.h),
// or Manhattan distance plus linear conflicts when `tables` is null.
int solver_bound(PackedBoard board, const PatternTables* tables);

// One board solved by vask --optimal.
struct SolvedBoard {
  std::string board;
  bool has_tag = false;
  int tag = 0;
  int length = 0;
  std::string moves;  // the moves, U D L R (the blank's, or as written for a convention); empty
                      // for the goal
  uint64_t nodes = 0;
  double seconds = 0;
  int manhattan = 0;  // the board's Manhattan distance
  int bound = 0;      // the solver's lower bound on the board
};

// The line of `solved` in `format` (not kRecords), with its line feed; numbers and their moves
// in `frame`.
std::string optimal_line(const SolvedBoard& solved, OutputFormat format,
                         NumbersFrame frame = NumbersFrame::kBlankFirst);
