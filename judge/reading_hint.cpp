#include "judge/reading_hint.h"

std::string reading_hint_text(const ReadingHint& hint, MoveConvention convention, int squares) {
  if (hint.turned == 0) return "";
  const bool tile = convention == MoveConvention::kTile;
  const std::string count = std::to_string(hint.turned);
  std::string text = count + (hint.turned == 1 ? " wrong solution is" : " wrong solutions are") +
                     " shortest read as the " + (tile ? "blank's" : "tile's") +
                     " moves: try --moves " + (tile ? "blank" : "tile");
  if (hint.turned_numbers > 0) {
    text += " (or, for a board of the numeric form that the solver turned to the goal 1 2 ... " +
            std::to_string(squares - 1) + " 0, give it in that form with --numbers blank-last" +
            (tile ? " and --moves tile" : "") + ")";
  }
  return text;
}
