// The progress of a table build on stderr, from a thread of its own while the build runs
// (counted in what a build takes: budget/counted_thread.h): on a terminal the status line
// (progress/status_line.h), rewritten twice a second and erased at the end, elsewhere (a log) a
// line of its own every 10 s. Each gives the share of the table's entries settled, the level,
// the time so far and, once there is a rate to go by, the time left at the rate measured so
// far, over this table and `later` entries of tables still to build after it:
//   PROGRAM: NAME: 45% of the UNIT, level L, 6 s, about 7 s left
//
// Nothing here fails: a report whose thread cannot start shows nothing, and the build goes on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "budget/counted_thread.h"
#include "tables/pattern_tables.h"

class BuildReport {
 public:
  // Shows nothing unless `on`. `name` names the table ("pattern table 12345678"), `unit` its
  // entries ("placements"); `total` entries are settled when it is built.
  BuildReport(bool on, const std::string& program, const std::string& name, const char* unit,
              uint64_t total, uint64_t later, const BuildProgress& progress);
  ~BuildReport();
  BuildReport(const BuildReport&) = delete;
  BuildReport& operator=(const BuildReport&) = delete;

 private:
  void run();

  const std::string program_;
  const std::string name_;
  const char* const unit_;
  const uint64_t total_;
  const uint64_t later_;
  const BuildProgress& progress_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  CountedThread thread_;
};
