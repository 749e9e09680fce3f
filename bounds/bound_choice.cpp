#include "bounds/bound_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "budget/figures.h"
#include "tables/pattern_source.h"

namespace {

double saturated_nodes(double nodes) {
  return std::min(nodes, 1.8e19);
}

// The strength of the strongest split kept and no stronger than `strongest`; 0 when none is.
int strongest_kept(const KeptSplits& kept, const Bound& strongest) {
  for (int s = bound_strength(strongest); s >= 1; --s)
    if (kept[static_cast<size_t>(s)]) return s;
  return 0;
}

}  // namespace

double bound_get_seconds(const Bound& bound, const KeptSplits& kept, int threads) {
  if (!bound) return 0;
  if (kept[static_cast<size_t>(bound_strength(bound))])
    return static_cast<double>(table_bytes(*bound)) / kLoadBytesPerSecond;
  return table_build_seconds(*bound, threads);
}

double bound_node_rate(const Bound& bound) {
  return kNodeRate[bound_strength(bound)];
}

BoundChoice bound_repaid(const JobWork& work, const KeptSplits& kept, int threads,
                         const Bound& strongest) {
  BoundChoice best;
  double best_total = std::numeric_limits<double>::infinity();
  const int floor = strongest_kept(kept, strongest);
  for (int s = floor; s <= bound_strength(strongest); ++s) {
    const Bound bound = bound_of_strength(s);
    const double get = bound_get_seconds(bound, kept, threads);
    const double total = get + work[static_cast<size_t>(s)];
    if (s == floor || total <= best_total) {
      best_total = total;
      best = BoundChoice{bound, !kept[static_cast<size_t>(s)], get, work[static_cast<size_t>(s)]};
    }
  }
  return best;
}

std::vector<BoundStep> bound_ladder(const KeptSplits& kept, int threads, int solvers,
                                    const Bound& strongest) {
  // The first step: the strongest split kept, loaded before the first board, else the plain
  // bound.
  const int floor = strongest_kept(kept, strongest);
  const Bound first = bound_of_strength(floor);
  std::vector<BoundStep> ladder{
      BoundStep{first, false, bound_get_seconds(first, kept, threads), 0}};
  // From the strongest down to the first, a step stays when it is cheaper to get than every
  // stronger one that stayed: then, read upwards, each step is stronger and dearer than those
  // below it.
  std::vector<BoundStep> above;
  double cheapest = std::numeric_limits<double>::infinity();
  for (int s = bound_strength(strongest); s > floor; --s) {
    const Bound bound = bound_of_strength(s);
    const double get = bound_get_seconds(bound, kept, threads);
    if (get >= cheapest) continue;
    cheapest = get;
    above.push_back(BoundStep{bound, !kept[static_cast<size_t>(s)], get, 0});
  }
  ladder.insert(ladder.end(), above.rbegin(), above.rend());
  for (size_t i = 0; i + 1 < ladder.size(); ++i) {
    ladder[i].budget = static_cast<uint64_t>(saturated_nodes(std::max(
        1.0, ladder[i + 1].get_seconds * bound_node_rate(ladder[i].bound) * std::max(1, solvers))));
  }
  return ladder;
}

uint64_t step_solve_budget(const std::vector<BoundStep>& ladder, size_t step) {
  if (step + 1 >= ladder.size()) return 0;
  return static_cast<uint64_t>(saturated_nodes(
      std::max(1.0, ladder[step + 1].get_seconds * bound_node_rate(ladder[step].bound))));
}
