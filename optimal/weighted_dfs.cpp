#include "optimal/weighted_dfs.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "engine/board.h"
#include "optimal/ida_star.h"
#include "optimal/move_bounds.h"
#include "tables/heuristic.h"
#include "tables/pattern_tables.h"

namespace {

// The weighted cost of a board g moves from the start with bound h is 4 g + w h, where the
// bound's weight w (in quarters) grows with the moves to spare over the start's bound
// (max_moves - h): with many to spare the search may head straight for the goal, with few it
// must search nearer the shortest paths. The steps are the weights of least work on candidates
// of the sampler past the median under the 7-8 tables (bench/candidate_profile.cpp): 1.25 below
// 12 moves to spare, 1.5 from 12, 1.75 from 22, 2 from 30, 2.25 from 34.
constexpr int kMoveWeight = 4;
struct WeightStep {
  int spare;   // from this many moves to spare
  int weight;  // the bound's weight, in quarters
};
constexpr WeightStep kWeights[] = {{0, 5}, {12, 6}, {22, 7}, {30, 8}, {34, 9}};

int bound_weight(int spare) {
  int weight = kWeights[0].weight;
  for (const WeightStep& step : kWeights)
    if (spare >= step.spare) weight = step.weight;
  return weight;
}

// The least a threshold grows from one iteration to the next.
constexpr int kThresholdStep = 4;
constexpr int kNoCut = std::numeric_limits<int>::max();
// The deepest board of a search: max_moves is at most this.
constexpr int kMaxMoves = 125;

}  // namespace

// A board on the path of a search, with its children once prepared.
template <typename Bound>
struct WeightedFrame {
  PackedBoard board;
  typename Bound::State child_state[4];
  PackedBoard child[4];
  int8_t direction[4];  // of the blank, from this board to each child
  uint8_t child_h[4];
  uint8_t order[4];  // the children in the order they are searched
  int8_t blank;
  int8_t back;  // the direction that undoes the move here, -1 at the start
  uint8_t g;
  uint8_t children;
  uint8_t next;  // the place in `order` of the next child to try
  bool judged;   // the children's bounds are read and ordered
};

namespace {

// One search, run a node at a time: enter() counts a board, and prepares its children so that
// the table reads of their bounds are under way; step() then judges them, enters the next
// board of the search and returns, so that another search can use the time the reads take.
// The order of the boards, the cuts and the nodes are those of a recursive depth-first search.
template <typename Bound>
class WeightedDescent {
 public:
  WeightedDescent(const Bound& bound, WeightedFrame<Bound>* frames)
      : bound_(bound), frame_(frames) {}

  // Starts the search of `board`; false when it is over at once (result() says how).
  bool start(PackedBoard board, int max_moves, uint64_t max_nodes) {
    root_ = board;
    max_moves_ = max_moves;
    max_nodes_ = max_nodes;
    nodes_ = 0;
    top_ = -1;
    root_h_ = bound_.start(board, &root_state_);
    if (root_h_ > max_moves) return finish(WeightedSearch::kNone);
    weight_ = bound_weight(max_moves - root_h_);
    threshold_ = weight_ * root_h_;
    next_threshold_ = kNoCut;
    return enter(board, blank_position(board), root_h_, 0, -1);
  }

  // One node; false once the search is over.
  bool step() {
    for (;;) {
      if (top_ < 0) {  // an iteration is over
        if (next_threshold_ == kNoCut) return finish(WeightedSearch::kNone);
        threshold_ = std::max(next_threshold_, threshold_ + kThresholdStep);
        next_threshold_ = kNoCut;
        return enter(root_, blank_position(root_), root_h_, 0, -1);
      }
      WeightedFrame<Bound>& f = frame_[top_];
      if (!f.judged) judge(&f);
      while (f.next < f.children) {
        const int i = f.order[f.next++];
        const int g = f.g + 1;
        const int h = f.child_h[i];
        if (g + h > max_moves_) continue;
        const int weighted = kMoveWeight * g + weight_ * h;
        if (weighted > threshold_) {
          next_threshold_ = std::min(next_threshold_, weighted);
          continue;
        }
        const int d = f.direction[i];
        return enter(f.child[i], f.blank + move_offset[d], h, g, d ^ 1);
      }
      --top_;  // every child tried
    }
  }

  WeightedSearch result() const { return result_; }
  uint64_t nodes() const { return nodes_; }

 private:
  bool finish(WeightedSearch result) {
    result_ = result;
    return false;
  }

  // The state of the board on top of the path: the start's, else its parent's prepared child.
  const typename Bound::State& state_of(int level) const {
    if (level == 0) return root_state_;
    const WeightedFrame<Bound>& parent = frame_[level - 1];
    return parent.child_state[parent.order[parent.next - 1]];
  }

  // Counts the board g moves from the start and, unless the nodes are spent or it is the goal,
  // puts it on the path with its children prepared; false when that ends the search.
  bool enter(PackedBoard board, int blank, int h, int g, int back) {
    if (nodes_ == max_nodes_) return finish(WeightedSearch::kGaveUp);
    ++nodes_;
    if (h == 0) return finish(WeightedSearch::kFound);  // the bound is 0 only at the goal
    WeightedFrame<Bound>& f = frame_[++top_];
    f.board = board;
    f.blank = static_cast<int8_t>(blank);
    f.back = static_cast<int8_t>(back);
    f.g = static_cast<uint8_t>(g);
    f.next = 0;
    f.judged = false;
    const typename Bound::State& state = state_of(top_);
    int n = 0;
    for (unsigned ways = static_cast<unsigned>(move_mask[blank]) & ~(1u << (back & 7)); ways != 0;
         ways &= ways - 1) {
      const int d = std::countr_zero(ways);
      const int to = blank + move_offset[d];
      f.child[n] = slide_tile(board, blank, to);
      bound_.prepare(state, board, f.child[n], tile_at(board, to), blank, to, d, &f.child_state[n]);
      f.direction[n++] = static_cast<int8_t>(d);
    }
    f.children = static_cast<uint8_t>(n);
    return true;
  }

  // Reads the children's bounds and orders them by the bound's key (the likeliest nearer
  // first), equal keys in the order of the directions.
  void judge(WeightedFrame<Bound>* f) const {
    const typename Bound::State& state = state_of(top_);
    int key[4];
    for (int i = 0; i < f->children; ++i) {
      f->child_h[i] = static_cast<uint8_t>(bound_.finish(state, &f->child_state[i]));
      key[i] = bound_.key(f->child_state[i]);
      f->order[i] = static_cast<uint8_t>(i);
    }
    for (int i = 1; i < f->children; ++i)
      for (int j = i; j > 0 && key[f->order[j]] < key[f->order[j - 1]]; --j)
        std::swap(f->order[j], f->order[j - 1]);
    f->judged = true;
  }

  const Bound& bound_;
  WeightedFrame<Bound>* frame_;
  PackedBoard root_ = 0;
  typename Bound::State root_state_{};
  int root_h_ = 0;
  int max_moves_ = 0;
  uint64_t max_nodes_ = 0;
  uint64_t nodes_ = 0;
  int top_ = -1;
  int weight_ = 0;
  int threshold_ = 0;
  int next_threshold_ = kNoCut;
  WeightedSearch result_ = WeightedSearch::kGaveUp;
};

// The searches of `boards` under `bound`, kInterleavedSearches at a time, each board's taken
// up by the first search free once the one before it is over.
template <typename Bound>
void search_all(const Bound& bound, std::vector<WeightedFrame<Bound>>* frames,
                std::span<const PackedBoard> boards, int max_moves, uint64_t max_nodes,
                std::span<WeightedSearch> results, uint64_t* nodes) {
  constexpr int k = kInterleavedSearches;
  const size_t depth = static_cast<size_t>(max_moves) + 2;
  if (frames->size() < k * depth) frames->resize(k * depth);
  std::vector<WeightedDescent<Bound>> descents;
  descents.reserve(k);
  for (int i = 0; i < k; ++i)
    descents.emplace_back(bound, frames->data() + static_cast<size_t>(i) * depth);
  size_t board_of[k];
  size_t next = 0;
  int running = 0;
  uint64_t spent = 0;
  bool busy[k] = {};
  // Gives search s the next board that does not end at its start; false when none is left.
  const auto take = [&](int s) {
    while (next < boards.size()) {
      const size_t b = next++;
      if (!packed_is_solvable(boards[b])) {
        results[b] = WeightedSearch::kNone;
        continue;
      }
      board_of[s] = b;
      if (descents[static_cast<size_t>(s)].start(boards[b], max_moves, max_nodes)) return true;
      results[b] = descents[static_cast<size_t>(s)].result();
      spent += descents[static_cast<size_t>(s)].nodes();
    }
    return false;
  };
  for (int s = 0; s < k; ++s)
    running += busy[s] = take(s);
  while (running > 0) {
    for (int s = 0; s < k; ++s) {
      if (!busy[s]) continue;
      WeightedDescent<Bound>& descent = descents[static_cast<size_t>(s)];
      if (descent.step()) continue;
      results[board_of[s]] = descent.result();
      spent += descent.nodes();
      if (!take(s)) {
        busy[s] = false;
        --running;
      }
    }
  }
  if (nodes != nullptr) *nodes += spent;
}

}  // namespace

WeightedSearcher::WeightedSearcher(const PatternTables* tables) : tables_(tables) {}

WeightedSearcher::WeightedSearcher(const WeightedSearcher& other) : tables_(other.tables_) {}

WeightedSearcher::WeightedSearcher(WeightedSearcher&& other) noexcept = default;

WeightedSearcher::~WeightedSearcher() = default;

uint64_t WeightedSearcher::memory_bytes(int max_moves) {
  const uint64_t depth = static_cast<uint64_t>(std::clamp(max_moves, 0, kMaxMoves)) + 2;
  return kInterleavedSearches * depth *
         std::max(sizeof(WeightedFrame<move_bounds::TableBound>),
                  sizeof(WeightedFrame<move_bounds::ConflictBound>));
}

WeightedSearch WeightedSearcher::solution_within(PackedBoard board, int max_moves,
                                                 uint64_t max_nodes, uint64_t* nodes) {
  WeightedSearch result = WeightedSearch::kNone;
  solutions_within(std::span<const PackedBoard>(&board, 1), max_moves, max_nodes,
                   std::span<WeightedSearch>(&result, 1), nodes);
  return result;
}

void WeightedSearcher::solutions_within(std::span<const PackedBoard> boards, int max_moves,
                                        uint64_t max_nodes, std::span<WeightedSearch> results,
                                        uint64_t* nodes) {
  if (max_moves < 0 || max_moves > kMaxMoves) {
    std::fill(results.begin(), results.begin() + static_cast<ptrdiff_t>(boards.size()),
              WeightedSearch::kNone);
    return;
  }
  if (tables_ != nullptr) {
    search_all(move_bounds::TableBound{heuristic_tables(), *tables_}, &table_frames_, boards,
               max_moves, max_nodes, results, nodes);
  } else {
    search_all(move_bounds::ConflictBound{}, &conflict_frames_, boards, max_moves, max_nodes,
               results, nodes);
  }
}
