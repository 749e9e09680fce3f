#include "vask/bench_report.h"

#include <tbb/parallel_for.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "batch/board_numbers.h"
#include "bounds/bound_ladder.h"
#include "cli/stdout_error.h"
#include "cli/thread_limits.h"
#include "cli/thread_team.h"
#include "engine/exit_status.h"
#include "engine/packed_board.h"
#include "harness/bench_driver.h"
#include "harness/bench_result.h"
#include "harness/bench_stop.h"
#include "harness/bench_summary.h"
#include "harness/svg_plot.h"
#include "vask/batch_progress.h"
#include "vask/solution_check.h"

namespace {

// The board's line for the solver, in the form of `give`.
bool given_as_numbers(const BenchBoard& board, GiveForm give) {
  return give == GiveForm::kNumbers || (give == GiveForm::kAsWritten && board.numbers_form);
}

std::string solver_line(const BenchBoard& board, GiveForm give) {
  return given_as_numbers(board, give) ? board_numbers_text(board.board.c_str()) : board.board;
}

// At most 40 bytes of an answer, to quote it: bytes outside printable ASCII shown as '?'.
std::string quoted(const std::string& answer) {
  std::string shown = answer.substr(0, 40);
  for (char& c : shown)
    if (c < 0x20 || c > 0x7E) c = '?';
  return "\"" + shown + (answer.size() > 40 ? "...\"" : "\"");
}

// The judge of one answer.
//
// The moves are read as --check reads them: the blank's moves U D L R, "-" or nothing for
// none, blanks around them ignored; in the numeric form's frame when the solver was given the
// numbers. The verdict and its words are those of --check (vask/solution_check.h), so that the
// two judges cannot drift apart; the one verdict --check has no word for is an answer shorter
// than a tag taken on trust.
JudgedAnswer judge_answer(const BenchBoard& board, GiveForm give, const RunRecord& run) {
  JudgedAnswer judged;
  if (run.answer_too_long) {
    judged.text = "unreadable answer (a line of over 1 MiB)";
    return judged;  // kUnreadable
  }
  const size_t start = run.answer.find_first_not_of(" \t");
  const size_t end = run.answer.find_last_not_of(" \t");
  std::string moves = start == std::string::npos ? "" : run.answer.substr(start, end + 1 - start);
  if (moves == "-") moves.clear();
  if (moves.find_first_not_of("UDLR") != std::string::npos) {
    judged.text = "unreadable answer " + quoted(run.answer) + " (the blank's moves U D L R)";
    return judged;
  }
  SolutionCheck check;
  check.board = board.board;
  check.has_tag = board.tag.has_value();
  check.tag = board.tag.value_or(0);
  check.moves = moves;
  check.shortest = board.shortest;
  judge_moves(pack_board(board.board.c_str()),
              given_as_numbers(board, give) ? moves_in_numbers_frame(moves) : moves, &check);
  judged.length = check.length;
  if (check.first_illegal > 0) {
    judged.verdict = Verdict::kIllegal;
  } else if (!check.solves) {
    judged.verdict = Verdict::kNotSolving;
  } else if (check.length < check.shortest) {
    judged.verdict = Verdict::kBelowTag;
    judged.text = std::to_string(check.length) + " moves: solves in fewer moves than its tag (" +
                  std::to_string(check.shortest) + "): the tag is wrong";
    return judged;
  } else {
    judged.verdict = check.length > check.shortest ? Verdict::kLonger : Verdict::kShortest;
  }
  // check_line writes "BOARD[ Level_N]: VERDICT\n"; the bench's line has its own start.
  const std::string line = check_line(check, OutputFormat::kRecords);
  const size_t words = line.find(": ") + 2;
  judged.text = line.substr(words, line.size() - 1 - words);
  return judged;
}

// The result of board `board` before its runs are settled.
BoardResult result_of(const BenchBoard& board, bool several_inputs) {
  BoardResult result;
  result.file = several_inputs ? board.input : "";
  result.line = board.line;
  result.board = board.board;
  result.tag = board.tag;
  result.shortest = board.shortest;
  return result;
}

// True when the first run of the bench says /bin/sh found nothing to run: status 127 (not
// found) or 126 (found, not executable) without a byte of output.
bool command_missing(const RunRecord& run) {
  return run.end == RunEnd::kFailed && !run.process.signalled && !run.any_output &&
         (run.process.status == 127 || run.process.status == 126);
}

// What the solvers of --stream used, as a line of the summary.
std::string stream_usage_text(const std::vector<SessionUsage>& streams) {
  SessionUsage all;
  for (const SessionUsage& usage : streams) {
    all.processes += usage.processes;
    all.cpu_seconds += usage.cpu_seconds;
    all.max_rss_bytes = std::max(all.max_rss_bytes, usage.max_rss_bytes);
  }
  char text[200];
  std::snprintf(text, sizeof text, "Solver: %d %s, cpu %s in all, at most %.1f MB\n", all.processes,
                all.processes == 1 ? "process" : "processes", seconds_text(all.cpu_seconds).c_str(),
                static_cast<double>(all.max_rss_bytes) / 1e6);
  return text;
}

}  // namespace

BenchBoards read_bench_boards(BatchInputs* inputs, bool several_inputs) {
  BenchBoards read;
  read.several_inputs = several_inputs;
  BatchItem item;
  while (inputs->next(&item)) {
    if (item.kind != BatchItem::Kind::kRecord) {
      std::fputs(item.message.c_str(), stderr);
      if (item.kind == BatchItem::Kind::kBadLine) read.bad_line = true;
      continue;
    }
    BenchBoard board;
    board.input = item.input;
    board.line = item.line;
    board.board = item.board;
    if (item.has_tag) board.tag = item.level;
    board.numbers_form = item.numbers_form;
    board.shortest = item.has_tag ? item.level : -1;
    read.boards.push_back(std::move(board));
  }
  read.input_failed = inputs->input_failed();
  return read;
}

bool needs_solving(const BenchBoards& boards) {
  for (const BenchBoard& board : boards.boards)
    if (!board.tag) return true;
  return false;
}

void solve_untagged(BenchBoards* boards, BoundLadder* ladder, int threads, bool quiet) {
  std::vector<BenchBoard*> untagged;
  for (BenchBoard& board : boards->boards)
    if (!board.tag) untagged.push_back(&board);
  const bool shown = progress_wanted(quiet);
  if (shown)
    std::fprintf(stderr, "vask: solving %zu %s without a tag first\n", untagged.size(),
                 untagged.size() == 1 ? "board" : "boards");
  BatchProgress progress(shown, untagged.size());
  progress.show();
  ThreadTeam team(threads_within_limits(threads, 0));
  team.run([&] {
    tbb::parallel_for(size_t{0}, untagged.size(), [&](size_t k) {
      BoundLadder::Solved how;
      // A board that passed the checks of vask has a solution.
      untagged[k]->shortest =
          ladder->solve(pack_board(untagged[k]->board.c_str()), {}, &how)->length;
      progress.step();
    });
  });
  progress.finish();
}

namespace {

// The bench's report as it goes: each board's line written as it is delivered, the summary and
// the plot of the boards done, and what went wrong on the way.
struct BenchReport {
  BenchReport(const BenchBoards& boards, const BenchRequest& bench, OutputFormat format_,
              bool quiet_)
      : read(boards),
        request(bench),
        format(format_),
        quiet(quiet_),
        progress(progress_wanted(quiet_), boards.boards.size()),
        summary(bench.suboptimal) {}

  // Judges and writes board k's line; false to stop the bench (the solver cannot be started,
  // the shell found no command, standard output failed).
  bool board_done(size_t k, const BoardRuns& runs) {
    const RunRecord& first = runs.runs.front();
    if (first.end == RunEnd::kNotStarted) {
      progress.message("vask: " + first.error + "\n");
      start_failed = true;
      return false;
    }
    if (k == 0 && command_missing(first)) {
      progress.message("vask: --bench: /bin/sh found nothing to run in '" + request.command +
                       "' (status " + std::to_string(first.process.status) + ": " +
                       (first.process.status == 127 ? "not found" : "not executable") + ")\n");
      missing = true;
      return false;
    }
    const BenchBoard& board = read.boards[k];
    BoardResult result = result_of(board, read.several_inputs);
    settle_board(
        runs, request.timeout,
        [&](const RunRecord& run) { return judge_answer(board, request.give, run); }, &result);
    progress.before_output();
    const std::string line =
        format == OutputFormat::kJson ? result_json_line(result) : result_text_line(result);
    std::fputs(line.c_str(), stdout);
    if (std::fflush(stdout) != 0) keep_stdout_error();
    progress.after_output();
    progress.step();
    summary.add(result);
    results.push_back(std::move(result));
    if (std::ferror(stdout)) output_failed = true;
    return !output_failed;
  }

  // The summary: on standard output in text, on standard error in JSON (not when quiet).
  void write_summary(const DriveEnd& end) {
    std::string text = summary.text();
    if (request.stream && !end.streams.empty()) text += stream_usage_text(end.streams);
    if (format == OutputFormat::kRecords) {
      std::fputs(text.c_str(), stdout);
      if (std::fflush(stdout) != 0) keep_stdout_error();
      if (std::ferror(stdout)) output_failed = true;
    } else if (!quiet) {
      for (size_t at = 0; at < text.size();) {
        const size_t next = text.find('\n', at) + 1;
        std::fprintf(stderr, "vask: %s", text.substr(at, next - at).c_str());
        at = next;
      }
    }
  }

  // The plot, replaced whole; false, with the reason said, when it cannot be written.
  bool write_plot() {
    const std::string svg =
        bench_plot_svg(results, summary, "vask --bench " + request.command, request.suboptimal);
    const int error = write_bench_plot(request.plot, svg);
    if (error != 0)
      std::fprintf(stderr, "vask: cannot write %s: %s\n", request.plot.c_str(),
                   std::strerror(error));
    return error == 0;
  }

  const BenchBoards& read;
  const BenchRequest& request;
  const OutputFormat format;
  const bool quiet;
  BatchProgress progress;
  BenchSummary summary;
  std::vector<BoardResult> results;
  bool output_failed = false;
  bool start_failed = false;
  bool missing = false;
};

}  // namespace

int report_bench(const BenchBoards& read, const BenchRequest& request, int solvers,
                 OutputFormat format, bool quiet) {
  std::vector<std::string> lines;
  for (const BenchBoard& board : read.boards)
    lines.push_back(solver_line(board, request.give));
  DriveSettings settings;
  settings.command = request.command;
  settings.stream = request.stream;
  settings.timeout = request.timeout;
  settings.solvers = solvers;
  settings.runs = request.runs;
  if (request.timeout) settings.stream_grace = std::min(settings.stream_grace, *request.timeout);

  BenchReport report(read, request, format, quiet);
  std::optional<BenchStop> stop;
  try {
    stop.emplace();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "vask: %s\n", error.what());  // "cannot make the stop pipe: REASON"
    return kExitIoError;
  }
  report.progress.show();
  const DriveEnd end = drive_bench(lines, settings, &*stop, [&](size_t k, const BoardRuns& runs) {
    return report.board_done(k, runs);
  });
  const int stop_signal = stop->signal();
  stop.reset();  // the signals get their former actions back
  report.progress.finish();
  if (!end.error.empty()) {
    std::fprintf(stderr, "vask: %s\n", end.error.c_str());
    report.start_failed = true;
  }
  if (end.interrupted)
    std::fprintf(stderr, "vask: interrupted: %zu of %zu boards done\n", report.results.size(),
                 read.boards.size());
  const bool stopped_early = report.missing || report.start_failed;
  if (!report.output_failed && !stopped_early) report.write_summary(end);
  const bool plot_failed = !request.plot.empty() && !stopped_early && !report.write_plot();
  if (end.interrupted) {
    // Ended by the signal that stopped it, as the shell expects of an interrupted program.
    std::fflush(stdout);
    std::signal(stop_signal, SIG_DFL);
    raise(stop_signal);
    _exit(128 + stop_signal);  // not reached unless the signal is blocked
  }
  // A reader of standard output that went away ends vask quietly by SIGPIPE, as it does without
  // --bench (the bench ignored the signal only while its solvers ran).
  if (report.output_failed && kept_stdout_error() == EPIPE) raise(SIGPIPE);
  if (report.output_failed || report.start_failed || plot_failed || read.input_failed)
    return kExitIoError;
  if (report.summary.not_right() > 0) return kExitWrongSolution;
  if (read.bad_line || report.missing) return kExitUsage;
  return kExitOk;
}
