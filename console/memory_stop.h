// The statistics block and the orderly stop when memory runs out.
//
// Nothing here fails unless marked: out_of_memory_stop never returns.
#pragma once

#include <cstdint>

#include "engine/out_of_memory.h"

// What the stop does besides reporting: the generator blanks its work area, files what it has
// taken and waits for keys; the generator without a screen (puzzles --depth) files what it has
// taken and says so on stderr; the solver only reports (it never writes the batch file).
enum class StopMode : uint8_t { kGeneration, kPlainGeneration, kSolver };

extern StopMode stop_mode;  // kGeneration unless a program says otherwise

// Prints the five statistics lines (clock from start_time to end_time, expansions and depths
// in each direction, moves considered, nodes made), each starting with its own newline.
void print_statistics();

// out_of_memory_stop (declared in engine/out_of_memory.h, defined here) ends the run in order
// when an allocation of the search has failed, from inside the failing call, with every list
// and table well formed. Needs no heap: takes the end time, then, for the generator, blanks the
// work area, prints "\n*** no heap space ***\n" and the statistics, files closed_list at
// depth_limit into Puzzles.dat, resets the search and waits for a key; for the solver, prints
// the message and the statistics only; for the generator without a screen, files as the
// generator does (file_puzzles_plain) and prints one line on stderr. Exits with status 3
// (status 1 when the batch file cannot be written). Never returns.
