// The board index itself: growth in place, clearing after large and small passes, keys that
// differ in one square, and memory running out when the index is what cannot grow.
#include "engine/board_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/exit_status.h"
#include "engine/packed_board.h"
#include "engine/solve.h"
#include "engine/store.h"
#include "support/context_fixture.h"
#include "support/files.h"
#include "vask/solver.h"

namespace {

// An index whose arrays are vectors, grown the way the store grows its regions: the arrays get
// longer with their content kept, then index_rehash_grown re-places the keys.
struct VectorIndex {
  BoardIndex index{};
  std::vector<uint64_t> keys;
  std::vector<ListCell*> cells;
  std::vector<uint64_t> bits;

  void insert(uint64_t key, ListCell* cell) {
    const size_t capacity = index_capacity_for(index);
    if (capacity != index.capacity) {
      keys.resize(capacity, 0x5a5a5a5a5a5a5a5aull);  // whatever the new part holds
      cells.resize(capacity);
      bits.resize(capacity / 64);
      index.keys = keys.data();
      index.cells = cells.data();
      index_rehash_grown(index, capacity, bits.data());
    }
    index_insert(index, key, cell);
  }
};

// Distinct non-zero keys of one kind.
struct KeySet {
  const char* name;
  std::vector<uint64_t> (*make)();
};

void PrintTo(const KeySet& k, std::ostream* os) {
  *os << k.name;
}

// Keys that differ from the goal or from one of its neighbours in exactly one square.
std::vector<uint64_t> one_square_apart() {
  std::vector<uint64_t> keys;
  for (int base = 0; base < 5; ++base) {
    const uint64_t from = base == 0 ? kGoalKey : slide_tile(kGoalKey, 15, 15 - base);
    for (int k = 0; k < kBoardChars; ++k) {
      for (uint64_t v = 0; v < 16; ++v) {
        const uint64_t key = (from & ~(uint64_t{15} << (4 * k))) | v << (4 * k);
        if (key != 0 && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      }
    }
  }
  return keys;
}

// Keys whose home is one of the last slots of a minimal index, so that their runs wrap to slot 0,
// and keys homed at slots 0 and 1 that the wrapped runs push aside; after each doubling some of
// them are homed at the new last slots, and their runs wrap while the keys are re-placed.
std::vector<uint64_t> wrapping_runs() {
  std::vector<uint64_t> keys;
  const size_t mask = kIndexMinCapacity - 1;
  for (uint64_t key = 1; keys.size() < 2000; ++key) {
    const size_t home = static_cast<size_t>(index_hash(key)) & mask;
    if (home >= mask - 2 || home <= 1) keys.push_back(key);
  }
  return keys;
}

std::vector<uint64_t> spread_keys() {
  std::vector<uint64_t> keys;
  uint64_t x = kSplitmixGamma;
  for (int i = 0; i < 20000; ++i) {
    x += kSplitmixGamma;
    keys.push_back(index_hash(x) | 1u);
  }
  return keys;
}

class IndexGrowthTest : public testing::TestWithParam<KeySet> {};

// After every growth each key inserted so far is found with its own cell, and none other.
TEST_P(IndexGrowthTest, GrowthKeepsEveryKeyAndItsCell) {
  const std::vector<uint64_t> keys = GetParam().make();
  std::vector<ListCell> cells(keys.size());
  VectorIndex v;
  size_t growths = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    const size_t capacity = v.index.capacity;
    v.insert(keys[i], &cells[i]);
    if (v.index.capacity == capacity) continue;
    ++growths;
    for (size_t j = 0; j <= i; ++j)
      ASSERT_EQ(index_cell(v.index, keys[j]), &cells[j]) << "key " << j << " after growth";
  }
  EXPECT_GE(growths, 2u);  // the first storage and at least one doubling
  EXPECT_EQ(v.index.count, keys.size());
  EXPECT_LE(v.index.count * 10, v.index.capacity * 7);
  size_t filled = 0;
  for (size_t s = 0; s < v.index.capacity; ++s)
    filled += v.keys[s] != 0;
  EXPECT_EQ(filled, keys.size());
  // A key next to each held one (the lowest bit flipped) is not held unless it is in the set.
  for (size_t i = 0; i < keys.size(); i += 7) {
    const uint64_t other = keys[i] ^ 1u;
    if (other == 0 || std::find(keys.begin(), keys.end(), other) != keys.end()) continue;
    EXPECT_FALSE(index_contains(v.index, other)) << std::hex << other;
  }
}

INSTANTIATE_TEST_SUITE_P(KeySets, IndexGrowthTest,
                         testing::Values(KeySet{"OneSquareApart", one_square_apart},
                                         KeySet{"WrappingRuns", wrapping_runs},
                                         KeySet{"Spread", spread_keys}),
                         [](const testing::TestParamInfo<KeySet>& info) {
                           return info.param.name;
                         });

TEST(IndexInsertTest, SameKeyAgainKeepsOneSlotWithTheNewestCell) {
  VectorIndex v;
  ListCell older{}, newer{};
  v.insert(kGoalKey, &older);
  v.insert(kGoalKey, &newer);
  EXPECT_EQ(v.index.count, 1u);
  EXPECT_EQ(index_cell(v.index, kGoalKey), &newer);
}

// Every slot of the index is empty.
bool all_empty(const BoardIndex& index) {
  for (size_t s = 0; s < index.capacity; ++s) {
    if (index.keys[s] != 0) return false;
  }
  return index.count == 0;
}

struct ClearCase {
  uint16_t first_depth;   // the pass that grows the index
  uint16_t second_depth;  // the pass whose boards are then cleared
};

void PrintTo(const ClearCase& c, std::ostream* os) {
  *os << c.first_depth << " then " << c.second_depth;
}

class IndexClearTest : public EngineTest, public testing::WithParamInterface<ClearCase> {};

// After each reset the index is empty in every slot, whether the pass filled it (zeroed whole)
// or left it nearly empty (zeroed along its boards' runs), and the next pass is exact again.
TEST_P(IndexClearTest, ResetEmptiesEverySlot) {
  const ClearCase c = GetParam();
  run_goal_pass(c.first_depth);
  const size_t capacity = ctx.seen_index.capacity;
  reset_search(kReleaseAll);
  EXPECT_TRUE(all_empty(ctx.seen_index));
  run_goal_pass(c.second_depth);
  EXPECT_GE(ctx.seen_index.capacity, capacity);  // the index never shrinks
  EXPECT_EQ(ctx.seen_index.count, list_length(ctx.closed_list));
  for (const ListCell* cell = ctx.closed_list; cell != nullptr; cell = cell->next)
    ASSERT_EQ(is_seen(cell->state->board), 1) << cell->state->board;
  reset_search(kReleaseAll);
  EXPECT_TRUE(all_empty(ctx.seen_index));
  EXPECT_EQ(is_seen(kGoalBoard), 0);
}

INSTANTIATE_TEST_SUITE_P(Passes, IndexClearTest,
                         testing::Values(ClearCase{15, 10}, ClearCase{13, 12}, ClearCase{3, 9}),
                         [](const testing::TestParamInfo<ClearCase>& info) {
                           return "Depth" + std::to_string(info.param.first_depth) + "Then" +
                                  std::to_string(info.param.second_depth);
                         });

// The frontier's index is cleared with it, after a long solve and after a short one.
TEST_F(IndexClearTest, FrontierIndexEmptiesAfterLongAndShortSolves) {
  for (const char* board : {"1234B-68E57C9DAF", "123456789ABCDE-F"}) {
    prepare_solve(board);
    ASSERT_NE(deepening_solve(), 0);
    ASSERT_EQ(ctx.frontier_index.count, list_length(ctx.frontier_list));
    for (const ListCell* cell = ctx.frontier_list; cell != nullptr; cell = cell->next)
      ASSERT_EQ(find_in_frontier(cell->state->board)->state, cell->state);
    reset_search(kReleaseAll);
    EXPECT_TRUE(all_empty(ctx.frontier_index)) << board;
    EXPECT_TRUE(all_empty(ctx.seen_index)) << board;
  }
}

std::string level_records(const ListCell* list, int16_t level) {
  std::string records;
  for (; list != nullptr; list = list->next) {
    if (list->state->g == level)
      records += "\r\nvask " + std::string(list->state->board) + " Level_" + std::to_string(level);
  }
  return records;
}

// A depth-9 pass fills the first index (1024 slots) at 716 boards, 7/10 of it, so the 717th node
// needs the second growth; with growth refused the run stops there in order, and files the
// boards of depth 9 taken so far: the oldest records of the whole pass's file.
TEST(IndexExhaustionTest, SeenIndexThatCannotGrowEndsInTheStop) {
  fresh_context();
  run_goal_pass(9);
  const std::string whole = level_records(ctx.closed_list, 9);
  fresh_context();
  const std::string dir = new_temp_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EXIT(
      {
        enter_child_sandbox(dir);
        ctx.start_time = std::time(nullptr);
        store_limit_fresh(-1, -1, 1);
        run_goal_pass(9);
      },
      testing::ExitedWithCode(kExitOutOfMemory), "");
  const std::string screen = file_content(dir + "/screen.txt");
  EXPECT_EQ(screen.find("no linked list space"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n*** no heap space ***\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nPuzzles generated:      717Filing Puzzles.dat ..key? ..key?"),
            std::string::npos)
      << screen;
  const std::string file = file_content(dir + "/Puzzles.dat");
  ASSERT_FALSE(file.empty());
  ASSERT_LT(file.size(), whole.size());
  EXPECT_EQ(whole.substr(whole.size() - file.size()), file);
}

// The seen index grows once for the first pass's root; the frontier's first growth, for the
// first node that collect_frontier moves, is refused. That node is on frontier_list, the other
// two of depth 1 are still on closed_list and are filed.
TEST(IndexExhaustionTest, FrontierIndexThatCannotGrowEndsInTheStop) {
  fresh_context();
  const std::string dir = new_temp_dir();
  EXPECT_EXIT(
      {
        enter_child_sandbox(dir);
        prepare_solve("123456789ABCD-EF");
        store_limit_fresh(-1, -1, 1);
        deepening_solve();
      },
      testing::ExitedWithCode(kExitOutOfMemory), "");
  const std::string screen = file_content(dir + "/screen.txt");
  EXPECT_EQ(screen.find("no linked list space"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nMoves Considered:         3"
                        "\nPuzzles generated:        4Filing Puzzles.dat ..key? ..key?"),
            std::string::npos)
      << screen;
  const std::string file = file_content(dir + "/Puzzles.dat");
  EXPECT_EQ(file.size(), 2u * 31u) << file;
  EXPECT_EQ(file.substr(file.size() - 31), "\r\nvask 123456789ABC-DEF Level_1");
}

}  // namespace
