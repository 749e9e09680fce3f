// The plot of a bench, as an SVG file any browser opens: each board's seconds against its
// distance, the time axis logarithmic, the median of each distance joined by a line.
//
// Every board is one <circle class="point"> (its data-verdict "right", "wrong" or "timed-out",
// drawn apart: filled blue, filled red, an orange ring), with a <title> naming its line, board,
// verdict and seconds; boards of one distance are spread a little sideways so that they do not
// hide one another. The median line is a <polyline class="median">. Text from outside (the
// command, file names) is escaped, so the file parses as XML whatever it holds.
//
// Nothing here fails but write_bench_plot, as marked; memory running out throws.
#pragma once

#include <string>
#include <vector>

#include "harness/bench_result.h"
#include "harness/bench_summary.h"

// The SVG of `results` (their summary `summary`, the same boards), titled `title`.
std::string bench_plot_svg(const std::vector<BoardResult>& results, const BenchSummary& summary,
                           const std::string& title, bool suboptimal);

// Replaces the file at `path` whole with `svg`, or leaves it as it was (batch/replace_file.h):
// 0, or the errno of the first failure.
int write_bench_plot(const std::string& path, const std::string& svg);
