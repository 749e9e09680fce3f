// Shortest solutions of small boards, read off their distance table (small/distance_table.h).
//
// From a board at distance D the solution takes, at each step, the first of the blank's moves
// U, D, L, R that leads to a board one move nearer (one always does, D - 1 >= 0), so it has
// exactly D moves and is the same on every run and thread count.
//
// Nothing here fails; the board is one of the table's size or its transpose.
#pragma once

#include <string>

#include "small/distance_table.h"
#include "small/small_board.h"

// The blank's moves of the shortest solution of `board` described above.
std::string shortest_moves(const DistanceTable& table, const SmallBoard& board);
