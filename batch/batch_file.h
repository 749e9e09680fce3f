// The batch file format: one record "\nvask BOARD Level_N" per board, every newline written as
// CR LF, no header and no final line break; a file without records is empty. Each record is a
// command line of vask, so a batch file can be solved as it is. This module writes the records
// (for puzzles) and reads them back (for vask); nothing else knows the format.
//
// The writer needs no heap (a static buffer and plain system calls), so it works after memory
// has run out. Nothing here fails unless its comment says how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "batch/board_numbers.h"
#include "engine/search_context.h"

inline constexpr char kBatchFileName[] = "Puzzles.dat";

// The most bytes a record takes: CR LF, "vask ", the board, " Level_" and a 16-bit level.
inline constexpr size_t kRecordMaxBytes = 2 + 5 + kBoardChars + 7 + 6;

// Writes the record of `board` at `level`, CR LF first, into `out` (kRecordMaxBytes at least,
// no terminator) and returns its length.
size_t format_record(char* out, const char* board, int level);

// The records replace the file at a path whole or not at all, as batch/replace_file.h
// describes: they go into a new file in the same folder, which takes the final name only when
// every write, the fsync and the close have succeeded; a symbolic link is followed and kept; a
// device or a FIFO is written in place. One file is written at a time.

// Opens `path` for the records. Returns false when it cannot be opened (errno tells why: a
// folder of that name, a file or folder without write permission, a FIFO without a reader);
// nothing was created or changed then.
bool batch_open(const char* path);

// Adds one record for every node of `list`, head first, whose g equals `level`, and returns how
// many. The list is only read. A failed write is remembered for batch_close.
uint64_t batch_write_level(const ListCell* list, int16_t level);

// Writes what is buffered and makes the records the file's content. Returns true when every
// write, the fsync, the close and the rename succeeded. Otherwise returns false with errno set
// to the first failure (EFBIG past a file-size limit, ENOSPC on a full file system): the new
// file is removed and the old file at the path is left exactly as it was (written in place, a
// device or FIFO has taken what was written before the failure).
bool batch_close();

// The lines of a batch file are read one at a time with their true numbers. A line ends at a
// line feed or at the end of input. Every byte counts, NUL bytes included, so a NUL never hides
// the rest of its line or shifts the numbers of later lines. A line is read whole up to
// kMaxLineBytes bytes before its line feed (carriage returns included), enough for a solution of
// hundreds of thousands of moves; the bytes beyond are skipped and the line is marked too long.
inline constexpr size_t kMaxLineBytes = size_t{1} << 20;

struct RecordLine {
  long number = 0;        // 1 for the first line; read_record_line counts on
  std::string text;       // the line without its line feed and final CRs
  bool too_long = false;  // more than kMaxLineBytes bytes before the line feed
  bool has_nul = false;   // a NUL byte among the line's bytes
  int read_error = 0;     // errno of a failed read, 0 when none
};

// Reads the next line of `in` into *line and adds 1 to line->number. Returns false at the end
// of input, and on a read error (then line->read_error is the errno; the partial line is
// dropped).
bool read_record_line(std::FILE* in, RecordLine* line);

// One record line as vask reads it. The fields are separated by blanks or tabs; a line is one of
//   vask BOARD TAG     a record as puzzles writes it (TAG: Level_N)
//   vask BOARD         the same without a tag
//   BOARD [TAG]        a bare board, with or without a tag
//   N1 ... N16 [TAG]   the numeric form of batch/board_numbers.h (sixteen numbers 0..15), read
//                      in the frame the caller names
// where TAG is "Level_N" or a bare decimal N (the distance the board is said to be at), and
// a line whose first field starts with '#' is a comment.
struct BatchRecord {
  const char* board;               // the board field, not yet checked as a board
  const char* tag;                 // the tag field, nullptr when the line has none
  int level;                       // N of the tag, when the tag is good
  char numbers_board[kBoardSize];  // the board of a line in the numeric form (board points here)
};

enum class RecordShape : uint8_t {
  kEmpty,      // nothing but blanks: skipped
  kComment,    // the first field starts with '#': skipped
  kRecord,     // one of the forms above with a good tag or none: *record is filled
  kNotRecord,  // none of the forms above
  kBadTag,     // a record whose tag field is not a tag (record->tag says which)
};

// Cuts `line` (line end already removed) into its fields in place and judges it; sixteen
// numbers are read in `frame`. The fields of *record point into `line` (or into
// record->numbers_board).
RecordShape parse_record_line(char* line, BatchRecord* record,
                              NumbersFrame frame = NumbersFrame::kBlankFirst);

// Reads a number of the numeric form, one or two decimal digits 0..15, into *value; false for
// anything else.
bool numbers_field(const char* text, int* value);

// Reads a tag: "Level_N" as parse_level_tag does, or a bare N of the same range. Returns false
// for anything else.
bool parse_tag(const char* text, int* level);

// Reads a level tag "Level_N" (N decimal, optional '-', within 16 bits) into *level. Returns
// false for anything else.
bool parse_level_tag(const char* text, int* level);
