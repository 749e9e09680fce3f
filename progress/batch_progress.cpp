/*
 * Counts the records done and keeps a progress line current from two sides: step() redraws as
 * records finish, and a ticker thread redraws while none do. Both work under mutex_, which is
 * taken before the status line's own lock. Output to a terminal is bracketed by before_output()
 * and after_output(), and finish() replaces the line with a final count.
 */
#include "progress/batch_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "progress/status_line.h"

bool progress_wanted(bool quiet) {
  return !quiet && isatty(STDERR_FILENO) == 1;
}

std::string human_duration(double seconds) {
  // Rounding comes before the unit is chosen, so 59.6 gives "1 min 0 s" and not "60 s". Negative
  // input counts as 0.
  const long total = std::lround(std::max(0.0, seconds));
  char text[64];
  if (total < 60) {
    std::snprintf(text, sizeof text, "%ld s", total);
  } else if (total < 3600) {
    std::snprintf(text, sizeof text, "%ld min %ld s", total / 60, total % 60);
  } else {
    // Leftover seconds are dropped here: 7799 gives "2 h 9 min".
    std::snprintf(text, sizeof text, "%ld h %ld min", total / 3600, total / 60 % 60);
  }
  return text;
}

BatchProgress::BatchProgress(std::string program, bool shown, std::optional<uint64_t> total)
    : program_(std::move(program)),
      shown_(shown),
      total_(total),
      output_on_terminal_(shown && isatty(STDOUT_FILENO) == 1),
      start_(std::chrono::steady_clock::now()) {
  if (!shown_) return;
  try {
    ticker_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      // The wait releases mutex_ while it sleeps and ends the loop once stopping_ is set. The age
      // test below skips a tick when step() has drawn recently.
      while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
        if (!writing_output_ &&
            std::chrono::steady_clock::now() - last_drawn_ >= std::chrono::milliseconds(900)) {
          draw();
        }
      }
    });
  } catch (const std::system_error&) {  // no thread: the line is drawn per record only
  }
}

BatchProgress::~BatchProgress() {
  stop_ticking();
  const std::lock_guard<std::mutex> lock(mutex_);
  erase();
}

// Call without mutex_ held: the ticker needs it to wake and leave, so join() would never return. A
// second call, as from the destructor after finish(), finds nothing to join.
void BatchProgress::stop_ticking() {
  if (!ticker_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  ticker_.join();
}

void BatchProgress::show() {
  const std::lock_guard<std::mutex> lock(mutex_);
  draw();
}

void BatchProgress::before_output() {
  if (!output_on_terminal_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  writing_output_ = true;
  std::fflush(stdout);
  hold_.emplace();
}

void BatchProgress::after_output() {
  if (!output_on_terminal_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  writing_output_ = false;
  // Buffered output must reach the terminal while the hold still keeps the line away.
  std::fflush(stdout);
  hold_.reset();
  draw();
}

void BatchProgress::erase() {
  if (!drawn_) return;
  status_line_erase();
  drawn_ = false;
}

void BatchProgress::draw() {
  if (!shown_ || finished_) return;
  status_line_draw(text());
  drawn_ = true;
  last_drawn_ = std::chrono::steady_clock::now();
}

void BatchProgress::message(const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  erase();
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  if (!writing_output_) draw();
}

void BatchProgress::step() {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  if (!shown_ || writing_output_) return;
  const bool last = total_ && done_ == *total_;
  if (last || !drawn_ ||
      std::chrono::steady_clock::now() - last_drawn_ >= std::chrono::milliseconds(100)) {
    draw();
  }
}

void BatchProgress::finish() {
  stop_ticking();
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!shown_ || finished_) return;
  finished_ = true;
  // Keeps the destructor's erase() from touching the final line.
  drawn_ = false;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  status_line_end(program_ + ": " + std::to_string(done_) + (done_ == 1 ? " record" : " records") +
                  " in " + human_duration(elapsed.count()));
}

std::string BatchProgress::text() const {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  const double seconds = elapsed.count();
  std::string line = program_ + ": " + std::to_string(done_);
  if (total_) line += " of " + std::to_string(*total_);
  // The noun follows the total when it is known: "1 of 40 records".
  line += (total_ ? *total_ : done_) == 1 ? " record" : " records";
  if (done_ > 0 && seconds > 0) {
    const double rate = static_cast<double>(done_) / seconds;
    char figure[64];
    std::snprintf(figure, sizeof figure, ", %.*f a second",
                  rate >= 100  ? 0
                  : rate >= 10 ? 1
                               : 2,
                  rate);
    line += figure;
    // The guard keeps the unsigned subtraction from wrapping once done_ passes the total. With 10
    // of 40 done in 20 s, the rate is 0.5 and 30 / 0.5 gives "about 1 min 0 s left".
    if (total_ && *total_ >= done_) {
      line += ", about " + human_duration(static_cast<double>(*total_ - done_) / rate) + " left";
    }
  }
  line += ", " + human_duration(seconds) + " so far";
  return line;
}
