// The generation run of `puzzles`: the status screen, the depth prompt, one goal-to-source pass
// with a target no board matches, and the filing of the boards reached at that depth.
//
// Nothing here fails unless marked: the pass ends the process when memory runs out.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads one line from `in` into `buffer` (17 bytes): at most the first 16 characters are kept,
// the rest of a longer line is read and dropped, the line end is dropped and the result is
// terminated. At end of input with nothing read the buffer is the empty string. Returns false
// when no line could be read at all. A read error ends the line as the end of input does;
// ferror(in) tells the two apart.
bool read_depth_line(std::FILE* in, char* buffer);

// The depth of a typed line: blanks and tabs skipped, one optional '+' or '-', then decimal
// digits up to the first other character; no digits give 0. Keeps the low 16 bits of the value
// for any number of digits, so "-1" gives 65535.
uint16_t convert_depth(const char* text);

// Readies ctx for a generation pass as the program does at start: the goal board in
// goal_record, every search list and table empty (what earlier passes left is recycled through
// reset_search), node numbering and counters at 0, the child slots marked empty (g and h -1),
// and source and choice boards of sixteen '-', which no board equals. depth_limit is the
// caller's to set.
void prepare_generation();

// Runs the generation pass: goal to source (direction 1) with the source board as the target,
// so the pass runs until open_list is empty. Returns found (always 0). Ends the process when
// memory runs out, as every pass does.
int16_t run_generation_pass();

// Runs the whole generation: warns on standard error when the terminal is smaller than 80x25,
// clears the screen, prepares ctx, draws the status screen twice, asks for the depth, runs the
// pass with the terminal's echo off, files Puzzles.dat and waits for a key. Returns the exit
// status of a complete run (0), or 1 when standard input could not be read (a message on
// standard error says why; no pass runs and Puzzles.dat is not touched). The other failures end
// the process on their own paths (file error 1, memory 3, board error 4).
int run_generation();

// The generation of `depth` without the screen (puzzles --depth N): the same pass and the same
// Puzzles.dat as typing N at the prompt of run_generation, then, unless `quiet`, one line on
// stderr saying how many boards were filed. No screen, no prompt, no key wait, nothing on
// standard output. Returns 0, or 1 when Puzzles.dat could not be opened or written (the reason
// on stderr; the old file is kept). When memory runs out the process files what it has taken
// and ends with status 3 (console/memory_stop.h).
int run_generation_at_depth(int depth, bool quiet);
