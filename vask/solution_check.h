// vask --check: someone else's moves for a board, judged against a shortest solution.
//
// The moves are the blank's, letters U D L R (optimal/moves.h), in the frame of the form the
// board came in: a board in the numeric form (batch/board_numbers.h) takes the moves of that
// form's frame, as vask --optimal --format numbers writes them, and they are turned into ours
// before they are replayed.
//
// A solution is judged on four counts: every move legal (none takes the blank off the board;
// else the first that does), the last board the goal, its length, and that length against the
// shortest. It is right ("optimal") when it is legal, reaches the goal and is shortest.
//
// The lines, one per solution:
//   records (text)  "BOARD[ Level_N]: L moves: VERDICT", VERDICT being one of
//                     shortest
//                     solves, K moves longer than the shortest (S)
//                     legal, does not reach the goal (shortest S)
//                     move K (X) is not legal (shortest S)
//   json            {"board":B,"moves":M,"legal":true|false,"first_illegal":K or null,
//                    "solves":true|false,"length":L,"shortest":S,"optimal":true|false}
// where BOARD and B are the board in this project's notation, M the moves as written, K of
// first_illegal the number of the first move that is not legal, counted from 1. The summary:
// "Solutions: R read, A shortest, B longer, C not solving, D illegal".
//
// Nothing here fails; memory running out throws.
#pragma once

#include <cstdint>
#include <string>

#include "cli/output_format.h"
#include "engine/packed_board.h"

struct SolutionCheck {
  std::string board;     // this project's notation
  bool has_tag = false;  // the line held a tag, only shown
  int tag = 0;
  std::string moves;      // as written, in the frame of the board's form
  int length = 0;         // the moves' count
  int first_illegal = 0;  // the first move (from 1) that takes the blank off the board; 0: none
  bool solves = false;    // every move legal and the last board the goal
  int shortest = 0;       // the length of a shortest solution
};

// Replays `moves` (letters U D L R in this project's frame) on `board` and sets check->length,
// first_illegal and solves.
void judge_moves(PackedBoard board, const std::string& moves, SolutionCheck* check);

// Legal, reaches the goal and is shortest.
bool is_optimal(const SolutionCheck& check);

// The line of `check` in `format` (kRecords or kJson), with its line feed.
std::string check_line(const SolutionCheck& check, OutputFormat format);

// The count of each verdict over the solutions judged, and the summary line they make.
struct CheckTally {
  long read = 0;
  long shortest = 0;
  long longer = 0;
  long not_solving = 0;  // legal, but not ending at the goal
  long illegal = 0;
};

void count_check(const SolutionCheck& check, CheckTally* tally);

// "Solutions: R read, A shortest, B longer, C not solving, D illegal" and a line feed.
std::string check_summary(const CheckTally& tally);
