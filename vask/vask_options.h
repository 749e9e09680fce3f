// vask's command line, read with CLI11.
//
//   vask [-q] [--numbers N] [BOARD [TAG] | FILE...]
//   vask --optimal [-j N] [--format F] [--moves M] [--numbers N] [-q] [--tables T]
//                  [--table-dir DIR] [BOARD [TAG] | FILE...]
//   vask --check [-j N] [--format records|json] [--moves M] [--numbers N] [-q] [--tables T]
//                [--table-dir DIR] [FILE...]
//   vask --build-tables [--tables T] [--table-dir DIR]
//   vask -h | --help        vask --version
//
// BOARD is a board of 16 characters or sixteen numbers (each an argument). `--` ends the
// options, so that a board or file starting with '-' can follow it.
//
// Nothing here fails unless marked.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batch/board_numbers.h"
#include "cli/output_format.h"
#include "cli/table_options.h"
#include "judge/move_text.h"

struct VaskOptions {
  bool help = false;
  bool version = false;
  bool optimal = false;
  bool check = false;                             // --check: judge the moves of each line
  bool quiet = false;                             // -q: no progress lines, no summary on stderr
  int threads = 0;                                // -j: records solved at once; 0 = every core
  OutputFormat format = OutputFormat::kRecords;   // --format of --optimal or --check
  bool build_tables = false;                      // --build-tables: make them ready, say where
  TableOptions tables;                            // --tables, --table-dir
  MoveConvention moves = MoveConvention::kBlank;  // --moves: written by --optimal, read by --check
  NumbersFrame numbers = NumbersFrame::kBlankFirst;  // --numbers: the frame of sixteen numbers
  std::vector<std::string> positional;               // BOARD and TAG, or FILEs, as given
};

// The usage text (the text of --help).
void print_usage(std::FILE* out);

// The version line of --version.
void print_version(std::FILE* out);

// True for an argument of board shape: 16 characters, each a tile or the blank. Such an
// argument is always a board, never an option or a file.
bool board_shaped(const char* arg);

// Reads argv into *options. On a bad command line (an unknown option, with a suggestion when
// one is close; a missing or bad value; an option that needs --optimal or --check without
// them; --check with --optimal or --build-tables, or with a --format other than records and
// json; --moves without --optimal or --check; --numbers with --build-tables) prints
// "vask: " and the reason, then "Try 'vask --help'.", on stderr and returns false.
// Does not judge the positional arguments, nor read $PUZZLES_TABLES (only a run that uses the
// tables does: cli/table_options.h).
bool parse_vask_options(int argc, char** argv, VaskOptions* options);
