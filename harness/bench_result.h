// A board's result in a bench: the verdict on its answer, its lengths, and what its runs took;
// made from the board's runs (harness/bench_driver.h) and a judge of one answer, and written as
// a line of text or of JSON.
//
// Verdicts: the judge's on the first run's answer (judge/solution_verdict.h: shortest, longer,
// not solving, illegal, not at its tag, unreadable), unless a run did not answer: then the first
// that did not gives it, with the two verdicts only a bench has, "timed out" and "failed". An
// answer of a later run that differs from the first's is reported, not judged. The seconds of a
// board are the median of its runs (the mean of the middle two for an even count), its CPU
// seconds the median of theirs, its peak memory the largest of theirs.
//
// Lines:
//   text  "LABEL: BOARD[ Level_T]: VERDICT; SECONDS[, cpu C s, M MB][; NOTE]"
//         LABEL "line N" or "FILE: line N", SECONDS "0.204 s", or
//         "median 0.204 s of R runs (0.201-0.210 s)"
//   json  {"line":N[,"file":F],"board":B,"distance":T|null,"verdict":V,"length":L|null,
//          "shortest":S,"seconds":X,"cpu_seconds":C|null,"max_rss_bytes":M|null,"runs":R,
//          "fastest":X,"slowest":X,"answers_differ":true|false,"status":N|null,
//          "signal":N|null}
// with T the line's tag (null without one), V the verdict's name, L the answer's moves (null
// when they were not read), S the shortest length it was judged against, status and signal how
// a failed solver ended.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/bench_driver.h"
#include "judge/solution_verdict.h"

// How a board's runs ended: with an answer for the judge, or without one.
enum class BoardOutcome {
  kAnswered,  // the judge's verdict stands
  kTimedOut,  // ended at the time limit
  kFailed,    // a non-zero status, a signal, or (in a stream) no solver to answer
};

// What a judge says of one answer.
struct JudgedAnswer {
  Verdict verdict = Verdict::kUnreadable;
  std::optional<int> length;  // the answer's moves, when they could be read
  std::string text;           // the verdict as the text line shows it: "22 moves: shortest"
};

struct BoardResult {
  // The board, from its input line.
  std::string label;  // where its line stands: "line N", or "FILE: line N" with several inputs
  std::string file;   // the input's name as given with several inputs; else ""
  long line = 0;      // the line's number in its input, from 1
  std::string board;
  std::optional<int> tag;
  int shortest = 0;  // the length the answers are judged against
  // The verdict.
  BoardOutcome outcome = BoardOutcome::kFailed;
  Verdict verdict = Verdict::kUnreadable;  // kAnswered: the judge's
  std::optional<int> length;
  std::string verdict_text;
  std::optional<int> status;  // kFailed: the exit status, or
  std::optional<int> signal;  // the signal that ended it
  bool answers_differ = false;
  // What its runs took.
  int runs = 0;
  double seconds = 0;
  double fastest = 0;
  double slowest = 0;
  std::optional<double> cpu_seconds;      // per board mode only
  std::optional<uint64_t> max_rss_bytes;  // per board mode only
};

// Fills the verdict and the figures of *result from `runs` (at least one), the first run's
// answer given to `judge` when it answered. `timeout` is the limit the runs had.
void settle_board(const BoardRuns& runs, std::optional<double> timeout,
                  const std::function<JudgedAnswer(const RunRecord&)>& judge, BoardResult* result);

// The verdict's name: the judge's (judge/solution_verdict.h), "timed out" or "failed".
const char* result_verdict_name(const BoardResult& result);

// True when the verdict counts as right: shortest, or with `suboptimal` any solving answer.
bool counts_right(const BoardResult& result, bool suboptimal);

// The result's line, with its line feed.
std::string result_text_line(const BoardResult& result);
std::string result_json_line(const BoardResult& result);

// The median of `values` (not empty): the middle one, or the mean of the middle two.
double median_of(std::vector<double> values);

// Seconds with three significant digits, at most six decimals: "0.204 s", "1.00 s", "12.3 s".
std::string seconds_text(double seconds);
