// The small boards' distance tables: the breadth-first build of 3x3, 2x5 and 3x4 (239,500,800
// boards, once: about 13 s on two cores), and a shortest solution of the deepest 3x4 boards read
// off the table. Run it pinned to fewer cores (taskset) to see the build on them.
#include <benchmark/benchmark.h>

#include "small/distance_table.h"
#include "small/shortest_path.h"

namespace {

const BoardSize kSizes[] = {{3, 3}, {2, 5}, {3, 4}};

void BM_BuildDistanceTable(benchmark::State& state) {
  const BoardSize size = kSizes[state.range(0)];
  int diameter = 0;
  for (auto _ : state)
    diameter = build_distance_table(size).diameter();
  state.SetLabel(size_name(size));
  state.counters["diameter"] = diameter;
  state.counters["boards_per_s"] = benchmark::Counter(
      static_cast<double>(rank_layout(size).count), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BuildDistanceTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildDistanceTable)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ShortestMoves3x4(benchmark::State& state) {
  static const DistanceTable table = build_distance_table({3, 4});
  uint64_t deepest = 0;
  while (table.bytes()[deepest] != table.diameter())
    ++deepest;
  const SmallBoard board = board_unrank(table.layout, deepest);
  for (auto _ : state)
    benchmark::DoNotOptimize(shortest_moves(table, board));
}

BENCHMARK(BM_ShortestMoves3x4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
