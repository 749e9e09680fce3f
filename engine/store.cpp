#include "engine/store.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "budget/figures.h"
#include "budget/memory_probe.h"
#include "engine/out_of_memory.h"

StoreArena store_arena = {nullptr, 0, 0, nullptr, 0, 0, 0, 0, -1, -1, {}, -1};

namespace {

// One unit holds either a StateRecord or a ListCell. Carving both kinds from the same blocks
// puts a fresh node's record, its cell and its seen_table cell side by side in memory while
// cell_free_list is empty (a pass on a fresh store); recycled cells come from wherever they
// were released.
constexpr size_t kUnitBytes = 24;
static_assert(sizeof(StateRecord) <= kUnitBytes && alignof(StateRecord) <= 8);
static_assert(sizeof(ListCell) <= kUnitBytes && alignof(ListCell) <= 8);
constexpr size_t kBlockUnits = size_t{1} << 16;  // 1.5 MiB a block

// Takes a new block, halving its size while the heap or the budget refuses it, so that the
// store runs dry only when not even a two-unit block can be had. The first unit links the block
// into store_arena.blocks. Returns false when no block can be had.
bool take_block() {
  StoreArena& a = store_arena;
  for (size_t units = kBlockUnits; units >= 2; units /= 2) {
    const size_t bytes = units * kUnitBytes;
    if (a.budget_bytes != 0 && a.bytes_taken + bytes > a.budget_bytes) continue;
    void* memory = std::malloc(bytes);
    if (memory == nullptr) continue;
    *static_cast<void**>(memory) = a.blocks;
    a.blocks = memory;
    a.block = static_cast<unsigned char*>(memory);
    a.block_units = units;
    a.used_units = 1;
    a.bytes_taken += bytes;
    return true;
  }
  return false;
}

// One fresh unit, or null when no block can be had.
void* carve_unit() {
  StoreArena& a = store_arena;
  if (a.block == nullptr || a.used_units == a.block_units) {
    if (!take_block()) return nullptr;
  }
  return a.block + kUnitBytes * a.used_units++;
}

// Takes one unit of the hook's quota; false when the quota is used up.
bool take_quota(int64_t& left) {
  if (left == 0) return false;
  if (left > 0) --left;
  return true;
}

StateRecord* fresh_record() {
  if (!take_quota(store_arena.records_left)) return nullptr;
  void* unit = carve_unit();
  if (unit == nullptr) return nullptr;
  ++store_arena.records_made;
  return new (unit) StateRecord{};
}

ListCell* fresh_cell() {
  if (!take_quota(store_arena.cells_left)) return nullptr;
  void* unit = carve_unit();
  if (unit == nullptr) return nullptr;
  ++store_arena.cells_made;
  return new (unit) ListCell{};
}

// Makes the region at least `bytes` long, keeping its content. realloc grows a large block by
// remapping its pages, so the old and the new block are not both held. False (the region as it
// was) when the budget or the heap refuses.
bool grow_region(StoreRegion& region, size_t bytes) {
  StoreArena& a = store_arena;
  if (region.bytes >= bytes) return true;
  const uint64_t more = bytes - region.bytes;
  if (a.budget_bytes != 0 && a.bytes_taken + more > a.budget_bytes) return false;
  void* memory = std::realloc(region.memory, bytes);
  if (memory == nullptr) return false;
  region.memory = memory;
  region.bytes = bytes;
  a.bytes_taken += more;
  return true;
}

// Grows the index to `capacity` slots in its own regions. False when memory runs out; the index
// is then as it was (its arrays may have moved, with their content).
bool grow_index(BoardIndex& index, StoreRegion& keys, StoreRegion* cells, size_t capacity) {
  StoreArena& a = store_arena;
  if (!take_quota(a.index_growths_left)) return false;
  if (!grow_region(keys, capacity * sizeof(uint64_t))) return false;
  index.keys = static_cast<uint64_t*>(keys.memory);
  if (cells != nullptr) {
    if (!grow_region(*cells, capacity * sizeof(ListCell*))) return false;
    index.cells = static_cast<ListCell**>(cells->memory);
  }
  StoreRegion& bits = a.regions[kGrowthBits];
  if (!grow_region(bits, capacity / 8)) return false;
  index_rehash_grown(index, capacity, static_cast<uint64_t*>(bits.memory));
  return true;
}

}  // namespace

void store_limit_fresh(int64_t records, int64_t cells, int64_t index_growths) {
  store_arena.records_left = records;
  store_arena.cells_left = cells;
  store_arena.index_growths_left = index_growths;
}

void enter_board(BoardTable table, ListCell* bare, PackedBoard key) {
  const char* board = bare->state->board;
  ListCell** chains = table == kSeenTable ? ctx.seen_table : ctx.frontier_table;
  if (!ctx.chains_only) {
    BoardIndex& index = table == kSeenTable ? ctx.seen_index : ctx.frontier_index;
    const size_t capacity = index_capacity_for(index);
    if (capacity != index.capacity) {
      StoreRegion* regions = store_arena.regions;
      const bool grown =
          table == kSeenTable
              ? grow_index(index, regions[kSeenKeys], nullptr, capacity)
              : grow_index(index, regions[kFrontierKeys], &regions[kFrontierCells], capacity);
      if (!grown) out_of_memory_stop();
    }
    index_insert(index, key != 0 ? key : pack_board(board), bare);
  }
  const int k = board_hash(board);
  chains[k] = push_cell(chains[k], bare);
}

void store_set_budget(uint64_t bytes) {
  store_arena.budget_bytes = bytes;
}

uint64_t store_budget_from_machine() {
  // Leave the rest to the process and the machine (kMachineShareTenths of budget/figures.h).
  const uint64_t budget = memory_available_bytes() / 10 * kMachineShareTenths;
  store_set_budget(budget);
  return budget;
}

ListCell* take_free_cell() {
  return pop_cell(&ctx.cell_free_list);
}

void return_cell(ListCell* cell) {
  ctx.cell_free_list = push_cell(ctx.cell_free_list, cell);
}

ListCell* free_chain(ListCell* chain) {
  while (chain != nullptr) {
    ListCell* next = chain->next;
    return_cell(chain);
    chain = next;
  }
  return nullptr;
}

void clear_table(ListCell** table, int count) {
  for (int k = 0; k < count; ++k)
    table[k] = free_chain(table[k]);
}

ListCell* new_cell(StateRecord* state, uint16_t number) {
  ListCell* cell = take_free_cell();
  if (cell == nullptr) cell = fresh_cell();
  if (cell == nullptr) {
    std::printf("\n **no linked list space**\n");
    return nullptr;
  }
  cell->next = nullptr;
  cell->number = number;
  cell->state = state;
  return cell;
}

ListCell* new_bare_cell(StateRecord* state) {
  ListCell* cell = new_cell(state, 0);
  if (cell == nullptr) out_of_memory_stop();
  return cell;
}

ListCell* new_node(const StateRecord* record) {
  ListCell* node = pop_cell(&ctx.node_free_list);
  if (node == nullptr) {
    StateRecord* fresh = fresh_record();
    if (fresh == nullptr) out_of_memory_stop();
    node = new_cell(fresh, 0);
    if (node == nullptr) out_of_memory_stop();
  }
  *node->state = *record;
  node->number = ++ctx.puzzles_generated;
  return node;
}

ListCell* release_nodes(ListCell* list) {
  while (list != nullptr) {
    ListCell* next = list->next;
    ctx.node_free_list = push_cell(ctx.node_free_list, list);
    list = next;
  }
  return nullptr;
}

void reset_search(int16_t full) {
  ctx.open_list = release_nodes(ctx.open_list);
  ctx.closed_list = release_nodes(ctx.closed_list);
  index_clear(ctx.seen_index, ctx.seen_table, kTableBuckets);
  clear_table(ctx.seen_table, kTableBuckets);
  if (full > 0) {
    ctx.frontier_list = release_nodes(ctx.frontier_list);
    index_clear(ctx.frontier_index, ctx.frontier_table, kTableBuckets);
    clear_table(ctx.frontier_table, kTableBuckets);
  }
}
