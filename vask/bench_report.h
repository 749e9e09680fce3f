// vask --bench: another solver driven over a set of boards (the driver of harness/), each of
// its answers judged against a shortest length by the judge of --check, its times kept, the
// summary and the plot written.
//
// The boards are the records of a batch (vask/batch_inputs.h, numbers read in the frame of
// --numbers), of 4x4 or of the small size of --size (small/), read whole before the first run; a
// line's tag is taken as its board's shortest length, and the boards without one are solved
// first: with the optimal solver for 4x4, from the size's table of exact distances for a small
// size. A board goes to the solver as its line wrote it (the board, or its numbers) or as --give
// says, the numbers in the frame of --numbers; its answer is read as moves in the convention of
// --moves and, for a board given as numbers, in that frame (vask/check_lines.h's
// read_solution_moves), then replayed and judged (judge/solution_verdict.h): the verdicts and their
// words are those of --check. An answer that solves its board in fewer moves than the tag, or in
// a count of the other parity (every solution of a board has the parity of its distance), or any
// answer that solves a board tagged below 0, proves the tag wrong: "not at its tag", as --check
// says of such a line, with the shortest known only to be at most that answer's length. Each
// board's line is written, in input order, as soon as it and the boards before it are done (text or
// JSON: harness/bench_result.h), then the summary (harness/bench_summary.h: on standard output in
// text, on standard error in JSON, not with
// --quiet), the hint of judge/reading_hint.h when wrong answers would be shortest read the
// other way round (standard error, not with --quiet), and the plot.
//
// Nothing here fails but as each function's status says; memory running out throws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/board_numbers.h"
#include "cli/output_format.h"
#include "judge/move_text.h"
#include "small/board_size.h"
#include "vask/batch_inputs.h"
#include "vask/vask_options.h"

class BoundLadder;
struct DistanceTable;

// A board of the bench, from its input line.
struct BenchBoard {
  std::string label;  // "line N", or "FILE: line N" with several inputs (BatchItem::label)
  std::string file;   // with several inputs, the input as given; else "" (BatchItem::file)
  long line = 0;
  std::string board;  // checked, in this project's notation (of the bench's size)
  std::optional<int> tag;
  bool numbers_form = false;  // the line gave the board's numbers
  int shortest = -1;          // the tag, or the optimal solver's length; -1 until known
};

struct BenchBoards {
  std::vector<BenchBoard> boards;
  bool bad_line = false;      // a line was not a record (said on standard error)
  bool input_failed = false;  // an input could not be opened or read (said)
};

// Reads every record of `inputs`, saying each bad line and failed input on standard error.
BenchBoards read_bench_boards(BatchInputs* inputs);

// True when a board has no tag, so that the optimal solver must find its length first.
bool needs_solving(const BenchBoards& boards);

// Solves each board without a tag on `ladder`, on the threads of the calling task arena, and
// sets its shortest length; progress on a terminal unless `quiet`.
void solve_untagged(BenchBoards* boards, BoundLadder* ladder, bool quiet);

// Sets the shortest length of each board without a tag, boards of the small `size`, from its
// distance table (small/distance_table.h).
void solve_untagged(BenchBoards* boards, const DistanceTable& table, BoardSize size);

// How the bench runs and reads its solver.
struct BenchSettings {
  BenchRequest request;
  int solvers = 1;  // -j: solvers at once
  OutputFormat format = OutputFormat::kRecords;
  NumbersFrame frame = NumbersFrame::kBlankFirst;      // --numbers: boards given as numbers
  MoveConvention convention = MoveConvention::kBlank;  // --moves: the answers' letters
  bool quiet = false;
  BoardSize size{4, 4};  // --size: the boards' size (4x4, or a small one)
};

// Runs the bench. Returns kExitIoError when an input or standard output failed, the solver
// could not be started or the plot could not be written; else kExitWrongSolution when an
// answer was not right (or timed out, or its solver failed); else kExitUsage when a line was
// bad or the shell found no command to run; else kExitOk. Ctrl-C (or Ctrl-\, SIGTERM, SIGHUP) ends
// the solvers, writes the summary of the boards done (and the plot) and ends the process by that
// signal; standard output without a reader ends the solvers and then the process by SIGPIPE.
int report_bench(const BenchBoards& boards, const BenchSettings& settings);
