// The optimal solver: Korf's 100 standard instances on the 7-8 pattern tables (lengths checked
// against the published ones, nodes counted: the total is CI's signature of the search), solves
// of sampled boards under each bound, the sampler, and the pattern tables themselves: loading
// the 7-8 tables, building a table of 6 tiles. Medians over repetitions.
//
// The tables come from the usual folder (PUZZLES_TABLE_DIR, else the cache); a first run
// builds them.
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "optimal/ida_star.h"
#include "sampler/sampler.h"
#include "tables/pattern_source.h"

namespace {

const PatternTables* tables_78() {
  static const std::unique_ptr<const PatternTables> tables = [] {
    TableRequest request;
    request.threads = 15;
    request.progress = true;
    request.program = "bench_optimal";
    return obtain_pattern_tables(request);
  }();
  return tables.get();
}

struct Instance {
  PackedBoard board;
  int length;
};

// Korf (1985), 100 random instances with their published optimal lengths.
const std::vector<Instance>& korf_hundred() {
  static const std::vector<Instance> list = [] {
    std::vector<Instance> instances;
    std::ifstream in(PUZZLES_KORF_FILE);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      int number = 0;
      std::string board;
      Instance k{};
      fields >> number >> board >> k.length;
      k.board = pack_board(board.c_str());
      instances.push_back(k);
    }
    return instances;
  }();
  return list;
}

void BM_KorfHundred(benchmark::State& state) {
  const PatternTables* tables = tables_78();
  if (tables == nullptr || tables->split != PatternSplit::k78 || korf_hundred().size() != 100) {
    state.SkipWithError("no 7-8 tables or no instances");
    return;
  }
  uint64_t nodes = 0;
  for (auto _ : state) {
    nodes = 0;
    for (const Instance& k : korf_hundred()) {
      const std::optional<OptimalSolution> solution = solve_optimal(k.board, {}, tables);
      if (!solution || solution->length != k.length) {
        state.SkipWithError("a length differs from the published one");
        return;
      }
      nodes += solution->nodes;
    }
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KorfHundred)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

const std::vector<PackedBoard>& boards_at(int depth) {
  static std::vector<PackedBoard> boards[81];
  if (boards[depth].empty()) {
    SampleOptions options{depth, 8, 2024, 15, false};
    options.tables = tables_78();
    boards[depth] = sample_at_distance(options).boards;
  }
  return boards[depth];
}

// Boards at range(0) moves, under the 7-8 tables (range(1) = 1) or the plain bound (0).
void BM_SolveOptimal(benchmark::State& state) {
  const std::vector<PackedBoard>& boards = boards_at(static_cast<int>(state.range(0)));
  const PatternTables* tables = state.range(1) != 0 ? tables_78() : nullptr;
  size_t i = 0;
  uint64_t nodes = 0;
  for (auto _ : state) {
    const auto solution = solve_optimal(boards[i++ % boards.size()], {}, tables);
    nodes += solution->nodes;
    benchmark::DoNotOptimize(solution);
  }
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveOptimal)
    ->Args({30, 0})
    ->Args({40, 0})
    ->Args({50, 0})
    ->Args({30, 1})
    ->Args({40, 1})
    ->Args({50, 1})
    ->Args({60, 1})
    ->Args({65, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// 1000 boards at range(0) moves on 15 threads, under the 7-8 tables (range(1) = 1) or not.
void BM_Sample1000(benchmark::State& state) {
  uint64_t seed = 1;
  for (auto _ : state) {
    SampleOptions options{static_cast<int>(state.range(0)), 1000, seed++, 15, false};
    if (state.range(1) != 0) options.tables = tables_78();
    const SampleResult result = sample_at_distance(options);
    benchmark::DoNotOptimize(result.boards.data());
  }
}
BENCHMARK(BM_Sample1000)
    ->Args({40, 0})
    ->Args({45, 0})
    ->Args({40, 1})
    ->Args({45, 1})
    ->Args({55, 1})
    ->Args({60, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime();

// Loading the 7-8 tables from the folder, every file checked (the files are in the page cache
// after the first iteration, as for a run that follows another).
void BM_LoadTables78(benchmark::State& state) {
  if (tables_78() == nullptr || tables_78()->split != PatternSplit::k78) {
    state.SkipWithError("no 7-8 tables");
    return;
  }
  for (auto _ : state) {
    TableRequest request;
    request.program = "bench_optimal";
    const std::unique_ptr<const PatternTables> tables = obtain_pattern_tables(request);
    if (tables == nullptr || tables->split != PatternSplit::k78) {
      state.SkipWithError("the 7-8 tables did not load");
      return;
    }
  }
}
BENCHMARK(BM_LoadTables78)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// Building the table of tiles 1-3 and 5-7 (5 765 760 placements) on range(0) threads.
void BM_BuildTable6(benchmark::State& state) {
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  const PatternGroup& group = split_layout(PatternSplit::k663).group[0];
  for (auto _ : state) {
    arena.execute([&] { benchmark::DoNotOptimize(build_pattern_table(group).cells.data()); });
  }
}
BENCHMARK(BM_BuildTable6)
    ->Arg(1)
    ->Arg(2)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
