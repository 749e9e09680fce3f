// A hint for solutions judged wrong that would be right read another way: when a solver names
// its moves by the tile that slides while the judge reads the blank's (or the other way round),
// every move comes out turned to its opposite, and the solutions look illegal or not solving.
// The caller replays each wrong solution's moves turned round (move_text.h's opposite_moves)
// and counts here the ones that would then be shortest; at the end one line says so and names
// the option.
//
// On a board of the blank-first numeric form (batch/board_numbers.h) the same turned letters are
// also what a solver writes that turned the board round to the blank-last goal and answered in
// that frame, so the line then names both options.
//
// Nothing here fails.
#pragma once

#include <string>

#include "judge/move_text.h"

struct ReadingHint {
  long turned = 0;          // wrong solutions right with every move turned round
  long turned_numbers = 0;  // of those, the ones on boards of the blank-first numeric form
};

// The hint's sentence, without a program prefix or a line feed, for moves read in `convention`
// on boards of `squares` squares; "" when no solution would be right read otherwise.
std::string reading_hint_text(const ReadingHint& hint, MoveConvention convention, int squares);
