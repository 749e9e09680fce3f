// Runs the real programs as a user would without a terminal: input piped in, output captured.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

struct ProgramRun {
  std::string out;          // everything written to standard output
  std::string err;          // everything written to standard error
  int status;               // exit status, or 128 + signal when killed
  double cpu_seconds = 0;   // user + system time of the program and its threads (wait4)
  double wall_seconds = 0;  // from just before its start to its end
};

struct RunOptions {
  std::string dir;                     // working directory ("" keeps the current one)
  uint64_t data_limit_bytes = 0;       // RLIMIT_DATA for the program (0: unchanged)
  uint64_t file_size_limit_bytes = 0;  // RLIMIT_FSIZE for the program (0: unchanged)
  std::string input_path = "";         // opened as standard input instead of `input`
  uint64_t address_limit_bytes = 0;    // RLIMIT_AS for the program (0: unchanged)
  // Standard descriptors (0, 1, 2) closed for the program, as `2>&-` would close them.
  std::vector<int> closed = {};
  // Set for the program on top of the tests' own environment (support/test_home.cpp: their
  // home, cache and tables): "NAME=VALUE", or "NAME" to unset.
  std::vector<std::string> environment = {};
};

// Starts `program` with `args`, feeds `input` to its standard input (then end of input) and
// waits for it to end.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const RunOptions& options);

// The lines of `text`, without their line feeds (a last line without one included).
std::vector<std::string> lines_of(const std::string& text);

// The lines "vask BOARD Level_N" of a batch file's content, in file order.
std::vector<std::string> batch_records(const std::string& content);

// Reads from `fd` until `text` has arrived (with "" until the end) or the stream ends, and
// returns what was read. Each wait is bounded (two minutes) only to keep a broken program from
// hanging the test.
std::string read_until(int fd, const std::string& text);

// The user time of process `pid` so far, in clock ticks (field 14 of /proc/PID/stat; 0 when it
// cannot be read).
long cpu_ticks(pid_t pid);
