#include "engine/store.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/memory_stop.h"

StoreArena store_arena = {nullptr, 0, 0, nullptr, 0, 0, 0, 0, -1, -1};

namespace {

// One unit holds either a StateRecord or a ListCell. Carving both kinds from the same blocks
// keeps a node's record, its cell and its seen_table cell side by side in memory.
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

// MemAvailable of /proc/meminfo in bytes, 0 when it cannot be read. Uses no heap.
uint64_t available_memory() {
  char text[4096];
  const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* field = std::strstr(text, "MemAvailable:");
  if (field == nullptr) return 0;
  return std::strtoull(field + 13, nullptr, 10) * 1024u;
}

}  // namespace

void store_limit_fresh(int64_t records, int64_t cells) {
  store_arena.records_left = records;
  store_arena.cells_left = cells;
}

void store_set_budget(uint64_t bytes) {
  store_arena.budget_bytes = bytes;
}

uint64_t store_budget_from_machine() {
  rlimit limit{};
  if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    store_set_budget(0);
    return 0;
  }
  // Leave a tenth of what is available to the rest of the process and the machine.
  const uint64_t budget = available_memory() / 10 * 9;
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
  clear_table(ctx.seen_table, kTableBuckets);
  if (full > 0) {
    ctx.frontier_list = release_nodes(ctx.frontier_list);
    clear_table(ctx.frontier_table, kTableBuckets);
  }
}
