// The status line: the one line of progress a run keeps at the foot of the terminal, on standard
// error, redrawn in place (a sample's boards found, a layer's share, a table build, a batch's
// records, a solve's bound). Every part of the process that shows progress draws it here, so
// that the terminal reads clean whatever writes to it and from whichever thread:
//   - A line is drawn as a carriage return, its text and an erase to the end of the line: it
//     replaces the line before it whole, and nothing of a longer one stays behind a shorter one.
//     Its text is cut to one column short of the terminal's width, read at each draw, so that it
//     never wraps onto a second row, which the next draw could not reach.
//   - Once status_line_own_stderr() has run (at the start of each program), every write to
//     standard error through stdio erases a drawn line first, so that a message starts at the
//     left margin on a line of its own. The message does not bring the line back: its owner
//     draws it again at its next update, below the message.
//   - Output that reaches the terminal another way (standard output) is written while a
//     StatusLineHold is alive: the line is erased, and no draw shows until the hold ends, so that
//     no board or report is written onto the end of a progress line.
//   - status_line_end writes a line that stays (a run's final figure), ended by a line feed.
//   - At the process's exit a line still drawn is erased.
// There is one line: two parts drawing at once replace each other's text. The callers decide
// whether to draw at all (standard error a terminal, not --quiet); this file never asks.
//
// Thread-safe, every function. Nothing here fails: a write to the terminal that fails is
// ignored, as a progress line is worth no failure of the run.
#pragma once

#include <string>

// Draws `text` (one line, no line feed; ASCII, one column a byte) as the status line, cut to
// the terminal's width, unless a hold is alive.
void status_line_draw(const std::string& text);

// Erases the status line when one is drawn.
void status_line_erase();

// Writes `text` (one line, no line feed) in the status line's place, erasing whatever was
// drawn there, and ends it with a line feed so that it stays, whole (wrapped where it is wider
// than the terminal); a hold does not keep it back.
void status_line_end(const std::string& text);

// From now on, every write to standard error through stdio (fprintf(stderr, ...) and the like,
// by any part of the program) erases a drawn status line first. Call once, at the program's
// start, before any thread starts: it replaces the `stderr` stream by one that writes through
// this file, unbuffered like the one it replaces, when standard error is a terminal (elsewhere
// no line is ever drawn, and stderr stays as it was).
void status_line_own_stderr();

// While alive (when `active`), the status line is erased and no draw shows, so that what the
// holder writes to the terminal by another way lands on lines of its own. Holds may overlap.
class StatusLineHold {
 public:
  explicit StatusLineHold(bool active = true);
  ~StatusLineHold();
  StatusLineHold(const StatusLineHold&) = delete;
  StatusLineHold& operator=(const StatusLineHold&) = delete;

 private:
  bool active_;
};
