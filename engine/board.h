// Boards and moves.
//
// A Board is 16 characters and a terminator, stored row by row: position k is row k / 4 and
// column k % 4, rows from the top. Tiles are '1'-'9' and 'A'-'F', the blank is '-'. A direction
// 0..3 is named by what the blank does: up, down, right, left.
#pragma once

#include <cstdint>

#include "engine/search_context.h"

// Added to the blank's position, the position the blank moves to, by direction.
inline constexpr int16_t move_offset[4] = {-4, +4, +1, -1};

// By the blank's position: bit i is set when direction i is legal from there.
inline constexpr int16_t move_mask[16] = {6, 14, 14, 10, 7, 15, 15, 11,
                                          7, 15, 15, 11, 5, 13, 13, 9};

// The first position (0..15) of the board that holds c. When no position does, prints
// "\n** puzzle error ** %s" with the board and ends the process with status 4; it does not
// return then.
int16_t char_index(const char* board, char c);

// Builds the successors of the node `parent` in child_slots, direction by direction (up, down,
// right, left): an illegal direction gets g = -1 and keeps its board; a legal one adds 1 to
// moves_considered, gets the moved board and, when is_seen denies that board, its dad set to
// the parent's number and is handed to register_node. Before the call current_g holds the
// children's g. The parent's record is not changed. Fails only through char_index (no blank)
// and register_node (memory), which both end the process.
void expand_node(ListCell* parent);
