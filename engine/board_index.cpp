#include "engine/board_index.h"

#include <cstring>

#include "engine/packed_board.h"
#include "engine/records.h"

namespace {

// Below one key in this many slots, clearing follows the keys instead of zeroing every slot.
constexpr size_t kSparseClear = 16;

bool bit_set(const uint64_t* bits, size_t slot) {
  return (bits[slot / 64] >> (slot % 64) & 1u) != 0;
}

void clear_bit(uint64_t* bits, size_t slot) {
  bits[slot / 64] &= ~(uint64_t{1} << (slot % 64));
}

}  // namespace

size_t index_capacity_for(const BoardIndex& index) {
  if (index.capacity == 0) return kIndexMinCapacity;
  if ((index.count + 1) * 10 <= index.capacity * 7) return index.capacity;
  return index.capacity * 2;
}

void index_insert(BoardIndex& index, uint64_t key, ListCell* cell) {
  const size_t slot = index_slot(index, key);
  if (index.keys[slot] == 0) {
    index.keys[slot] = key;
    ++index.count;
  }
  if (index.cells != nullptr) index.cells[slot] = cell;
}

void index_rehash_grown(BoardIndex& index, size_t new_capacity, uint64_t* moving) {
  const size_t old_capacity = index.capacity;
  std::memset(index.keys + old_capacity, 0, (new_capacity - old_capacity) * sizeof(uint64_t));
  index.capacity = new_capacity;
  if (old_capacity == 0 || index.count == 0) {
    std::memset(index.keys, 0, old_capacity * sizeof(uint64_t));
    index.count = 0;
    return;
  }
  // A set bit marks a slot whose entry has not been re-placed yet.
  const size_t words = new_capacity / 64;
  std::memset(moving, 0, words * sizeof(uint64_t));
  for (size_t slot = 0; slot < old_capacity; ++slot) {
    if (index.keys[slot] != 0) moving[slot / 64] |= uint64_t{1} << (slot % 64);
  }
  const size_t mask = new_capacity - 1;
  for (size_t start = 0; start < old_capacity; ++start) {
    if (!bit_set(moving, start)) continue;
    clear_bit(moving, start);
    uint64_t key = index.keys[start];
    ListCell* cell = index.cells != nullptr ? index.cells[start] : nullptr;
    index.keys[start] = 0;
    for (;;) {
      // Re-placed entries are passed over; an empty slot or one still waiting takes the key.
      size_t slot = static_cast<size_t>(index_hash(key)) & mask;
      while (index.keys[slot] != 0 && !bit_set(moving, slot))
        slot = (slot + 1) & mask;
      const uint64_t waiting = index.keys[slot];
      ListCell* waiting_cell = index.cells != nullptr ? index.cells[slot] : nullptr;
      index.keys[slot] = key;
      if (index.cells != nullptr) index.cells[slot] = cell;
      if (waiting == 0) break;
      clear_bit(moving, slot);
      key = waiting;
      cell = waiting_cell;
    }
  }
}

void index_clear(BoardIndex& index, ListCell* const* table, int buckets) {
  if (index.count == 0) return;
  if (index.count * kSparseClear >= index.capacity) {
    std::memset(index.keys, 0, index.capacity * sizeof(uint64_t));
  } else {
    // A key lies in the run of full slots that starts at its home, so emptying that run from the
    // home on removes it; a run emptied earlier ends at once.
    const size_t mask = index.capacity - 1;
    for (int k = 0; k < buckets; ++k) {
      for (const ListCell* cell = table[k]; cell != nullptr; cell = cell->next) {
        size_t slot = static_cast<size_t>(index_hash(pack_board(cell->state->board))) & mask;
        while (index.keys[slot] != 0) {
          index.keys[slot] = 0;
          slot = (slot + 1) & mask;
        }
      }
    }
  }
  index.count = 0;
}
