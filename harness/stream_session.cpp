#include "harness/stream_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "harness/deadline.h"

namespace {

// Writes `text` to the solver's non-blocking input before `deadline`: kReady when all of it
// went (or the solver can no longer read it, which its end will show), else how the wait ended.
Wake offer(SolverProcess* process, const std::string& text, const Deadline& deadline, int stop_fd) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t wrote = process->write_input(text.data() + at, text.size() - at);
    if (wrote > 0) {
      at += static_cast<size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno != EAGAIN) return Wake::kReady;  // EPIPE: it has closed its input
    // Its input is full: it has not read the lines before this one yet.
    pollfd fds[2] = {{process->input(), POLLOUT, 0}, {process->ended(), POLLIN, 0}};
    const Wake wake = wait_for(fds, deadline, stop_fd);
    if (wake != Wake::kReady) return wake;
    if (fds[1].revents != 0) return Wake::kReady;
  }
  return Wake::kReady;
}

}  // namespace

StreamSession::~StreamSession() {
  if (process_ != nullptr && process_->running()) {
    process_->end_group();
    process_->reap();
  }
}

ProcessEnd StreamSession::reap() {
  const ProcessEnd end = process_->reap();
  ++usage_.processes;
  usage_.cpu_seconds += end.cpu_seconds;
  usage_.max_rss_bytes = std::max(usage_.max_rss_bytes, end.max_rss_bytes);
  reader_.reset();
  process_.reset();
  return end;
}

RunRecord StreamSession::ask(const std::string& input, const RunLimits& limits) {
  RunRecord record;
  if (gone_) return record;  // kNotRun
  if (process_ == nullptr) {
    process_ = std::make_unique<SolverProcess>();
    record.error = process_->start(command_);
    if (!record.error.empty()) {
      process_.reset();
      record.end = RunEnd::kNotStarted;
      return record;
    }
    fcntl(process_->input(), F_SETFL, fcntl(process_->input(), F_GETFL) | O_NONBLOCK);
    reader_ = std::make_unique<LineReader>(process_->output(), kMaxAnswerBytes);
  }
  const BenchClock::time_point start = BenchClock::now();
  const Deadline deadline = Deadline::after(start, limits.timeout);
  Wake wake = offer(process_.get(), input + "\n", deadline, limits.stop_fd);
  OutputLine line;
  bool have_line = false;
  bool ended = false;  // its end has been seen, and what it wrote before has been read
  while (wake == Wake::kReady) {
    if (reader_->take_line(&line)) {
      have_line = true;
      break;
    }
    if (ended || reader_->at_end()) break;  // no line can come any more
    pollfd fds[2] = {{process_->output(), POLLIN, 0}, {process_->ended(), POLLIN, 0}};
    wake = wait_for(fds, deadline, limits.stop_fd);
    if (wake != Wake::kReady) break;
    if (fds[0].revents != 0 || fds[1].revents != 0) reader_->read_available();
    ended = fds[1].revents != 0;
  }
  record.seconds = seconds_between(start, BenchClock::now());
  record.any_output = reader_->bytes_read() > 0;
  if (have_line) {
    record.end = RunEnd::kAnswered;
    record.answer = std::move(line.text);
    record.answer_too_long = line.too_long;
    return record;
  }
  // Whatever stopped the wait, this solver is done: it ended, closed its output, ran out of
  // time or was stopped.
  process_->end_group();
  record.process = reap();
  if (wake == Wake::kReady) {
    record.end = RunEnd::kFailed;
    gone_ = true;
  } else {
    record.end = wake == Wake::kStop ? RunEnd::kInterrupted : RunEnd::kTimedOut;
  }
  return record;
}

void StreamSession::finish(double grace, int stop_fd) {
  if (process_ == nullptr) return;
  process_->close_input();
  pollfd fds[1] = {{process_->ended(), POLLIN, 0}};
  if (wait_for(fds, Deadline::after(BenchClock::now(), grace), stop_fd) != Wake::kReady)
    process_->end_group();
  reap();
}
