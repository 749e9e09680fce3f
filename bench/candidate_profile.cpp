// Where the sampler's time goes: the candidates of one seed tested at distance D one after
// another on the calling thread, as a sample tests them, each one's thread time and work
// recorded, then grouped by how many moves nearer than D the candidate truly is (its shortest
// solution, found afterwards and not timed).
//
//   candidate_profile [--no-distances] D CANDIDATES [SEED [SPLIT]]
//   candidate_profile [--no-distances] --boards FILE D [SPLIT]
//
// The second form tests the boards of FILE (the first word of each line, in any form pack_board
// reads) in place of candidates: the few boards at D or just nearer, which a profile of
// candidates meets too rarely at great depths, taken from a sample. SPLIT is 7-8 (the default),
// 6-6-3, 5-5-5 or none; the tables come from the usual folder (PUZZLES_TABLE_DIR, else the
// cache) and are built there when missing. Thread time is that of the tests alone
// (CLOCK_THREAD_CPUTIME_ID; they all run on the calling thread, the tasks of split passes
// included), so run it pinned to one core (taskset) and give the load beside its figures; the work
// columns (expansions of the bounded-cost search, nodes of the depth-first searches) do not depend
// on the machine. Prints one row per group of distances and one for all; --no-distances leaves the
// distances out and tests the candidates as the sampler does (one row, the loop timed whole with
// the drawing of the candidates: the cost per candidate of the sampler's model, budget/figures.h),
// and lets a profiler see the tests alone. Exits 2 on bad arguments or an unreadable FILE, 3 when
// the tables asked for cannot be had, 1 when a test's answer was not that of the board's shortest
// solution.
#include <tbb/task_arena.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "optimal/distance_test.h"
#include "optimal/ida_star.h"
#include "sampler/sampler.h"
#include "tables/pattern_source.h"

namespace {

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The groups of rows: moves nearer than D, from `least` to `most` (both even).
struct Group {
  const char* name;
  int least;
  int most;
};
constexpr Group kGroups[] = {
    {"farther than D", -80, -1},
    {"at D", 0, 0},
    {"2", 2, 2},
    {"4", 4, 4},
    {"6", 6, 6},
    {"8-10", 8, 10},
    {"12-16", 12, 16},
    {"18-22", 18, 22},
    {"24-28", 24, 28},
    {"30 or more", 30, 80},
};
constexpr int kGroupCount = sizeof kGroups / sizeof kGroups[0];
constexpr int kOtherParity = kGroupCount;  // the row of the candidates of the other parity

struct Row {
  uint64_t candidates = 0;
  uint64_t descended = 0;  // settled by the weighted depth-first search
  uint64_t quick = 0;      // settled by the bounded-cost search
  uint64_t descent_nodes = 0;
  uint64_t expansions = 0;
  uint64_t nodes = 0;  // of the exact passes
  double seconds = 0;
};

int group_of(int nearer) {
  for (int g = 0; g < kGroupCount; ++g)
    if (nearer >= kGroups[g].least && nearer <= kGroups[g].most) return g;
  return kGroupCount - 1;
}

void print_row(const char* name, const Row& row, uint64_t all, double all_seconds) {
  const double n = row.candidates > 0 ? static_cast<double>(row.candidates) : 1;
  std::printf("| %s | %llu | %.2f%% | %.0f%% | %.0f%% | %.0f | %.0f | %.0f | %.2f | %.1f%% |\n",
              name, static_cast<unsigned long long>(row.candidates),
              100.0 * static_cast<double>(row.candidates) / static_cast<double>(all),
              100.0 * static_cast<double>(row.descended) / n,
              100.0 * static_cast<double>(row.quick) / n,
              static_cast<double>(row.descent_nodes) / n, static_cast<double>(row.expansions) / n,
              static_cast<double>(row.nodes) / n, row.seconds * 1e6 / n,
              all_seconds > 0 ? 100.0 * row.seconds / all_seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool distances = true;
  std::string file;
  if (!args.empty() && args[0] == "--no-distances") {
    distances = false;
    args.erase(args.begin());
  }
  if (args.size() >= 2 && args[0] == "--boards") {
    file = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const size_t fixed = file.empty() ? 2 : 1;  // D CANDIDATES, or D
  if (args.size() < fixed || args.size() > fixed + (file.empty() ? 2 : 1)) {
    std::fprintf(stderr,
                 "usage: candidate_profile [--no-distances] D CANDIDATES [SEED [SPLIT]]\n"
                 "       candidate_profile [--no-distances] --boards FILE D [SPLIT]\n");
    return 2;
  }
  const int depth = std::atoi(args[0].c_str());
  std::vector<PackedBoard> boards;
  uint64_t seed = 1;
  std::string split_name = "7-8";
  if (file.empty()) {
    boards.resize(std::strtoull(args[1].c_str(), nullptr, 10));
    if (args.size() > 2) seed = std::strtoull(args[2].c_str(), nullptr, 10);
    if (args.size() > 3) split_name = args[3];
  } else {
    if (args.size() > 1) split_name = args[1];
    std::ifstream in(file);
    std::string word;
    std::string rest;
    while (in >> word) {
      std::getline(in, rest);
      if (word.size() + 1 == kBoardSize) boards.push_back(pack_board(word.c_str()));
    }
    if (!in.eof()) {
      std::fprintf(stderr, "candidate_profile: cannot read %s\n", file.c_str());
      return 2;
    }
  }
  if (depth < 2 || depth > 80 || boards.empty()) {
    std::fprintf(stderr, "candidate_profile: D must be 2..80, with at least one board\n");
    return 2;
  }
  const uint64_t count = boards.size();
  std::unique_ptr<const PatternTables> tables;
  if (split_name != "none") {
    TableRequest request;
    bool known = false;
    for (const PatternSplit s : {PatternSplit::k78, PatternSplit::k663, PatternSplit::k555}) {
      if (split_name == split_layout(s).name) {
        request.split = s;
        known = true;
      }
    }
    if (!known) {
      std::fprintf(stderr, "candidate_profile: SPLIT must be 7-8, 6-6-3, 5-5-5 or none\n");
      return 2;
    }
    request.progress = true;
    request.program = "candidate_profile";
    tables = obtain_pattern_tables(request);
    if (tables == nullptr || tables->split != request.split) {
      std::fprintf(stderr, "candidate_profile: the %s tables cannot be had\n", split_name.c_str());
      return 3;
    }
  }

  // The timed tests, in the candidates' order. With the distances each is tested and timed
  // alone, which adds some 0.3 us of clock reads to its time; without, they are tested as the
  // sampler tests them, 64 at a time with their weighted searches taking turns, and the loop
  // is timed whole, the drawing of the candidates included. They run in an arena of this one
  // thread, so that the tasks of a split pass (has_solution_within) are this thread's work and
  // its time, however many cores the process may use.
  DistanceTest test(tables.get());
  std::vector<Row> alone(count);  // each candidate's own figures
  std::vector<bool> kept(count);
  tbb::task_arena one_thread(1);
  double loop_seconds = 0;
  one_thread.execute([&] {
    const double loop_start = thread_seconds();
    constexpr uint64_t kBatch = 64;
    for (uint64_t n = 0; !distances && n < count; n += kBatch) {
      const size_t size = static_cast<size_t>(std::min(kBatch, count - n));
      for (size_t i = 0; i < size && file.empty(); ++i)
        boards[n + i] = candidate_board(seed, n + i);
      bool at[kBatch];
      test.at_distance(std::span<const PackedBoard>(boards).subspan(n, size), depth,
                       std::span<bool>(at, size));
      for (size_t i = 0; i < size; ++i)
        kept[n + i] = at[i];
    }
    for (uint64_t n = 0; distances && n < count; ++n) {
      if (file.empty()) boards[n] = candidate_board(seed, n);
      const DistanceTestCounts before = test.counts();
      const double start = thread_seconds();
      kept[n] = test.at_distance(boards[n], depth);
      alone[n].seconds = thread_seconds() - start;
      const DistanceTestCounts& after = test.counts();
      alone[n].descended = after.descended - before.descended;
      alone[n].quick = after.quick - before.quick;
      alone[n].descent_nodes = after.descent_nodes - before.descent_nodes;
      alone[n].expansions = after.expansions - before.expansions;
      alone[n].nodes = after.nodes - before.nodes;
    }
    loop_seconds = thread_seconds() - loop_start;
  });

  // Then each candidate's distance, untimed.
  std::vector<Row> rows(kGroupCount + 1);
  Row all;
  uint64_t wrong = 0;
  for (uint64_t n = 0; n < count; ++n) {
    int g = kOtherParity;
    if (distances && depth % 2 == solution_parity(boards[n])) {
      const std::optional<OptimalSolution> s = solve_optimal(boards[n], {}, tables.get());
      g = group_of(depth - s->length);
      wrong += kept[n] != (s->length == depth);
    } else if (distances) {
      wrong += kept[n];  // no solution of the other parity has D moves
    }
    for (Row* r : {distances ? &rows[static_cast<size_t>(g)] : nullptr, &all}) {
      if (r == nullptr) continue;
      ++r->candidates;
      r->descended += alone[n].descended;
      r->quick += alone[n].quick;
      r->descent_nodes += alone[n].descent_nodes;
      r->expansions += alone[n].expansions;
      r->nodes += alone[n].nodes;
      r->seconds += alone[n].seconds;
    }
  }

  if (file.empty())
    std::printf("D = %d, %llu candidates of seed %llu, the %s bound\n\n", depth,
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(seed),
                split_name.c_str());
  else
    std::printf("D = %d, the %llu boards of %s, the %s bound\n\n", depth,
                static_cast<unsigned long long>(count), file.c_str(), split_name.c_str());
  std::printf(
      "| moves nearer than D | candidates | share | settled by the descent | by the best-first "
      "search | descent nodes | expansions | pass nodes | us | share of the time |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  for (int g = 0; g <= kGroupCount; ++g) {
    if (rows[static_cast<size_t>(g)].candidates == 0) continue;
    print_row(g == kOtherParity ? "the other parity" : kGroups[g].name,
              rows[static_cast<size_t>(g)], count, all.seconds);
  }
  if (!distances) {
    const DistanceTestCounts& c = test.counts();
    all = Row{count, c.descended, c.quick, c.descent_nodes, c.expansions, c.nodes, loop_seconds};
  }
  print_row("all", all, count, all.seconds);
  if (wrong != 0) {
    std::printf("\n%llu candidates answered against their shortest solution\n",
                static_cast<unsigned long long>(wrong));
    return 1;
  }
  return 0;
}
