#include "puzzles/exact_plan.h"

#include <tbb/info.h>

#include <algorithm>
#include <cstdio>

#include "bounds/bound_choice.h"
#include "cli/output_format.h"
#include "cli/table_options.h"
#include "cli/thread_limits.h"
#include "cli/thread_team.h"
#include "engine/exit_status.h"
#include "engine/layer_counts.h"
#include "engine/memory_probe.h"
#include "engine/store.h"
#include "layers/exact_cost.h"
#include "layers/layer_search.h"
#include "layers/record_text.h"
#include "sampler/sampler.h"
#include "tables/pattern_source.h"
#include "tables/table_fit.h"

namespace {

constexpr uint64_t kMaxU64 = ~uint64_t{0};

uint64_t sat_add(uint64_t a, uint64_t b) {
  return a > kMaxU64 - b ? kMaxU64 : a + b;
}
uint64_t sat_mul(uint64_t a, uint64_t b) {
  return b != 0 && a > kMaxU64 / b ? kMaxU64 : a * b;
}

// The text of a piece of `piece` boards as the output formats it (exact_run.cpp): records at
// most text_buffer_bytes at once; the other formats in slices of 65536 boards, each held twice
// (the chunks formatted in parallel, then joined).
uint64_t text_share(int depth, uint64_t piece, OutputFormat format) {
  if (format == OutputFormat::kRecords)
    return std::min(text_buffer_bytes(depth), sat_mul(piece, layers::record_length(depth)));
  return sat_mul(2 * std::min<uint64_t>(piece, 65536), exact_line_bytes(format, depth));
}

// A share of the run's memory as it is counted: touched (resident), and as the data and
// address-space limits count it (reserved); what each thread past the first adds, both ways.
struct Share {
  uint64_t resident = 0;
  uint64_t reserved = 0;
  uint64_t thread_resident = 0;
  uint64_t thread_reserved = 0;
};

// The breadth-first search's own memory for `depth` (and a sample of `sample` from it): the
// layer model of layers/exact_cost.h (the stored layers, a pass of keys, the allocator's slack,
// the sample) less what it counts for an empty search (the process and its libraries, which
// the plan reads from the running process instead) and its text, scaled to what runs were
// measured to take, with a thread's scratch and the text of the largest piece written (a group
// of the last layer, or the sample); each thread past the first adds its own scratch.
//
// Measured on the compact layers (peak resident set less the process and its libraries, the
// scratch and the text): 0.71-0.74 of the model from depth 20 to 33, on one, two and 15
// threads; under a data or address-space limit the search needs a few percent more than its
// resident peak; a thread past the first touches 0.55-0.72 of the scratch the model gives it.
// The factors below keep the resident figure some 10-20% above the peak of a quiet machine (on a
// busy one, where the threads hold more buckets at once, small layers were seen to need up to 3%
// more than at 0.78), and the reserved figure some 15% above what a limit must leave.
constexpr double kResidentOfModel = 0.82;
constexpr double kReservedOfModel = 0.85;
constexpr double kThreadScratchResident = 0.6;
constexpr double kThreadScratchReserved = 0.75;

Share search_share(int depth, uint64_t sample, OutputFormat format) {
  const uint64_t whole = layers::exact_cost(depth, sample, 0).memory_bytes;
  const uint64_t fixed =
      sat_add(layers::exact_cost(0, 0, 0).memory_bytes, layers::search_text_bytes(depth, sample));
  const double model = static_cast<double>(whole > fixed ? whole - fixed : 0);
  // The layer goes out a group at a time (at most about twice the mean group), a sample at
  // the end, whole.
  const uint64_t group = boards_at_distance(depth) / 8 >> layers::group_bits_for(depth);
  const uint64_t piece = sample > 0 ? sample : std::min(boards_at_distance(depth), 2 * group + 1);
  const uint64_t scratch = layers::search_scratch_bytes(depth, 1);
  const uint64_t beside = sat_add(scratch, text_share(depth, piece, format));
  const auto scaled = [&](double factor, uint64_t plus) {
    return sat_add(static_cast<uint64_t>(std::min(model * factor, 1.8e19)), plus);
  };
  const auto part = [&](double factor) {
    return static_cast<uint64_t>(static_cast<double>(scratch) * factor);
  };
  return Share{scaled(kResidentOfModel, beside), scaled(kReservedOfModel, beside),
               part(kThreadScratchResident), part(kThreadScratchReserved)};
}

// A sample by rejection's own memory: each kept board (8 bytes in the sample, about 64 in the
// set that keeps them distinct), the candidate slots of a round (8 bytes each; a round is sized
// by sampler/sampler.cpp from the boards still missing over the share accepted, plus 64 a
// thread, between 1 Ki and 4 Mi), the searches of the calling thread's tests of candidates
// (sample_search_bytes) and the text of the records. The first round is the largest measured;
// a later one, sized from the share measured so far, is reserved at up to twice it. A thread
// past the first touches a few tens of KB of its own (kSampleThreadBytes) and its searches.
Share rejection_share(int depth, uint64_t count, int threads, OutputFormat format) {
  constexpr double kMinRound = 1024;
  constexpr double kMaxRound = 4194304;
  const double share =
      static_cast<double>(boards_at_distance(depth)) / static_cast<double>(kSolvableBoards);
  const double first =
      std::clamp(static_cast<double>(count) * 1.1 / share + 64.0 * threads, kMinRound, kMaxRound);
  const uint64_t search = sample_search_bytes(depth);
  const uint64_t rest =
      sat_add(sat_add(sat_mul(count, 72), text_share(depth, count, format)), search);
  const auto with_round = [&](double round) {
    return sat_add(rest, sat_mul(static_cast<uint64_t>(std::min(round, kMaxRound)), 8));
  };
  return Share{with_round(first), with_round(2 * first), sat_add(kSampleThreadBytes, search),
               search};
}

// Wall time of the breadth-first search on `threads` threads. layers::search_seconds stays the
// fixed model --method auto chooses by (130 ns a board of every layer up to D); the search of
// the compact layers takes about 50 ns a board on one thread (layer 24: 2.3 s), and each thread
// past the first adds 0.45 of one (layer 28: 14.8 s on 2 threads; layer 30: 8.7 s on 15).
double search_seconds_on(int depth, int threads) {
  constexpr double kNowOverModel = 50.0 / 130.0;
  return layers::search_seconds(depth) * kNowOverModel / (1 + 0.45 * (threads - 1));
}

// What a thread of the search keeps in its malloc arena: freed pieces of the buckets it built,
// in proportion to the work, up to kLayerThreadBytes.
uint64_t layer_thread_bytes(uint64_t share) {
  return std::min(kLayerThreadBytes, share / 256);
}

struct Need {
  uint64_t memory;   // resident
  uint64_t address;  // as RLIMIT_AS counts it
  uint64_t data;     // as RLIMIT_DATA counts it
};

Need sum(const Need& a, const Need& b, const Need& c) {
  return Need{sat_add(sat_add(a.memory, b.memory), c.memory),
              sat_add(sat_add(a.address, b.address), c.address),
              sat_add(sat_add(a.data, b.data), c.data)};
}

Need times(const Need& need, int count) {
  const uint64_t n = static_cast<uint64_t>(std::max(0, count));
  return Need{sat_mul(need.memory, n), sat_mul(need.address, n), sat_mul(need.data, n)};
}

// What the libraries take once the work starts, beside what the process holds when it plans:
// TBB's scheduler and its allocator (tbbmalloc, loaded when the team's task arena first runs,
// kTeamStartBytes) and the heap's first blocks. Measured: 6.8-7.1 MB of data, 4.0-6.9 MB of
// address space and 1.7 MB resident at depth 12 on one thread; counted with a margin.
constexpr Need kLibraryStart{uint64_t{2} << 20, kTeamStartBytes, kTeamStartBytes};

// The memory of a run whose work takes `share` on the calling thread alone, beside what the
// process holds now.
Need need_of(const ProcessMemory& now, const Share& share) {
  return sum(Need{now.resident_bytes, now.address_bytes, now.data_bytes}, kLibraryStart,
             Need{share.resident, share.reserved, share.reserved});
}

// What each thread past the first takes: resident, what its work keeps (the search's scratch
// and the freed pieces its malloc arena keeps; the sampler's few KB); reserved, its stack and
// TBB's data for it (cli/thread_limits.h), with what its work keeps.
Need thread_need(bool by_rejection, const Share& share) {
  const uint64_t resident =
      by_rejection ? share.thread_resident
                   : sat_add(sat_add(share.thread_resident, layer_thread_bytes(share.resident)),
                             kLayerThreadOwnBytes);
  const uint64_t reserved = sat_add(kThreadReservedBytes, share.thread_reserved);
  return Need{resident, reserved, reserved};
}

// What is left, in each kind, beside `need`: of the machine's memory (`available`, 0 when it
// is not known), and of the data and address-space limits.
TableRoom room_beside(const Need& need, uint64_t available, const ProcessMemory& now) {
  const auto less = [](uint64_t room, uint64_t used) { return room > used ? room - used : 0; };
  TableRoom room;
  if (available != 0) room.memory = less(available, need.memory);
  if (now.data_limit != 0) room.data = less(now.data_limit, need.data);
  if (now.address_limit != 0) room.address = less(now.address_limit, need.address);
  return room;
}

// The most threads, from `most` down to one, whose threads past the first fit `room`.
int most_threads(const Need& per_thread, int most, const TableRoom& room) {
  for (int threads = most; threads > 1; --threads) {
    const Need others = times(per_thread, threads - 1);
    if (others.memory <= room.memory && others.data <= room.data && others.address <= room.address)
      return threads;
  }
  return 1;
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

// The bound of a sample of `count` boards at `depth` by rejection on `threads` threads, with
// the splits `kept` in its folder: the one `tables` forces, else the one the sample repays
// (bounds/bound_choice.h).
BoundChoice sample_bound(const TableOptions& tables, const KeptSplits& kept, int depth,
                         uint64_t count, int threads) {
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

  // The threads that start: at most one a core, for the search and the sampler alike (the work
  // is all computing, and more threads would only take memory; the sample does not depend on
  // them). Without -j they are lowered to what the limits leave room for.
  const int asked = options.threads > 0 ? options.threads : cores;
  const int started = std::min(asked, cores);
  const bool may_lower = options.threads == 0;
  const Share share = plan.by_rejection
                          ? rejection_share(plan.depth, plan.count, asked, options.format)
                          : search_share(plan.depth, options.sample, options.format);
  const Need per_thread = thread_need(plan.by_rejection, share);
  const Need alone = need_of(now, share);  // on the calling thread, without tables
  const TableRoom room = room_beside(alone, available, now);

  // A sample by rejection stands on the bound --tables (or $PUZZLES_TABLES) forces, else on the
  // one it repays (bounds/bound_choice.h); then on the strongest split from that one down, with
  // the most threads, that fits the limits (tables/table_fit.h).
  TableOptions tables_asked = options.tables;
  if (plan.by_rejection) {
    std::string problem;
    if (!table_choice_from_environment(&tables_asked, &problem)) {
      plan.refusal_status = kExitUsage;
      plan.refusal.push_back(problem);
      return plan;
    }
  }
  const std::string folder = table_folder(tables_asked);
  plan.table_room = room;
  plan.threads = may_lower ? most_threads(per_thread, started, room) : started;
  TableNeed tables{};
  KeptSplits kept{};  // the splits in the folder, read for a sample by rejection only
  if (plan.by_rejection) {
    kept = kept_splits(folder);
    const BoundChoice bound = sample_bound(tables_asked, kept, plan.depth, plan.count, started);
    plan.tables_wanted = bound.bound;
    if (bound.bound) {
      TableFitRequest request = table_fit_request(*bound.bound, folder);
      request.threads = started;
      request.may_lower_threads = may_lower;
      request.per_thread = TableNeed{false, per_thread.memory, per_thread.data, per_thread.address};
      request.room = room;
      // Where nothing fits, not even the run on one thread without tables, the figures are
      // those of the tables and threads asked for.
      const TableFit fit =
          shortfall(alone, available, now) ? TableFit{} : strongest_table_fit(request);
      plan.tables = fit.fits ? fit.split : bound.bound;
      if (plan.tables) tables = request.needs[static_cast<size_t>(*plan.tables)];
      plan.threads = fit.fits ? fit.threads : started;
    }
    plan.with_tables = plan.tables.has_value();
    plan.tables_built = plan.with_tables && !tables.kept;
  }
  plan.threads_lowered = plan.threads < started;
  const Need need = sum(alone, Need{tables.memory, tables.address, tables.data},
                        times(per_thread, plan.threads - 1));
  plan.memory_bytes = need.memory;
  plan.address_bytes = need.address;
  plan.data_bytes = need.data;
  const double build_seconds =
      plan.tables_built ? table_build_seconds(*plan.tables, plan.threads) : 0;
  plan.seconds = plan.by_rejection
                     ? sample_seconds_under(plan.depth, plan.count, plan.threads, plan.tables) +
                           bound_get_seconds(plan.tables, kept, plan.threads)
                     : search_seconds_on(plan.depth, plan.threads);
  const double max_seconds = options.max_hours * 3600;  // 0: no limit

  const std::string what =
      !plan.by_rejection ? "layer " + std::to_string(plan.depth)
                         : "a sample of " + std::to_string(plan.count) + " boards by rejection";
  if (plan.by_rejection) {
    const SampleOptions request{plan.depth, plan.count, 0, plan.threads, false};
    // The limit holds for the whole run, so a build of the tables takes its share of it; the
    // sampler's estimate is that of the 7-8 tables or none, and the smaller tables take as many
    // times longer as sample_seconds_under says.
    double slower = 1;
    if (plan.tables && *plan.tables != PatternSplit::k78) {
      const double strongest = estimate_sample_seconds(plan.depth, plan.count, plan.threads, true);
      if (strongest > 0)
        slower =
            std::max(1.0, sample_seconds_under(plan.depth, plan.count, plan.threads, plan.tables) /
                              strongest);
    }
    const double sample_limit =
        max_seconds == 0 ? 0 : std::max(1e-9, (max_seconds - build_seconds) / slower);
    if (const std::optional<std::string> refusal =
            sample_refusal(request, sample_limit, plan.with_tables)) {
      plan.refusal_status = kExitTooBig;
      plan.refusal.push_back(*refusal + "; nothing was written");
      if (plan.tables_built)
        plan.refusal.push_back("building the " + std::string(bound_name(plan.tables)) +
                               " pattern tables first would take about " +
                               seconds_text(build_seconds) + " more");
      if (plan.tables_wanted != plan.tables)
        plan.refusal.push_back(step_down_line(*plan.tables_wanted, plan.tables, room));
      const Share layer = search_share(plan.depth, plan.count, options.format);
      const uint64_t layer_memory =
          sum(need_of(now, layer), Need{}, times(thread_need(false, layer), started - 1)).memory;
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
    // What would fit when -j was given: fewer threads, with the strongest tables that fit
    // beside them, when the run on the calling thread alone fits at all.
    if (options.threads > 0 && !shortfall(alone, available, now)) {
      TableFitRequest request =
          table_fit_request(plan.tables_wanted.value_or(PatternSplit::k78), folder);
      request.threads = plan.threads;
      request.may_lower_threads = true;
      request.per_thread = TableNeed{false, per_thread.memory, per_thread.data, per_thread.address};
      request.room = room;
      if (!plan.tables_wanted) request.needs = {};  // no tables: nothing to step down
      const TableFit lower = strongest_table_fit(request);
      if (lower.fits && lower.threads < plan.threads) {
        std::string hint = "-j " + std::to_string(lower.threads) + " would fit";
        if (plan.tables_wanted)
          hint += lower.split
                      ? std::string(" with the ") + split_layout(*lower.split).name + " tables"
                      : std::string(" with --tables none");
        plan.refusal.push_back(hint);
      }
    }
    const double rejection_seconds =
        plan.sample ? estimate_sample_seconds(plan.depth, plan.count, started, options.tables.use)
                    : 0;
    if (plan.sample && !plan.by_rejection &&
        (max_seconds == 0 || rejection_seconds <= max_seconds)) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "--method rejection would draw the %llu boards in about %.3g hours on %d "
                    "threads",
                    static_cast<unsigned long long>(plan.count), rejection_seconds / 3600, started);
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
