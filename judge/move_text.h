// Moves as solvers write them, read into the blank's moves, and the blank's moves written back in
// the convention a solver reads.
//
// A move is a letter U, D, L or R (either case). In the blank convention it names where the
// blank goes (U: the blank moves up one row, the tile above it slides down), in the tile
// convention where the tile that moves slides (U: the tile below the blank slides up), so a tile
// letter is the blank's opposite. Moves may stand together ("URDD") or be separated by blanks,
// tabs or commas ("U R D D", "u,r,d,d"); "-" alone, or nothing at all, is no moves. Nothing
// here knows a board: the letters are those of whatever frame the text was written in, and the
// same for a board of any size.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <string>
#include <string_view>

enum class MoveConvention { kBlank, kTile };

// The names --moves takes, as a usage message lists them.
inline constexpr char kMoveConventionNames[] = "blank or tile";

// Reads a --moves name ("blank", "tile") into *convention; false for any other text.
bool parse_move_convention(const std::string& name, MoveConvention* convention);

// What a text of moves was read into.
struct MoveReading {
  std::string blank;    // the blank's moves, one upper-case letter U D L R a move
  std::string written;  // each move's letter as it was written, one a move
  std::string problem;  // why the text is not moves ("" when it was read); blank and written
                        // are then empty
};

// Reads `text` in `convention`. A text that holds anything but move letters and separators, or
// a "-" beside other moves, is refused with a problem naming the first such character and where
// it stands ("'X' at character 4 is not a move ..."), counted from 1.
MoveReading read_moves(std::string_view text, MoveConvention convention);

// Every move turned to its opposite (U and D swapped, L and R swapped): the same letters read in
// the other convention. Any other character is kept.
std::string opposite_moves(std::string_view moves);

// The blank's moves `blank` (U D L R) as `convention` writes them, upper case, without
// separators.
std::string write_moves(std::string_view blank, MoveConvention convention);
