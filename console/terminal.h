// The console services the screen is drawn with: cursor moves, screen clears, direct writes and
// a key read without echo, on a Linux terminal (ECMA-48 sequences and termios).
//
// Ordering: standard output is flushed before every direct write, cursor move, clear and key
// read, so all output reaches the screen in the order the program issues it. Cursor moves and
// clears are sent only when standard output is a terminal; all text still goes to standard
// output, so a run with its output redirected produces plain text.
#pragma once

#include <cstddef>

// Gives standard output a static buffer (line-buffered on a terminal), so that no message ever
// needs the heap, not even after memory has run out. Call before any output. Can't fail.
void console_init();

// True when standard output is a terminal (looked up once). Can't fail.
bool output_is_terminal();

// Moves the cursor to (row, column), counted from 0 at the top left. Can't fail.
void set_cursor(int row, int column);

// Clears the whole screen: cursor home, then erase. Can't fail.
void clear_screen();

// Writes the characters to standard output at once, untranslated, after flushing what
// standard output holds. Write errors are ignored, as for every screen write. Can't fail.
void write_direct(const char* text, size_t length);

// Reads one key without echo and returns its code, or -1 at end of input. On a terminal it
// switches off canonical mode and echo for the read only (typed-ahead keys are kept) and
// restores the terminal on every way out, signals included. Otherwise it reads one character
// from standard input's stream, the one the depth line was read from. Can't fail.
int read_key();
