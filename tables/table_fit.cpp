#include "tables/table_fit.h"

#include <algorithm>
#include <vector>

#include "budget/figures.h"
#include "tables/huge_pages.h"

namespace {

// The groups of `split`, in the order their tables are built: the largest first, whose build
// needs the most memory and is best had before the others are held.
std::vector<PatternGroup> build_order(PatternSplit split) {
  const SplitLayout& layout = split_layout(split);
  std::vector<PatternGroup> groups(layout.group, layout.group + layout.groups);
  std::stable_sort(groups.begin(), groups.end(),
                   [](const PatternGroup& a, const PatternGroup& b) { return a.size > b.size; });
  return groups;
}

}  // namespace

int bound_strength(const Bound& bound) {
  if (!bound) return 0;
  switch (*bound) {
    case PatternSplit::k555:
      return 1;
    case PatternSplit::k663:
      return 2;
    case PatternSplit::k78:
      return 3;
  }
  return 0;
}

Bound bound_of_strength(int strength) {
  switch (strength) {
    case 1:
      return PatternSplit::k555;
    case 2:
      return PatternSplit::k663;
    case 3:
      return PatternSplit::k78;
    default:
      return std::nullopt;
  }
}

const char* bound_name(const Bound& bound) {
  return bound ? split_layout(*bound).name : "none";
}

uint64_t table_bytes(PatternSplit split) {
  const SplitLayout& layout = split_layout(split);
  uint64_t bytes = 0;
  for (int g = 0; g < layout.groups; ++g)
    bytes += huge_block_bytes(table_cell_bytes(layout.group[g].size));
  return bytes;
}

uint64_t table_build_bytes(PatternSplit split) {
  uint64_t held = 0;  // the tables made so far
  uint64_t peak = 0;
  for (const PatternGroup& group : build_order(split)) {
    const uint64_t cells = huge_block_bytes(table_cell_bytes(group.size));
    peak = std::max(peak, held + cells + build_work_bytes(group.size));
    held += cells;
  }
  return peak;
}

Footprint table_footprint(PatternSplit split, bool kept) {
  // A load reads each file into memory of its cells, one huge page more of address space held
  // while a block is aligned. A build's mappings are counted whole by the limits, with the
  // allocator's slack around them.
  if (kept) {
    const uint64_t bytes = table_bytes(split);
    return mapped(bytes, bytes + kHugePageBytes);
  }
  // The build's progress is shown from a thread of its own.
  const uint64_t bytes = table_build_bytes(split);
  const uint64_t slack = std::max<uint64_t>(bytes / kBuildSlackFraction, 2 * kHugePageBytes);
  return mapped(bytes, bytes + slack + kCountedThreadBytes);
}

Bound weaker_step(PatternSplit split) {
  if (split == PatternSplit::k78) return PatternSplit::k663;
  return std::nullopt;
}

TableFit strongest_table_fit(const TableFitRequest& request, const MemoryBudget& budget) {
  const int most = std::max(1, request.threads);
  const int least = request.may_lower_threads ? 1 : most;
  for (Bound bound = request.asked;; bound = weaker_step(*bound)) {
    const Footprint tables =
        bound ? table_footprint(*bound, request.kept[static_cast<size_t>(bound_strength(bound))])
              : Footprint{};
    const Footprint alone = request.beside + tables;
    if (budget.fits(alone)) {
      const int threads = budget.threads_that_fit(alone, request.per_thread, most);
      if (threads >= least) return TableFit{true, bound, threads, tables};
    }
    if (!bound) break;
  }
  const Bound asked = request.asked;
  return TableFit{
      false, asked, most,
      asked ? table_footprint(*asked, request.kept[static_cast<size_t>(bound_strength(asked))])
            : Footprint{}};
}
