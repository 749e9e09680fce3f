// vask --bench: another solver driven over a set of boards (the driver of harness/), each of
// its answers judged against a shortest length, its times kept, the summary and the plot
// written.
//
// The boards are the records of a batch (vask/batch_inputs.h), read whole before the first run;
// a line's tag is taken as its board's shortest length, and the boards without one are solved
// first with the optimal solver on every core. A board goes to the solver as its line wrote it
// (the board, or its sixteen numbers) or as --give says, and its answer is read in that form's
// frame. Each board's line is written, in input order, as soon as it and the boards before it
// are done (text or JSON: harness/bench_result.h), then the summary (harness/bench_summary.h:
// on standard output in text, on standard error in JSON, not with --quiet) and the plot.
//
// Nothing here fails but as each function's status says; memory running out throws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/output_format.h"
#include "vask/batch_inputs.h"
#include "vask/vask_options.h"

class BoundLadder;

// A board of the bench, from its input line.
struct BenchBoard {
  std::string input;  // the input's name (BatchItem::input)
  long line = 0;
  std::string board;  // checked, in this project's notation
  std::optional<int> tag;
  bool numbers_form = false;  // the line gave the sixteen numbers
  int shortest = -1;          // the tag, or the optimal solver's length; -1 until known
};

struct BenchBoards {
  std::vector<BenchBoard> boards;
  bool bad_line = false;      // a line was not a record (said on standard error)
  bool input_failed = false;  // an input could not be opened or read (said)
  bool several_inputs = false;
};

// Reads every record of `inputs`, saying each bad line and failed input on standard error.
BenchBoards read_bench_boards(BatchInputs* inputs, bool several_inputs);

// True when a board has no tag, so that the optimal solver must find its length first.
bool needs_solving(const BenchBoards& boards);

// Solves each board without a tag on `ladder`, on up to `threads` threads, and sets its
// shortest length; progress on a terminal unless `quiet`.
void solve_untagged(BenchBoards* boards, BoundLadder* ladder, int threads, bool quiet);

// Runs the bench. Returns kExitIoError when an input or standard output failed, the solver
// could not be started or the plot could not be written; else kExitWrongSolution when an
// answer was not right (or timed out, or its solver failed); else kExitUsage when a line was
// bad or the shell found no command to run; else kExitOk. Ctrl-C (or SIGTERM, SIGHUP) ends the
// solvers, writes the summary of the boards done (and the plot) and ends the process by that
// signal; standard output without a reader ends the solvers and then the process by SIGPIPE.
int report_bench(const BenchBoards& boards, const BenchRequest& request, int solvers,
                 OutputFormat format, bool quiet);
