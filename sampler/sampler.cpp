#include "sampler/sampler.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "budget/duration_text.h"
#include "budget/figures.h"
#include "engine/layer_counts.h"
#include "engine/mix64.h"
#include "optimal/distance_test.h"
#include "optimal/ida_star.h"
#include "progress/status_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// The random words of one candidate: a splitmix64 stream started from a key of (seed, number).
class CandidateStream {
 public:
  CandidateStream(uint64_t seed, uint64_t number)
      : state_(splitmix64_mix(seed ^ splitmix64_mix(number + kSplitmixGamma))) {}
  uint64_t next() { return splitmix64_mix(state_ += kSplitmixGamma); }
  // Uniform in 0..bound-1 (Lemire's multiply-shift, with rejection of the biased low range).
  unsigned below(unsigned bound) {
    for (;;) {
      const unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
      const uint64_t low = static_cast<uint64_t>(product);
      if (low >= (0 - uint64_t{bound}) % bound) return static_cast<unsigned>(product >> 64);
    }
  }

 private:
  uint64_t state_;
};

// The cost of a candidate at `depth` under the bound of strength `strength`
// (tables/table_fit.h), interpolated in the logarithm between measured depths and extended
// along the last measured slope beyond them.
double candidate_micros_under(int depth, int strength) {
  const std::span<const CandidateCost> costs[kBounds] = {kCandidateCostPlain, kCandidateCost555,
                                                         kCandidateCost663, kCandidateCost78};
  const std::span<const CandidateCost> table = costs[strength];
  const CandidateCost* cost = table.data();
  const int n = static_cast<int>(table.size());
  if (depth <= cost[0].depth) return cost[0].micros;
  int i = 1;
  while (i < n - 1 && cost[i].depth < depth)
    ++i;
  const CandidateCost a = cost[i - 1];
  const CandidateCost b = cost[i];
  const double slope = std::log(b.micros / a.micros) / (b.depth - a.depth);
  return a.micros * std::exp(slope * (depth - a.depth));
}

double candidate_micros(int depth, bool with_tables) {
  return candidate_micros_under(depth, with_tables ? kBounds - 1 : 0);
}

// Candidates a worker tests one after another before it takes the next chunk.
constexpr uint64_t kSampleChunk = 256;
// Candidates tested together (their quick searches taking turns, optimal/distance_test.h),
// between two looks at the cancel flag: enough for the searches to keep one another busy, few
// enough for Ctrl-C to stop a sample at once.
constexpr uint64_t kTestBatch = 64;

// Candidates at distance D needed on average to collect `count` distinct ones out of the
// `layer` boards there (the coupon collector's sum, in closed form).
double accepted_needed(uint64_t count, uint64_t layer) {
  const double n = static_cast<double>(layer);
  const double k = static_cast<double>(count);
  if (count >= layer) return n * (std::log(n) + 0.5772156649);
  return -n * std::log1p(-k / n);
}

const char* request_problem(const SampleOptions& o) {
  if (o.depth < 0 || o.depth > kMaxDistance) return "the distance must be 0..80";
  if (o.count == 0) return "at least one board must be asked for";
  if (o.count > boards_at_distance(o.depth)) return "fewer boards than that are at this distance";
  if (o.threads < 1) return "at least one thread is needed";
  return nullptr;
}

// A duration as a clock shows it: m:ss, or h:mm:ss from an hour on.
std::string clock_text(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Progress on stderr, at most twice a second, from whichever worker notices it is due: the
// boards found (in any order, a board found twice counted twice), the candidates tested, their
// rate and the time left; at the end the time taken. The time left is the boards still missing
// over the share of candidates found at D, at the rate so far; the share is the sample's own,
// started from the published one as if four boards had been found at that share, so that the
// first lucky or unlucky boards do not swing it.
class Progress {
 public:
  Progress(bool on, uint64_t wanted, double prior)
      : on_(on && isatty(STDERR_FILENO)), wanted_(wanted), prior_(prior) {}
  void maybe_report(uint64_t accepted, uint64_t tried) {
    if (!on_) return;
    const int64_t now = elapsed_ms();
    int64_t last = last_ms_.load(std::memory_order_relaxed);
    if (now - last < 500 || !last_ms_.compare_exchange_strong(last, now)) return;
    status_line_draw(text(accepted, tried, now, false));
  }
  void finish(uint64_t accepted, uint64_t tried) {
    if (!on_) return;
    status_line_end(text(accepted, tried, elapsed_ms(), true));
  }

 private:
  int64_t elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
  }
  std::string text(uint64_t accepted, uint64_t tried, int64_t ms, bool final) const {
    const double seconds = static_cast<double>(ms) / 1000;
    const double rate = seconds > 0 ? static_cast<double>(tried) / seconds : 0;
    const uint64_t shown = std::min(accepted, wanted_);
    constexpr double kPriorBoards = 4;
    const double share = (static_cast<double>(accepted) + kPriorBoards) /
                         (static_cast<double>(tried) + kPriorBoards / prior_);
    std::string time = "in " + clock_text(seconds);
    if (!final) {
      time = rate > 0 ? "about " + clock_text(static_cast<double>(wanted_ - shown) / share / rate) +
                            " left"
                      : "";
    }
    char line[160];
    std::snprintf(line, sizeof line,
                  "sample: %llu of %llu boards, %llu candidates, %.0f candidates/s",
                  static_cast<unsigned long long>(shown), static_cast<unsigned long long>(wanted_),
                  static_cast<unsigned long long>(tried), rate);
    return time.empty() ? std::string(line) : line + (", " + time);
  }

  const bool on_;
  const uint64_t wanted_;
  const double prior_;  // the published share of candidates at D
  const Clock::time_point start_ = Clock::now();
  std::atomic<int64_t> last_ms_{0};
};

// The sample as it grows: the first distinct boards at D in the order of their candidates,
// handed to on_boards as they are taken.
class Collected {
 public:
  Collected(const SampleOptions& options, SampleResult* result)
      : options_(options), result_(result) {}

  // Takes the boards of found[begin..end) (0: a candidate not at D), in order, until the
  // sample is full. Throws what on_boards and the set throw.
  void take(const std::vector<PackedBoard>& found, uint64_t begin, uint64_t end) {
    const size_t before = result_->boards.size();
    for (uint64_t i = begin; i < end && result_->boards.size() < options_.count; ++i) {
      if (found[i] == 0) continue;
      ++result_->accepted;
      if (kept_.insert(found[i]).second) result_->boards.push_back(found[i]);
    }
    if (options_.on_boards && result_->boards.size() > before)
      options_.on_boards(std::span<const PackedBoard>(result_->boards).subspan(before));
  }

 private:
  const SampleOptions& options_;
  SampleResult* result_;
  std::unordered_set<PackedBoard> kept_;
};

using DistanceTests = tbb::enumerable_thread_specific<DistanceTest>;

// Tests candidates first .. first + found->size() - 1 on the arena's threads, writing each one
// at distance D into its slot of *found. The candidates go out in chunks in their order, so
// that as soon as the chunks done without a gap from the start hold `wanted` boards at
// distance D, no further chunk is begun: a round that has its boards early ends early, and
// what it takes is the same prefix of candidates a whole round would have had. The chunks of
// that gapless prefix are given to *collected as soon as they are done, in their order, by one
// thread at a time. Returns the candidates of the prefix: the round's size when it never had
// enough, fewer when it was cancelled. Throws what collected->take throws, once the workers
// have stopped.
uint64_t run_round(const SampleOptions& options, uint64_t first, uint64_t wanted,
                   std::vector<PackedBoard>* found, Collected* collected, DistanceTests* tests,
                   Progress* progress, std::atomic<uint64_t>* tried,
                   std::atomic<uint64_t>* accepted, tbb::task_arena* arena) {
  constexpr uint64_t kChunk = kSampleChunk;
  const uint64_t size = found->size();
  const uint64_t chunks = (size + kChunk - 1) / kChunk;
  std::vector<uint64_t> hits(chunks, 0);
  std::vector<bool> done(chunks, false);
  std::mutex mutex;
  uint64_t gapless = 0;       // chunks done from the start without a gap (under mutex)
  uint64_t gapless_hits = 0;  // their boards at distance D
  std::atomic<uint64_t> next_chunk{0};
  std::atomic<uint64_t> end_chunk{chunks};  // no chunk from here on is begun
  std::atomic<bool> stop{false};            // cancelled, or taking the boards failed
  std::exception_ptr failure;               // what taking them threw (under mutex)
  std::mutex taking;                        // held while boards are taken, in order
  std::atomic<uint64_t> taken{0};           // candidates given to *collected so far
  // The candidates known without a gap, up to where the round ends.
  const auto known = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return std::min(size, std::min(gapless, end_chunk.load()) * kChunk);
  };
  // Gives what is known to *collected, unless another thread is at it (which then looks again
  // once it is done, so nothing known is left behind).
  const auto take_known = [&] {
    for (;;) {
      std::unique_lock<std::mutex> lock(taking, std::try_to_lock);
      if (!lock.owns_lock() || stop.load()) return;
      try {
        for (uint64_t end = known(); taken.load() < end; end = known()) {
          collected->take(*found, taken.load(), end);
          taken.store(end);
        }
      } catch (...) {
        std::lock_guard<std::mutex> failed(mutex);
        failure = std::current_exception();
        stop.store(true);
        return;
      }
      lock.unlock();
      if (taken.load() >= known()) return;
    }
  };
  const auto cancelled = [&] {
    return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
  };
  auto work = [&] {
    DistanceTest& test = tests->local();
    for (;;) {
      const uint64_t c = next_chunk.fetch_add(1);
      if (c >= end_chunk.load() || stop.load()) return;
      const uint64_t begin = c * kChunk;
      const uint64_t end = std::min(size, begin + kChunk);
      uint64_t n = 0;
      for (uint64_t part = begin; part < end; part += kTestBatch) {
        if (cancelled()) {
          stop.store(true);
          return;
        }
        const size_t count = static_cast<size_t>(std::min(end - part, kTestBatch));
        PackedBoard board[kTestBatch];
        bool at[kTestBatch];
        for (size_t i = 0; i < count; ++i)
          board[i] = candidate_board(options.seed, first + part + i);
        test.at_distance(std::span<const PackedBoard>(board, count), options.depth,
                         std::span<bool>(at, count));
        for (size_t i = 0; i < count; ++i) {
          if (!at[i]) continue;
          (*found)[part + i] = board[i];
          ++n;
        }
      }
      progress->maybe_report(*accepted += n, *tried += end - begin);
      {
        std::lock_guard<std::mutex> lock(mutex);
        hits[c] = n;
        done[c] = true;
        while (gapless < chunks && done[gapless])
          gapless_hits += hits[gapless++];
        if (gapless_hits >= wanted) end_chunk.store(std::min(end_chunk.load(), gapless));
      }
      take_known();
    }
  };
  arena->execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, options.threads, 1),
        [&](const tbb::blocked_range<int>& range) {
          for (int t = range.begin(); t != range.end(); ++t)
            work();
        },
        tbb::simple_partitioner());
  });
  if (!stop.load()) take_known();
  if (failure) std::rethrow_exception(failure);
  if (stop.load()) return taken.load();
  return gapless_hits >= wanted ? std::min(size, end_chunk.load() * kChunk) : size;
}

}  // namespace

PackedBoard candidate_board(uint64_t seed, uint64_t number) {
  CandidateStream random(seed, number);
  unsigned square[16];
  for (unsigned k = 0; k < 16; ++k)
    square[k] = k;
  for (unsigned i = 15; i > 0; --i)
    std::swap(square[i], square[random.below(i + 1)]);
  PackedBoard board = 0;
  for (int k = 0; k < 16; ++k)
    board |= PackedBoard{square[k]} << (4 * k);
  if (!packed_is_solvable(board)) {
    int one = 0;
    int two = 0;
    for (int k = 0; k < 16; ++k) {
      if (square[k] == 1) one = k;
      if (square[k] == 2) two = k;
    }
    board = (board & ~(PackedBoard{15} << (4 * one)) & ~(PackedBoard{15} << (4 * two))) |
            (PackedBoard{2} << (4 * one)) | (PackedBoard{1} << (4 * two));
  }
  return board;
}

uint64_t sample_round_size(uint64_t missing, double share, int threads) {
  const double wanted =
      static_cast<double>(missing) * kRoundMargin / share + kRoundPerThread * threads;
  return static_cast<uint64_t>(std::clamp(wanted, kRoundMin, kRoundMax));
}

int threads_that_test(int depth, uint64_t count, int threads) {
  const SampleOptions o{depth, count, 0, threads, false};
  if (request_problem(o) != nullptr) return std::max(1, threads);
  const uint64_t layer = boards_at_distance(depth);
  const double candidates = accepted_needed(count, layer) * static_cast<double>(kSolvableBoards) /
                            static_cast<double>(layer);
  const double share = static_cast<double>(layer) / static_cast<double>(kSolvableBoards);
  const double first_round =
      std::ceil(static_cast<double>(sample_round_size(count, share, threads)) / kSampleChunk);
  const double chunks = std::max(first_round, 2 * std::ceil(candidates / kSampleChunk));
  return static_cast<int>(std::min(static_cast<double>(threads), std::max(1.0, chunks)));
}

uint64_t sample_search_bytes(int depth) {
  return DistanceTest::memory_bytes(depth);
}

double estimate_sample_seconds(int depth, uint64_t count, int threads, bool with_tables) {
  const SampleOptions o{depth, count, 0, threads, false};
  if (request_problem(o) != nullptr) return std::numeric_limits<double>::infinity();
  const uint64_t layer = boards_at_distance(depth);
  const double candidates = accepted_needed(count, layer) * static_cast<double>(kSolvableBoards) /
                            static_cast<double>(layer);
  return candidates * candidate_micros(depth, with_tables) * 1e-6 / threads;
}

double sample_seconds_under(int depth, uint64_t count, int threads, const Bound& bound) {
  const SampleOptions o{depth, count, 0, threads, false};
  if (request_problem(o) != nullptr) return std::numeric_limits<double>::infinity();
  const uint64_t layer = boards_at_distance(depth);
  const double candidates = accepted_needed(count, layer) * static_cast<double>(kSolvableBoards) /
                            static_cast<double>(layer);
  const double chunks = std::max(1.0, std::ceil(candidates / kSampleChunk));
  const double waves = std::ceil(chunks / threads);
  return waves * kSampleChunk * candidate_micros_under(depth, bound_strength(bound)) * 1e-6;
}

std::optional<std::string> sample_refusal(const SampleOptions& options, double max_seconds,
                                          bool with_tables) {
  if (const char* problem = request_problem(options)) return std::string(problem);
  const double seconds =
      estimate_sample_seconds(options.depth, options.count, options.threads, with_tables);
  if (max_seconds == 0 || seconds <= max_seconds) return std::nullopt;
  return std::to_string(options.count) + (options.count == 1 ? " board" : " boards") +
         " at distance " + std::to_string(options.depth) + " would take about " +
         duration_text(seconds) + " on " + std::to_string(options.threads) +
         (options.threads == 1 ? " thread" : " threads");
}

SampleResult sample_at_distance(const SampleOptions& options) {
  if (const char* problem = request_problem(options)) throw std::invalid_argument(problem);
  const Clock::time_point start = Clock::now();
  SampleResult result;
  result.boards.reserve(options.count);
  Collected collected(options, &result);
  // The share of candidates accepted: the published one until the sample has its own figure.
  const double prior =
      static_cast<double>(boards_at_distance(options.depth)) / static_cast<double>(kSolvableBoards);
  Progress progress(options.progress, options.count, prior);
  std::atomic<uint64_t> tried{0};
  std::atomic<uint64_t> accepted{0};
  DistanceTests tests([&options] { return DistanceTest(options.tables); });
  // On the caller's arena when it has the threads asked for (a run's team of threads, started
  // before the work, cli/thread_team.h); else on an arena of that many of TBB's own.
  std::optional<tbb::task_arena> arena;
  if (tbb::this_task_arena::max_concurrency() == options.threads)
    arena.emplace(tbb::task_arena::attach());
  else
    arena.emplace(options.threads);

  uint64_t first = 0;  // the number of the next round's first candidate
  std::vector<PackedBoard> found;
  while (result.boards.size() < options.count) {
    const double share = result.accepted >= 16 ? static_cast<double>(result.accepted) /
                                                     static_cast<double>(result.candidates)
                                               : prior;
    const uint64_t missing = options.count - result.boards.size();
    const uint64_t round = sample_round_size(missing, share, options.threads);
    found.assign(round, 0);  // 0 is no board: it has sixteen blanks
    const uint64_t used = run_round(options, first, missing, &found, &collected, &tests, &progress,
                                    &tried, &accepted, &*arena);
    result.candidates += used;
    first += used;
    if (used < round && options.cancel != nullptr && options.cancel->load()) {
      result.stopped = true;
      break;
    }
  }
  progress.finish(accepted.load(), tried.load());
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}
