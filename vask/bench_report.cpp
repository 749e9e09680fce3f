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
#include "engine/exit_status.h"
#include "engine/packed_board.h"
#include "harness/bench_driver.h"
#include "harness/bench_result.h"
#include "harness/bench_stop.h"
#include "harness/bench_summary.h"
#include "harness/svg_plot.h"
#include "judge/reading_hint.h"
#include "judge/solution_verdict.h"
#include "progress/batch_progress.h"
#include "small/small_board.h"
#include "vask/check_lines.h"
#include "vask/optimal_report.h"
#include "vask/solution_check.h"

namespace {

// True when the solver is given board `board` as its sixteen numbers.
bool given_as_numbers(const BenchBoard& board, GiveForm give) {
  return give == GiveForm::kNumbers || (give == GiveForm::kAsWritten && board.numbers_form);
}

// The board's line for the solver: our notation, or the numbers in the frame of --numbers.
std::string solver_line(const BenchBoard& board, const BenchSettings& settings) {
  if (!given_as_numbers(board, settings.request.give)) return board.board;
  if (settings.size == BoardSize{4, 4})
    return board_numbers_text(board.board.c_str(), settings.frame);
  SmallBoard small;
  read_board(board.board, settings.size, &small);  // checked when its line was read
  return board_numbers(small, settings.frame);
}

// The judge of one answer: its moves read as --check reads a line's (in the convention of
// --moves, in the frame of the numbers when the board was given so), replayed on the board and
// judged against its shortest length by the judge of --check, so that the two modes cannot
// drift apart. A wrong answer that would be shortest with every move turned round is counted in
// *hint.
JudgedAnswer judge_answer(const BenchBoard& board, const BenchSettings& settings,
                          const RunRecord& run, ReadingHint* hint) {
  const bool numbers = given_as_numbers(board, settings.request.give);
  MoveReading reading;
  if (run.answer_too_long) {
    reading.problem = "a line of over 1 MiB";
  } else {
    reading = read_solution_moves(run.answer, settings.convention, numbers, settings.frame);
  }
  SolutionFacts facts;
  facts.readable = reading.problem.empty();
  facts.problem = reading.problem;
  if (facts.readable) facts.replay = replay_solution(board.board, settings.size, reading);
  facts.shortest = board.shortest;
  facts.has_tag = board.tag.has_value();
  facts.tag = board.tag.value_or(0);
  JudgedAnswer judged;
  if (facts.readable) judged.length = facts.replay.length;
  // Every solution of a board has the parity of its distance, so a solution proves a tag taken
  // on trust wrong when it is shorter than the tag, of the other parity, or the tag is below 0.
  const int over = facts.replay.length - facts.shortest;
  if (facts.replay.solves && (over < 0 || over % 2 != 0 || facts.shortest < 0)) {
    // The line is not at its tag, and the board's shortest length is known only to be at most
    // this answer's.
    const int length = facts.replay.length;
    judged.verdict = Verdict::kNotAtTag;
    judged.text = std::to_string(length) + (length == 1 ? " move" : " moves") +
                  ": not at its tag (shortest at most " + std::to_string(length) + ")";
    return judged;
  }
  judged.verdict = verdict_of(facts);
  judged.text = verdict_text(facts);
  if (right_when_turned(board.board, settings.size, reading, facts)) {
    ++hint->turned;
    if (numbers && settings.frame == NumbersFrame::kBlankFirst) ++hint->turned_numbers;
  }
  return judged;
}

// The result of board `board` before its runs are settled.
BoardResult result_of(const BenchBoard& board) {
  BoardResult result;
  result.label = board.label;
  result.file = board.file;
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

BenchBoards read_bench_boards(BatchInputs* inputs) {
  BenchBoards read;
  BatchItem item;
  while (inputs->next(&item)) {
    if (item.kind != BatchItem::Kind::kRecord) {
      std::fputs(item.message.c_str(), stderr);
      if (item.kind == BatchItem::Kind::kBadLine) read.bad_line = true;
      continue;
    }
    BenchBoard board;
    board.label = item.label;
    board.file = item.file;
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

void solve_untagged(BenchBoards* boards, BoundLadder* ladder, bool quiet) {
  std::vector<BenchBoard*> untagged;
  for (BenchBoard& board : boards->boards)
    if (!board.tag) untagged.push_back(&board);
  const bool shown = progress_wanted(quiet);
  if (shown)
    std::fprintf(stderr, "vask: solving %zu %s without a tag first\n", untagged.size(),
                 untagged.size() == 1 ? "board" : "boards");
  BatchProgress progress("vask", shown, untagged.size());
  progress.show();
  tbb::parallel_for(size_t{0}, untagged.size(), [&](size_t k) {
    BoundLadder::Solved how;
    // A board that passed the checks of vask has a solution.
    untagged[k]->shortest = ladder->solve(pack_board(untagged[k]->board.c_str()), {}, &how)->length;
    progress.step();
  });
  progress.finish();
}

void solve_untagged(BenchBoards* boards, const DistanceTable& table, BoardSize size) {
  for (BenchBoard& board : boards->boards) {
    if (board.tag) continue;
    SolvedBoard solved;
    solved.board = board.board;
    solve_from_table(&solved, table, size);
    board.shortest = solved.length;
  }
}

namespace {

// The bench's report as it goes: each board's line written as it is delivered, the summary and
// the plot of the boards done, and what went wrong on the way.
struct BenchReport {
  BenchReport(const BenchBoards& boards, const BenchSettings& settings_)
      : read(boards),
        settings(settings_),
        request(settings_.request),
        format(settings_.format),
        quiet(settings_.quiet),
        progress("vask", progress_wanted(settings_.quiet), boards.boards.size()),
        summary(settings_.request.suboptimal) {}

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
    BoardResult result = result_of(board);
    settle_board(
        runs, request.timeout,
        [&](const RunRecord& run) { return judge_answer(board, settings, run, &hint); }, &result);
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

  // The summary: on standard output in text, on standard error in JSON (not when quiet); then
  // the hint, when wrong answers would be shortest read the other way round (not when quiet).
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
    const std::string hint_text =
        reading_hint_text(hint, settings.convention, settings.size.squares());
    if (!hint_text.empty() && !quiet) std::fprintf(stderr, "vask: %s\n", hint_text.c_str());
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
  const BenchSettings& settings;
  const BenchRequest& request;
  const OutputFormat format;
  const bool quiet;
  BatchProgress progress;
  BenchSummary summary;
  ReadingHint hint;
  std::vector<BoardResult> results;
  bool output_failed = false;
  bool start_failed = false;
  bool missing = false;
};

}  // namespace

int report_bench(const BenchBoards& read, const BenchSettings& settings) {
  const BenchRequest& request = settings.request;
  std::vector<std::string> lines;
  for (const BenchBoard& board : read.boards)
    lines.push_back(solver_line(board, settings));
  DriveSettings drive;
  drive.command = request.command;
  drive.stream = request.stream;
  drive.timeout = request.timeout;
  drive.solvers = settings.solvers;
  drive.runs = request.runs;
  if (request.timeout) drive.stream_grace = std::min(drive.stream_grace, *request.timeout);

  BenchReport report(read, settings);
  std::optional<BenchStop> stop;
  try {
    stop.emplace();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "vask: %s\n", error.what());  // "cannot make the stop pipe: REASON"
    return kExitIoError;
  }
  report.progress.show();
  const DriveEnd end = drive_bench(lines, drive, &*stop, [&](size_t k, const BoardRuns& runs) {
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
