// The lines of vask --check: a board and the moves a solver found for it. A line is one of
//   BATCH_LINE [MOVES]   any form of a batch line (vask/record_lines.h: a record, a bare board,
//                        sixteen numbers, each with or without a tag), then the moves
//   BOARD[ Level_N]: [L moves] MOVES[ (...)]
//                        a line of vask --optimal, whose count and note in brackets are left
//                        out
//   {"board":B,"tag":N or null,"moves":M,...}
//                        a JSON line of vask --optimal (keys beside these are left out)
// and lines of blanks, comments (#) and the summaries vask writes (a first field "Records:" or
// "Solutions:") are skipped. MOVES is the rest of the line, read by judge/move_text.h in the
// convention given; "-" or nothing is no moves. The moves of a board in the numeric form are in
// that form's frame (batch/board_numbers.h), those of any other board in ours.
//
// A line whose board cannot be found or read is unreadable, with its reason; a line whose moves
// cannot be read keeps its board and says why its moves are not moves.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <string>

#include "batch/batch_file.h"
#include "batch/board_numbers.h"
#include "judge/move_text.h"
#include "small/board_size.h"

struct CheckLine {
  enum class Kind { kSkipped, kUnreadable, kSolution };
  Kind kind = Kind::kSkipped;
  std::string board;          // kSolution: the board in our notation, checked
  std::string input;          // the board as the line wrote it ("" when none was found)
  bool has_tag = false;       // kSolution: the line holds a tag
  int tag = 0;                // kSolution: its N
  bool numbers_form = false;  // kSolution: the board came as sixteen numbers
  std::string moves;          // kSolution: the moves as written ("" when the line has none)
  MoveReading reading;        // kSolution: the moves read, the blank's in our frame
  std::string reason;         // kUnreadable: why, quoting what was written
};

// The moves `text` a solver wrote for a board, read in `convention` (judge/move_text.h) into the
// blank's moves of our frame: for a board it was given in the numeric form (`numbers_form`) the
// letters are in that form's `frame` and are turned into ours.
MoveReading read_solution_moves(const std::string& text, MoveConvention convention,
                                bool numbers_form, NumbersFrame frame);

// Reads `line` (its text as read_record_line left it), sixteen numbers in `frame` and the moves
// in `convention`. For a board of `size` other than 4x4 (small/) the board is R * C characters
// of that size's notation, or R * C numbers.
CheckLine read_check_line(const RecordLine& line, NumbersFrame frame, MoveConvention convention,
                          BoardSize size = BoardSize{4, 4});
