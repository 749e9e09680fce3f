// Where the boards of an exact-layer run go (puzzles/exact_run.h, puzzles/small_exact_run.h):
// standard output for "-", else the path, replaced whole or not at all (batch/replace_file.h),
// or written through the descriptor it names (/dev/stdout, /dev/fd/N, the file open as standard
// output), a FIFO's reader waited for. Bytes bound for a terminal are written with the status
// line out of their way (progress/status_line.h).
//
// Nothing here fails but as each function's status says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/replace_file.h"

class OutputSink {
 public:
  explicit OutputSink(const std::string& path);
  // Gives up what was not committed: a new file is removed, the old one kept.
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Opens the output: 0 or the errno of the failure. `wait_notice` (not null) goes to stderr
  // before waiting for a FIFO's reader.
  int open(const std::string& path, const char* wait_notice);

  // True when the bytes go straight to their destination (standard output, a descriptor, a
  // device, a FIFO), so that a failure may leave part of them there.
  bool in_place() const;

  // The free room where the bytes go; false when that is no file.
  bool room(uint64_t* free_bytes) const;

  // Writes `size` bytes: 0 or the errno of the failure.
  int put(const char* data, size_t size);

  // Makes the output final: 0 or the errno of the failure (the old file is then kept).
  int commit();

  void abort();

 private:
  bool to_stdout_;
  bool on_terminal_ = false;  // the bytes go to a terminal
  bool done_ = false;
  ReplaceFile file_{};
};

// The name a message gives the output at `path`: "standard output" for "-", else the path.
std::string output_name(const std::string& path);

// What a failed run leaves at `path`, for the end of its message: "<name> may hold part of the
// records" when its bytes went straight there (`in_place`, as OutputSink::in_place says), else
// "nothing was written" (a file is kept as it was).
std::string left_by_failure(bool in_place, const std::string& path);
