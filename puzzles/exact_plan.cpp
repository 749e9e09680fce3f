#include "puzzles/exact_plan.h"

#include <tbb/info.h>

#include <algorithm>
#include <cstdio>

#include "cli/output_format.h"
#include "cli/table_options.h"
#include "cli/thread_limits.h"
#include "engine/exit_status.h"
#include "engine/layer_counts.h"
#include "engine/memory_probe.h"
#include "engine/store.h"
#include "layers/exact_cost.h"
#include "layers/record_text.h"
#include "optimal/bound_choice.h"
#include "optimal/pattern_source.h"
#include "optimal/sampler.h"

namespace {

constexpr uint64_t kMaxU64 = ~uint64_t{0};

uint64_t sat_add(uint64_t a, uint64_t b) {
  return a > kMaxU64 - b ? kMaxU64 : a + b;
}
uint64_t sat_mul(uint64_t a, uint64_t b) {
  return b != 0 && a > kMaxU64 / b ? kMaxU64 : a * b;
}

// The text of `count` records, as the output formats them: at most text_buffer_bytes at once.
uint64_t text_share(int depth, uint64_t count) {
  return std::min(text_buffer_bytes(depth), sat_mul(count, layers::record_length(depth)));
}

// The breadth-first search's own memory for `depth` (and a sample of `sample` from it) on
// `threads` threads: the layer model of layers/exact_cost.h (the stored layers, a pass of keys,
// the allocator's slack, the sample) less what it counts for an empty search (the process and
// its libraries, which the plan reads from the running process instead), without its text
// (the output formats at most text_buffer_bytes at once: text_share) and its reservation for
// the threads' stacks (which the plan counts on its own), times kSearchMargin, plus the
// threads' scratch.
//
// kSearchMargin: under a data limit the heap the allocator keeps between layers counts too;
// at depth 22 on 2 threads a run needs 40-45 MB of data for a model of 31 MB.
constexpr double kSearchMargin = 1.3;

uint64_t search_share(int depth, uint64_t sample, int threads) {
  const uint64_t whole = layers::exact_cost(depth, sample, 0).memory_bytes;
  const uint64_t fixed =
      sat_add(layers::exact_cost(0, 0, 0).memory_bytes, layers::search_text_bytes(depth, sample));
  const double held = static_cast<double>(whole > fixed ? whole - fixed : 0) * kSearchMargin;
  const uint64_t count = sample > 0 ? sample : boards_at_distance(depth);
  return sat_add(sat_add(static_cast<uint64_t>(std::min(held, 1.8e19)),
                         layers::search_scratch_bytes(depth, threads)),
                 text_share(depth, count));
}

// A sample by rejection's own memory: each kept board (8 bytes in the sample, about 64 in the
// set that keeps them distinct), the largest round's candidate slots (8 bytes each; a round is
// sized by optimal/sampler.cpp from the boards still missing over the share accepted, plus 64
// a thread, between 1 Ki and 4 Mi; a later round, sized from the share measured so far, is
// taken to be at most twice the first), each thread's searches (sample_search_bytes) and the
// text of the records.
uint64_t rejection_share(int depth, uint64_t count, int threads) {
  constexpr double kMinRound = 1024;
  constexpr double kMaxRound = 4194304;
  const double share =
      static_cast<double>(boards_at_distance(depth)) / static_cast<double>(kSolvableBoards);
  const double first =
      std::clamp(static_cast<double>(count) * 1.1 / share + 64.0 * threads, kMinRound, kMaxRound);
  const uint64_t round = static_cast<uint64_t>(std::min(2 * first, kMaxRound));
  return sat_add(sat_add(sat_add(sat_mul(count, 72), sat_mul(round, 8)), text_share(depth, count)),
                 sat_mul(static_cast<uint64_t>(threads), sample_search_bytes(depth)));
}

// Wall time of the breadth-first search on `threads` threads. layers::search_seconds stays the
// fixed model --method auto chooses by (130 ns a board of every layer up to D); the search of
// the compact layers takes about 50 ns a board on one thread (layer 24: 2.3 s), and each thread
// past the first adds 0.45 of one (layer 28: 14.8 s on 2 threads; layer 30: 8.7 s on 15).
double search_seconds_on(int depth, int threads) {
  constexpr double kNowOverModel = 50.0 / 130.0;
  return layers::search_seconds(depth) * kNowOverModel / (1 + 0.45 * (threads - 1));
}

// What the libraries take once the work starts (TBB's scheduler and its allocator, the first
// buckets, the sampler's first tasks): measured 1.1 MB at depth 12 on one thread, 1.9 MB for a
// sample at depth 28; 3 MiB leaves a margin over both.
constexpr uint64_t kStartupBytes = uint64_t{3} << 20;

struct Need {
  uint64_t memory;
  uint64_t address;
  uint64_t data;
};

// The memory of a run whose work takes `share` bytes on `threads` threads, each touching
// `per_thread` bytes, beside what the process holds now.
Need need_of(const ProcessMemory& now, uint64_t share, int threads, uint64_t per_thread) {
  const uint64_t workers = static_cast<uint64_t>(std::max(0, threads - 1));
  return Need{
      sat_add(sat_add(now.resident_bytes + kStartupBytes, share), sat_mul(workers, per_thread)),
      sat_add(sat_add(now.address_bytes + kStartupBytes, share),
              sat_mul(workers, kThreadReservedBytes)),
      sat_add(sat_add(now.data_bytes + kStartupBytes, share),
              sat_mul(workers, kThreadReservedBytes))};
}

// The first limit that `need` does not fit, with the figures: std::nullopt when all fit.
struct Shortfall {
  uint64_t needed;
  uint64_t allowed;
  const char* kind;  // what is counted: "memory", "address space", "data"
  const char* what;  // what allows it
};
std::optional<Shortfall> shortfall(const Need& need, uint64_t available, const ProcessMemory& now) {
  if (available != 0 && need.memory > available)
    return Shortfall{need.memory, available, "memory", "available memory"};
  if (now.data_limit != 0 && need.data > now.data_limit)
    return Shortfall{need.data, now.data_limit, "memory", "the data limit"};
  if (now.address_limit != 0 && need.address > now.address_limit)
    return Shortfall{need.address, now.address_limit, "address space", "the address-space limit"};
  return std::nullopt;
}

// What a thread of the search keeps in its malloc arena: freed pieces of the buckets it built,
// in proportion to the work, up to kLayerThreadBytes.
uint64_t layer_thread_bytes(uint64_t share) {
  return std::min(kLayerThreadBytes, share / 256);
}

std::string seconds_text(double seconds) {
  char text[64];
  if (seconds < 10)
    std::snprintf(text, sizeof text, "%.1f s", std::max(seconds, 0.1));
  else if (seconds < 120)
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  else if (seconds < 7200)
    std::snprintf(text, sizeof text, "%.0f minutes", seconds / 60);
  else
    std::snprintf(text, sizeof text, "%.3g hours", seconds / 3600);
  return text;
}

// The bound of a sample of `count` boards at `depth` by rejection on `threads` threads: the one
// `tables` forces, else the one the sample repays (optimal/bound_choice.h).
BoundChoice sample_bound(const TableOptions& tables, int depth, uint64_t count, int threads) {
  const KeptSplits kept = kept_splits(table_folder(tables));
  JobWork work;
  for (int s = 0; s < kBounds; ++s)
    work[static_cast<size_t>(s)] =
        sample_seconds_under(depth, count, threads, bound_of_strength(s));
  if (!tables.forced) return bound_repaid(work, kept, threads);
  const Bound bound = forced_bound(tables);
  const size_t s = static_cast<size_t>(bound_strength(bound));
  return BoundChoice{bound, !kept[s], bound_get_seconds(bound, kept, threads), work[s]};
}

}  // namespace

std::string human_bytes(uint64_t bytes) {
  char text[64];
  if (bytes >= 1000000000)
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return std::string(text) + " (" + std::to_string(bytes) + " bytes)";
}

uint64_t text_buffer_bytes(int depth) {
  constexpr uint64_t kTextBytes = uint64_t{2} << 20;
  const uint64_t length = layers::record_length(depth);
  return std::max(length, kTextBytes / length * length);
}

bool sample_by_rejection(int depth, uint64_t count, SampleMethod method) {
  if (method != SampleMethod::kAuto) return method == SampleMethod::kRejection;
  return depth > kDeepestLayerSample ||
         estimate_sample_seconds(depth, count, 1, true) < layers::search_seconds(depth);
}

ExactPlan plan_exact_run(const PuzzlesOptions& options) {
  ExactPlan plan;
  plan.depth = options.exact;
  plan.layer_boards = boards_at_distance(plan.depth);
  plan.sample = options.sample > 0;
  plan.count = plan.sample ? options.sample : plan.layer_boards;
  if (options.sample > plan.layer_boards) {
    plan.refusal_status = kExitUsage;
    plan.refusal.push_back("--sample " + std::to_string(options.sample) + " is more than the " +
                           std::to_string(plan.layer_boards) + " boards of layer " +
                           std::to_string(plan.depth));
    return plan;
  }
  plan.by_rejection = plan.sample && sample_by_rejection(plan.depth, plan.count, options.method);
  plan.output_bytes = sat_mul(plan.count, exact_line_bytes(options.format, plan.depth));
  share_arenas_under_address_limit();
  const ProcessMemory now = process_memory();
  const uint64_t available = store_budget_from_machine();
  const int cores = tbb::info::default_concurrency();

  // The share and the threads that start: at most one a core, for the search (TBB's own arena)
  // and the sampler (its arena) alike.
  const int asked = options.threads > 0 ? options.threads : cores;
  const int at_most = std::min(asked, cores);
  if (plan.by_rejection) {
    TableOptions tables = options.tables;
    std::string problem;
    if (!table_choice_from_environment(&tables, &problem)) {
      plan.refusal_status = kExitUsage;
      plan.refusal.push_back(problem);
      return plan;
    }
    const BoundChoice bound = sample_bound(tables, plan.depth, plan.count, at_most);
    plan.with_tables = bound.bound.has_value();
    plan.tables = bound.bound;
    plan.tables_built = plan.with_tables && bound.build;
  }
  const bool kept = plan.with_tables && !plan.tables_built;
  const uint64_t table_share = !plan.with_tables ? 0
                               : kept            ? table_bytes(*plan.tables)
                                                 : table_build_bytes(*plan.tables);
  const uint64_t share = plan.by_rejection
                             ? rejection_share(plan.depth, plan.count, asked) + table_share
                             : search_share(plan.depth, options.sample, std::min(asked, cores));
  const uint64_t per_thread = plan.by_rejection ? kSampleThreadBytes : layer_thread_bytes(share);
  // Both run at most one thread a core: the work is all computing, and more threads would only
  // take memory (the sampler's sample does not depend on them).
  const int started = std::min(asked, cores);
  plan.threads = started;
  if (options.threads == 0) {
    plan.threads = threads_within_limits(started, share);
    plan.threads_lowered = plan.threads < started;
  }
  const Need need = need_of(now, share, plan.threads, per_thread);
  plan.memory_bytes = need.memory;
  plan.address_bytes = need.address;
  plan.data_bytes = need.data;
  plan.seconds = plan.by_rejection
                     ? sample_seconds_under(plan.depth, plan.count, plan.threads, plan.tables) +
                           bound_get_seconds(plan.tables, kept_splits(table_folder(options.tables)),
                                             plan.threads)
                     : search_seconds_on(plan.depth, plan.threads);
  const double max_seconds = options.max_hours * 3600;  // 0: no limit

  const std::string what =
      !plan.by_rejection ? "layer " + std::to_string(plan.depth)
                         : "a sample of " + std::to_string(plan.count) + " boards by rejection";
  if (plan.by_rejection) {
    const SampleOptions request{plan.depth, plan.count, 0, plan.threads, false};
    // The limit holds for the whole run, so a build of the tables takes its share of it.
    const double building = plan.tables_built ? table_build_seconds(*plan.tables, plan.threads) : 0;
    const double sample_limit = max_seconds == 0 ? 0 : std::max(1e-9, max_seconds - building);
    if (const std::optional<std::string> refusal =
            sample_refusal(request, sample_limit, plan.with_tables)) {
      plan.refusal_status = kExitTooBig;
      plan.refusal.push_back(*refusal + "; nothing was written");
      if (building > 0)
        plan.refusal.push_back("building the " + std::string(bound_name(plan.tables)) +
                               " pattern tables first would take about " + seconds_text(building) +
                               " more");
      const uint64_t layer_memory =
          need_of(now, search_share(plan.depth, plan.count, std::min(asked, cores)),
                  std::min(asked, cores),
                  layer_thread_bytes(search_share(plan.depth, plan.count, std::min(asked, cores))))
              .memory;
      if (options.method == SampleMethod::kAuto && (available == 0 || layer_memory <= available))
        plan.refusal.push_back("--method layer would take it from the layer, with about " +
                               human_bytes(layer_memory) + " of memory");
      return plan;
    }
  }
  if (const std::optional<Shortfall> short_of = shortfall(need, available, now)) {
    plan.refusal_status = kExitTooBig;
    plan.refusal.push_back(what + " needs about " + human_bytes(short_of->needed) + " of " +
                           short_of->kind + ", but only " + human_bytes(short_of->allowed) +
                           " is allowed (" + short_of->what + "); nothing was written");
    const int fit = threads_within_limits(plan.threads, share);
    if (options.threads > 0 && fit < plan.threads &&
        !shortfall(need_of(now, share, fit, per_thread), available, now)) {
      plan.refusal.push_back("-j " + std::to_string(fit) + " would fit");
    }
    const double rejection_seconds =
        plan.sample ? estimate_sample_seconds(plan.depth, plan.count, at_most, options.tables.use)
                    : 0;
    if (plan.sample && !plan.by_rejection &&
        (max_seconds == 0 || rejection_seconds <= max_seconds)) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "--method rejection would draw the %llu boards in about %.3g hours on %d "
                    "threads",
                    static_cast<unsigned long long>(plan.count), rejection_seconds / 3600, at_most);
      plan.refusal.push_back(text);
    }
  }
  return plan;
}

std::optional<std::string> room_refusal(const ExactPlan& plan, uint64_t room,
                                        const std::string& name) {
  if (plan.output_bytes <= room) return std::nullopt;
  return "layer " + std::to_string(plan.depth) + " makes " + human_bytes(plan.output_bytes) +
         " of records, but the file system of " + name + " has only " + human_bytes(room) +
         " free; nothing was written";
}

std::string plan_line(const ExactPlan& plan) {
  std::string line = std::to_string(plan.count) + " boards of layer " + std::to_string(plan.depth);
  if (plan.sample) line += plan.by_rejection ? " by rejection" : " sampled from the layer";
  if (plan.by_rejection)
    line += plan.with_tables ? std::string(" on the ") + bound_name(plan.tables) + " pattern tables"
                             : std::string(" on the plain bound");
  line += ": " + human_bytes(plan.output_bytes) + " of records, about " +
          human_bytes(plan.memory_bytes) + " of memory, about " + seconds_text(plan.seconds) +
          " on " + std::to_string(plan.threads) + (plan.threads == 1 ? " thread" : " threads");
  if (plan.threads_lowered) line += " (as many as the memory limits leave room for)";
  return line;
}
