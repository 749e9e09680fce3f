#include "puzzles/small_exact_run.h"

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "cli/thread_limits.h"
#include "cli/thread_team.h"
#include "engine/exit_status.h"
#include "puzzles/output_sink.h"
#include "small/distance_source.h"
#include "small/layer_boards.h"

namespace {

// A write to the output failed; errno value inside.
struct OutputError {
  int error;
};

uint64_t line_bytes(BoardSize size, int distance, OutputFormat format);

// The lines of `indices` of the table as boards of `size` at `distance` in `format` (numbers in
// `frame`), in a string that holds the most they can take from the start (line_bytes), so that
// it takes no more than the memory counted for it (sample_write_footprint,
// layer_write_footprint).
std::string format_boards(const DistanceTable& table, BoardSize size, int distance,
                          OutputFormat format, NumbersFrame frame, const uint32_t* indices,
                          size_t count) {
  std::string text;
  text.reserve(count * line_bytes(size, distance, format));
  const std::string d = std::to_string(distance);
  char record[kRecordMaxBytes];
  for (size_t k = 0; k < count; ++k) {
    const SmallBoard board = board_at(table, size, indices[k]);
    const std::string b = board_text(board);
    switch (format) {
      case OutputFormat::kRecords:
        text.append(record, format_record(record, b.c_str(), distance));
        break;
      case OutputFormat::kLines:
        text += b + " " + d + "\n";
        break;
      case OutputFormat::kJson:
        text += "{\"board\":\"" + b + "\",\"distance\":" + d +
                ",\"manhattan\":" + std::to_string(manhattan_distance(board)) + ",\"bound\":" + d +
                "}\n";
        break;
      case OutputFormat::kNumbers:
        text += board_numbers(board, frame) + "\n";
        break;
    }
  }
  return text;
}

// The most bytes a board of `size` at `distance` takes in `format`.
uint64_t line_bytes(BoardSize size, int distance, OutputFormat format) {
  const uint64_t squares = static_cast<uint64_t>(size.squares());
  const uint64_t digits = distance < 10 ? 1 : 2;
  switch (format) {
    case OutputFormat::kRecords:
      return 2 + 5 + squares + 7 + digits;
    case OutputFormat::kLines:
      return squares + 1 + digits + 1;
    case OutputFormat::kJson:  // manhattan at most 3 digits
      return 10 + squares + 12 + digits + 13 + 3 + 9 + digits + 2;
    case OutputFormat::kNumbers:
      return 3 * squares;
  }
  return 0;
}

// The boards go to `sink`; a failed write throws OutputError.
class Output {
 public:
  explicit Output(OutputSink* sink) : sink_(sink) {}
  void put(const std::string& text) {
    if (const int error = sink_->put(text.data(), text.size()); error != 0)
      throw OutputError{error};
  }

 private:
  OutputSink* sink_;
};

// A sample's boards are formatted kChunk at a time, kChunksAtOnce chunks at once (about 30 MB
// of text at most); a layer's are found and formatted a slab of kSlab cells at a time,
// kSlabsAtOnce slabs at once (4 M cells).
constexpr size_t kChunk = 1 << 14;
constexpr size_t kChunksAtOnce = 32;
constexpr uint64_t kSlab = uint64_t{1} << 16;
constexpr uint64_t kSlabsAtOnce = 64;

// The most boards at `distance` among the cells of one round of write_layer.
uint64_t most_boards_at_once(const DistanceTable& table, int distance) {
  const uint64_t cells = kSlab * kSlabsAtOnce;
  const uint64_t rounds = (table.layout.count + cells - 1) / cells;
  const uint8_t* bytes = table.bytes();
  const auto want = static_cast<uint8_t>(distance);
  return tbb::parallel_reduce(
      tbb::blocked_range<uint64_t>(0, rounds, 1), uint64_t{0},
      [&](const tbb::blocked_range<uint64_t>& range, uint64_t most) {
        for (uint64_t r = range.begin(); r != range.end(); ++r) {
          const uint64_t end = std::min(table.layout.count, (r + 1) * cells);
          uint64_t n = 0;
          for (uint64_t i = r * cells; i < end; ++i)
            n += bytes[i] == want;
          most = std::max(most, n);
        }
        return most;
      },
      [](uint64_t a, uint64_t b) { return std::max(a, b); });
}

// What writing a sample takes beside the table, at its peak: its indices and the text of its
// chunks at once. Known before the table is, so that the threads are chosen beside it; a count
// past the size's boards is counted as all of them (the layer's size refuses it later).
Footprint sample_write_footprint(const PuzzlesOptions& options) {
  if (options.sample == 0) return {};
  const uint64_t count = std::min(options.sample, rank_layout(options.size).count);
  const uint64_t bytes =
      count * sizeof(uint32_t) + std::min<uint64_t>(count, kChunk * kChunksAtOnce) *
                                     line_bytes(options.size, options.exact, options.format);
  return mapped(bytes, bytes);
}

// What writing the whole layer takes beside the table, at its peak, on `threads` threads, when
// one round of slabs holds at most `most` boards (most_boards_at_once): the text of a round,
// and each thread's indices of a slab.
Footprint layer_write_footprint(const PuzzlesOptions& options, uint64_t most, int threads) {
  const uint64_t bytes = most * line_bytes(options.size, options.exact, options.format) +
                         static_cast<uint64_t>(std::max(threads, 1)) * kSlab * sizeof(uint32_t);
  return mapped(bytes, bytes);
}

// Writes the boards of `indices` (all of them) in order, formatted in parallel chunks.
void write_indices(const DistanceTable& table, const PuzzlesOptions& options,
                   const std::vector<uint32_t>& indices, Output* output) {
  for (size_t at = 0; at < indices.size(); at += kChunk * kChunksAtOnce) {
    const size_t end = std::min(indices.size(), at + kChunk * kChunksAtOnce);
    std::vector<std::string> texts((end - at + kChunk - 1) / kChunk);
    tbb::parallel_for(size_t{0}, texts.size(), [&](size_t k) {
      const size_t from = at + k * kChunk;
      texts[k] = format_boards(table, options.size, options.exact, options.format, options.numbers,
                               indices.data() + from, std::min(kChunk, end - from));
    });
    for (const std::string& text : texts)
      output->put(text);
  }
}

// Writes the whole layer, in slabs of the table found and formatted in parallel.
void write_layer(const DistanceTable& table, const PuzzlesOptions& options, Output* output) {
  const uint64_t count = table.layout.count;
  for (uint64_t at = 0; at < count; at += kSlab * kSlabsAtOnce) {
    const uint64_t slabs = std::min(kSlabsAtOnce, (count - at + kSlab - 1) / kSlab);
    std::vector<std::string> texts(slabs);
    tbb::parallel_for(uint64_t{0}, slabs, [&](uint64_t k) {
      std::vector<uint32_t> indices;
      indices.reserve(kSlab);
      const uint64_t from = at + k * kSlab;
      layer_indices(table, options.exact, from, std::min(count, from + kSlab), &indices);
      texts[k] = format_boards(table, options.size, options.exact, options.format, options.numbers,
                               indices.data(), indices.size());
    });
    for (const std::string& text : texts)
      output->put(text);
  }
}

}  // namespace

int run_small_exact(const PuzzlesOptions& options) {
  const std::string size = size_name(options.size);
  const bool progress = !options.quiet && isatty(STDERR_FILENO);
  const int wanted = options.threads > 0 ? options.threads : tbb::info::default_concurrency();
  share_arenas_under_address_limit();
  stop_in_order_when_threads_fail(
      "puzzles: memory ran out while writing layer " + options.exact_text + " of " + size + ": ",
      "", false);
  try {
    const MemoryBudget budget = MemoryBudget::of_this_process();
    const Footprint sample_writing = sample_write_footprint(options);
    ThreadTeam team(distance_run_threads(budget, options.size, wanted, sample_writing));
    if (team.size() < team.wanted() && !options.quiet)
      std::fprintf(stderr, "puzzles: %d of %d threads could be started (%s); going on with %d\n",
                   team.size(), team.wanted(), std::strerror(team.start_error()), team.size());
    std::unique_ptr<const DistanceTable> table;
    std::string refusal;
    bool up_front = false;
    DistanceRequest request;
    request.size = options.size;
    request.dir = options.tables.dir;
    request.progress = progress;
    request.program = "puzzles";
    request.budget = &budget;
    request.beside = distance_run_beside(team.size()) + sample_writing;
    team.run([&] { table = obtain_distance_table(request, &refusal, &up_front); });
    if (table == nullptr) {
      std::fprintf(stderr, "puzzles: %s; nothing was written\n", refusal.c_str());
      return up_front ? kExitTooBig : kExitOutOfMemory;
    }
    if (options.exact > table->diameter()) {
      std::fprintf(stderr,
                   "puzzles: --exact %s is past the diameter of %s: no board is more than %d "
                   "moves from the goal\n",
                   options.exact_text.c_str(), size.c_str(), table->diameter());
      return kExitUsage;
    }
    const uint64_t layer = table->layers[static_cast<size_t>(options.exact)];
    if (options.sample > layer) {
      std::fprintf(stderr,
                   "puzzles: --sample %llu is more than the %llu boards of layer %d of %s\n",
                   static_cast<unsigned long long>(options.sample),
                   static_cast<unsigned long long>(layer), options.exact, size.c_str());
      return kExitUsage;
    }
    // A whole layer's text in flight comes beside the table too: judged now, with the layer's
    // boards known, before anything is opened or written. The threads started for the table
    // stay; when fewer would leave room, the refusal says how many.
    if (options.sample == 0) {
      uint64_t most = 0;
      team.run([&] { most = most_boards_at_once(*table, options.exact); });
      const auto needs = [&](int threads) {
        return distance_run_beside(threads) + distance_table_footprint(options.size) +
               layer_write_footprint(options, most, threads);
      };
      if (const std::optional<Shortfall> why = budget.shortfall(needs(team.size()))) {
        std::fprintf(stderr,
                     "puzzles: not enough memory to write layer %d of %s: it needs %s; nothing "
                     "was written\n",
                     options.exact, size.c_str(), shortfall_text(*why).c_str());
        for (int threads = team.size() - 1; threads >= 1; --threads) {
          if (budget.fits(needs(threads))) {
            std::fprintf(stderr, "puzzles: -j %d would fit\n", threads);
            break;
          }
        }
        return kExitTooBig;
      }
    }
    uint64_t seed = options.seed;
    if (options.sample > 0 && !options.seed_given) {
      std::random_device device;
      seed = (static_cast<uint64_t>(device()) << 32) ^ device();
      std::fprintf(stderr, "puzzles: --seed %llu\n", static_cast<unsigned long long>(seed));
    }
    OutputSink output(options.output);
    Output writer(&output);
    const std::string wait_notice = "puzzles: waiting for a reader of " + options.output + "\n";
    if (const int error = output.open(options.output, progress ? wait_notice.c_str() : nullptr);
        error != 0) {
      std::fprintf(stderr, "puzzles: cannot open %s: %s\n", options.output.c_str(),
                   std::strerror(error));
      return kExitFileError;
    }
    const uint64_t boards = options.sample > 0 ? options.sample : layer;
    const uint64_t bytes = boards * line_bytes(options.size, options.exact, options.format);
    if (uint64_t room = 0; output.room(&room) && bytes > room) {
      std::fprintf(stderr,
                   "puzzles: layer %d of %s makes up to %llu bytes of records, but the file system "
                   "of %s has only %llu free; nothing was written\n",
                   options.exact, size.c_str(), static_cast<unsigned long long>(bytes),
                   options.output.c_str(), static_cast<unsigned long long>(room));
      return kExitTooBig;
    }
    const std::string left = left_by_failure(output.in_place(), options.output);
    try {
      team.run([&] {
        if (options.sample > 0) {
          write_indices(*table, options, sample_layer(*table, options.exact, options.sample, seed),
                        &writer);
        } else {
          write_layer(*table, options, &writer);
        }
      });
    } catch (const OutputError& e) {
      output.abort();
      std::fprintf(stderr, "puzzles: cannot write %s: %s; %s\n",
                   output_name(options.output).c_str(), std::strerror(e.error), left.c_str());
      return kExitFileError;
    } catch (const std::bad_alloc&) {
      output.abort();
      std::fprintf(stderr, "puzzles: memory ran out while writing layer %d of %s; %s\n",
                   options.exact, size.c_str(), left.c_str());
      return kExitOutOfMemory;
    }
    if (const int error = output.commit(); error != 0) {
      std::fprintf(stderr, "puzzles: cannot write %s: %s; %s\n", options.output.c_str(),
                   std::strerror(error), left.c_str());
      return kExitFileError;
    }
    return kExitOk;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "puzzles: memory ran out while getting the %s distance table\n",
                 size.c_str());
    return kExitOutOfMemory;
  }
}
