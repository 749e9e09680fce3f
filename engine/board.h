// Boards and moves.
//
// A Board is 16 characters and a terminator, stored row by row: position k is row k / 4 and
// column k % 4, rows from the top. Tiles are '1'-'9' and 'A'-'F', the blank is '-'. A direction
// 0..3 is named by what the blank does: up, down, right, left.
//
// This file knows boards only; it neither registers nodes nor touches the store. Nothing here
// fails except char_index, which ends the process for a board without a blank.
#pragma once

#include <cstdint>

#include "engine/records.h"

// Added to the blank's position, the position the blank moves to, by direction.
inline constexpr int16_t move_offset[4] = {-4, +4, +1, -1};

// By the blank's position: bit i is set when direction i is legal from there.
inline constexpr int16_t move_mask[16] = {6, 14, 14, 10, 7, 15, 15, 11,
                                          7, 15, 15, 11, 5, 13, 13, 9};

// The first position (0..15) of the board that holds c. When no position does, prints
// "\n** puzzle error ** %s" with the board and ends the process with status 4; it does not
// return then.
int16_t char_index(const char* board, char c);

// Fills child slot `direction` with the board that moving the blank (at position `blank` of
// `parent`) that way gives, and returns true; when the direction is illegal from there, sets the
// slot's g to -1, leaves its board as it was and returns false. Only the slot's board and, for an
// illegal move, its g are written.
bool make_child(const StateRecord* parent, int blank, int direction);

// Null when `text` is a board of the goal's sixteen characters: exactly 16 of '1'-'9', 'A'-'F'
// and '-', each once. Otherwise a sentence that says what is wrong (static storage).
const char* board_problem(const char* text);

// True when moves connect the board (one that board_problem accepts) with the goal: the
// permutation's parity equals the parity of the blank's distance from its square in the goal.
// A board of the other half can never be solved.
bool board_is_solvable(const char* board);
