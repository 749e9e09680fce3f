// Timings of the search engine: whole generation passes and whole bidirectional solves, each
// with the board index (the second argument 0) and with the 161 chains alone (1, ctx.chains_only)
// where the chains finish in seconds.
//
// Every run recycles the previous run's nodes through reset_search, so once the store has grown
// to the largest pass it carves nothing and the figures measure the search, not the allocator.
// Recycled records come back in free-list order, scattered over the blocks, so a pass that
// follows others walks its chains with more cache misses than one on a fresh store (the
// generator's case); run a single benchmark with --benchmark_filter for the fresh-store figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/board.h"
#include "engine/search_context.h"
#include "engine/search_pass.h"
#include "engine/solve.h"
#include "engine/store.h"
#include "puzzles/generation.h"
#include "vask/solver.h"

namespace {

// Cells on a list. puzzles_generated is 16 bits and wraps, so nodes are counted here instead.
int64_t list_length(const ListCell* list) {
  int64_t n = 0;
  for (; list != nullptr; list = list->next)
    ++n;
  return n;
}

// The board the blank's moves (U, D, R, L) lead to from the goal, in *board. Returns the sum of
// the tiles' distances from their goal squares: it bounds the board's distance from below, so
// when it equals the number of moves the board is exactly that many moves from the goal.
int board_from_moves(const char* moves, char* board) {
  std::memcpy(board, kGoalBoard, kBoardSize);
  int blank = kBoardChars - 1;
  for (const char* m = moves; *m != '\0'; ++m) {
    const int dir = static_cast<int>(std::strchr("UDRL", *m) - "UDRL");
    if ((move_mask[blank] >> dir & 1) == 0) std::abort();  // the move table is wrong
    const int to = blank + move_offset[dir];
    board[blank] = board[to];
    board[to] = '-';
    blank = to;
  }
  int sum = 0;
  for (int k = 0; k < kBoardChars; ++k) {
    if (board[k] == '-') continue;
    const int home = static_cast<int>(std::strchr(kGoalBoard, board[k]) - kGoalBoard);
    sum += std::abs(k / 4 - home / 4) + std::abs(k % 4 - home % 4);
  }
  return sum;
}

// Boards at 2, 6, ..., 26, 30 and 35 moves from the goal: each move takes one tile a square farther
// from home, which board_from_moves checks.
constexpr const char* kSolveMoves[] = {
    "UU",
    "UUULLL",
    "UUULLLDDDR",
    "UUULLLDDDRUUUL",
    "UUULLLDDDRUUULDDDR",
    "UUULLLDDDRUUULDDDRUULD",
    "UUULLLDDDRUUULDDDRUURULLDD",
    "UUULLLDDDRUULDDRRRUUULLDLDRRRU",
    "UUULLLDDDRUULDDRRRUUULLDLDRRRUULLLD",
};

// One whole generation pass from the goal to depth state.range(0), with the index unless
// state.range(1): the time of the pass, the nodes it made (every node ends on closed_list), nodes
// made per second, and the store's bytes (blocks and index) per node.
void BM_GenerationPass(benchmark::State& state) {
  const auto depth = static_cast<uint16_t>(state.range(0));
  int64_t nodes = 0;
  int64_t total_nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare_generation();
    ctx.chains_only = state.range(1) != 0;
    ctx.depth_limit = depth;
    state.ResumeTiming();
    benchmark::DoNotOptimize(run_generation_pass());
    nodes = list_length(ctx.closed_list);
    total_nodes += nodes;
  }
  state.SetLabel(ctx.chains_only ? "chains" : "index");
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nodes_per_s"] =
      benchmark::Counter(static_cast<double>(total_nodes), benchmark::Counter::kIsRate);
  state.counters["expanded"] = ctx.expanded_g_to_s;
  state.counters["moves"] = ctx.moves_considered;
  state.counters["bytes_per_node"] =
      static_cast<double>(store_arena.bytes_taken) / static_cast<double>(nodes);
}
BENCHMARK(BM_GenerationPass)->Args({13, 0})->Args({13, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerationPass)
    ->ArgsProduct({{15, 17, 20}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerationPass)
    ->ArgsProduct({{22, 25, 28, 30}, {0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One whole deepening_solve of the board kSolveMoves[state.range(0)] leads to, with the index
// unless state.range(1): its time, the step that ended it, the length it found, the moves it
// tried and the nodes it expanded.
void BM_DeepeningSolve(benchmark::State& state) {
  const char* moves = kSolveMoves[state.range(0)];
  char board[kBoardSize];
  const auto distance = static_cast<int>(std::strlen(moves));
  if (board_from_moves(moves, board) != distance) {
    state.SkipWithError("the board is not at the distance of its moves");
    return;
  }
  int16_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare_solve(board);
    ctx.chains_only = state.range(1) != 0;
    state.ResumeTiming();
    step = deepening_solve();
  }
  const int length = step != 0 ? connection_length(step) : -1;
  state.SetLabel(std::string(board) + (ctx.chains_only ? " chains" : " index"));
  state.counters["distance"] = distance;
  state.counters["step"] = step;
  state.counters["length"] = length;
  state.counters["moves"] = ctx.moves_considered;
  state.counters["expanded"] = ctx.expanded_s_to_g + ctx.expanded_g_to_s;
}
BENCHMARK(BM_DeepeningSolve)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepeningSolve)
    ->ArgsProduct({{7, 8}, {0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The store is held to the machine's memory, as in the programs, before any node is made.
int main(int argc, char** argv) {
  store_budget_from_machine();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
