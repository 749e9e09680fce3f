// The console services the screen is drawn with: cursor moves, screen clears, direct writes and
// a key read without echo, on a Linux terminal (ECMA-48 sequences and termios).
//
// Ordering: standard output is flushed before every direct write, cursor move, clear and key
// read, so all output reaches the screen in the order the program issues it. Cursor moves and
// clears are sent only when standard output is a terminal; all text still goes to standard
// output, so a run with its output redirected produces plain text.
//
// Nothing here fails: write errors are ignored, as for every screen write, and a terminal
// that cannot be set up is read as a plain stream.
#pragma once

#include <cstddef>

// Gives standard output a static buffer (line-buffered on a terminal), so that no message ever
// needs the heap, not even after memory has run out. Call before any output.
void console_init();

// True when standard output is a terminal (looked up once).
bool output_is_terminal();

// Moves the cursor to (row, column), counted from 0 at the top left.
void set_cursor(int row, int column);

// Clears the whole screen: cursor home, then erase.
void clear_screen();

// Writes the characters to standard output at once, untranslated, after flushing what
// standard output holds.
void write_direct(const char* text, size_t length);

// Reads one key without echo and returns its code (the first byte of what the key sent), or -1
// at end of input. On a terminal it switches off canonical mode and echo for the read only; a
// key typed ahead, while echo was off or before, ends the read at once. Every byte still
// pending in the terminal's input after the key, the rest of a key that sends several (an
// arrow, F1) included, is discarded, so none of it reaches the shell after the program. The
// terminal's settings from before quiet_terminal_input or the read are restored on every way
// out: the key, Ctrl-C, Ctrl-\, SIGTERM and SIGHUP (which then end the process as they would
// have), and Ctrl-Z (the terminal is normal while stopped; the read resumes without echo when
// the process is continued in the foreground). Every continue finds the read's settings put
// back, after a SIGSTOP too. A signal the process was started with ignored stays ignored.
// Otherwise it reads one character from standard input's stream, the one the depth line was
// read from.
int read_key();

// From now until the next read_key ends, keys typed on standard input's terminal are not
// echoed (lines are still edited, and typed keys are kept for read_key). The terminal's
// settings are restored on every way out as read_key describes, and at exit() too. Does
// nothing when standard input is not a terminal.
void quiet_terminal_input();

// When standard output is a terminal smaller than `columns` x `rows`, says so on standard error
// (the screen drawn there will come out garbled), and again when the process exits, so that the
// warning can still be read after the screen has drawn over it. Otherwise, or when the size
// can't be learnt, says nothing.
void warn_if_terminal_smaller(int columns, int rows);
