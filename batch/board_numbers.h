// The numeric form of a board used by published benchmark sets: sixteen tile numbers row by
// row, 0 for the blank, whose goal is "0 1 2 ... 15" (the blank first). A board of ours maps
// onto it by a half turn (our position k becomes position 15 - k) with tile t renamed 16 - t; the
// map keeps every distance, because a half turn and a renaming of tiles carry every move onto a
// move. Under the half turn the blank's moves change too: up becomes down, left becomes right.
//
// Nothing here fails unless marked.
#pragma once

#include <cstddef>
#include <string>

#include "engine/search_context.h"

// The numbers of `board` (16 characters of the goal's alphabet), written into numbers[16].
void board_to_numbers(const char* board, int* numbers);

// The board of numbers[16] (each 0..15) in our notation, 16 characters and a terminator written
// into `board` (kBoardSize bytes). Numbers repeated are not refused here: the board then fails
// board_problem, which names the tile.
void numbers_to_board(const int* numbers, char* board);

// The most bytes the numbers of a board take as text: six of two digits, ten of one, 15 spaces.
inline constexpr size_t kBoardNumbersMaxBytes = 6 * 2 + 10 + 15;

// The numbers of `board` as text: sixteen decimal numbers separated by single spaces, written
// into `out` (kBoardNumbersMaxBytes at least, no terminator); returns the end of what it wrote.
char* write_board_numbers(const char* board, char* out);

// The same text as a string.
std::string board_numbers_text(const char* board);

// The moves of the blank (letters U, D, L, R) as seen in the numeric form's frame: U and D
// swapped, L and R swapped; any other letter is kept.
std::string moves_in_numbers_frame(const std::string& moves);
