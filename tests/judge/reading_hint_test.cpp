// The hint for solutions that would be right read the other way round: said only when some
// would, naming the other convention, and for boards of the blank-first numeric form also the
// blank-last frame with its goal, written whole on the small sizes.
#include "judge/reading_hint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Hinted {
  ReadingHint hint;
  MoveConvention convention;
  int squares;
  const char* text;
};

class HintText : public testing::TestWithParam<Hinted> {};

TEST_P(HintText, NamesTheOtherReading) {
  const Hinted h = GetParam();
  EXPECT_EQ(reading_hint_text(h.hint, h.convention, h.squares), h.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintText,
    testing::Values(
        Hinted{{0, 0}, MoveConvention::kBlank, 16, ""},
        Hinted{{1, 0},
               MoveConvention::kBlank,
               16,
               "1 wrong solution is shortest read as the tile's moves: try --moves tile"},
        Hinted{{3, 0},
               MoveConvention::kTile,
               9,
               "3 wrong solutions are shortest read as the blank's moves: try --moves blank"},
        Hinted{{2, 1},
               MoveConvention::kBlank,
               16,
               "2 wrong solutions are shortest read as the tile's moves: try --moves tile (or, for "
               "a board of the numeric form that the solver turned to the goal 1 2 ... 15 0, give "
               "it in that form with --numbers blank-last)"},
        Hinted{{1, 1},
               MoveConvention::kTile,
               4,
               "1 wrong solution is shortest read as the blank's moves: try --moves blank (or, for "
               "a board of the numeric form that the solver turned to the goal 1 2 3 0, give it in "
               "that form with --numbers blank-last and --moves tile)"},
        Hinted{{1, 1},
               MoveConvention::kBlank,
               12,
               "1 wrong solution is shortest read as the tile's moves: try --moves tile (or, for "
               "a board of the numeric form that the solver turned to the goal 1 2 3 4 5 6 7 8 9 "
               "10 11 0, give it in that form with --numbers blank-last)"}));

}  // namespace
