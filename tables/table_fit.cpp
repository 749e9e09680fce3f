#include "tables/table_fit.h"

#include <algorithm>

namespace {}  // namespace

bool need_fits(const TableNeed& need, const TableRoom& room) {
  return need.memory <= room.memory && need.data <= room.data && need.address <= room.address;
}

std::optional<PatternSplit> weaker_step(PatternSplit split) {
  if (split == PatternSplit::k78) return PatternSplit::k663;
  return std::nullopt;
}

TableFit strongest_table_fit(const TableFitRequest& request) {
  const int most = std::max(1, request.threads);
  const int least = request.may_lower_threads ? 1 : most;
  // Tables of a few GB and threads of a few MB each, at most a few thousand of them: the sums
  // stay far from overflowing.
  const auto with_threads = [&](TableNeed need, int threads) {
    const uint64_t others = static_cast<uint64_t>(threads - 1);
    need.memory += others * request.per_thread.memory;
    need.data += others * request.per_thread.data;
    need.address += others * request.per_thread.address;
    return need;
  };
  for (std::optional<PatternSplit> split = request.asked;; split = weaker_step(*split)) {
    const TableNeed tables = split ? request.needs[static_cast<size_t>(*split)] : TableNeed{};
    for (int threads = most; threads >= least; --threads)
      if (need_fits(with_threads(tables, threads), request.room))
        return TableFit{true, split, threads};
    if (!split) return TableFit{false, request.asked, most};
  }
}

std::optional<PatternSplit> weaker_split(std::optional<PatternSplit> a,
                                         std::optional<PatternSplit> b) {
  return split_strength(a) <= split_strength(b) ? a : b;
}

int split_strength(std::optional<PatternSplit> split) {
  if (!split) return 0;
  switch (*split) {
    case PatternSplit::k555:
      return 1;
    case PatternSplit::k663:
      return 2;
    case PatternSplit::k78:
      return 3;
  }
  return 0;
}
