// The inputs of a vask batch: the files named on the command line, each in turn ("-" is
// standard input), or standard input alone when none is named. Lines are judged one at a time
// (vask/record_lines.h; for vask --check, vask/check_lines.h with the moves that follow each
// board), and handed out as items in input order, each with its line number.
//
// Messages name the input: "vask: FILE: line N: ..." for a named file, "vask: line N: ..." for
// the standard input read by default (the words vask always used). Nothing here fails: an input
// that cannot be opened or read becomes an item that says so, and the reading goes on with the
// next input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "batch/board_numbers.h"
#include "judge/move_text.h"

// How the lines are read: sixteen numbers in `frame`; with `with_moves` (vask --check) each line
// is a line of vask/check_lines.h, its moves read in `convention`.
struct BatchReading {
  bool with_moves = false;
  NumbersFrame frame = NumbersFrame::kBlankFirst;
  MoveConvention convention = MoveConvention::kBlank;
};

struct BatchItem {
  enum class Kind { kRecord, kBadLine, kInputError };
  Kind kind = Kind::kRecord;
  std::string board;          // kRecord: the board, checked
  bool has_tag = false;       // kRecord: the line held a tag
  int level = 0;              // kRecord: the tag's N
  bool numbers_form = false;  // kRecord: the board came in the numeric form
  long line = 0;              // kRecord, kBadLine: the line's number in its input, from 1
  std::string file;           // kRecord, kBadLine: with several inputs, the input's name as given
                              // ("-" for standard input); "" with one
  std::string label;          // kRecord, kBadLine: "FILE: line N" with several inputs, else
                              // "line N" (FILE "standard input" for "-")
  std::string input;          // with moves: the board as the line wrote it ("" when none found)
  std::string moves;          // kRecord, with moves: the moves as written ("" for none)
  MoveReading reading;        // kRecord, with moves: the moves read, the blank's in our frame
  std::string reason;         // kBadLine: why, without where
  std::string message;        // kBadLine, kInputError: the line for stderr, ending in a newline
};

class BatchInputs {
 public:
  // `paths` empty: standard input alone, as vask reads it without arguments.
  explicit BatchInputs(std::vector<std::string> paths, BatchReading reading = {});
  ~BatchInputs();
  BatchInputs(const BatchInputs&) = delete;
  BatchInputs& operator=(const BatchInputs&) = delete;

  // The next record, bad line or input failure; false when every input is done (empty lines,
  // comments and, with moves, the summary lines of vask are skipped).
  bool next(BatchItem* item);

  // True once an input could not be opened or read.
  bool input_failed() const { return input_failed_; }

  // True once an input has been read to its end.
  bool any_input_read() const { return any_read_; }

  // True when one of the inputs is standard input and that is a terminal: its lines are typed
  // as the batch runs, so no progress line is drawn over them. When its turn comes, one line
  // on standard error says that boards are read from it until Ctrl-D.
  bool reads_terminal() const;

  // The lines that may hold a record (neither empty nor comments, nor, with moves, the summary
  // lines of vask) over all inputs, when every input is a regular file that can be read;
  // counted without moving any input's position.
  std::optional<uint64_t> count_lines() const;

 private:
  bool open_next();
  void close_current();

  std::vector<std::string> paths_;  // "" stands for the default standard input
  BatchReading reading_;
  size_t next_path_ = 0;
  std::FILE* file_ = nullptr;
  std::string where_;  // the message prefix of the current input
  std::string name_;   // the current input's name in messages
  RecordLine line_;
  bool input_failed_ = false;
  bool any_read_ = false;
};
