// The numeric form of a board: its tile numbers row by row, 0 for the blank, in one of two frames.
//
//   blank-first  the form of published benchmark sets, goal "0 1 2 ... N-1" (the blank first).
//                A board of ours maps onto it by a half turn (our square k becomes square
//                N-1-k) with tile t renamed N-t. The map keeps every distance, because a half
//                turn and a renaming of tiles carry every move onto a move; the blank's moves
//                turn with the board: up becomes down, left becomes right.
//   blank-last   goal "1 2 ... N-1 0": our board read row by row as it stands, tile t as t, its
//                moves those of our frame.
//
// The frames hold for a board of any R rows and C columns (N = R x C squares): a half turn maps
// square k to N-1-k and swaps the directions whatever the shape. The functions that name no size
// are those of this toolkit's 4x4 board.
//
// Nothing here fails unless marked.
#pragma once

#include <cstddef>
#include <string>

#include "engine/search_context.h"

enum class NumbersFrame { kBlankFirst, kBlankLast };

// The names --numbers takes, as a usage message lists them.
inline constexpr char kNumbersFrameNames[] = "blank-first or blank-last";

// Reads a --numbers name ("blank-first", "blank-last") into *frame; false for any other text.
bool parse_numbers_frame(const std::string& name, NumbersFrame* frame);

// The name of `frame` as --numbers takes it.
const char* numbers_frame_name(NumbersFrame frame);

// The other of the two frames.
NumbersFrame other_frame(NumbersFrame frame);

// A board of `squares` squares in our notation as values: tiles[k] the tile on our square k
// (row by row), 0 for the blank, 1..squares-1 for the tiles; our goal is 1 2 ... squares-1 0.
// tiles_to_numbers writes the numbers of `frame` into numbers[squares], numbers_to_tiles reads
// them back; each undoes the other. Values outside 0..squares-1 are not refused here.
void tiles_to_numbers(const int* tiles, int squares, NumbersFrame frame, int* numbers);
void numbers_to_tiles(const int* numbers, int squares, NumbersFrame frame, int* tiles);

// The goal in `frame` as a message writes it: whole up to kWholeGoalSquares squares ("0 1 2 3"
// or "1 2 3 0" for 4), past them abbreviated ("0 1 2 ... 15" or "1 2 ... 15 0" for 16).
inline constexpr int kWholeGoalSquares = 12;
std::string numbers_goal_text(int squares, NumbersFrame frame);

// The blank's moves (letters U, D, L, R) of our frame as seen in `frame`, and back (the map is
// its own inverse): blank-first swaps U and D and swaps L and R, blank-last keeps them. Any other
// letter is kept.
std::string moves_in_numbers_frame(const std::string& moves,
                                   NumbersFrame frame = NumbersFrame::kBlankFirst);

// The numbers of `board` (16 characters of the goal's alphabet) in `frame`, into numbers[16].
void board_to_numbers(const char* board, int* numbers,
                      NumbersFrame frame = NumbersFrame::kBlankFirst);

// The board of numbers[16] (each 0..15) read in `frame`, in our notation: 16 characters and a
// terminator written into `board` (kBoardSize bytes). Numbers repeated are not refused here: the
// board then fails board_problem, which names the tile.
void numbers_to_board(const int* numbers, char* board,
                      NumbersFrame frame = NumbersFrame::kBlankFirst);

// The most bytes the numbers of a board take as text: six of two digits, ten of one, 15 spaces.
inline constexpr size_t kBoardNumbersMaxBytes = 6 * 2 + 10 + 15;

// The numbers of `board` in `frame` as text: sixteen decimal numbers separated by single spaces,
// written into `out` (kBoardNumbersMaxBytes at least, no terminator); returns the end of what it
// wrote.
char* write_board_numbers(const char* board, char* out,
                          NumbersFrame frame = NumbersFrame::kBlankFirst);

// The same text as a string, for a board of any size up to 16 squares in our notation (its
// length its squares: the frames need no more).
std::string board_numbers_text(const char* board, NumbersFrame frame = NumbersFrame::kBlankFirst);
