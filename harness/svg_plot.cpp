/*
 * Draws bench results as an SVG text, a circle for each board over distance and log-scaled
 * seconds, and writes such a text to a file. The axes are fitted to the results first, and the
 * grid, the median line and the circles are all placed through them. The elements are appended to
 * one string in painting order, so what comes later lies on top.
 */
#include "harness/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "batch/replace_file.h"
#include "harness/text_escape.h"

namespace {

// The drawing's size and the plot area inside it, in pixels.
constexpr double kWidth = 900, kHeight = 540;
// The right margin holds the legend and the top one the title and the totals line. They leave a
// plot area of 640 by 400 pixels.
constexpr double kLeft = 90, kRight = 170, kTop = 70, kBottom = 70;
constexpr double kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;
// Seconds below this are drawn at it: the axis has to start somewhere.
constexpr double kLeastSeconds = 1e-6;

// Circles are coloured by their data-verdict attribute, which the boards and the legend's keys
// share, so the two cannot differ in colour. The values here must match those of point_kind and
// draw_legend.
constexpr char kStyle[] =
    "text{font-family:sans-serif;font-size:13px;fill:#222}"
    ".title{font-size:16px;font-weight:bold}.axis{stroke:#444;stroke-width:1}"
    ".grid{stroke:#ddd;stroke-width:1}.minor{stroke:#f0f0f0;stroke-width:1}"
    ".median{fill:none;stroke:#333;stroke-width:2}"
    "[data-verdict=right]{fill:#2b6cb0;fill-opacity:0.65;stroke:#1a4472;stroke-width:0.6}"
    "[data-verdict=wrong]{fill:#d62728;stroke:#5c0d0e;stroke-width:1}"
    "[data-verdict=timed-out]{fill:none;stroke:#e08a00;stroke-width:2.2}";

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

const char* point_kind(const BoardResult& result, bool suboptimal) {
  // The right verdict is asked for first; only a board that is not right is split into timed out
  // and wrong.
  if (counts_right(result, suboptimal)) return "right";
  return result.outcome == BoardOutcome::kTimedOut ? "timed-out" : "wrong";
}

// The label of 10^power seconds (power -6 and up): "1 µs", "10 µs", ... "100 ms", "1 s", "10 s".
std::string decade_label(int power) {
  if (power >= 0) return std::to_string(static_cast<long>(std::pow(10, power))) + " s";
  const char* unit = power < -3 ? "µs" : "ms";
  // The remainder picks 1, 10 or 100 within the unit: power -5 gives 1, so "10 µs", and power -1
  // gives 2, so "100 ms". Below -6 the remainder would turn negative, which axes_for prevents.
  return std::to_string(static_cast<long>(std::pow(10, (power + 6) % 3))) + " " + unit;
}

// Maps distances linearly and seconds by their logarithm to pixels. Both divide by the length of
// their range, so last_distance must exceed first_distance and high_power must exceed low_power;
// axes_for sees to both.
struct Axes {
  double first_distance, last_distance;
  int low_power, high_power;  // the time axis runs from 10^low to 10^high seconds

  double x(double distance) const {
    return kLeft + (distance - first_distance) / (last_distance - first_distance) * kPlotWidth;
  }
  double y(double seconds) const {
    const double at = std::log10(std::max(seconds, kLeastSeconds));
    // SVG's y grows downwards, so the height is taken from the bottom edge. With powers -3 to 0,
    // 0.01 s lies a third of the way up: 470 - 400 / 3 = 336.7.
    return kTop + kPlotHeight - (at - low_power) / (high_power - low_power) * kPlotHeight;
  }
};

Axes axes_for(const std::vector<BoardResult>& results) {
  // Without results the empty plot still has usable axes, from 1 ms to 1 s.
  Axes axes{0, 1, -3, 0};
  if (results.empty()) return axes;
  int least = results.front().shortest, most = least;
  double fastest = results.front().seconds, slowest = fastest;
  for (const BoardResult& result : results) {
    least = std::min(least, result.shortest);
    most = std::max(most, result.shortest);
    fastest = std::min(fastest, result.seconds);
    slowest = std::max(slowest, result.seconds);
  }
  // A free move on each side keeps the outermost circles off the frame, and gives a lone distance
  // a span of 2 instead of 0.
  axes.first_distance = least - 1;
  axes.last_distance = most + 1;
  // Rounding outwards to whole decades keeps every board inside: times from 0.0042 s to 2.5 s give
  // powers -3 and 1, an axis from 1 ms to 10 s.
  axes.low_power =
      std::max(-6, static_cast<int>(std::floor(std::log10(std::max(fastest, kLeastSeconds)))));
  axes.high_power =
      std::max(-6, static_cast<int>(std::ceil(std::log10(std::max(slowest, kLeastSeconds)))));
  // Both powers are equal when all the times sit on one power of ten, or at or below the least
  // seconds; y() would then divide by zero.
  if (axes.high_power <= axes.low_power) axes.high_power = axes.low_power + 1;
  return axes;
}

void draw_grid(const Axes& axes, std::string* svg) {
  for (int power = axes.low_power; power <= axes.high_power; ++power) {
    const double y = axes.y(std::pow(10, power));
    *svg += "<line class=\"grid\" x1=\"" + number(kLeft) + "\" x2=\"" + number(kLeft + kPlotWidth) +
            "\" y1=\"" + number(y) + "\" y2=\"" + number(y) + "\"/>\n<text x=\"" +
            number(kLeft - 8) + "\" y=\"" + number(y + 4) + "\" text-anchor=\"end\">" +
            decade_label(power) + "</text>\n";
    // The minor lines stand at 2 to 9 times each power, and none are drawn above the top decade.
    for (int step = 2; power < axes.high_power && step <= 9; ++step) {
      const double minor = axes.y(step * std::pow(10, power));
      *svg += "<line class=\"minor\" x1=\"" + number(kLeft) + "\" x2=\"" +
              number(kLeft + kPlotWidth) + "\" y1=\"" + number(minor) + "\" y2=\"" + number(minor) +
              "\"/>\n";
    }
  }
  // The distance axis is marked every 1, 2, 5, 10, 20, 50, ... moves, the least step that
  // leaves at most 16 marks, however wide the span (a tag far off makes it wide).
  const double span = axes.last_distance - axes.first_distance;
  // For a span of 40 the steps 1 and 2 leave 40 and 20, both over 16, and 5 leaves 8. The inner
  // break ends only the loop over steps; the outer condition then sees the same value and stops
  // too.
  int every = 1;
  for (int decade = 1; span / every > 16; decade *= 10) {
    for (const int step : {1, 2, 5}) {
      every = step * decade;
      if (span / every <= 16) break;
    }
  }
  const int first = static_cast<int>(std::ceil(axes.first_distance));
  for (int d = first; d <= axes.last_distance; ++d) {
    // Marks fall on multiples of the step, not on steps counted from the left edge, so with a step
    // of 5 they read 5, 10, 15 wherever the axis starts.
    if (d % every != 0) continue;
    const double x = axes.x(d);
    *svg += "<line class=\"grid\" x1=\"" + number(x) + "\" x2=\"" + number(x) + "\" y1=\"" +
            number(kTop) + "\" y2=\"" + number(kTop + kPlotHeight) + "\"/>\n<text x=\"" +
            number(x) + "\" y=\"" + number(kTop + kPlotHeight + 18) + "\" text-anchor=\"middle\">" +
            std::to_string(d) + "</text>\n";
  }
  *svg += "<rect class=\"axis\" fill=\"none\" x=\"" + number(kLeft) + "\" y=\"" + number(kTop) +
          "\" width=\"" + number(kPlotWidth) + "\" height=\"" + number(kPlotHeight) + "\"/>\n";
  *svg += "<text x=\"" + number(kLeft + kPlotWidth / 2) + "\" y=\"" + number(kHeight - 22) +
          "\" text-anchor=\"middle\">distance (moves of a shortest solution)</text>\n";
  *svg += "<text transform=\"translate(22 " + number(kTop + kPlotHeight / 2) +
          ") rotate(-90)\" text-anchor=\"middle\">seconds (log scale)</text>\n";
}

void draw_legend(std::string* svg) {
  // The legend stands to the right of the frame, at x 754, where no board is drawn.
  const double x = kLeft + kPlotWidth + 24;
  double y = kTop + 14;
  const std::pair<const char*, const char*> kinds[] = {
      {"right", "right"}, {"wrong", "wrong"}, {"timed-out", "timed out"}};
  for (const auto& [kind, label] : kinds) {
    *svg += "<circle class=\"key\" data-verdict=\"" + std::string(kind) + "\" cx=\"" + number(x) +
            "\" cy=\"" + number(y) + "\" r=\"5\"/><text x=\"" + number(x + 14) + "\" y=\"" +
            number(y + 4) + "\">" + label + "</text>\n";
    y += 24;
  }
  *svg += "<line class=\"median\" x1=\"" + number(x - 8) + "\" x2=\"" + number(x + 8) + "\" y1=\"" +
          number(y) + "\" y2=\"" + number(y) + "\"/><text x=\"" + number(x + 14) + "\" y=\"" +
          number(y + 4) + "\">median</text>\n";
}

}  // namespace

// The summary must cover the same results: the axes are fitted to `results` alone, while the
// totals and medians come from `summary`, so a distance found only there could land outside the
// frame. The title and the circles' labels go through xml_text because they are free text inside
// markup.
std::string bench_plot_svg(const std::vector<BoardResult>& results, const BenchSummary& summary,
                           const std::string& title, bool suboptimal) {
  const Axes axes = axes_for(results);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      number(kWidth) + "\" height=\"" + number(kHeight) + "\" viewBox=\"0 0 " + number(kWidth) +
      " " + number(kHeight) + "\">\n<style>" + kStyle + "</style>\n" +
      "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg +=
      "<text class=\"title\" x=\"" + number(kLeft) + "\" y=\"28\">" + xml_text(title) + "</text>\n";
  const SummaryRow totals = summary.totals();
  svg += "<text x=\"" + number(kLeft) + "\" y=\"50\">" + std::to_string(totals.boards) +
         (totals.boards == 1 ? " board, " : " boards, ") + std::to_string(totals.right) +
         " right, " + std::to_string(totals.wrong) + " wrong, " + std::to_string(totals.timed_out) +
         " timed out</text>\n";
  draw_grid(axes, &svg);
  // The medians, joined in order of distance; a lone distance gets a short level stroke.
  const std::map<int, SummaryRow> rows = summary.rows();
  std::string points;
  for (const auto& [distance, row] : rows) {
    const double y = axes.y(row.median_seconds);
    // A polyline needs two points to show, so a lone distance gets one 0.4 of a move to each side,
    // at the same height.
    if (rows.size() == 1) points += number(axes.x(distance - 0.4)) + "," + number(y) + " ";
    points += number(axes.x(distance + (rows.size() == 1 ? 0.4 : 0))) + "," + number(y) + " ";
  }
  if (!points.empty()) {
    // Each point ends in a space; the last one is dropped.
    points.pop_back();
    svg += "<polyline class=\"median\" points=\"" + points + "\"/>\n";
  }
  // Each board a circle, spread within a band of its distance by a fixed low-discrepancy
  // sequence, so that the same results always draw the same picture.
  const double band = std::min(0.6 * (axes.x(1) - axes.x(0)), 28.0);
  for (size_t k = 0; k < results.size(); ++k) {
    const BoardResult& result = results[k];
    // The fraction runs from -0.5 up to 0.5: boards 0, 1 and 2 get -0.5, 0.118 and -0.264. It
    // depends on the board's place in `results` alone, so reordering them moves the circles
    // sideways. With the band at most 0.6 of a move, the centres of neighbouring distances never
    // mix.
    const double spread = std::fmod(static_cast<double>(k) * 0.6180339887, 1.0) - 0.5;
    const double x = axes.x(result.shortest) + spread * band;
    const std::string label = result.label + ": " + result.board + ": " + result.verdict_text +
                              "; " + seconds_text(result.seconds);
    svg += "<circle class=\"point\" data-verdict=\"" + std::string(point_kind(result, suboptimal)) +
           "\" cx=\"" + number(x) + "\" cy=\"" + number(axes.y(result.seconds)) +
           "\" r=\"4\"><title>" + xml_text(label) + "</title></circle>\n";
  }
  draw_legend(&svg);
  return svg + "</svg>\n";
}

// Returns 0 only when the commit does. A failed write aborts the replacement before its error is
// passed on, and a failed open returns at once.
int write_bench_plot(const std::string& path, const std::string& svg) {
  ReplaceFile file;
  ReplaceOpenOptions options;
  options.through_descriptors = true;
  if (const int error = replace_file_open(&file, path.c_str(), options); error != 0) return error;
  if (const int error = replace_file_write(&file, svg.data(), svg.size()); error != 0) {
    replace_file_abort(&file);
    return error;
  }
  return replace_file_commit(&file);
}
