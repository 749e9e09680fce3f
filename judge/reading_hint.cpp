#include "judge/reading_hint.h"

std::string reading_hint_text(const ReadingHint& hint, MoveConvention convention, int squares) {
  if (hint.turned == 0) return "";
  const bool tile = convention == MoveConvention::kTile;
  const std::string count = std::to_string(hint.turned);
  std::string text = count + (hint.turned == 1 ? " wrong solution is" : " wrong solutions are") +
                     " shortest read as the " + (tile ? "blank's" : "tile's") +
                     " moves: try --moves " + (tile ? "blank" : "tile");
  if (hint.turned_numbers > 0) {
    // The blank-last goal, whole up to the small boards' 12 squares (as batch/board_numbers.h
    // writes it), abbreviated past them.
    // Appended a piece at a time: GCC 12's -Wrestrict misreads " " + std::to_string(t) at -O3.
    std::string goal = "1";
    if (squares > 12) {
      goal += " 2 ... ";
      goal += std::to_string(squares - 1);
    } else {
      for (int t = 2; t < squares; ++t) {
        goal += ' ';
        goal += std::to_string(t);
      }
    }
    text += " (or, for a board of the numeric form that the solver turned to the goal " + goal +
            " 0, give it in that form with --numbers blank-last" +
            (tile ? " and --moves tile" : "") + ")";
  }
  return text;
}
