// The generation run of `puzzles`: the status screen, the depth prompt, one goal-to-source pass
// with a target no board matches, and the filing of the boards reached at that depth.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads one line from `in` into `buffer` (17 bytes): at most the first 16 characters are kept,
// the rest of a longer line is read and dropped, the line end is dropped and the result is
// terminated. At end of input with nothing read the buffer is the empty string. Returns false
// when no line could be read at all. Can't fail otherwise.
bool read_depth_line(std::FILE* in, char* buffer);

// The depth of a typed line: blanks and tabs skipped, one optional '+' or '-', then decimal
// digits up to the first other character; no digits give 0. Keeps the low 16 bits of the value
// for any number of digits, so "-1" gives 65535. Can't fail.
uint16_t convert_depth(const char* text);

// Runs the whole generation: clears the screen, prepares ctx, draws the status screen twice,
// asks for the depth, runs the pass, files Puzzles.dat and waits for a key. Returns the exit
// status of a complete run (0); the failures end the process on their own paths (file error 1,
// memory 3, board error 4).
int run_generation();
