/*
 * Chooses the strongest pattern tables, and then the most threads, whose combined need fits the
 * given room. Needs are summed with saturation and compared limit by limit; when nothing fits, the
 * search moves to a weaker split and finally to no tables.
 */
#include "optimal/table_fit.h"

#include <algorithm>

namespace {

constexpr uint64_t kMaxU64 = ~uint64_t{0};

uint64_t sat_add(uint64_t a, uint64_t b) {
  // Tested before adding, since a wrapped sum would look small and pass need_fits.
  return a > kMaxU64 - b ? kMaxU64 : a + b;
}
uint64_t sat_mul(uint64_t a, uint64_t b) {
  return b != 0 && a > kMaxU64 / b ? kMaxU64 : a * b;
}

// The strength of a bound: higher prunes more.
int strength(std::optional<PatternSplit> split) {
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

}  // namespace

bool need_fits(const TableNeed& need, const TableRoom& room) {
  return need.memory <= room.memory && need.data <= room.data && need.address <= room.address;
}

std::optional<PatternSplit> weaker_step(PatternSplit split) {
  // Both 6-6-3 and 5-5-5 step straight to no tables, so 5-5-5 is tried only when asked for.
  if (split == PatternSplit::k78) return PatternSplit::k663;
  return std::nullopt;
}

TableFit strongest_table_fit(const TableFitRequest& request) {
  const int most = std::max(1, request.threads);
  const int least = request.may_lower_threads ? 1 : most;
  const auto with_threads = [&](TableNeed need, int threads) {
    const uint64_t others = static_cast<uint64_t>(threads - 1);
    need.memory = sat_add(need.memory, sat_mul(others, request.per_thread.memory));
    need.data = sat_add(need.data, sat_mul(others, request.per_thread.data));
    need.address = sat_add(need.address, sat_mul(others, request.per_thread.address));
    return need;
  };
  // With 8 threads that may be lowered, 7-8 is tried at 8 down to 1 before 6-6-3 is tried at 8.
  for (std::optional<PatternSplit> split = request.asked;; split = weaker_step(*split)) {
    const TableNeed tables = split ? request.needs[static_cast<size_t>(*split)] : TableNeed{};
    for (int threads = most; threads >= least; --threads)
      if (need_fits(with_threads(tables, threads), request.room))
        return TableFit{true, split, threads};
    // Returning here also keeps the loop's step from dereferencing an empty split.
    if (!split) return TableFit{false, request.asked, most};
  }
}

std::optional<PatternSplit> weaker_split(std::optional<PatternSplit> a,
                                         std::optional<PatternSplit> b) {
  return strength(a) <= strength(b) ? a : b;
}
