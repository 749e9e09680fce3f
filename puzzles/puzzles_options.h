// The command line of puzzles. Without arguments (or with `--` alone, either with --size 4x4)
// puzzles is the interactive generation run; with --depth N it is the same generation without
// the screen (puzzles/generation.h); with --exact D an exact-layer run (puzzles/exact_run.h); or a
// help or version request.
//
// Nothing here fails: a command line that cannot be used is a status, as parse_puzzles_options
// says.
#pragma once

#include <cstdint>
#include <string>

#include "batch/board_numbers.h"
#include "cli/output_format.h"
#include "cli/table_options.h"
#include "small/board_size.h"

// How --sample draws its boards (puzzles/exact_run.h): chosen by depth and count, from the streamed
// breadth-first layer, or by rejection with the optimal solver.
enum class SampleMethod { kAuto, kLayer, kRejection };

struct PuzzlesOptions {
  int depth = -1;                                // --depth N: 0..80, the generation without screen
  int exact = -1;                                // --exact D: 0..80; a small size's up to INT_MAX
  std::string exact_text;                        // --exact D as typed
  std::string output = "Puzzles.dat";            // -o/--output FILE; "-" is standard output
  int threads = 0;                               // -j/--threads N: 1..1024; 0 = every core
  bool quiet = false;                            // -q/--quiet: no progress lines
  uint64_t sample = 0;                           // --sample N: N >= 1; 0 = the whole layer
  bool seed_given = false;                       // --seed S given
  uint64_t seed = 0;                             // --seed S: any 64-bit value
  SampleMethod method = SampleMethod::kAuto;     // --method: how a sample is drawn
  OutputFormat format = OutputFormat::kRecords;  // --format F of --exact
  NumbersFrame numbers = NumbersFrame::kBlankFirst;  // --numbers: the frame of --format numbers
  double max_hours = 1;                              // --max-hours H: longer samples are refused
  TableOptions tables;                               // --tables, --table-dir: the solver's bound
  BoardSize size{4, 4};                              // --size RxC: 4x4, or a small size (small/)
};

// The line that refuses a --sample of `count` (as typed) larger than layer `depth` holds:
// "--sample 11 is more than the 10 boards of layer 3".
std::string sample_too_large_line(const std::string& count, int depth);

// True when the arguments ask for the interactive generation run: none, or `--` alone, once a
// single --size naming 4x4 (the default) before any `--` is set aside, so that `--size 4x4`
// changes nothing. Reads nothing but the arguments.
bool asks_for_interactive_run(int argc, char** argv);

// Parses the arguments of a --depth or an exact-layer run into *options. Returns -1 when the run
// should go ahead. Otherwise it has printed what was asked and returns the exit status: 0 after
// --help (usage on standard output) or --version (1 when standard output could not be written),
// 2 (kExitUsage) after a bad command line — an unknown option (with a suggestion when one is
// close), a stray argument, a missing, malformed or out-of-range number, an option that needs
// --exact without it, --exact with --depth, a --size not served or with an option that only
// 4x4 has (with a small --size, a D past 80 is left to the run, which knows the size's diameter) —
// with one line naming what is wrong and "Try 'puzzles --help'." on standard error. Reads and
// writes no file. Throws nothing.
int parse_puzzles_options(int argc, char** argv, PuzzlesOptions* options);
