/*
 * Computes the lower bound from tables filled once and then only read. Each board costs 16
 * distance lookups and 8 line lookups, with the columns read as rows of the transposed board.
 */
#include "tables/heuristic.h"

namespace {

// Twice the number of entries to remove from goal[0..n) so that the rest increase.
uint8_t conflict_cost(const int* goal, int n) {
  // longest[i] is the longest increasing subsequence ending at entry i. For goals 2, 0, 1 the
  // values are 1, 1, 2, so one of three entries must go and the cost is 2. An empty line costs 0.
  int longest[4] = {};
  int best = 0;
  for (int i = 0; i < n; ++i) {
    longest[i] = 1;
    for (int j = 0; j < i; ++j)
      if (goal[j] < goal[i] && longest[j] + 1 > longest[i]) longest[i] = longest[j] + 1;
    if (longest[i] > best) best = longest[i];
  }
  return static_cast<uint8_t>(2 * (n - best));
}

// Fills the table of line `line` (a row when `rows`, else a column).
void fill_line(uint8_t* table, int line, bool rows) {
  for (unsigned content = 0; content < 65536; ++content) {
    int goal[4];
    int n = 0;
    for (int j = 0; j < 4; ++j) {
      const unsigned tile = (content >> (4 * j)) & 15u;
      if (tile == 0) continue;
      const int home = static_cast<int>(tile) - 1;  // the goal square of the tile
      const int home_line = rows ? home / 4 : home % 4;
      // Tiles whose goal lies in another line are skipped: they add no conflict here.
      if (home_line == line) goal[n++] = rows ? home % 4 : home / 4;
    }
    table[content] = conflict_cost(goal, n);
  }
}

HeuristicTables* build_tables() {
  static HeuristicTables tables;
  for (int t = 0; t < 16; ++t) {
    for (int from = 0; from < 16; ++from) {
      // Zeros for the blank let manhattan_distance add all 16 squares without a test.
      if (t == 0) {
        tables.distance[t][from] = 0;
        continue;
      }
      const int home = t - 1;
      const int rows = from / 4 > home / 4 ? from / 4 - home / 4 : home / 4 - from / 4;
      const int cols = from % 4 > home % 4 ? from % 4 - home % 4 : home % 4 - from % 4;
      tables.distance[t][from] = static_cast<uint8_t>(rows + cols);
    }
  }
  for (int line = 0; line < 4; ++line) {
    fill_line(tables.row_conflict[line], line, true);
    fill_line(tables.column_conflict[line], line, false);
  }
  return &tables;
}

}  // namespace

const HeuristicTables& heuristic_tables() {
  // The language runs this initializer once, and concurrent first callers wait for it, so no one
  // sees half-filled tables.
  static const HeuristicTables* const tables = build_tables();
  return *tables;
}

int manhattan_distance(PackedBoard board) {
  const HeuristicTables& t = heuristic_tables();
  int sum = 0;
  for (int k = 0; k < 16; ++k)
    sum += t.distance[tile_at(board, k)][k];
  return sum;
}

int linear_conflicts(PackedBoard board) {
  const HeuristicTables& t = heuristic_tables();
  const PackedBoard columns = transpose_board(board);
  int sum = 0;
  for (int line = 0; line < 4; ++line) {
    // Shifting by 16 * line brings that line's four nibbles to the bottom, in the order fill_line
    // decoded them.
    sum += t.row_conflict[line][(board >> (16 * line)) & 0xFFFF];
    sum += t.column_conflict[line][(columns >> (16 * line)) & 0xFFFF];
  }
  return sum;
}

int lower_bound(PackedBoard board) {
  return manhattan_distance(board) + linear_conflicts(board);
}
