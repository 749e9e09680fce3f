// vask's command line, read with CLI11.
//
//   vask [-q] [--numbers N] [BOARD [TAG] | FILE...]
//   vask --optimal [-j N] [--format F] [--moves M] [--numbers N] [-q] [--tables T]
//                  [--table-dir DIR] [BOARD [TAG] | FILE...]
//   vask --check [-j N] [--format records|json] [--moves M] [--numbers N] [-q] [--tables T]
//                [--table-dir DIR] [FILE...]
//   vask --bench CMD [--stream] [--timeout S] [--runs R] [-j N] [--format records|json]
//                [--plot FILE.svg] [--suboptimal] [--give board|numbers] [--moves M]
//                [--numbers N] [-q] [--tables T] [--table-dir DIR] [FILE...]
//   vask --build-tables [--tables T] [--table-dir DIR]
//   vask --size RxC --optimal [--format F] [BOARD [TAG] | FILE...]   (small/: 2x2 up to 3x4)
//   vask --size RxC --check [--format records|json] [FILE...]
//   vask --size RxC --bench CMD [the options of --bench] [FILE...]
//   vask --size RxC --build-tables [--table-dir DIR]
//   vask -h | --help        vask --version
//
// BOARD is a board of 16 characters or sixteen numbers (each an argument). `--` ends the
// options, so that a board or file starting with '-' can follow it.
//
// Nothing here fails unless marked.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "batch/board_numbers.h"
#include "cli/output_format.h"
#include "cli/table_options.h"
#include "judge/move_text.h"
#include "small/board_size.h"

// The form in which --bench hands a board to the solver.
enum class GiveForm {
  kAsWritten,  // the form of its input line: the board, or the sixteen numbers
  kBoard,      // --give board: 16 characters, as in this project
  kNumbers,    // --give numbers: the numeric form, in the frame of --numbers
};

// What --bench asks for.
struct BenchRequest {
  std::string command;            // --bench CMD: run through /bin/sh -c, never given a board
  bool stream = false;            // --stream: one solver for every board
  std::optional<double> timeout;  // --timeout S: seconds a board may take
  int runs = 1;                   // --runs R: runs of each board (per board mode)
  std::string plot;               // --plot FILE.svg; "" for none
  bool suboptimal = false;        // --suboptimal: any solving answer is right
  GiveForm give = GiveForm::kAsWritten;
};

struct VaskOptions {
  bool help = false;
  bool version = false;
  bool optimal = false;
  bool check = false;  // --check: judge the moves of each line
  bool quiet = false;  // -q: no progress lines, no summary on stderr
  int threads = 0;     // -j: records solved at once (--bench: solvers); 0 = every core (--bench: 1)
  OutputFormat format = OutputFormat::kRecords;  // --format of --optimal, --check or --bench
  bool build_tables = false;                     // --build-tables: make them ready, say where
  bool bench = false;                            // --bench: drive another solver
  BenchRequest bench_request;
  TableOptions tables;                               // --tables, --table-dir
  MoveConvention moves = MoveConvention::kBlank;     // --moves: written by --optimal, read by
                                                     // --check and --bench
  NumbersFrame numbers = NumbersFrame::kBlankFirst;  // --numbers: the frame of sixteen numbers
  std::vector<std::string> positional;               // BOARD and TAG, or FILEs, as given
  BoardSize size{4, 4};                              // --size RxC: 4x4, or a small size (small/)
};

// The usage text (the text of --help).
void print_usage(std::FILE* out);

// The version line of --version.
void print_version(std::FILE* out);

// True for an argument of board shape: 16 characters, each a tile or the blank. Such an
// argument is always a board, never an option or a file.
bool board_shaped(const char* arg);

// The same for a board of `size` (R * C characters of its tiles and the blank).
bool board_shaped(const char* arg, BoardSize size);

// Reads argv into *options. On a bad command line (an unknown option, with a suggestion when
// one is close; a missing or bad value; an option that needs --optimal or --check without
// them; --check with --optimal or --build-tables, or with a --format other than records and
// json; --moves without --optimal, --check or --bench; --numbers with --build-tables; --bench
// with --optimal, --check or --build-tables, its options without it, --runs above 1 with
// --stream; a --size not served, or a small one with --tables or without --optimal, --check,
// --bench or --build-tables) prints "vask: " and the reason, then "Try 'vask --help'.", on stderr
// and returns false. Does not judge the positional arguments, nor read $PUZZLES_TABLES (only a run
// that uses the tables does: cli/table_options.h).
bool parse_vask_options(int argc, char** argv, VaskOptions* options);
