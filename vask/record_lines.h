// Judging the record lines of a batch file for vask: the forms of batch/batch_file.h (and, for
// vask --check, the moves that follow them), the board checks of vask, and the reason a line
// is refused.
//
// A refusal quotes what the user wrote, never a board converted from it: the board field, the
// sixteen numbers of the numeric form, the tag, the moves or the whole line. A line that starts
// with a byte-order mark is told so.
//
// Nothing here fails.
#pragma once

#include <string>

#include "batch/batch_file.h"

// Why a board cannot be solved ("bad board \"B\": reason", from board_problem, then
// board_is_solvable), or "" when it can.
std::string board_refusal(const char* board);

// Every form a batch line takes, as the messages name them.
inline constexpr char kLineForms[] =
    "vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is Level_N or N";

// A record line judged: empty (nothing but blanks) or a comment, bad, or a record whose board
// passed the checks of vask (board_problem, board_is_solvable).
enum class RecordKind { kEmpty, kBad, kRecord };

struct JudgedRecord {
  const char* board = nullptr;  // kRecord: the board, pointing into the line or *record
  bool has_tag = false;         // kRecord: the line holds a tag
  int level = 0;                // kRecord: the tag's N
  bool numbers_form = false;    // kRecord: the board came as the 16 numbers of the numeric form
  std::string moves;            // kRecord with moves: the moves as written ("" for "-")
  std::string message;          // kBad: why, "vask: " `where` "line N: ...\n", for stderr
};

// Judges `line` in the forms of parse_record_line. `where` names the input in messages ("" for
// the standard input vask reads by default, else "FILE: "). With `with_moves` (vask --check) a
// record is one of those forms followed by one more field, the blank's moves: letters U, D, L
// and R, or "-" for none; they are not judged here. For a record points judged->board into
// line->text (which it cuts into fields) or into *record.
RecordKind judge_record_line(RecordLine* line, const std::string& where, bool with_moves,
                             BatchRecord* record, JudgedRecord* judged);
