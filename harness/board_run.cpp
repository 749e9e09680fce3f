#include "harness/board_run.h"

#include <unistd.h>

#include <cerrno>

#include "harness/deadline.h"
#include "harness/line_reader.h"

namespace {

// Writes the whole of `text` to the solver's input. A solver that ends or closes its input
// without reading it makes the write fail (EPIPE): that is its business, and its answer is
// judged all the same.
void offer(SolverProcess* process, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t wrote = process->write_input(text.data() + at, text.size() - at);
    if (wrote <= 0) return;
    at += static_cast<size_t>(wrote);
  }
}

// Keeps the first line of `reader` that holds more than blanks as the answer; takes and drops
// every other line, so that the output costs no memory beyond that line.
void take_answer(LineReader* reader, RunRecord* record, bool* have_answer) {
  OutputLine line;
  while (reader->take_line(&line)) {
    if (*have_answer || line.text.find_first_not_of(" \t\r") == std::string::npos) continue;
    record->answer = std::move(line.text);
    record->answer_too_long = line.too_long;
    *have_answer = true;
  }
}

// Reads what the output holds, as LineReader::read_available does, but takes the lines after
// every read, so that a solver writing endless short lines costs one read's lines at most.
void read_answer(LineReader* reader, RunRecord* record, bool* have_answer) {
  for (int reads = 0; reads < LineReader::kMostReads; ++reads) {
    const LineReader::Read read = reader->read_some();
    take_answer(reader, record, have_answer);
    if (read != LineReader::Read::kData) return;
  }
}

}  // namespace

RunRecord run_board(const std::string& command, const std::string& input, const RunLimits& limits) {
  RunRecord record;
  SolverProcess process;
  const BenchClock::time_point start = BenchClock::now();
  record.error = process.start(command);
  if (!record.error.empty()) {
    record.end = RunEnd::kNotStarted;
    return record;
  }
  const Deadline deadline = Deadline::after(start, limits.timeout);
  // A board's line is far smaller than a pipe's buffer: it is written at once, whatever the
  // solver does.
  offer(&process, input + "\n");
  process.close_input();
  LineReader reader(process.output(), kMaxAnswerBytes);
  bool have_answer = false;
  BenchClock::time_point end;
  for (;;) {
    pollfd fds[2] = {{process.ended(), POLLIN, 0},
                     {reader.at_end() ? -1 : process.output(), POLLIN, 0}};
    const Wake wake = wait_for(fds, deadline, limits.stop_fd);
    end = BenchClock::now();
    if (wake != Wake::kReady) {
      process.end_group();
      record.end = wake == Wake::kStop ? RunEnd::kInterrupted : RunEnd::kTimedOut;
      break;
    }
    if (fds[1].revents != 0) read_answer(&reader, &record, &have_answer);
    if (fds[0].revents != 0) {
      // Everything the shell wrote before it ended is in the pipe now (a pipe holds 64 KiB at
      // most); what a process it left behind writes later is not its answer.
      read_answer(&reader, &record, &have_answer);
      record.end = RunEnd::kAnswered;
      break;
    }
  }
  record.seconds = seconds_between(start, end);
  record.any_output = reader.bytes_read() > 0;
  record.process = process.reap();
  record.has_usage = true;
  if (record.end == RunEnd::kAnswered && (record.process.signalled || record.process.status != 0))
    record.end = RunEnd::kFailed;
  return record;
}
