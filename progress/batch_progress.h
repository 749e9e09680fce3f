// The progress line of a batch of records on standard error ("PROGRAM: 3 of 40 records, ..."):
// records done, the total when it is known, the rate and the time left, drawn as the status line
// (progress/status_line.h) after each record and once a second while a record takes long, so
// that a slow solve still shows the run is alive.
//
// It is shown only when asked for (stderr a terminal and not --quiet). The batch's messages
// go through message(), which draws the line again below them; the status line erases it
// before any other message. While standard output is being written (between before_output and
// after_output, when it is a terminal too) the line is held off. Without it shown, the class
// only passes the lines through and starts no thread.
//
// Thread-safe: the once-a-second redraw runs on a thread of its own, and every call takes the
// same lock. Nothing here fails; write errors of the progress line itself are ignored.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "progress/status_line.h"

// True when progress lines should be shown: standard error is a terminal and not `quiet`.
bool progress_wanted(bool quiet);

class BatchProgress {
 public:
  // `program` starts the line ("vask").
  BatchProgress(std::string program, bool shown, std::optional<uint64_t> total);
  // A batch that ends early (memory ran out) leaves no progress line behind.
  ~BatchProgress();
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // Draws the line now (the start of a batch: 0 records done).
  void show();

  // Call before writing to standard output, and after_output() after: when standard output
  // is a terminal too, the progress line is erased for the output and drawn again below it.
  void before_output();
  void after_output();

  // Writes `text` (whole lines) on standard error.
  void message(const std::string& text);

  // Counts one more line dealt with (a record solved or a bad line) and redraws, at most ten
  // times a second but always for the last line of a known total.
  void step();

  // Erases the progress line for good and, when shown, writes the final count and time.
  void finish();

 private:
  std::string text() const;
  void erase();  // the callers hold mutex_
  void draw();
  void stop_ticking();

  const std::string program_;
  const bool shown_;
  const std::optional<uint64_t> total_;
  const bool output_on_terminal_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t done_ = 0;
  bool drawn_ = false;
  bool writing_output_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  std::optional<StatusLineHold> hold_;  // while standard output is written to the terminal
  std::chrono::steady_clock::time_point last_drawn_;
  std::thread ticker_;
};

// A duration as a person reads it: "45 s", "3 min 5 s", "2 h 10 min".
std::string human_duration(double seconds);
