/*
 * Tallies board results twice, by shortest length and over all boards, and words them as summary
 * lines. Each tally keeps every board's seconds, since a median cannot be updated from the
 * previous one; medians and maxima are worked out only when rows or totals are asked for.
 */
#include "harness/bench_summary.h"

#include <algorithm>

void BenchSummary::add(const BoardResult& result) {
  // The index creates a distance's tally at its first board.
  for (Counts* counts : {&by_distance_[result.shortest], &all_counts_}) {
    SummaryRow& row = counts->row;
    ++row.boards;
    // Each board lands in exactly one of right, timed out and wrong, so the three add up to
    // boards; a failed solver counts as wrong.
    if (counts_right(result, suboptimal_)) {
      ++row.right;
      if (result.verdict == Verdict::kLonger) {
        ++row.longer;
        // 22 moves against a shortest of 20 add 2; a missing length adds 0.
        row.excess_moves += result.length.value_or(result.shortest) - result.shortest;
      }
    } else if (result.outcome == BoardOutcome::kTimedOut) {
      ++row.timed_out;
    } else {
      ++row.wrong;
    }
    counts->seconds.push_back(result.seconds);
  }
}

SummaryRow BenchSummary::finished(const Counts& counts) {
  SummaryRow row = counts.row;
  if (!counts.seconds.empty()) {
    row.median_seconds = median_of(counts.seconds);
    row.max_seconds = *std::max_element(counts.seconds.begin(), counts.seconds.end());
  }
  return row;
}

std::map<int, SummaryRow> BenchSummary::rows() const {
  std::map<int, SummaryRow> rows;
  for (const auto& [distance, counts] : by_distance_)
    rows[distance] = finished(counts);
  return rows;
}

SummaryRow BenchSummary::totals() const {
  return finished(all_counts_);
}

long BenchSummary::not_right() const {
  // Includes the timed-out boards as well as the wrong ones.
  return all_counts_.row.boards - all_counts_.row.right;
}

std::string BenchSummary::row_text(const SummaryRow& row) const {
  std::string text = std::to_string(row.boards) + (row.boards == 1 ? " board, " : " boards, ") +
                     std::to_string(row.right) + " right";
  if (suboptimal_) {
    text += " (" + std::to_string(row.longer) + " longer, " + std::to_string(row.excess_moves) +
            (row.excess_moves == 1 ? " move" : " moves") + " over the shortest)";
  }
  text +=
      ", " + std::to_string(row.wrong) + " wrong, " + std::to_string(row.timed_out) + " timed out";
  if (row.boards > 0)
    text +=
        "; median " + seconds_text(row.median_seconds) + ", max " + seconds_text(row.max_seconds);
  return text + "\n";
}

std::string BenchSummary::text() const {
  std::string text;
  // The map is ordered, so the distances come out rising.
  for (const auto& [distance, row] : rows())
    text += "Distance " + std::to_string(distance) + ": " + row_text(row);
  return text + "Bench: " + row_text(totals());
}
