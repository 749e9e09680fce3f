// The optimal solver: Korf's 100 standard instances on the 7-8 pattern tables (lengths checked
// against the published ones, nodes counted: the total is CI's signature of the search), solves
// of sampled boards under each bound, and the sampler. Medians over repetitions.
//
// The tables come from the usual folder (PUZZLES_TABLE_DIR, else the cache); a first run
// builds them.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "optimal/ida_star.h"
#include "optimal/pattern_source.h"
#include "optimal/sampler.h"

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

}  // namespace

BENCHMARK_MAIN();
