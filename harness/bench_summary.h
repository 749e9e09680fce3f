// The summary of a bench: per distance (a board's shortest length) the boards, how many were
// right, wrong and timed out, and the median and largest of their seconds; then the same over
// every board. Right is shortest, or with `suboptimal` any answer that solves (the moves over
// the shortest then counted); wrong is every other verdict but a time-out. A timed-out board's
// seconds are those it had when it was stopped.
//
// The text, one line a distance in increasing order, then the totals:
//   "Distance D: B boards, R right, W wrong, T timed out; median X s, max Y s"
//   "Bench: B boards, R right, W wrong, T timed out; median X s, max Y s"
// with "R right (K longer, M moves over the shortest)" under suboptimal.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "harness/bench_result.h"

struct SummaryRow {
  long boards = 0;
  long right = 0;
  long wrong = 0;
  long timed_out = 0;
  long longer = 0;        // under suboptimal: right answers longer than the shortest
  long excess_moves = 0;  // and their moves over it, in all
  double median_seconds = 0;
  double max_seconds = 0;
};

class BenchSummary {
 public:
  explicit BenchSummary(bool suboptimal) : suboptimal_(suboptimal) {}

  void add(const BoardResult& result);

  // The rows by distance, in increasing order, and the totals; rows() is empty before add.
  std::map<int, SummaryRow> rows() const;
  SummaryRow totals() const;

  long boards() const { return all_counts_.row.boards; }
  // Boards whose verdict is not right (time-outs included).
  long not_right() const;

  std::string text() const;

 private:
  struct Counts {
    SummaryRow row;
    std::vector<double> seconds;
  };
  static SummaryRow finished(const Counts& counts);
  std::string row_text(const SummaryRow& row) const;

  bool suboptimal_;
  std::map<int, Counts> by_distance_;
  Counts all_counts_;
};
