// Lines read from a solver's output, one read() at a time, so that a caller can wait for the
// descriptor with poll() and a deadline between reads.
//
// A line ends at a line feed, or at the end of the output for a last line without one; the line
// feed and any carriage returns before it are not part of the line. A line longer than
// `max_line` bytes is kept as its first `max_line` bytes and marked too long; the rest of it
// is read and dropped, so an endless line costs no more memory than that.
//
// Nothing here fails: a read error counts as the end of the output, and its errno is kept;
// memory running out throws.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

struct OutputLine {
  std::string text;
  bool too_long = false;
};

class LineReader {
 public:
  LineReader(int fd, size_t max_line) : fd_(fd), max_line_(max_line) {}

  enum class Read { kData, kNothingYet, kEnd };
  // One read() of what the descriptor holds (EINTR retried): kData when bytes came, kNothingYet
  // when a non-blocking descriptor had none (EAGAIN), kEnd at the end of the output or on an
  // error (also every call after that).
  Read read_some();

  // read_some() until a whole line waits to be taken, nothing more is there or the end, at most
  // kMostReads reads (4 MiB) at a time, so that a solver writing without end still lets its
  // caller's wait see the time limit, and a flood of short lines queues no more of them than
  // one read holds (a 64 KiB read of empty lines: 65,536 lines), not 4 MiB's worth.
  void read_available();

  // The most reads read_available makes at a time: 64 of 64 KiB.
  static constexpr int kMostReads = 64;

  // Takes the next whole line, when one has been read; after the end, the last line too when
  // it has no line feed.
  bool take_line(OutputLine* line);

  bool at_end() const { return at_end_; }
  size_t bytes_read() const { return bytes_read_; }
  int read_error() const { return read_error_; }

 private:
  void add(const char* bytes, size_t count);
  void end_line();

  int fd_;
  size_t max_line_;
  OutputLine partial_;  // the current line's kept bytes
  bool partial_started_ = false;
  std::deque<OutputLine> lines_;
  bool at_end_ = false;
  size_t bytes_read_ = 0;
  int read_error_ = 0;
};
