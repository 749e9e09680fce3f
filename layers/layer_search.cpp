#include "layers/layer_search.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "engine/layer_counts.h"
#include "layers/board_mix.h"

namespace layers {

namespace {

constexpr int kSquares = 16;
constexpr uint64_t kBucketsPerPass = 64;
constexpr size_t kItemBoards = size_t{1} << 16;  // boards of one gather work item
constexpr uint64_t kMinGather = uint64_t{1} << 22;

// The boards of one blank square and one group, as sorted mixed keys.
using Bucket = std::vector<uint64_t>;

// buckets[square * groups + group].
struct Layer {
  std::vector<Bucket> buckets;
  uint64_t size() const {
    uint64_t n = 0;
    for (const Bucket& b : buckets)
      n += b.size();
    return n;
  }
};

// A run of source boards with their blank at `square`, all moving their blank to one square.
struct WorkItem {
  const uint64_t* begin;
  const uint64_t* end;
  int square;
};

class Search {
 public:
  Search(int depth, const LayerSearchHooks& hooks, uint64_t gather_capacity)
      : depth_(depth),
        hooks_(hooks),
        group_bits_(group_bits_for(depth)),
        groups_(size_t{1} << group_bits_),
        gather_capacity_(std::max<uint64_t>(1, gather_capacity)) {}

  uint64_t run() {
    Layer previous{std::vector<Bucket>(kSquares * groups_)};
    Layer current{std::vector<Bucket>(kSquares * groups_)};
    const uint64_t goal = mix(kGoalKey);
    if (depth_ == 0) {
      hand_out_goal();
      return 1;
    }
    current.buckets[bucket_index(blank_position(kGoalKey), group_of(goal))].push_back(goal);
    report(0, 1);
    for (int d = 0; d + 1 < depth_; ++d) {
      Layer next{std::vector<Bucket>(kSquares * groups_)};
      const uint64_t n = expand(current, previous, &next);
      report(d + 1, n);
      previous = std::move(current);
      current = std::move(next);
    }
    const uint64_t n = expand(current, previous, nullptr);
    report(depth_, n);
    return n;
  }

 private:
  size_t bucket_index(int square, uint64_t group) const {
    return static_cast<size_t>(square) * groups_ + group;
  }
  uint64_t group_of(uint64_t mixed) const { return mixed >> (64 - group_bits_); }

  void report(int d, uint64_t n) const {
    if (hooks_.layer_done) hooks_.layer_done(LayerDone{d, n});
  }

  void hand_out_goal() const {
    const PackedBoard goal = kGoalKey;
    hooks_.piece(std::span<const PackedBoard>(&goal, 1));
    report(0, 1);
  }

  // Builds the layer after `current` (before it: `previous`, whose buckets are freed as they
  // are used) into *next, or, when next is null, hands it to hooks_.piece. Returns its size.
  uint64_t expand(const Layer& current, Layer& previous, Layer* next) {
    uint64_t total = 0;
    for (int target = 0; target < kSquares; ++target) {
      std::vector<WorkItem> items = work_items(current, target);
      uint64_t sources = 0;
      for (const WorkItem& item : items)
        sources += static_cast<uint64_t>(item.end - item.begin);
      if (sources == 0) {
        for (size_t g = 0; g < groups_; ++g)
          Bucket().swap(previous.buckets[bucket_index(target, g)]);
        continue;
      }
      // Passes over equal ranges of groups keep the gathered keys near gather_capacity_.
      size_t passes = 1;
      while (passes < groups_ && sources / passes > gather_capacity_)
        passes *= 2;
      const size_t per_pass = groups_ / passes;
      for (size_t first = 0; first < groups_; first += per_pass)
        total += expand_groups(items, target, first, first + per_pass, previous, next);
    }
    return total;
  }

  // The boards of `current` whose blank moves to `target`, in pieces of kItemBoards.
  std::vector<WorkItem> work_items(const Layer& current, int target) const {
    std::vector<WorkItem> items;
    for (int dir = 0; dir < 4; ++dir) {
      const int source = target - move_offset[dir];
      if (source < 0 || source >= kSquares || !(move_mask[source] & (1 << dir))) continue;
      for (size_t g = 0; g < groups_; ++g) {
        const Bucket& b = current.buckets[bucket_index(source, g)];
        for (size_t at = 0; at < b.size(); at += kItemBoards) {
          const size_t end = std::min(b.size(), at + kItemBoards);
          items.push_back(WorkItem{b.data() + at, b.data() + end, source});
        }
      }
    }
    return items;
  }

  // Gathers the neighbours with the blank at `target` in groups [first, last), then finishes
  // each of those buckets. Returns the boards they hold.
  uint64_t expand_groups(const std::vector<WorkItem>& items, int target, size_t first, size_t last,
                         Layer& previous, Layer* next) {
    const size_t width = last - first;
    // offsets[item * width + g]: first, the count of the item's neighbours in group first + g;
    // then, where the item writes them in the gathered array.
    std::vector<uint64_t> offsets(items.size() * width, 0);
    const auto neighbour = [target](uint64_t mixed, int source) {
      return mix(slide_tile(unmix(mixed), source, target));
    };
    tbb::parallel_for(size_t{0}, items.size(), [&](size_t i) {
      uint64_t* counts = offsets.data() + i * width;
      for (const uint64_t* k = items[i].begin; k != items[i].end; ++k) {
        const uint64_t g = group_of(neighbour(*k, items[i].square));
        if (g >= first && g < last) ++counts[g - first];
      }
    });
    std::vector<uint64_t> group_start(width + 1, 0);
    for (size_t g = 0; g < width; ++g) {
      uint64_t at = group_start[g];
      for (size_t i = 0; i < items.size(); ++i) {
        const uint64_t n = offsets[i * width + g];
        offsets[i * width + g] = at;
        at += n;
      }
      group_start[g + 1] = at;
    }
    const uint64_t gathered = group_start[width];
    if (gather_.size() < gathered) {
      gather_.reset();
      gather_ = Buffer(gathered);
    }
    uint64_t* out = gather_.data();
    tbb::parallel_for(size_t{0}, items.size(), [&](size_t i) {
      uint64_t* at = offsets.data() + i * width;
      for (const uint64_t* k = items[i].begin; k != items[i].end; ++k) {
        const uint64_t m = neighbour(*k, items[i].square);
        const uint64_t g = group_of(m);
        if (g >= first && g < last) out[at[g - first]++] = m;
      }
    });
    std::vector<uint64_t> kept(width, 0);
    tbb::parallel_for(size_t{0}, width, [&](size_t g) {
      uint64_t* begin = out + group_start[g];
      uint64_t* end = out + group_start[g + 1];
      std::sort(begin, end);
      end = std::unique(begin, end);
      Bucket& old = previous.buckets[bucket_index(target, first + g)];
      end = std::set_difference(begin, end, old.begin(), old.end(), begin);
      Bucket().swap(old);
      kept[g] = static_cast<uint64_t>(end - begin);
      if (next != nullptr) {
        next->buckets[bucket_index(target, first + g)].assign(begin, end);
      } else {
        for (uint64_t* k = begin; k != end; ++k)
          *k = unmix(*k);
      }
    });
    uint64_t total = 0;
    for (size_t g = 0; g < width; ++g) {
      if (next == nullptr && kept[g] > 0)
        hooks_.piece(std::span<const PackedBoard>(out + group_start[g], kept[g]));
      total += kept[g];
    }
    return total;
  }

  // An uninitialised array of keys, reused from pass to pass.
  class Buffer {
   public:
    Buffer() = default;
    explicit Buffer(uint64_t n) : data_(new uint64_t[n]), size_(n) {}
    uint64_t* data() { return data_.get(); }
    uint64_t size() const { return size_; }
    void reset() {
      data_.reset();
      size_ = 0;
    }

   private:
    std::unique_ptr<uint64_t[]> data_;
    uint64_t size_ = 0;
  };

  int depth_;
  const LayerSearchHooks& hooks_;
  int group_bits_;
  size_t groups_;
  uint64_t gather_capacity_;
  Buffer gather_;
};

}  // namespace

int group_bits_for(int depth) {
  // A target square gathers from up to four source squares of one colour: about half a layer,
  // in passes of gather_capacity_for keys. Each pass should still hold enough buckets to keep
  // every thread sorting.
  const uint64_t gathered = boards_at_distance(depth - 1) / 2;
  const uint64_t bucket = std::max<uint64_t>(1, gather_capacity_for(depth) / kBucketsPerPass);
  int bits = 6;
  while (bits < 14 && (gathered >> bits) > bucket)
    ++bits;
  return bits;
}

uint64_t gather_capacity_for(int depth) {
  return std::max(kMinGather, boards_at_distance(depth - 1) / 16);
}

uint64_t search_layer(int depth, const LayerSearchHooks& hooks) {
  return search_layer(depth, hooks, gather_capacity_for(depth));
}

uint64_t search_layer(int depth, const LayerSearchHooks& hooks, uint64_t gather_capacity) {
  Search search(depth, hooks, gather_capacity);
  return search.run();
}

}  // namespace layers
