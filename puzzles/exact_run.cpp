#include "puzzles/exact_run.h"

#include <malloc.h>
#include <sys/stat.h>
#include <tbb/info.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/replace_file.h"
#include "budget/memory_budget.h"
#include "budget/memory_probe.h"
#include "cli/output_format.h"
#include "cli/table_options.h"
#include "cli/thread_limits.h"
#include "cli/thread_team.h"
#include "engine/exit_status.h"
#include "engine/layer_counts.h"
#include "layers/exact_cost.h"
#include "layers/layer_sampler.h"
#include "layers/layer_search.h"
#include "layers/record_text.h"
#include "progress/status_line.h"
#include "puzzles/exact_plan.h"
#include "puzzles/output_sink.h"
#include "sampler/sampler.h"
#include "tables/pattern_source.h"
#include "tables/pattern_tables.h"

namespace {

// A write to the output failed; errno value inside.
struct OutputError {
  int error;
};

// The records go through a text buffer to standard output or to a file replaced whole.
class Output {
 public:
  Output(const std::string& path, int depth, OutputFormat format, NumbersFrame frame)
      : sink_(path),
        depth_(depth),
        length_(layers::record_length(depth)),
        format_(format),
        frame_(frame) {}

  int open(const std::string& path, const char* wait_notice) {
    return sink_.open(path, wait_notice);
  }
  bool in_place() const { return sink_.in_place(); }
  bool room(uint64_t* free_bytes) const { return sink_.room(free_bytes); }

  // The JSON lines give the bound of `tables` from now on (null, the default: Manhattan
  // distance plus linear conflicts).
  void use_bound_of(const PatternTables* tables) { tables_ = tables; }

  // Formats and writes the records of `boards`; throws OutputError or std::bad_alloc.
  void write(std::span<const PackedBoard> boards) {
    if (format_ != OutputFormat::kRecords) {
      for (size_t at = 0; at < boards.size(); at += kLinesSlice) {
        lines_.clear();
        append_exact_lines(boards.subspan(at, std::min(kLinesSlice, boards.size() - at)), depth_,
                           format_, &lines_, tables_, frame_);
        put(lines_.data(), lines_.size());
      }
      return;
    }
    const size_t per_slice = std::max<size_t>(1, text_buffer_bytes(depth_) / length_);
    // The buffer grows to the largest slice written so far, never past text_buffer_bytes: a
    // sample of a few boards takes a few records' worth, not a whole slice.
    const size_t needed = std::min(per_slice, boards.size()) * length_;
    if (text_.size() < needed) text_.resize(needed);
    for (size_t at = 0; at < boards.size(); at += per_slice) {
      const auto slice = boards.subspan(at, std::min(per_slice, boards.size() - at));
      layers::format_records(slice, depth_, text_.data());
      put(text_.data(), slice.size() * length_);
    }
  }

  // Makes the output final: 0 or the errno of the failure (the old file is then kept).
  int commit() { return sink_.commit(); }
  void abort() { sink_.abort(); }

 private:
  void put(const char* data, size_t size) {
    if (const int error = sink_.put(data, size); error != 0) throw OutputError{error};
  }

  OutputSink sink_;
  int depth_;
  size_t length_;
  OutputFormat format_;
  NumbersFrame frame_;
  const PatternTables* tables_ = nullptr;
  static constexpr size_t kLinesSlice = 1 << 16;  // boards formatted at a time in other formats
  std::string lines_;
  std::vector<char> text_;
};

// Layer `depth` found breadth-first: the whole layer written to *output as it streams past, or
// the sample of `sample` boards of smallest priority under `seed` (layers/layer_sampler.h).
// Throws what the search, the sampler and the output throw.
void stream_layer(int depth, uint64_t sample, uint64_t seed, bool progress,
                  std::chrono::steady_clock::time_point start, Output* output) {
  const auto seconds = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Within a large last layer, a line at every 32nd of its boards, each overwriting the one
  // before and overwritten by the layer's own line.
  constexpr uint64_t kStreamedSteps = 32;
  const uint64_t layer = boards_at_distance(depth);
  const bool within = progress && layer >= (uint64_t{1} << 20);
  uint64_t streamed = 0;
  uint64_t next_line = layer / kStreamedSteps;
  const auto count = [&](size_t boards) {
    streamed += boards;
    if (!within || streamed < next_line || streamed >= layer) return;
    while (next_line <= streamed)
      next_line += layer / kStreamedSteps;
    char line[96];
    std::snprintf(line, sizeof line, "layer %2d: %14llu boards  %8.2f s  %5.1f%% done", depth,
                  static_cast<unsigned long long>(streamed), seconds(),
                  100.0 * static_cast<double>(streamed) / static_cast<double>(layer));
    status_line_draw(line);
  };
  layers::LayerSampler sampler(seed, sample);
  layers::LayerSearchHooks hooks;
  if (sample > 0)
    hooks.piece = [&](std::span<const PackedBoard> boards) {
      sampler.add(boards);
      count(boards.size());
    };
  else
    hooks.piece = [&](std::span<const PackedBoard> boards) {
      output->write(boards);
      count(boards.size());
    };
  if (progress) {
    hooks.layer_done = [&](const layers::LayerDone& done) {
      char line[96];
      std::snprintf(line, sizeof line, "layer %2d: %14llu boards  %8.2f s  %8.1f MB in use",
                    done.depth, static_cast<unsigned long long>(done.boards), seconds(),
                    static_cast<double>(process_memory().resident_bytes) / 1e6);
      status_line_end(line);
    };
  }
  layers::search_layer(depth, hooks);
  if (sample > 0) output->write(sampler.boards());
}

// Ctrl-C (SIGINT) while a sample is drawn by rejection: caught, so that the run can say how far
// it got, unless the process ignores it (it then stays ignored). The former action comes back
// when the catch ends.
class SampleInterrupt {
 public:
  SampleInterrupt() {
    sigaction(SIGINT, nullptr, &former_);
    if (former_.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = [](int) { seen_.store(true); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    armed_ = true;
  }
  ~SampleInterrupt() {
    if (armed_) sigaction(SIGINT, &former_, nullptr);
  }
  SampleInterrupt(const SampleInterrupt&) = delete;
  SampleInterrupt& operator=(const SampleInterrupt&) = delete;

  // The flag the sample stops on, null when SIGINT is ignored.
  const std::atomic<bool>* flag() const { return armed_ ? &seen_ : nullptr; }

 private:
  static inline std::atomic<bool> seen_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
  struct sigaction former_ {};
  bool armed_ = false;
};

// Ends the process as SIGINT's default action does, so that the shell sees the interrupt.
[[noreturn]] void end_by_interrupt() {
  std::signal(SIGINT, SIG_DFL);
  raise(SIGINT);
  _exit(128 + SIGINT);  // not reached unless SIGINT is blocked
}

// The sample by rejection of `request`: on standard output, a pipe, a FIFO or a device, each
// board is written as soon as it and every board before it are known; a file is written at
// the end and replaced whole. Returns false when Ctrl-C stopped it (`found` boards of the
// sample were known by then, and what is in place has them). Throws what the sampler and the
// output throw.
bool draw_sample(SampleOptions request, Output* output, uint64_t* found) {
  if (output->in_place())
    request.on_boards = [output](std::span<const PackedBoard> boards) { output->write(boards); };
  SampleResult sample;
  {
    const SampleInterrupt interrupt;
    request.cancel = interrupt.flag();
    sample = sample_at_distance(request);
  }
  *found = sample.boards.size();
  if (sample.stopped) return false;
  if (!output->in_place()) output->write(sample.boards);
  return true;
}

}  // namespace

int run_exact(const PuzzlesOptions& options) {
  const int depth = options.exact;
  // The plan stands on the machine as it is before any worker thread starts: under an
  // address-space limit the threads share one malloc arena first (cli/thread_limits.h).
  share_arenas_under_address_limit();
  const MemoryBudget budget = MemoryBudget::of_this_process();
  const KeptSplits kept = run_uses_tables(options) ? kept_splits(options.tables.dir)
                                                   : KeptSplits{true, false, false, false};
  const ExactPlan plan = plan_exact_run(options, budget, tbb::info::default_concurrency(), kept);
  if (plan.refusal_status != 0) {
    for (const std::string& line : refusal_lines(plan))
      std::fprintf(stderr, "puzzles: %s\n", line.c_str());
    return plan.refusal_status;
  }

  uint64_t seed = options.seed;
  if (options.sample > 0 && !options.seed_given) {
    std::random_device device;
    seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    std::fprintf(stderr, "puzzles: --seed %llu\n", static_cast<unsigned long long>(seed));
  }
  const bool progress = !options.quiet && isatty(STDERR_FILENO);

  // Large arrays come and go with the buckets: a fixed mmap threshold gives their memory back
  // to the system when they are freed, instead of leaving it in the heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);

  Output output(options.output, depth, options.format, options.numbers);
  // Whether an interrupted run leaves a file as it was, or no file at all (a link to nothing
  // names no file either).
  struct stat before;
  const bool existed = options.output != "-" && stat(options.output.c_str(), &before) == 0;
  const std::string wait_notice = "puzzles: waiting for a reader of " + options.output + "\n";
  if (const int error = output.open(options.output, progress ? wait_notice.c_str() : nullptr);
      error != 0) {
    std::fprintf(stderr, "puzzles: cannot open %s: %s\n", options.output.c_str(),
                 std::strerror(error));
    return kExitFileError;
  }
  uint64_t room = 0;
  if (output.room(&room)) {
    if (const std::optional<std::string> refusal = room_refusal(plan, room, options.output)) {
      output.abort();
      std::fprintf(stderr, "puzzles: %s\n", refusal->c_str());
      return kExitTooBig;
    }
  }
  if (progress) std::fprintf(stderr, "puzzles: %s\n", plan_line(plan).c_str());
  // Tables weaker than the bound chosen, or none, where those do not fit the limits.
  if (plan.tables_wanted != plan.tables)
    std::fprintf(
        stderr, "puzzles: %s\n",
        step_down_line(*plan.tables_wanted, plan.tables_kept, plan.tables, plan.tables_shortfall)
            .c_str());
  const std::string left = left_by_failure(output.in_place(), options.output);
  const char* doing = plan.by_rejection ? "sampling" : "building";
  stop_in_order_when_threads_fail("puzzles: memory ran out while " + std::string(doing) +
                                      " layer " + std::to_string(depth) + ": ",
                                  "; " + left, false);

  const auto start = std::chrono::steady_clock::now();
  try {
    // The threads start before the work, while the run's memory is small, and none starts
    // during it; where fewer start than planned, the run goes on with those (its bytes do not
    // depend on them).
    ThreadTeam team(plan.threads);
    if (team.size() < plan.threads && !options.quiet)
      std::fprintf(stderr, "puzzles: %s\n", team_shortfall_line(team).c_str());
    team.run([&] {
      if (plan.by_rejection) {
        // The tables the plan chose, counted in the same budget beside the rest of the run, so
        // that they are stepped down from only when an allocation fails after all.
        const std::unique_ptr<const PatternTables> tables =
            tables_of_bound(plan.tables, options.tables, "puzzles", team.size(), options.quiet,
                            &budget, plan.beside);
        SampleOptions request{depth, options.sample, seed, team.size(), progress};
        request.tables = tables.get();
        output.use_bound_of(tables.get());
        uint64_t found = 0;
        if (!draw_sample(request, &output, &found)) {
          const bool in_place = output.in_place();
          output.abort();
          std::fprintf(stderr, "puzzles: interrupted: %llu of %llu boards found, ",
                       static_cast<unsigned long long>(found),
                       static_cast<unsigned long long>(options.sample));
          if (in_place)
            std::fprintf(stderr, "written to %s as they came\n",
                         output_name(options.output).c_str());
          else
            std::fprintf(stderr, "%s %s (-o - writes each board as it is found)\n",
                         options.output.c_str(), existed ? "kept as it was" : "not written");
          end_by_interrupt();
        }
      } else {
        stream_layer(depth, options.sample, seed, progress, start, &output);
      }
    });
  } catch (const std::bad_alloc&) {
    output.abort();
    std::fprintf(stderr, "puzzles: memory ran out while %s layer %d; %s\n", doing, depth,
                 left.c_str());
    return kExitOutOfMemory;
  } catch (const OutputError& e) {
    output.abort();
    std::fprintf(stderr, "puzzles: cannot write %s: %s; %s\n", output_name(options.output).c_str(),
                 std::strerror(e.error), left.c_str());
    return kExitFileError;
  } catch (const std::exception& e) {
    // A thread of the work's own (a progress line's) that could not start and was not done
    // without: memory running out too. (The team's threads start before the work, and TBB
    // starts none for it.)
    if (!is_thread_start_failure(e)) throw;
    output.abort();
    std::fprintf(stderr,
                 "puzzles: memory ran out while %s layer %d: a thread could not be started (%s); "
                 "%s\n",
                 doing, depth, e.what(), left.c_str());
    return kExitOutOfMemory;
  }
  if (const int error = output.commit(); error != 0) {
    std::fprintf(stderr, "puzzles: cannot write %s: %s; %s\n", options.output.c_str(),
                 std::strerror(error), left.c_str());
    return kExitFileError;
  }
  return kExitOk;
}
