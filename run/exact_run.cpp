#include "run/exact_run.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "batch/replace_file.h"
#include "engine/exit_status.h"
#include "engine/layer_counts.h"
#include "engine/store.h"
#include "layers/exact_cost.h"
#include "layers/layer_sampler.h"
#include "layers/layer_search.h"
#include "layers/record_text.h"
#include "optimal/sampler.h"

namespace {

// A write to the output failed; errno value inside.
struct OutputError {
  int error;
};

std::string human_bytes(uint64_t bytes) {
  char text[64];
  if (bytes >= 1000000000)
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return std::string(text) + " (" + std::to_string(bytes) + " bytes)";
}

// The memory this run may use: the store's budget of the machine's available memory, lowered
// to the process data limit. 0 when neither figure is known.
uint64_t memory_allowed() {
  uint64_t allowed = store_budget_from_machine();
  rlimit limit;
  if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const uint64_t data = static_cast<uint64_t>(limit.rlim_cur);
    if (allowed == 0 || data < allowed) allowed = data;
  }
  return allowed;
}

// Free bytes for an unprivileged writer where `path` would be written; false when the output
// is not a regular file there (a device or FIFO has no room to check) or nothing can be read.
bool room_at(const std::string& path, uint64_t* room) {
  struct stat st;
  std::string where = path;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
  } else {
    const size_t slash = path.rfind('/');
    where = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  }
  struct statvfs fs;
  if (statvfs(where.c_str(), &fs) != 0) return false;
  *room = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
  return true;
}

// The records go through a text buffer to standard output or to a file replaced whole.
class Output {
 public:
  Output(const std::string& path, int depth)
      : to_stdout_(path == "-"), depth_(depth), length_(layers::record_length(depth)) {
    file_.fd = -1;
    file_.temp[0] = '\0';
  }
  ~Output() { abort(); }

  int open(const std::string& path) {
    return to_stdout_ ? 0 : replace_file_open(&file_, path.c_str());
  }

  // Formats and writes the records of `boards`; throws OutputError or std::bad_alloc.
  void write(std::span<const PackedBoard> boards) {
    const size_t per_slice = std::max<size_t>(1, layers::text_slice_bytes(depth_) / length_);
    // The buffer grows to the largest slice written so far, never past text_slice_bytes: a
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
  int commit() {
    if (to_stdout_) return 0;
    committed_ = true;
    return replace_file_commit(&file_);
  }

  void abort() {
    if (!to_stdout_ && !committed_) replace_file_abort(&file_);
    committed_ = true;
  }

 private:
  void put(const char* data, size_t size) {
    const int error = to_stdout_ ? write_fully(STDOUT_FILENO, data, size)
                                 : replace_file_write(&file_, data, size);
    if (error != 0) throw OutputError{error};
  }

  bool to_stdout_;
  bool committed_ = false;
  int depth_;
  size_t length_;
  ReplaceFile file_;
  std::vector<char> text_;
};

// Resident memory of the process now, in bytes (0 when unknown).
uint64_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%llu %llu", &pages, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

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
  bool open_line = false;
  const auto count = [&](size_t boards) {
    streamed += boards;
    if (!within || streamed < next_line || streamed >= layer) return;
    while (next_line <= streamed)
      next_line += layer / kStreamedSteps;
    std::fprintf(stderr, "\rlayer %2d: %14llu boards  %8.2f s  %5.1f%% done", depth,
                 static_cast<unsigned long long>(streamed), seconds(),
                 100.0 * static_cast<double>(streamed) / static_cast<double>(layer));
    open_line = true;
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
      std::fprintf(stderr, "%slayer %2d: %14llu boards  %8.2f s  %8.1f MB in use\n",
                   open_line ? "\r" : "", done.depth, static_cast<unsigned long long>(done.boards),
                   seconds(), static_cast<double>(resident_bytes()) / 1e6);
    };
  }
  layers::search_layer(depth, hooks);
  if (sample > 0) output->write(sampler.boards());
}

std::string output_name(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

}  // namespace

bool sample_by_rejection(int depth, uint64_t count, SampleMethod method) {
  if (method != SampleMethod::kAuto) return method == SampleMethod::kRejection;
  return depth > kDeepestLayerSample ||
         estimate_sample_seconds(depth, count, 1) < layers::search_seconds(depth);
}

int run_exact(const PuzzlesOptions& options) {
  const int depth = options.exact;
  const uint64_t layer = boards_at_distance(depth);
  if (options.sample > layer) {
    std::fprintf(stderr, "puzzles: --sample %llu is more than the %llu boards of layer %d\n",
                 static_cast<unsigned long long>(options.sample),
                 static_cast<unsigned long long>(layer), depth);
    return kExitUsage;
  }
  const int threads = options.threads > 0 ? options.threads : tbb::info::default_concurrency();
  const bool by_rejection =
      options.sample > 0 && sample_by_rejection(depth, options.sample, options.method);
  const uint64_t allowed = memory_allowed();
  if (by_rejection) {
    const SampleOptions request{depth, options.sample, 0, threads, false};
    if (const std::optional<std::string> refusal = sample_refusal(request)) {
      std::fprintf(stderr, "puzzles: %s; nothing was written\n", refusal->c_str());
      const layers::ExactCost layer_cost = layers::exact_cost(depth, options.sample, threads);
      if (options.method == SampleMethod::kAuto &&
          (allowed == 0 || layer_cost.memory_bytes <= allowed)) {
        std::fprintf(stderr,
                     "puzzles: --method layer would take it from the layer, with about %s "
                     "of memory\n",
                     human_bytes(layer_cost.memory_bytes).c_str());
      }
      return kExitTooBig;
    }
  }
  const layers::ExactCost cost = by_rejection
                                     ? layers::rejection_cost(depth, options.sample, threads)
                                     : layers::exact_cost(depth, options.sample, threads);
  if (allowed != 0 && cost.memory_bytes > allowed) {
    const std::string what =
        !by_rejection ? "layer " + std::to_string(depth)
                      : "a sample of " + std::to_string(options.sample) + " boards by rejection";
    std::fprintf(stderr,
                 "puzzles: %s needs about %s of memory, but only %s is allowed (available "
                 "memory and data limit); nothing was written\n",
                 what.c_str(), human_bytes(cost.memory_bytes).c_str(),
                 human_bytes(allowed).c_str());
    const double rejection_seconds =
        options.sample > 0 ? estimate_sample_seconds(depth, options.sample, threads) : 0;
    if (options.sample > 0 && !by_rejection && rejection_seconds <= kMaxSampleSeconds) {
      std::fprintf(stderr,
                   "puzzles: --method rejection would draw the %llu boards in about %.3g hours "
                   "on %d threads\n",
                   static_cast<unsigned long long>(options.sample), rejection_seconds / 3600,
                   threads);
    }
    return kExitTooBig;
  }
  uint64_t room = 0;
  if (options.output != "-" && room_at(options.output, &room) && cost.output_bytes > room) {
    std::fprintf(stderr,
                 "puzzles: layer %d makes %s of records, but the file system of %s has only %s "
                 "free; nothing was written\n",
                 depth, human_bytes(cost.output_bytes).c_str(), options.output.c_str(),
                 human_bytes(room).c_str());
    return kExitTooBig;
  }

  uint64_t seed = options.seed;
  if (options.sample > 0 && !options.seed_given) {
    std::random_device device;
    seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    std::fprintf(stderr, "puzzles: --seed %llu\n", static_cast<unsigned long long>(seed));
  }
  const bool progress = !options.quiet && isatty(STDERR_FILENO);
  if (progress) {
    std::fprintf(stderr, "puzzles: %llu boards of layer %d%s: %s of records, about %s of memory\n",
                 static_cast<unsigned long long>(options.sample > 0 ? options.sample : layer),
                 depth,
                 options.sample == 0 ? ""
                 : by_rejection      ? " by rejection"
                                     : " sampled from the layer",
                 human_bytes(cost.output_bytes).c_str(), human_bytes(cost.memory_bytes).c_str());
  }
  // What a failure leaves: a file is kept as it was; standard output may hold some records.
  const char* left = options.output == "-" ? "standard output may hold part of the records"
                                           : "nothing was written";

  // Large arrays come and go with the buckets: a fixed mmap threshold gives their memory back
  // to the system when they are freed, instead of leaving it in the heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                            static_cast<size_t>(threads));

  Output output(options.output, depth);
  if (const int error = output.open(options.output); error != 0) {
    std::fprintf(stderr, "puzzles: cannot open %s: %s\n", options.output.c_str(),
                 std::strerror(error));
    return kExitFileError;
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    if (by_rejection) {
      const SampleOptions request{depth, options.sample, seed, threads, progress};
      output.write(sample_at_distance(request).boards);
    } else {
      stream_layer(depth, options.sample, seed, progress, start, &output);
    }
  } catch (const std::bad_alloc&) {
    output.abort();
    std::fprintf(stderr, "puzzles: memory ran out while %s layer %d; %s\n",
                 by_rejection ? "sampling" : "building", depth, left);
    return kExitOutOfMemory;
  } catch (const OutputError& e) {
    output.abort();
    std::fprintf(stderr, "puzzles: cannot write %s: %s; %s\n", output_name(options.output).c_str(),
                 std::strerror(e.error), left);
    return kExitFileError;
  }
  if (const int error = output.commit(); error != 0) {
    std::fprintf(stderr, "puzzles: cannot write %s: %s; %s\n", options.output.c_str(),
                 std::strerror(error), left);
    return kExitFileError;
  }
  return kExitOk;
}
