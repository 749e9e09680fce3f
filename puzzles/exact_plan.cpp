#include "puzzles/exact_plan.h"

#include <algorithm>
#include <cstdio>

#include "bounds/table_decision.h"
#include "budget/byte_text.h"
#include "budget/duration_text.h"
#include "budget/figures.h"
#include "cli/output_format.h"
#include "cli/table_options.h"
#include "engine/exit_status.h"
#include "engine/layer_counts.h"
#include "layers/exact_cost.h"
#include "layers/layer_search.h"
#include "layers/record_text.h"
#include "sampler/sampler.h"
#include "tables/heuristic.h"
#include "tables/pattern_source.h"

namespace {

// The text of a piece of `piece` boards as the output formats it (exact_run.cpp): records at
// most text_buffer_bytes at once; the other formats in slices of kLinesSliceBoards boards, each
// held twice (the chunks formatted in parallel, then joined).
uint64_t text_share(int depth, uint64_t piece, OutputFormat format) {
  if (format == OutputFormat::kRecords)
    return std::min(text_buffer_bytes(depth), saturating_mul(piece, layers::record_length(depth)));
  return saturating_mul(2 * std::min<uint64_t>(piece, kLinesSliceBoards),
                        exact_line_bytes(format, depth));
}

// The solver's plain bound tables (tables/heuristic.h), built at their first use: resident then;
// their mapping, in the program's image, is counted in what the process holds already. Every
// sample by rejection uses them, and so does a JSON line's bound.
constexpr uint64_t kBoundTablesResident = sizeof(HeuristicTables);

// A share of the run's memory as it is counted: touched (resident), and as the data and
// address-space limits count it (reserved); what each thread past the first adds, both ways.
struct Share {
  uint64_t resident = 0;
  uint64_t reserved = 0;
  uint64_t thread_resident = 0;
  uint64_t thread_reserved = 0;
  uint64_t search = 0;  // of the above, both ways, what each thread's tests of candidates take
};

// The breadth-first search's own memory for `depth` (and a sample of `sample` from it): the
// layer model of layers/exact_cost.h (the stored layers, a pass of keys, the allocator's slack,
// the sample) less what it counts for an empty search (the process and its libraries, which
// the budget holds instead) and its text, scaled to what runs were measured to take
// (kLayerResidentOfModel and the others), with a thread's scratch and the text of the largest
// piece written (a group of the last layer, or the sample); each thread past the first adds its
// own scratch.
Share search_share(int depth, uint64_t sample, OutputFormat format) {
  const uint64_t whole = layers::exact_cost(depth, sample, 0).memory_bytes;
  const uint64_t fixed = saturating_add(layers::exact_cost(0, 0, 0).memory_bytes,
                                        layers::search_text_bytes(depth, sample));
  const double model = static_cast<double>(whole > fixed ? whole - fixed : 0);
  // The layer goes out a group at a time (at most about twice the mean group), a sample at
  // the end, whole.
  const uint64_t group = boards_at_distance(depth) / 8 >> layers::group_bits_for(depth);
  const uint64_t piece = sample > 0 ? sample : std::min(boards_at_distance(depth), 2 * group + 1);
  const uint64_t scratch = layers::search_scratch_bytes(depth, 1);
  const uint64_t beside = saturating_add(scratch, text_share(depth, piece, format));
  const auto scaled = [&](double factor, uint64_t plus) {
    return saturating_add(static_cast<uint64_t>(std::min(model * factor, 1.8e19)), plus);
  };
  const auto part = [&](double factor) {
    return static_cast<uint64_t>(static_cast<double>(scratch) * factor);
  };
  const uint64_t bound_tables = format == OutputFormat::kJson ? kBoundTablesResident : 0;
  return Share{saturating_add(scaled(kLayerResidentOfModel, beside), bound_tables),
               scaled(kLayerReservedOfModel, beside), part(kLayerThreadScratchResident),
               part(kLayerThreadScratchReserved)};
}

// A sample by rejection's own memory: each kept board (kSampleBoardBytes), the candidate slots
// of a round (sized as the sampler sizes it: sample_round_size), the searches of the calling
// thread's tests of candidates (sample_search_bytes) and the text of the records. The first
// round, sized from the published share, is the one counted resident; a later one, sized from
// the share measured so far, is reserved at up to twice it. A thread past the first touches a
// few tens of KB of its own (kSampleThreadBytes) and its searches.
Share rejection_share(int depth, uint64_t count, int threads, OutputFormat format) {
  const double share =
      static_cast<double>(boards_at_distance(depth)) / static_cast<double>(kSolvableBoards);
  const uint64_t first = sample_round_size(count, share, threads);
  const uint64_t search = sample_search_bytes(depth);
  const uint64_t rest = saturating_add(
      saturating_add(saturating_mul(count, kSampleBoardBytes), text_share(depth, count, format)),
      search);
  const auto with_round = [&](uint64_t round) {
    return saturating_add(rest, saturating_mul(round, kCandidateSlotBytes));
  };
  const uint64_t later = std::min(2 * first, static_cast<uint64_t>(kRoundMax));
  return Share{saturating_add(with_round(first), kBoundTablesResident), with_round(later),
               saturating_add(kSampleThreadBytes, search), search, search};
}

// Wall time of the breadth-first search on `threads` threads. layers::search_seconds stays the
// fixed model --method auto chooses by; the search of the compact layers takes
// kLayerSecondsPerBoard a board on one thread, and each thread past the first adds
// kLayerThreadGain of one.
double search_seconds_on(int depth, int threads) {
  return layers::search_seconds(depth) * (kLayerSecondsPerBoard / kLayerModelSecondsPerBoard) /
         (1 + kLayerThreadGain * (threads - 1));
}

// What a thread of the search keeps in its malloc arena: freed pieces of the buckets it built,
// in proportion to the work, up to kLayerThreadKeptBytes.
uint64_t layer_thread_bytes(uint64_t share) {
  return std::min(kLayerThreadKeptBytes, share / kLayerThreadKeptFraction);
}

// The libraries' start beside the work: resident a few MB, reserved what TBB's scheduler and its
// allocator map once the team's task arena first runs.
constexpr Footprint kLibraryStart = mapped(kLibraryStartResident, kTeamStartBytes);

// The memory of a run whose work takes `share` on the calling thread alone, beyond what the
// process held.
Footprint alone_need(const Share& share) {
  return kLibraryStart + mapped(share.resident, share.reserved);
}

// What each thread past the first takes: resident, what its work keeps (the search's scratch
// and the freed pieces its malloc arena keeps, and its own few hundred KB; the sampler's few KB
// and its searches); reserved, its stack and TBB's data for it (kThreadReservedBytes), with what
// its work keeps.
Footprint thread_need(bool by_rejection, const Share& share) {
  const uint64_t resident =
      by_rejection ? share.thread_resident
                   : saturating_add(
                         saturating_add(share.thread_resident, layer_thread_bytes(share.resident)),
                         kLayerThreadOwnBytes);
  return mapped(resident, saturating_add(kThreadReservedBytes, share.thread_reserved));
}

// "1 board", "2 boards".
std::string count_of(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the run writes, for its refusals: "layer D", or "a sample of N boards by rejection".
std::string run_name(const ExactPlan& plan) {
  if (!plan.by_rejection && !plan.sample) return "layer " + std::to_string(plan.depth);
  if (!plan.by_rejection)
    return "a sample of " + count_of(plan.count, "board", "boards") + " from layer " +
           std::to_string(plan.depth);
  return "a sample of " + count_of(plan.count, "board", "boards") + " by rejection";
}

// The resident memory a sample by rejection of `plan` with `share` is announced at, the process's
// whole: the libraries' start, the sample's own share and each thread's own, the searches of the
// threads that test candidates alone (threads_that_test), and the tables: a build of them, freed
// before the sample, at the most of the build and of the tables it leaves with those searches.
// (The decisions and the reserved figures count every thread's search beside a build: those are
// what the limits must leave.)
uint64_t sample_resident(const ExactPlan& plan, const Share& share, const MemoryBudget& budget,
                         const KeptSplits& kept) {
  const uint64_t others = static_cast<uint64_t>(plan.threads - 1);
  const uint64_t own =
      saturating_add(saturating_add(kLibraryStartResident, share.resident - share.search),
                     saturating_mul(share.thread_resident - share.search, others));
  const uint64_t searches = saturating_mul(
      share.search, static_cast<uint64_t>(threads_that_test(plan.depth, plan.count, plan.threads)));
  const uint64_t tables =
      plan.tables
          ? table_footprint(*plan.tables, kept[static_cast<size_t>(bound_strength(plan.tables))])
                .resident
          : 0;
  const uint64_t phase = plan.tables_built
                             ? std::max(tables, saturating_add(table_bytes(*plan.tables), searches))
                             : saturating_add(tables, searches);
  return saturating_add(budget.used().resident, saturating_add(own, phase));
}

// The bound of a sample by rejection of `plan` on `started` threads: the table decision for the
// options' tables, the splits `kept`, the sample's work under each bound and the memory beside.
TableDecision sample_tables(const PuzzlesOptions& options, const ExactPlan& plan, int started,
                            bool may_lower, const KeptSplits& kept, const Footprint& per_thread,
                            const Footprint& alone, const MemoryBudget& budget) {
  TableJob job;
  job.forced = options.tables.forced;
  job.given = forced_bound(options.tables);
  job.kept = kept;
  JobWork work;
  for (int s = 0; s < kBounds; ++s)
    work[static_cast<size_t>(s)] =
        sample_seconds_under(plan.depth, plan.count, started, bound_of_strength(s));
  job.work = work;
  job.threads = started;
  job.may_lower_threads = may_lower;
  job.per_thread = per_thread;
  job.beside = alone;
  return decide_tables(job, budget);
}

// Refuses the sample by rejection of *plan when the sampler would: impossible, or longer than
// --max-hours, a build of its tables included; then says what the layer would take instead, when
// it fits. True when refused.
bool refuse_for_time(const PuzzlesOptions& options, const MemoryBudget& budget, ExactPlan* plan) {
  const double max_seconds = options.max_hours * 3600;  // 0: no limit
  const SampleOptions request{plan->depth, plan->count, 0, plan->threads, false};
  // An impossible request is the sampler's to name. The time is the plan's own, the one its line
  // announces: the sample on the tables it stands on, with their build or load, which the limit
  // holds for too; the sentence gives the sample's part, and a build's follows it.
  std::optional<std::string> refusal = sample_refusal(request, 0, plan->with_tables);
  if (!refusal && max_seconds > 0 && plan->seconds > max_seconds) {
    refusal =
        count_of(plan->count, "board", "boards") + " at distance " + std::to_string(plan->depth) +
        " would take about " +
        duration_text(sample_seconds_under(plan->depth, plan->count, plan->threads, plan->tables)) +
        " on " + count_of(static_cast<uint64_t>(plan->threads), "thread", "threads");
  }
  if (!refusal) return false;
  plan->refusal = PlanRefusal::kSample;
  plan->refusal_status = kExitTooBig;
  plan->problem = *refusal;
  const Share layer = search_share(plan->depth, plan->count, options.format);
  const Footprint layer_need =
      alone_need(layer) + thread_need(false, layer) * static_cast<uint64_t>(plan->started - 1);
  const uint64_t layer_memory = (budget.used() + layer_need).resident;
  if (options.method == SampleMethod::kAuto && layer_memory <= budget.limits().resident)
    plan->layer_memory = layer_memory;
  return true;
}

// Refuses the run of *plan, whose need does not fit `budget`, with the least figure it would fit
// in (its weakest choice: one thread unless -j holds them, no tables, where every step down
// ends), what it needs on the tables it wanted, the -j that would fit when -j was given, and for
// a sample from the layer what rejection would take.
void refuse_for_memory(const PuzzlesOptions& options, const MemoryBudget& budget,
                       const KeptSplits& kept, const Footprint& alone, const Footprint& per_thread,
                       ExactPlan* plan) {
  plan->refusal = PlanRefusal::kMemory;
  plan->refusal_status = kExitTooBig;
  const int least_threads = options.threads == 0 ? 1 : plan->started;
  const Footprint least = alone + per_thread * static_cast<uint64_t>(least_threads - 1);
  plan->shortfall = budget.shortfall(least);
  if (!plan->shortfall) plan->shortfall = budget.shortfall(plan->need);  // cannot be: least fits
  if (plan->tables_wanted)
    plan->wanted_shortfall =
        budget.shortfall(least + table_footprint(*plan->tables_wanted, plan->tables_kept));
  // Fewer threads, with the strongest tables that fit beside them, when the run on the calling
  // thread alone fits at all.
  if (options.threads > 0 && budget.fits(alone)) {
    TableFitRequest request;
    request.asked = plan->by_rejection ? plan->tables_wanted : std::nullopt;
    request.kept = kept;
    request.threads = plan->threads;
    request.may_lower_threads = true;
    request.per_thread = per_thread;
    request.beside = alone;
    const TableFit lower = strongest_table_fit(request, budget);
    if (lower.fits && lower.threads < plan->threads) {
      plan->threads_that_fit = lower.threads;
      plan->tables_that_fit = lower.bound;
    }
  }
  if (plan->sample && !plan->by_rejection) {
    const double max_seconds = options.max_hours * 3600;  // 0: no limit
    plan->rejection_seconds =
        estimate_sample_seconds(plan->depth, plan->count, plan->started, options.tables.use);
    plan->rejection_within_limit = max_seconds == 0 || plan->rejection_seconds <= max_seconds;
  }
}

}  // namespace

uint64_t text_buffer_bytes(int depth) {
  const uint64_t length = layers::record_length(depth);
  return std::max(length, kTextBufferBytes / length * length);
}

bool sample_by_rejection(int depth, uint64_t count, SampleMethod method) {
  if (method != SampleMethod::kAuto) return method == SampleMethod::kRejection;
  return depth > kDeepestLayerSample ||
         estimate_sample_seconds(depth, count, 1, true) < layers::search_seconds(depth);
}

bool run_uses_tables(const PuzzlesOptions& options) {
  return options.sample > 0 && options.sample <= boards_at_distance(options.exact) &&
         sample_by_rejection(options.exact, options.sample, options.method);
}

ExactPlan plan_exact_run(const PuzzlesOptions& options, const MemoryBudget& budget, int cores,
                         const KeptSplits& kept) {
  ExactPlan plan;
  plan.depth = options.exact;
  plan.layer_boards = boards_at_distance(plan.depth);
  plan.sample = options.sample > 0;
  plan.count = plan.sample ? options.sample : plan.layer_boards;
  if (options.sample > plan.layer_boards) {
    plan.refusal = PlanRefusal::kSampleTooLarge;
    plan.refusal_status = kExitUsage;
    return plan;
  }
  plan.by_rejection = plan.sample && sample_by_rejection(plan.depth, plan.count, options.method);
  plan.output_bytes = saturating_mul(plan.count, exact_line_bytes(options.format, plan.depth));
  if (plan.by_rejection && !options.tables.problem.empty()) {
    plan.refusal = PlanRefusal::kTablesVariable;
    plan.refusal_status = kExitUsage;
    plan.problem = options.tables.problem;
    return plan;
  }

  // The threads that start: at most one a core, for the search and the sampler alike (the work
  // is all computing, and more threads would only take memory; the sample does not depend on
  // them). Without -j they are lowered to what the limits leave room for.
  const int asked = options.threads > 0 ? options.threads : cores;
  const int started = std::max(1, std::min(asked, cores));
  const bool may_lower = options.threads == 0;
  plan.started = started;
  const Share share = plan.by_rejection
                          ? rejection_share(plan.depth, plan.count, asked, options.format)
                          : search_share(plan.depth, options.sample, options.format);
  const Footprint per_thread = thread_need(plan.by_rejection, share);
  const Footprint alone = alone_need(share);  // on the calling thread, without tables

  plan.threads = may_lower ? budget.threads_that_fit(alone, per_thread, started) : started;
  if (plan.by_rejection) {
    const TableDecision decision =
        sample_tables(options, plan, started, may_lower, kept, per_thread, alone, budget);
    plan.tables_wanted = decision.wanted;
    plan.tables = decision.bound;
    plan.tables_shortfall = decision.wanted_shortfall;
    plan.tables_kept = kept[static_cast<size_t>(bound_strength(decision.wanted))];
    plan.threads = decision.threads;
    plan.with_tables = plan.tables.has_value();
    plan.tables_built = decision.build;
    plan.need = decision.tables;
  }
  plan.threads_lowered = plan.threads < started;
  plan.beside = alone + per_thread * static_cast<uint64_t>(plan.threads - 1);
  plan.need = plan.beside + plan.need;
  const Footprint whole = budget.used() + plan.need;
  plan.memory_bytes = whole.resident;
  if (plan.by_rejection) plan.memory_bytes = sample_resident(plan, share, budget, kept);
  plan.address_bytes = whole.address;
  plan.data_bytes = whole.data;
  plan.build_seconds = plan.tables_built ? table_build_seconds(*plan.tables, plan.threads) : 0;
  plan.seconds = plan.by_rejection
                     ? sample_seconds_under(plan.depth, plan.count, plan.threads, plan.tables) +
                           bound_get_seconds(plan.tables, kept, plan.threads)
                     : search_seconds_on(plan.depth, plan.threads);
  plan.max_hours = options.max_hours;

  if (plan.by_rejection && refuse_for_time(options, budget, &plan)) return plan;
  if (!budget.fits(plan.need)) refuse_for_memory(options, budget, kept, alone, per_thread, &plan);
  return plan;
}

std::vector<std::string> refusal_lines(const ExactPlan& plan) {
  std::vector<std::string> lines;
  switch (plan.refusal) {
    case PlanRefusal::kNone:
      break;
    case PlanRefusal::kSampleTooLarge:
      lines.push_back(sample_too_large_line(std::to_string(plan.count), plan.depth));
      break;
    case PlanRefusal::kTablesVariable:
      lines.push_back(plan.problem);
      break;
    case PlanRefusal::kSample:
      if (plan.max_hours > 0) {
        char limit[96];
        std::snprintf(limit, sizeof limit,
                      ", more than --max-hours %g allows (--max-hours 0 lifts the limit)",
                      plan.max_hours);
        lines.push_back(plan.problem + limit + "; nothing was written");
      } else {
        lines.push_back(plan.problem + "; nothing was written");
      }
      if (plan.tables_built)
        lines.push_back("building the " + std::string(bound_name(plan.tables)) +
                        " pattern tables first would take about " +
                        duration_text(plan.build_seconds) + " more");
      if (plan.tables_wanted != plan.tables)
        lines.push_back(step_down_line(*plan.tables_wanted, plan.tables_kept, plan.tables,
                                       plan.tables_shortfall));
      if (plan.layer_memory)
        lines.push_back("--method layer would take it from the layer, with about " +
                        byte_text_exact(*plan.layer_memory) + " of memory");
      break;
    case PlanRefusal::kMemory: {
      lines.push_back(run_name(plan) + " needs " + shortfall_text(*plan.shortfall) +
                      "; nothing was written");
      if (plan.wanted_shortfall && plan.wanted_shortfall->limit == plan.shortfall->limit)
        lines.push_back(std::string("on the ") + bound_name(plan.tables_wanted) +
                        " pattern tables it needs about " +
                        byte_text_exact(plan.wanted_shortfall->needed) + " of " +
                        shortfall_kind(*plan.wanted_shortfall));
      if (plan.threads_that_fit > 0) {
        std::string hint = "-j " + std::to_string(plan.threads_that_fit) + " would fit";
        if (plan.tables_wanted)
          hint += plan.tables_that_fit ? std::string(" with the ") +
                                             split_layout(*plan.tables_that_fit).name + " tables"
                                       : std::string(" with --tables none");
        lines.push_back(hint);
      }
      if (plan.sample && !plan.by_rejection && plan.rejection_within_limit) {
        lines.push_back("--method rejection would draw the " +
                        count_of(plan.count, "board", "boards") + " in about " +
                        duration_text(plan.rejection_seconds) + " on " +
                        count_of(static_cast<uint64_t>(plan.started), "thread", "threads"));
      }
      break;
    }
  }
  return lines;
}

std::optional<std::string> room_refusal(const ExactPlan& plan, uint64_t room,
                                        const std::string& name) {
  if (plan.output_bytes <= room) return std::nullopt;
  return run_name(plan) + " makes " + byte_text_exact(plan.output_bytes) +
         " of records, but the file system of " + name + " has only " + byte_text_exact(room) +
         " free; nothing was written";
}

std::string plan_line(const ExactPlan& plan) {
  std::string line =
      count_of(plan.count, "board", "boards") + " of layer " + std::to_string(plan.depth);
  if (plan.sample) line += plan.by_rejection ? " by rejection" : " sampled from the layer";
  if (plan.by_rejection)
    line += plan.with_tables ? std::string(" on the ") + bound_name(plan.tables) + " pattern tables"
                             : std::string(" on the plain bound");
  line += ": " + byte_text_exact(plan.output_bytes) + " of records, about " +
          byte_text_exact(plan.memory_bytes) + " of memory, about " + duration_text(plan.seconds) +
          " on " + std::to_string(plan.threads) + (plan.threads == 1 ? " thread" : " threads");
  if (plan.threads_lowered) line += " (as many as the memory limits leave room for)";
  return line;
}
