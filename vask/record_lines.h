// Judging the record lines of a batch file for vask: the forms of batch/batch_file.h, the board
// checks of vask, and the reason a line is refused. The lines of vask --check, which add moves,
// are read by vask/check_lines.h with the same checks.
//
// A refusal quotes what the user wrote, never a board converted from it: the board field, the
// sixteen numbers of the numeric form, the tag or the whole line (a line over kQuotedLineBytes
// bytes is quoted by its start and its length). A line that starts with a byte-order mark is
// told so.
//
// Nothing here fails.
#pragma once

#include <string>

#include "batch/batch_file.h"
#include "batch/board_numbers.h"

// Why a board cannot be solved ("bad board \"B\": reason", from board_problem, then
// board_is_solvable), or "" when it can.
std::string board_refusal(const char* board);

// Why the board of sixteen numbers `numbers` (as written, each 0-15), read in `frame` into
// `board`, cannot be solved ("bad board \"NUMBERS\": reason"): a number given twice, or the other
// parity, which names the goal of `frame` and, when the other frame reads the numbers, that
// frame's option; "" when it can.
std::string numbers_refusal(const std::string& numbers, const char* board, NumbersFrame frame);

// Every form a batch line takes, as the messages name them.
inline constexpr char kLineForms[] =
    "vask BOARD [TAG], BOARD [TAG] or 16 numbers 0-15 [TAG]; TAG is Level_N or N";

// The longest line a message quotes whole.
inline constexpr size_t kQuotedLineBytes = 255;

// `text` as a message quotes it: whole up to kQuotedLineBytes bytes, else its first 60 bytes,
// "..." and its length in bytes.
std::string quoted_line(const std::string& text);

// Why `line` is no line at all, whatever its form: too long, a NUL byte, a byte-order mark at
// its start; "" when it may be read.
std::string line_problem(const RecordLine& line);

// True for a field that may be meant as a board: 16 characters, or nothing but board characters
// (digits, A-F in either case and '-'), so that its refusal can say what is wrong with the board;
// any other field is no board at all.
bool board_like(const std::string& field);

// A record line judged: empty (nothing but blanks) or a comment, bad, or a record whose board
// passed the checks of vask (board_problem, board_is_solvable).
enum class RecordKind { kEmpty, kBad, kRecord };

struct JudgedRecord {
  const char* board = nullptr;  // kRecord: the board, pointing into the line or *record
  bool has_tag = false;         // kRecord: the line holds a tag
  int level = 0;                // kRecord: the tag's N
  bool numbers_form = false;    // kRecord: the board came as the 16 numbers of the numeric form
  std::string reason;           // kBad: why, without where it is
  std::string message;          // kBad: "vask: " `where` "line N: " and the reason, for stderr
};

// Judges `line` in the forms of parse_record_line, sixteen numbers read in `frame`. `where`
// names the input in messages ("" for the standard input vask reads by default, else
// "FILE: "). For a record points judged->board into line->text (which it cuts into fields) or
// into *record.
RecordKind judge_record_line(RecordLine* line, const std::string& where, NumbersFrame frame,
                             BatchRecord* record, JudgedRecord* judged);
