/*
 * Reduces a board's runs to one BoardResult and writes that as text or JSON. settle_board has the
 * first run's answer judged, lets the first later fault replace that verdict through settle_fault,
 * then condenses the times and memory of the runs. The two line writers only read the result, so
 * whatever they show has to be settled before. The outcome says whether the judge's verdict
 * applies at all, which is why readers of the result test it first.
 */
#include "harness/bench_result.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "judge/json_line.h"

namespace {

// The verdict of a run that did not answer, and its text.
void settle_fault(const RunRecord& run, std::optional<double> timeout, BoardResult* result) {
  char text[160];
  // The judge may have set a length from the first run's answer; it must not stand beside the
  // fault of a later run.
  result->length.reset();
  switch (run.end) {
    case RunEnd::kTimedOut:
      result->outcome = BoardOutcome::kTimedOut;
      std::snprintf(text, sizeof text, "timed out (limit %g s)", timeout.value_or(0));
      result->verdict_text = text;
      return;
    case RunEnd::kNotRun:
      result->outcome = BoardOutcome::kFailed;
      result->verdict_text = "failed (not run: the solver had ended)";
      return;
    default:
      break;
  }
  result->outcome = BoardOutcome::kFailed;
  if (run.process.signalled) {
    result->signal = run.process.signal;
    // The name comes without its "SIG", and null for a number that has none: signal 9 reads
    // "signal 9, SIGKILL".
    const char* name = sigabbrev_np(run.process.signal);
    std::snprintf(text, sizeof text, "signal %d%s%s", run.process.signal,
                  name != nullptr ? ", SIG" : "", name != nullptr ? name : "");
  } else {
    result->status = run.process.status;
    // A shell that ran the solver as its child (as /bin/sh -c does unless told to exec) reports
    // a solver ended by signal S as its own status 128 + S: the text names the signal too.
    const int signal = run.process.status - 128;
    // Status 139 gives 139 - 128 = 11, SIGSEGV. Status 1 gives -127 and is not looked up; status
    // 255 gives 127, which has no name, so both are shown as a plain status.
    const char* name = signal > 0 ? sigabbrev_np(signal) : nullptr;
    if (name != nullptr) {
      std::snprintf(text, sizeof text, "status %d, the shell's report of signal %d, SIG%s",
                    run.process.status, signal, name);
    } else {
      std::snprintf(text, sizeof text, "status %d", run.process.status);
    }
  }
  // In a stream, a failure is a solver that ended before the board's answer, however it ended.
  result->verdict_text =
      std::string("failed (") + (run.has_usage ? "" : "ended before its answer, ") + text + ")";
}

std::string optional_number(const std::optional<double>& value) {
  if (!value) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", *value);
  return text;
}

template <typename Integer>
std::string optional_integer(const std::optional<Integer>& value) {
  return value ? std::to_string(*value) : "null";
}

// Decimal megabytes, not 1024 * 1024: 1500000 bytes is "1.5 MB".
std::string megabytes(uint64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

const char* result_verdict_name(const BoardResult& result) {
  switch (result.outcome) {
    case BoardOutcome::kAnswered:
      return verdict_name(result.verdict);
    case BoardOutcome::kTimedOut:
      return "timed out";
    case BoardOutcome::kFailed:
      break;
  }
  return "failed";
}

// Takes a copy, so the sort leaves the caller's order alone. For 3, 1, 10, 2 the sorted middle
// index is 2, and the median is (2 + 3) / 2 = 2.5. An empty list would index out of range.
double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void settle_board(const BoardRuns& runs, std::optional<double> timeout,
                  const std::function<JudgedAnswer(const RunRecord&)>& judge, BoardResult* result) {
  const RunRecord& first = runs.runs.front();
  // The judge sees this answer alone; later ones are only compared with it.
  if (first.end == RunEnd::kAnswered) {
    JudgedAnswer judged = judge(first);
    result->outcome = BoardOutcome::kAnswered;
    result->verdict = judged.verdict;
    result->length = judged.length;
    result->verdict_text = std::move(judged.text);
  } else {
    settle_fault(first, timeout, result);
  }
  for (size_t k = 1; k < runs.runs.size(); ++k) {
    const RunRecord& run = runs.runs[k];
    if (run.end != RunEnd::kAnswered) {
      // A later run's fault is the board's verdict: a solver that fails one time in three
      // is not right.
      settle_fault(run, timeout, result);
      result->verdict_text +=
          " in run " + std::to_string(k + 1) + " of " + std::to_string(runs.runs.size());
      // An answer in one run and none in another counts as differing. JSON shows the flag; the
      // text line leaves its note out, as the verdict already names the run.
      result->answers_differ = true;
      break;
    }
    // Compares the answers as given, so two different solutions of the same length also differ.
    if (run.answer != first.answer) result->answers_differ = true;
  }
  std::vector<double> seconds, cpu;
  uint64_t rss = 0;
  for (const RunRecord& run : runs.runs) {
    seconds.push_back(run.seconds);
    // Every run counts towards the seconds, a timed-out one too, but only runs with usage towards
    // CPU and memory, so the two medians may cover different numbers of runs.
    if (!run.has_usage) continue;
    cpu.push_back(run.process.cpu_seconds);
    rss = std::max(rss, run.process.max_rss_bytes);
  }
  // The runs made, not those asked for: the driver stops a board at its first fault, so a fault in
  // the second of five leaves 2 here.
  result->runs = static_cast<int>(runs.runs.size());
  result->seconds = median_of(seconds);
  result->fastest = *std::min_element(seconds.begin(), seconds.end());
  result->slowest = *std::max_element(seconds.begin(), seconds.end());
  if (!cpu.empty()) {
    result->cpu_seconds = median_of(cpu);
    result->max_rss_bytes = rss;
  }
}

bool counts_right(const BoardResult& result, bool suboptimal) {
  return result.outcome == BoardOutcome::kAnswered &&
         (result.verdict == Verdict::kShortest ||
          (suboptimal && result.verdict == Verdict::kLonger));
}

std::string seconds_text(double seconds) {
  // Zero has no decade and keeps all six decimals: "0.000000 s".
  int decimals = 6;
  if (seconds > 0) {
    // The decade of the value as rounded to three digits: 0.0099997 is "0.0100 s".
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.2e", seconds);
    // 0.204 rounds to 2.04e-01, whose logarithm has floor -1, giving 2 + 1 = 3 decimals. Without
    // the rounding, 0.0099997 would have floor -3 and print with five decimals, as "0.01000 s",
    // one digit too many.
    decimals = 2 - static_cast<int>(std::floor(std::log10(std::atof(rounded))));
    // 1234 s would ask for -1 decimals and gets 0; 0.00001 s would ask for 7 and gets 6, losing
    // digits.
    decimals = std::clamp(decimals, 0, 6);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f s", decimals, seconds);
  return text;
}

std::string result_text_line(const BoardResult& result) {
  std::string line = result.label + ": " + result.board;
  if (result.tag) line += " Level_" + std::to_string(*result.tag);
  line += ": " + result.verdict_text + "; ";
  if (result.runs > 1) {
    std::string range = seconds_text(result.fastest);
    // Drops the " s" that seconds_text ends with, so the unit stands once, after the slowest.
    range.resize(range.size() - 2);  // "0.201-0.210 s"
    line += "median " + seconds_text(result.seconds) + " of " + std::to_string(result.runs) +
            " runs (" + range + "-" + seconds_text(result.slowest) + ")";
  } else {
    line += seconds_text(result.seconds);
  }
  if (result.cpu_seconds) {
    line += ", cpu " + seconds_text(*result.cpu_seconds);
    if (result.max_rss_bytes) line += ", " + megabytes(*result.max_rss_bytes);
  }
  if (result.answers_differ && result.outcome == BoardOutcome::kAnswered)
    line += "; the answers differ between runs";
  return line + "\n";
}

// Only "file" may be absent; other missing values are written as null, so a reader can count on
// the remaining keys.
std::string result_json_line(const BoardResult& result) {
  std::string line = "{\"line\":" + std::to_string(result.line);
  if (!result.file.empty()) line += ",\"file\":" + json_string(result.file);
  line += ",\"board\":" + json_string(result.board);
  line += ",\"distance\":" + optional_integer(result.tag);
  line += ",\"verdict\":" + json_string(result_verdict_name(result));
  line += ",\"length\":" + optional_integer(result.length);
  line += ",\"shortest\":" + std::to_string(result.shortest);
  line += ",\"seconds\":" + optional_number(result.seconds);
  line += ",\"cpu_seconds\":" + optional_number(result.cpu_seconds);
  line += ",\"max_rss_bytes\":" + optional_integer(result.max_rss_bytes);
  line += ",\"runs\":" + std::to_string(result.runs);
  line += ",\"fastest\":" + optional_number(result.fastest);
  line += ",\"slowest\":" + optional_number(result.slowest);
  line += std::string(",\"answers_differ\":") + (result.answers_differ ? "true" : "false");
  line += ",\"status\":" + optional_integer(result.status);
  // Set only when the process itself was signalled: a shell's status 139 appears as status 139
  // with a null signal, and the signal it stands for is named in the text line alone.
  line += ",\"signal\":" + optional_integer(result.signal);
  return line + "}\n";
}
