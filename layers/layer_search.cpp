#include "layers/layer_search.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "engine/board.h"
#include "engine/layer_counts.h"
#include "layers/board_mix.h"
#include "layers/board_rank.h"
#include "layers/compact_bucket.h"

namespace layers {

namespace {

constexpr int kSquares = 16;
// Groups of the last layer sorted together per thread, then handed out: enough to keep every
// thread busy, few enough that the sorted groups waiting to be handed out stay small.
constexpr size_t kHandOutGroupsPerThread = 4;
constexpr uint64_t kMinGather = uint64_t{1} << 22;

// A stored layer: buckets[square * groups + group], a group being the top bits of the code of
// the rank (board_rank.h) within the square; each bucket codes the code's other bits and the mask
// of the directions in which the blank moves back to the layer before.
struct Layer {
  std::vector<CompactBucket> buckets;
};

// One source bucket whose boards all move their blank to the target in direction `dir`.
struct Source {
  const CompactBucket* bucket;
  uint64_t first_code;  // the code (rank_code) of the bucket's value 0
  int square;
  int dir;
};

// An item's neighbours within the pass, in order of their group: group g at
// entries[starts[g]..starts[g + 1]).
struct Gathered {
  std::vector<uint64_t> entries;
  std::vector<uint32_t> starts;
};

using Scratch = tbb::enumerable_thread_specific<std::vector<uint64_t>>;

class Search {
 public:
  Search(int depth, const LayerSearchHooks& hooks, uint64_t gather_capacity)
      : depth_(depth),
        hooks_(hooks),
        group_bits_(group_bits_for(depth)),
        groups_(size_t{1} << group_bits_),
        rank_shift_(kRankBits - group_bits_),
        gather_capacity_(std::max<uint64_t>(1, gather_capacity)) {}

  uint64_t run() {
    if (depth_ == 0) {
      const PackedBoard goal = kGoalKey;
      hooks_.piece(std::span<const PackedBoard>(&goal, 1));
      report(0, 1);
      return 1;
    }
    Layer current{std::vector<CompactBucket>(kSquares * groups_)};
    const int blank = blank_position(kGoalKey);
    const uint64_t code = rank_code(board_rank(kGoalKey, blank));
    const uint64_t entry = (code & low_code_mask()) << 4;  // no way back: an empty mask
    current.buckets[bucket_index(blank, code >> rank_shift_)] =
        encode_bucket(std::span<const uint64_t>(&entry, 1));
    report(0, 1);
    for (int d = 0; d + 1 < depth_; ++d) {
      Layer next{std::vector<CompactBucket>(kSquares * groups_)};
      const uint64_t n = expand(current, &next);
      current = Layer{};
      report(d + 1, n);
      current = std::move(next);
    }
    const uint64_t n = expand(current, nullptr);
    report(depth_, n);
    return n;
  }

 private:
  size_t bucket_index(int square, uint64_t group) const {
    return static_cast<size_t>(square) * groups_ + group;
  }
  uint64_t low_code_mask() const { return (uint64_t{1} << rank_shift_) - 1; }

  void report(int d, uint64_t n) const {
    if (hooks_.layer_done) hooks_.layer_done(LayerDone{d, n});
  }

  // Builds the layer after `current` into *next or, when next is null, hands it to
  // hooks_.piece. Returns its size.
  uint64_t expand(const Layer& current, Layer* next) {
    uint64_t total = 0;
    for (int target = 0; target < kSquares; ++target) {
      std::vector<Source> sources;
      uint64_t boards = 0;
      for (int dir = 0; dir < 4; ++dir) {
        // The blank comes to `target` from `square` in direction dir.
        const int square = target - move_offset[dir];
        if (square < 0 || square >= kSquares || !(move_mask[square] & (1 << dir))) continue;
        for (size_t g = 0; g < groups_; ++g) {
          const CompactBucket& b = current.buckets[bucket_index(square, g)];
          if (b.count == 0) continue;
          sources.push_back(Source{&b, uint64_t{g} << rank_shift_, square, dir});
          boards += count_without(b, static_cast<unsigned>(dir));
        }
      }
      if (boards == 0) continue;
      // `boards` is the number of keys to gather: the sources' moves to `target` that do not lead
      // back. Passes over equal ranges of groups keep them near gather_capacity_ a pass (the
      // groups are of nearly equal size); each pass reads the sources again.
      size_t passes = 1;
      while (passes < groups_ && boards / passes > gather_capacity_)
        passes *= 2;
      const size_t per_pass = groups_ / passes;
      for (size_t first = 0; first < groups_; first += per_pass)
        total += expand_groups(sources, target, first, first + per_pass, next);
    }
    return total;
  }

  // The group of a gathered entry: of the code (entry = code << 2 | direction back) for a
  // stored layer, of the mixed key (the entry itself) for the last one.
  uint64_t group_of(uint64_t entry, bool stored) const {
    return stored ? entry >> (rank_shift_ + 2) : entry >> (64 - group_bits_);
  }

  // The neighbours of one source bucket with the blank at `target` and their group in
  // [first, last), in order of group.
  Gathered gather(const Source& source, int target, size_t first, size_t last, bool stored,
                  Scratch& scratch) const {
    const size_t width = last - first;
    std::vector<uint64_t>& found = scratch.local();
    found.clear();
    found.reserve(source.bucket->count);
    const int square = source.square;
    const int dir = source.dir;
    const unsigned back = static_cast<unsigned>(dir ^ 1);
    if (stored && (dir == 2 || dir == 3)) {
      // A move along the row keeps the tiles' reading order, hence the rank, the code and the
      // group.
      const uint64_t g = source.first_code >> rank_shift_;
      if (g < first || g >= last) return Gathered{{}, std::vector<uint32_t>(width + 1, 0)};
      decode_bucket(*source.bucket, [&](uint64_t value, unsigned mask) {
        if (!(mask & (1u << dir))) found.push_back((source.first_code | value) << 2 | back);
      });
    } else {
      decode_bucket(*source.bucket, [&](uint64_t value, unsigned mask) {
        // A move the board came by leads back to the layer before it.
        if (mask & (1u << dir)) return;
        const PackedBoard board = board_of_rank(code_rank(source.first_code | value), square);
        const PackedBoard neighbour = slide_tile(board, square, target);
        const uint64_t entry =
            stored ? rank_code(board_rank(neighbour, target)) << 2 | back : mix(neighbour);
        const uint64_t g = group_of(entry, stored);
        if (g >= first && g < last) found.push_back(entry);
      });
    }
    Gathered out;
    out.starts.assign(width + 1, 0);
    for (const uint64_t entry : found)
      ++out.starts[group_of(entry, stored) - first + 1];
    for (size_t g = 0; g < width; ++g)
      out.starts[g + 1] += out.starts[g];
    std::vector<uint32_t> at(out.starts.begin(), out.starts.end() - 1);
    out.entries.resize(found.size());
    for (const uint64_t entry : found)
      out.entries[at[group_of(entry, stored) - first]++] = entry;
    return out;
  }

  // The neighbours of group `first + g` from every item, sorted, into `keys`. The group's
  // entries agree above their `low_bits` lowest bits and spread evenly below: one counting pass
  // on the next bits splits them into runs of a few entries, which std::sort then orders.
  static void collect(const std::vector<Gathered>& items, size_t g, int low_bits,
                      std::vector<uint64_t>& keys, std::vector<uint32_t>& runs) {
    size_t n = 0;
    for (const Gathered& item : items)
      n += item.starts[g + 1] - item.starts[g];
    keys.resize(n);
    const int bits =
        std::min(std::min(low_bits, 20), std::max(0, static_cast<int>(std::bit_width(n / 4)) - 1));
    const int shift = low_bits - bits;
    const uint64_t run_mask = (uint64_t{1} << bits) - 1;
    runs.assign((size_t{1} << bits) + 1, 0);
    for (const Gathered& item : items)
      for (uint32_t i = item.starts[g]; i != item.starts[g + 1]; ++i)
        ++runs[((item.entries[i] >> shift) & run_mask) + 1];
    for (size_t r = 1; r < runs.size(); ++r)
      runs[r] += runs[r - 1];
    for (const Gathered& item : items)
      for (uint32_t i = item.starts[g]; i != item.starts[g + 1]; ++i) {
        const uint64_t entry = item.entries[i];
        keys[runs[(entry >> shift) & run_mask]++] = entry;
      }
    // runs[r] is now the end of run r, and the start of run r + 1.
    uint32_t begin = 0;
    for (size_t r = 0; r + 1 < runs.size(); ++r) {
      const uint32_t end = runs[r];
      if (end - begin > 1) std::sort(keys.data() + begin, keys.data() + end);
      begin = end;
    }
  }

  // Gathers the neighbours with the blank at `target` in groups [first, last), then finishes
  // each of those buckets. Returns the boards they hold.
  uint64_t expand_groups(const std::vector<Source>& sources, int target, size_t first, size_t last,
                         Layer* next) {
    const bool stored = next != nullptr;
    const size_t width = last - first;
    Scratch scratch;
    tbb::enumerable_thread_specific<std::vector<uint32_t>> runs;
    const int low_bits = stored ? rank_shift_ + 2 : 64 - group_bits_;
    std::vector<Gathered> items(sources.size());
    tbb::parallel_for(size_t{0}, sources.size(), [&](size_t i) {
      items[i] = gather(sources[i], target, first, last, stored, scratch);
    });
    uint64_t total = 0;
    if (stored) {
      std::vector<uint64_t> kept(width, 0);
      tbb::parallel_for(size_t{0}, width, [&](size_t g) {
        std::vector<uint64_t>& keys = scratch.local();
        collect(items, g, low_bits, keys, runs.local());
        // Equal codes are one board reached from several boards: one entry with every
        // direction back.
        size_t n = 0;
        for (size_t i = 0; i < keys.size();) {
          const uint64_t code = keys[i] >> 2;
          unsigned mask = 0;
          for (; i < keys.size() && keys[i] >> 2 == code; ++i)
            mask |= 1u << (keys[i] & 3u);
          keys[n++] = (code & low_code_mask()) << 4 | mask;
        }
        next->buckets[bucket_index(target, first + g)] =
            encode_bucket(std::span<const uint64_t>(keys.data(), n));
        kept[g] = n;
      });
      for (const uint64_t n : kept)
        total += n;
      return total;
    }
    // The last layer: groups in batches, each sorted in parallel and handed out in order.
    const size_t threads = static_cast<size_t>(tbb::this_task_arena::max_concurrency());
    std::vector<std::vector<PackedBoard>> done(
        std::min(width, std::max<size_t>(8, kHandOutGroupsPerThread * threads)));
    for (size_t at = 0; at < width; at += done.size()) {
      const size_t batch = std::min(done.size(), width - at);
      tbb::parallel_for(size_t{0}, batch, [&](size_t b) {
        std::vector<uint64_t>& keys = done[b];
        collect(items, at + b, low_bits, keys, runs.local());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (uint64_t& k : keys)
          k = unmix(k);
      });
      for (size_t b = 0; b < batch; ++b) {
        if (!done[b].empty()) hooks_.piece(std::span<const PackedBoard>(done[b]));
        total += done[b].size();
      }
    }
    return total;
  }

  int depth_;
  const LayerSearchHooks& hooks_;
  int group_bits_;
  size_t groups_;
  int rank_shift_;
  uint64_t gather_capacity_;
};

}  // namespace

int group_bits_for(int depth) {
  // The last layer, the largest, spreads over 8 squares; its groups should hold some 2^16
  // boards, few enough to sort in a core's cache, many enough to keep every thread busy. At most
  // 2^10 groups, so that the table of where each source bucket's neighbours start stays small.
  const uint64_t per_square = boards_at_distance(depth) / 8;
  int bits = 6;
  while (bits < 10 && (per_square >> bits) > (uint64_t{1} << 16))
    ++bits;
  return bits;
}

uint64_t gather_capacity_for(int depth) {
  return std::max(kMinGather, boards_at_distance(depth - 1) / 4);
}

uint64_t search_layer(int depth, const LayerSearchHooks& hooks) {
  return search_layer(depth, hooks, gather_capacity_for(depth));
}

uint64_t search_layer(int depth, const LayerSearchHooks& hooks, uint64_t gather_capacity) {
  Search search(depth, hooks, gather_capacity);
  return search.run();
}

}  // namespace layers
